# Read by cpack before it makes the installer (cpack -G NSIS): the
# installer holds the program's install component alone, its files at its
# top, where NSIS.template.in takes them one by one, each named here.
set(CPACK_MONOLITHIC_INSTALL ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_QV_BINARY_DIR};${CPACK_PACKAGE_NAME};program;/")

set(CPACK_QV_NSIS_INSTALL_FILES "")
set(CPACK_QV_NSIS_DELETE_FILES "")
foreach(file IN LISTS CPACK_QV_NSIS_FILES)
    string(APPEND CPACK_QV_NSIS_INSTALL_FILES "    File \"\${QV_FILES}/${file}\"\n")
    string(APPEND CPACK_QV_NSIS_DELETE_FILES "    Delete \"$INSTDIR\\${file}\"\n")
endforeach()
