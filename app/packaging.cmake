# Version resources, desktop integration, install rules and the .deb, for both programs: the
# calculator (wyrmtally) and the party sheet (wyrmtally-party). Included at the end of the root
# CMakeLists.txt, after their targets exist.

set(WYRMTALLY_ICON_DIR "${CMAKE_CURRENT_LIST_DIR}/icons"
    CACHE PATH "Folder holding mainicon.ico and the hicolor theme icons")
set(WYRMTALLY_ICON_SIZES 16 32 48 64 128 256)

set(generated "${PROJECT_BINARY_DIR}/generated")
set(WYRMTALLY_MANIFEST "${generated}/wyrmtally.manifest")
configure_file("${CMAKE_CURRENT_LIST_DIR}/windows/wyrmtally.manifest.in" "${WYRMTALLY_MANIFEST}"
               @ONLY)
# Each program's resource script: its own icon and description, one version.
set(WYRMTALLY_RC_ICON mainicon.ico)
set(WYRMTALLY_RC_DESCRIPTION Wyrmtally)
configure_file("${CMAKE_CURRENT_LIST_DIR}/wyrmtally.rc.in" "${generated}/wyrmtally.rc" @ONLY)
set(WYRMTALLY_RC_ICON party-mainicon.ico)
set(WYRMTALLY_RC_DESCRIPTION "Wyrmtally party sheet")
configure_file("${CMAKE_CURRENT_LIST_DIR}/wyrmtally.rc.in" "${generated}/wyrmtally-party.rc" @ONLY)
# What the menu entries start: by name, found on PATH, unless the build says where. The package
# says /usr/games/wyrmtally and /usr/games/wyrmtally-party (CMakePresets.json): root's PATH
# has no /usr/games.
set(WYRMTALLY_DESKTOP_EXEC wyrmtally CACHE STRING "The program the menu entry's Exec starts")
set(WYRMTALLY_PARTY_DESKTOP_EXEC wyrmtally-party
    CACHE STRING "The program the party sheet's menu entry's Exec starts")
configure_file("${CMAKE_CURRENT_LIST_DIR}/desktop/wyrmtally.desktop.in"
               "${generated}/${WYRMTALLY_APP_ID}.desktop" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/desktop/wyrmtally-party.desktop.in"
               "${generated}/${WYRMTALLY_PARTY_APP_ID}.desktop" @ONLY)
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
configure_file("${CMAKE_CURRENT_LIST_DIR}/desktop/wyrmtally-party.metainfo.xml.in"
               "${generated}/${WYRMTALLY_PARTY_APP_ID}.metainfo.xml" @ONLY)

if(WIN32)
    enable_language(RC)
    target_sources(wyrmtally PRIVATE "${generated}/wyrmtally.rc")
    target_sources(wyrmtally-party PRIVATE "${generated}/wyrmtally-party.rc")
endif()

if(WIN32)
    include("${CMAKE_CURRENT_LIST_DIR}/packaging-windows.cmake")
    include(CPack)
    return()
endif()

install(TARGETS wyrmtally wyrmtally-party)
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/wyrmtally" RENAME copyright)

