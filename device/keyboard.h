#pragma once

#include <cstdint>
#include <vector>

#include "device/contract/backend.h"

// Where keys come from: the key script when there is one; otherwise the backend showing the
// graphics, or the console before graphics (and headless). getch (device.h) reads them.

// Starts afresh: the script's codes (null: no script), the backend that reads the console's
// keys (null: standard input), and whether the user's keys follow the script's end (else
// every key after it is Esc).
void resetkeyboard(const std::vector<uint8_t>* script, const backend* consolekeys,
                   bool userafter = false);
// The second code of a key of two codes waits, to be given at once by the next read.
bool secondcodewaiting();
int16_t takesecondcode();
// The first code, 0 to 255, of the next key (Esc from the end of the input on); a second
// code that waits is dropped.
int16_t nextkeycode();
// A key of the console (standard input), in the readkey() encoding.
int readconsolekey();
// A key came from the user (a terminal, a window), not a key script.
bool userkeysread();
