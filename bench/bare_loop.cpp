#include "bare_loop.h"

// Of the forms tried (unsigned arithmetic, a branch-free leap test, with and
// without unrolling) this one ran fastest: the passes hang on one chain of
// additions, the leap test's branch is predicted almost always, and the
// unrolling saves most of the loop's own counting.
int bare_year_loop(int last_year) {
    int weekday = 4;
#pragma GCC unroll 8
    for (int year = 1582; year <= last_year; ++year) {
        weekday += (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 2 : 1;
        if (weekday >= 7) {
            weekday -= 7;
        }
    }
    return weekday;
}
