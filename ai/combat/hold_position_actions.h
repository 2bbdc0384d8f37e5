#pragma once
// Holding ground after the target vanished from view: hold position in the open or in cover facing
// where the target was last known and fire at it, step 2 m aside to see round the obstacle (under a
// per-frame budget of point searches shared by all NPCs), or cover the top of the stairwell when the
// target fled upstairs in a building; and three rules that count a grenade thrown or a stairwell
// held as flushing the target out, and a held stairwell as having the target.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/vector.h"

class npc;
class human;
class navpoint;
class object;
class cover_node;

constexpr int32_t HOLD_POSITION_COST = 700;
constexpr int32_t HOLD_IN_COVER_COST = 200;
constexpr int32_t SIDESTEP_COST = 100;
constexpr int32_t STAIRWELL_COVER_COST = 200;
constexpr int32_t GRENADE_FLUSHES_OUT_COST = 10;
constexpr int32_t STAIRWELL_FLUSHES_OUT_COST = 1000;
constexpr int32_t STAIRWELL_ACQUIRES_COST = 2000;
constexpr int32_t HOLD_SHORT_WINDOW_MS = 7500;
constexpr int32_t HOLD_LONG_WINDOW_MS = 15000;
constexpr float SIDESTEP_DISTANCE = 2.0f;
constexpr int32_t SIDESTEP_MOVE_MS = 5000;
constexpr int32_t SIDESTEP_SUSPEND_MS = 8000;
constexpr float SIDESTEP_ARRIVED_SQUARED = 0.04f;
constexpr float STAIRWELL_FLOOR_HEIGHT = 1.5f;
constexpr float STAIRWELL_COVER_HEIGHT = 0.75f;
constexpr float STAIRWELL_COVER_RANGE = 10.0f;
constexpr float STAIRWELL_COVER_COS = -0.17362f;  // about 100 degrees off the stairs' direction
constexpr float STAIRWELL_UP = 3.0f;
constexpr float STAIRWELL_FRONT = 2.0f;
constexpr int STAIRWELL_COVER_CANDIDATES = 10;
constexpr float HOLD_BUILDING_TOLERANCE = 1.25f;
constexpr uint8_t SIDESTEP_LEFT = 0x1;
constexpr uint8_t SIDESTEP_OTHER_TRIED = 0x2;

class hold_position_action : public ai_action {
 public:
  hold_position_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class hold_position_cover_action : public ai_action {
 public:
  hold_position_cover_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class sidestep_action : public ai_action {
 public:
  sidestep_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class hold_stairwell_cover_action : public ai_action {
 public:
  hold_stairwell_cover_action();
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class grenade_flushes_out_enemy_rule : public ai_production_rule {
 public:
  grenade_flushes_out_enemy_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

class hold_stairwell_rule : public ai_production_rule {
 public:
  hold_stairwell_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

class stairwell_acquire_rule : public ai_production_rule {
 public:
  stairwell_acquire_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

// The target still counts as recently seen: it has a believed location (written to `last_known`)
// and its last contact is at most 7500 ms old, or 15000 ms in cover or with the long window.
bool hold_target_recently_seen(npc* n, const human* target, bool long_window, vector3* last_known);
// The NPC could step aside to see the target: a living human target within its ranged weapon's
// reach, the NPC not in cover (nor holding a cover node while it acquires a target).
bool sidestep_possible(const human* target, npc* n);
// The point 2 m to the NPC's right (side 0) or left (1) that it may step to and from which it sees
// the target.
bool sidestep_find_point(npc* n, const human* target, int side, vector3* out);
// The stairwell between the NPC and its target inside the building the NPC targets: the first pair
// of consecutive stairs navpoints on the navpoint path from the NPC's floor to the target's.
bool stairwell_find(navpoint** a, navpoint** b, npc* n);
// Uniform-cost search over the navpoint links from start to goal on the shared navpoint heap; the
// first pair of consecutive navpoints of the same stairs kind (13 or 14) on the path. False without
// a path or a pair, or while another search holds the heap.
bool navpoint_path_find_stairwell(navpoint** a, navpoint** b, navpoint* start, navpoint* goal, int32_t stamp);
// A cover node for holding the stairwell A-B (kept, or picked among the building's nodes that pass
// the filter); the step gets the node, its pose and step mode.
bool stairwell_choose_cover(ai_step_context& step, ai_world_state& needed, npc* n, navpoint* a, navpoint* b);
// The filter of those nodes: a firing position, near A's floor and within 10 m of it, facing up the
// stairs within about 100 degrees, inside the squad's area, and fully protecting against a point
// up the stairs or in front of them.
bool stairwell_cover_filter(const cover_node* node, npc* n, const navpoint* a, const navpoint* b);
