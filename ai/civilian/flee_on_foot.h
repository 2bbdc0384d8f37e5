#pragma once
// Fleeing on foot: away from the threat in legs of 2000 to 2500 ms over the retreat candidates,
// out of the building the NPC stands in through its exit navpoint, into a cover node that shields
// it from the danger and down behind it, and back to the human it protects. Also the three steps
// the flights share (watchful posture, re-arm the weapon, catch-breath push).

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"
#include "world/object_handle.h"

class cover_node;
class navpoint;
class npc;
class object;
struct ai_awareness_entry;
struct ai_plan_node;

constexpr int32_t FLEE_LEG_MIN_MS = 2000;
constexpr int32_t FLEE_LEG_MAX_MS = 2500;
constexpr int32_t FLEE_COWER_LEG_MIN_MS = 2000;
constexpr int32_t FLEE_COWER_LEG_MAX_MS = 4000;
constexpr int32_t FLEE_SUSPEND_MS = 5000;
constexpr int32_t DEFENSIVE_COVER_SUSPEND_MS = 30000;
constexpr float FLEE_STEP = 2.0f;
constexpr float FLEE_REACH = 20.0f;
constexpr float FLEE_DEAD_BUILDING_REACH = 17.5f;  // 15 + 2.5
constexpr float FLEE_BUILDING_REACH = 2.6f;        // 0.1 + 2.5
constexpr int32_t FLEE_BUILDING_COST = 2600;
constexpr float DEFENSIVE_COVER_MIN_DISTANCE = 15.0f;
constexpr float DEFENSIVE_COVER_RADIUS = 25.0f;
constexpr int DEFENSIVE_COVER_NODES_MAX = 20;
constexpr float DEFENSIVE_COVER_STEP = 0.45f;  // the step point lies this far in front of the node
constexpr float DEFENSIVE_COVER_AT_NODE_SQUARED = 0.0625f;
constexpr int32_t DEFENSIVE_COVER_COST_PREFERRED = 1001;
constexpr int32_t DEFENSIVE_COVER_COST = 21001;
constexpr int32_t DEFENSIVE_COVER_BLOCK_MS = 10000;
constexpr float FALL_BACK_NEAR_SQUARED = 6.25f;
constexpr float FALL_BACK_STOP_SQUARED = 3.0625f;

// ---- the shared steps ----
// Relaxed, no alert, and looking at the current target when it resolves.
void ai_watchful_posture(npc* n);
// A VIZ soldier with empty hands takes its previous inventory entry again.
void ai_rearm_weapon(npc* n);
// Pushes the catch-breath time 1500 to 3000 ms ahead while the NPC keeps running.
void ai_catch_breath_push(npc* n);
// The human's look target cleared (zero point, no hold time).
void ai_clear_look_target(npc* n);

// The heavy-vehicle filter over a list-13 entry's flags (flags 5 and 10, one of 12 and 19, not 6).
bool heavy_vehicle_entry(uint32_t entry_flags);

// ---- the threat and the way out ----
// 0 no threat (an entry whose object is gone is forgotten), 1 no need to flee, 2 flee from `point`
// along the horizontal `away`; `threat` is the current target's object.
int flee_threat_point(npc* n, vector3* point, vector3* away, object** threat);
// The building rule of flee_threat_point: 2 while the squared box distance lies within the
// building's reach (17.5 m for a destroyed one, 2.6 m otherwise), else 1.
int flee_building_rule(bool dead, float box_distance_squared);
// The soldier rule: a soldier does not run from a projectile whose entry lacks flag 12.
bool flee_ignores_projectile(bool civilian, bool projectile, uint32_t entry_flags);
// The exit a later step of the plan already walks to, else the building's nearest exit.
navpoint* building_exit_navpoint(const ai_plan_node* node, npc* n, object* building);

// ---- defensive cover ----
struct defensive_cover_filter_record {
  npc* n = nullptr;
  ai_awareness_entry* entry = nullptr;
  object* danger = nullptr;
  vector3 box_min{0.0f, 0.0f, 0.0f};
  vector3 box_max{0.0f, 0.0f, 0.0f};
  vector3 threat_point{0.0f, 0.0f, 0.0f};
  float min_distance_squared = 0.0f;
};
bool defensive_cover_filter(cover_node* node, const defensive_cover_filter_record& record);
// The nearest node within `radius` (of at most 20 that pass the filter) at least 60 degrees off
// the direction to the danger; the NPC's own node first when it passes.
cover_node* find_defensive_cover_node(npc* n, ai_awareness_entry* entry, object* danger, float min_distance,
                                      float radius);
bool defensive_cover_still_safe(npc* n, object* danger, cover_node* node);
// Where the NPC stands at the node: the node, or 0.45 m from its front point toward it.
vector3 defensive_cover_step_point(const cover_node* node);

// ---- the actions ----
class flee_action : public civilian_row_action {
 public:
  flee_action();
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class flee_building_action : public civilian_row_action {
 public:
  flee_building_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class flee_to_defensive_cover_action : public civilian_row_action {
 public:
  flee_to_defensive_cover_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class take_defensive_cover_action : public civilian_row_action {
 public:
  take_defensive_cover_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class fall_back_to_human_action : public civilian_row_action {
 public:
  fall_back_to_human_action();
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
