# The release: its version is project()'s, its date that of CHANGELOG.md's
# newest heading, "## VERSION (YYYY-MM-DD)", which must name the same
# version. Both are written by the build into the files that show them
# (configure_file): the banner's header, the manual page, the RPM recipe and
# the banner's fixture for the tests, so that no file of the tree holds a
# copy.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md qv_release_heading
     REGEX "^## [0-9]" LIMIT_COUNT 1)
if(NOT qv_release_heading MATCHES "^## ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    message(FATAL_ERROR "CHANGELOG.md: the newest release's heading '${qv_release_heading}' "
                        "is not '## VERSION (YYYY-MM-DD)'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "CHANGELOG.md's newest release is ${CMAKE_MATCH_1}, "
                        "CMakeLists.txt's project() is ${PROJECT_VERSION}: one of them is stale")
endif()
set(QV_RELEASE_DATE ${CMAKE_MATCH_2})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)

# The version as the program's banner shows it (dialogue/dialogue.cpp).
configure_file(${PROJECT_SOURCE_DIR}/dialogue/version.h.in ${PROJECT_BINARY_DIR}/dialogue/version.h @ONLY)
# The manual page, dated by the release.
set(QV_MANUAL_PAGE ${PROJECT_BINARY_DIR}/quorbistelmaventuro.1)
configure_file(${PROJECT_SOURCE_DIR}/packaging/quorbistelmaventuro.1.in ${QV_MANUAL_PAGE} @ONLY)
# The RPM recipe (what rpmbuild builds the RPM packages from), for the
# source archive of this version.
configure_file(${PROJECT_SOURCE_DIR}/packaging/rpm-recipe.in ${PROJECT_BINARY_DIR}/rpm-recipe @ONLY)
# The tests' fixtures, the versioned banner among them: every file of
# tests/screens in screens/ of the build, those named .in with the
# version written in. Every reader of the fixtures takes this folder
# (QV_SCREENS_DIR).
set(QV_SCREENS_DIR ${PROJECT_BINARY_DIR}/screens)
file(GLOB_RECURSE qv_screen_files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/tests/screens
     ${PROJECT_SOURCE_DIR}/tests/screens/*)
foreach(name IN LISTS qv_screen_files)
    set(source ${PROJECT_SOURCE_DIR}/tests/screens/${name})
    if(name MATCHES "^(.*)\\.in$")
        configure_file(${source} ${QV_SCREENS_DIR}/${CMAKE_MATCH_1} @ONLY)
    else()
        configure_file(${source} ${QV_SCREENS_DIR}/${name} COPYONLY)
    endif()
endforeach()
