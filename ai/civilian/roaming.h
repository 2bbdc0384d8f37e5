#pragma once
// Looking for trouble and roaming: armed idlers stroll along the pedestrian navpoints, a companion
// tags along behind one who strolls, and a driver cruises the roads and honks at what blocks it.
// The stroll and the cruise are shared with the pedestrians and the ambient traffic.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/records/roam_state.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
class vehicle;
struct npc_ai_info;

constexpr float ROAM_REGION_HALF_SIZE = 30.0f;
constexpr float ROAM_ROUTE_KEEP_DISTANCE = 15.0f;
constexpr float ROAM_AT_TARGET_SQUARED = 1.5625f;  // 1.25 m
constexpr float ROAM_LEADER_KEEP_SQUARED = 225.0f;
constexpr float ROAM_LEADER_FIND_SQUARED = 56.25f;
constexpr float ROAM_ROAD_SEARCH_RADIUS = 50.0f;
constexpr float ROAM_VEHICLE_ROAD_RADIUS = 100.0f;
constexpr float ROAM_JOIN_ROAD_SQUARED = 225.0f;
constexpr int ROAM_CANDIDATES_MAX = 32;
constexpr float ROAM_DRIVE_NODE_SQUARED = 400.0f;
constexpr float ROAM_ARRIVAL_RADIUS = 10.0f;
constexpr float ROAM_SHOUT_PLAYER_SPEED = 5.0f;
constexpr float ROAM_SCARE_COS = 0.70710678f;  // 45 degrees
constexpr int ROAM_SCARED_MAX = 100;
constexpr float ROAM_FOLLOW_DISTANCE = 2.5f;
constexpr int32_t ROAM_COST_ON_FOOT = 2000;
constexpr int32_t ROAM_COST_FOLLOW = 1900;
constexpr int32_t ROAM_COST_VEHICLE = 1000;
constexpr int ROAM_LINE_VEHICLE_STUCK = 28;  // "amb_veh_stuck"

// The NPC flag bits roaming sets (word 0): a pedestrian honked at takes one of the two reply marks,
// which its reaction reads to choose its line (the ambient-pedestrian bit is vehicle_use.h's).
constexpr uint32_t NPC_F0_HONK_REPLY_A = 1u << 16;
constexpr uint32_t NPC_F0_HONK_REPLY_B = 1u << 17;

bool npc_is_ambient_pedestrian(const npc* n);
// 0 none, 1 reply mark a, 2 reply mark b.
int npc_honk_reply(const npc* n);

// ---- on-foot stroll ----
bool roam_region_near(const npc* n);
// A new pedestrian route of the style (ai/population/ped_routes.h) unless the walker is still on
// the first leg of the one it has.
bool roam_route_begin(npc* n, int kind);
// The next navpoint of the route (moved to its movement target), or null.
object* roam_next_point(npc* n);
bool roam_on_foot_step(npc* n, int pace, int kind);
// The earliest NPC before `n` in the world's storage that may lead it (allied, alive, strolling,
// within 15 m when it is the one `n` follows already, else 7.5 m); null when none.
npc* roam_find_leader(npc* n);

// ---- car cruise ----
bool roam_point_allowed(const npc* n, const vector3& point);
bool roam_road_destination_pick(npc* n);
bool roam_car_step(npc* n, vehicle* car);
void roam_horn_step(npc* n, bool active);
void roam_scare_pedestrians(npc* n);
bool roam_may_shout_at_blocker(object* blocking_car, human* blocking_human);

// The horn schedule: what to do now given the timer and whether the horn sounds. Arms or unsets
// the timer as it decides.
enum roam_horn_command { ROAM_HORN_NOTHING, ROAM_HORN_HONK, ROAM_HORN_STOP };
roam_horn_command roam_horn_schedule(timestamp* timer, bool sounding);
// The shout at a player who blocks: never from his own car faster than 5; below morale 0.4
// always, above 0.8 never, between a chance that falls linearly from 1 to 0.
bool roam_shout_at_player(bool in_own_car, float car_speed, float morale);

// The end of a road a cruise drives to when no link will do: 0 the first node, 1 the last, -1
// none. The first when it is allowed, the road is two-way and the last is refused or lies nearer
// to the car (squared distances), so a car standing at one end drives on to the other.
int roam_road_end_pick(bool first_allowed, bool last_allowed, bool two_way, float first_distance_sq,
                       float last_distance_sq);

// Which of the pedestrians the horn startles: in front of the car (within 45 degrees of its
// heading), within the reach and on a road. Fills `out` with their indices (at most ROAM_SCARED_MAX)
// and answers their count; `ahead` gets the index of the one most directly ahead (-1 none).
struct roam_pedestrian {
  vector3 position;
  bool on_road = false;
};
int roam_scare_select(const vector3& car, const vector3& forward, float reach, const roam_pedestrian* peds, int count,
                      int* out, int* ahead);

// ---- the actions ----
class look_for_trouble_on_foot_action : public civilian_row_action {
 public:
  look_for_trouble_on_foot_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class look_for_trouble_follow_action : public civilian_row_action {
 public:
  look_for_trouble_follow_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class look_for_trouble_in_vehicle_action : public civilian_row_action {
 public:
  look_for_trouble_in_vehicle_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
