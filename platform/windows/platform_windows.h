// The pure parts of the Windows console platform: which character each byte
// is drawn as, and which key of the console layer a key event record is.
// Kept apart from the console calls so that they can be tried on records
// and code pages made up for the purpose.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace windows_console {

// The single-byte code page bytes are shown and typed in: the system's
// ANSI code page, or Windows-1252 when that one is not single-byte (a
// double-byte or UTF-8 system), since every byte has to stand for exactly
// one character.
UINT single_byte_code_page();

// The character each of the 256 bytes is drawn as in a console cell. The
// control bytes take the same pictures as on the POSIX terminal, and a
// byte the code page leaves undefined takes the substitute glyph, so no
// cell ever holds a control character.
struct CellCharacters {
    WCHAR of_byte[256];
};
CellCharacters cell_characters(UINT code_page);

// What one key event record means to the console layer: a character, an
// extended key, or nothing (a bare modifier, a release, a character the
// code page lacks).
std::optional<platform::Key> key_of_event(const KEY_EVENT_RECORD& event, UINT code_page);

} // namespace windows_console
