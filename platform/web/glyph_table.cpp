// Prints the glyph of every byte, as the program draws it: one line a byte,
// from 0 to 255, its code point in hexadecimal. The web build runs it under
// node to cut the page's font to the glyphs the program can show.
#include <cstdint>
#include <cstdio>

#include "terminal/glyphs.h"

int main() {
    for (unsigned byte = 0; byte <= 0xFF; ++byte) {
        const char32_t glyph = glyphs::byte_glyph(static_cast<std::uint8_t>(byte));
        std::printf("%04X\n", static_cast<unsigned>(glyph));
    }
    return 0;
}
