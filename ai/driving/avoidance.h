#pragma once
// Obstacle avoidance of AI drivers: a probe box ahead of the vehicle scanned at a speed-dependent
// interval, a memory of up to ten obstacles that count for 500 ms after their last threat test, the
// weight of an object, a sideways push per obstacle from its predicted closest approach, the
// corrected steer target, and yielding to another vehicle with the chain test that refuses a wait
// that would close a deadlock.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class vehicle;
class object;
struct ai_drive_record;

constexpr float AVOID_PROBE_LENGTH = 10.0f;       // the probe box runs -10..+10 along its forward axis
constexpr float AVOID_PROBE_HALF_WIDTH = 5.476f;  // 20 sin(15 degrees) + 0.3
constexpr int32_t AVOID_OBSTACLE_MS = 500;
constexpr int32_t AVOID_SCAN_MIN_MS = 200;
constexpr int32_t AVOID_SCAN_MAX_MS = 1500;
constexpr int AVOID_QUERY_MAX = 32;
constexpr int AVOID_CANDIDATES = 10;
constexpr float AVOID_LIGHT_MASS = 50.0f, AVOID_HEAVY_MASS = 200.0f;
constexpr float AVOID_APPROACH_RANGE = 10.0f;
constexpr float AVOID_APPROACH_SECONDS = 3.0f;
constexpr float AVOID_GAP_MAX = 25.0f;
constexpr float AVOID_PUSH_MAX = 10000.0f;
constexpr float AVOID_FLYER_DROP = 5.0f;        // the flyer's probe reaches this much lower
constexpr float AVOID_FLYER_TOP_ABOVE = 5.0f;   // pieces whose top is this much above the flyer do not lift it
constexpr float AVOID_FLYER_CLEARANCE = 10.0f;  // the height it keeps over a piece's top
constexpr float AVOID_FLYER_GAP_MAX = 4.0f;     // the largest gap at the closest approach that pushes a flyer

// The vehicle's driver is a non-player character, and no driver change is under way.
bool drive_has_npc_driver(const vehicle* v);
// The next scan's delay for a forward speed and a random draw in 1000..1500: draw / speed
// milliseconds clamped to 200..1500 (200 standing or reversing).
int32_t drive_avoid_scan_interval_ms(float forward_speed, float draw);
// An object's weight from its mass: inverse_lerp(mass, 50, 200) clamped to 0..1.
float drive_avoid_mass_weight(float mass);
// Humans and vehicles weigh 1; other objects by their mass, 0 without a physics body.
float avoid_object_weight(object* o);

// One obstacle as the push sees it (horizontal vectors for ground vehicles).
struct avoid_obstacle {
  vector3 centre;
  vector3 velocity;
  float radius = 0.0f;
  float weight = 0.0f;
};
// The vehicle's side of the push: its reference position, velocity, forward axis, half width, the
// steer target, and the point it will be at when the obstacle comes closest (the route point that
// far ahead, from `predict`).
struct avoid_mover {
  vector3 position;
  vector3 velocity;
  vector3 forward;
  float half_width = 0.0f;
  vector3 target;
  float lookahead = 0.0f;
};
using avoid_predict = vector3 (*)(const void* context, float distance);
// The push away from one obstacle: none unless the obstacle comes within 10 m of the vehicle's
// relative path within 3 s at a closing speed of at least 0.01 and lies within a gap of 25 m;
// else weight x side factor x radius x max(closing, 2) / gap (at most 10,000) along the normal of
// the reference direction away from the obstacle.
vector3 drive_avoid_push(const avoid_mover& v, const avoid_obstacle& o, avoid_predict predict, const void* context);

// A flyer's push: the same steps in three dimensions, but only for an obstacle whose centre its
// relative path passes within the obstacle's radius, and none when the gap at that closest
// approach exceeds 4; the push lies across the reference direction, away from the obstacle.
vector3 drive_avoid_push_flyer(const avoid_mover& v, const avoid_obstacle& o, avoid_predict predict,
                               const void* context);

// Whether a vehicle must not wait for `other`: the `yield_to` links from `other` come back to the
// asker, or (with the junction flag) reach a vehicle waiting at the asker's junction. A cycle that
// does not contain the asker counts as a deadlock too: the walk is bounded by `limit` links.
using yield_link = object_handle (*)(object_handle vehicle, int16_t* junction);
bool drive_yield_chain_walk(object_handle asker, int16_t asker_junction, object_handle other, bool same_junction,
                            yield_link link, int limit);
bool drive_yield_chain_test(const vehicle* v, object_handle other, bool same_junction);
// The vehicle waits for `other` for `duration_ms` unless the chain test refuses it or it waits
// longer already; non-player drivers only.
void drive_yield_to(vehicle* v, int32_t duration_ms, object_handle other);

// A flyer's lift over the building pieces under it: at least each top + 10 - the flyer's height
// for the tops less than 5 above the flyer, and never below 0.
float drive_flyer_obstacle_lift(float flyer_height, const float* piece_tops, int count);
// For a flyer: the scan of building pieces under and ahead of it (the probe reaches 5 m lower) and
// its obstacle lift over the remembered ones, kept in the record for the height it flies at.
void drive_avoid_flyer_lift(vehicle* v);

// The scan, the memory and the corrected target: the new steer target (the previous one when no
// obstacle pushes). `keep` names objects not to avoid. A flyer first takes its lift over the
// remembered building pieces and is pushed in three dimensions; it keeps the pushed height.
vector3 drive_avoid_obstacles(vehicle* v, const vector3& previous_target, const object_handle* keep, int keep_count,
                              bool ignore_pedestrians, bool tracked);
