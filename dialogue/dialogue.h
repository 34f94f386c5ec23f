// The program's dialogue: one run answers one date. It clears the console,
// shows the banner, offers the information page, takes the day, month and
// year, writes the weekday and waits for one key.
#pragma once

#include <cstdint>

#include "calendar/weekday.h"

namespace dialogue {

// The whole run; returns after the closing key.
void run_dialogue();

// The boxed title, the credit line and the opening prompt.
void show_banner();

// One number from the keyboard, as 16 bits: not a number stops with 106, a
// value outside 16 bits with 201. (Not file-local, so that the debugging
// information names it with its namespace at each of its places: for a
// file-local function the compilers give the plain name alone where a
// check is inlined into it.)
std::int16_t read_number();

// The empty line and the three prompts, each answered on its own line.
void read_date(calendar::DateInput& date);

} // namespace dialogue
