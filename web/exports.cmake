# Run after the link (cmake -P): leaves the module exporting what web/core.js calls and
# nothing else. Emscripten's standalone link also exports its own runtime's functions (malloc
# and free, the stack's, setThrew, __errno_location) and the function table, which no caller
# here has; binaryen's wasm-metadce takes them out, with whatever only they reached.
#   cmake -DMETADCE=wasm-metadce -DMODULE=file.wasm -DKEEP=name;name... -P exports.cmake
set(graph "[\n  { \"name\": \"callers\", \"root\": true, \"reaches\": [")
set(nodes "")
set(separator "")
foreach(name IN LISTS KEEP)
    string(APPEND graph "${separator}\"${name}\"")
    string(APPEND nodes ",\n  { \"name\": \"${name}\", \"export\": \"${name}\" }")
    set(separator ", ")
endforeach()
string(APPEND graph "] }${nodes}\n]\n")
file(WRITE "${MODULE}.exports.json" "${graph}")
# The features emscripten's output uses (its own exceptions; sign extension and mutable
# globals, on by default): validation fails, loudly, on any other.
execute_process(
    COMMAND "${METADCE}" "${MODULE}" --graph-file "${MODULE}.exports.json" -o "${MODULE}.part"
            --enable-exception-handling --enable-sign-ext --enable-mutable-globals
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    string(SUBSTRING "${errors}" 0 2000 errors)
    message(FATAL_ERROR "wasm-metadce failed on ${MODULE} (${status}):\n${errors}")
endif()
file(RENAME "${MODULE}.part" "${MODULE}")
