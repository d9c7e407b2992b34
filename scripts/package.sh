#!/usr/bin/env bash
# Builds the Debian package build/lemvo_1.0.0_amd64.deb (in build/, as
# scripts/test.sh builds) with CPack; install it with
#   sudo apt install ./build/lemvo_1.0.0_amd64.deb
# Installs the Debian packages it needs when they are missing; safe to run again.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# It builds the tree as scripts/test.sh does, tests included.
"$root/scripts/install-deps.sh" run test package

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLEMVO_GUI=ON -DLEMVO_TESTS=ON -DLEMVO_BENCH=ON
cmake --build "$root/build" -j"$(nproc)"
(cd "$root/build" && cpack -G DEB)

version="$(sed -n 's/^project(Lemvo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
package="$root/build/lemvo_${version}_$(dpkg --print-architecture).deb"
if [[ ! -f "$package" ]]; then
    echo "package: $package was not made" >&2
    exit 1
fi
echo "package: $package"
