#pragma once
// The render world: the game's side of the renderer. Start-up sets the renderer's pool capacities,
// runs the factory start-up and makes the scene with its four quadtrees, its scene renderer and
// the main camera; shut-down releases them. Each frame, on the main thread at the hand-off,
// `render_world_update` copies the game camera into the main camera and the frame's environment
// (fog, colour correction, HDR, light colours, overlay, time) into the scene and runs the render
// callbacks; on the render thread `gameplay_render` draws the scene through the scene renderer
// and `gameplay_draw_overlays` the overlays. It also answers visibility tests against the main
// camera and takes the blur, motion-blur and radial-blur requests that end up in the camera.

#include <cstdint>

#include "app/rl_display_settings.h"
#include "base/matrix.h"
#include "base/vector.h"

class rl_camera;
class rl_scene;
struct view_frustum;

// The visible-instance list of the scene renderer after the start-up.
constexpr int32_t RENDER_WORLD_VISIBLE_CAPACITY = 12000;

// Runs the start-up with the settings the first time; later calls do nothing (true).
// False with the fatal text in the message buffer.
bool render_world_init(const rl_display_settings& settings);
// The render world's scene and main camera (null before the start-up).
rl_scene* render_world_scene();
rl_camera* render_world_main_camera();
// Releases the render world and runs the factory shut-down (nothing when it never started).
void render_world_shutdown();

// ---- per frame ----
// The gameplay state's hand-off hook: the pre-render callbacks, then `render_world_update`.
void gameplay_render_setup();
// Main thread, at the hand-off (the render thread waits); last, the scene's partitions pack their
// out-of-date buckets (the render thread's walk never does).
void render_world_update();
// Render thread: the scene through the scene renderer with the render camera, or a black clear
// without the world.
void gameplay_render(bool draw_world);
// Render thread, the gameplay state's draw callback: the overlay callbacks in their order (the
// match's and game mode's draws during a match, the public-address lines, the HUD and the
// interface overlays, as the game registers them).
void gameplay_draw_overlays();
// Microseconds the last render callbacks and the last scene render took.
uint32_t render_world_callbacks_us();
uint32_t render_world_render_us();
// The visibility manager's far-plane culling (off while the player looks through a scope).
bool render_world_far_plane_culling();

// What the world model answers: the centre of the terrain of the zone under a position (false
// without one). The world model installs it at start-up; without it there is no zone, so the
// update never moves the render origin.
using render_world_zone_centre_fn = bool (*)(const vector3& position, vector3* centre);
void render_world_set_zone_centre(render_world_zone_centre_fn fn);

// ---- the scene's fog record from the time of day ----
struct render_fog_inputs {
  bool fog_on = true;
  float base_density = 0.0f;  // a
  float falloff = 0.0f;       // the time of day's falloff (0.00001 is added)
  float height = 0.0f;        // h
  float offset = 0.0f;
  bool camera_relative = false;
  float lower_offset = 0.0f, upper_offset = 0.0f;
  float camera_height = 0.0f;  // Y
  float zoom = 1.0f;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
// (density at the camera, falloff, base density, offset, colour r, g, b, a).
void render_fog_record(const render_fog_inputs& in, float out[8]);

// ---- visibility and distance against the main camera (main thread) ----
// The main camera's frustum, built at most once a frame from the game camera.
const view_frustum& camera_main_frustum();
// A fixed view for tests and tools: the tests below use `frustum` in place of the game camera's;
// camera_view_clear makes every box and sphere count as in view; camera_view_reset goes back to
// the game camera.
void camera_view_set(const view_frustum& frustum);
void camera_view_clear();
void camera_view_reset();
// True when the box is not outside any plane.
bool camera_frustum_test_box(const vector3& minimum, const vector3& maximum);
// True when the sphere is CULLED (wholly outside some plane); `camera_sphere_visible` is its negation.
bool camera_frustum_test_sphere(const vector3& centre, float radius);
bool camera_sphere_visible(const vector3& centre, float radius);
bool frustum_sphere_visible(const view_frustum& frustum, const vector3& centre, float radius);
// The box in its own frame (orientation, position) against the frustum brought into that frame.
bool camera_oriented_box_visible(const vector3& minimum, const vector3& maximum, const matrix33& orientation,
                                 const vector3& position);
// True when the box in its own frame lies wholly outside the main camera's view.
bool camera_frustum_test_obb(const vector3& local_min, const vector3& local_max, const vector3& position,
                             const matrix33& orientation);
// `camera_oriented_box_visible` negated (the world model's name for it).
bool render_bbox_culled(const vector3& minimum, const vector3& maximum, const matrix33& orientation,
                        const vector3& position);
// The distance at which the point would look the same size under a 45-degree field of view.
float camera_lod_distance(const vector3& point);

// ---- effect requests (main thread) ----
void render_dof_blur_request(float percent);
void render_motion_blur_set(float amount);
void render_motion_blur_add(float delta);
void render_motion_blur_set_cap(float cap);  // 0: no cap
float render_motion_blur_amount();
void radial_blur_start(const vector3& centre, float intensity, float radius_term, float duration,
                       float falloff_distance);
void radial_blur_move(const vector3& centre);
// Once per gameplay frame: the radial blur's value and screen position.
void radial_blur_update(float frame_seconds);
float radial_blur_value();
// Distortion scales written by the effects code, and the one-frame request of the characters code.
void render_world_reset_requests();
