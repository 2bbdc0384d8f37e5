#pragma once
// Warnings met again every frame (a zone whose file did not load, a full pool) are said once per
// cause: the first time a cause is met its line goes to debug output, later times are only
// counted. A cause is a short text naming what went wrong and what it concerns ("zone objects:
// sr2_city_000"); the line may say more.
#include <cstdint>

constexpr int SAY_ONCE_CAUSES = 512;

// Prints the line (debug_printf) the first time `cause` is met; true when it was printed. With
// every cause slot taken a new cause is printed each time rather than kept quiet.
bool say_once(const char* cause, const char* format, ...) __attribute__((format(printf, 2, 3)));
// How many times `cause` was met since the last reset (0 for one never met).
int say_once_count(const char* cause);
// Forgets every cause: a new level or session says its warnings afresh.
void say_once_reset();
