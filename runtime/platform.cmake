# The platform of the real program: qv_platform_native, an object library
# implementing the seam of platform.h for the system being built for.
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/platform_windows.cmake)
elseif(EMSCRIPTEN)
    include(${CMAKE_CURRENT_LIST_DIR}/platform_web.cmake)
else()
    include(${CMAKE_CURRENT_LIST_DIR}/platform_posix.cmake)
endif()
