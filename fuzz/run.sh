#!/bin/sh
# Runs every fuzz target of a fuzz build (the list fuzz/CMakeLists.txt keeps,
# written to BUILD_DIR/fuzz/targets.txt) for a bounded time on a scratch copy
# of its seed corpus, so that the seeds in the repository stay unchanged.
#   fuzz/run.sh BUILD_DIR [SECONDS]     (default 10 seconds per target)
# Exits non-zero as soon as a target is missing or finds a failing input; the
# input is shown (od -c) and kept in the current directory as
# <target>-crash-*, -leak-* or -timeout-*.
set -eu
build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
list="$build/fuzz/targets.txt"
if [ ! -r "$list" ]; then
    echo "fuzz: $list not found (configure $build with -DLEMVO_FUZZ=ON)" >&2
    exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM

ran=0
while read -r target; do
    [ -n "$target" ] || continue
    binary="$build/bin/$target"
    if [ ! -x "$binary" ]; then
        echo "fuzz: $target was not built" >&2
        exit 1
    fi
    mkdir -p "$scratch/$target"
    if [ -d "$here/corpus/$target" ]; then
        cp -R "$here/corpus/$target/." "$scratch/$target/"
    fi
    echo "== $target (${seconds}s)"
    if ! "$binary" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="./$target-" "$scratch/$target" </dev/null; then
        echo "fuzz: $target failed; the input that failed:" >&2
        for artifact in "./$target-"*; do
            [ -e "$artifact" ] || continue
            echo "$artifact ($(wc -c <"$artifact") bytes):" >&2
            od -A d -c "$artifact" | head -40 >&2
        done
        exit 1
    fi
    ran=$((ran + 1))
done <"$list"
echo "fuzz: $ran targets ran without a failure"
