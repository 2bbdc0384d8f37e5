#pragma once
// The personality a non-player character rolls once at creation (the AI_TRAIT_* bits of the record,
// ai/records/npc_ai_record.h), from the chances the AI's tweak variables set.

#include <cstdint>

struct npc_ai_info;

// The chances (percent) the rolls use; the AI's tweak variables set them.
struct ai_personality_chances {
  int32_t flee_to_defensive_cover = 0;
  int32_t flee_to_safe_building = 0;
  int32_t vururedo_follow_player = 0;
  int32_t remote_charge_panic = 0;
  int32_t on_fire_panic[4] = {};  // teams 0 to 3 (3: the default chance)
  int32_t heavy_vehicle_always_cower = 0;
  int32_t no_fall_back = 0;
  int32_t civilian_stand_up_to_viz = 0;
  int32_t civilian_freeze_cower = 0;
  int32_t civilian_always_flee_viz = 0;
  float cycle_flee_flee_seconds = 0.0f;
  float cycle_flee_hide_seconds = 0.0f;
};
ai_personality_chances& ai_personality_chances_get();
// One roll: a random whole number modulo 100 at most the chance (a chance of 0 still succeeds one
// time in a hundred).
bool ai_personality_roll(int32_t chance);
uint16_t ai_personality_roll_traits(int team);
// The two hiding traits alternate on the cycle-flee timer while the mission is a sniper hunt.
void ai_cycle_flee_update(npc_ai_info* info, bool sniper_hunter_mission);