if(UNIX AND NOT APPLE)
    # Each program's menu entry, software-centre entry and icons, named by its id.
    set(hicolor "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor")
    foreach(program IN ITEMS "wyrmtally;${WYRMTALLY_APP_ID}"
                             "wyrmtally-party;${WYRMTALLY_PARTY_APP_ID}")
        list(GET program 0 icon)
        list(GET program 1 id)
        install(FILES "${generated}/${id}.desktop"
                DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
        install(FILES "${generated}/${id}.metainfo.xml"
                DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
        foreach(size IN LISTS WYRMTALLY_ICON_SIZES)
            install(FILES "${WYRMTALLY_ICON_DIR}/hicolor/${size}x${size}/apps/${icon}.png"
                    DESTINATION "${hicolor}/${size}x${size}/apps" RENAME "${id}.png")
        endforeach()
        install(FILES "${WYRMTALLY_ICON_DIR}/hicolor/scalable/apps/${icon}.svg"
                DESTINATION "${hicolor}/scalable/apps" RENAME "${id}.svg")
    endforeach()

    # The manual pages and the changelog, compressed without a time stamp as Debian ships them.
    find_program(WYRMTALLY_GZIP gzip REQUIRED)
    set(debian "${CMAKE_CURRENT_LIST_DIR}/debian")
    configure_file("${debian}/wyrmtally.6.in" "${generated}/wyrmtally.6" @ONLY)
    configure_file("${debian}/wyrmtally-party.6.in" "${generated}/wyrmtally-party.6" @ONLY)
    configure_file("${debian}/changelog.in" "${generated}/changelog" @ONLY)
    foreach(name wyrmtally.6 wyrmtally-party.6 changelog)
        add_custom_command(OUTPUT "${generated}/${name}.gz"
                           COMMAND "${WYRMTALLY_GZIP}" -9nkf "${generated}/${name}"
                           DEPENDS "${generated}/${name}" VERBATIM)
    endforeach()
    add_custom_target(wyrmtally_docs ALL
                      DEPENDS "${generated}/wyrmtally.6.gz" "${generated}/wyrmtally-party.6.gz"
                              "${generated}/changelog.gz")
    install(FILES "${generated}/wyrmtally.6.gz" "${generated}/wyrmtally-party.6.gz"
            DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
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
XP and each member's share.
.
The party sheet (wyrmtally-party) keeps each character's level and XP, works
out each share as you type, awards it with undo and says who reaches a new
level.")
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
           "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6network6 (>= 6.4), "
           "libqt6core6 (>= 6.4), ")
endif()
include(CPack)

if(BUILD_TESTING AND UNIX AND NOT APPLE)
    set(checks "${PROJECT_SOURCE_DIR}/tests/packaging")
    add_test(NAME packaging.DesktopFile
             COMMAND desktop-file-validate "${generated}/${WYRMTALLY_APP_ID}.desktop"
                     "${generated}/${WYRMTALLY_PARTY_APP_ID}.desktop")
    # It exits 0 on warnings and hints, yet a hint such as a missing main category already
    # hides the entry in a catch-all menu section.
    set_tests_properties(packaging.DesktopFile PROPERTIES
                         FAIL_REGULAR_EXPRESSION ": (error|warning|hint): ")
    add_test(NAME packaging.Metainfo
             COMMAND appstreamcli validate --no-net --pedantic
                     "${generated}/${WYRMTALLY_APP_ID}.metainfo.xml"
                     "${generated}/${WYRMTALLY_PARTY_APP_ID}.metainfo.xml")
    # It passes with infos and pedantic notes, yet those are what a newer AppStream turns into
    # warnings (an uppercase id, a deprecated tag).
    set_tests_properties(packaging.Metainfo PROPERTIES
                         FAIL_REGULAR_EXPRESSION "(^|\n)[EWIP]: ")
    add_test(NAME packaging.ResourceScript
             COMMAND "${checks}/check_rc.sh" x86_64-w64-mingw32-windres
                     "${generated}/wyrmtally.rc" "${PROJECT_VERSION}" Wyrmtally)
    add_test(NAME packaging.PartyResourceScript
             COMMAND "${checks}/check_rc.sh" x86_64-w64-mingw32-windres
                     "${generated}/wyrmtally-party.rc" "${PROJECT_VERSION}"
                     "Wyrmtally party sheet")
    foreach(id IN ITEMS "${WYRMTALLY_APP_ID}" "${WYRMTALLY_PARTY_APP_ID}")
        add_test(NAME packaging.Install.${id}
                 COMMAND "${checks}/check_install.sh" "${CMAKE_COMMAND}" "${PROJECT_BINARY_DIR}"
                         "${id}" "${CMAKE_INSTALL_BINDIR}")
    endforeach()
endif()
