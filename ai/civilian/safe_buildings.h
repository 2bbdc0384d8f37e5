#pragma once
// Taking cover under a roof: running into a safe building and on to a hiding spot deep inside it,
// cowering there, and walking into a safehouse to become an ordinary ambient character. The hiding
// spot comes from a search over the building's navpoint links on the shared navpoint heap that
// favours perimeter points far from the entrance and with room; the pick is weighted n..1 over at
// most ten candidates.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"
#include "world/object_handle.h"

class navpoint;
class npc;
class object;
class object_safehouse;

constexpr int32_t SAFE_SPOT_SUSPEND_MS = 30000;
constexpr int32_t SAFE_PATH_SUSPEND_MS = 10000;
constexpr int32_t SAFE_BUILDING_COST_PREFERRED = 1000;
constexpr int32_t SAFE_BUILDING_COST = 21000;
constexpr int32_t HIDE_COST = 200;
constexpr int32_t SAFEHOUSE_COST = 200;
constexpr float HIDE_POINT_NEAR_SQUARED = 0.1225f;  // 0.35 m
constexpr float HIDE_SPOT_REACH_SQUARED = 400.0f;   // 20 m from the start
constexpr float HIDE_SPOT_HEIGHT = 1.5f;
constexpr int HIDE_SPOT_CANDIDATES = 10;
constexpr int HIDE_SPOT_SEEDS = 50;
constexpr float HIDE_SPOT_PATH_SLACK = 20.0f;      // a first visit's cost: the radius plus this
constexpr float SAFEHOUSE_ARRIVED_SQUARED = 9.0f;  // 3 m
constexpr float SAFE_BUILDING_COS = 0.50000184f;   // cos(1.04718): about 60 degrees off straight away
constexpr int32_t SAFEHOUSE_LINES_HOLD_MS = 10000;

// missing: these flags in the human flag words; they live in the NPC's AI record
// (ai_flee_state::refuge_flags). Seeking a safehouse is AI_NF_SAFEHOUSE_SEEKER and being in the
// player's squad the characters' NPC_F0_IN_PLAYER_SQUAD.
constexpr uint8_t AI_REFUGE_NEVER_FLEES = 0x1;
constexpr uint8_t AI_REFUGE_THANKED = 0x4;
constexpr uint8_t AI_REFUGE_AMBIENT_PEDESTRIAN = 0x8;
constexpr uint8_t AI_REFUGE_SPECIAL_ROADS = 0x10;  // may use special roads
bool npc_refuge_flag(const npc* n, uint8_t flag);
void npc_refuge_flag_set(npc* n, uint8_t flag, bool on);

// The entrance navpoint nearest the NPC of the first building of its list 12 that is enterable,
// usable as a refuge and (with a danger) within about 60 degrees of straight away from it.
navpoint* find_safe_building(npc* n, object* danger);
// The building's entrance (kind 11, or 17 once the mesh made its partner) nearest the point that is
// not closed, or null.
navpoint* building_nearest_entrance_navpoint(object* building, const vector3& point);
// The hiding spot reached from an entrance (null from another kind, with the heap held by another
// search, or with no candidate). Draws with the game's random stream.
navpoint* safe_building_find_hide_spot(navpoint* start);
// False while the danger lies within 10 m of the spot, an explosion within 20 m, damage, an
// impact, a combat sound or an unfriendly human within 5 m, or a heavy vehicle within 30 m.
bool safe_spot_clear_of_danger(npc* n, object* danger, const navpoint* spot);
// The weighted pick among n candidates for a draw r in [1, n(n + 1)/2]: the first n times as
// often as the last. -1 for no candidate or a draw out of range.
int hide_spot_weighted_pick(int count, int draw);
// Where the NPC hides at the spot: its position plus its radius times the offset.
vector3 hide_point(const navpoint* spot, const float offset[2]);

class flee_to_safe_building_action : public civilian_row_action {
 public:
  flee_to_safe_building_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class hide_in_safe_building_action : public civilian_row_action {
 public:
  hide_in_safe_building_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class go_into_safehouse_action : public civilian_row_action {
 public:
  go_into_safehouse_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int update(npc* n) override;
};
