#pragma once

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
