// The whole dialogue on the in-memory console: every row of the window and
// the cursor at the end, the exit status, and the stop reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/run_time.h"
#include "dialogue/dialogue.h"
#include "dialogue/info_page.h"
#include "platform/memory/memory_console.h"
#include "platform/types.h"
#include "tests/in_memory.h"
#include "tests/program_texts.h"

namespace {

using namespace calendar;
using namespace console;
using namespace dialogue;
using namespace run_time;

using program_texts::Rows;
using program_texts::text;

const Rows& banner() {
    return program_texts::screen("banner.txt");
}

const Rows& info_page() {
    return program_texts::screen("info_page.txt");
}

const std::string DAY = text("day_prompt");
const std::string MONTH = text("month_prompt");
const std::string YEAR = text("year_prompt");
const std::string RESULT = text("result_label");
const std::string CLOSING = text("closing_prompt");
const std::string INVALID_MONTH = text("invalid_month_line");
const std::string PRE_REFORM_1 = text("pre_reform_line");
const std::string PRE_REFORM_2 = text("wrong_answer_line");

Rows operator+(Rows rows, const Rows& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// What a run shows from the date entry on, for one date typed in full.
Rows date_entry(const std::string& day, const std::string& month, const std::string& year) {
    return {"", DAY + day, MONTH + month, YEAR + year};
}

// The result line, the empty line and the closing prompt, for the weekday
// of that name in texts.txt.
Rows closing(const std::string& weekday) {
    return {RESULT + text(weekday), "", CLOSING};
}

// The 8 hexadecimal digits of the place in a stop report with the given
// number; the test fails when the output is not exactly such a report.
std::string report_place(const std::string& output, int number) {
    const auto report = in_memory::read_stop_report(output);
    EXPECT_TRUE(report && report->number == number && report->rest.empty()) << output;
    return report ? report->place : "";
}

class Dialogue : public ::testing::Test {
  protected:
    // A fresh window of the given size, every cell filled so that the
    // clearing of the screen shows.
    void prepare(std::uint32_t columns, std::uint32_t rows) {
        memory_console::Setup setup = in_memory::window_of(columns, rows);
        setup.fill = '#';
        in_memory::reset(setup);
        window_rows = rows;
    }

    // Runs the program as its entry does: its exit status, or -1 when it
    // was left waiting for a key.
    static int run_program() {
        return memory_console::run([] {
            console::setup();
            run_dialogue();
            console::end();
        });
    }

    int run(const std::string& keys, std::uint32_t columns = 80, std::uint32_t rows = 25) {
        prepare(columns, rows);
        memory_console::type(keys);
        return run_program();
    }

    // Every row of the window, then the cursor.
    void expect_screen(const Rows& expected, std::uint32_t cursor_column,
                       std::uint32_t cursor_row) const {
        ASSERT_LE(expected.size(), window_rows);
        for (std::uint32_t row = 1; row <= window_rows; ++row) {
            std::string want = row <= expected.size() ? expected[row - 1] : "";
            want.erase(want.find_last_not_of(' ') + 1); // as row_text gives it
            EXPECT_EQ(memory_console::row_text(row), want) << "row " << row;
        }
        const platform::Position cursor = memory_console::cursor();
        EXPECT_EQ(cursor.column, cursor_column) << "cursor column";
        EXPECT_EQ(cursor.row, cursor_row) << "cursor row";
    }

    // The last rows of a transcript too long for the window, as scrolling
    // leaves them; the cursor's empty row counts as the last.
    Rows tail_of(const Rows& transcript) const {
        const std::size_t shown = window_rows - 1;
        return Rows(transcript.end() - static_cast<std::ptrdiff_t>(shown), transcript.end());
    }

    std::uint32_t window_rows = 0;
};

TEST_F(Dialogue, Choice4AndFifteenthOctober1582ShowTheCompleteScreen) {
    EXPECT_EQ(run("4\r15\r10\r1582\r\r"), 0);
    expect_screen(banner() + Rows{"4"} + date_entry("15", "10", "1582") + closing("friday"), 1, 20);
    EXPECT_EQ(memory_console::keys_left(), 0u);
    EXPECT_EQ(memory_console::stdout_output(), "");
}

TEST_F(Dialogue, Choice5ShowsThePageThenTwoEmptyLinesBeforeTheDayPrompt) {
    EXPECT_EQ(run("5\r", 80, 40), -1);
    expect_screen(banner() + Rows{"5"} + info_page() + Rows{"", DAY}, 14, 32);
}

// Whatever the choice, only a value of 5 shows the page.
TEST_F(Dialogue, OnlyAChoiceReadAs5ShowsThePage) {
    struct Case {
        const char* choice;
        bool page;
    };
    const Case cases[] = {
        {"5", true},  {"+5", true}, {"005", true}, {"$5", true},  {"$0005", true},  {"%101", true},
        {"4", false}, {"0", false}, {"7", false},  {"-3", false}, {"32767", false}, {"-5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(run(std::string(c.choice) + "\r", 80, 40), -1);
        const Rows before_date = banner() + Rows{c.choice} + (c.page ? info_page() : Rows{});
        expect_screen(before_date + Rows{"", DAY}, 14,
                      static_cast<std::uint32_t>(before_date.size()) + 2);
    }
}

// The 12 after the choice is taken by the day's read without asking; no
// echo and no line end, so the month prompt follows on the same row.
TEST_F(Dialogue, ChoiceLine5Then12GivesTheDayAndWaitsForTheMonth) {
    EXPECT_EQ(run("5 12\r", 80, 40), -1);
    expect_screen(banner() + Rows{"5 12"} + info_page() + Rows{"", DAY + MONTH}, 37, 32);
}

// A stop report starts at the cursor, right below the echo of the typing.
TEST_F(Dialogue, BadNumbersStopWithTheirReportAtTheCursor) {
    struct Case {
        const char* keys;
        int status;
        Rows before_report;
    };
    const Case cases[] = {
        {"32768\r", ERROR_RANGE, banner() + Rows{"32768"}},
        {"-32769\r", ERROR_RANGE, banner() + Rows{"-32769"}},
        {"abc\r", ERROR_INVALID_NUMBER, banner() + Rows{"abc"}},
        {"4\r1.5\r", ERROR_INVALID_NUMBER, banner() + Rows{"4", "", DAY + "1.5"}},
        {"4\r1\r3\r40000\r", ERROR_RANGE, banner() + Rows{"4"} + date_entry("1", "3", "40000")},
        // 4 + 32767 fits, the day number of 32767 December does not.
        {"4\r32767\r12\r2000\r", ERROR_RANGE,
         banner() + Rows{"4"} + date_entry("32767", "12", "2000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(run(c.keys), c.status);
        const std::string place = report_place(memory_console::stdout_output(), c.status);
        const Rows report_rows = {text("report_start") + std::to_string(c.status) +
                                      text("report_place") + place,
                                  text("report_second_line") + place, ""};
        const auto row_after = static_cast<std::uint32_t>(c.before_report.size()) + 4;
        expect_screen(c.before_report + report_rows, 1, row_after);
    }
}

TEST_F(Dialogue, MessageLinesStandBetweenTheYearLineAndTheResult) {
    struct Case {
        const char* keys;
        Rows entry;
        Rows messages;
        const char* weekday;
    };
    const Case cases[] = {
        {"4\r1\r13\r2000\r\r", date_entry("1", "13", "2000"), {INVALID_MONTH}, "sunday"},
        {"4\r1\r3\r1500\r\r", date_entry("1", "3", "1500"), {PRE_REFORM_1, PRE_REFORM_2}, "monday"},
        {"4\r1\r0\r1000\r\r",
         date_entry("1", "0", "1000"),
         {INVALID_MONTH, PRE_REFORM_1, PRE_REFORM_2},
         "friday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(run(c.keys), 0);
        const Rows shown = banner() + Rows{"4"} + c.entry + c.messages + closing(c.weekday);
        expect_screen(shown, 1, static_cast<std::uint32_t>(shown.size()) + 1);
    }
}

// Day -1 of January 2001 counts to -1: the line names 30 December 2000.
TEST_F(Dialogue, NegativeIndexShowsTheWeekdayOfTheOffsetDate) {
    EXPECT_EQ(run("4\r-1\r1\r2001\r\r"), 0);
    expect_screen(banner() + Rows{"4"} + date_entry("-1", "1", "2001") + closing("saturday"), 1,
                  20);
}

TEST_F(Dialogue, AnyClosingKeyEndsTheRunWithStatusZero) {
    for (const char* key : {"x", " ", "\x1b"}) {
        SCOPED_TRACE(static_cast<int>(key[0]));
        EXPECT_EQ(run(std::string("4\r1\r1\r2000\r") + key + "more"), 0);
        EXPECT_EQ(memory_console::keys_left(), 4u) << "the keys after the closing one stay";
        expect_screen(banner() + Rows{"4"} + date_entry("1", "1", "2000") + closing("saturday"), 1,
                      20);
    }
    EXPECT_EQ(run("4\r1\r1\r2000\r"), -1) << "without a key the run waits";
}

TEST_F(Dialogue, FunctionKeyEndsTheRunToo) {
    prepare(80, 25);
    memory_console::type("4\r1\r1\r2000\r");
    memory_console::press_extended(59); // F1
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(memory_console::keys_left(), 0u);
}

TEST_F(Dialogue, ShortWindowScrollsTheRunUp) {
    const Rows transcript =
        banner() + Rows{"4"} + date_entry("15", "10", "1582") + closing("friday");
    EXPECT_EQ(run("4\r15\r10\r1582\r\r", 80, 10), 0);
    expect_screen(tail_of(transcript) + Rows{""}, 1, 10);

    const Rows with_page =
        banner() + Rows{"5"} + info_page() + date_entry("1", "3", "2000") + closing("wednesday");
    EXPECT_EQ(run("5\r1\r3\r2000\r\r", 80, 25), 0);
    expect_screen(tail_of(with_page) + Rows{""}, 1, 25);
}

// The output fails in the middle of a run, as a disk that fills up: the
// check after the failed operation stops the run with 101, so nothing after
// it is read, and the report, which cannot be written either, is dropped.
TEST_F(Dialogue, AFailedWriteStopsTheRunWith101AtTheNextCheck) {
    const std::string keys = "4\r15\r10\r1582\r\r";
    struct Case {
        const char* what;
        std::size_t keys_taken; // before the output fails
        Rows kept;              // what the screen shows from before the failure
        std::uint32_t cursor_column;
        std::size_t keys_left;
    };
    const Case cases[] = {
        {"from the start: the clearing is lost", 0, Rows(25, std::string(80, '#')), 1, 14},
        {"at the line end of the choice", 2, banner() + Rows{"4"}, 2, 12},
        {"at the echo of the day: its line is still read", 3, banner() + Rows{"4", "", DAY}, 14, 9},
        {"after the year: the result is lost, the closing key left", 13,
         banner() + Rows{"4"} + date_entry("15", "10", "1582"), 18, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(80, 25);
        memory_console::type(keys);
        memory_console::fail_output_after_keys(c.keys_taken);
        EXPECT_EQ(run_program(), ERROR_WRITE_FAILED);
        const auto cursor_row = c.keys_taken == 0 ? 1 : static_cast<std::uint32_t>(c.kept.size());
        expect_screen(c.kept, c.cursor_column, cursor_row);
        EXPECT_EQ(memory_console::keys_left(), c.keys_left);
        EXPECT_EQ(memory_console::stdout_output(), "");
    }
}

// Output to a file on a full disk: not a byte of the dialogue arrives, and
// the run ends with 101 rather than 0.
TEST_F(Dialogue, OutputToAFullDiskStopsWith101BeforeReadingAnything) {
    memory_console::Setup setup;
    setup.cells = false;
    memory_console::reset(setup);
    set_io_error(0);
    memory_console::type("4\r15\r10\r1582\r\r");
    memory_console::fail_output_after_keys(0);
    EXPECT_EQ(run_program(), ERROR_WRITE_FAILED);
    EXPECT_EQ(memory_console::stream_output(), "");
    EXPECT_EQ(memory_console::keys_left(), 14u);
}

TEST(InfoPage, SeventeenLinesOfSixSentencesThenAnEmptyLine) {
    ASSERT_EQ(info_page().size(), std::size_t{INFO_PAGE_LINE_COUNT});
    for (int i = 0; i < INFO_PAGE_LINE_COUNT; ++i) {
        EXPECT_EQ(INFO_PAGE_LINES[i], info_page()[i]) << "line " << i + 1;
    }
    EXPECT_EQ(INFO_PAGE_LINES[17], "");
    // Sentences end on lines 3, 6, 8, 11, 14 and 17; the next one begins a line.
    const bool sentence_ends[17] = {false, false, true,  false, false, true,  false, true, false,
                                    false, true,  false, false, true,  false, false, true};
    for (int i = 0; i < 17; ++i) {
        const Text line = INFO_PAGE_LINES[i];
        SCOPED_TRACE(::testing::Message() << "line " << i + 1 << ": " << line);
        ASSERT_FALSE(line.empty());
        EXPECT_LE(line.size(), 74u);
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
        for (const char byte : line) {
            EXPECT_TRUE(byte >= 32 && byte < 127) << "byte " << int(byte);
        }
        EXPECT_EQ(line.back() == '.', sentence_ends[i]);
        if (i == 0 || sentence_ends[i - 1]) {
            EXPECT_TRUE(line.front() >= 'A' && line.front() <= 'Z') << "a sentence begins here";
        }
    }
}

TEST(InfoPage, StatesTheFactsOfTheCalendar) {
    std::string page;
    for (const Text line : INFO_PAGE_LINES) {
        page += std::string(line) + " ";
    }
    for (const char* fact :
         {"Gregorio XIII", "1582", "365 giorni, 5 ore, 48 minuti e 46 secondi", "24 ore",
          "ogni 4 anni", "Giulio Cesare", "708 di Roma", "calende di marzo", "bisestile",
          "XVI secolo", "10 giorni", "366 giorni", "divisibile per 4",
          "divisibili per 100 ma non per 400"}) {
        EXPECT_NE(page.find(fact), std::string::npos) << fact;
    }
}

} // namespace
