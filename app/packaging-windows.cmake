# The Windows package: the program with the Qt and MinGW run-time DLLs beside it, as a portable
# zip and an NSIS installer. Shared Qt libraries let a user replace them with their own build
# of the same Qt version, which is how the program meets Qt's LGPL; the licence texts and the
# source's origin go with them.

# The linker would write the time of the link into the program's header; two builds of one
# commit must give the same file.
target_link_options(wyrmtally PRIVATE LINKER:--no-insert-timestamp)
target_link_options(wyrmtally-party PRIVATE LINKER:--no-insert-timestamp)

# One folder for both programs: Windows finds a program's DLLs and Qt its plugins next to the
# executable. Qt Network is the party sheet's only (its local socket).
install(TARGETS wyrmtally wyrmtally-party RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
              $<TARGET_FILE:Qt6::Network>
        DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QICOPlugin> DESTINATION imageformats)
# Qt 6.7 replaced the Vista style by the modern Windows style.
if(TARGET Qt6::QModernWindowsStylePlugin)
    set(style_plugin Qt6::QModernWindowsStylePlugin)
else()
    set(style_plugin Qt6::QWindowsVistaStylePlugin)
endif()
install(FILES $<TARGET_FILE:${style_plugin}> DESTINATION styles)

# The compiler's own run-time DLLs, wherever this MinGW keeps them.
foreach(dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
    endif()
    install(FILES "${path}" DESTINATION .)
endforeach()

# The copies that ship lose their symbols and debug sections: most of libstdc++'s 23 MB.
set(shipped wyrmtally.exe wyrmtally-party.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll
    Qt6Network.dll platforms/qwindows.dll
    imageformats/qico.dll styles/$<TARGET_FILE_NAME:${style_plugin}> libgcc_s_seh-1.dll
    libstdc++-6.dll
    libwinpthread-1.dll)
install(CODE "
    foreach(file ${shipped})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()")

install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION . RENAME LICENSE.txt)

# The notices of every library the DLLs carry, written at build time from the Qt source tree
# the DLLs were built from (scripts/windows/qt.sh source) and from Debian's copyright files of the
# MinGW run-time, so that they name what ships.
set(WYRMTALLY_QT_SOURCE "" CACHE PATH "The qt6-base source tree the Windows Qt was built from")
if(NOT IS_DIRECTORY "${WYRMTALLY_QT_SOURCE}/src/3rdparty")
    message(FATAL_ERROR "WYRMTALLY_QT_SOURCE must name the qt6-base source tree")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(notices "${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY.txt")
set(notices_script "${CMAKE_CURRENT_LIST_DIR}/windows/notices.py")
add_custom_command(OUTPUT "${notices}"
                   COMMAND ${Python3_EXECUTABLE} "${notices_script}"
                           --qt-source "${WYRMTALLY_QT_SOURCE}" --qt-version "${Qt6_VERSION}"
                           --out "${notices}"
                   DEPENDS "${notices_script}" VERBATIM)
add_custom_target(notices ALL DEPENDS "${notices}")
install(FILES "${notices}" DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "wyrmtally-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_VENDOR "The Wyrmtally developers")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Wyrmtally)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Wyrmtally)
# The Start-menu entries, one for each program; each one's icon is its executable's first,
# MAINICON. The uninstaller removes what the installer made of this list.
set(CPACK_PACKAGE_EXECUTABLES wyrmtally Wyrmtally wyrmtally-party "Wyrmtally party sheet")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME Wyrmtally)
set(CPACK_NSIS_PACKAGE_NAME Wyrmtally)
# The Add/Remove Programs entry shows the program's icon.
set(CPACK_NSIS_INSTALLED_ICON_NAME wyrmtally.exe)
set(CPACK_NSIS_MUI_ICON "${WYRMTALLY_ICON_DIR}/mainicon.ico")
set(CPACK_NSIS_MUI_UNIICON "${WYRMTALLY_ICON_DIR}/mainicon.ico")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer for a 64-bit program: it writes the registry's 64-bit view and needs no
# 32-bit Windows (nor a 32-bit Wine) to run.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# The installer's licence page shows the project's licence; its version block (from
# windows/NSIS.template.in, found through the module path) says what the program's says.
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
list(PREPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/windows")
set(CPACK_WYRMTALLY_PRODUCT_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
set(CPACK_WYRMTALLY_COMMENTS "Wyrmtally for D&D 3rd edition")
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" copyright REGEX "^Copyright " LIMIT_COUNT 1)
set(CPACK_WYRMTALLY_COPYRIGHT "${copyright}")

# Two builds of one commit give the same zip: its entries take the commit's time
# (SOURCE_DATE_EPOCH, set by windows.sh) instead of the time they were staged.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/windows/fixed-times.cmake")
