#pragma once
// The geometric questions a non-player character asks before and while it shoots or strikes:
// where to aim on a target (with lead and drop for launchers and thrown weapons), whether its
// weapon points at the target, whether a test shot from a stance would reach it, whether the eye
// line is clear, what a fired shot struck (codes 0 to 4), which melee attack reaches, and whether a
// human aims at it. Everything runs on the main thread and keeps no state of its own except the
// character's "shot blocked by a friend" mark written by the shot classification.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
class turret;
class weapon;
struct ai_awareness;
struct weapon_info;

// The aim cones (cosines): hand weapons, hand weapons while the facing mode is above 1, turrets,
// and the raider's vault attack.
constexpr float AI_AIM_COS_HAND = 0.978148f;
constexpr float AI_AIM_COS_HAND_TURNING = 0.951058f;
constexpr float AI_AIM_COS_TURRET = 0.939695f;
constexpr float AI_AIM_COS_VAULT = 0.707107f;

// The shot-result codes of the classification.
constexpr int AI_SHOT_HIT_TARGET = 0;
constexpr int AI_SHOT_HIT_ENEMY = 1;
constexpr int AI_SHOT_NEAR = 2;
constexpr int AI_SHOT_MISSED = 3;
constexpr int AI_SHOT_BLOCKED = 4;

// What a shot struck, as the classification reads it.
struct ai_shot_info {
  vector3 origin;
  vector3 impact;
  object_handle struck = OBJECT_HANDLE_NONE;
  int32_t piece = -1;  // the struck piece of a building mover, -1 none
};

// The point to aim at on the target; `located` tells that the point is only believed, `leeway`
// the squared lateral miss that still counts as on target. False without a point.
bool ai_aim_point(ai_awareness* a, vector3* out, object* target, bool* located, float* leeway, bool use_eye);
// Aims a turret's weapon at a human: the feet for a blast, a lead for slow rounds, the drop of the
// round's gravity.
void ai_aim_point_adjust(human* shooter, turret* t, human* target, vector3* point);
// Whether the weapon points at the target (muzzle cones for turrets and posed rigs).
bool ai_aim_on_target_with(ai_awareness* a, object* target, object* weapon_object, bool range_check);
// A test shot from the stance (-1 the current one; with no start, the muzzle drawn back 0.75 m)
// reaches the target or strikes nothing.
bool ai_test_fire(ai_awareness* a, object* target, const vector3* start, int stance);
// The eye line from the character to the object is clear of the world (rays on the line-of-sight
// layer, neither side's own vehicle or turret blocking); steeper than 60 degrees down: false.
bool ai_npc_eye_line_clear(human* n, object* other);
// What a shot struck: 0 the target, 1 an enemy or near the target's box, 2 near, 3 missed, 4
// blocked close to the muzzle or by a friend. Mode 0 a real shot, 1 or 2 test shots.
int ai_classify_shot(ai_awareness* a, object* target, const ai_shot_info& shot, int mode);
// The last shot check's aim was on the current target and its result hit (or, for the shot
// confirmation, came near).
bool ai_aim_confirmed(ai_awareness* a);
bool ai_shot_confirmed(ai_awareness* a);
// The minimum and maximum reach of a melee attack, metres.
struct ai_melee_attack {
  float min_range = 0.0f;
  float max_range = 0.0f;
};
bool ai_melee_in_reach(ai_awareness* a, object* target, const vector3* from, const ai_melee_attack& attack);
// The candidates of a melee pick: up to 10 attacks in reach and the fallback (the attack with the
// smallest minimum range among those too close).
struct human_melee_combat_move_data;
constexpr int AI_MELEE_CANDIDATES_MAX = 10;
struct ai_melee_candidates {
  const human_melee_combat_move_data* list[AI_MELEE_CANDIDATES_MAX] = {};
  int count = 0;
  const human_melee_combat_move_data* fallback = nullptr;
};
void ai_melee_consider_attack(ai_melee_candidates* c, const human_melee_combat_move_data* attack, float distance,
                              bool ignore_range);
// A melee attack of the weapon (null: the held one's) that reaches the target: one of the
// candidates at random, else the fallback; null for none.
const human_melee_combat_move_data* ai_pick_melee_attack(ai_awareness* a, const weapon_info* w, object* target,
                                                         bool ignore_range);
// The human's aim line passes within 2 m horizontally and 1.45 m vertically of the character's
// centre; the point on the line there goes to `out`.
bool ai_human_aims_at(human* shooter, human* n, vector3* out);
// The human targets the character, or is the player aiming a ranged weapon at it.
bool ai_threatened_by(human* h, human* n);
// The horizontal direction the character's aim points (toward its aim point while it aims at its
// current target); false when it aims at nothing.
bool ai_npc_aim_direction(human* n, vector3* out);
// The weapon a character fires: its operated turret's primary weapon, else the weapon it holds.
object* ai_npc_fired_weapon(const human* n);
