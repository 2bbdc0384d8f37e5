#pragma once
// Holding a guard spot: walking to it, standing at a guard node and turning between its facing
// sectors (60 degrees each, clamped to the node's limits), sweeping the gaze, playing idle
// animations, and guarding an object from a free spot around it. Posts rotate: after 20 s at a
// node the guard looks for another node of its group, after 150 s for another group. A node
// that goes out of use (disabled, destroyed, streamed out) is left at the next update.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "ai/planner/planner_types.h"
#include "base/vector.h"

class guard_node;
class npc;
class object;

constexpr int32_t GUARD_POST_ROTATE_MS = 20000;
constexpr int32_t GUARD_GROUP_ROTATE_MS = 150000;
constexpr int32_t GUARD_SECTOR_STEP_MS = 15000;
constexpr int32_t GUARD_SWEEP_MS = 16000;
constexpr int32_t GUARD_SCAN_MIN_MS = 10000;
constexpr int32_t GUARD_SCAN_MAX_MS = 15000;
constexpr int32_t GUARD_AT_POST_COST = 500;
constexpr int32_t GUARD_SCAN_COST = 300;
constexpr int32_t GUARD_ANIMATE_COST = 200;
constexpr int32_t DEFAULT_GUARD_COST = 1000;
constexpr float GUARD_FACING_COS = 0.9659258f;  // 15 degrees
constexpr float GUARD_VARIANT_CHANCE = 0.1f;
constexpr int GUARD_IDLE_ANIMS[5] = {342, 343, 344, 829, 830};
constexpr int8_t GUARD_SECTOR_NONE = -128;

// The sectors of a node run from -left to right: (limit + 30) / 60 each way.
void guard_sector_range(const guard_node* node, int* left, int* right);
// The spot lies within reach (plus the margin) of what the squad defends: 7 m of a human, 10 m of
// another object's box (0 for an area); only squads on defend orders are held to it.
bool guard_spot_in_reach(npc* n, const vector3& spot, float margin);
// The NPC stays alert while guarding: team 3, a raid running, or its alert flag.
bool guard_stays_alert(npc* n);
// Turns the NPC toward its node's sector; false when it already faces it within 15 degrees.
bool guard_face_sector(npc* n, bool reset);
// One 16 s sweep of the gaze, 45 degrees each side of the facing; true when it has ended.
bool guard_sweep(npc* n);
// Looks at a random point ahead every 3 to 5 s.
void guard_look_around(npc* n);
// Someone to watch (true when found), or the turn toward the sector.
bool guard_watch_person(npc* n);
// Plays an idle animation when none runs; true once its time has passed.
bool guard_play_idle(npc* n);
void guard_stop_idle(npc* n, int frames);
// Claims (renews) the node with the sector (GUARD_SECTOR_NONE keeps the current one); true when
// the NPC holds it afterwards.
bool guard_claim(npc* n, guard_node* node, int sector);

class go_to_guard_post_action : public civilian_row_action {
 public:
  go_to_guard_post_action() : civilian_row_action("go_to_guard_post_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class default_guard_action : public civilian_row_action {
 public:
  default_guard_action() : civilian_row_action("default_guard_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class guard_at_post_action : public civilian_row_action {
 public:
  guard_at_post_action() : civilian_row_action("guard_at_post_action") {}
  explicit guard_at_post_action(const char* class_name) : civilian_row_action(class_name) {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;

 protected:
  int enter_at_node(npc* n, const ai_action* previous, bool team_look);
};

class guard_at_post_scan_action : public guard_at_post_action {
 public:
  guard_at_post_scan_action() : guard_at_post_action("guard_at_post_scan_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class guard_at_post_animate_action : public guard_at_post_action {
 public:
  guard_at_post_animate_action() : guard_at_post_action("guard_at_post_animate_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class default_guard_rule : public ai_production_rule {
 public:
  default_guard_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

// A random point on the circle around the object's box, moved onto the mesh (terrain height).
bool guard_pick_point_around(object* o, vector3* out);
