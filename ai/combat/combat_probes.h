#pragma once
// The position probes an NPC runs before it moves a few metres in a fight: whether a step crosses a
// manned turret's or the squad leader's line of fire, whether there is room and floor for it,
// where it may stand, and how an attacking NPC should shift to keep its distance from the target
// and out of its allies' lines of fire. They keep no state between calls.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;

constexpr float PROBE_SWEEP_RADIUS = 0.5f;
constexpr float PROBE_SWEEP_HEIGHT = 0.8f;
constexpr float PROBE_FLOOR_DEPTH = 1.0f;  // below the destination: no floor within 1.8 of the sweep
constexpr float TURRET_FIRE_CLEARANCE = 0.9f;
constexpr float TURRET_FIRE_MIN_STEP = 0.1f;  // a closest approach this early in the step does not count
constexpr float TURRET_FIRE_RANGE_SCALE = 1.25f;
constexpr float LEADER_FIRE_RAISE = 0.95f;
constexpr float LEADER_FIRE_CLEARANCE = 1.5f;
constexpr int SHOOTER_LINES_MAX = 10;
constexpr float STRAFE_QUERY_RADIUS = 10.0f;
constexpr float STRAFE_ALLY_HEIGHT = 1.5f;
constexpr int32_t STRAFE_ALLY_REFIRE_MS = 8000;

// The closest points of the lines through a0-a1 and b0-b1 with their parameters (0 at a0 or b0, 1
// at a1 or b1); false for parallel or degenerate lines.
bool closest_points_of_lines(const vector3& a0, const vector3& a1, const vector3& b0, const vector3& b1, float* s,
                             float* t, vector3* on_a, vector3* on_b);
// Whether the step from-to crosses the fire of a weapon at muzzle M firing along unit F for `reach`
// metres with the cone half-angle: the closest approach must lie past the first tenth of the step
// and ahead of the muzzle within its reach, then within 0.9 of the line or inside the cone.
bool step_crosses_fire_line(const vector3& from, const vector3& to, const vector3& muzzle, const vector3& forward,
                            float reach, float cone_half_angle);
// The same for every usable, operated turret of the NPC's "turret" facts.
bool ai_segment_crosses_turret_fire(npc* n, const vector3& from, const vector3& to);
// The step, raised 0.95, passes within 1.5 of the squad leader's (or followed player's) line of
// fire while the leader's alert timer runs.
bool ai_segment_crosses_leader_fire(npc* n, const vector3& from, const vector3& to);
// The fire-line part of that test: the line of fire from the muzzle toward the aim point over
// `length` against the raised step.
bool step_crosses_leader_line(const vector3& from, const vector3& to, const vector3& muzzle, const vector3& aim,
                              float length);

// True when the NPC may step to `destination`: no turret or leader fire crossed, a clear sphere
// sweep and a floor within 1.8 below the sweep height (written to `ground` when asked).
bool ai_check_step_destination(npc* n, const vector3& destination, vector3* ground);
// TRUE means the point is NOT usable; false fills `standing_point` (when asked) with where the NPC
// would stand.
bool ai_standing_point_blocked(const vector3& point, npc* n, vector3* standing_point);
// The ray from `from` raised by the eye height to the target's chest meets nothing.
bool combat_line_of_fire_from(const npc* n, const vector3& from, float eye_height, const human* target);

// A human's line of fire for the strafe offset: where it aims, when it aims anywhere.
struct shooter_line {
  human* shooter = nullptr;
  vector3 aim_point{0.0f, 0.0f, 0.0f};
  bool has_aim = false;
};
bool shooter_line_get(human* h, shooter_line* out);
vector3 shooter_line_avoidance(const vector3& target, const vector3& npc_position, const shooter_line& record,
                               float radius);
// The correction to the NPC's wanted position against a target too close and the allies' lines of
// fire; false when there is nothing to correct.
bool ai_strafe_offset(vector3* offset, npc* n, const human* target);

// Non-player characters whose world boxes reach into the sphere, through the world's list of
// characters; stops at `max`. The filter (null: every object) gets the user value.
using ai_sphere_filter = bool (*)(object* obj, void* user);
int ai_query_objects_in_sphere(const vector3& centre, float radius, object_handle* out, int max,
                               ai_sphere_filter filter, void* user);

