# Splits a built program into the file that ships and its debug file.
#
#   cmake -DOBJCOPY=... -DPROGRAM=built -DOUTPUT=shipped [-DREADELF=... -DDEBUG_ROOT=dir]
#         [-DDEBUG_FILE=file] -P split_debug.cmake
#
# ELF (READELF and DEBUG_ROOT given): the debug file goes to
# DEBUG_ROOT/.build-id/xx/rest.debug, named by the program's build-id as
# gdb, addr2line and debuginfod look it up under /usr/lib/debug; its debug
# sections compressed, as Debian ships them. PE (DEBUG_FILE given): the
# debug file goes beside the program's, where addr2line finds it through
# the program's debug link. Either way the shipped program keeps no symbol
# table, no debug section and no .comment (the compilers' names), and
# names its debug file in a .gnu_debuglink section with its checksum.
# readelf's notes are read as the C locale writes them ("Build ID:").
set(ENV{LC_ALL} C)
foreach(variable IN ITEMS OBJCOPY PROGRAM OUTPUT)
    if(NOT ${variable})
        message(FATAL_ERROR "split_debug.cmake needs -D${variable}=")
    endif()
endforeach()

if(DEBUG_ROOT)
    execute_process(COMMAND ${READELF} -n ${PROGRAM} OUTPUT_VARIABLE notes
                    COMMAND_ERROR_IS_FATAL ANY)
    if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
        message(FATAL_ERROR "${PROGRAM} has no build-id note")
    endif()
    file(REMOVE_RECURSE ${DEBUG_ROOT})
    set(DEBUG_FILE ${DEBUG_ROOT}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
    get_filename_component(directory ${DEBUG_FILE} DIRECTORY)
    file(MAKE_DIRECTORY ${directory})
    set(keep_debug --only-keep-debug --compress-debug-sections)
elseif(DEBUG_FILE)
    set(keep_debug --only-keep-debug)
    # objcopy writes a PE header's time stamp anew, the current time unless
    # SOURCE_DATE_EPOCH says otherwise: 0, no time stamp, as the link left it.
    set(ENV{SOURCE_DATE_EPOCH} 0)
else()
    message(FATAL_ERROR "split_debug.cmake needs -DDEBUG_ROOT= (ELF) or -DDEBUG_FILE= (PE)")
endif()

execute_process(COMMAND ${OBJCOPY} ${keep_debug} ${PROGRAM} ${DEBUG_FILE}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${OBJCOPY} --strip-all --remove-section=.comment
                        --add-gnu-debuglink=${DEBUG_FILE} ${PROGRAM} ${OUTPUT}
                COMMAND_ERROR_IS_FATAL ANY)
