#pragma once

#include <cstdint>

// One key per call, 0 to 255, without echo. A key of two codes (function, cursor and page
// keys) gives 0 and, on the next call, its second code at once. When the key script is used
// up, standard input ends, or the user closes the program, every further call gives 27 (Esc).
int16_t getch();
