#pragma once
// The AI's questions about the world around an npc (its district's morale and control are
// ai/perception/district_levels.h's): the missions,
// whether it flees, whether a vehicle is far from the player, its safe building navpoint, its
// current target by kind, and small list and integer helpers.

#include <cstdint>

#include "ai/perception/district_levels.h"
#include "base/vector.h"

class human;
class navpoint;
class object;
class zvk_mover;
struct ai_awareness;
struct npc_ai_info;

constexpr float AI_VEHICLE_NPC_NEAR_SQUARED = 3600.0f;  // 60 m
constexpr float AI_VEHICLE_NEAR_SQUARED = 400.0f;       // 20 m
constexpr float AI_VEHICLE_FAR_SQUARED = 3600.0f;       // 60 m
constexpr uint32_t AI_NPC_F0_KEEPS_VEHICLE = 0x4000;    // word 0 bit 14
constexpr float AI_PATH_SEGMENT_LIMIT = 15.0f;

bool ai_missions_completed_enough();
bool ai_mission_is_sniper_hunter();

bool ai_is_fleeing(const npc_ai_info* info);
bool ai_vehicle_far_from_player(const npc_ai_info* info, const object* vehicle, bool near);
navpoint* ai_safe_building_navpoint(npc_ai_info* info);

// The current target when it is a human, a living human, or a building mover; else null.
human* ai_target_human(ai_awareness* a);
human* ai_target_living_human(npc_ai_info* info);
zvk_mover* ai_target_zvk_mover(ai_awareness* a);
// For more than one point: the point lies near the segment between the first two (limit 15).
bool ai_path_segment_near(const vector3* points, int count, const vector3& point);

// True for a team below 0, team 2 or a team above 3.
bool team_is_not_combatant(int team);
human* object_as_human(object* obj);

// Removes an element by shifting the rest down (nothing for an index outside the list).
template <typename T>
void bounded_list_remove_at(int index, T* items, int* count) {
  if (index < 0 || index >= *count) return;
  for (int i = index + 1; i < *count; ++i) items[i - 1] = items[i];
  --*count;
}
// Removes the first two elements (a pair).
template <typename T>
void bounded_list_remove_first_pair(T* items, int* count) {
  bounded_list_remove_at(0, items, count);
  bounded_list_remove_at(0, items, count);
}
void int_clamp_in_place(int* value, int low, int high);
