#pragma once
// The mission scripts' runtime: every gameplay frame it asks the waiting scripts' conditions,
// starts the scripts whose condition holds, runs their actions once their delays have passed, and
// puts repeatable scripts back to waiting. Repeat count N runs a script at most N + 1 times (a
// negative count without end); firings during a run are counted and start the next runs in turn.

#include <cstdint>

struct triggered_script;

// Start-up: the group registry, both cursors and the timer display.
bool script_system_init();
// One frame: nothing while the world is not ready or a selected mission has not started; else the
// queued raises, the story characters, the timers, the waiting pass and the running pass.
void script_process();
// Level end: every script, node, listener of a node, variable, timer, managed group and the
// argument memory back to their start.
void script_level_reset();
// Gives one script back (its actions, arguments and condition); the next record of its list. A
// script whose actions are running is given back when they return.
triggered_script* script_destroy(triggered_script* script);

// What the runtime did since the last clear (the exit line).
struct script_runtime_statistics {
  int scripts_started = 0;
  int actions_run = 0;
};
const script_runtime_statistics& script_runtime_totals();
void script_runtime_totals_clear();
