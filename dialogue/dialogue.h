// The program's dialogue: one run answers one date. It clears the console,
// shows the banner, offers the information page, takes the day, month and
// year, writes the weekday and waits for one key.
#pragma once

#include "weekday.h"

// The whole run; returns after the closing key.
void run_dialogue();

// The boxed title, the credit line and the opening prompt.
void show_banner();

// The empty line and the three prompts, each answered on its own line.
void read_date(DateInput& date);
