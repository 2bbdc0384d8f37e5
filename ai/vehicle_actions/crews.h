#pragma once
// Crews of vehicle guns and flyers: "man turret" works the turret at the character's seat and
// leaves it once it is useless (2 s later, at once when it has gone unused for 3 s), locking it
// against AI gunners for the tweak's seconds; "drive for manned turret" holds the vehicle still
// while another gunner works it; "man flyer action" climbs a flyer clear of the terrain and
// "loiter flyer action" hovers it around the point where the step began until the character has
// something to engage.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/vector.h"

// What the crew, passenger and recovery steps did in the run, for the exit line: turrets left as
// useless, flyers lifted clear, drop-offs finished, vehicles back on the mesh or pulled off the road.
struct vehicle_crew_stats {
  int32_t turret_shifts = 0;
  int32_t flyer_takeoffs = 0;
  int32_t drop_offs = 0;
  int32_t recoveries = 0;
};
vehicle_crew_stats& vehicle_crew_stats_get();

class npc;
class object;
class player;
class turret;
class vehicle;

constexpr int32_t MAN_TURRET_COST = 105;
constexpr int32_t DRIVE_FOR_TURRET_COST = 55;
constexpr int32_t MAN_TURRET_LEAVE_MS = 2000;
constexpr int32_t MAN_TURRET_UNUSED_MS = 3000;
constexpr int32_t MAN_TURRET_SUSPEND_MS = 10000;
constexpr int32_t MAN_TURRET_ENGAGE_SUSPEND_MS = 5000;
constexpr float MAN_TURRET_MUZZLE_MARGIN = 2.0f;
constexpr float MAN_TURRET_BODY_MARGIN = 1.0f;
constexpr float MAN_FLYER_CLEAR_HEIGHT = 12.0f;
constexpr float MAN_FLYER_CLIMB_SPEED = 5.0f;
constexpr int32_t LOITER_MIN_MS = 5000;
constexpr int32_t LOITER_MAX_MS = 15000;
constexpr float LOITER_MIN_DISTANCE = 5.0f;
constexpr float LOITER_MAX_DISTANCE = 10.0f;
constexpr float LOITER_ABOVE_TERRAIN = 20.0f;
constexpr int LOITER_DONE_AWARENESS_LIST = 4;

class man_turret_in_vehicle_action : public ai_action {
 public:
  man_turret_in_vehicle_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class drive_for_manned_turret_action : public ai_action {
 public:
  drive_for_manned_turret_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class man_flyer_action : public ai_action {
 public:
  man_flyer_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class loiter_flyer_action : public ai_action {
 public:
  loiter_flyer_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

// The gunner's leave test: whether it leaves its turret, and whether at once.
struct man_turret_leave {
  bool leave = false;
  bool at_once = false;
};
man_turret_leave man_turret_leave_test(npc* n, vehicle* v);
// The turret the character operates when it still works for a gunner: streamed in, alive, open to
// NPCs, with a primary weapon holding rounds; null otherwise (a destroyed or streamed-out turret).
turret* man_turret_working_turret(const npc* n);

// The climb of a flyer not yet clear: its forward axis with the vertical part replaced by 5,
// normalised and scaled by 5 m/s.
vector3 man_flyer_climb_velocity(const vector3& forward);
// A drift point: `distance` from the centre along the heading (radians, in the horizontal plane),
// `above` over the terrain height there.
vector3 loiter_drift_point(const vector3& centre, float heading, float distance, float terrain_y, float above);
// The player is alive, hangs on an action node (object type 28) in action state 15, and the node
// belongs to the flyer (any flyer when none is given).
bool player_attached_to_flyer(const player* p, const object* flyer);
