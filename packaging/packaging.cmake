# The release artefacts (QV_PACKAGING=ON: the package preset, and every
# build of build_release.sh), in place of a packager's install
# (install.cmake).
#
# What is installed is the program as it ships: stripped, with its debug
# information split off into a file of its own (split_debug.cmake), in two
# install components, "program" and "debug", from which CPack makes one
# package or archive each.
#
# On Linux the program is laid out as a command-line tool: the executable in
# bin, its manual page in share/man/man1, the README, the Debian changelog
# (made from CHANGELOG.md) and the machine-readable copyright file in
# share/doc/quorbistelmaventuro, all of them gzip-compressed as Debian ships
# them but the copyright; the debug file in lib/debug/.build-id. The
# Debian packages are quorbistelmaventuro and quorbistelmaventuro-dbgsym;
# the static program's archives are a tarball and a -debug tarball, which
# also carries the licence and the notice of the C library linked in. On
# Windows (windows/windows.cmake) the zip and the installer hold the
# executable and the texts a Windows user reads, and a -debug zip the
# debug file, to be put beside the executable.
#
# Archives and packages take their time stamps from SOURCE_DATE_EPOCH, and
# from the time of the last commit when it is not set
# (cpack_project.cmake), so that the same sources give the same files.

include(GNUInstallDirs)

set(QV_PACKAGE_NAME quorbistelmaventuro)
set(QV_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME program)

if(EMSCRIPTEN)
    # The browser build ships its site/ (web/CMakeLists.txt), not a package.
    return()
endif()

# The program as it ships, and its debug file.
if(WIN32)
    set(shipped_program ${QV_RELEASE_DIR}/${QV_PACKAGE_NAME}.exe)
    set(debug_file ${QV_RELEASE_DIR}/${QV_PACKAGE_NAME}.debug)
    set(split_arguments -DDEBUG_FILE=${debug_file})
    set(split_outputs ${shipped_program} ${debug_file})
else()
    set(shipped_program ${QV_RELEASE_DIR}/bin/${QV_PACKAGE_NAME})
    set(debug_root ${QV_RELEASE_DIR}/debug)
    set(split_arguments -DREADELF=${CMAKE_READELF} -DDEBUG_ROOT=${debug_root})
    set(split_outputs ${shipped_program})
endif()
add_custom_command(
    OUTPUT ${split_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_RELEASE_DIR}/bin
    COMMAND ${CMAKE_COMMAND} -DOBJCOPY=${CMAKE_OBJCOPY} -DPROGRAM=$<TARGET_FILE:quorbistelmaventuro>
            -DOUTPUT=${shipped_program} ${split_arguments}
            -P ${CMAKE_CURRENT_LIST_DIR}/split_debug.cmake
    DEPENDS quorbistelmaventuro ${CMAKE_CURRENT_LIST_DIR}/split_debug.cmake
    COMMENT "Splitting the program's debug information into a file of its own"
    VERBATIM)
set(release_files ${split_outputs})

# gzip -9n leaves out the file name and time stamp, so that a compressed
# file depends on its text alone.
find_program(QV_GZIP gzip REQUIRED)
# qv_compressed(SOURCE NAME): release/NAME.gz made from SOURCE.
function(qv_compressed source name)
    set(copy ${QV_RELEASE_DIR}/${name})
    add_custom_command(
        OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
        COMMAND ${QV_GZIP} -9nf ${copy}
        DEPENDS ${source}
        COMMENT "Compressing ${name}"
        VERBATIM)
    set(release_files ${release_files} ${copy}.gz PARENT_SCOPE)
endfunction()

if(NOT WIN32)
    set(changelog ${QV_RELEASE_DIR}/changelog.txt)
    add_custom_command(
        OUTPUT ${changelog}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${changelog}
                -DPACKAGE=${QV_PACKAGE_NAME} -DMAINTAINER=${QV_PACKAGE_MAINTAINER}
                -P ${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake
        COMMENT "Making the Debian changelog from CHANGELOG.md"
        VERBATIM)
    qv_compressed(${QV_MANUAL_PAGE} ${QV_PACKAGE_NAME}.1)
    qv_compressed(${PROJECT_SOURCE_DIR}/README.md README.md)
    qv_compressed(${changelog} changelog)
endif()
if(QV_STATIC)
    # The C library linked into the static program, named in its notice:
    # the Debian source package and version of the libc6-dev it came from.
    find_program(QV_DPKG_QUERY dpkg-query REQUIRED
                 DOC "dpkg-query, which names the C library in the static program's notice")
    execute_process(COMMAND ${QV_DPKG_QUERY} -W -f=\${source:Package} libc6-dev
                    OUTPUT_VARIABLE QV_LIBC_SOURCE COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${QV_DPKG_QUERY} -W -f=\${source:Version} libc6-dev
                    OUTPUT_VARIABLE QV_LIBC_VERSION COMMAND_ERROR_IS_FATAL ANY)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/glibc-notice.txt.in
                   ${QV_RELEASE_DIR}/GLIBC-NOTICE @ONLY)
