#!/usr/bin/env bash
# Checks a built Debian package (default: the one scripts/package.sh makes):
# its contents, its Depends line, lintian (installed when missing; errors fail,
# warnings are reported), and that the programs of an unpacked copy run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
version="$(sed -n 's/^project(Lemvo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
package="${1:-$root/build/lemvo_${version}_$(dpkg --print-architecture).deb}"
failed=0
fail() {
    echo "check-package: $*" >&2
    failed=1
}

echo "== contents of $(basename "$package")"
contents="$(dpkg-deb -c "$package" | awk '{print $6}')"
echo "$contents" | grep -v '/$'
expected=(
    ./usr/bin/lemvo ./usr/bin/lemvo-cli ./usr/bin/lemvo-plot
    ./usr/share/applications/lemvo.desktop
    ./usr/share/icons/hicolor/scalable/apps/lemvo.svg
    ./usr/share/man/man1/lemvo.1.gz ./usr/share/man/man1/lemvo-cli.1.gz
    ./usr/share/man/man1/lemvo-plot.1.gz
    ./usr/share/doc/lemvo/help.md ./usr/share/doc/lemvo/copyright
    ./usr/share/doc/lemvo/changelog.gz
    ./usr/share/lemvo/minerals.dat ./usr/share/lemvo/standard.pks
    ./usr/share/lemvo/reference_lines.dat
    "./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/lemvo/lemvo-pattern-readers.so"
    "./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/lemvo/lemvo-checksum.so"
    "./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/lemvo/lemvo-zip-archive.so"
    "./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/lemvo/lemvo-svg.so"
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/lemvo.png")
done
for path in "${expected[@]}"; do
    grep -qxF "$path" <<<"$contents" || fail "missing $path"
done

echo "== control"
depends="$(dpkg-deb -f "$package" Depends)"
echo "Depends: $depends"
names="$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")"
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6; do
    grep -qxF "$library" <<<"$names" || fail "Depends lacks $library"
done
# The shipped programs link no test library.
grep -q 'libqt6test' <<<"$depends" && fail "Depends names Qt's test library"
[[ "$(dpkg-deb -f "$package" Version)" == "$version" ]] || fail "version is not $version"

echo "== lintian"
if ! command -v lintian >/dev/null 2>&1; then
    "$root/scripts/install-deps.sh" check || fail "lintian could not be installed"
fi
if command -v lintian >/dev/null 2>&1; then
    # Errors fail the check; warnings are shown.
    lintian --fail-on error --display-level '>=warning' "$package" || fail "lintian reports errors"
else
    fail "lintian is not installed, so the package is not checked"
fi

echo "== an unpacked copy"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$package" "$scratch/root"
bin="$scratch/root/usr/bin"
ldd "$bin/lemvo-cli" | grep -q 'libQt' && fail "lemvo-cli loads Qt"
if output="$("$bin/lemvo-cli" q 14.2 10)"; then
    echo "$output"
    grep -q '005 002 008 001 006 004 003 007' <<<"$output" || fail "lemvo-cli q gives another ranking"
else
    fail "lemvo-cli q 14.2 10 failed"
fi
# It reads a pattern through its module of readers, loaded from its folder.
if output="$("$bin/lemvo-cli" pattern "$scratch/root/usr/share/lemvo/illite_smectite.xy")"; then
    grep -q '^Points: *2901$' <<<"$output" || fail "lemvo-cli pattern reads another number of points"
else
    fail "lemvo-cli pattern through the packaged readers failed"
fi
ldd "$bin/lemvo-cli" | grep -q 'libxy' && fail "lemvo-cli loads the pattern libraries at its start"
ldd "$bin/lemvo-cli" | grep -q 'libgcrypt' && fail "lemvo-cli loads the digest library at its start"
# The readers leave libzip to a module of its own, loaded for zip-based files
# only; that module finds every library it needs.
modules="$scratch/root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/lemvo"
ldd "$modules/lemvo-pattern-readers.so" | grep -q 'libzip' &&
    fail "the pattern readers load libzip for every pattern"
ldd "$modules/lemvo-zip-archive.so" | grep -q 'not found' &&
    fail "lemvo-zip-archive.so lacks a library"
# The window program leaves the toolkit's SVG library to the SVG module, which
# finds every library it needs.
ldd "$bin/lemvo" | grep -q 'libQt6Svg' && fail "lemvo loads the SVG library at its start"
ldd "$modules/lemvo-svg.so" | grep -q 'not found' && fail "lemvo-svg.so lacks a library"
# A report names its peak set file's SHA-256 through the packaged module.
if (cd "$scratch" && "$bin/lemvo-cli" fit "$scratch/root/usr/share/lemvo/standard.pks" \
    --report report.html >/dev/null); then
    sum="$(sha256sum "$scratch/root/usr/share/lemvo/standard.pks" | cut -c1-64)"
    grep -qF "SHA-256 $sum" "$scratch/report.html" || fail "the report lacks the file's SHA-256"
else
    fail "lemvo-cli fit --report through the packaged module failed"
fi
# The helper beside it draws, with no build tree on PATH (SVG through the
# packaged SVG module).
if (cd "$scratch" && PATH=/usr/bin:/bin "$bin/lemvo-cli" plot \
    "$scratch/root/usr/share/lemvo/standard.pks" -o plot.svg); then
    grep -q 'mean size = 678' "$scratch/plot.svg" || fail "the plot lacks the legend"
else
    fail "lemvo-cli plot through the packaged lemvo-plot failed"
fi
# The manual page is made from the usage text.
zcat "$scratch/root/usr/share/man/man1/lemvo-cli.1.gz" | grep -qF 'lemvo\-cli q D1 D2' ||
    fail "the lemvo-cli manual page does not show the usage"
# Each usage stands on a line of its own, not run together into one paragraph.
zcat "$scratch/root/usr/share/man/man1/lemvo-cli.1.gz" | grep -A1 -F 'lemvo\-cli q D1 D2' |
    grep -qx '\.br' || fail "the lemvo-cli manual page runs the usage lines together"

if [[ $failed -ne 0 ]]; then
    exit 1
fi
echo "check-package: $(basename "$package") is sound"
