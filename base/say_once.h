#pragma once
// Warnings met again and again (a zone whose file did not load every frame, a full pool, row
// after row of a table past its room) are said once per cause: the first time a cause is met its
// line goes to debug output, later times are only counted, and the summary that ends a load or a
// run says the line once more with the count of the repeats. A cause is a short text naming what
// went wrong and what it concerns ("zone objects: sr2_city_000"); the line may say more.
#include <cstdint>

constexpr int SAY_ONCE_CAUSES = 512;

// Prints the line (debug_printf) the first time `cause` is met; true when it was printed. With
// every cause slot taken a new cause is printed each time rather than kept quiet.
bool say_once(const char* cause, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same with the cause made from the line itself: "GROUP: " and the line with its numbers and
// quoted names left out, so that lines differing only in a row, a count or a name ("weapon \"w_7\"
// of \"weapons.xtbl\" is refused") are one cause of the group.
bool say_once_like(const char* group, const char* format, ...) __attribute__((format(printf, 2, 3)));
// How many times `cause` was met since the last reset or summary (0 for one never met).
int say_once_count(const char* cause);
// Ends the causes of `group` (those whose text is "GROUP" or begins "GROUP:"; every cause for
// null): each one met more than once is said once more, its first line with the count of the
// repeats ("... (and 4999 more like it)"), and all of them are forgotten, so that the next load
// says them afresh. Answers the number of lines said.
int say_once_summary(const char* group);
// Forgets every cause without a word: a new session says its warnings afresh.
void say_once_reset();
