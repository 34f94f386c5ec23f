# The POSIX terminal behind the platform seam. Its pure parts, the key
# decoder and the glyph table, are a library of their own so that tests
# and fuzz targets can use them without a terminal.
add_library(qv_terminal_codec STATIC
    ${CMAKE_CURRENT_LIST_DIR}/glyphs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_decoder.cpp
)
target_include_directories(qv_terminal_codec PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_library(qv_platform_native OBJECT ${CMAKE_CURRENT_LIST_DIR}/platform_posix.cpp)
target_include_directories(qv_platform_native PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qv_platform_native PUBLIC qv_terminal_codec ${CMAKE_DL_LIBS})
