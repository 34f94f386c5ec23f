// The weekday count on the in-memory console: the lines it writes, the
// index it gives, the stops it makes, and a cross-check of the count
// against the civil-calendar arithmetic of std::chrono.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "calendar/weekday.h"
#include "console/run_time.h"
#include "platform/memory/memory_console.h"
#include "tests/in_memory.h"
#include "tests/program_texts.h"

namespace {

using namespace calendar;
using namespace console;
using namespace run_time;

using program_texts::text;

const std::string INVALID_MONTH = text("invalid_month_line");
const std::string PRE_REFORM_1 = text("pre_reform_line");
const std::string PRE_REFORM_2 = text("wrong_answer_line");
const std::vector<std::string> NO_LINES;
const std::vector<std::string> WARNING{PRE_REFORM_1, PRE_REFORM_2};

void start_console(std::uint32_t columns = 80, std::uint32_t rows = 25) {
    in_memory::start(in_memory::window_of(columns, rows));
}

constexpr int REPORT_ROWS = 3; // two text lines and an empty one

struct Outcome {
    int status;                        // 0, or the stop's number
    std::vector<std::string> lines;    // written before any stop report
    std::optional<std::int16_t> index; // none after a stop
};

// Runs one piece of calendar code on a fresh console and sorts what it left.
template <typename Code>
Outcome run_on_console(Code code) {
    start_console();
    std::optional<std::int16_t> index;
    const int status = memory_console::run([&] { index = code(); });
    int rows = static_cast<int>(memory_console::cursor().row) - 1;
    if (status != 0) {
        rows -= REPORT_ROWS;
        const auto report = in_memory::read_stop_report(memory_console::stdout_output());
        EXPECT_TRUE(report && report->number == status && report->rest.empty())
            << memory_console::stdout_output();
    }
    std::vector<std::string> lines;
    for (int row = 1; row <= rows; ++row) {
        lines.push_back(memory_console::row_text(static_cast<std::uint32_t>(row)));
    }
    return {status, lines, index};
}

Outcome count(DateInput date) {
    return run_on_console([date] { return compute_weekday(date); });
}

std::string name_of(std::int16_t index) {
    NameField field;
    weekday_name(index, field);
    return std::string(field_text(field));
}

struct EdgeCase {
    DateInput date;
    const std::vector<std::string>& lines;
    const char* name; // the weekday's name in texts.txt; nullptr: run-time stop 201
};

const EdgeCase EDGE_CASES[] = {
    {{15, 10, 1582}, NO_LINES, "friday"},   {{4, 10, 1582}, NO_LINES, "monday"},
    {{31, 12, 1582}, NO_LINES, "friday"},   {{1, 1, 1583}, NO_LINES, "saturday"},
    {{1, 1, 2000}, NO_LINES, "saturday"},   {{29, 2, 2000}, NO_LINES, "tuesday"},
    {{1, 3, 2000}, NO_LINES, "wednesday"},  {{1, 3, 1900}, NO_LINES, "thursday"},
    {{31, 12, 32767}, NO_LINES, "sunday"},  {{0, 1, 2000}, NO_LINES, "friday"},
    {{0, 3, 2000}, NO_LINES, "tuesday"},    {{40, 1, 2023}, NO_LINES, "thursday"},
    {{-7, 1, 2001}, NO_LINES, "sunday"},    {{-65, 3, 2000}, NO_LINES, "sunday"},
    {{12, 10, 1492}, WARNING, "wednesday"}, {{1, 3, 1500}, WARNING, "monday"},
    {{1, 3, 1200}, WARNING, "tuesday"},     {{1, 1, -32767}, WARNING, "friday"},
    {{1, 1, -32768}, NO_LINES, nullptr},    {{32433, 12, 2000}, NO_LINES, "saturday"},
    {{32434, 12, 2000}, NO_LINES, nullptr}, {{32767, 1, 2000}, NO_LINES, "friday"},
    {{32434, 12, 1000}, NO_LINES, nullptr},
};

TEST(ComputeWeekday, EdgeCasesWriteTheirLinesAndGiveTheirName) {
    for (const EdgeCase& c : EDGE_CASES) {
        SCOPED_TRACE(::testing::Message()
                     << c.date.day << ", " << c.date.month << ", " << c.date.year);
        const Outcome outcome = count(c.date);
        EXPECT_EQ(outcome.lines, c.lines);
        if (c.name == nullptr) {
            EXPECT_EQ(outcome.status, ERROR_RANGE);
            EXPECT_FALSE(outcome.index.has_value());
        } else {
            EXPECT_EQ(outcome.status, 0);
            ASSERT_TRUE(outcome.index.has_value());
            EXPECT_EQ(name_of(*outcome.index), text(c.name));
        }
    }
}

// A month outside 1..12 counts from offset 0: its day number is the day.
TEST(ComputeWeekday, MonthOutsideTheYearWritesItsLineOnceThenTheCountGoesOn) {
    struct Case {
        DateInput date;
        std::vector<std::string> lines;
        std::int16_t index;
    };
    const Case cases[] = {
        // As 1 January 1500 (Friday); not leap, no correction.
        {{1, 13, 1500}, {INVALID_MONTH, PRE_REFORM_1, PRE_REFORM_2}, 5},
        // Day 1 after Friday 31 December 1999, plus the leap day for a month above 2.
        {{1, 13, 2000}, {INVALID_MONTH}, 0},
        {{1, 32767, 2000}, {INVALID_MONTH}, 0},
        // Months 0 and below get no leap correction.
        {{1, 0, 2000}, {INVALID_MONTH}, 6},
        {{1, -1, 2000}, {INVALID_MONTH}, 6},
        {{1, -32768, 2000}, {INVALID_MONTH}, 6},
        // Saturday 31 December 2022 plus -32768: remainder -2.
        {{-32768, 0, 2023}, {INVALID_MONTH}, -2},
        // 4 + 32767 still fits in 16 bits: remainder 4, 1582 is common.
        {{32767, 13, 1582}, {INVALID_MONTH}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.date.day << ", " << c.date.month << ", " << c.date.year);
        const Outcome outcome = count(c.date);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.lines, c.lines);
        EXPECT_EQ(outcome.index, c.index);
    }
}

