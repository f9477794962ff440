# The program's Windows build: the MinGW toolchain Qt was built with, and that Qt, whose prefix
# windows.sh passes as WYRMTALLY_QT_PREFIX. The host's Qt tools (moc, uic, rcc) do the
# generating, as they did for Qt itself.
include("${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WYRMTALLY_QT_PREFIX)
list(APPEND CMAKE_FIND_ROOT_PATH "${WYRMTALLY_QT_PREFIX}")
set(CMAKE_PREFIX_PATH "${WYRMTALLY_QT_PREFIX}")
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# The plugins ship beside the program, so their targets are wanted; Debian's Qt 6.8 imports
# them only when asked.
set(QT_SKIP_AUTO_PLUGIN_INCLUSION OFF)
