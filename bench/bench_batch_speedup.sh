#!/usr/bin/env bash
# The speed-up of `lemvo-cli batch --jobs N` over one job on 1,000 sample
# patterns (the sample file named 1,000 times, D1 17 and D2 10 Å, the CSV to
# /dev/null), for N = 1, 2, 4 and 8 (goal: at least 0.8 × N). Each round runs
# every N once, in turn, so a change of the machine's load falls on all of
# them; each N's fastest round counts. The processor time (user + system)
# stays about the same for every N when the jobs share the work well: a
# speed-up short of N while it does comes from the machine's other work, which
# the load printed beside each round shows.
#
# Beside each N runs what the machine itself allows: N separate one-job
# batches at once, each over its N-th of the files, which share nothing but
# the machine. Where they fall short of N as well (a virtual machine's cores
# slow down as more of them work), the batch's share of their speed-up says
# how much of the gap is the program's.
#
#   bench/bench_batch_speedup.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
rounds="${2:-3}"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
cli="$build/bin/lemvo-cli"
[[ -x "$cli" ]] || { echo "bench_batch_speedup: $cli is not built" >&2; exit 1; }
files=()
for ((k = 0; k < 1000; ++k)); do
    files+=("$source_dir/data/illite_smectite.xy")
done
jobs=(1 2 4 8)
declare -A best_real best_cpu best_apart

# One batch: "real_s cpu_s".
run_batch() {
    local TIMEFORMAT='%3R %3U %3S'
    { time "$cli" batch "${files[@]}" --d1 17 --d2 10 --csv --jobs "$1" > /dev/null; } 2>&1 |
        awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}

# N one-job batches at once, each over its N-th of the files: "real_s cpu_s".
run_apart() {
    local n=$1 TIMEFORMAT='%3R %3U %3S'
    local part=("${files[@]:0:$((${#files[@]} / n))}")
    {
        time {
            for ((p = 0; p < n; ++p)); do
                "$cli" batch "${part[@]}" --d1 17 --d2 10 --csv --jobs 1 > /dev/null &
            done
            wait
        }
    } 2>&1 | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}

# Keeps the faster of two times in the named array's entry.
keep_faster() {
    local -n best=$1
    if [[ -z "${best[$2]:-}" ]] || awk -v a="$3" -v b="${best[$2]}" 'BEGIN { exit !(a < b) }'; then
        best[$2]=$3
        return 0
    fi
    return 1
}

for ((round = 1; round <= rounds; ++round)); do
    echo "round $round, load: $(uptime)"
    for n in "${jobs[@]}"; do
        read -r real cpu < <(run_batch "$n")
        printf "  --jobs %d: %8.3f s real, %8.3f s processor\n" "$n" "$real" "$cpu"
        if keep_faster best_real "$n" "$real"; then
            best_cpu[$n]=$cpu
        fi
        if ((n > 1)); then
            read -r real cpu < <(run_apart "$n")
            printf "  %d apart: %8.3f s real, %8.3f s processor\n" "$n" "$real" "$cpu"
            keep_faster best_apart "$n" "$real" || true
        fi
    done
done
best_apart[1]=${best_real[1]}
echo "fastest round of each, load now: $(uptime)"
printf "%6s %10s %12s %9s %10s %14s %14s\n" "jobs" "real s" "processor s" "speed-up" \
    "share of N" "apart speed-up" "share of apart"
for n in "${jobs[@]}"; do
    awk -v n="$n" -v r="${best_real[$n]}" -v c="${best_cpu[$n]}" -v one="${best_real[1]}" \
        -v apart="${best_apart[$n]}" \
        'BEGIN { s = one / r; a = one / apart
                 printf "%6d %10.3f %12.3f %8.2fx %10.2f %13.2fx %14.2f\n", n, r, c, s, s / n, a, s / a }'
done
