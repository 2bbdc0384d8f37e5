/*
 * Keeps one global snapshot of the camera and the player and answers from it where ambient
 * pedestrians and cars may appear or vanish. ambient_viewer_update gathers the values and
 * ambient_viewer_take derives speed, direction and look-ahead distances from them. The public
 * tests pass the distances of their kind to the shared spawn_ok and despawn_ok, which work on the
 * terms computed by terms_of. Answers are only as fresh as the last snapshot.
 */
#include "ai/population/ambient_viewer.h"

#include <cfloat>
#include <cmath>

#include "camera/camera_controller.h"
#include "characters/human.h"
#include "characters/human_locomotion.h"
#include "vehicles/vehicle.h"
#include "world/object.h"
#include "world/player_services.h"
#include "world/world.h"

namespace {

// Until the first snapshot the far limits must not exclude anything. With the struct's default of
// 0, nearly every point would be too far to spawn at and free to despawn.
ambient_viewer reset_state() {
  ambient_viewer v;
  v.ped_far_sq = FLT_MAX;
  v.veh_far_sq = FLT_MAX;
  return v;
}

ambient_viewer g_viewer = reset_state();
const float G_CONE_COS = std::cos(AMBIENT_CONE_ANGLE);

// The kind's look-ahead values of the snapshot.
struct ahead_values {
  float ahead;
  float ahead_far;
  float far_sq;
};

ahead_values ped_values() { return {g_viewer.ped_ahead, g_viewer.ped_ahead_far, g_viewer.ped_far_sq}; }
ahead_values veh_values() { return {g_viewer.veh_ahead, g_viewer.veh_ahead_far, g_viewer.veh_far_sq}; }

// The angle between the direction and (p - from) is under the cone's half angle.
bool in_cone(const vector3& direction, const vector3& from, const vector3& p) {
  const vector3 d = p - from;
  const float length = vector3_length(d);
  if (!(length > 0.0f)) return false;
  // Multiplying by both lengths avoids normalising. For direction (0, 0, 1), an offset of (30, 0,
  // 40) gives 40 against about 35.4 and is inside; (40, 0, 30) gives 30 and is outside.
  return vector3_dot(direction, d) > G_CONE_COS * length * vector3_length(direction);
}

// The common terms of the tests for one point.
struct point_terms {
  float d_player;
  float d_player_sq;
  float d_camera;
  bool in_view;
  bool ahead;
};

point_terms terms_of(const vector3& p) {
  point_terms t;
  t.d_player_sq = vector3_distance_squared(p, g_viewer.player_position);
  t.d_player = std::sqrt(t.d_player_sq);
  t.d_camera = vector3_distance(p, g_viewer.camera_position);
  t.in_view = in_cone(g_viewer.camera_orientation.forward, g_viewer.camera_position, p);
  // While the player stands, motion_direction is just the camera's forward direction, so nothing
  // may count as ahead.
  t.ahead = !g_viewer.stationary && in_cone(g_viewer.motion_direction, g_viewer.player_position, p);
  return t;
}

bool zone_ready(const vector3& p) { return zone_is_loaded_at(&world_main(), p); }

bool in_band(const ambient_distances& k, float d_camera) { return k.band_near < d_camera && d_camera < k.band_far; }

bool spawn_ok(const vector3& p, const ambient_distances& k, const ahead_values& a) {
  if (!zone_ready(p)) return false;
  const point_terms t = terms_of(p);
  if (t.d_player < k.player_min || t.d_player_sq > a.far_sq) return false;
  if (t.d_camera < k.camera_min) return false;
  // The look-ahead grows with speed: for cars 8 s of travel reaches 100 m at 12.5 m/s. It keeps
  // its last moving value while the player stands, but ahead is false then, so a point in view
  // ends at the band test either way.
  const bool fast = a.ahead >= k.fast_ahead;
  if (t.in_view && !fast) return in_band(k, t.d_camera);
  // For a car with the player at 20 m/s, this allows 160 to 260 m ahead, in place of the fixed
  // band.
  if (t.ahead) return a.ahead < t.d_player && t.d_player < a.ahead_far;
  return t.in_view ? in_band(k, t.d_camera) : t.d_player < k.outside_max;
}

// Mirrors spawn_ok with the comparisons turned round, so for one kind and one snapshot a point
// never passes both tests. A zone that is not loaded gives true here and false there.
bool despawn_ok(const vector3& p, const ambient_distances& k, const ahead_values& a) {
  if (!zone_ready(p)) return true;
  const point_terms t = terms_of(p);
  if (t.d_player_sq > a.far_sq) return true;
  if (t.d_camera < k.camera_min) return false;
  const bool fast = a.ahead >= k.fast_ahead;
  if (t.in_view && !fast) return t.d_camera > k.band_far;
  if (t.ahead) return t.d_player > a.ahead_far;
  return t.in_view ? t.d_camera > k.band_far : t.d_player > k.outside_max;
}

vector3 player_velocity(const object* player) {
  vector3 v{0.0f, 0.0f, 0.0f};
  if (vehicle* car = vehicle_from_handle(local_player_vehicle_handle())) {
    vehicle_get_chassis_velocity(car, &v);
    return v;
  }
  if (const human* h = human_from_handle(player->handle)) human_get_body_velocity(h, &v);
  return v;
}

}  // namespace

