#pragma once
// What the goals ask of the combat behaviours: telling them about a new target, the combat target
// record of an NPC and its weapon against its target, the threat response, the cover pose to take
// against a target, whether the NPC's line to its target crosses the player's aim, and whether the
// NPC may engage a human at all.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
struct ai_awareness;

// Combat events raised for a new target: the NPC targets the local player; a target rides the
// vehicle the event is raised for.
constexpr int COMBAT_EVENT_TARGETS_PLAYER = 45;
constexpr int COMBAT_EVENT_TARGET_VEHICLE = 46;

// MINIMAL: the combat behaviours are not built: the events raised for them are only recorded
// (a count per event and the last object each was raised for).
struct combat_event_log {
  int32_t targets_player = 0;
  object_handle last_player_targeter = OBJECT_HANDLE_NONE;
  int32_t target_vehicle = 0;
  object_handle last_target_vehicle = OBJECT_HANDLE_NONE;
};
combat_event_log& combat_event_log_get();
void combat_event_log_clear();

// Event 45 for the NPC when the target is the local player; event 46 for the vehicle of a target
// human that rides one.
void combat_target_announce(object* target, npc* n);

// Bits of combat_target_info::flags.
constexpr uint32_t COMBAT_TARGET_PENETRATING = 0x1;  // the weapon fires penetrating bullets
constexpr uint32_t COMBAT_TARGET_IN_RANGE = 0x2;     // the target lies within the weapon's range

// A combat target record: a human with its weapon against the human's target (or the vehicle that
// target rides).
struct combat_target_info {
  human* owner = nullptr;
  object* weapon = nullptr;
  uint32_t flags = 0;
  object* target = nullptr;
  human* target_human = nullptr;     // the targeted human (also when `target` is its vehicle)
  vector3 offset{0.0f, 0.0f, 0.0f};  // from the owner to the target
  float distance = 0.1f;             // at least 0.1
  object* target_weapon = nullptr;
};
// Starts the record for the human and its weapon (the weapon's penetrating flag; not in range).
void combat_target_info_begin(combat_target_info* record, human* h, object* weapon);
// Fills the target, offset, distance and the target's weapon; false when there is no target.
bool combat_target_info_update(combat_target_info* record, uint32_t flags);

// 2 when the NPC has a "projectile" fact of a projectile stuck to it and its AI record's bit 9 is
// clear; 1 in combat band 2 against a target whose weapon damages structures, within 40 and not
// clear of the squad target's keep-out area; else 0.
int combat_threat_response(npc* n);
// The same for the record's NPC and target, the target's weapon taken from the record, its
// distance at most 40, and for 1 also a target riding no vehicle.
int combat_threat_response_for_record(const combat_target_info& record);

// MINIMAL: the cover layer is not built: it recommends the pose the NPC holds now, so no stance
// adjustment is ever wanted.
int cover_pose_recommend(npc* n, object* cover_node, const vector3& target_position);
// The NPC's present cover pose.
int ai_npc_cover_pose(const npc* n);

// False without a local player or when the player's weapon is a melee one; otherwise, in the
// horizontal plane, the segment from the NPC to the target position crosses the segment from the
// player to the point 100 along the camera's forward direction.
bool ai_line_of_fire_crosses_player_aim(const vector3& target_position, const npc* n);
// The planar test itself: segment a0-a1 crosses segment b0-b1 (x and z).
bool ai_segments_cross_planar(const vector3& a0, const vector3& a1, const vector3& b0, const vector3& b1);

// The engagement check reports no restriction for the target (ai_engage_block_reason gives 0).
bool ai_may_engage_target(const human* target, const ai_awareness* a);
