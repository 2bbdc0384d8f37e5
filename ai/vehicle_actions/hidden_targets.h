#pragma once
// Vehicles against targets that hid in buildings: "acquire vis vehicle" drives or flies round the
// building that hides the target until the target is seen again, "pwn in tank" has a tank shell
// the hiding place and then random pieces of the building until the target shows, and "smash
// building" is registered with its conditions but never planned. The first two give bit 23 (has a
// current target).

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/vector.h"

class npc;
class object;
struct zvk_destroyable_shape;

constexpr int ACQUIRE_VISUAL_COST = 100;
constexpr int PWN_IN_TANK_COST = 99;
constexpr int32_t HIDDEN_SUSPEND_MS = 5000;
constexpr float HIDING_BUILDING_RADIUS = 30.0f;
constexpr float HIDING_BUILDING_NEAR_SQUARED = 100.0f;
constexpr float ACQUIRE_CORNER_GROWTH = 10.0f;
constexpr float ACQUIRE_CORNER_STOP = 5.0f;            // a raycast stopping farther than this accepts its corner
constexpr float ACQUIRE_CORNER_NEAR_SQUARED = 100.0f;  // a corner within 10 m is passed for the next one
constexpr float ACQUIRE_FAR_SQUARED = 2500.0f;         // beyond 50 m of the building the corners are used
constexpr float ACQUIRE_STAND_OFF = 40.0f;
constexpr float ACQUIRE_KEEP_SQUARED = 100.0f;
constexpr float ACQUIRE_SPEED_CAP = 10.0f;
constexpr float ACQUIRE_FLYER_SPEED_CAP = 20.0f;
constexpr int32_t PWN_GIVE_UP_MS = 120000;
constexpr int32_t PWN_FIRST_PHASE_MS = 10000;
constexpr int32_t PWN_AIM_MS = 3000;
constexpr float PWN_FIRING_DISTANCE = 50.0f;
constexpr float PWN_STAND_MIN_SQUARED = 400.0f;
constexpr float PWN_STAND_MAX_SQUARED = 10000.0f;
constexpr float PWN_SPEED_CAP = 10.0f;
constexpr float PWN_PIECE_ABOVE_GROUND = 0.5f;

// The building hiding a target last known at the point: among the building movers within 30 m, the
// one whose box holds the point, else the one whose box is nearest (squared box distance below
// 100); null when none.
object* hiding_building(const vector3& last_known);

// The corner of the building's grown box to drive to next. `accepted` marks the corners the mesh
// reaches. The accepted corner nearest the vehicle (any corner when none is accepted); when it lies
// within 10 m, the next corner round the box in the direction of `orbit_side` (1 forward, 0 back),
// skipping rejected corners when some are accepted.
int acquire_pick_corner(const vector3 corners[4], const bool accepted[4], const vector3& vehicle, int orbit_side);

// The piece a shelling tank aims at next: a random index in [0, count - 1]; -1 when the building
// has no pieces left.
int pwn_piece_index(int piece_count);
// The world position of the piece `steps` links along the building's piece ring from its head
// (stopping at the ring's end); false when the shape holds no piece.
bool pwn_piece_position(const zvk_destroyable_shape* shape, const object* building, int steps, vector3* out);

// The weapon a tank shells the hiding building with: 0 the primary weapon, 1 the secondary one on
// an allied building of chunk value 2 or more, -1 gives up (an artillery tank has no secondary
// weapon to spare a friendly building with).
int pwn_weapon_choice(bool allied, int chunk_value, bool artillery);

// The buildings shelled this run, for the exit line.
int32_t& pwn_buildings_shelled();

class acquire_visual_in_vehicle_action : public ai_action {
 public:
  acquire_visual_in_vehicle_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class pwn_in_tank_action : public ai_action {
 public:
  pwn_in_tank_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

// Registered with its conditions but never part of a plan: its cost always vetoes, and were it run
// its enter and update would fail at once.
class smash_building_action : public ai_action {
 public:
  smash_building_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};
