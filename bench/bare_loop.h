// The year loop with nothing but its arithmetic: no 16-bit checks, no
// console, plain machine integers. It is what the count would cost if speed
// were all that mattered, and so the yardstick of compute_weekday.
#pragma once

// The weekday index (0 Sunday) of 31 December of last_year, counted one
// year at a time from 31 December 1581, a Thursday.
int bare_year_loop(int last_year);
