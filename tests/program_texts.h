// The program's texts and dialogue runs as the fixtures in QV_SCREENS_DIR
// hold them, for every test and fuzz target that looks for them: the whole
// screens (banner.txt, info_page.txt: one row a line), the other texts
// (texts.txt) and the dialogue runs every driver makes (runs.txt, whose
// head describes the grammar of both). The scripts and the browser tests
// read the same files with readers of their own of the same grammar. A
// fixture, a name or a line that is missing or malformed ends the test
// with an exception, never with an empty text.
#pragma once

#ifndef QV_SCREENS_DIR
#error "QV_SCREENS_DIR names the folder of the screen fixtures"
#endif

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace program_texts {

using Rows = std::vector<std::string>;

inline std::string fixture(const std::string& name) {
    const std::string path = std::string(QV_SCREENS_DIR) + "/" + name;
    std::ifstream file(path, std::ios::binary);
    std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (contents.empty() || contents.back() != '\n') {
        throw std::runtime_error("no fixture, or one whose last line has no end: " + path);
    }
    return contents;
}

inline Rows lines_of(const std::string& text) {
    Rows rows;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        rows.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

// The rows of a screen fixture, each ended by a line feed in the file.
inline const Rows& screen(const std::string& name) {
    static std::map<std::string, Rows> screens;
    auto found = screens.find(name);
    if (found == screens.end()) {
        found = screens.emplace(name, lines_of(fixture(name))).first;
    }
    return found->second;
}

// An entry of the grammar of texts.txt and runs.txt: a name, blanks, then
// a value between a first and a last bar; blank lines and lines that begin
// with # are none.
struct Entry {
    std::string where; // file:line
    std::string name;
    std::string value;
};

inline bool name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

inline std::vector<Entry> entries(const std::string& file) {
    std::vector<Entry> found;
    int number = 0;
    for (const std::string& line : lines_of(fixture(file))) {
        const std::string where = file + ":" + std::to_string(++number);
        if (line.find_first_not_of(" \t") == std::string::npos ||
            line[0] == '#') { // blank, comment
            continue;
        }
        std::size_t name_end = 0;
        while (name_end < line.size() && name_character(line[name_end])) {
            ++name_end;
        }
        const std::size_t open = line.find_first_not_of(' ', name_end);
        if (name_end == 0 || open == name_end || open == std::string::npos || line[open] != '|' ||
            line.size() < open + 2 || line.back() != '|') {
            throw std::runtime_error(where + ": not a `name |value|` line: " + line);
        }
        found.push_back(
            {where, line.substr(0, name_end), line.substr(open + 1, line.size() - open - 2)});
    }
    return found;
}

// The parts of a value between bars.
inline Rows parts_of(const std::string& value) {
    Rows parts;
    for (std::size_t start = 0;;) {
        const std::size_t bar = value.find('|', start);
        parts.push_back(value.substr(start, bar - start));
        if (bar == std::string::npos) {
            return parts;
        }
        start = bar + 1;
    }
}

inline std::map<std::string, std::string> read_texts() {
    std::map<std::string, std::string> texts;
    for (const Entry& entry : entries("texts.txt")) {
        if (!texts.emplace(entry.name, entry.value).second) {
            throw std::runtime_error(entry.where + ": a second text named " + entry.name);
        }
    }
    return texts;
}

// The text of texts.txt with that name.
inline const std::string& text(const std::string& name) {
    static const std::map<std::string, std::string> texts = read_texts();
    const auto found = texts.find(name);
    if (found == texts.end()) {
        throw std::runtime_error("texts.txt has no text named " + name);
    }
    return found->second;
}

// A row of runs.txt with each {NAME} replaced by its text.
inline std::string substituted(const std::string& part, const std::string& where) {
    std::string row;
    for (std::size_t start = 0;;) {
        const std::size_t open = part.find_first_of("{}", start);
        row += part.substr(start, open - start);
        if (open == std::string::npos) {
            return row;
        }
        const std::size_t close = part.find_first_of("{}", open + 1);
        if (part[open] != '{' || close == std::string::npos || part[close] != '}') {
            throw std::runtime_error(where + ": a brace that names nothing in " + part);
        }
        const std::string name = part.substr(open + 1, close - open - 1);
        try {
            row += text(name);
        } catch (const std::runtime_error&) {
            throw std::runtime_error(where + ": no text named " + name);
        }
        start = close + 1;
    }
}

inline Rows report_rows(int number, const std::string& place) {
    return {text("report_start") + std::to_string(number) + text("report_place") + place,
            text("report_second_line") + place};
}

// One dialogue run of runs.txt.
struct Run {
    static constexpr int WAITS = -1; // the status of a run left waiting for input

    std::string name;
    std::string where;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    Rows lines;
    std::string key; // the closing key, or none
    Rows parts;      // as written: rows, {FILE.txt} and {report}
    int status = WAITS;
    bool has_status = false;

    // The rows the run writes, the cursor's row last, with the place given
    // in its stop report.
    Rows transcript(const std::string& place) const {
        Rows shown;
        for (const std::string& part : parts) {
            if (part == "{banner.txt}" || part == "{info_page.txt}") {
                for (const std::string& row : screen(part.substr(1, part.size() - 2))) {
                    shown.push_back(row);
                }
            } else if (part == "{report}") {
                for (const std::string& row : report_rows(status, place)) {
                    shown.push_back(row);
                }
                shown.emplace_back();
            } else {
                shown.push_back(substituted(part, where));
            }
        }
        return shown;
    }

    // The keys the run presses: each line and its Enter, then the closing key.
    std::string keys() const {
        std::string pressed;
        for (const std::string& line : lines) {
            pressed += line + "\r";
        }
        return pressed + (key == "Enter" ? "\r" : key == "Space" ? " " : key);
    }
};

// A run shows as its name, in the tests' names and messages.
inline void PrintTo(const Run& run, std::ostream* stream) {
    *stream << run.name;
}

// Digits without a leading zero.
inline bool positive_number(const std::string& digits) {
    return !digits.empty() && digits[0] != '0' &&
           digits.find_first_not_of("0123456789") == std::string::npos;
}

inline void add_field(Run& run, const Entry& entry) {
    const auto fail = [&](const std::string& what) {
        throw std::runtime_error(entry.where + ": " + what + ": " + entry.value);
    };
    if (entry.name == "window") {
        const std::size_t x = entry.value.find('x');
        const std::string columns = entry.value.substr(0, x);
        const std::string rows = x == std::string::npos ? "" : entry.value.substr(x + 1);
        if (run.columns != 0 || !positive_number(columns) || !positive_number(rows)) {
            fail("not one window COLUMNSxROWS");
        }
        run.columns = static_cast<std::uint32_t>(std::stoul(columns));
        run.rows = static_cast<std::uint32_t>(std::stoul(rows));
    } else if (entry.name == "lines") {
        for (const std::string& line : parts_of(entry.value)) {
            run.lines.push_back(line);
        }
    } else if (entry.name == "key") {
        if (!run.key.empty() ||
            !(entry.value == "Enter" || entry.value == "Space" || entry.value.size() == 1)) {
            fail("not one closing key");
        }
        run.key = entry.value;
    } else if (entry.name == "rows") {
        for (const std::string& part : parts_of(entry.value)) {
            const bool whole_screen = part.size() > 5 && part.front() == '{' &&
                                      part.compare(part.size() - 5, 5, ".txt}") == 0;
            if (whole_screen && part != "{banner.txt}" && part != "{info_page.txt}") {
                fail("no screen fixture " + part);
            }
            if (!whole_screen && part != "{report}") {
                substituted(part, entry.where);
            }
            run.parts.push_back(part);
        }
    } else if (entry.name == "status") {
        const bool number = !entry.value.empty() &&
                            entry.value.find_first_not_of("0123456789") == std::string::npos;
        if (run.has_status || !(number || entry.value == "waits")) {
            fail("not one status");
        }
        run.status = number ? std::stoi(entry.value) : Run::WAITS;
        run.has_status = true;
    } else {
        fail("no field " + entry.name + " in a run");
    }
}

inline void check_complete(const Run& run) {
    const auto fail = [&](const std::string& what) {
        throw std::runtime_error(run.where + ": the run " + run.name + " " + what);
    };
    if (run.columns == 0 || !run.has_status || run.parts.empty() || run.lines.empty()) {
        fail("lacks its window, lines, rows or status");
    }
    if ((run.status == 0) != !run.key.empty()) {
        fail("has a closing key if and only if it ends with status 0");
    }
    const bool ends_in_report = run.parts.size() >= 2 &&
                                run.parts[run.parts.size() - 2] == "{report}" &&
                                run.parts.back().empty();
    if (ends_in_report != (run.status != Run::WAITS && run.status != 0)) {
        fail("ends with a report and the cursor's empty row if and only if it stops");
    }
}

inline std::vector<Run> read_runs() {
    std::vector<Run> found;
    for (const Entry& entry : entries("runs.txt")) {
        if (entry.name == "run") {
            if (!found.empty()) {
                check_complete(found.back());
            }
            const bool valid = !entry.value.empty() &&
                               std::all_of(entry.value.begin(), entry.value.end(), name_character);
            const bool taken = std::any_of(found.begin(), found.end(),
                                           [&](const Run& run) { return run.name == entry.value; });
            if (!valid || taken) {
                throw std::runtime_error(entry.where + ": not a new run name: " + entry.value);
            }
            found.push_back({});
            found.back().name = entry.value;
            found.back().where = entry.where;
        } else if (found.empty()) {
            throw std::runtime_error(entry.where + ": a field before the first run");
        } else {
            add_field(found.back(), entry);
        }
    }
    if (!found.empty()) {
        check_complete(found.back());
    }
    return found;
}

// The dialogue runs of runs.txt, in their order.
inline const std::vector<Run>& runs() {
    static const std::vector<Run> all = read_runs();
    return all;
}

} // namespace program_texts
