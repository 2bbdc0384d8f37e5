#pragma once
// The vehicles' per-frame work. Before the physics step `vehicles_pre_physics_pass` runs the AI
// layer's vehicle pass and then prepares every living vehicle's chassis for the step: the zone
// check, the +15 m/s cap, the launch boost, the class's driving forces, doors, burning and the
// run-over test. After the step `vehicles_post_physics_pass` reads the result back (automobiles
// first): removals and fades, `vehicle_update` for the living (queued damage, body sync, the
// class's update, tread wheels and tread segments, chassis friction), wrecks and their cap, the
// cover-node pacing, then the deferred part damage and the tyre tracks. `vehicle::update_render`
// is the render synchronisation (LOD, fades, shown and hidden parts and lights).

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class vehicle;

constexpr float VEHICLE_MAX_UPWARD_SPEED = 15.0f;
constexpr float VEHICLE_LAUNCH_MAX_SPEED = 27.0f;
constexpr int32_t VEHICLE_LAUNCH_WINDOW_MS = 60;
constexpr int32_t VEHICLE_LAUNCH_RECOVER_MS = 3000;
constexpr int32_t VEHICLE_LAUNCH_END_MS = 8000;
constexpr float VEHICLE_RUN_OVER_MIN_SPEED = 6.0f;
constexpr float VEHICLE_RUN_OVER_PLAYER_RANGE_SQ = 2500.0f;
constexpr int VEHICLE_WRECKS_BEFORE_CAP = 6;
constexpr int32_t VEHICLE_COVER_WAIT_PER_NPC_MS = 600;
constexpr int32_t VEHICLE_COVER_MOVED_WAIT_MS = 1500;
constexpr float VEHICLE_COVER_MOVED_SQ = 0.0625f;
constexpr float VEHICLE_COVER_MAX_TILT_COS = 0.9396926f;  // cos 20 degrees
constexpr int VEHICLE_LOD_COUNT = 4;
extern const float VEHICLE_LOD_DISTANCES[VEHICLE_LOD_COUNT];  // 10, 20, 40, 100 m

// What the passes ask of the subsystems above vehicles and of vehicle code still to come. Each
// slot has a default; where it stands in, its note names the later subsystem or the missing piece.
struct vehicle_update_hooks {
  // Whether any player of the player list sits in the vehicle.
  bool (*player_has_vehicle)(const vehicle* v);
  // The number of non-player characters in the world (the cover nodes' wait).
  int (*npc_count)();
  // The camera's distance to a point, scaled for the LOD choice.
  float (*camera_distance)(const vector3& point);
  // Advances the vehicle's animation rig by the frame time.
  void (*rig_update)(vehicle* v, float seconds);
  // The light switching of the frame and the pass-by sound check.
  void (*lights_update)(vehicle* v);
  void (*passby_check)(vehicle* v);
  // The finished tyre tracks fade.
  void (*tire_tracks_fade)();
  // A cover node for a spot of the vehicle (its handle, or none) and one check of a spot.
  object_handle (*cover_create_node)(vehicle* v, int spot);
  void (*cover_place_node)(vehicle* v, int spot);
};
vehicle_update_hooks& vehicle_update_hooks_get();
void vehicle_update_hooks_reset();

// The passes of the gameplay frame.
void vehicles_pre_physics_pass(float frame_time);
void vehicles_post_physics_pass(float frame_time);

void vehicle_pre_physics(vehicle* v, float frame_time);
void vehicle_post_physics(vehicle* v, float frame_time);
void vehicle_update(vehicle* v, float frame_time);
// The AI driving layer's four steps for one vehicle; the answer of the claims update.
bool vehicle_ai_drive_step(vehicle* v);
// The local player's run-over test of the vehicle (knocks humans down).
void vehicle_check_run_over(vehicle* v);
// The chassis body's transform to the object, the part bodies' to their parts.
void vehicle_sync_from_body(vehicle* v);
// The pacing of the vehicle's cover nodes (after its update).
void vehicle_update_cover_nodes(vehicle* v);
// Opens the vehicle's launch window (a booster surface touched): now + 60 ms.
void vehicle_open_launch_window(vehicle* v);
// The LOD of a camera distance: 0 up to 10 m, 1 up to 20 m, 2 up to 40 m, 3 beyond.
int vehicle_lod_for_distance(float distance);
// The chassis friction of an up axis's y: [0.5, 0.1] remapped to [0.03, 0.5], clamped.
float vehicle_chassis_friction(float up_y);

// The render synchronisation (`vehicle::update_render`): camera distance and LOD, fades finished,
// the instance shown, moved and faded, hidden parts hidden in it and parts with their own
// instance moved with it.
void vehicle_render_sync(vehicle* v);
// The vehicles' frame number, advanced by the pre-physics pass (the camera distance's frame).
uint32_t vehicle_frame_number();

// What the passes did (the tests and the demo's exit line).
struct vehicle_pass_counts {
  int zone_destroyed = 0;
  int knocked_down = 0;
  int wrecks_counted = 0;  // this frame's
  int cover_checkers = 0;  // the previous frame's
};
const vehicle_pass_counts& vehicle_pass_counts_get();
void vehicle_pass_counts_clear();
