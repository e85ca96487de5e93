/*
 * Checks sameconversions against a table of printf format pairs, each with the verdict it must
 * give, so a translated text can't make printf read arguments the caller never passed.
 */
#include <gtest/gtest.h>

#include "device/contract/language.h"

// A format's translation is shown only when it takes the arguments its original takes.

namespace {

// Flags, width, precision and the letter within one argument type may change: "P[%d][%d]" accepts
// "P(%i, %+3d) 100%%", as both take two ints and %% takes none. Count, order and length modifier
// may not: "%ls" would read wide characters where "%s" was passed.
TEST(language, AFormatsTranslationMustTakeTheOriginalsConversions) {
    static const struct {
        const char* original;
        const char* translation;
        // A star counts as an int argument of its own, so "%*d" as "%*i" is true but "%d" as "%*d"
        // is false.
        bool taken;
    } cases[] = {
        {.original = "\n  ESC: encerra", .translation = "\n  ESC: ends", .taken = true},
        {.original = "Tela salva em %s", .translation = "Saved as %s", .taken = true},
        {.original = "em %s: %s", .translation = "as %-20s (%.3s)", .taken = true},
        {.original = "P[%d][%d]", .translation = "P(%i, %+3d) 100%%", .taken = true},
        {.original = "%5.1f %lu", .translation = "%g %lx", .taken = true},
        {.original = "%*d", .translation = "%*i", .taken = true},
        {.original = "\n  ESC: encerra", .translation = "%s%s%s%s%s%s%s%s%s%s", .taken = false},
        {.original = "\n  ESC: encerra", .translation = "AB%nCD", .taken = false},
        {.original = "\n  ESC: encerra", .translation = "100%", .taken = false},
        {.original = "\n  ESC: encerra", .translation = "%y", .taken = false},
        {.original = "Tela salva em %s", .translation = "Saved", .taken = false},
        {.original = "Tela salva em %s", .translation = "Saved as %d", .taken = false},
        {.original = "Tela salva em %s", .translation = "Saved as %ls", .taken = false},
        {.original = "em %s: %s", .translation = "%s", .taken = false},
        {.original = "em %s: %s", .translation = "%2$s %1$s", .taken = false},
        {.original = "%d", .translation = "%*d", .taken = false},
        {.original = "%d", .translation = "%.*d", .taken = false},
        {.original = "%d %s", .translation = "%s %d", .taken = false},
    };
    // EXPECT_EQ doesn't stop the loop, so one run reports every failing pair.
    for (const auto& c : cases) {
        EXPECT_EQ(sameconversions(c.original, c.translation), c.taken)
            << "'" << c.original << "' as '" << c.translation << "'";
    }
}

}  // namespace
