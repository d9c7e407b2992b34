#!/usr/bin/env bash
# The peak resident memory of whole lemvo-cli runs, reading included, against
# the pattern's own points (16 bytes each: 2θ and counts as doubles): `pattern`
# (the read alone) and `peaks --d1 17 --d2 10` (read and fit) on the
# benchmark sample (bench_profile_write), at 500 k and 5 M points, as two-
# column text, the same text packed with gzip, Bruker RAW v1 and XRDML
# (bench_pattern_write). `ratio` is the whole process's peak against the
# points; `added` leaves out what the same command takes on a 1,000-point
# pattern (the program and its libraries, some 7 MiB), which weighs at 500 k.
# The load of the machine is printed beside each size.
#
#   bench/bench_pattern_memory.sh [BUILD_DIR] [OTHER_LEMVO_CLI]
#
# OTHER_LEMVO_CLI, when given (an older build, with its pattern reader module
# beside it), runs alternately with BUILD_DIR's on the same files. LEMVO_BENCH_SIZES
# overrides the sizes.
set -euo pipefail

build="${1:-build}"
other="${2:-}"
sizes="${LEMVO_BENCH_SIZES:-500000 5000000}"
cli="$build/bin/lemvo-cli"
for tool in "$cli" "$build/bin/bench_profile_write" "$build/bin/bench_pattern_write"; do
    [[ -x "$tool" ]] || { echo "bench_pattern_memory: $tool is not built" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# Prints "max_rss_MiB seconds" of one command, or "failed".
measure() {
    if /usr/bin/time -f "%M %e" -o "$work/time" "$@" > /dev/null 2> "$work/err"; then
        awk '{ printf "%.1f %s\n", $1 / 1024, $2 }' "$work/time"
    else
        echo "failed: $(tail -n 1 "$work/err")" >&2
        echo "failed -"
    fi
}

row() {
    printf '%-8s %-9s %-7s %-4s %8s %10s %6s %6s %6s\n' "$@"
}
row points file command build max_MiB points_MiB ratio added s
"$build/bin/bench_profile_write" 1000 "$work/small.xy" > /dev/null
declare -A base
for which in new old; do
    program="$cli"
    [[ $which == old ]] && program="$other"
    [[ -z "$program" ]] && continue
    for command in pattern peaks; do
        args=("$command" "$work/small.xy")
        [[ $command == peaks ]] && args+=(--d1 17 --d2 10)
        read -r mib _ < <(measure "$program" "${args[@]}")
        base[$which.$command]=$mib
    done
done
for n in $sizes; do
    echo "# $n points, load $(cut -d' ' -f1-3 /proc/loadavg)"
    "$build/bin/bench_profile_write" "$n" "$work/sample.xy" > /dev/null
    gzip -k -6 "$work/sample.xy"
    "$build/bin/bench_pattern_write" "$work/sample.xy" "$work/sample.raw"
    "$build/bin/bench_pattern_write" "$work/sample.xy" "$work/sample.xrdml"
    points=$(awk -v n="$n" 'BEGIN { printf "%.1f", 16 * n / 1048576 }')
    for file in sample.xy sample.xy.gz sample.raw sample.xrdml; do
        for command in pattern peaks; do
            args=("$command" "$work/$file")
            [[ $command == peaks ]] && args+=(--d1 17 --d2 10)
            builds=(new)
            [[ -n "$other" ]] && builds=(old new)
            for which in "${builds[@]}"; do
                program="$cli"
                [[ $which == old ]] && program="$other"
                read -r mib seconds < <(measure "$program" "${args[@]}")
                ratio=$(awk -v m="$mib" -v p="$points" 'BEGIN { if (m == "failed") print "-"; else printf "%.2f", m / p }')
                added=$(awk -v m="$mib" -v b="${base[$which.$command]}" -v p="$points" 'BEGIN { if (m == "failed") print "-"; else printf "%.2f", (m - b) / p }')
                row "$n" "${file#sample}" "$command" "$which" "$mib" "$points" "$ratio" "$added" "$seconds"
            done
        done
    done
    rm -f "$work"/sample.*
done