const ambient_viewer& ambient_viewer_get() { return g_viewer; }

void ambient_viewer_reset() { g_viewer = reset_state(); }

void ambient_viewer_take(int camera_mode, const vector3& camera_position, const matrix33& camera_orientation,
                         const vector3& player_position, const vector3& player_velocity) {
  ambient_viewer& v = g_viewer;
  if (camera_mode != AMBIENT_CAMERA_MODE_KEPT) {
    v.camera_position = camera_position;
    v.camera_orientation = camera_orientation;
  }
  v.player_position = player_position;
  v.player_velocity = player_velocity;
  v.player_speed = vector3_length(player_velocity);
  const bool zero = player_velocity.x == 0.0f && player_velocity.y == 0.0f && player_velocity.z == 0.0f;
  if (v.player_speed < AMBIENT_STATIONARY_SPEED || zero) {
    v.stationary = true;
    v.ped_far_sq = AMBIENT_PED_DISTANCES.stationary_far * AMBIENT_PED_DISTANCES.stationary_far;
    v.veh_far_sq = AMBIENT_VEH_DISTANCES.stationary_far * AMBIENT_VEH_DISTANCES.stationary_far;
    v.motion_direction = v.camera_orientation.forward;
    // Leaves the look-ahead distances as they were; the far limits above no longer depend on them.
    return;
  }
  v.stationary = false;
  // The speed is at least 5 here, so the division is defined.
  v.motion_direction = player_velocity * (1.0f / v.player_speed);
  v.ped_ahead = AMBIENT_PED_AHEAD_TIME * v.player_speed;
  v.ped_ahead_far = v.ped_ahead + AMBIENT_AHEAD_EXTRA;
  v.veh_ahead = AMBIENT_VEH_AHEAD_TIME * v.player_speed;
  v.veh_ahead_far = v.veh_ahead + AMBIENT_AHEAD_EXTRA;
  v.ped_ahead_sq = v.ped_ahead * v.ped_ahead;
  v.ped_ahead_far_sq = v.ped_ahead_far * v.ped_ahead_far;
  v.veh_ahead_sq = v.veh_ahead * v.veh_ahead;
  v.veh_ahead_far_sq = v.veh_ahead_far * v.veh_ahead_far;
  const float ped_far = AMBIENT_PED_DISTANCES.stationary_far;
  const float veh_far = AMBIENT_VEH_DISTANCES.stationary_far;
  // The larger limit wins: for cars, 10 m/s gives 180 m ahead and the fixed 200 m stays, while 20
  // m/s raises it to 260 m.
  v.ped_far_sq = std::fmax(v.ped_ahead_far_sq, ped_far * ped_far);
  v.veh_far_sq = std::fmax(v.veh_ahead_far_sq, veh_far * veh_far);
}

void ambient_viewer_update() {
  const camera_controller& c = camera_record();
  const object* player = object_from_handle(local_player_handle());
  // Without a player object the last position is kept and the velocity is zero, so the snapshot
  // counts as stationary.
  const vector3 position = player ? player->position : g_viewer.player_position;
  const vector3 velocity = player ? player_velocity(player) : vector3{0.0f, 0.0f, 0.0f};
  ambient_viewer_take(c.mode, c.position, c.orientation, position, velocity);
}

bool ambient_ped_spawn_ok(const vector3& point) { return spawn_ok(point, AMBIENT_PED_DISTANCES, ped_values()); }
bool ambient_veh_spawn_ok(const vector3& point) { return spawn_ok(point, AMBIENT_VEH_DISTANCES, veh_values()); }
bool ambient_ped_despawn_ok(const vector3& point) { return despawn_ok(point, AMBIENT_PED_DISTANCES, ped_values()); }
bool ambient_veh_despawn_ok(const vector3& point) { return despawn_ok(point, AMBIENT_VEH_DISTANCES, veh_values()); }

// Not the opposite of the despawn test: with a slow player, a car in view 80 m from the camera is
// near, but at 150 m it is neither near nor free to despawn.
bool ambient_veh_near(const vector3& point) {
  if (!zone_ready(point)) return false;
  const point_terms t = terms_of(point);
  const ambient_distances& k = AMBIENT_VEH_DISTANCES;
  if (t.d_player < k.player_min || t.d_camera < k.camera_min) return true;
  if (t.in_view && g_viewer.veh_ahead < k.fast_ahead) return t.d_camera < k.band_near;
  if (t.ahead) return t.d_player < g_viewer.veh_ahead;
  return t.in_view ? t.d_camera < k.band_near : t.d_player < k.outside_max;
}
