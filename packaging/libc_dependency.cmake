# Read by cpack (cpack_project.cmake) for a cross-built Linux package: the Debian dependency on
# the C library, from the newest GLIBC_ symbol version the program imports.
set(ENV{LC_ALL} C) # objdump's table as the C locale writes it
execute_process(COMMAND ${CPACK_QV_OBJDUMP} -T ${CPACK_QV_PROGRAM}
                OUTPUT_VARIABLE imports COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "GLIBC_[0-9]+(\\.[0-9]+)+" versions "${imports}")
set(newest 0)
foreach(version IN LISTS versions)
    string(REPLACE "GLIBC_" "" version ${version})
    if(version VERSION_GREATER newest)
        set(newest ${version})
    endif()
endforeach()
if(newest VERSION_EQUAL 0)
    message(FATAL_ERROR "no GLIBC_ version read off ${CPACK_QV_PROGRAM}")
endif()
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libc6 (>= ${newest})")
