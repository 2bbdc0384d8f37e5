#pragma once
// The mission scripts' part of a saved game: the templates of the managed groups, the active
// groups that are not transient, the variables, the timers, and the waiting and running scripts
// (those of transient groups are left out).

#include <cstddef>
#include <cstdint>

class cfile;

bool script_state_save(cfile* file);
// Reads the record written above onto a level without scripts. A damaged record (a count beyond
// its limit or the bytes left, a variable count above 128, a timer refused, an unknown group or
// atom, a node record refused) fails the load with a reason and leaves no script behind.
bool script_state_load(cfile* file);

// What a record holds, for listings.
struct script_state_counts {
  int templates = 0;
  int groups = 0;
  int variables = 0;
  int waiting = 0;
  int running = 0;
  int timers[3] = {};  // running, elapsed, paused
};
// The counts of the scripts loaded now (after a load, or of the running level).
script_state_counts script_state_counts_now();
