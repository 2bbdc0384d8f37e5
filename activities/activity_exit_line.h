#pragma once
// The activities' line of the exit summary.

#include <cstddef>

// Takes the current modal type as the level goes, before the level end cancels it.
void activity_exit_take();
// "zvk: activities: ..." after a run: the activities started, succeeded, failed and cancelled, each
// with its count by type ("4:1" type 4 once), the activities the ambient spawner offered at a node, the current modal
// type at exit (0 none), the mission critical area's warnings and failures, the standard rewards paid, and the most
// handles the relevant-object set held.
void activity_exit_line();
void activity_exit_line_text(char* out, size_t size);
