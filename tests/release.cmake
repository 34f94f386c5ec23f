# The protections of the program as it ships, read off the stripped
# program and its debug file (release/ in the build, as packaging.cmake
# makes them). Not for the sanitizer builds, which are not shipped, nor
# for the browser build, which has no native code.
if(QV_SANITIZE OR EMSCRIPTEN)
    return()
endif()

if(WIN32)
    set(shipped ${QV_RELEASE_DIR}/quorbistelmaventuro.exe)
    set(debug ${QV_RELEASE_DIR}/quorbistelmaventuro.debug)
else()
    set(shipped ${QV_RELEASE_DIR}/bin/quorbistelmaventuro)
    set(debug ${QV_RELEASE_DIR}/debug)
endif()
set(tools --objdump ${CMAKE_OBJDUMP} --nm ${CMAKE_NM})
if(CMAKE_READELF)
    list(APPEND tools --readelf ${CMAKE_READELF})
endif()
add_test(NAME release.hardening
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/release/hardening.py
                 ${shipped} ${debug} ${tools})
set_tests_properties(release.hardening PROPERTIES LABELS release)

# Every place that names the version names PROJECT_VERSION: the banner
# compiled into the program, its fixture, the manual page, the changelog,
# the page's package.json, the package names and, on Windows, the version
# record of the .exe.
add_test(NAME release.version
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/release/version.py
                 ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR} ${shipped} ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
set_tests_properties(release.version PROPERTIES LABELS release)
