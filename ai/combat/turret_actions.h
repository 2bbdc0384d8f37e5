#pragma once
// Stationary turrets in a fight: an NPC on foot finds a usable gun near it (one it knows of, within
// 20 m, whose approach does not lead toward the enemy), walks to its operator spot, mounts it and
// fires it in pattern bursts, keeps it trained on a target that hid, blasts the target's cover
// with an explosive gun, and leaves it again. The claim of a turret happens when a plan holding
// one of the three combat steps is adopted; the turret's reuse time keeps others off a gun whose
// gunner died or next to which an explosive went off.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/vector.h"

class npc;
class human;
class object;
class turret;

constexpr int32_t TURRET_WALK_COST = 200;
constexpr int32_t TURRET_MOUNT_COST = 50;
constexpr int32_t TURRET_RELEASE_COST = 10;
constexpr int32_t TURRET_COMBAT_COST = 50;
constexpr float TURRET_FIND_RANGE = 20.0f;
constexpr float TURRET_APPROACH_CLEARANCE = 7.0f;  // the walk passes no nearer the aim point
constexpr float TURRET_RUN_DISTANCE = 5.0f;        // farther than this the walker shoots on the way
constexpr float TURRET_SPOT_TOLERANCE = 0.5f;      // reaching the operator spot
constexpr float TURRET_SPOT_KEEP = 1.0f;           // staying on it once there
constexpr float TURRET_DESTINATION_NEAR = 0.25f;
constexpr float TURRET_DESTINATION_HEIGHT = 1.0f;
constexpr int32_t TURRET_MOUNT_SETTLE_MS = 500;
constexpr float TURRET_SPRAY_MIN = 0.5f;
constexpr float TURRET_SPRAY_MAX = 5.0f;
constexpr float TURRET_COVER_RAISE = 1.0f;    // the aim over the believed location
constexpr float TURRET_COVER_STRETCH = 8.0f;  // an obstacle this close before the point is cover
constexpr float TURRET_COVER_BEYOND = 1.0f;   // ... or this far past it
constexpr float TURRET_BLAST_MARGIN = 1.25f;  // nearer the shooter than the blast plus this: no shot
constexpr float TURRET_NEAR_FIELD_RADIUS = 0.1f;

// What the line of fire toward a point meets (ai_turret_cover_shot_test).
enum turret_cover_shot : int {
  TURRET_SHOT_TOO_CLOSE = 0,  // the obstacle lies within the blast of the shooter
  TURRET_SHOT_COVER = 1,      // an obstacle just before the point: cover worth blasting
  TURRET_SHOT_CLEAR = 2,      // nothing or the terrain: nothing to blast
  TURRET_SHOT_HOLD = 3,       // a friendly structure or human, or an obstacle far from the point
};

class go_to_turret_action : public ai_action {
 public:
  go_to_turret_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class get_on_turret_action : public ai_action {
 public:
  get_on_turret_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class release_turret_action : public ai_action {
 public:
  release_turret_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int update(npc* n) override;
};

// The three combat steps on a turret share the claim made when their plan is adopted.
class turret_combat_action : public ai_action {
 public:
  turret_combat_action(const char* display_name, const ai_world_state& preconditions, const ai_world_state& effects);
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
};

class attack_from_turret_action : public turret_combat_action {
 public:
  attack_from_turret_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class turret_destroy_cover_action : public turret_combat_action {
 public:
  turret_destroy_cover_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class hold_position_at_turret_action : public turret_combat_action {
 public:
  hold_position_at_turret_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

// The first turret of the NPC's turret facts (in list order) that is alive with a loaded primary
// weapon, stands on the ground, is free of its reuse time (unless the NPC operates it) and of other
// operators, lies within 20 m, is reached without passing within 7 m of the aim point, can aim at
// it and lies inside the squad's area; null when none does.
turret* ai_find_usable_turret(npc* n, const vector3& aim_point);
// Aims the turret at the target and fires it in bursts when the muzzle is on (not while the NPC
// holds fire); within 2000 ms of being hit the gunner sprays 0.5..5 m off the target and does not
// fire. False when the target cannot be kept: no aim point, or out of the turret's reach.
bool ai_turret_aim_and_fire(turret* t, npc* n, human* target);
// The same, firing only while the target is perceived.
bool ai_turret_aim_and_fire_if_perceived(npc* n, turret* t, human* target);
// Traces the turret's line of fire to the point and classifies what it meets (turret_cover_shot).
int ai_turret_cover_shot_test(npc* n, turret* t, const vector3& point);
// What a traced line struck, as the classification reads it.
enum turret_shot_struck : int {
  TURRET_STRUCK_NOTHING,
  TURRET_STRUCK_TERRAIN,
  TURRET_STRUCK_FRIENDLY,  // a standing structure of a friendly team, or a friendly human
  TURRET_STRUCK_OTHER,
};
int ai_turret_shot_struck(npc* n, object* hit);
// The classification itself: what was struck `hit_distance` from the NPC, for a point
// `point_distance` away, with a weapon whose blast reaches `blast_radius`.
int ai_turret_cover_shot_classify(int struck, float hit_distance, float point_distance, float blast_radius);
