#!/usr/bin/env bash
# The instructions lemvo-cli executes from its start to its exit (callgrind's
# count, which the machine's load does not change), for commands that read no
# pattern and so must not pay for the pattern libraries (goal for q: at most
# 2,000,000), and, beside them, for commands that load a module on first use.
# valgrind is installed here, for this measurement only, when it is missing.
#
#   bench/bench_cli_instructions.sh [BUILD_DIR]
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
cli="$build/bin/lemvo-cli"
[[ -x "$cli" ]] || { echo "bench_cli_instructions: $cli is not built" >&2; exit 1; }
if ! command -v valgrind > /dev/null; then
    if [[ $(id -u) -eq 0 ]]; then
        apt-get install -y valgrind
    else
        sudo apt-get install -y valgrind
    fi
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp "$source_dir/data/standard.pks" "$source_dir/data/illite_smectite.xy" "$scratch/"
cd "$scratch"

# The instruction count of one command line.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$cli" "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

printf "%-48s %14s\n" "command" "instructions"
for command in "q 14.2 10" "q 14.2 10 --json" "fit standard.pks" "fit standard.pks --report r.html" \
    "pattern illite_smectite.xy"; do
    # shellcheck disable=SC2086  # the words of the command line
    count="$(instructions $command)"
    printf "%-48s %14s\n" "$command" "$count"
done
