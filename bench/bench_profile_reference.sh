#!/usr/bin/env bash
# Times `lemvo-cli peaks` (the orders of D1 = 17, D2 = 10 Å, and --all) against
# a general-purpose fitter (Debian's fityk, used here as an independent
# reference and nowhere else) on the sample's eight orders, 2 ... 60 °2θ, at
# 5 k, 50 k, 500 k and 5 M points. The reference fits the same peaks in the
# same windows in one run: a pseudo-Voigt per reflection with its Kα2 copy
# tied by Bragg's law (half the height, the same width and shape) on a
# quadratic background per window, started at the peaks the search finds.
# Each command is timed as a whole process, start and reading included: one
# untimed run under /usr/bin/time gives its peak resident memory and its
# processor seconds (cpu_s: user and system of all its threads, in 10 ms
# steps; `peaks` fits a pattern's groups of peaks on every core) and warms
# the file cache, then LEMVO_BENCH_RUNS (default 7) rounds run every command
# once each, in turn, so a change of the machine's load falls on all of them.
# The table gives the median, the fastest and the slowest wall time of a
# command in ms resolution, and the ratio of its median to the reference's.
# The load of the machine is printed beside each size.
#
#   bench/bench_profile_reference.sh [BUILD_DIR] [OTHER_LEMVO_CLI]
#
# BUILD_DIR (default build) holds bin/lemvo-cli and bin/bench_profile_write;
# OTHER_LEMVO_CLI, when given, is timed beside it (an older build, say) in the
# same run. LEMVO_BENCH_SIZES overrides the sizes, LEMVO_BENCH_RUNS the timed
# rounds, LEMVO_BENCH_TIMEOUT (s) the limit for one command.
set -euo pipefail

build="${1:-build}"
other="${2:-}"
sizes="${LEMVO_BENCH_SIZES:-5000 50000 500000 5000000}"
limit="${LEMVO_BENCH_TIMEOUT:-900}"
runs="${LEMVO_BENCH_RUNS:-7}"
cli="$build/bin/lemvo-cli"
writer="$build/bin/bench_profile_write"
for tool in "$cli" "$writer"; do
    [[ -x "$tool" ]] || { echo "bench_profile_reference: $tool is not built" >&2; exit 1; }
done

# The reference fitter is installed here, for this comparison only.
if ! command -v cfityk > /dev/null; then
    if [[ $(id -u) -eq 0 ]]; then
        apt-get install -y fityk
    else
        sudo apt-get install -y fityk
    fi
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# The untimed first run of a command: under /usr/bin/time and the time limit,
# its output in FILE. Prints its peak resident memory in kB and its processor
# seconds, or "timeout" or "failed".
first_run() {
    local out="$1"
    shift
    if /usr/bin/time -f "%M %U %S" -o "$work/time" timeout "$limit" "$@" > "$out" 2> "$work/err"; then
        tail -n 1 "$work/time" | awk '{ printf "%d %.2f\n", $1, $2 + $3 }'
    elif [[ $? -eq 124 ]]; then
        echo "timeout"
    else
        echo "failed: $(tail -n 1 "$work/err")" >&2
        echo "failed"
    fi
}

# One timed run of a command that has passed its first run: prints its wall
# time in microseconds, from the shell's clock around the process (no wrapper
# process between).
timed_run() {
    local start end
    start="${EPOCHREALTIME/./}"
    "$@" > "$work/timed.out" 2> "$work/err" || { echo "failed: $(tail -n 1 "$work/err")" >&2; return 1; }
    end="${EPOCHREALTIME/./}"
    echo $((end - start))
}

# Median, fastest and slowest of microsecond times, in seconds.
summary() {
    printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 }
        END { printf "%.3f %.3f %.3f\n", (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) / 1e6,
                     t[1] / 1e6, t[NR] / 1e6 }'
}

# The reference's peaks in windows whose fit converged: each window's
# "Fitting P (of P) parameters" line, P = 3 + 4 per peak, then "converged".
reference_fitted() {
    awk '/^Fitting / { p = $2 } /converged/ { n += (p - 3) / 4; p = 0 } END { print n + 0 }' "$1"
}

fitted() {
    # "fitted", alone or with its notes ("fitted, asymmetric", "fitted, at
    # another phase's line: …").
    grep -cE '  fitted(, .*)?$' "$1" || true
}

