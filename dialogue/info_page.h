// The information page on the Gregorian calendar, offered as the choice 5
// of the opening prompt.
#pragma once

#include "console/console.h"

namespace dialogue {

using console::Text;

// Seventeen lines of text, none over 74 columns, then an empty line.
inline constexpr int INFO_PAGE_LINE_COUNT = 18;
extern const Text INFO_PAGE_LINES[INFO_PAGE_LINE_COUNT];

// Writes the page's lines as they stand; reads nothing, clears nothing.
void show_info_page();

} // namespace dialogue
