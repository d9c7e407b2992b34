#!/usr/bin/env bash
# Builds everything (in build/) and runs every test; exits non-zero when a
# build step or a test fails. Installs the Debian packages it needs when they
# are missing; safe to run again.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh" run test

# The window program and its tests are built wherever Qt 6 is installed.
gui=OFF
if dpkg-query -W -f='${db:Status-Status}' qt6-base-dev 2>/dev/null | grep -qx installed &&
    dpkg-query -W -f='${db:Status-Status}' qt6-svg-dev 2>/dev/null | grep -qx installed; then
    gui=ON
fi

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLEMVO_GUI="$gui" -DLEMVO_TESTS=ON -DLEMVO_BENCH=ON
cmake --build "$root/build" -j"$(nproc)"

# Window tests run headless.
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j"$(nproc)" --timeout 600
