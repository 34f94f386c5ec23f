#include "dialogue/dialogue.h"

#include <cstdint>

#include "console/console.h"
#include "console/run_time.h"
#include "dialogue/info_page.h"
#include "dialogue/version.h"

namespace dialogue {

namespace {

using calendar::DateInput;
using console::finish_read;
using console::finish_read_line;
using console::finish_write;
using console::Text;
using console::write_checked_line;
using console::write_text;
using run_time::check_io;
using run_time::check_range16;

constexpr std::int16_t INFO_PAGE_CHOICE = 5;

// The title with the version the build writes in. The box is drawn for
// a version of five characters, as 1.0.1: a longer or shorter one stops
// the build here rather than skewing the box.
constexpr Text BANNER_TITLE_ROW = "     |  QUORBISTELMAVENTURO v. " QV_VERSION "  |";
constexpr Text BANNER_EMPTY_ROW = "     |                                |";
static_assert(BANNER_TITLE_ROW.size() == BANNER_EMPTY_ROW.size(),
              "the banner's title row must be as wide as its box");

// The program's face. "x86 - 32bit" is part of it, whatever machine the
// program was built for: it is not a description of the build.
constexpr Text BANNER_ROWS[] = {
    "",
    "     ---------------------------------",
    BANNER_EMPTY_ROW,
    BANNER_TITLE_ROW,
    "     |           x86 - 32bit          |",
    BANNER_EMPTY_ROW,
    "     ---------------------------------",
    "",
    "   Realizzato dal team Quorbistelmaventuro nel 2026",
    "",
    "Premere 4+INVIO per proseguire, 5+INVIO per l'info.",
};

constexpr Text DAY_PROMPT = "Giorno (gg): ";
constexpr Text MONTH_PROMPT = "Mese (in numeri - mm): ";
constexpr Text YEAR_PROMPT = "Anno (aaaa): ";
constexpr Text RESULT_LABEL = "Giorno della settimana: ";
constexpr Text CLOSING_PROMPT = "Premi INVIO per uscire.";

// The date entered in this run.
DateInput entered_date;

// Shown at once and without a line end, so the typing follows it.
void show_prompt(Text prompt) {
    write_text(prompt);
    check_io();
    finish_write();
    check_io();
}

// Anything typed after the number on its line is dropped.
std::int16_t ask_number(Text prompt) {
    show_prompt(prompt);
    const std::int16_t number = read_number();
    finish_read_line();
    check_io();
    return number;
}

// A negative index stands for the weekday of the offset date minus 7.
std::int16_t weekday_to_show(std::int16_t index) {
    if (index < 0) {
        return check_range16(std::int32_t{index} + calendar::DAYS_IN_WEEK);
    }
    return index;
}

void write_result(std::int16_t index) {
    write_text(RESULT_LABEL);
    check_io();
    calendar::NameField name; // starts empty
    calendar::weekday_name(weekday_to_show(index), name);
    write_text(calendar::field_text(name));
    check_io();
    write_checked_line();
}

} // namespace

// Out of line: its checks are its own places (run_time.h), whichever read
// runs them.
[[gnu::noinline]] std::int16_t read_number() {
    const std::int32_t value = console::read_integer();
    check_io();
    return check_range16(value);
}

void show_banner() {
    for (const Text row : BANNER_ROWS) {
        write_checked_line(row);
    }
}

void read_date(DateInput& date) {
    write_checked_line();
    date.day = ask_number(DAY_PROMPT);
    date.month = ask_number(MONTH_PROMPT);
    date.year = ask_number(YEAR_PROMPT);
}

void run_dialogue() {
    console::clear_screen();
    show_banner();

    // The rest of the choice line stays in the input for the day's read.
    const std::int16_t menu_choice = read_number();
    finish_read();
    check_io();
    if (menu_choice == INFO_PAGE_CHOICE) {
        show_info_page();
    }

    read_date(entered_date);
    write_result(calendar::compute_weekday(entered_date));
    write_checked_line();
    write_checked_line(CLOSING_PROMPT);

    // Any key ends the run; which one does not matter.
    console::wait_key();
}

} // namespace dialogue