printf '%-8s %-14s %9s %9s %9s %7s %8s %7s %7s\n' points command median_s min_s max_s cpu_s max_MB fitted ratio
declare -A seconds
for n in $sizes; do
    pattern="$work/sample_$n.xy"
    "$writer" "$n" "$pattern" > "$work/found"
    # The reference's script, set up as lemvo fits: each found peak reaches
    # 5 FWHM beyond its Kα1 and Kα2 lines, peaks whose reaches overlap are
    # fitted together (at most 4), and each such window is one fit of its
    # points alone, with its own quadratic background started as the
    # straight line through the window's first and last fifth. Each peak is
    # a pseudo-Voigt started at the found maximum (Kα1 taken as two thirds
    # of the top where the lines overlap) with its Kα2 copy tied by Bragg's
    # law. The data are read once; fitting every point with every function
    # and one quadratic under the whole pattern (as this script once did)
    # costs the reference some 40 times as much and fits the low-angle rise
    # badly.
    awk -v r="$(awk 'BEGIN { printf "%.9g", 1.544426 / 1.540598 }')" -v pattern="$pattern" '
        function kalpha2(x,   s) { s = r * sin(x * 3.14159265358979 / 360);
                                   return atan2(s, sqrt(1 - s * s)) * 360 / 3.14159265358979 }
        FNR == NR { n++; pos[n] = $1; top[n] = $2; fwhm[n] = $3;
                    low = $1 - 5 * $3; high = kalpha2($1) + 5 * $3;
                    if (g == 0 || low > hi[g] || size[g] == 4) { g++; lo[g] = low; hi[g] = high; size[g] = 0 }
                    if (high > hi[g]) hi[g] = high;
                    member[g, ++size[g]] = n; next }
        /^#/ { next }
        { for (k = 1; k <= g; k++) {
              if ($1 <= lo[k] || $1 >= hi[k]) continue;
              fifth = (hi[k] - lo[k]) / 5;
              if ($1 < lo[k] + fifth || $1 > hi[k] - fifth) {
                  c[k]++; sx[k] += $1; sy[k] += $2; sxx[k] += $1 * $1; sxy[k] += $1 * $2 } } }
        END {
            print "set verbosity=0"
            print "@0 < '\''" pattern "'\''"
            for (k = 1; k <= g; k++) {
                d = c[k] * sxx[k] - sx[k] * sx[k];
                b1 = d > 0 ? (c[k] * sxy[k] - sx[k] * sy[k]) / d : 0;
                b0 = (sy[k] - b1 * sx[k]) / c[k];
                printf "@0: A = (x > %.9g and x < %.9g)\n", lo[k], hi[k];
                print "F = 0";
                printf "F += Quadratic(a0=~%.9g, a1=~%.9g, a2=~0)\n", b0, b1;
                for (m = 1; m <= size[k]; m++) {
                    j = member[k, m];
                    printf "$c%d = ~%s\n", j, pos[j];
                    printf "%%a%d = PseudoVoigt(height=~%g, center=$c%d, hwhm=~%g, shape=~0.5)\n", j, top[j] / 1.5, j, fwhm[j] / 2;
                    printf "%%b%d = PseudoVoigt(height=%%a%d.height*0.5, center=2*asin(%s*sin($c%d*pi/360))*180/pi, hwhm=%%a%d.hwhm, shape=%%a%d.shape)\n", j, j, r, j, j, j;
                    printf "F += %%a%d\nF += %%b%d\n", j, j }
                print "fit" } }' "$work/found" "$pattern" > "$work/reference.fit"
    echo "# load before $n points: $(cut -d ' ' -f 1-3 /proc/loadavg)"
    keys=(reference new.orders new.all)
    [[ -n $other ]] && keys+=(other.orders other.all)
    declare -A command=()
    command[reference]="cfityk -n -I -q $work/reference.fit"
    for who in new ${other:+other}; do
        program="$cli"
        [[ $who == other ]] && program="$other"
        command[$who.orders]="$program peaks $pattern --d1 17 --d2 10"
        command[$who.all]="$program peaks $pattern --all"
    done
    declare -A memory=() cpu=() times=()
    timed=()
    for key in "${keys[@]}"; do
        # The paths hold no blanks (mktemp's and the build's), so a command
        # splits into its words.
        read -r -a words <<< "${command[$key]}"
        read -r memory[$key] cpu[$key] < <(first_run "$work/$key.out" "${words[@]}")
        [[ ${memory[$key]} =~ ^[0-9]+$ ]] && timed+=("$key")
    done
    for ((round = 0; round < runs; ++round)); do
        for key in "${timed[@]}"; do
            read -r -a words <<< "${command[$key]}"
            times[$key]+="$(timed_run "${words[@]}") "
        done
    done
    ref_median=""
    for key in "${keys[@]}"; do
        label="${key/./ }"
        if ! [[ ${memory[$key]} =~ ^[0-9]+$ ]]; then
            printf '%-8s %-14s %9s\n' "$n" "$label" "${memory[$key]}"
            continue
        fi
        # shellcheck disable=SC2086
        read -r median fastest slowest < <(summary ${times[$key]})
        seconds[$key.$n]="$median"
        if [[ $key == reference ]]; then
            ref_median="$median"
            count="$(reference_fitted "$work/$key.out")"
        else
            count="$(fitted "$work/$key.out")"
        fi
        printf '%-8s %-14s %9s %9s %9s %7s %8.0f %7s %7.2f\n' "$n" "$label" "$median" "$fastest" \
            "$slowest" "${cpu[$key]}" "$((memory[$key] / 1024))" "$count" \
            "$(awk -v a="$median" -v b="${ref_median:-0}" 'BEGIN { print (b > 0 ? a / b : 0) }')"
    done
    echo "# load after $n points: $(cut -d ' ' -f 1-3 /proc/loadavg)"
    unset command memory cpu times
done

# The growth exponent d ln t / d ln n from 50 k to 5 M points, where both were
# measured: 1 is linear in the points.
for key in reference new.orders new.all other.orders other.all; do
    low="${seconds[$key.50000]:-}"
    high="${seconds[$key.5000000]:-}"
    if [[ -n $low && -n $high ]]; then
        awk -v k="$key" -v a="$low" -v b="$high" \
            'BEGIN { printf "growth exponent %s, 50 k to 5 M points: %.2f\n", k, log(b / a) / log(100) }'
    fi
done
echo "# load at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
