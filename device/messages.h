#pragma once

// The device layer's own messages on standard error, each a line that begins with the
// program's name ("bezierview: ...") as the command line's tools write theirs.

void setmessageprogram(const char* program);
const char* messageprogram();
void devicemessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
