#!/usr/bin/env bash
# Installs the Debian packages one use of Lemvo needs, but only those that are
# missing. Safe to run again: with everything in place it changes nothing.
# Uses sudo only when not run as root.
#
#   scripts/install-deps.sh [--list] [run] [test] [package] [check]
#
#   --list   print the packages of the sets, one a line, and install nothing
#
#   run      building and running the programs (scripts/run.sh)
#   test     the tests, benchmarks and fuzz targets (with the manual page a
#            test reads), the comma locale and the ordinary test account
#            (scripts/test.sh)
#   package  the Debian package: dpkg-shlibdeps and lemvo-cli's manual page
#            (scripts/package.sh)
#   check    the package check: lintian (scripts/check-package.sh)
#
# Without a set named: every set.
set -euo pipefail

run_packages=(
    # build (pkg-config finds libzip)
    cmake ninja-build g++ pkg-config
    # the profile fits: Eigen, header-only, with its unsupported Levenberg–Marquardt
    libeigen3-dev
    # sessions: JSON (header-only) and the SHA-256 of their pattern files
    nlohmann-json3-dev libgcrypt20-dev
    # reading measured patterns: xylib (LGPL, linked dynamically; its run-time library
    # libxy3v5 comes with it) and the gzip and bzip2 libraries for compressed files
    libxy-dev libxy3v5 zlib1g-dev libbz2-dev
    # the instrument formats: XML streamed through expat, zip archives through libzip
    libexpat1-dev libzip-dev
    # the window program: Qt 6 Widgets and Svg, OpenGL headers Qt's CMake files ask for
    qt6-base-dev qt6-svg-dev libgl-dev
    # at run time: the Svg module, the X11 platform plugin, a font so text renders
    # (also on the offscreen platform the tests use)
    libqt6svg6 qt6-qpa-plugins fonts-dejavu-core
)
test_packages=(
    # fuzz targets (clang with libFuzzer), and the symbolizer that puts function
    # names and source lines into their crash reports
    clang libclang-rt-14-dev llvm-14
    # the format check of CI and the checks of .clang-tidy
    clang-format clang-tidy
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # the comma locale (de_DE.UTF-8) the number tests run under
    locales
    # the report tests render the PDF reports to check them (pdftoppm)
    poppler-utils
    # a test reads lemvo-cli's manual page, which the build makes from its --help
    help2man
)
package_packages=(
    # the Debian package: its Depends line (dpkg-shlibdeps) and lemvo-cli's
    # manual page from its --help
    dpkg-dev help2man
)
check_packages=(
    # the package check
    lintian
)

list_only=no
if [[ "${1:-}" == "--list" ]]; then
    list_only=yes
    shift
fi
sets=("$@")
if [[ ${#sets[@]} -eq 0 ]]; then
    sets=(run test package check)
fi
packages=()
want_test=no
for set in "${sets[@]}"; do
    case "$set" in
        run) packages+=("${run_packages[@]}") ;;
        test)
            packages+=("${test_packages[@]}")
            want_test=yes
            ;;
        package) packages+=("${package_packages[@]}") ;;
        check) packages+=("${check_packages[@]}") ;;
        *)
            echo "install-deps: unknown set '$set' (run, test, package or check)" >&2
            exit 2
            ;;
    esac
done

if [[ $list_only == yes ]]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

is_installed() {
    [[ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" == "installed" ]]
}

missing=()
for package in "${packages[@]}"; do
    if ! is_installed "$package"; then
        missing+=("$package")
    fi
done

as_root=()
if [[ "$(id -u)" -ne 0 ]] && command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
fi

if [[ ${#missing[@]} -gt 0 ]]; then
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "install-deps: these packages are missing and apt-get is not available: ${missing[*]}" >&2
        exit 1
    fi
    if [[ "$(id -u)" -ne 0 && ${#as_root[@]} -eq 0 ]]; then
        echo "install-deps: missing packages (${missing[*]}); run as root or install sudo" >&2
        exit 1
    fi
    apt() {
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q \
            -o DPkg::Lock::Timeout=300 "$@" </dev/null
    }

    echo "install-deps: installing ${missing[*]}"
    # Refresh the package lists only when they are absent or too old to have the
    # packages: a first attempt that fails is followed by an update and a second one.
    lists=(/var/lib/apt/lists/*_Packages*)
    if [[ ! -e "${lists[0]}" ]]; then
        apt update
    fi
    if ! apt install --no-install-recommends "${missing[@]}"; then
        apt update
        apt install --no-install-recommends "${missing[@]}"
    fi
fi

if [[ $want_test == no ]]; then
    exit 0
fi

# The tests check that numbers keep their decimal point under a comma locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    if [[ "$(id -u)" -ne 0 && ${#as_root[@]} -eq 0 ]]; then
        echo "install-deps: the locale de_DE.UTF-8 is missing; run as root or install sudo" >&2
        exit 1
    fi
    echo "install-deps: generating the locale de_DE.UTF-8"
    if ! grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        echo 'de_DE.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${as_root[@]}" locale-gen
fi

# Permissions do not bind root: the tests that need an ordinary user drop to
# this account when they run as root. Made only by root (CI runs as root); an
# ordinary user runs those tests as themselves.
test_user=lemvo-test
if [[ "$(id -u)" -eq 0 ]] && ! id "$test_user" >/dev/null 2>&1; then
    echo "install-deps: adding the test account $test_user"
    useradd --system --user-group --no-create-home --home-dir /nonexistent \
        --shell /usr/sbin/nologin "$test_user"
fi
