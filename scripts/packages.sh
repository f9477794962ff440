# Sourced by the set-up scripts: installs the Debian packages a step needs when they are
# missing, with sudo when not root.

# What building and running the calculator needs.
BUILD_PACKAGES="cmake ninja-build g++ qt6-base-dev fonts-liberation"
# weston's development files carry its version in their name: 10 in Debian 12, 14 in Debian 13.
weston_dev_package() {
    case "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" in
    bookworm) echo libweston-10-dev ;;
    *) echo libweston-14-dev ;;
    esac
}
# What the tests need on top: GoogleTest, a real X server and its tools for the app-level tests,
# the accessibility bus and its Python client, the screen reader and its speech server for the
# screen-reader test, the packaging validators, a window manager for the scaling test,
# pyflakes for the Python that runs only in some stages (the Windows tests), and GTK 3 through
# python3-gi for another program's window to drag text from.
X11_TEST_PACKAGES="libgtest-dev python3 python3-pyflakes python3-gi gir1.2-gtk-3.0 xvfb xauth x11-utils xdotool xclip dbus-daemon at-spi2-core python3-pyatspi binutils-mingw-w64-x86-64 desktop-file-utils appstream orca speech-dispatcher openbox"
# And for the Wayland test, which runs natively only: weston, Qt's Wayland plugin and what the
# test's weston module is built with.
WAYLAND_TEST_PACKAGES="weston qt6-wayland pkgconf libwayland-dev $(weston_dev_package)"
TEST_PACKAGES="$X11_TEST_PACKAGES $WAYLAND_TEST_PACKAGES"
# What ./package.sh needs on top: dpkg-shlibdeps reads the program's libraries, cpack asks
# file about each binary, lintian checks the result, and appstream's version chooses the
# metainfo's form (app/packaging.cmake).
PACKAGE_PACKAGES="dpkg-dev file lintian appstream"
# What building for another Debian architecture ARCH needs on top of the build packages, in a
# root that has ARCH added to its dpkg (scripts/cross/): the cross compiler and the target's
# Qt, whose moc, uic and rcc come from the host's Qt.
cross_packages() {
    echo "crossbuild-essential-$1 qt6-base-dev:$1 dpkg-dev"
}
# What the tests of such a build need on top of the X11 test packages: GoogleTest's sources,
# built with the cross compiler, and qemu's user-mode emulator. Without the qemu-user-binfmt
# it recommends: the tests start the programs through the emulator, and nothing registers it
# with the kernel, whose table is the host's.
CROSS_TEST_PACKAGES="googletest qemu-user"
# What the fuzz build needs on top of the build packages: clang and its libFuzzer runtime, of
# whichever version the release has.
FUZZ_PACKAGES="clang libclang-rt-dev"
# What the format check (scripts/format.sh) needs: Debian's clang-format, 14 on Debian 12, the
# reference, and 19 on Debian 13, which formats our sources alike.
FORMAT_PACKAGES="clang-format"
# What tools/icons/generate.py needs to redraw the icon files; neither the build nor the tests do.
ICON_PACKAGES="librsvg2-bin python3-pil icoutils"
# What the Windows build and its tests need: the MinGW cross compiler with POSIX threads (the
# win32 variant has no std::thread), the host Qt tools the cross Qt is built with, dpkg-dev for
# apt-get source, GoogleTest's sources for the tests, Wine with its own fonts ("MS Sans Serif"
# among them) and Liberation Sans (the window's fallback face, with Arial's widths, which Wine
# takes from the system) and an X server to run the results, icoutils to read their resources,
# and NSIS and zip for the two packages.
WINDOWS_PACKAGES="googletest g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 python3 cmake ninja-build qt6-base-dev qt6-base-dev-tools dpkg-dev wine wine64 fonts-wine fonts-liberation xvfb xauth x11-utils xdotool imagemagick icoutils nsis zip unzip"
# What the UI Automation test needs in the Debian 13 root (scripts/windows/uia-test.sh): Wine
# 10, whose client walks Qt's tree, with its fonts and the window's fallback face, as for
# ./windows.sh test, and an X server with a tool to drive it.
WINE10_TEST_PACKAGES="wine wine64 fonts-wine fonts-liberation xvfb xauth xdotool python3"

# What the browser build needs on the host, Debian 12 or 13: emscripten (whose copyright file
# the site's notices quote), CMake and Ninja for the core, Python for the site's files.
WEB_BUILD_PACKAGES="emscripten cmake ninja-build python3"
# What ./web.sh serve, test and bench need on the host: Debian's Chromium with its driver and
# Selenium, Node.js for npm's axe-core and Lighthouse, brotli to measure what a compressing
# server sends, and the private X session with the accessibility bus and Orca speaking into a
# file that the page's screen reader test runs in (tests/xsession.py).
WEB_TEST_PACKAGES="python3 chromium chromium-driver python3-selenium brotli nodejs xvfb xauth x11-utils xdotool dbus-daemon at-spi2-core python3-pyatspi orca speech-dispatcher"

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing Debian packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    # Another install may hold the package lock (a parallel build, unattended upgrades): wait.
    # Builds of ours running side by side (as CI's ARM builds do) take turns, so that neither
    # meets the other's lock on the package lists.
    local lock=(-o DPkg::Lock::Timeout=600)
    (
        flock 9
        "${sudo[@]}" apt-get "${lock[@]}" update -q
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${lock[@]}" install -y -q \
            --no-install-recommends "${missing[@]}"
    ) 9>"${TMPDIR:-/tmp}/wyrmtally-apt.lock"
}
