# Writes the Debian changelog (uncompressed, to OUTPUT) from CHANGELOG.md
# (INPUT): one entry per release, its changes as the entry's items, signed
# by MAINTAINER on the release's date at noon UTC.
#
#   cmake -DINPUT=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=name
#         -DMAINTAINER="Name <address>" -P debian_changelog.cmake
# A semicolon would split a CMake list: each is held as a control byte
# (the unit separator) until the text is written.
string(ASCII 31 unit_separator)
file(READ ${INPUT} content)
string(REPLACE ";" "${unit_separator}" content "${content}")
string(REPLACE "\n" ";" lines "${content}")

set(text "")
set(entry_open FALSE)
# close_entry(): the signature line that ends an entry.
macro(close_entry)
    if(entry_open)
        execute_process(COMMAND date -u -R -d "${release_date} 12:00:00"
                        OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE
                        COMMAND_ERROR_IS_FATAL ANY)
        string(APPEND text "\n -- ${MAINTAINER}  ${stamp}\n")
    endif()
endmacro()

foreach(line IN LISTS lines)
    if(line MATCHES "^## ([0-9][0-9.]*) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
        close_entry()
        if(entry_open)
            string(APPEND text "\n")
        endif()
        set(release_date ${CMAKE_MATCH_2})
        string(APPEND text "${PACKAGE} (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
        set(entry_open TRUE)
    elseif(line MATCHES "^- (.*)$" AND entry_open)
        # Items wrapped at 80 columns, as Debian's tools write them.
        string(REGEX MATCHALL "[^ ]+" words "${CMAKE_MATCH_1}")
        set(item "  *")
        foreach(word IN LISTS words)
            string(LENGTH "${item} ${word}" width)
            if(width GREATER 78)
                string(APPEND text "${item}\n")
                set(item "    ${word}")
            else()
                string(APPEND item " ${word}")
            endif()
        endforeach()
        string(APPEND text "${item}\n")
    endif()
endforeach()
close_entry()
if(NOT entry_open)
    message(FATAL_ERROR "${INPUT} names no release (## VERSION (YYYY-MM-DD))")
endif()
string(REPLACE "${unit_separator}" ";" text "${text}")
file(WRITE ${OUTPUT} "${text}")
