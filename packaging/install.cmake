# A packager's install: cmake --install puts the program as it was built,
# its manual page and its documents under the prefix, and nothing that
# belongs to one distribution's packaging. The program keeps its debug
# information: a distribution strips it and splits it off by its own
# rules (rpm's debuginfo, Debian's dh_strip, Arch's and Nix's own). The
# release artefacts, with the Debian packaging, are QV_PACKAGING's
# (packaging.cmake).
include(GNUInstallDirs)

if(EMSCRIPTEN)
    # The browser build ships its site/ (web/CMakeLists.txt), not an install.
    return()
endif()

install(TARGETS quorbistelmaventuro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
    install(FILES ${QV_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
              ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
