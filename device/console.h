#pragma once

// Console text, written in code page 437 and shown on standard output in UTF-8 (or as the
// raw code-page-437 bytes with --console cp437). Output is flushed before any key is read.
int consoleprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void consoleflush();
