#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Key scripts: words separated by blanks, each a key name (F1, Shift-F1, Ctrl-F1, Alt-F1
// ... F10, Up, Down, Left, Right, PgUp, PgDn, Home, End, Ins, Del, Esc, Enter, Tab,
// Backspace, Space; any case) or one printable character. Appends the codes getch would
// give (0 then the second code for a key of two codes). Returns 1, or 0 with the first bad
// word in *badword.
int16_t parsekeyscript(const char* script, std::vector<uint8_t>* codes, std::string* badword);

// The key-script word for a key (its first code, and the second when the first is 0), which
// parsekeyscript reads back as the same codes; empty for a key no word names.
std::string keyscriptword(int16_t first, int16_t second);