// ---- walk probes and retreat searches ----
struct nav_cell;
constexpr float PROBE_FAN_SPAN_DEGREES = 75.0f;  // the widest pair of the fan
constexpr float PROBE_FAN_JITTER = 0.05f;        // of the span, drawn once per pair
constexpr float PROBE_FAN_SHORTFALL = 0.25f;     // the point stops this short of the reachable end
constexpr float PROBE_ESCAPE_BORDER_REACH = 0.65f;
constexpr float PROBE_BORDER_STEP = 0.1f;  // a border point is moved this far away from the NPC
constexpr int RETREAT_CANDIDATES = 6;
constexpr float BUILDING_RETREAT_DISC_MARGIN = 0.5f;
constexpr int FLEE_VEHICLE_PENALTY_CHANCE = 50;  // uniform 0..99 at most this: the box counts
constexpr float FLEE_START_HEURISTIC = 10000.0f;
constexpr float FLEE_BEHIND_BONUS = 100.0f;
constexpr float FLEE_BOX_CORNER_PENALTY = 40.0f;

// Results of the escape and retreat probes.
enum probe_result : int { PROBE_NONE = 0, PROBE_FOUND = 1, PROBE_FAILED = 2 };

// How far (squared, horizontal) a walk over the foot mesh goes from `start` along `direction` up to
// `reach`; reach squared when it gets there. The end cell goes to `end_cell` when asked.
float nav_probe_walkable_distance(const vector3& start, nav_cell* start_cell, const vector3& direction, float reach,
                                  nav_cell** end_cell);
// The best of seven directions about `direction` (straight first, then pairs at about 12.5, 37.5
// and 75 degrees, each pair jittered once from the seeded generator) by walkable distance; none
// shorter than `walk_step` counts, ties keep the earlier. Fills the direction and a point 0.25 short
// of the reachable end (clamped into its cell, whose handle goes to `cell_handle` when asked).
bool nav_probe_fan(const vector3& start, nav_cell* start_cell, const vector3& direction, float walk_step,
                   float walk_reach, vector3* out_direction, vector3* out_point, uint64_t* cell_handle);
// The fan from the NPC's foot cell (or a border point within 0.65 of it); releases the NPC's own
// navigation detour first. PROBE_NONE without a start, PROBE_FAILED when the fan finds nothing.
int ai_probe_escape_direction(npc* n, const vector3& direction, float walk_step, float walk_reach,
                              vector3* out_direction, vector3* out_point, uint64_t* cell_handle);
// The same from any object's nearest cell (or nearest border point); no detour is released.
int object_probe_escape_direction(object* obj, const vector3& direction, float walk_step, float walk_reach,
                                  vector3* out_direction, vector3* out_point, uint64_t* cell_handle);
// Candidate k of a retreat from the base direction: k = 0 the escape fan, 1..5 a step of
// `walk_step` straight back, 40 degrees and 75 degrees to either side; PROBE_NONE past the last.
int ai_retreat_candidate(npc* n, const vector3& base_direction, int k, float walk_step, float walk_reach,
                         vector3* out_direction, vector3* out_point, uint64_t* cell_handle);
// Inside a building: the navpoint (or link point) to retreat to, over the navpoint the NPC stands
// on and its links, closest to `wanted_direction`.
bool ai_find_building_retreat(npc* n, const vector3& wanted_direction, vector3* out_direction, vector3* out_point,
                              object_handle* navpoint_handle);
// A point on the foot mesh away from the threat: the first cell of a best-first search at least
// `wanted_distance` from the start, else the best-scored cell met; false when none or when it lies
// closer than `min_distance` to the NPC. Runs in the navigation search scratch.
bool ai_find_flee_point(vector3* point, npc* n, human* threat, float min_distance, float wanted_distance);
// The flee search's cell score: away from the threat, behind the NPC, out of the threat vehicle's
// path (the box only when `box_from` is given).
float flee_cell_score(const vector3& cell_point, const npc* n, const vector3& threat_position, const object* box_from,
                      const nav_cell* cell);
