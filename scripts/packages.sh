# Sourced by the set-up scripts: installs the Debian packages a step needs when they are
# missing, with sudo when not root.
# shellcheck source=scripts/logged.sh
. scripts/logged.sh

# Each group of packages has a reason, said before any of them is installed (and listed in the
# Set-up of the developer's guide, CONTRIBUTING.md): NAME_PACKAGES and NAME_WHY, in
# package_groups. A step asks for whole groups, and each missing package is said with the
# first group asked for that holds it.
package_groups=()
package_group() {
    printf -v "$1_PACKAGES" '%s' "$3"
    printf -v "$1_WHY" '%s' "$2"
    package_groups+=("$1")
}

package_group BUILD "to build and run the calculator" \
    "cmake ninja-build g++ qt6-base-dev fonts-liberation"
# weston's development files carry its version in their name: 10 in Debian 12, 14 in Debian 13.
weston_dev_package() {
    case "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" in
    bookworm) echo libweston-10-dev ;;
    *) echo libweston-14-dev ;;
    esac
}
# pyflakes checks the Python that runs only in some stages (the Windows tests).
package_group UNIT_TEST "for the C++ tests and the Python check (GoogleTest, pyflakes)" \
    "libgtest-dev python3 python3-pyflakes"
# The app-level tests: a real X server and its tools, the session and accessibility buses and
# AT-SPI's Python client, GTK 3 through python3-gi for another program's window to drag text
# from, and a window manager for the scaling test.
package_group GUI_TEST "for the GUI tests (a private X server, the accessibility bus, GTK 3, openbox)" \
    "python3-gi gir1.2-gtk-3.0 xvfb xauth x11-utils xdotool xclip dbus-daemon at-spi2-core python3-pyatspi openbox"
package_group ORCA_TEST "for the screen-reader test (Orca and its speech server)" \
    "orca speech-dispatcher"
# The build checks the desktop file, the AppStream file and the Windows resource script.
package_group FILES_TEST "to check the desktop, AppStream and Windows resource files" \
    "binutils-mingw-w64-x86-64 desktop-file-utils appstream"
X11_TEST_PACKAGES="$UNIT_TEST_PACKAGES $GUI_TEST_PACKAGES $ORCA_TEST_PACKAGES $FILES_TEST_PACKAGES"
# The Wayland test runs natively only: weston, Qt's Wayland plugin and what the test's weston
# module is built with.
package_group WAYLAND_TEST "for the Wayland test (weston, Qt's Wayland plugin)" \
    "weston qt6-wayland pkgconf libwayland-dev $(weston_dev_package)"
TEST_PACKAGES="$X11_TEST_PACKAGES $WAYLAND_TEST_PACKAGES"
# dpkg-shlibdeps reads the program's libraries, cpack asks file about each binary, lintian
# checks the result, and appstream's version chooses the metainfo's form (app/packaging.cmake).
package_group PACKAGE "to make and check the Debian package" \
    "dpkg-dev file lintian appstream"
# What building for another Debian architecture ARCH needs on top of the build packages, in a
# root that has ARCH added to its dpkg (scripts/cross/): the cross compiler and the target's
# Qt, whose moc, uic and rcc come from the host's Qt.
cross_packages() {
    echo "crossbuild-essential-$1 qt6-base-dev:$1 dpkg-dev"
}
package_group ARM64 "to build for arm64 (the cross compiler, arm64 Qt)" \
    "$(cross_packages arm64)"
package_group ARMHF "to build for armhf (the cross compiler, armhf Qt)" \
    "$(cross_packages armhf)"
# What the tests of such a build need on top of the X11 test packages: GoogleTest's sources,
# built with the cross compiler, and qemu's user-mode emulator. Without the qemu-user-binfmt
# it recommends: the tests start the programs through the emulator, and nothing registers it
# with the kernel, whose table is the host's.
package_group CROSS_TEST "for the ARM tests (GoogleTest's sources, qemu)" \
    "googletest qemu-user"
