#!/usr/bin/env bash
# Times the window program's start against the smallest window program: each
# run from the process's start to its first painted window, where the probe
# plugin (bench_window_start_probe, loaded by the toolkit for both through
# QT_QPA_GENERIC_PLUGINS) ends it. Both run offscreen, alternately, RUNS times
# each, in a scratch folder holding the sample minerals.dat and standard.pks
# and with scratch settings, so the window program shows its main dialog and
# no first-start message. Prints each one's median and fastest wall and
# processor times and the ratios of the medians (goal: at most 1.15), with the
# load beside them: on a loaded machine the wall times carry the others'
# work, the processor times less so. A third program, the same dialog linked
# with every library lemvo loads, tells the dynamic loader's share of the
# difference from the rest of lemvo's start (its windows built and painted).
#
# The minimal dialog (bench_window_start_dialog.cpp) is a toolkit dialog with
# one label and one button in a layout: 2 controls and 3 short texts, where
# lemvo's main dialog has 45 controls, 32 of them static texts, and measures
# its font's dialog units and reads the mineral list first. The goal is set
# against that dialog all the same. The linked program is the same dialog
# with lemvo's code linked in as lemvo links it (never run): the same
# libraries and relocations.
#
# OTHER_LEMVO, when given, is another build's window program (an older one,
# say), timed in the same alternation, so that a change is measured before
# and after in one run.
#
#   bench/bench_window_start.sh [BUILD_DIR] [RUNS] [OTHER_LEMVO]
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
runs="${2:-50}"
other="${3:-}"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
lemvo="$build/bin/lemvo"
dialog="$build/bench/bench_window_start_dialog"
[[ -x "$dialog" ]] || dialog="$build/bin/bench_window_start_dialog"
linked="$build/bin/bench_window_start_linked"
plugins="$build/bench-plugins"
for tool in "$lemvo" "$dialog" "$linked" "$plugins/generic/libbench_window_start_probe.so"; do
    [[ -e "$tool" ]] || { echo "bench_window_start: $tool is not built" >&2; exit 1; }
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp "$source_dir/data/minerals.dat" "$source_dir/data/standard.pks" "$scratch/"
mkdir -p "$scratch/settings" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=lemvostartprobe
export XDG_DATA_HOME="$scratch/settings" XDG_CONFIG_HOME="$scratch/settings"
export XDG_RUNTIME_DIR="$scratch/runtime"

# One start: its wall time in ns and its processor time (user + system) in
# ms. A program that does not end within 20 s, or fails, stops the benchmark.
run_once() {
    local start end cpu
    local TIMEFORMAT='%3U %3S'
    start=$(date +%s%N)
    cpu=$({ time (cd "$scratch" && timeout 20 "$1" > /dev/null 2>&1); } 2>&1) ||
        { echo "bench_window_start: $1 did not end at its first window" >&2; exit 1; }
    end=$(date +%s%N)
    echo "$((end - start)) $(echo "$cpu" | awk '{ print ($1 + $2) * 1000 }')"
}

# Median and fastest of column `1` (ns) or `2` (ms) of standard input, in ms.
summary() {
    awk -v c="$1" '{ print (c == 1) ? $1 / 1e6 : $2 }' | sort -n | awk '{ t[NR] = $1 } END {
        m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
        printf "%.2f %.2f\n", m, t[1] }'
}

# A first start of each fills the file cache; it is not counted. The
# programs alternate, so a change of the machine's load falls on all.
programs=(dialog linked lemvo)
declare -A path=([dialog]="$dialog" [linked]="$linked" [lemvo]="$lemvo")
if [[ -n "$other" ]]; then
    [[ -x "$other" ]] || { echo "bench_window_start: $other is not a program" >&2; exit 1; }
    programs+=(other)
    path[other]="$(cd "$(dirname "$other")" && pwd)/$(basename "$other")"
fi
for program in "${programs[@]}"; do
    run_once "${path[$program]}" > /dev/null
    : > "$scratch/$program.times"
done
for ((k = 0; k < runs; ++k)); do
    for program in "${programs[@]}"; do
        run_once "${path[$program]}" >> "$scratch/$program.times"
    done
done
echo "load: $(uptime)"
printf "%-15s %12s %10s %12s %10s  (%d runs each)\n" "start to window" "wall median" "wall best" \
    "cpu median" "cpu best" "$runs"
for program in "${programs[@]}"; do
    read -r wall_median wall_best < <(summary 1 < "$scratch/$program.times")
    read -r cpu_median cpu_best < <(summary 2 < "$scratch/$program.times")
    printf "%-15s %12s %10s %12s %10s\n" "$program" "$wall_median" "$wall_best" "$cpu_median" \
        "$cpu_best"
    eval "${program}_wall=$wall_median ${program}_cpu=$cpu_median"
done
for program in "${programs[@]:1}"; do
    eval "wall=\$${program}_wall cpu=\$${program}_cpu"
    awk -v p="$program" -v w="$wall" -v dw="$dialog_wall" -v c="$cpu" -v dc="$dialog_cpu" \
        'BEGIN { printf "ratio %s / dialog: %.3f (wall medians), %.3f (cpu medians)\n", p, w / dw, c / dc }'
done
