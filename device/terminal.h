#pragma once

#include <cstdint>

// The terminal device shows the screen's pixels as character cells, and the texts drawn
// with outtextxy as real characters at their scaled place; so the screen core tells it of
// every text drawn and of every clearing while it shows the graphics.
void terminaltext(int16_t x, int16_t y, const char* text, int16_t color);
void terminalcleartexts();
