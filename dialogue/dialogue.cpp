#include "dialogue.h"

#include <cstdint>

#include "console.h"
#include "info_page.h"
#include "run_time.h"

namespace {

constexpr std::int16_t INFO_PAGE_CHOICE = 5;

// The program's face. "x86 - 32bit" is part of it, whatever machine the
// program was built for: it is not a description of the build.
constexpr Text BANNER_ROWS[] = {
    "",
    "     ---------------------------------",
    "     |                                |",
    "     |  QUORBISTELMAVENTURO v. 1.0.1  |",
    "     |           x86 - 32bit          |",
    "     |                                |",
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

void write_whole_line(Text text = {}) {
    write_line(text);
    check_io();
}

// Shown at once and without a line end, so the typing follows it.
void show_prompt(Text prompt) {
    write_text(prompt);
    check_io();
    finish_write();
    check_io();
}

// One number from the keyboard: not a number stops with 106, a value
// outside 16 bits with 201. Out of line: its checks are its own places
// (run_time.h), whichever read runs them.
[[gnu::noinline]] std::int16_t read_number() {
    const std::int32_t value = read_integer();
    check_io();
    return check_range16(value);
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
        return check_range16(std::int32_t{index} + DAYS_IN_WEEK);
    }
    return index;
}

void write_result(std::int16_t index) {
    write_text(RESULT_LABEL);
    check_io();
    NameField name; // starts empty
    weekday_name(weekday_to_show(index), name);
    write_text(field_text(name));
    check_io();
    write_line();
    check_io();
}

} // namespace

void show_banner() {
    for (const Text row : BANNER_ROWS) {
        write_whole_line(row);
    }
}

void read_date(DateInput& date) {
    write_whole_line();
    date.day = ask_number(DAY_PROMPT);
    date.month = ask_number(MONTH_PROMPT);
    date.year = ask_number(YEAR_PROMPT);
}

void run_dialogue() {
    clear_screen();
    show_banner();

    // The rest of the choice line stays in the input for the day's read.
    const std::int16_t menu_choice = read_number();
    finish_read();
    check_io();
    if (menu_choice == INFO_PAGE_CHOICE) {
        show_info_page();
    }

    read_date(entered_date);
    write_result(compute_weekday(entered_date));
    write_whole_line();
    write_whole_line(CLOSING_PROMPT);

    // Any key ends the run; which one does not matter.
    wait_key();
}
