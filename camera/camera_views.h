#pragma once
// Camera views: named framings of the player's camera read from "camera.xtbl" (the on-foot
// distance, the field of view, how long a change takes, the depth-of-field ranges, the focus pull
// and zoom onto characters, a screen effect). Applying a view blends the distance, field of view
// and depth of field from the old view over the change time; every frame the blended depth of
// field is published for the renderer. Main thread only.

#include <cstdint>

#include "base/timestamp.h"
#include "world/object_handle.h"

struct xml_node;

constexpr int CAMERA_VIEW_CAPACITY = 10;
constexpr int CAMERA_VIEW_NAME_SIZE = 32;
constexpr const char* CAMERA_VIEW_FILE = "camera.xtbl";
// On-foot distances behind the texts "close", "scope", "sprint" and any other text.
constexpr float CAMERA_VIEW_DISTANCE_CLOSE = 1.5f;
constexpr float CAMERA_VIEW_DISTANCE_SCOPE = 1.0f;
constexpr float CAMERA_VIEW_DISTANCE_SPRINT = 1.8f;
constexpr float CAMERA_VIEW_DISTANCE_DEFAULT = 2.6f;
// Displays narrower than this (width / height) widen every field of view by 1.125.
constexpr float CAMERA_VIEW_WIDE_ASPECT = 1.4f;
constexpr float CAMERA_VIEW_NARROW_WIDENING = 1.125f;
// The published focus end never passes this; the far blur starts at least 20 m beyond it.
constexpr float CAMERA_VIEW_FOCUS_END_MAX = 310.0f;
constexpr float CAMERA_VIEW_FAR_BLUR_GAP = 20.0f;

struct camera_view {
  char name[CAMERA_VIEW_NAME_SIZE] = {};
  int32_t change_view_time = 0;     // ms, the blend into this view
  int32_t out_time_override = -1;   // ms, the blend out of this view when 1 or more
  int32_t target_focus_speed = 0;   // ms, a focus pull onto a character
  int32_t terrain_focus_speed = 0;  // ms, a focus change onto the scenery
  float fov_min = 45.0f;            // degrees
  float fov_max = 1.0f;             // zoom factor: 45 / the table's value
  float fov_zoom_percent = 1.0f;
  float focal_distance_min = 0.0f;
  float focal_distance_max = 0.0f;
  float focal_range_near = 0.0f;
  float focal_range_far = 300.0f;
  float focused_distance_normal = 0.0f;
  float focused_distance_zoom = 300.0f;
  float focused_dist_target_multiplier = 1.0f;
  float distance = CAMERA_VIEW_DISTANCE_DEFAULT;
  bool use_dof = false;
  bool use_weapon_fov = false;
  bool has_far_dof = false;
  bool has_fov_zoom = false;
  bool has_weapon_zoom_override = false;
  bool has_max_range_override = false;
  char effect_name[CAMERA_VIEW_NAME_SIZE] = {};  // empty: none
  int32_t effect = -1;                           // effect-table row, -1 none
};

// One blended value: where the blend starts and where it ends.
struct camera_view_blend {
  float from = 0.0f, to = 0.0f;
};

struct camera_view_controller {
  float distance = CAMERA_VIEW_DISTANCE_DEFAULT;
  float focus_length = 0.0f;
  float focal_distance = 0.0f;
  float near_blur = -1.0f;
  float far_blur = 1001.0f;
  float fov = 45.0f;
  uint8_t dof_on = 0;
  const camera_view* previous_view = nullptr;
  const camera_view* current_view = nullptr;
  timestamp_percent change_timer;
  timestamp_percent focus_timer;
  object_handle focus_target = OBJECT_HANDLE_NONE;
  timestamp focus_settle_timer;
  float distance_override = 0.0f;  // 0: none
  camera_view_blend blend_distance, blend_focal, blend_focus_length, blend_near, blend_far, blend_fov;
  float fov_target = 45.0f;
  float fov_zoomed = 45.0f;
  float weapon_range = 0.0f;
  int32_t view_effect = -1;
  object_handle view_effect_handle = OBJECT_HANDLE_NONE;
};

// ---- the table ----

// Reads "camera.xtbl" from the data folder. False, with the reason, when it is missing or has
// problems; the views read stay (at most 10; more are reported and not loaded).
bool camera_view_load();
bool camera_view_read_table(const xml_node* table, const char* label);
bool camera_view_read_text(const char* text, const char* label);
void camera_view_table_clear();
int camera_view_count();
// The view at a table index; null outside the loaded ones.
const camera_view* camera_view_at(int index);
bool camera_views_loaded();
// The first view of the name, ignoring case; null for a null name or while nothing is loaded.
const camera_view* camera_view_find(const char* name);
// The on-foot distance behind a "distance" text.
float camera_view_distance_from_text(const char* text);

// ---- the controller ----

// From camera_init: loads the table and, on the first load, applies "normal" as a fresh start.
void camera_view_init();
// Makes the view current: blended over the change time, or at once when `fresh`. Applying the
// current view again without `fresh` changes nothing.
void camera_view_apply(camera_view_controller& c, const camera_view* v, bool fresh);
// What callers outside the camera do: the fog scale back to 1.0, the view timers cleared, then
// the view of the name applied (not fresh). False when there is no such view.
bool camera_view_apply_named(const char* name);
// The view of a zoom mode: 0 "normal", 1 "sprint", 2 "fine_aim" ("fine_aim_turret" on a turret),
// 3 "scope" ("scope_no_blur" with a penetrating weapon) with the fog scale 0.6.
bool camera_view_for_zoom(int zoom_mode, bool fresh);
// Milliseconds left of the running view change, 0 when none runs.
int32_t camera_view_change_time_left();
void camera_view_set_fov(float fov, int32_t blend_ms);
// The view's field of view into the camera (not in mode 1), widened on a narrow display.
void camera_view_apply_fov();
// The display's aspect (width / height): below 1.4 the fields of view are widened.
void camera_view_set_aspect(float aspect);
bool camera_view_wide_display();

// Per frame, from camera_publish: the depth-of-field blend and its publication, the distance, the
// view effect and the fov pulse.
void camera_view_frame();
// Per frame, from the on-foot camera: the focus pull and the field-of-view blend.
void camera_view_on_foot_frame();
// The current on-foot distance.
float camera_view_distance();

// The fog density multiplier (1.0, 0.6 in scope) and the screen effect strength of the frame.
float camera_view_fog_scale();
float camera_view_screen_effect();
// The zoomed-aiming view flag and its single-player counter.
void zoom_view_set(bool on);
bool zoom_view_on();
int32_t zoom_view_count();
// The view state, the frame-wide values and the zoom view back to their start.
void camera_view_state_clear();

// Registers the table check of the camera view table (camera's registry).
bool camera_views_check_register();
