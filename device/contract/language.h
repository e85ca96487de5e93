#pragma once

#include <cstddef>
#include <string>

#include "device/contract/settings.h"

// The program's own texts in the language of the run. Portuguese is the language they are
// written in (code page 437) and is shown as it is, byte for byte; English comes from the
// translation catalogue (gettext, share/locale/en/LC_MESSAGES/bezierview.mo), looked for
// beside the program (the build tree) and then in the installed data folder.

// Takes the language of the run. English without a catalogue stays Portuguese: false, and
// *reason says where the catalogue was looked for.
bool setlanguage(textlanguage language, std::string* reason);
// The text to show for one of the program's texts, in code page 437: the text itself in
// Portuguese or where the catalogue has no translation of it. The pointer stays valid until
// the language is set again.
const char* localizedtext(const char* text);
// The same for a text that is a printf format: a translation whose conversions are not the
// original's (another count, order or type, %n, or a broken one) would read arguments that
// are not there, so the original is shown instead.
const char* localizedformat(const char* format);

// Whether a translation takes the same printf arguments as its original: the same
// conversions in the same order, none of them %n or numbered, none broken.
bool sameconversions(const char* original, const char* translation);
// What is wrong with a compiled catalogue (.mo) of the given bytes that would make gettext
// read outside it or search it without end, or nullptr when nothing is: its header, its two
// string tables and every string in them (each ended by its NUL), and its hash table.
const char* catalogueflaw(const unsigned char* bytes, size_t size);
