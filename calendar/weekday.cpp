#include "calendar/weekday.h"

#include "console/run_time.h"

namespace calendar {

namespace {

using console::write_checked_line;
using run_time::check_range16;

constexpr std::int32_t LEAP_CYCLE = 4;        // years between leap years
constexpr std::int32_t CENTURY = 100;         // century years skip the leap day...
constexpr std::int32_t GREGORIAN_CYCLE = 400; // ...but every fourth keeps it
constexpr std::int16_t FEBRUARY = 2;

constexpr Text INVALID_MONTH_LINE = "Il mese risulta essere sbagliato.";
constexpr Text PRE_REFORM_LINE = "Per gli anni inferiori alla riforma gregoriana (1582)";
constexpr Text WRONG_ANSWER_LINE = "il programma fornisce una risposta sbagliata.";

// Kept out of the leap test, so that the test stays small enough to be
// compiled into the year loop, where a year before the reform never comes.
[[gnu::cold, gnu::noinline]] void write_pre_reform_warning() {
    write_checked_line(PRE_REFORM_LINE);
    write_checked_line(WRONG_ANSWER_LINE);
}

// The remainder by 7 of a sum of 1..8, the only sums the year loop forms
// (a weekday 0..6 moved on by 1 or 2): one subtraction of 7 and a test of
// its sign, where a division would cost the loop several times its other
// work.
std::int32_t remainder_of_small_sum(std::int32_t sum) {
    const std::int32_t less_a_week = sum - DAYS_IN_WEEK; // -6..1
    return less_a_week < 0 ? sum : less_a_week;          // 0..6
}

} // namespace

Text field_text(const NameField& field) {
    return {field.bytes, field.length};
}

bool is_leap_year(std::int16_t year) {
    if (year < REFORM_YEAR) {
        write_pre_reform_warning();
    }
    // Remainders are truncated; only whether one is 0 matters, so years
    // of 0 and below follow the same rule.
    const std::int32_t y = year;
    if (y % LEAP_CYCLE != 0) [[likely]] { // three years in four
        return false;
    }
    if (y % CENTURY != 0) {
        return true;
    }
    return y % GREGORIAN_CYCLE == 0;
}

// Out of line: its check is its own place (run_time.h).
[[gnu::noinline]] std::int16_t day_number(std::int16_t day, std::int16_t month) {
    // Months below 1 wrap to large values, so one comparison catches both sides.
    const auto month_index = static_cast<std::uint16_t>(month - 1); // 0..11 when valid
    std::int16_t offset = 0;                                        // 0..334
    if (month_index >= MONTHS_IN_YEAR) {
        write_checked_line(INVALID_MONTH_LINE);
    } else {
        offset = MONTH_OFFSETS[month_index];
    }
    return check_range16(std::int32_t{offset} + day); // 1..365 for a valid date
}

std::int16_t compute_weekday(const DateInput& date) {
    // Weekday of 31 December of the year before the one to be added next.
    std::int16_t accumulator = BASE_WEEKDAY; // 0..6
    // A year of -32768 stops here, before any line is written.
    const std::int16_t last_full_year = check_range16(std::int32_t{date.year} - 1);

    // One pass a year: a common year moves the weekday on by 1, a leap year
    // by 2. The loop counter stays below 32767 and needs no check.
    if (last_full_year >= REFORM_YEAR) {
        // The accumulator's value is held in a machine word while the loop
        // runs, so that it is not widened afresh on every pass; each value
        // it takes is a 16-bit one that has passed check_range16, a check
        // the compiler drops as it sees the value stay in 0..6. Each leap
        // outcome adds its own constant, so that a common year, three
        // passes in four, costs its leap test, one subtraction and a test
        // of its sign; unrolled, the loop's own counting and jumping are
        // shared by eight passes, which the rolled loop pays on each.
        std::int32_t weekday = accumulator; // 0..6
#pragma GCC unroll 8
        for (std::int16_t y = REFORM_YEAR; y <= last_full_year; ++y) {
            if (is_leap_year(y)) {                                            // 366 days: 2 mod 7
                weekday = check_range16(remainder_of_small_sum(weekday + 2)); // 0..6
            } else {                                                          // 365 days: 1 mod 7
                weekday = check_range16(remainder_of_small_sum(weekday + 1)); // 0..6
            }
        }
        accumulator = static_cast<std::int16_t>(weekday);
    }

    // 1..365 for a valid date; any 16-bit value for a day outside its month.
    const std::int16_t day_of_year = day_number(date.day, date.month);
    std::int16_t index =
        check_range16((std::int32_t{accumulator} + day_of_year) % DAYS_IN_WEEK); // -6..6

    // The table has no 29 February: from March on, a leap year adds it.
    // The call comes whatever the month, as it writes the pre-reform warning.
    const bool leap = is_leap_year(date.year);
    if (leap && date.month > FEBRUARY) {
        index = check_range16((std::int32_t{index} + 1) % DAYS_IN_WEEK); // -5..6
    }
    return index;
}

void weekday_name(std::int16_t index, NameField& field) {
    if (index < 0 || index >= DAYS_IN_WEEK) {
        return;
    }
    const Text name = WEEKDAY_NAMES[index];
    field.length = 0;
    for (const char byte : name) {
        if (field.length == NAME_FIELD_SIZE) {
            break;
        }
        field.bytes[field.length++] = byte;
    }
}

} // namespace calendar
