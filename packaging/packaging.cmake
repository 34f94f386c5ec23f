# Installation and packages.
#
# On Unix the program is laid out as a command-line tool: the executable in
# bin, its manual page (gzip-compressed, as Debian ships manual pages) in
# share/man/man1, and the README, the licence and a Debian copyright file in
# share/doc/quorbistelmaventuro. CPack turns that tree into a Debian package
# and a tarball. On Windows the archive is a zip of the executable and the
# README.

include(GNUInstallDirs)

set(QV_PACKAGE_NAME quorbistelmaventuro)
set(QV_PACKAGE_MAINTAINER
    "Quorbistelmaventuro team"
    CACHE STRING "Maintainer named in the Debian package")

if(WIN32)
    install(TARGETS quorbistelmaventuro RUNTIME DESTINATION .)
else()
    install(TARGETS quorbistelmaventuro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(WIN32)
    install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
else()
    # gzip -9n leaves out the file name and time stamp, so the compressed
    # page depends on its text alone.
    find_program(QV_GZIP gzip REQUIRED)
    set(manual_source ${CMAKE_SOURCE_DIR}/packaging/${QV_PACKAGE_NAME}.1)
    set(manual_copy ${CMAKE_BINARY_DIR}/packaging/${QV_PACKAGE_NAME}.1)
    add_custom_command(
        OUTPUT ${manual_copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${manual_source} ${manual_copy}
        COMMAND ${QV_GZIP} -9nf ${manual_copy}
        DEPENDS ${manual_source}
        COMMENT "Compressing the manual page"
        VERBATIM)
    add_custom_target(qv_manual ALL DEPENDS ${manual_copy}.gz)

    install(FILES ${manual_copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME ${QV_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "the Quorbistelmaventuro team")
set(CPACK_PACKAGE_CONTACT ${QV_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tells the day of the week of a date, in Italian")
set(CPACK_PACKAGE_DESCRIPTION
    "An interactive text-console program that asks for a day, a month and a year
and answers with the Italian name of the day of the week, counted from 1582,
the year of the Gregorian reform. It can also show a page on the Gregorian
calendar. Its input and output may be files or pipes, so it can be used in
scripts.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(QV_STATIC)
    # The static program needs nothing at all: a plain tarball, for any
    # distribution.
    set(CPACK_GENERATOR TGZ)
    set(CPACK_PACKAGE_FILE_NAME
        "${QV_PACKAGE_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}-static")
elseif(CMAKE_CROSSCOMPILING AND NOT WIN32)
    # dpkg-shlibdeps knows only the libraries of installed packages, and the
    # target's C library comes from a cross package instead. The program
    # needs libc alone, so its dependency is the newest GLIBC_ symbol
    # version it imports, read off the program when the package is made.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QV_DEB_ARCHITECTURE})
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_QV_OBJDUMP ${CMAKE_OBJDUMP})
    set(CPACK_QV_PROGRAM ${CMAKE_BINARY_DIR}/${QV_PACKAGE_NAME})
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/libc_dependency.cmake)
endif()

include(CPack)
