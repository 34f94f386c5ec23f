// The weekday of a date, found by counting whole years forward from the
// Gregorian reform under the Gregorian leap-year rule. Nothing is rejected:
// a month outside 1..12 and a year before the reform are answered all the
// same, each after a message line written to the console at the moment the
// condition is met. Only a value leaving the 16-bit range ends the program.
//
// The calendar writes its message lines itself, as it meets them: so they
// stand between the year prompt and the result line, each right after the
// input that caused it, and before a stop that a later step may make.
// The count makes one pass a year from 1582, with no closed formula, no
// table of years and nothing cached: every value it forms is a 16-bit one
// that passes its check (the weekday of each 31 December, 0..6), where a
// formula would form sums of days far beyond 16 bits and stop on dates the
// count answers; its cost, one pass a year, is what the performance
// figures hold it to.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace calendar {

using console::Text;

// The date the user entered; every field may hold any 16-bit value.
struct DateInput {
    std::int16_t day;
    std::int16_t month;
    std::int16_t year;
};

inline constexpr std::int16_t REFORM_YEAR = 1582; // the first year the count adds up
inline constexpr std::int16_t BASE_WEEKDAY = 4;   // Thursday, 31 December 1581 (proleptic)

inline constexpr int MONTHS_IN_YEAR = 12;
inline constexpr int DAYS_IN_WEEK = 7;

// Days before the first of each month in a common year; 29 February is
// added by the count itself.
inline constexpr std::int16_t MONTH_OFFSETS[MONTHS_IN_YEAR] = {
    0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334,
};

// Weekday index 0 is Sunday, 6 Saturday.
inline constexpr Text WEEKDAY_NAMES[DAYS_IN_WEEK] = {
    "Domenica", "Lunedi'", "Martedi'", "Mercoledi'", "Giovedi'", "Venerdi'", "Sabato",
};

// A text field that receives a weekday name; it starts empty.
inline constexpr int NAME_FIELD_SIZE = 10;
struct NameField {
    char bytes[NAME_FIELD_SIZE] = {};
    std::uint8_t length = 0;
};
Text field_text(const NameField& field);

// Gregorian leap year; writes the two pre-reform warning lines first when
// the year lies before REFORM_YEAR.
bool is_leap_year(std::int16_t year);

// The day's number within its year as in a common year (1 January = 1,
// 1 March = 60). A month outside 1..12 writes its message line and counts
// from 0. The day is not compared with its month's length.
std::int16_t day_number(std::int16_t day, std::int16_t month);

// The weekday index of the date: 0..6, or -6..-1 when the day is negative
// enough, the weekday of the offset date minus 7.
std::int16_t compute_weekday(const DateInput& date);

// Puts the name of an index 0..6 into the field; any other index leaves
// the field as it was.
void weekday_name(std::int16_t index, NameField& field);

} // namespace calendar
