# How every target of the browser build is compiled and linked (the top CMakeLists.txt
# includes this before the core's folders).
#
# Debian's emscripten keeps its cache of system libraries under /usr, frozen and read-only, so
# the build runs emscripten with a configuration of its own: Debian's, with a writable cache,
# WYRMTALLY_EM_CACHE. That is a folder in the build unless the caller names one to share
# (scripts/web/core.sh keeps one per emscripten, clang and binaryen version in the cache folder).
set(WYRMTALLY_EM_CACHE "${CMAKE_BINARY_DIR}/emscripten-cache"
    CACHE PATH "Emscripten's cache of system libraries, writable")
file(READ "${EMSCRIPTEN_ROOT_PATH}/.emscripten" debian_config)
string(REGEX REPLACE "(^|\n)[ \t]*(CACHE|FROZEN_CACHE)[ \t]*=[^\n]*" "" em_config "${debian_config}")
set(em_config_file "${CMAKE_BINARY_DIR}/emscripten.config")
file(WRITE "${em_config_file}"
     "${em_config}\nCACHE = '${WYRMTALLY_EM_CACHE}'\nFROZEN_CACHE = False\n")

# Smallest code (-Oz, whole-program with LTO, no RTTI: nothing asks a type's name), and
# WebAssembly's own exceptions: the core throws EConvertError, and emscripten's JavaScript
# exceptions would need its JavaScript loader. Every current browser and node 18 run them.
set(wasm_options "SHELL:--em-config ${em_config_file}" -Oz -flto -fno-rtti -fwasm-exceptions)
add_compile_options(${wasm_options})
add_link_options(${wasm_options})
