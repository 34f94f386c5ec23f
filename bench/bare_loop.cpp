#include "bench/bare_loop.h"

// The weekday is carried from pass to pass as 0..6, as in the count itself;
// everything else is free. Of the forms tried (the leap test as the three
// remainders or as bit masks with a remainder by 25, branch-free or with a
// branch per outcome, signed or unsigned, rolled or unrolled) this one ran
// fastest: a common year, three passes in four, costs a mask test, one
// subtraction and a conditional move, and the rare leap years take a
// branch of their own. What is left is the chain from each pass to the
// next: one subtraction and one conditional move.
int bare_year_loop(int last_year) {
    int weekday = 4;
#pragma GCC unroll 8
    for (int year = 1582; year <= last_year; ++year) {
        // For a multiple of 4: not a multiple of 100 if not of 25, and then
        // a multiple of 400 if of 16.
        const bool leap = (year & 3) == 0 && (year % 25 != 0 || (year & 15) == 0);
        if (!leap) [[likely]] {
            const int less_a_week = weekday - 6;
            weekday = less_a_week < 0 ? weekday + 1 : less_a_week;
        } else {
            const int less_a_week = weekday - 5;
            weekday = less_a_week < 0 ? weekday + 2 : less_a_week;
        }
    }
    return weekday;
}
