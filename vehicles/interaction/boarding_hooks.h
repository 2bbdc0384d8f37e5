#pragma once
// What boarding, riding and leaving ask of the subsystems above the vehicles: script events with
// two objects, the interface's tool tips and the HUD's vehicle flags, the activities' car-bomb
// record, the AI's replan requests and stay flags, and the player's vehicle-entered and
// vehicle-left notes. The game installs the real ones; each default is named in its slot.

#include "world/object_handle.h"

class human;
class vehicle;

struct vehicle_boarding_hooks {
  // Raises a script event about two objects (event 43: {character, vehicle}).
  void (*script_event)(int event, object_handle first, object_handle second);
  // The AI's replan request and its stay-in-vehicle flag (by default nothing replans and nobody is
  // flagged to stay).
  void (*ai_replan)(human* h);
  bool (*ai_stays_in_vehicle)(const human* h);
  // The local player's vehicle-entered and vehicle-left notes (the player remembers its vehicle).
  void (*player_vehicle_entered)(human* h, vehicle* v);
  void (*player_vehicle_left)(human* h, vehicle* v);
};
vehicle_boarding_hooks& vehicle_boarding_hooks_get();
void vehicle_boarding_hooks_reset();

// What the recording defaults saw (tests and the demo's exit line).
struct vehicle_boarding_record {
  const char* last_tool_tip = nullptr;
  int tool_tips = 0;
  int hud_clears = 0;
  int replans = 0;
};
vehicle_boarding_record& vehicle_boarding_record_get();

// Makes this file's recording stand-ins the defaults of the interface slots they answer, until
// those subsystems land (called from the folder's registration, and with `reset` from its table's reset).
void vehicle_boarding_hooks_stand_ins(bool reset);
