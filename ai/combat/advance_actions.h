#pragma once
// Closing in on the enemy and pulling back from it while shooting, and keeping near the object the
// squad defends: fall back (outdoors along the retreat candidates, inside a building through its
// navpoints), advance (straight at the target, part of the way, or from cover to cover), the two
// retreats to the defended area's perimeter and the rule that a squadmate's vehicle takes the NPC
// there. The actions keep their state in the NPC's combat record.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/matrix.h"
#include "base/vector.h"

class cover_node;
class human;
class npc;
class object;
class weapon;
struct combat_target_info;
struct nav_cell;

constexpr int32_t FALL_BACK_COST = 1000;
constexpr int32_t ADVANCE_COST = 2500;
constexpr int32_t PARTIAL_ADVANCE_COST = 3000;
constexpr int32_t ADVANCE_USING_COVER_COST = 1000;
constexpr int32_t PERIMETER_BUILDING_COST = 10000;
constexpr int32_t PERIMETER_BUILDING_AFTER_DEFAULT_COST = 12000;
constexpr int32_t PERIMETER_DEFAULT_COST = 11000;
constexpr int32_t FOLLOW_TO_PERIMETER_COST = 1;

constexpr float FALL_BACK_STEP = 3.0f;
constexpr float FALL_BACK_REACH = 8.0f;
constexpr float STANDING_EYE_HEIGHT = 1.6f;
constexpr int32_t ADVANCE_HOLD_MS = 4000;
constexpr int32_t FALL_BACK_SUSPEND_MS = 5000;
constexpr int32_t FALL_BACK_BUILDING_SUSPEND_MS = 8000;
constexpr int32_t PERIMETER_BUILDING_SUSPEND_MS = 10000;
constexpr float ADVANCE_COVER_MIN = 20.0f;
constexpr float ADVANCE_COVER_MAX = 75.0f;
constexpr int ADVANCE_COVER_NODES_MAX = 100;
constexpr float PERIMETER_WINDOW = 40.0f;
constexpr int PERIMETER_CELLS_MAX = 512;
constexpr int PERIMETER_NAVPOINTS_MAX = 20;
constexpr float PERIMETER_BUILDING_GROWTH = 10.0f;

class fall_back_action : public ai_action {
 public:
  fall_back_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class advance_action : public ai_action {
 public:
  advance_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class partial_advance_action : public ai_action {
 public:
  partial_advance_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class advance_using_cover_action : public ai_action {
 public:
  advance_using_cover_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int update(npc* n) override;
};

class fall_back_in_building_action : public ai_action {
 public:
  fall_back_in_building_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class retreat_defensive_perimeter_building_action : public ai_action {
 public:
  retreat_defensive_perimeter_building_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int update(npc* n) override;
};

class retreat_defensive_perimeter_default_action : public ai_action {
 public:
  retreat_defensive_perimeter_default_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class follow_to_defensive_perimeter_rule : public ai_production_rule {
 public:
  follow_to_defensive_perimeter_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

// Focus on the record's target: without `always_aim` a target not worth engaging is only looked at
// (false); otherwise the NPC aims and fires at it (true). Re-arms the alert timer.
bool aim_at_combat_target(combat_target_info& info, bool always_aim);
// The NPC follows a path whose next waypoint lies more than 1 m away horizontally in a direction
// away from the target.
bool path_heads_away_from_target(const npc* n, const vector3& target);
// The chance that a Vururedo `distance` away walks while it advances: from the tweak values, with
// the interpolation 0 where the two distances are equal.
float vururedo_walk_chance(float distance);
// Up to three steps toward the target over the mesh (5 m at least each); the farthest reached point
// from which the target is in sight (standing eye height).
bool find_partial_advance_point(npc* n, vector3* out, const human* target, nav_cell* start_cell);
// A cover node between 5 m and up to 20 m closer to the target, in a box toward it: the first that
// fully protects, else the last that partly does; `searched` tells that the list was run through.
cover_node* find_advance_cover_node(bool* searched, npc* n, const weapon* w, const human* target,
                                    const vector3& direction, float distance);
// Cover nodes whose boxes overlap the oriented box, at most `capacity`; the count.
int collect_cover_nodes_in_box(const vector3& local_min, const vector3& local_max, const vector3& origin,
                               const matrix33& orientation, object_handle* out, int capacity);
// A random one of the building's (and its attached objects') navpoints of the perimeter kind inside
// the oriented box.
bool pick_building_perimeter_point(object* building, const vector3& local_min, const vector3& local_max,
                                   const vector3& origin, const matrix33& orientation, vector3* out);
// A point near the defended object: a building's perimeter navpoint, else the centre of a standing
// cell inside the object's box (grown 40 m up and down, cut to a 40 m window at a random end of a
// wider side).
bool pick_perimeter_point(vector3* out, object* obj);
// The object's local box as the non-building perimeter search takes it: grown 40 m up and down, a
// side wider than 40 m cut to a 40 m window at a random end.
void perimeter_search_box(vector3* local_min, vector3* local_max);
// Cuts an advancing path where it would leave the defended area: -1 cut at its first waypoint
// (stop), 0 nothing cut, 1 cut later (the destination moved to the new last waypoint); 2 when the
// rest is too short to be worth walking (stop as for -1).
int advance_cut_path(npc* n, const vector3& target_position);
