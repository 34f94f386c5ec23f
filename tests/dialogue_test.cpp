// The whole dialogue on the in-memory console: every row of the window and
// the cursor at the end, the exit status, and the stop reports, for every
// dialogue run of tests/screens/runs.txt and for what only this console
// can show (the keys left unread, a failing output).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/run_time.h"
#include "dialogue/dialogue.h"
#include "dialogue/info_page.h"
#include "platform/key_codes.h"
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

    std::uint32_t window_rows = 0;
};

// What a window shows of a transcript (one row a line, the cursor's row
// last) once long rows have wrapped and the top has scrolled away. The
// cursor stands at the end of the last row.
Rows window_of(const Rows& transcript, std::uint32_t columns, std::uint32_t rows) {
    Rows folded;
    for (const std::string& row : transcript) {
        std::size_t start = 0;
        do {
            folded.push_back(row.substr(start, columns));
            start += columns;
        } while (start < row.size());
    }
    const std::size_t shown = std::min<std::size_t>(folded.size(), rows);
    return Rows(folded.end() - static_cast<std::ptrdiff_t>(shown), folded.end());
}

// Every dialogue run of runs.txt, as every other driver of the program
// makes it: the whole window and the cursor, the exit status, every key
// taken, and nothing on standard output but a stop's report.
class TableRun : public Dialogue, public ::testing::WithParamInterface<program_texts::Run> {};

TEST_P(TableRun, ShowsItsTranscriptAndEndsWithItsStatus) {
    const program_texts::Run& table_run = GetParam();
    const int status = run(table_run.keys(), table_run.columns, table_run.rows);
    const bool stops = table_run.status != program_texts::Run::WAITS && table_run.status != 0;
    EXPECT_EQ(status, table_run.status);
    const std::string place =
        stops ? report_place(memory_console::stdout_output(), table_run.status) : "";
    if (!stops) {
        EXPECT_EQ(memory_console::stdout_output(), "");
    }
    const Rows shown = window_of(table_run.transcript(place), table_run.columns, table_run.rows);
    expect_screen(shown, static_cast<std::uint32_t>(shown.back().size()) + 1,
                  static_cast<std::uint32_t>(shown.size()));
    EXPECT_EQ(memory_console::keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Runs, TableRun, ::testing::ValuesIn(program_texts::runs()));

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
    memory_console::press_extended(extended_key_code::F1);
    EXPECT_EQ(run_program(), 0);
    EXPECT_EQ(memory_console::keys_left(), 0u);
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

// The page's text itself; the screens show it as info_page.txt holds it
// (choice_5_shows_the_page and the other runs of runs.txt).
TEST(InfoPage, SeventeenLinesOfSixSentencesThenAnEmptyLine) {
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
