# The program as a page: the site folder (the page, the program's .js and .wasm, the icons, the
# manifest, the service worker, the notices and the source) and a zip of it. Included by
# app/CMakeLists.txt when building for WebAssembly.

# Qt's page and loader are left out: ours are below. The one image format read is the window
# icon's ICO.
set_target_properties(wyrmtally PROPERTIES QT_WASM_EXPORT_NAME createWyrmtally)
qt_import_plugins(wyrmtally INCLUDE_BY_TYPE imageformats Qt::QICOPlugin)
# Size over speed: the program does little work, and a page is judged by what it downloads.
target_link_options(wyrmtally PRIVATE -Oz)

set(WYRMTALLY_COMMIT "unknown" CACHE STRING "The commit the site is built from, as the page and its cache name it")
set(WYRMTALLY_SOURCE_ARCHIVE "" CACHE FILEPATH "The source of that commit (git archive), shipped in the site")

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(site "${PROJECT_BINARY_DIR}/site")
set(site_zip "${PROJECT_BINARY_DIR}/wyrmtally-${PROJECT_VERSION}-web.zip")
set(site_script "${CMAKE_CURRENT_LIST_DIR}/site.py")
file(GLOB site_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.in"
     "${CMAKE_CURRENT_LIST_DIR}/*.js" "${CMAKE_CURRENT_LIST_DIR}/*.css"
     "${CMAKE_CURRENT_LIST_DIR}/icons/*")
add_custom_command(
    OUTPUT "${site_zip}"
    COMMAND ${Python3_EXECUTABLE} "${site_script}"
            --program "$<TARGET_FILE_DIR:wyrmtally>/wyrmtally"
            --pages "${CMAKE_CURRENT_LIST_DIR}"
            --icons "${PROJECT_SOURCE_DIR}/app/icons"
            --license "${PROJECT_SOURCE_DIR}/LICENSE"
            --qt-source "${WYRMTALLY_QT_SOURCE}" --qt-version "${Qt6_VERSION}"
            --source-archive "${WYRMTALLY_SOURCE_ARCHIVE}"
            --version "${PROJECT_VERSION}" --commit "${WYRMTALLY_COMMIT}"
            --site "${site}" --zip "${site_zip}"
    DEPENDS wyrmtally "${site_script}" "${CMAKE_CURRENT_LIST_DIR}/../windows/notices.py"
            ${site_sources} ${WYRMTALLY_SOURCE_ARCHIVE}
    VERBATIM)
add_custom_target(site ALL DEPENDS "${site_zip}")