# clang and its libFuzzer runtime, of whichever version the release has.
package_group FUZZ "for the fuzz targets (clang, libFuzzer)" "clang libclang-rt-dev"
# Debian's clang-format, 14 on Debian 12, the reference, and 19 on Debian 13, which formats our
# sources alike.
package_group FORMAT "for the format check" "clang-format"
# tools/icons/generate.py redraws the icon files; neither the build nor the tests need these.
package_group ICON "to redraw the icons from their SVG sources" "librsvg2-bin python3-pil icoutils"
# The MinGW cross compiler with POSIX threads (the win32 variant has no std::thread), the host
# Qt tools the cross Qt is built with, dpkg-dev for apt-get source, GoogleTest's sources for
# the tests, Wine with its own fonts ("MS Sans Serif" among them) and Liberation Sans (the
# window's fallback face, with Arial's widths, which Wine takes from the system) and an X
# server to run the results, icoutils to read their resources, and NSIS and zip for the two
# packages.
package_group WINDOWS "for Windows (MinGW, Qt's tools, Wine, NSIS, zip)" \
    "googletest g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 python3 cmake ninja-build qt6-base-dev qt6-base-dev-tools dpkg-dev wine wine64 fonts-wine fonts-liberation xvfb xauth x11-utils xdotool imagemagick icoutils nsis zip unzip"
# In the Debian 13 root (scripts/windows/uia-test.sh): Wine 10, whose client walks Qt's tree,
# with its fonts and the window's fallback face, as for ./windows.sh test, and an X server
# with a tool to drive it.
package_group WINE10_TEST "for the UI Automation test (Wine 10, an X server)" \
    "wine wine64 fonts-wine fonts-liberation xvfb xauth xdotool python3"

# What the browser build needs on the host, Debian 12 or 13: emscripten (whose copyright file
# the site's notices quote), CMake and Ninja for the core, Python for the site's files.
WEB_BUILD_PACKAGES="emscripten cmake ninja-build python3"
# What ./web.sh serve, test and bench need on the host: Debian's Chromium with its driver and
# Selenium, Node.js for npm's axe-core and Lighthouse, brotli to measure what a compressing
# server sends, and the private X session with the accessibility bus and Orca speaking into a
# file that the page's screen reader test runs in (tests/xsession.py). DejaVu is the sans-serif
# face the page's system face falls to on a Debian desktop; without it, a fresh Debian draws
# the page in a monospaced face, as no visitor sees it.
WEB_TEST_PACKAGES="python3 chromium chromium-driver python3-selenium brotli nodejs fonts-dejavu-core xvfb xauth x11-utils xdotool dbus-daemon at-spi2-core python3-pyatspi orca speech-dispatcher"

package_group WEB_BUILD "for the browser build (emscripten, CMake, Ninja)" "$WEB_BUILD_PACKAGES"
package_group WEB_TEST "for the browser tests (Chromium, Selenium, Node.js, Orca on a private X session)" "$WEB_TEST_PACKAGES"
# The page's tests in the engines of Safari and Firefox (tests/web/browser.py): WebKitGTK's
# WebDriver and the MiniBrowser it starts, on an Xvfb of the test's own; Firefox ESR, driven
# over WebDriver BiDi by a client of ours on python3-websocket (Debian has no geckodriver);
# the C library's locale sources, from which the test makes the locales WebKit takes its
# language from.
WEB_BROWSERS_PACKAGES="webkit2gtk-driver libwebkit2gtk-4.1-0 firefox-esr python3-selenium python3-websocket xvfb locales"
package_group WEB_BROWSERS "for the page's tests in WebKitGTK and Firefox ESR (WebKit's WebDriver and MiniBrowser, Firefox, a websocket client, Xvfb, locale sources)" "$WEB_BROWSERS_PACKAGES"
package_group ROOT "to make the fresh Debian roots (scripts/debian-root.sh)" "debootstrap"