TEST(ComputeWeekday, YearMinus32768StopsBeforeTheInvalidMonthLine) {
    const Outcome outcome = count({1, 13, -32768});
    EXPECT_EQ(outcome.status, ERROR_RANGE);
    EXPECT_EQ(outcome.lines, NO_LINES);
}

TEST(ComputeWeekday, NegativeIndexIsTheOffsetDatesWeekdayMinusSeven) {
    // Day -1 of January 2001 is 30 December 2000, a Saturday.
    const Outcome outcome = count({-1, 1, 2001});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.index, 6 - 7);
}

TEST(IsLeapYear, GregorianRuleAndThePreReformWarning) {
    struct Case {
        std::int16_t year;
        bool leap;
    };
    const Case cases[] = {
        {2000, true},  {1900, false}, {2024, true},   {2023, false},   {1600, true},
        {1582, false}, {1584, true},  {32767, false}, {1581, false},   {1580, true},
        {1500, false}, {1200, true},  {0, true},      {-1, false},     {-4, true},
        {-100, false}, {-400, true},  {-32768, true}, {-32767, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        const Outcome outcome =
            run_on_console([&] { return static_cast<std::int16_t>(is_leap_year(c.year)); });
        EXPECT_EQ(outcome.index, std::int16_t{c.leap});
        EXPECT_EQ(outcome.lines, c.year < 1582 ? WARNING : NO_LINES);
    }
}

TEST(DayNumber, CountsFromTheFirstOfJanuaryAndStopsOutsideSixteenBits) {
    struct Case {
        std::int16_t day;
        std::int16_t month;
        std::optional<std::int16_t> number; // none: stop 201
    };
    const Case cases[] = {
        {1, 1, 1},           {1, 3, 60},
        {31, 12, 365},       {0, 1, 0},
        {-5, 2, 26},         {32767, 1, 32767},
        {32736, 2, 32767},   {32737, 2, std::nullopt},
        {32433, 12, 32767},  {32434, 12, std::nullopt},
        {-32768, 1, -32768}, {-32768, 12, -32434},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.day << ", " << c.month);
        const Outcome outcome = run_on_console([&] { return day_number(c.day, c.month); });
        EXPECT_EQ(outcome.lines, NO_LINES);
        EXPECT_EQ(outcome.index, c.number);
        EXPECT_EQ(outcome.status, c.number ? 0 : ERROR_RANGE);
    }
}

TEST(WeekdayName, FillsTheFieldForZeroToSixAndLeavesItOtherwise) {
    const char* const names[] = {"sunday",   "monday", "tuesday", "wednesday",
                                 "thursday", "friday", "saturday"};
    for (std::int16_t index = 0; index < 7; ++index) {
        EXPECT_EQ(name_of(index), text(names[index]));
    }
    EXPECT_EQ(field_text(NameField{}), "") << "a fresh field is empty";
    const std::int16_t outside[] = {-32768, -7, -1, 7, 32767};
    for (const std::int16_t index : outside) {
        NameField field;
        weekday_name(3, field);
        weekday_name(index, field);
        EXPECT_EQ(field_text(field), text("wednesday")) << index;
    }
}

