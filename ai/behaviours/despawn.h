#pragma once
// Despawning on foot: once a character is asked to leave (its despawn requested flag), the despawn
// goals pick one of these actions: walk to the despawn object, vanish inside its building, leave
// along the pedestrian network, or walk, retreat or flee away from the player. None reaches the
// despawned bit by itself: each keeps the character moving until the despawn test lets it vanish
// (ai/ai_despawn.h), which removes it from the world after a fade.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"
#include "world/object_handle.h"

class npc;
struct npc_ai_info;

constexpr int32_t DESPAWN_REPLAN_MIN_MS = 2000;
constexpr int32_t DESPAWN_REPLAN_MAX_MS = 3000;
constexpr float DESPAWN_FLIGHT_MIN = 4.0f;
constexpr float DESPAWN_FLIGHT_MAX = 20.0f;
constexpr float DESPAWN_ON_MESH_TOLERANCE = 1.25f;
constexpr float DESPAWN_OBJECT_MARGIN = 2.0f;
constexpr float DESPAWN_BUILDING_PLAYER_MARGIN = 1.25f;
constexpr int32_t DESPAWN_ALERT_KEEP_MS = 1500;
constexpr int32_t DESPAWN_AT_OBJECT_COST = 100;
constexpr int32_t DESPAWN_RETREAT_COST = 200;
constexpr int32_t DESPAWN_PED_NETWORK_COST = 250;
constexpr int32_t DESPAWN_BUILDING_COST = 450;
constexpr int32_t DESPAWN_RETREAT_UNARMED_COST = 3000;
constexpr int32_t DESPAWN_FLEE_COST = 7000;
constexpr float DESPAWN_PED_NETWORK_REACH = 20.0f;  // a pedestrian navpoint this near makes the network usable
// The walk-away's speeds (the human's locomotion requests).
constexpr int DESPAWN_WALK = 1;
constexpr int DESPAWN_RUN = 2;
constexpr int DESPAWN_SPRINT = 3;

// The flight-point search: a point the character can walk to along `direction` between
// `min_distance` and `max_distance` (failing every candidate there, along either side of it), one
// candidate per call (the attempt counter says which). 1 found (into `out`, always finite), 2 this
// candidate failed and another remains (the caller counts the attempt), 0 no candidate is left.
int ai_flee_point_search(const vector3& direction, npc* n, float min_distance, float max_distance, int32_t attempts,
                         vector3* out);

// Asks the character to leave: the despawn requested flag, its deadline (no deadline when negative)
// and its despawn object (none: the walk-away and the other forms); a replan is asked for. False
// for a character without an AI record.
bool ai_request_despawn(npc* n, int32_t deadline_ms, object_handle despawn_object);

// Threatened: the current target is a human.
bool despawn_threatened(const npc* n);
// The walk-away set-up: on a new step the re-plan timer starts, the position is remembered, the
// no-route flag cleared and the attempt counter zeroed.
void despawn_walk_away_setup(npc* n);
// The walk-away routine at a speed (1 walk, 2 run, 3 sprint): 2 while it goes on, 0 without a
// player.
int despawn_walk_away(npc* n, int speed);

// Characters whose removal a despawn action started since start-up, on foot and by vehicle.
int despawns_on_foot();
int despawns_by_vehicle();
// Counts the removal the attempt just started (by the character's seat).
void despawn_count(const npc* n);

// ---- the actions ----
class despawn_at_object_action : public civilian_row_action {
 public:
  despawn_at_object_action() : civilian_row_action("despawn_at_object_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class building_despawn_action : public civilian_row_action {
 public:
  building_despawn_action() : civilian_row_action("building_despawn_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class despawn_ped_network_action : public civilian_row_action {
 public:
  despawn_ped_network_action() : civilian_row_action("despawn_ped_network_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class default_despawn_action : public civilian_row_action {
 public:
  default_despawn_action() : civilian_row_action("default_despawn_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class retreat_despawn_action : public civilian_row_action {
 public:
  retreat_despawn_action() : civilian_row_action("retreat_despawn_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class retreat_unarmed_despawn_action : public civilian_row_action {
 public:
  retreat_unarmed_despawn_action() : civilian_row_action("retreat_unarmed_despawn_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class flee_despawn_action : public civilian_row_action {
 public:
  flee_despawn_action() : civilian_row_action("flee_despawn_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};