# Prints the missing packages (the arguments after the first), one line for each group asked
# for (the first argument: every package asked for) that holds them.
say_packages() {
    local asked=" $1 " group package members line said=" "
    shift
    local missing=" $* "
    for group in "${package_groups[@]}"; do
        members="${group}_PACKAGES"
        line=""
        # A group asked in part (python3 alone) gives no reason for its packages.
        for package in ${!members}; do
            [[ "$asked" == *" $package "* ]] || continue 2
        done
        for package in ${!members}; do
            [[ "$missing" == *" $package "* && "$said" != *" $package "* ]] || continue
            line+=" $package"
            said+="$package "
        done
        members="${group}_WHY"
        [ -z "$line" ] || echo "  ${!members}:$line"
    done
    line=""
    for package in "$@"; do
        [[ "$said" == *" $package "* ]] || line+=" $package"
    done
    [ -z "$line" ] || echo "  for this step:$line"
}

# Installs the packages among its arguments that are missing, saying first which and why.
ensure_packages() {
    local missing=() package
    if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
        echo "${script:-${0##*/}}: apt-get is missing: Wyrmtally's scripts run on Debian 12 (bookworm) or 13 (trixie)" >&2
        exit 1
    fi
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    local release
    release="$(. /etc/os-release && echo "${ID:-}:${VERSION_ID:-}")"
    if [[ "$release" == debian:* ]] && [ "${release#debian:}" -lt 12 ] 2>/dev/null; then
        echo "${script:-${0##*/}}: this is Debian ${release#debian:}; Wyrmtally needs Debian 12 (bookworm) or 13 (trixie), for Qt 6.4 or later" >&2
        exit 1
    fi
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || {
            echo "${script:-${0##*/}}: sudo is missing; as root, install it (apt-get install sudo) or what this needs: apt-get install ${missing[*]}" >&2
            exit 1
        }
        sudo=(sudo)
    fi
    # apt's own lines (the lists fetched, each package unpacked and set up) go to a log.
    local log="${cache:-${XDG_CACHE_HOME:-$HOME/.cache}/wyrmtally}/logs/apt.log"
    {
        echo "Installing ${#missing[@]} Debian packages${sudo:+ with sudo} (apt's log: $log):"
        say_packages "$*" "${missing[@]}"
    } >&2
    # Another install may hold the package lock (a parallel build, unattended upgrades): wait.
    # Builds of ours running side by side (as CI's ARM builds do) take turns, so that neither
    # meets the other's lock on the package lists. The turns are taken on a file anyone may
    # read, through a descriptor that only reads: root and a user with sudo share it, whoever
    # made it. Made only when missing: with fs.protected_regular, even root may not open
    # another user's file in /tmp to create it.
    local lock=(-o DPkg::Lock::Timeout=600) turns="${TMPDIR:-/tmp}/wyrmtally-apt.lock"
    [ -e "$turns" ] || (umask 022 && : >>"$turns") || true
    (
        flock 9
        logged "$log" "${sudo[@]}" apt-get "${lock[@]}" update -q
        # What the install would upgrade of what is installed already changes it for every
        # program on the machine (brotli, for one, can take a newer libbrotli1): said first.
        local upgrades
        upgrades="$(apt-get -s install --no-install-recommends "${missing[@]}" 2>/dev/null |
            sed -n 's/^Inst \([^ ]*\) \[\([^]]*\)\] (\([^ ]*\) .*/\1 (\2 to \3)/p' |
            paste -sd ',' - | sed 's/,/, /g')" || true
        [ -z "$upgrades" ] || echo "  and upgrades, for the whole machine: $upgrades" >&2
        # sudo passes on no environment of the caller's: env sets it inside.
        logged -a "$log" "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" \
            install -y -q --no-install-recommends "${missing[@]}"
    ) 9<"$turns"
    echo "Installed them." >&2
    # A package installed whose command is still not found (another PATH, a broken install).
    [[ " $* " != *" cmake "* ]] || command -v cmake >/dev/null || {
        echo "${script:-${0##*/}}: cmake is not on PATH ($PATH), though Debian's cmake package is installed" >&2
        exit 1
    }
}
