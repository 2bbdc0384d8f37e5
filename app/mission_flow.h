#pragma once
// The mission flow's record and the saved-game sections the shell owns: 2 (mission state), 6
// (districts), 8 (mission progress) and 19 (mission state read during level start). The world's
// save writer frames each section and calls these in its fixed order.
//
// Each section is a fixed layout:
//   2:  s32 mission to resume (the running mission for a mission checkpoint, else -1),
//       u32 the mission's checkpoint player start handle
//   6:  u32 district record count
//   8:  u32 completed missions, bit i for row i of the mission table
//   19: s32 running mission (-1 none)
// missing: the world's district records in section 6 (it holds a count of 0, and a load refuses
// any other).

#include <cstdint>

#include "app/missions.h"

class cfile;

struct mission_flow_state {
  // -1 none; the row's started byte says whether it has passed its start (app/missions.h).
  int32_t running_mission = -1;
  int32_t resume_mission = -1;                     // section 2's first word, read by the world
  uint32_t checkpoint_player_start = 0xffffffffu;  // object handle, -1 none
  int32_t start_territory = -1;                    // the two start fields of a new game
  int32_t start_district = -1;
  // Section 8's word as the last load read it: a save writes the table's rows' completed flags over
  // it and keeps the bits of rows the table does not have (a save made with more missions).
  uint32_t loaded_completed_missions = 0;
  // The mission-runtime switches the resets clear: scripts turn off the soldiers' threatening of
  // civilians, and damage between non-player characters.
  bool threaten_actions_disabled = false;
  bool npc_damage_disabled = false;
};

extern mission_flow_state mission_flow;

// A new game clears the start fields, the resume field and the completed bits kept from a load.
void mission_flow_new_game();
// Everything back to no mission (a test, a restart), the mission runtime too (mission_runtime_reset).
void mission_flow_reset();
// Clears the mission-runtime switches (threaten actions and damage between characters).
void mission_state_reset_switches();
// The reset run whenever a world is loaded: no mission is selected (a saved game's section 19
// selects its own afterwards), the switches are cleared and the mission runtime is reset.
void mission_state_on_world_load();

// Section 2. The save writes the whole section; on load the world reads the first word into
// mission_flow.resume_mission and this reads the rest.
bool mission_state_save(cfile* file, bool mission_checkpoint);
bool mission_state_load(cfile* file);
// Section 6.
bool district_state_save(cfile* file);
bool district_state_load(cfile* file);
// Section 8: the load sets or clears every row's completed flag from its bit.
bool mission_progress_save(cfile* file);
bool mission_progress_load(cfile* file);
// Section 19: the load selects the mission and sets its row's started byte (a saved game resumes
// its mission past its start); an index outside the table is refused.
bool mission_state_save_2(cfile* file);
bool mission_state_load_2(cfile* file);
