# The terminal of the browser page behind the platform seam, in WebAssembly.
#
# The key wait is an awaited promise: Asyncify lets the program's straight
# line of calls sleep in qv_web_read and go on when a key comes. The return
# addresses of the stop come from the engine's stack frames
# (platform_web.js).
add_library(qv_platform_native OBJECT ${CMAKE_CURRENT_LIST_DIR}/platform_web.cpp)
target_include_directories(qv_platform_native PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qv_platform_native PUBLIC qv_terminal_codec PRIVATE qv_project_flags)
set(QV_WEB_LIBRARY ${CMAKE_CURRENT_LIST_DIR}/platform_web.js)
target_link_options(qv_platform_native INTERFACE
    "SHELL:--js-library ${QV_WEB_LIBRARY}"
    -sASYNCIFY
    "-sASYNCIFY_IMPORTS=['qv_web_read']"
    -sMODULARIZE
    -sEXPORT_NAME=createQuorbistelmaventuro
    -sENVIRONMENT=web
    -sFILESYSTEM=0
)
set_property(TARGET qv_platform_native APPEND PROPERTY INTERFACE_LINK_DEPENDS ${QV_WEB_LIBRARY})
