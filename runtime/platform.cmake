# The platform of the real program: qv_platform_native, an object library
# implementing the seam of platform.h for the system being built for.
if(WIN32)
    set(native_platform ${CMAKE_CURRENT_LIST_DIR}/platform_windows.cmake)
elseif(EMSCRIPTEN)
    set(native_platform ${CMAKE_CURRENT_LIST_DIR}/platform_web.cmake)
else()
    set(native_platform ${CMAKE_CURRENT_LIST_DIR}/platform_posix.cmake)
endif()
if(EXISTS ${native_platform})
    include(${native_platform})
endif()
