# Version resources, desktop integration, install rules and the .deb. Included at the end
# of the root CMakeLists.txt, after the wyrmtally target exists.

set(WYRMTALLY_ICON_DIR "${CMAKE_CURRENT_LIST_DIR}/icons"
    CACHE PATH "Folder holding mainicon.ico and the hicolor theme icons")
set(WYRMTALLY_ICON_SIZES 16 32 48 64 128 256)

set(generated "${PROJECT_BINARY_DIR}/generated")
set(WYRMTALLY_MANIFEST "${generated}/wyrmtally.manifest")
configure_file("${CMAKE_CURRENT_LIST_DIR}/windows/wyrmtally.manifest.in" "${WYRMTALLY_MANIFEST}"
               @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/wyrmtally.rc.in" "${generated}/wyrmtally.rc" @ONLY)
# What the menu entry starts: by name, found on PATH, unless the build says where. The package
# says /usr/games/wyrmtally (CMakePresets.json): root's PATH has no /usr/games.
set(WYRMTALLY_DESKTOP_EXEC wyrmtally CACHE STRING "The program the menu entry's Exec starts")
configure_file("${CMAKE_CURRENT_LIST_DIR}/desktop/wyrmtally.desktop.in"
               "${generated}/${WYRMTALLY_APP_ID}.desktop" @ONLY)
# No site of our own yet: a reserved name, like the maintainer's address, that can never lead
# a user to someone else's site.
set(WYRMTALLY_HOMEPAGE https://wyrmtally.invalid/)
set(WYRMTALLY_DEVELOPER "The Wyrmtally developers")
# AppStream 1.0 (Debian 13) names the developer in a <developer> element with an id and calls
# <developer_name> deprecated; 0.16 (Debian 12) reads only <developer_name>. The metainfo
# takes the form the build machine's AppStream reads, so that release's software centre shows
# the developer and its validator passes clean. With no appstreamcli, the current form.
find_program(WYRMTALLY_APPSTREAMCLI appstreamcli)
set(appstream_version 1.0)
if(WYRMTALLY_APPSTREAMCLI)
    execute_process(COMMAND "${WYRMTALLY_APPSTREAMCLI}" --version OUTPUT_VARIABLE appstream_version
                    ERROR_QUIET)
    string(REGEX MATCH "[0-9]+(\\.[0-9]+)*" appstream_version "${appstream_version}")
endif()
if(appstream_version VERSION_LESS 1.0)
    set(WYRMTALLY_METAINFO_DEVELOPER "  <developer_name>${WYRMTALLY_DEVELOPER}</developer_name>")
else()
    set(WYRMTALLY_METAINFO_DEVELOPER "  <developer id=\"org.wyrmtally\">
    <name>${WYRMTALLY_DEVELOPER}</name>
  </developer>")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/desktop/wyrmtally.metainfo.xml.in"
               "${generated}/${WYRMTALLY_APP_ID}.metainfo.xml" @ONLY)

if(WIN32)
    enable_language(RC)
    target_sources(wyrmtally PRIVATE "${generated}/wyrmtally.rc")
endif()

if(WIN32)
    include("${CMAKE_CURRENT_LIST_DIR}/packaging-windows.cmake")
    include(CPack)
    return()
endif()

install(TARGETS wyrmtally)
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/wyrmtally" RENAME copyright)

if(UNIX AND NOT APPLE)
    install(FILES "${generated}/${WYRMTALLY_APP_ID}.desktop"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
    install(FILES "${generated}/${WYRMTALLY_APP_ID}.metainfo.xml"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
    set(hicolor "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor")
    foreach(size IN LISTS WYRMTALLY_ICON_SIZES)
        install(FILES "${WYRMTALLY_ICON_DIR}/hicolor/${size}x${size}/apps/wyrmtally.png"
                DESTINATION "${hicolor}/${size}x${size}/apps" RENAME "${WYRMTALLY_APP_ID}.png")
    endforeach()
    install(FILES "${WYRMTALLY_ICON_DIR}/hicolor/scalable/apps/wyrmtally.svg"
            DESTINATION "${hicolor}/scalable/apps" RENAME "${WYRMTALLY_APP_ID}.svg")

    # The manual page and the changelog, compressed without a time stamp as Debian ships them.
    find_program(WYRMTALLY_GZIP gzip REQUIRED)
    set(debian "${CMAKE_CURRENT_LIST_DIR}/debian")
    configure_file("${debian}/wyrmtally.6.in" "${generated}/wyrmtally.6" @ONLY)
    configure_file("${debian}/changelog.in" "${generated}/changelog" @ONLY)
    foreach(name wyrmtally.6 changelog)
        add_custom_command(OUTPUT "${generated}/${name}.gz"
                           COMMAND "${WYRMTALLY_GZIP}" -9nkf "${generated}/${name}"
                           DEPENDS "${generated}/${name}" VERBATIM)
    endforeach()
    add_custom_target(wyrmtally_docs ALL
                      DEPENDS "${generated}/wyrmtally.6.gz" "${generated}/changelog.gz")
    install(FILES "${generated}/wyrmtally.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
    install(FILES "${generated}/changelog.gz"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/wyrmtally")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wyrmtally)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Built for another architecture, the package is that architecture's: cpack would ask the
# build machine's dpkg.
if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND dpkg-architecture -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Wyrmtally developers <developers@wyrmtally.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The synopsis is the project's description; this is the extended one under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Wyrmtally works out the experience points (XP) a party earns for an encounter
under the third-edition rules: enter the party's size and level and the number
and challenge rating of the monsters it fought, and read the encounter's total
XP and each member's share.")
# As Debian ships binaries: without debug information, and with the usual file modes.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps reads the libraries off the binary; what it cannot see is listed here: the
# platform plugins Qt loads at run time and the UI's font. Without it, the Qt libraries are
# listed by hand with the floor the build requires.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
# Qt's Wayland plugin: apt installs it by default, yet X11 desktops and ssh -X need it not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
find_program(WYRMTALLY_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(WYRMTALLY_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS
           "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), ")
endif()
include(CPack)

if(BUILD_TESTING AND UNIX AND NOT APPLE)
    set(checks "${PROJECT_SOURCE_DIR}/tests/packaging")
    add_test(NAME packaging.DesktopFile
             COMMAND desktop-file-validate "${generated}/${WYRMTALLY_APP_ID}.desktop")
    # It exits 0 on warnings and hints, yet a hint such as a missing main category already
    # hides the entry in a catch-all menu section.
    set_tests_properties(packaging.DesktopFile PROPERTIES
                         FAIL_REGULAR_EXPRESSION ": (error|warning|hint): ")
    add_test(NAME packaging.Metainfo
             COMMAND appstreamcli validate --no-net --pedantic
                     "${generated}/${WYRMTALLY_APP_ID}.metainfo.xml")
    # It passes with infos and pedantic notes, yet those are what a newer AppStream turns into
    # warnings (an uppercase id, a deprecated tag).
    set_tests_properties(packaging.Metainfo PROPERTIES
                         FAIL_REGULAR_EXPRESSION "(^|\n)[EWIP]: ")
    add_test(NAME packaging.ResourceScript
             COMMAND "${checks}/check_rc.sh" x86_64-w64-mingw32-windres
                     "${generated}/wyrmtally.rc" "${PROJECT_VERSION}")
    add_test(NAME packaging.Install
             COMMAND "${checks}/check_install.sh" "${CMAKE_COMMAND}" "${PROJECT_BINARY_DIR}"
                     "${WYRMTALLY_APP_ID}" "${CMAKE_INSTALL_BINDIR}")
endif()
