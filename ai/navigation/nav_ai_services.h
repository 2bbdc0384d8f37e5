#pragma once
// What navigation asks of the AI about the characters and vehicles it cannot see: how many agents
// of a team stand in a cell (the crowd cost of the cell search), whether a human or a vehicle
// blocks or moves as an obstacle, and a vehicle's footprint box. The AI's answers are installed by
// the game (game/nav_agent_wiring.cpp); the defaults know no agent: no crowd, every human and
// vehicle exempt and still, no vehicle footprint.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"

class object;
struct nav_footprint_source;

struct nav_ai_services {
  // The characters of the team whose cached foot cell is the cell.
  int (*agents_in_cell)(nav_handle cell, int32_t team);
  // Whether a human or a vehicle (a vehicle part with `part` >= 0) is exempt from blocking.
  bool (*agent_obstacle_exempt)(object* obj, int part);
  // Whether a human or a vehicle moves too fast to block (the slower limit once it has a detour).
  bool (*agent_obstacle_moving)(object* obj, bool has_detour);
  // A whole vehicle's (part < 0) or a vehicle part's footprint box, margin and flags; false when
  // it has none.
  bool (*vehicle_footprint)(object* obj, int part, nav_footprint_source* out);
  // Looks up the vehicle rows the footprints adjust (the detour tables' reset).
  void (*vehicle_footprint_rows_find)();
};
nav_ai_services& nav_ai_services_get();
void nav_ai_services_reset();
