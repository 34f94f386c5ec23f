# The resources of the Windows executable, compiled with the toolchain's
# windres: its icon, drawn at build time by draw_icon.py; its version
# record, with the project's version as four numbers and the copyright
# line of LICENSE; and its application manifest.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Read when the function runs, in the caller's folder: this file's own.
set(QV_WINDOWS_RESOURCES ${CMAKE_CURRENT_LIST_DIR})

include(${QV_WINDOWS_RESOURCES}/copyright.cmake)

function(qv_add_windows_resources target)
    set(icon ${CMAKE_CURRENT_BINARY_DIR}/quorbistelmaventuro.ico)
    set(draw_icon ${QV_WINDOWS_RESOURCES}/draw_icon.py)
    add_custom_command(
        OUTPUT ${icon}
        COMMAND Python3::Interpreter ${draw_icon} ${icon}
        DEPENDS ${draw_icon} ${QV_WINDOWS_RESOURCES}/icon.svg
        COMMENT "Drawing the program's icon"
        VERBATIM)

    set(QV_ICON_FILE ${icon})
    # The installer's icon too.
    set_property(GLOBAL PROPERTY QV_WINDOWS_ICON ${icon})
    set(QV_VERSION_DOTS
        "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
    set(QV_VERSION_COMMAS
        "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
    set(QV_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/quorbistelmaventuro.manifest)
    configure_file(${QV_WINDOWS_RESOURCES}/quorbistelmaventuro.manifest.in ${QV_MANIFEST_FILE} @ONLY)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/quorbistelmaventuro.rc)
    configure_file(${QV_WINDOWS_RESOURCES}/quorbistelmaventuro.rc.in ${script} @ONLY)
    set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS "${icon};${QV_MANIFEST_FILE}")
    target_sources(${target} PRIVATE ${script})
endfunction()
