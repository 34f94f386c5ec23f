# Cross build to WebAssembly with Debian's emscripten, for the browser page.
#
# Emscripten's linker runs JavaScript helpers of its own with the node on
# PATH. Debian installs the modules they need (acorn and its plugins) under
# /usr/share/nodejs, where only Debian's own node looks by itself; a node
# from elsewhere finds them through NODE_PATH, which every link is given
# here, so that nobody has to set it.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

find_path(QV_NODE_MODULES acorn/package.json
    PATHS /usr/share/nodejs
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "The folder holding the node modules emscripten's helpers need")
if(NOT QV_NODE_MODULES)
    message(FATAL_ERROR "acorn not found: install Debian's emscripten, which brings node-acorn")
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${QV_NODE_MODULES})
