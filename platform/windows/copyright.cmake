# The copyright line of LICENSE, "Copyright (c) YEARS HOLDER", in
# QV_COPYRIGHT, and its holder in QV_COPYRIGHT_HOLDER: the version record
# names them as the copyright and the company, the installer the holder
# as the publisher.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE QV_COPYRIGHT REGEX "^Copyright ")
if(NOT QV_COPYRIGHT MATCHES "^Copyright \\(c\\) [0-9]+(-[0-9]+)? ([^;]+)$")
    message(FATAL_ERROR "LICENSE has no single line \"Copyright (c) YEARS HOLDER\": '${QV_COPYRIGHT}'")
endif()
set(QV_COPYRIGHT_HOLDER ${CMAKE_MATCH_2})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
