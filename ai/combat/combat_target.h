#pragma once
// The combat record of one decision: a human with the weapon it uses against its target, built on
// the stack by every firing decision and never stored; the announcement of a new target to the
// mission scripts, the structure threat of a target, the cover pose the character holds,
// whether a line from a character crosses the player's aim, and whether the NPC may engage a
// human at all.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
struct ai_awareness;

// Event 45 with the viewer's handle when the object is the local player; event 46 with the
// viewer's and the vehicle's handles when the object is a human riding a vehicle.
void combat_raise_target_event(object* target, human* viewer);

constexpr float COMBAT_MIN_TARGET_DISTANCE = 0.1f;

struct combat_target_info {
  human* owner = nullptr;
  object* weapon = nullptr;  // the weapon the owner uses, or null
  human* target = nullptr;
  vector3 to_target{0.0f, 0.0f, 0.0f};                 // from the owner to the target
  float target_distance = COMBAT_MIN_TARGET_DISTANCE;  // at least 0.1
  object* target_weapon = nullptr;
  object* cover_node = nullptr;
  vector3 from_cover{0.0f, 0.0f, 0.0f};  // from the cover node to the owner
  float cover_distance = 0.0f;
  bool penetrating_weapon = false;
  // The weapon is penetrating and the target lies strictly closer than its AI penetrating distance.
  bool target_in_penetration_range = false;
};

// Clears the record, sets the owner and begins it with the owner's weapon in use.
void combat_target_info_init(human* owner, combat_target_info* info);
// Sets the weapon, its penetrating flag and the in-range flag for the target already held (false
// without one); answers the in-range flag.
bool combat_target_info_begin(object* weapon, combat_target_info* info);
// With `use_focus` the target is the owner's awareness target and must be a living human; else the
// owner's target handle, a human (dead allowed). Fills the target fields; false without a target.
bool combat_target_info_update(combat_target_info* info, bool use_focus);
// The owner's cover node (object type 9) and the offset from it; false without one.
bool combat_target_info_update_cover(combat_target_info* info);

// 2 when the NPC has a "projectile" fact of a projectile stuck to it and its AI record's bit 9 is
// clear; 1 in combat band 2 against a target whose weapon damages structures, within 40 and not
// clear of the squad target's keep-out area; else 0.
int combat_structure_threat(npc* n);
// The same for the record's owner and target, the target's weapon taken from the record, its
// distance at most 40, and for 1 also a target riding no vehicle.
int combat_structure_threat_for(const combat_target_info& info);

// The NPC's present cover pose.
int ai_npc_cover_pose(const npc* n);

// False without a local player or when the player's weapon is a melee one; otherwise, in the
// horizontal plane, the segment from the object to the point crosses the segment from the player
// to the point 100 along the camera's forward direction.
bool segment_crosses_player_aim(const vector3& point, const object* from);
// The planar test itself: segment a0-a1 crosses segment b0-b1 (x and z).
bool ai_segments_cross_planar(const vector3& a0, const vector3& a1, const vector3& b0, const vector3& b1);

// The engagement check reports no restriction for the target (ai_engage_block_reason gives 0).
bool ai_may_engage_target(const human* target, const ai_awareness* a);

// The weapon in use when it is a firearm, else the first firearm of the inventory; null without
// one.
object* npc_get_firearm(human* h);
// That firearm has the "can scope" flag.
bool npc_firearm_can_scope(human* h);

class turret;
struct matrix33;
constexpr float TURRET_FACING_DOT = 0.9659258f;  // cos 15 degrees
// The turret's use point (where its operator stands), and whether the human stands within
// `radius` of it.
bool turret_use_point_within(turret* t, vector3* point, const human* h, float radius);
// The turret's heading frame, and whether the human faces within 15 degrees of it.
bool human_faces_turret(turret* t, matrix33* frame, const human* h);
