# The Windows program as it ships, included by packaging.cmake on a
# Windows build, where shipped_program and debug_file name the stripped
# .exe and its debug file: a zip of the program, a -debug zip of its debug
# file, to be unpacked beside it, and an installer (cpack -G NSIS, with
# Debian's nsis; NSIS.template.in), named as the zip but .exe.
#
# Beside the .exe come the texts a Windows user reads, each as plain text
# with Windows line ends, in UTF-8 after a byte-order mark, by which
# Notepad knows it: README.txt (in Italian and English: what the program
# does, how to start and use it, how to install and uninstall it),
# LICENSE.txt, the program's licence, and MINGW-W64-NOTICE.txt, the
# licences of the mingw-w64 runtime linked into the .exe, which ask that
# a program built with it carry them.

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(mingw_architecture x86-64)
else()
    set(mingw_architecture ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(QV_MINGW_RUNTIME_NOTICE /usr/share/doc/mingw-w64-${mingw_architecture}-dev/copyright
    CACHE FILEPATH "The copyright file of the mingw-w64 runtime the .exe is linked with")
if(NOT EXISTS ${QV_MINGW_RUNTIME_NOTICE})
    message(FATAL_ERROR "No ${QV_MINGW_RUNTIME_NOTICE}, the licences of the mingw-w64 runtime that "
                        "the Windows zip must carry: install Debian's mingw-w64-${mingw_architecture}-dev, "
                        "or set QV_MINGW_RUNTIME_NOTICE to that runtime's copyright file")
endif()

# qv_windows_text(NAME TEXT): release/NAME, holding TEXT as a Windows
# text file; rewritten only when its bytes change.
function(qv_windows_text name text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    string(ASCII 239 187 191 byte_order_mark)
    file(MAKE_DIRECTORY ${QV_RELEASE_DIR})
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/windows-text.tmp "${byte_order_mark}${text}")
    file(COPY_FILE ${CMAKE_CURRENT_BINARY_DIR}/windows-text.tmp ${QV_RELEASE_DIR}/${name}
         ONLY_IF_DIFFERENT)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/windows-text.tmp)
endfunction()

set(windows_sources ${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${PROJECT_SOURCE_DIR}/LICENSE
                    ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-notice.txt.in ${QV_MINGW_RUNTIME_NOTICE})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${windows_sources})
file(READ ${CMAKE_CURRENT_LIST_DIR}/README.txt.in text)
string(CONFIGURE "${text}" text @ONLY)
qv_windows_text(README.txt "${text}")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE text)
qv_windows_text(LICENSE.txt "${text}")
# The notice's own words, then the copyright file as it is.
file(READ ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-notice.txt.in heading)
string(CONFIGURE "${heading}" heading @ONLY)
file(READ ${QV_MINGW_RUNTIME_NOTICE} text)
qv_windows_text(MINGW-W64-NOTICE.txt "${heading}${text}")
set(QV_WINDOWS_TEXTS README.txt LICENSE.txt MINGW-W64-NOTICE.txt)

install(PROGRAMS ${shipped_program} DESTINATION . COMPONENT program)
foreach(text IN LISTS QV_WINDOWS_TEXTS)
    install(FILES ${QV_RELEASE_DIR}/${text} DESTINATION . PERMISSIONS ${QV_DOC_FILE_PERMISSIONS}
            COMPONENT program)
endforeach()
install(FILES ${debug_file} DESTINATION . PERMISSIONS ${QV_DOC_FILE_PERMISSIONS} COMPONENT debug)

# The installer: CPack's NSIS generator with this folder's template
# (cpack_nsis.cmake). The program and its texts go in one by one, in this
# order, and the uninstaller deletes the same files.
find_program(QV_MAKENSIS makensis REQUIRED DOC "NSIS's makensis, which makes the installer (Debian package nsis)")
set(CPACK_NSIS_EXECUTABLE ${QV_MAKENSIS})
include(${PROJECT_SOURCE_DIR}/platform/windows/copyright.cmake)
get_property(CPACK_QV_ICON GLOBAL PROPERTY QV_WINDOWS_ICON)
set(CPACK_QV_PUBLISHER ${QV_COPYRIGHT_HOLDER})
set(CPACK_QV_COPYRIGHT ${QV_COPYRIGHT})
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_QV_NSIS_TARGET amd64-unicode)
else()
    set(CPACK_QV_NSIS_TARGET x86-unicode)
endif()
set(CPACK_QV_NSIS_FILES ${QV_PACKAGE_NAME}.exe ${QV_WINDOWS_TEXTS})
set(CPACK_QV_BINARY_DIR ${CMAKE_BINARY_DIR})
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
