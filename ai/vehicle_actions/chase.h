#pragma once
// Chasing a target in a vehicle. "chase target in vehicle" drives after the target, leads a moving
// target vehicle through the intercept point, drives alongside, rams slow targets by circling back
// and gives up near targets on foot; "chase target hold pos" keeps a vehicle standing while its
// gunner can hit the target; "chase target fixed trt" lines a driver-aimed gun up with the target
// and backs off when too near; "chase target manned trt" keeps a crewed gun at a firing distance,
// orbits standing targets and flanks moving ones; "chs tgt flying trt" flies attack patterns round
// the target. All give bit 51 (chasing its target).

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/vector.h"

class human;
class npc;
class vehicle;
struct ai_drive_record;

constexpr int CHASE_COST = 3000;
constexpr int CHASE_HOLD_COST = 25;
constexpr int32_t CHASE_SUSPEND_MS = 5000;
constexpr float CHASE_GIVE_UP_ON_FOOT_SQUARED = 400.0f;  // an unarmed chase ends 20 m from a walker
constexpr float CHASE_WALKER_NEAR = 20.0f;
constexpr float CHASE_WALKER_STOP_SPEED = 5.0f;
constexpr uint32_t CHASE_DETOUR_FRAMES = 200;
constexpr float CHASE_DETOUR_KEEP_SQUARED = 625.0f;  // a detour is kept while the target is within 25 m
constexpr float CHASE_DETOUR_DISTANCE = 50.0f;
constexpr float CHASE_DETOUR_TRIGGER = 15.0f;
constexpr float CHASE_DETOUR_SLOW = 10.0f;
constexpr float CHASE_DETOUR_CAP = 1000.0f;
constexpr float CHASE_ROAD_NEAR = 60.0f;
constexpr float CHASE_ROADS_BEYOND = 75.0f;
constexpr float CHASE_LEAD_SPEED = 5.0f;  // the chaser aims to be this much faster than its target
constexpr float CHASE_BORDER_HIT_SQUARED = 100.0f;
constexpr float CHASE_ALONGSIDE_NEAR = 10.0f;
constexpr float CHASE_ALONGSIDE_DOT = 0.9f;
constexpr float CHASE_ALONGSIDE_SHIFT = 5.0f;
constexpr float CHASE_CAP_ABOVE_TARGET = 30.0f;
constexpr float CHASE_CAP_ABOVE_WALKER = 10.0f;
constexpr float CHASE_WALKER_CAP_NEAR = 40.0f;
constexpr float CHASE_BRAKE_ZONE_SQUARED = 10000.0f;
constexpr float CHASE_SPEAKER_NEAR_SQUARED = 2500.0f;
constexpr int CHASE_SPEAKER_LINE = 127;  // "veh_spk_viz_chase" of the player persona
constexpr float CHASE_HOLD_TARGET_SPEED_SQUARED = 9.0f;
constexpr float CHASE_HOLD_NEAR_SQUARED = 900.0f;
constexpr float CHASE_HOLD_FAIL_SPEED_SQUARED = 81.0f;  // a hold fails once the target drives off faster than 9
constexpr float CHASE_HOLD_FAR_SQUARED = 810000.0f;     // ... or is beyond 900 m
constexpr int32_t CHASE_HOLD_CHECK_MIN_MS = 1000;
constexpr int32_t CHASE_HOLD_CHECK_MAX_MS = 3500;
constexpr float CHASE_SLOW_TARGET = 5.0f;
constexpr float CHASE_FLANK_NEAR = 40.0f;
constexpr int32_t CHASE_FLANK_MS = 5000;
constexpr float CHASE_FLANK_OFFSET = 20.0f;
constexpr float CHASE_SIDE_AHEAD_DOT = 0.966f;

// The point where a chaser at `chaser` moving at `speed` meets a target at `target` moving with
// `velocity`: the earliest positive time t with |target + velocity t - chaser| = speed t. With
// equal speeds the equation is linear and has one answer or none. False when the chaser cannot
// meet it (the target gets away, or runs parallel at the same speed); the point is always finite.
bool chase_intercept_point(const vector3& chaser, const vector3& target, const vector3& velocity, float speed,
                           vector3* out);

// The flank side rule: true for the target's left. `rel` is the unit vector from the vehicle to the
// target; the axes are the target's right axis and the vehicle's right and forward axes.
bool chase_side_rule_left(const vector3& rel, const vector3& target_right, const vector3& vehicle_right,
                          const vector3& vehicle_forward);
// The flank side kept in the driving record (request bit 5) with its 5 s timer, for the rule's side
// and the distance to the target; true for the left.
bool chase_flank_side(ai_drive_record* r, bool rule_left, float dist);

// Where a driving chaser next to its target vehicle steers: 5 m toward the target's side when
// nearer than 10 m with the forward axes agreeing, else the destination unchanged.
vector3 chase_alongside(const vector3& destination, const vector3& rel, float dist, const vector3& chaser_forward,
                        const vector3& chaser_right, const vector3& target_forward);

// The stand-off ranges of the manned-gun chase: 75/50 against a vehicle or from a tank, else 50/30.
void chase_standoff_ranges(bool target_vehicle, bool tank, float* far, float* near);

// The next attack pattern of the flying chase: a fresh draw (timer unset, or run out after an
// approach or overshoot) is uniform over 0..2 with a heavy gun, 0..3 without; otherwise it moves on
// by 1 or 2 (1..3) so the same pattern never follows itself.
int chase_flying_next_pattern(int current, bool heavy_gun, bool fresh);

// Whether another attacking flyer at `other` blocks the angled-approach candidate on side 0 or 1:
// one at least 10 m away that lies within 10 m of the line from this flyer to the candidate, or a
// nearer one on the candidate's side of this flyer (by its offset along this flyer's right axis).
bool chase_flying_candidate_blocked(const vector3& self, const vector3& self_right, const vector3& candidate,
                                    int candidate_side, const vector3& other);

// The chase target: the scripted target when the character has its assigned-target flag, else
// the human it targets; null when none.
human* chase_target_of(const npc* n);

// The console's chase order: the character chases the target (a character's name or handle, or
// "player") as its assigned target; false with a message when either is missing.
bool npc_chase(const char* chaser, const char* target);
// Registers `npc_chase` (once).
bool chase_console_register();

// The per-run counts for the exit line: chases run by member (in vehicle, hold position, fixed,
// manned, flying) and the loudspeaker lines played.
struct chase_stats {
  int32_t runs[5] = {};
  int32_t speaker_lines = 0;
};
chase_stats& chase_stats_get();

class chase_target_in_vehicle_action : public ai_action {
 public:
  chase_target_in_vehicle_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class chase_target_hold_position_action : public ai_action {
 public:
  chase_target_hold_position_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class chase_target_with_fixed_turret : public ai_action {
 public:
  chase_target_with_fixed_turret();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class chase_target_with_manned_turret : public ai_action {
 public:
  chase_target_with_manned_turret();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class chase_target_with_flying_turret : public ai_action {
 public:
  chase_target_with_flying_turret();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};