// The oracle: std::chrono's civil calendar, Sunday = 0.
int oracle_weekday(std::chrono::sys_days date) {
    return static_cast<int>(std::chrono::weekday{date}.c_encoding());
}

// The day that lies day - 1 days after the first of the month.
std::chrono::sys_days offset_date(int year, int month, int day) {
    using namespace std::chrono;
    const sys_days first = std::chrono::year{year} / std::chrono::month{unsigned(month)} / 1;
    return first + days{day - 1};
}

DateInput date_of(std::chrono::sys_days date) {
    const std::chrono::year_month_day ymd{date};
    return {static_cast<std::int16_t>(unsigned{ymd.day()}),
            static_cast<std::int16_t>(unsigned{ymd.month()}),
            static_cast<std::int16_t>(int{ymd.year()})};
}

void expect_console_untouched() {
    const platform::Position cursor = memory_console::cursor();
    EXPECT_EQ(cursor.row, 1u) << "a line was written";
    EXPECT_EQ(cursor.column, 1u);
}

TEST(ComputeWeekdayOracle, EveryDayFrom1582To2500) {
    using namespace std::chrono;
    start_console();
    const sys_days first = year{1582} / January / 1;
    const sys_days last = year{2500} / December / 31;
    int mismatches = 0;
    for (sys_days date = first; date <= last && mismatches < 10; date += days{1}) {
        if (compute_weekday(date_of(date)) != oracle_weekday(date)) {
            const DateInput d = date_of(date);
            ADD_FAILURE() << d.day << ", " << d.month << ", " << d.year;
            ++mismatches;
        }
    }
    expect_console_untouched();
}

// The years of a range the oracle tries: every year of the range's first
// and of its last 400-year cycle, where the count's bounds lie, so that
// every place in the leap-year cycle is tried at both ends, and every 97th
// year between them, which steps through the cycle's places too. The count
// goes year by year from 1582, and a year before the reform writes its two
// warning lines: trying every year of a range would cost a run under an
// emulator many seconds.
std::vector<int> years_sampled(int first, int last) {
    constexpr int CYCLE = 400;
    constexpr int STRIDE = 97;
    std::vector<int> years;
    for (int year = first; year < first + CYCLE; ++year) {
        years.push_back(year);
    }
    for (int year = first + CYCLE; year <= last - CYCLE; year += STRIDE) {
        years.push_back(year);
    }
    for (int year = last - CYCLE + 1; year <= last; ++year) {
        years.push_back(year);
    }
    return years;
}

TEST(ComputeWeekdayOracle, LastDayOfYearsUpTo32767) {
    using namespace std::chrono;
    start_console();
    int mismatches = 0;
    for (const int y : years_sampled(1582, 32767)) {
        if (mismatches >= 10) {
            break;
        }
        const sys_days date = year{y} / December / 31;
        if (compute_weekday(date_of(date)) != oracle_weekday(date)) {
            ADD_FAILURE() << y;
            ++mismatches;
        }
    }
    expect_console_untouched();
}

// With a month in 1..12 the day acts as an offset from the first of the
// month; a negative index stands for the offset date's weekday minus 7.
TEST(ComputeWeekdayOracle, DaysOutsideTheMonthOffsetFromItsFirst) {
    start_console();
    int mismatches = 0;
    for (const int year : {1582, 1583, 1600, 1700, 1900, 2000, 2001, 2023, 2100, 2400}) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = -400; day <= 400 && mismatches < 10; ++day) {
                const std::int16_t index = compute_weekday({static_cast<std::int16_t>(day),
                                                            static_cast<std::int16_t>(month),
                                                            static_cast<std::int16_t>(year)});
                const int shown = index < 0 ? index + 7 : index;
                if (index < -6 || index > 6 ||
                    shown != oracle_weekday(offset_date(year, month, day))) {
                    ADD_FAILURE() << day << ", " << month << ", " << year << ": " << index;
                    ++mismatches;
                }
            }
        }
    }
    expect_console_untouched();
}

// Before the reform the count stands still at 1582: a common year answers
// as 1582, a leap year as 1588, both beginning on a Friday.
TEST(ComputeWeekdayOracle, YearsBeforeTheReformAnswerAs1582Or1588) {
    start_console(60, 3);
    int mismatches = 0;
    for (const int year : years_sampled(-32767, 1581)) { // -32768 itself stops
        if (mismatches >= 10) {
            break;
        }
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        for (const int month : {1, 3}) {
            const std::int16_t index = compute_weekday(
                {1, static_cast<std::int16_t>(month), static_cast<std::int16_t>(year)});
            if (index != oracle_weekday(offset_date(leap ? 1588 : 1582, month, 1))) {
                ADD_FAILURE() << year << " month " << month << ": " << index;
                ++mismatches;
            }
        }
    }
}

} // namespace
