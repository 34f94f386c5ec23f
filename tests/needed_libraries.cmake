# The Linux program loads no shared library but the C library, whatever
# the compiler and the architecture it is built for. Not so, and not
# checked, for a build with sanitizers, whose run-times are shared libraries.
if(WIN32 OR QV_SANITIZE)
    return()
endif()

add_test(NAME needed_libraries
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/needed_libraries.sh
                 $<TARGET_FILE:quorbistelmaventuro> ${CMAKE_READELF})
