#!/usr/bin/env bash
# Times `lemvo-cli peaks` (the orders of D1 = 17, D2 = 10 Å, and --all) against
# a general-purpose fitter (Debian's fityk, used here as an independent
# reference and nowhere else) on the sample's eight orders, 2 ... 60 °2θ, at
# 5 k, 50 k, 500 k and 5 M points. The reference fits the same peaks in one
# run: a pseudo-Voigt per reflection with its Kα2 copy tied by Bragg's law
# (half the height, the same width and shape) on a quadratic background,
# started at the peaks the search finds. Each command is timed as a whole
# process, reading included, with its peak resident memory.
#
#   bench/bench_profile_reference.sh [BUILD_DIR] [OTHER_LEMVO_CLI]
#
# BUILD_DIR (default build) holds bin/lemvo-cli and bin/bench_profile_write;
# OTHER_LEMVO_CLI, when given, is timed beside it (an older build, say) in the
# same run. LEMVO_BENCH_SIZES overrides the sizes, LEMVO_BENCH_TIMEOUT (s) the
# limit for one command.
set -euo pipefail

build="${1:-build}"
other="${2:-}"
sizes="${LEMVO_BENCH_SIZES:-5000 50000 500000 5000000}"
limit="${LEMVO_BENCH_TIMEOUT:-900}"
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

# Runs a command under /usr/bin/time; prints "seconds max_rss_kB", or
# "timeout" when it ran past the limit.
measure() {
    local out="$1"
    shift
    if /usr/bin/time -f "%e %M" -o "$work/time" timeout "$limit" "$@" > "$out" 2> "$work/err"; then
        cat "$work/time"
    elif [[ $? -eq 124 ]]; then
        echo "timeout"
    else
        echo "failed: $(tail -n 1 "$work/err")" >&2
        echo "failed"
    fi
}

fitted() {
    grep -cE ' fitted(, [a-z]+)?$' "$1" || true
}

printf '%-8s %-16s %10s %10s %7s %8s\n' points command seconds max_MB fitted ratio
declare -A seconds
for n in $sizes; do
    pattern="$work/sample_$n.xy"
    "$writer" "$n" "$pattern" > "$work/found"
    # The background's start: the quadratic through the mean counts near both
    # ends and in the middle, where the sample has no reflection.
    read -r a0 a1 a2 < <(awk '!/^#/ {
            if ($1 < 3) { s1 += $2; n1++ } else if ($1 > 29 && $1 < 31) { s2 += $2; n2++ }
            else if ($1 > 58) { s3 += $2; n3++ } }
        END { y1 = s1 / n1; y2 = s2 / n2; y3 = s3 / n3; x1 = 2.5; x2 = 30; x3 = 59;
              a2 = ((y3 - y2) / (x3 - x2) - (y2 - y1) / (x2 - x1)) / (x3 - x1);
              a1 = (y2 - y1) / (x2 - x1) - a2 * (x1 + x2);
              print y1 - a1 * x1 - a2 * x1 * x1, a1, a2 }' "$pattern")
    # The reference's script: the found peaks as Kα1 starts (the maximum seen
    # is Kα1 and two thirds of its Kα2's height where they overlap).
    {
        echo "set verbosity=-1"
        echo "@0 < '$pattern'"
        echo "\$r = 1.544426/1.540598"
        echo "F += Quadratic(a0=~$a0, a1=~$a1, a2=~$a2)"
        awk '{ k = NR;
               printf "$c%d = ~%s\n", k, $1;
               printf "%%a%d = PseudoVoigt(height=~%g, center=$c%d, hwhm=~%g, shape=~0.5)\n", k, $2 / 1.5, k, $3 / 2;
               printf "%%b%d = PseudoVoigt(height=%%a%d.height*0.5, center=2*asin($r*sin($c%d*pi/360))*180/pi, hwhm=%%a%d.hwhm, shape=%%a%d.shape)\n", k, k, k, k, k;
               printf "F += %%a%d\nF += %%b%d\n", k, k }' "$work/found"
        echo "fit"
        echo "set verbosity=0"
        echo "info F"
    } > "$work/reference.fit"
    read -r ref_s ref_kb < <(measure "$work/ref.out" cfityk -n -I -q "$work/reference.fit")
    printf '%-8s %-16s %10s %10.0f %7s %8s\n' "$n" reference "$ref_s" "$((ref_kb / 1024))" \
        "$(wc -l < "$work/found")" 1.00
    for who in new ${other:+other}; do
        program="$cli"
        [[ $who == other ]] && program="$other"
        for mode in orders all; do
            args=(--d1 17 --d2 10)
            [[ $mode == all ]] && args=(--all)
            result="$(measure "$work/$who.$mode.out" "$program" peaks "$pattern" "${args[@]}")"
            if [[ $result == timeout || $result == failed ]]; then
                printf '%-8s %-16s %10s\n' "$n" "$who $mode" "$result"
                continue
            fi
            read -r s kb <<< "$result"
            seconds[$who.$mode.$n]="$s"
            printf '%-8s %-16s %10s %10.0f %7s %8.2f\n' "$n" "$who $mode" "$s" "$((kb / 1024))" \
                "$(fitted "$work/$who.$mode.out")" "$(awk -v a="$s" -v b="$ref_s" 'BEGIN { print (b > 0 ? a / b : 0) }')"
        done
    done
done

# The growth exponent d ln t / d ln n from 50 k to 5 M points, where both were
# measured: 1 is linear in the points.
for key in new.orders new.all other.orders other.all; do
    low="${seconds[$key.50000]:-}"
    high="${seconds[$key.5000000]:-}"
    if [[ -n $low && -n $high ]]; then
        awk -v k="$key" -v a="$low" -v b="$high" \
            'BEGIN { printf "growth exponent %s, 50 k to 5 M points: %.2f\n", k, log(b / a) / log(100) }'
    fi
done
