# Read by cpack before it makes each package or archive.
#
# Every time stamp in them (the ar members' and the tar entries' times,
# the zip entries' DOS times) is SOURCE_DATE_EPOCH's; when it is not set,
# the time of the last commit of the source tree, so that the same commit
# gives the same files, whenever and wherever they are made.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    find_program(QV_GIT git)
    if(QV_GIT)
        execute_process(COMMAND ${QV_GIT} -C ${CPACK_QV_SOURCE_DIR} log -1 --format=%ct
                        OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE status ERROR_QUIET)
    endif()
    if(QV_GIT AND status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
        set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
    else()
        message(WARNING "SOURCE_DATE_EPOCH is not set and ${CPACK_QV_SOURCE_DIR} has no commit "
                        "to take it from: the packages carry the files' own times")
    endif()
endif()

# Both archives of a build (tarball or zip) unpack into the same folder,
# named as the program's archive, so that the debug file lands beside the
# program; a Debian package has no such folder.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()

if(CPACK_GENERATOR STREQUAL "NSIS")
    include(${CPACK_QV_SOURCE_DIR}/packaging/windows/cpack_nsis.cmake)
endif()

if(CPACK_QV_CROSS_LIBC_DEPENDENCY)
    include(${CPACK_QV_SOURCE_DIR}/packaging/libc_dependency.cmake)
endif()
