#pragma once
// The everyday life of the pedestrians: the goals "ped wander", "ped action" and "ped panicked",
// the stroll cycle of walking and pausing, the idle animations and the cough, following the
// player, the panicked run, stepping off the road for a horn and walking back to a squad's
// orders. A program-wide timer and a list of recent performers spread the little scenes over the
// crowd.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"
#include "world/object_handle.h"

class npc;
struct npc_ai_info;

constexpr int PEDESTRIAN_RECENT_ACTORS = 16;
constexpr int PEDESTRIAN_WANDER_PRIORITY = 80;
constexpr int PEDESTRIAN_ACTION_PRIORITY = 90;
constexpr int PEDESTRIAN_PANIC_PRIORITY = 5950;
constexpr int PEDESTRIAN_PANIC_CALM_PRIORITY = 120;
constexpr int PEDESTRIAN_PANIC_PROP_PRIORITY = 105;
constexpr int MISSION_FLAGS_PANIC = 6;  // a running mission with this flags word panics the crowd
constexpr int AMBIENT_IDLE_SLOT = 1015;
constexpr int VOICE_LINE_HONK_REPLY_DEFAULT = 52;  // "amb_pat_civ_req_move_res_civ_def"
constexpr int VOICE_LINE_HONK_REPLY_SUB = 53;      // "amb_pat_civ_req_move_res_civ_sub"

// ---- program-wide state ----
// Empties the recent actors and unsets the pedestrian action timer (a level start: the first
// actors of a run, and NPCs that reuse their handles, are not shut out for good).
void pedestrian_state_reset();
// The handle is among the recent actors (entries that no longer name a living NPC are dropped).
bool pedestrian_recent_actor(object_handle handle);
// Records the handle as the Part's list does: a full list gives up its last entry.
void pedestrian_recent_actor_add(object_handle handle);
bool pedestrian_action_timer_running();

// ---- shared tests ----
// The NPC stands on a road.
bool pedestrian_on_road(const npc* n);
// The pause is available: never on a road; *paused* while the stroll timer runs, or not *paused*
// once it has run out.
bool pedestrian_pause_due(npc* n);
// An air strike runs, the alert level is 3 or more, or 1 or more with a panicking mission.
bool ambient_panic_conditions();
// Halves the NPC's thinks: when the handle's lowest bit equals the frame counter's parity the next
// think is skipped.
void pedestrian_think_halving(npc* n, uint32_t frame_count);
// The NPC belongs to the ambient pedestrian population.
bool pedestrian_is_ambient(const npc* n);
// The NPC follows the player or a squad leader.
bool pedestrian_has_leader(const npc* n);

// ---- the goals (installed in their slots by pedestrian_goals_install) ----
int pedestrian_wander_evaluate(npc* n);
int pedestrian_action_evaluate(npc* n);
bool pedestrian_action_before_planning(npc* n);
void pedestrian_action_plan_found(npc* n);
int pedestrian_panicked_evaluate(npc* n);
bool pedestrian_goals_install();

// ---- the actions ----
class pedestrian_wander_action : public civilian_row_action {
 public:
  pedestrian_wander_action() : civilian_row_action("pedestrian_wander_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class pedestrian_pause_action : public civilian_row_action {
 public:
  pedestrian_pause_action() : civilian_row_action("pedestrian_pause_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class pedestrian_anim_action : public civilian_row_action {
 public:
  pedestrian_anim_action() : civilian_row_action("pedestrian_anim_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class ambient_cough_action : public civilian_row_action {
 public:
  ambient_cough_action() : civilian_row_action("ambient_cough_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class pedestrian_follow_player_action : public civilian_row_action {
 public:
  pedestrian_follow_player_action() : civilian_row_action("pedestrian_follow_player_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class wander_panicked_action : public civilian_row_action {
 public:
  wander_panicked_action() : civilian_row_action("wander_panicked_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class reaction_to_honk : public civilian_row_action {
 public:
  reaction_to_honk() : civilian_row_action("reaction_to_honk") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class return_to_orders_action : public civilian_row_action {
 public:
  return_to_orders_action() : civilian_row_action("return_to_orders_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

// The side point of the road the honked-at NPC steps to (false: no road under it or a degenerate
// side direction).
bool honk_side_point(const npc* n, vector3* out);
// The side point from the road's nearest point, tangent and half-width there: 1 m beyond the edge
// on the side the NPC faces, else the other side (false for a zero tangent).
bool honk_side_choice(const vector3& nearest, const vector3& tangent, float half_width, const vector3& position,
                      const vector3& forward, vector3* out);
