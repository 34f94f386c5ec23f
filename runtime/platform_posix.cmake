# The POSIX terminal behind the platform seam.
add_library(qv_platform_native OBJECT ${CMAKE_CURRENT_LIST_DIR}/platform_posix.cpp)
target_include_directories(qv_platform_native PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qv_platform_native PUBLIC qv_terminal_codec ${CMAKE_DL_LIBS} PRIVATE qv_project_flags)
