// The program's texts as the fixtures in tests/screens hold them, for every
// test and fuzz target that looks for them: the whole screens (banner.txt,
// info_page.txt: one row a line) and the other texts (texts.txt: a name,
// then the text between two bars). A fixture or a name that is missing
// ends the test with an exception, never with an empty text.
#pragma once

#ifndef QV_SCREENS_DIR
#error "QV_SCREENS_DIR names the folder of the screen fixtures"
#endif

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace program_texts {

using Rows = std::vector<std::string>;

inline std::string fixture(const std::string& name) {
    const std::string path = std::string(QV_SCREENS_DIR) + "/" + name;
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (text.empty() || text.back() != '\n') {
        throw std::runtime_error("no fixture, or one whose last line has no end: " + path);
    }
    return text;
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

inline std::map<std::string, std::string> read_texts() {
    std::map<std::string, std::string> texts;
    for (const std::string& line : lines_of(fixture("texts.txt"))) {
        const std::size_t open = line.find('|');
        if (line.empty() || line[0] == '#' || open == std::string::npos) {
            continue;
        }
        const std::size_t close = line.rfind('|');
        if (close == open) {
            throw std::runtime_error("a text without its closing bar: " + line);
        }
        const std::string name = line.substr(0, line.find_first_of(" |"));
        texts[name] = line.substr(open + 1, close - open - 1);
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

} // namespace program_texts
