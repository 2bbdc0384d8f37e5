#pragma once
// What the world, physics and destruction ask of the mission scripts: events raised for objects (a
// mover damaged, destroyed or streamed in, a human hit by a mover), a territory's scripts loaded at
// a level start and the script state kept in a saved game. Each entry has a default: nothing is
// raised, a territory has no scripts to load (true) and the saved state is empty. The listeners of
// the events are in script_listeners.h.

#include <cstdint>

class cfile;

struct script_hooks {
  // The script subsystem's events, loader and saved state.
  void (*raise_event)(int event, uint32_t handle_a, uint32_t handle_b);
  // An event about one object with a value (a mover's damage fraction).
  void (*raise_event_value)(int event, uint32_t handle, float value);
  // Loads every script of the territory; false with a reason when it cannot.
  bool (*load_file)(const char* territory);
  bool (*state_save)(cfile* file);
  bool (*state_load)(cfile* file);
};
script_hooks& script_hooks_get();
void script_hooks_reset();
