#!/usr/bin/env bash
# Builds Lemvo (in build/) and runs it. Installs the Debian packages building
# and running need when they are missing (no test or packaging tools, no test
# account or locale); safe to run again.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" run

configure_and_build() {
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLEMVO_TESTS=OFF -DLEMVO_BENCH=OFF "$@" || return 1
    cmake --build "$root/build" -j"$(nproc)" || return 1
}

# The window program needs the Qt parts of the tree; while they cannot be
# built yet, build the command-line tool alone and say so.
gui_built=yes
if ! configure_and_build -DLEMVO_GUI=ON; then
    echo "run: the window program could not be built; building lemvo-cli only" >&2
    configure_and_build -DLEMVO_GUI=OFF
    gui_built=no
fi

# ---- Run -------------------------------------------------------------------
# The program works on the files of its current directory: ~/Lemvo unless
# LEMVO_DIR names another. The sample files are copied there when missing;
# files the user already has there are never overwritten.
if [[ $gui_built == yes && -x "$root/build/bin/lemvo" ]]; then
    workdir="${LEMVO_DIR:-$HOME/Lemvo}"
    mkdir -p "$workdir"
    for sample in minerals.dat standard.pks; do
        if [[ ! -e "$workdir/$sample" ]]; then
            cp "$root/data/$sample" "$workdir/$sample"
        fi
    done
    cd "$workdir"
    exec "$root/build/bin/lemvo"
fi

# Without the window program: the fit of the sample peak set.
cd "$root"
exec "$root/build/bin/lemvo-cli" fit data/standard.pks
