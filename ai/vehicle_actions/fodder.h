#pragma once
// Fodder vehicles: the drivers of squads with fodder orders (kind 9) head along the roads for the
// junction that lies ahead of the player, so that they come at him rather than trail behind; a
// vehicle left far behind has its squad placed ahead of him out of the way. Without the fodder
// drive flag the vehicle stands where it is. "orders_fodder SQUAD [CENTRE]" on the console gives a
// squad such orders, as the mission script's function of that name does.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/vector.h"

class npc;
class object;
class object_path_road;
class object_squad;

constexpr int32_t FODDER_COST = 50;
constexpr float FODDER_SPEED_CAP = 1000.0f;
constexpr float FODDER_CATCH_UP_SQUARED = 2500.0f;  // farther than 50 m from the target
constexpr float FODDER_CATCH_UP_ABOVE = 10.0f;
constexpr float FODDER_CATCH_UP_FACING = 100.0f;
constexpr float FODDER_ROAD_NEAR = 60.0f;
constexpr float FODDER_NEAR_PURSUIT_SQUARED = 100.0f;
constexpr float FODDER_PLAYER_NEAR = 100.0f;
constexpr float FODDER_ROAD_END_NEAR = 4.0f;
constexpr float FODDER_AHEAD_OF_TARGET = 25.0f;
constexpr float FODDER_ARRIVED_SQUARED = 10.0f;
constexpr float FODDER_ARRIVAL = 3.0f;
constexpr int32_t FODDER_REROUTE_MS = 2000;

// The road phases (step_word_a).
constexpr int32_t FODDER_PHASE_TO_LINK = 0;  // heading for the chosen link of the next road
constexpr int32_t FODDER_PHASE_TO_END = 1;   // heading for the end of the current road
constexpr int32_t FODDER_PHASE_CHOOSE = 2;   // choose the next road

// The character's fodder flags, in its vehicle-flag word.
constexpr uint32_t NPC_VF_FODDER_DRIVE = 1u << 30;
constexpr uint32_t NPC_VF_FODDER_FOLLOW_ORDERS_TARGET = 1u << 31;

class fodder_action : public ai_action {
 public:
  fodder_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

// The squad's orders are of kind 9.
bool fodder_orders(const npc* n);
// The catch-up placement: 10 m above the pursuit point, facing horizontally toward the point 100 m
// ahead of the target along its facing.
void fodder_catch_up_transform(const vector3& pursuit, const vector3& target, const vector3& facing, vector3* position,
                               vector3* forward);
// Among the road's junctions to `to` (any road when `to` is null) the one whose node lies ahead of
// the parameter in the travel sign (at least `min_ahead` nodes on) with the smallest distance in
// nodes, skipping nodes within `keep_away` of `away_from` when keep_away > 0; -1 none.
int fodder_pick_junction(const object_path_road* road, const object_path_road* to, float param, float sign,
                         float min_ahead, const vector3& away_from, float keep_away);
// Gives the squad fodder orders around the centre object (its own position, the centre's handle)
// and sets the fodder drive flag on its members; false with a reason.
bool orders_fodder(object_squad* s, object* centre);
bool fodder_console_register();