endif()
add_custom_target(qv_release ALL DEPENDS ${release_files})

# What each install component holds.
set(QV_DOC_FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(QV_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                             WORLD_READ WORLD_EXECUTE)
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/windows/windows.cmake)
else()
    set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QV_PACKAGE_NAME})
    install(PROGRAMS ${shipped_program} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
    install(FILES ${QV_RELEASE_DIR}/${QV_PACKAGE_NAME}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            PERMISSIONS ${QV_DOC_FILE_PERMISSIONS} COMPONENT program)
    install(FILES ${QV_RELEASE_DIR}/README.md.gz ${QV_RELEASE_DIR}/changelog.gz
                  ${CMAKE_CURRENT_LIST_DIR}/copyright
            DESTINATION ${doc_dir} PERMISSIONS ${QV_DOC_FILE_PERMISSIONS} COMPONENT program)
    if(QV_STATIC)
        # A tarball, not a Debian package: its licences travel with it.
        install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${QV_RELEASE_DIR}/GLIBC-NOTICE
                      /usr/share/common-licenses/LGPL-2.1
                DESTINATION ${doc_dir} PERMISSIONS ${QV_DOC_FILE_PERMISSIONS} COMPONENT program)
    else()
        # The debug package is a Debian package of its own, with its own
        # copyright and changelog.
        install(FILES ${QV_RELEASE_DIR}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
                DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QV_PACKAGE_NAME}-dbgsym
                PERMISSIONS ${QV_DOC_FILE_PERMISSIONS} COMPONENT debug)
        install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
                DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
                RENAME ${QV_PACKAGE_NAME} PERMISSIONS ${QV_DOC_FILE_PERMISSIONS}
                COMPONENT program)
    endif()
    # Under /usr/lib/debug whatever the library directory of the system.
    install(DIRECTORY ${debug_root}/ DESTINATION lib/debug
            FILE_PERMISSIONS ${QV_DOC_FILE_PERMISSIONS}
            DIRECTORY_PERMISSIONS ${QV_DIRECTORY_PERMISSIONS} COMPONENT debug)
endif()

set(CPACK_PACKAGE_NAME ${QV_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "the Quorbistelmaventuro team")
set(CPACK_PACKAGE_CONTACT ${QV_PACKAGE_MAINTAINER})
# No CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put it before every
# package's description, the debug package's too. Each description's first
# line is its package's synopsis instead.
set(qv_synopsis "tells the day of the week of a date, in Italian")
set(CPACK_PACKAGE_DESCRIPTION
    "An interactive text-console program that asks for a day, a month and a year
and answers with the Italian name of the day of the week, counted from 1582,
the year of the Gregorian reform. It can also show a page on the Gregorian
calendar. Its input and output may be files or pipes, so it can be used in
scripts.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
# The files are stripped already, their debug information kept apart.
set(CPACK_STRIP_FILES OFF)
set(CPACK_COMPONENTS_ALL program debug)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_QV_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
elseif(QV_STATIC)
    # The static program needs nothing at all: a plain tarball, for any
    # distribution.
    set(CPACK_GENERATOR TGZ)
else()
    set(CPACK_GENERATOR DEB)
endif()

# Archive names: the program's, and the same with -debug.
if(QV_STATIC)
    set(archive_name "${QV_PACKAGE_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}-static")
elseif(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(archive_name "${QV_PACKAGE_NAME}-${PROJECT_VERSION}-win64")
    else()
        set(archive_name "${QV_PACKAGE_NAME}-${PROJECT_VERSION}-win32")
    endif()
else()
    set(archive_name "${QV_PACKAGE_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(CPACK_PACKAGE_FILE_NAME ${archive_name})
set(CPACK_ARCHIVE_PROGRAM_FILE_NAME ${archive_name})
set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${archive_name}-debug)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME ${QV_PACKAGE_NAME})
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "${qv_synopsis}\n${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME ${QV_PACKAGE_NAME}-dbgsym)
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DEBUG_DESCRIPTION "debug symbols for ${QV_PACKAGE_NAME}
The debug information of /usr/bin/${QV_PACKAGE_NAME}, found by its build-id,
with which addr2line resolves the place a run-time error report names to
the function and the source line of the check that failed.")
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "${QV_PACKAGE_NAME} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEBUG_PACKAGE_SHLIBDEPS OFF)

if(CMAKE_CROSSCOMPILING AND NOT WIN32)
    # dpkg-shlibdeps knows only the libraries of installed packages, and the
    # target's C library comes from a cross package instead. The program
    # needs libc alone, so its dependency is the newest GLIBC_ symbol
    # version it imports, read off the program when the package is made.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QV_DEB_ARCHITECTURE})
    set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_QV_OBJDUMP ${CMAKE_OBJDUMP})
    set(CPACK_QV_PROGRAM ${CMAKE_BINARY_DIR}/${QV_PACKAGE_NAME})
    set(CPACK_QV_CROSS_LIBC_DEPENDENCY ON)
endif()

include(CPack)
