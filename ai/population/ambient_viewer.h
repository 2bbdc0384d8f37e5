#pragma once
// The viewer of the ambient population: one snapshot of the camera and the player taken every
// frame, and the tests against it that say where an ambient pedestrian or car may appear or vanish
// unseen and whether a car counts as near. Pedestrians and cars differ only in their distances.
// Every test first asks whether the zone at the point is fully loaded.

#include "base/matrix.h"
#include "base/vector.h"

struct ambient_viewer {
  vector3 camera_position{0.0f, 0.0f, 0.0f};
  matrix33 camera_orientation;
  vector3 player_position{0.0f, 0.0f, 0.0f};
  vector3 player_velocity{0.0f, 0.0f, 1.0f};
  float player_speed = 0.0f;
  bool stationary = true;
  // The way the player moves (the camera's forward direction while he stands).
  vector3 motion_direction{0.0f, 0.0f, 1.0f};
  float ped_ahead = 20.0f;
  float ped_ahead_far = 120.0f;
  float veh_ahead = 60.0f;
  float veh_ahead_far = 260.0f;
  float ped_ahead_sq = 400.0f;
  float ped_ahead_far_sq = 14400.0f;
  float veh_ahead_sq = 3600.0f;
  float veh_ahead_far_sq = 67600.0f;
  float ped_far_sq = 0.0f;
  float veh_far_sq = 0.0f;
};

// The distances of one kind (metres).
struct ambient_distances {
  float player_min;  // no spawn nearer to the player
  float camera_min;  // nor to the camera (and no despawn)
  float band_near;   // the view-cone band
  float band_far;
  float outside_max;  // outside the cone, from the player
  float stationary_far;
  float fast_ahead;  // the look-ahead from which the player counts as fast
};
constexpr ambient_distances AMBIENT_PED_DISTANCES{20.0f, 20.0f, 60.0f, 160.0f, 120.0f, 160.0f, 60.0f};
constexpr ambient_distances AMBIENT_VEH_DISTANCES{60.0f, 60.0f, 100.0f, 200.0f, 260.0f, 200.0f, 100.0f};
constexpr float AMBIENT_STATIONARY_SPEED = 5.0f;
constexpr float AMBIENT_PED_AHEAD_TIME = 4.0f;
constexpr float AMBIENT_VEH_AHEAD_TIME = 8.0f;
constexpr float AMBIENT_AHEAD_EXTRA = 100.0f;
constexpr float AMBIENT_CONE_ANGLE = 0.785385f;  // 45 degrees, for the view and the motion cones
// The camera mode in which the snapshot keeps its previous camera.
constexpr int AMBIENT_CAMERA_MODE_KEPT = 1;

const ambient_viewer& ambient_viewer_get();
// The per-frame snapshot from the game camera and the local player.
void ambient_viewer_update();
// The snapshot from given values (the update's second half; tests drive it).
void ambient_viewer_take(int camera_mode, const vector3& camera_position, const matrix33& camera_orientation,
                         const vector3& player_position, const vector3& player_velocity);
void ambient_viewer_reset();

bool ambient_ped_spawn_ok(const vector3& point);
bool ambient_veh_spawn_ok(const vector3& point);
bool ambient_ped_despawn_ok(const vector3& point);
bool ambient_veh_despawn_ok(const vector3& point);
bool ambient_veh_near(const vector3& point);
