#!/bin/sh
# Runs every fuzz target for a bounded time on a scratch copy of its seed
# corpus, so that the seeds in the repository stay unchanged.
#   fuzz/run.sh BUILD_DIR [SECONDS]     (default 10 seconds per target)
# Exits non-zero as soon as a target finds a failing input (left in the
# current directory as crash-*/leak-*/timeout-*).
set -eu
build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM

for target in fuzz_read_number fuzz_mineral_file fuzz_peak_lines fuzz_peak_tokens fuzz_stream_number \
    fuzz_resource_script fuzz_peak_table fuzz_instrument_file fuzz_pattern; do
    mkdir -p "$scratch/$target"
    echo "== $target (${seconds}s)"
    "$build/bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
        "$scratch/$target" "$here/corpus/$target"
done
