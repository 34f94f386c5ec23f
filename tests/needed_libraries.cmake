# The Linux program, as GCC builds it for the packages, loads no shared
# library but the C library, whatever the architecture it is built for.
# Not so, and not checked, for a build with sanitizers, whose run-times are
# shared libraries, nor for clang's, whose unwind tables for exceptions name
# the personality routine of the shared C++ library.
if(WIN32 OR QV_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
endif()

add_test(NAME needed_libraries
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/needed_libraries.sh
                 $<TARGET_FILE:quorbistelmaventuro> ${CMAKE_READELF})
