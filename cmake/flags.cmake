# The flags of our own code. Every target of this project links
# qv_project_flags PRIVATE; the sources of GoogleTest, which cross builds
# compile beside ours, and of any other library stay as they are.
#
# Code generation: nothing here is a shared library, so no target asks for
# position-independent code. The program is nonetheless a position-
# independent executable, as the compiler makes it by default (GCC and clang
# on Debian), so that the system loads it at a random address; the stop
# report names places in the program file, less that load address.
add_library(qv_project_flags INTERFACE)
target_compile_options(qv_project_flags INTERFACE -Wall -Wextra -Wpedantic)
if(QV_WERROR)
    target_compile_options(qv_project_flags INTERFACE -Werror)
endif()
if(QV_SANITIZE)
    set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
    target_compile_options(qv_project_flags INTERFACE ${sanitizers} -fno-omit-frame-pointer)
    target_link_options(qv_project_flags INTERFACE ${sanitizers})
endif()
if(QV_COVERAGE)
    target_compile_options(qv_project_flags INTERFACE --coverage)
    target_link_options(qv_project_flags INTERFACE --coverage)
endif()
if(QV_FUZZ)
    # Our code carries the fuzzer's coverage instrumentation; the fuzzer's
    # own main comes with each fuzz target's link (fuzz/).
    target_compile_options(qv_project_flags INTERFACE -fsanitize=fuzzer-no-link)
    target_link_options(qv_project_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT WIN32 AND NOT EMSCRIPTEN)
    # For ELF programs: DWARF 4, which this machine's addr2line and valgrind read whole (of
    # clang's default DWARF 5 they lose inline frames or give up).
    target_compile_options(qv_project_flags INTERFACE -gdwarf-4)
    # The flags each unit was built with, in its DW_AT_producer as GCC
    # records them by default: the hardening test reads them there.
    target_compile_options(qv_project_flags INTERFACE -grecord-command-line)
    # clang lists the C++ personality routine as address-significant in
    # every object that once had a landing pad, and links the C++ library
    # whether it is used or not; without both, the program needs only libc,
    # as with GCC.
    target_compile_options(qv_project_flags INTERFACE -fno-addrsig)
    target_link_options(qv_project_flags INTERFACE -Wl,--as-needed)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/hardening.cmake)
set(QV_SOURCE_PATH /usr/src/quorbistelmaventuro)
if(NOT EMSCRIPTEN)
    # Every build keeps its debug information, the optimised ones too: the
    # place a stop report names is resolved with it (the release artefacts
    # carry it in a file of their own beside each package,
    # packaging/split_debug.cmake). It changes no instruction. The paths
    # in it name the tree as if it were in /usr/src/quorbistelmaventuro
    # (and the build directory as its build/), wherever it really is, so
    # that the same sources give the same files wherever they are built
    # and addr2line prints a source's path from the tree's top; the build
    # directory, named last, is matched first when it lies inside the
    # source directory. A distribution's own map, in CXXFLAGS, is left
    # alone, and so is a coverage build, whose counts must name the
    # sources where they are for gcovr to read them.
    string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
    if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}" MATCHES "(^| )-g")
        target_compile_options(qv_project_flags INTERFACE -g)
    endif()
    if(NOT QV_COVERAGE AND NOT CMAKE_CXX_FLAGS MATCHES "-f(file|debug)-prefix-map")
        target_compile_options(qv_project_flags INTERFACE
            -ffile-prefix-map=${PROJECT_SOURCE_DIR}=${QV_SOURCE_PATH}
            -ffile-prefix-map=${PROJECT_BINARY_DIR}=${QV_SOURCE_PATH}/build)
    endif()
    if(NOT WIN32)
        # The key the debug file is found by: /usr/lib/debug/.build-id/xx/rest.debug.
        target_link_options(qv_project_flags INTERFACE -Wl,--build-id=sha1)
    endif()
endif()
if(QV_STATIC)
    # One file that runs on any Linux of its architecture: no loader, no
    # library, and still loaded at a random address. On the front of every
    # link line, so that a program that must have a fixed address can still
    # follow it with -no-pie -static.
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -static-pie")
endif()
