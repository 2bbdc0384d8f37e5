/*
 * Loads named camera views from a table and blends the player's camera between them. Applying a
 * view fills the from/to pairs of the controller in the camera record and starts its change timer;
 * the per-frame functions turn the time left into current values. One of them handles depth of
 * field, distance, effect and pulse, the other, for the on-foot camera, focus pull and field of
 * view. The controller points straight into the table's records, so reloading drops those pointers
 * first. Frame-wide values such as the fog scale and the pulse sit in a second record.
 */
#include "camera/camera_views.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "app/table_check.h"
#include "base/math_scalar.h"
#include "base/message.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "camera/camera_controller.h"
#include "camera/camera_follow.h"
#include "camera/camera_modes.h"
#include "camera/camera_subject.h"
#include "render/scene/render_world.h"
#include "world/object.h"
#include "world/table_fields.h"
#include "world/world.h"

namespace {

constexpr float DEFAULT_FOV = 45.0f;
constexpr float SCOPE_FOG_SCALE = 0.6f;
constexpr int32_t PULSE_RISE_MS = 200;
constexpr int32_t PULSE_FALL_MS = 1000;
constexpr int32_t FOCUS_SETTLE_MS = 1000;
constexpr float PULSE_SCOPE = 0.6f;
constexpr float PULSE_NORMAL = 0.35f;
// A focus change farther than this starts the fov pulse; nearer than the small one starts none.
constexpr float PULSE_JUMP = 20.0f;
constexpr float FOCUS_CHANGE_MIN = 1.0f;

struct view_table {
  camera_view records[CAMERA_VIEW_CAPACITY];
  int count = 0;
  bool loaded = false;
};

// Frame-wide values kept beside the controller.
struct view_frame_state {
  float fog_scale = 1.0f;
  // Tells the two phases of pulse_timer apart: true during the rise, false during the fall.
  bool pulse_rising = false;
  timestamp_percent pulse_timer;
  float pulse = 0.0f;
  bool wide_display = true;
  // Zeroed at the start of each camera_view_frame and raised again by a running pulse.
  float screen_effect = 0.0f;
  bool zoom_view = false;
  int32_t zoom_view_count = 0;
};

view_table g_table;
view_frame_state g_frame;

camera_view_controller& views() { return camera_record().views; }

// Both tests are needed: a stopped timer holds -1, and an expired one keeps its old time.
bool running(const timestamp_percent& t) { return timestamp_valid(t.time) && !timestamp_elapsed(t.time); }
void stop_timer(timestamp_percent& t) { t.time.value = -1; }

// ---- the table ----

void read_near_dof(camera_view& v, const xml_node* near, table_problems& problems) {
  table_optional_float(&v.focal_distance_min, near, "focal_distance_min", problems);
  table_optional_float(&v.focal_range_near, near, "focal_range_near", problems);
  table_optional_float(&v.focused_distance_normal, near, "focused_distance_normal", problems);
  table_optional_bool(&v.use_dof, near, "use_dof", problems);
  table_optional_bool(&v.use_weapon_fov, near, "use_weapon_fov", problems);
}

void read_far_dof(camera_view& v, const xml_node* far, table_problems& problems) {
  // The element's presence alone sets this, whatever it contains; focus_pull does nothing for
  // views without it.
  v.has_far_dof = true;
  table_optional_int(&v.target_focus_speed, far, "target_focus_speed", problems, 0);
  table_optional_int(&v.terrain_focus_speed, far, "terrain_focus_speed", problems, 0);
  table_optional_float(&v.focal_range_far, far, "focal_range_far", problems);
  table_optional_float(&v.focused_distance_zoom, far, "focused_distance_zoom", problems);
  table_optional_float(&v.focused_dist_target_multiplier, far, "focused_dist_target_multiplier", problems);
  if (const xml_node* zoom = xml_find_child(far, "weapon_zoom_override")) {
    v.has_weapon_zoom_override = true;
    // The table gives degrees and the view stores a factor: 15 becomes 45 / 15 = 3.
    float value = 45.0f;
    // A zero or negative value has no zoom factor; the view keeps 1.
    if (table_optional_float(&value, zoom, "fov_max", problems, 1e-3f)) v.fov_max = 45.0f / value;
  }
  if (const xml_node* zoom = xml_find_child(far, "fov_zoom")) {
    v.has_fov_zoom = true;
    table_optional_float(&v.fov_zoom_percent, zoom, "fov_zoom_percent", problems);
  }
  if (const xml_node* range = xml_find_child(far, "override_weapon_max_range")) {
    v.has_max_range_override = true;
    table_optional_float(&v.focal_distance_max, range, "focal_distance_max", problems);
  }
}

bool read_view(camera_view& v, const xml_node* record, table_problems& problems) {
  // Slots are reused, by a reload or after a rejected record, so old values must go first. Only a
  // failed name rejects the record; other problems are noted and the view is kept.
  v = camera_view{};
  if (!table_name(v.name, sizeof v.name, record, "name", problems)) return false;
  table_required_int(&v.change_view_time, record, "change_view_time", problems, 0);
  table_optional_int(&v.out_time_override, record, "out_time_override", problems);
  table_optional_float(&v.fov_min, record, "fov_min", problems, 1.0f, 179.0f);
  const char* distance = table_text(record, "distance");
  if (!distance) {
    msg_set("The camera view \"%s\" has no distance; it sits at %.1f m.", v.name, CAMERA_VIEW_DISTANCE_DEFAULT);
    problems.note(record);
  }
  v.distance = camera_view_distance_from_text(distance);
  if (const char* effect = table_text(record, "Effect")) str_ncopy(v.effect_name, effect, sizeof v.effect_name);
  if (const xml_node* near = table_required_child(record, "near_dof", problems)) read_near_dof(v, near, problems);
  if (const xml_node* far = xml_find_child(record, "far_dof")) read_far_dof(v, far, problems);
  return true;
}

// Reads up to `capacity` views into `out`; more are reported and not read.
int read_views(camera_view* out, const xml_node* table, const char* label, table_problems& problems) {
  int count = 0, seen = 0;
  for (const xml_node* r = xml_find_child(table, "camera_view"); r; r = xml_find_next(table, r, "camera_view")) {
    ++seen;
    // Goes on counting past the capacity so that the message below can give the table's full
    // number of views.
    if (count >= CAMERA_VIEW_CAPACITY) continue;
    if (read_view(out[count], r, problems)) ++count;
  }
  if (seen > CAMERA_VIEW_CAPACITY) {
    msg_set("The camera view table \"%s\" has %d views; the first %d are loaded.", label, seen, CAMERA_VIEW_CAPACITY);
    problems.note(nullptr);
  }
  return count;
}

bool table_check(const xml_node* table, const char* label) {
  // The check reads into its own buffer, so the loaded views and the controller's pointers to them
  // stay untouched.
  static camera_view scratch[CAMERA_VIEW_CAPACITY];
  table_problems problems{"camera view table", label};
  read_views(scratch, table, label, problems);
  return problems.report();
}

// ---- the controller ----

camera_player_state local_player_state() {
  camera_player_state state;
  // The hook's result is not needed: the state starts with its defaults, and an unanswered request
  // reads as no weapon and no zoom.
  camera_subject_hooks_get().player_state(object_from_handle(local_player_handle()), &state);
  return state;
}

void stop_view_effect(camera_view_controller& c) {
  if (c.view_effect_handle != OBJECT_HANDLE_NONE) camera_subject_hooks_get().view_effect_stop(c.view_effect_handle);
  // Clearing the handle lets start_view_effect create the next effect and makes a second stop
  // harmless.
  c.view_effect_handle = OBJECT_HANDLE_NONE;
}

int32_t effect_row(const camera_view& v) {
  // A row already in the view wins. Otherwise the name is looked up at each application, and the
  // result goes into the controller, not into the view.
  if (v.effect >= 0 || v.effect_name[0] == '\0') return v.effect;
  return camera_subject_hooks_get().effect_find(v.effect_name);
}

void clear_view_timers(camera_view_controller& c) {
  // The change and focus timers are not touched here, so blends that are under way go on.
  c.focus_settle_timer.value = -1;
  stop_timer(g_frame.pulse_timer);
  g_frame.pulse_rising = false;
  g_frame.pulse = 0.0f;
}

void start_pulse() {
  // The old pulse value is kept on purpose: update_pulse takes the larger value while rising, so a
  // restart during a fall does not dip to zero first.
  g_frame.pulse_rising = true;
  timestamp_percent_set(g_frame.pulse_timer, PULSE_RISE_MS);
}

// Step 1 of the per-frame update: the depth-of-field blend.
void blend_dof(camera_view_controller& c) {
  // A view change takes precedence over a focus pull, and only a change moves the near and far
  // blur. The fraction p is the time left, from 1 down to 0: from 10 to 20 with p at 0.25 gives
  // 17.5.
  const bool change = running(c.change_timer);
  float p = 0.0f;
  if (change)
    p = timestamp_percent_left(c.change_timer);
  else if (running(c.focus_timer))
    p = timestamp_percent_left(c.focus_timer);
  if (p > 0.0f && p <= 1.0f) {
    c.focal_distance = c.blend_focal.to + (c.blend_focal.from - c.blend_focal.to) * p;
    c.focus_length = c.blend_focus_length.to + (c.blend_focus_length.from - c.blend_focus_length.to) * p;
    if (change) {
      c.near_blur = c.blend_near.to + (c.blend_near.from - c.blend_near.to) * p;
      c.far_blur = c.blend_far.to + (c.blend_far.from - c.blend_far.to) * p;
    }
    return;
  }
  // With no blend running, the values settle on their ends. Here dof_on also drops to what the
  // current view asks for; during a change it may still be on for the old view's sake.
  c.focal_distance = c.blend_focal.to;
  c.focus_length = c.blend_focus_length.to;
  c.far_blur = c.blend_far.to;
  c.near_blur = c.current_view ? c.current_view->focal_range_near : c.blend_near.to;
  c.dof_on = c.current_view && c.current_view->use_dof ? 1 : 0;
}

// Step 2: the depth of field the renderer receives.
void publish_dof(const camera_view_controller& c) {
  camera_controller& cam = camera_record();
  cam.dof_enabled = c.dof_on && cam.mode != CAMERA_MODE_ON_FOOT_ZOOM ? 1 : 0;
  // Without depth of field the sharp range is published as 0 to 10000, so no leftovers of the last
  // view remain in the camera record.
  if (!c.dof_on) {
    cam.dof_near_blur = -1.0f;
    cam.dof_focus = 0.0f;
    cam.dof_focus_end = 10000.0f;
    cam.dof_far_blur = 1001.0f;
    return;
  }
  // Keeps the order near blur, focus, focus end, far blur. A near blur of 5 with the focus at 3
  // becomes 2; a focus of 300 with a length of 50 ends at 310 instead of 350, and the far blur
  // then starts at 330 or beyond.
  cam.dof_near_blur = c.near_blur < c.focal_distance ? c.near_blur : c.focal_distance - 1.0f;
  cam.dof_focus = c.focal_distance;
  cam.dof_focus_end = std::clamp(c.focal_distance + c.focus_length, 0.0f, CAMERA_VIEW_FOCUS_END_MAX);
  cam.dof_far_blur = std::max(c.far_blur, cam.dof_focus_end + CAMERA_VIEW_FAR_BLUR_GAP);
}

// Step 3: the on-foot distance.
void blend_distance(camera_view_controller& c) {
  float target = c.blend_distance.to;
  if (c.distance_override != 0.0f) {
    target = c.distance_override;
    // The override is used up by one call, so a caller that wants to hold a distance must set it
    // again before each frame.
    c.distance_override = 0.0f;
    // This restarts the whole change, not just the distance, because the depth of field and field
    // of view run on the same timer.
    if (running(c.change_timer) && c.current_view)
      timestamp_percent_set(c.change_timer, c.current_view->change_view_time);
  }
  if (running(c.change_timer)) {
    c.distance = target + (c.blend_distance.from - target) * timestamp_percent_left(c.change_timer);
  } else {
    c.distance = target;
    c.blend_distance.from = target;
  }
}

// Step 4: the view's effect once the change has ended.
void start_view_effect(camera_view_controller& c) {
  // Waits for the change to end, and the handle check keeps it to one effect per view. If the hook
  // returns no handle, the next frame tries again.
  if (c.view_effect < 0 || c.view_effect_handle != OBJECT_HANDLE_NONE || running(c.change_timer)) return;
  c.view_effect_handle = camera_subject_hooks_get().view_effect_create(c.view_effect, camera_record().position);
}

void update_pulse() {
  // An ended rise starts the fall in the same call, so no frame between the two goes without a
  // pulse.
  if (g_frame.pulse_rising && timestamp_valid(g_frame.pulse_timer.time) &&
      timestamp_elapsed(g_frame.pulse_timer.time)) {
    g_frame.pulse_rising = false;
    timestamp_percent_set(g_frame.pulse_timer, PULSE_FALL_MS);
  }
  // After the fall nothing is written, and the screen effect stays at the zero set at the start of
  // the frame.
  if (!running(g_frame.pulse_timer)) return;
  float t = timestamp_percent_left(g_frame.pulse_timer);
  if (g_frame.pulse_rising) t = 1.0f - t;
  const float scale = local_player_state().zoom_mode == 3 ? PULSE_SCOPE : PULSE_NORMAL;
  // The square makes the pulse start and end softly: halfway up, the normal scale gives 0.35 *
  // 0.25 = 0.0875.
  float value = scale * t * t;
  // Keeps a rise from falling and a fall from rising, even when the zoom mode changes the scale in
  // the middle of it.
  value = g_frame.pulse_rising ? std::max(value, g_frame.pulse) : std::min(value, g_frame.pulse);
  g_frame.pulse = value;
  g_frame.screen_effect = std::max(g_frame.screen_effect, value);
}

// The focal distance for a focus length: half the sharp range before the aim point, not nearer
// than the view's start (or 1 m short of a nearer aim point), within 0..r.
float focal_for(const camera_view& v, float d, float length, float r) {
  // With a length of 20 and a view start of 5, an aim point at 50 gives 40, one at 12 gives 5 and
  // one at 4 gives 3.
  float f = d - 0.5f * length;
  if (f <= v.focal_distance_min) f = d > v.focal_distance_min ? v.focal_distance_min : d - 1.0f;
  return std::clamp(f, 0.0f, r);
}

// Moves linearly from the normal to the zoom length as the focal distance goes from 0 to span,
// without clamping. Lengths 10 and 110 with focal 25 of span 100 give 35, before the multiplier.
// The caller must pass a span other than zero.
float focus_length_for(const camera_view& v, float focal, float span) {
  return (v.focused_distance_normal + (v.focused_distance_zoom - v.focused_distance_normal) * (focal / span)) *
         v.focused_dist_target_multiplier;
}

void focus_pull(camera_view_controller& c) {
  const camera_view* v = c.current_view;
  // Waits until a view change is over, since that change owns the same blend pairs. This function
  // mostly sets their ends and the focus timer; blend_dof and blend_fov move the current values.
  if (!v || !v->has_far_dof || running(c.change_timer)) return;
  const object* player = object_from_handle(local_player_handle());
  const camera_player_state state = local_player_state();
  if (!player || !state.holds_weapon || state.operates_turret) return;
  c.weapon_range = v->has_max_range_override ? v->focal_distance_max : state.weapon_range;
  const float d = vector3_length(state.aim_point - player->position);
  // The far limit for the focal distance must lie beyond the aim point: a range of 50 with the
  // point at 80 gives 81.
  const float r = d > c.weapon_range ? d + 1.0f : c.weapon_range;
  float span = r - v->focal_distance_min;
  if (span == 0.0f) span = 1.0f;
  if (state.aim_target_kind == CAMERA_AIM_CHARACTER) {
    // Only a new target restarts the pull. For the same one, the branch below moves the end point
    // alone, so the focus follows the character without the timer starting over.
    if (state.aim_target != c.focus_target) {
      const bool had_target = c.focus_target != OBJECT_HANDLE_NONE;
      const float old_focal = c.blend_focal.to;
      c.blend_fov.from = c.fov;
      c.focus_target = state.aim_target;
      c.blend_focus_length.from = c.focus_length;
      // Uses the old focal end, because the new one is computed from this length two lines below.
      c.blend_focus_length.to = focus_length_for(*v, old_focal, span);
      c.blend_focal.from = c.focal_distance;
      c.blend_focal.to = focal_for(*v, d, c.blend_focus_length.to, r);
      // The nearer the focus, the closer to fov_zoomed: with 30 zoomed, 45 as the target and the
      // focus at half the span, the result is 37.5.
      c.blend_fov.to = c.fov_zoomed + (c.fov_target - c.fov_zoomed) * (c.blend_focal.to / span);
      timestamp_percent_set(c.focus_timer, v->target_focus_speed);
      if (std::fabs(c.blend_focal.to - old_focal) > PULSE_JUMP || !had_target) {
        start_pulse();
        timestamp_set(c.focus_settle_timer, FOCUS_SETTLE_MS);
      }
    } else {
      c.blend_focal.to = focal_for(*v, d, c.blend_focus_length.to, r);
    }
  } else if (!running(c.focus_timer)) {
    // Reached only when no pull is running, so scenery cannot cut short a pull onto a character.
    // Losing the character sends the field of view back to fov_target.
    if (c.focus_target != OBJECT_HANDLE_NONE) {
      c.focus_target = OBJECT_HANDLE_NONE;
      c.blend_fov.from = c.fov;
      c.blend_fov.to = c.fov_target;
      c.blend_focus_length.from = c.focus_length;
      c.blend_focus_length.to = focus_length_for(*v, c.blend_focal.to, span);
    }
    const float focal = focal_for(*v, d, c.blend_focus_length.to, r);
    const float moved = std::fabs(focal - c.blend_focal.to);
    // Smaller moves leave the old end in place, so a slow drift adds up against it until it passes
    // the threshold and starts one pull.
    if (c.dof_on && moved > FOCUS_CHANGE_MIN) {
      c.blend_focal.from = c.focal_distance;
      c.blend_focal.to = focal;
      timestamp_percent_set(c.focus_timer, v->terrain_focus_speed);
      if (moved > PULSE_JUMP) start_pulse();
    }
  }
  if (running(c.focus_timer))
    render_dof_blur_request(float_ease(timestamp_percent_left(c.focus_timer), EASE_IN_OUT) * 100.0f);
}

void blend_fov(camera_view_controller& c) {
  // Negative means that no timer runs; 0 is a valid fraction at the end of a blend. As in
  // blend_dof, the change timer comes first.
  float p = -1.0f;
  if (running(c.change_timer))
    p = std::min(timestamp_percent_left(c.change_timer), 1.0f);
  else if (running(c.focus_timer))
    p = std::min(timestamp_percent_left(c.focus_timer), 1.0f);
  c.fov = p >= 0.0f ? c.blend_fov.to + (c.blend_fov.from - c.blend_fov.to) * p : c.blend_fov.to;
  camera_view_apply_fov();
}

}  // namespace

// ---- the table ----

bool camera_view_read_table(const xml_node* table, const char* label) {
  // Must come before reading: the records are overwritten in place while the controller may still
  // point at them.
  camera_view_table_clear();
  table_problems problems{"camera view table", label};
  g_table.count = read_views(g_table.records, table, label, problems);
  // Depends on the number of views, not on the problems found, so a false return can still leave a
  // usable table.
  g_table.loaded = g_table.count > 0;
  return problems.report();
}

bool camera_view_read_text(const char* text, const char* label) {
  xml_node* table = xtbl_open_text(text);
  // Text that does not open leaves the loaded views as they were, whereas camera_view_load empties
  // the table when its file does not open.
  if (!table) return false;
  const bool ok = camera_view_read_table(table, label);
  xtbl_close(table);
  return ok;
}

bool camera_view_load() {
  xml_node* table = xtbl_open(CAMERA_VIEW_FILE);
  if (!table) {
    camera_view_table_clear();
    return false;
  }
  const bool ok = camera_view_read_table(table, CAMERA_VIEW_FILE);
  xtbl_close(table);
  return ok;
}

void camera_view_table_clear() {
  camera_view_controller& c = views();
  // The blended values stay as they are, and the per-frame functions leave them alone until views
  // are loaded again.
  c.current_view = c.previous_view = nullptr;
  g_table.count = 0;
  g_table.loaded = false;
}

int camera_view_count() { return g_table.count; }

const camera_view* camera_view_at(int index) {
  return index >= 0 && index < g_table.count ? &g_table.records[index] : nullptr;
}
bool camera_views_loaded() { return g_table.loaded; }

const camera_view* camera_view_find(const char* name) {
  if (!name || !g_table.loaded) return nullptr;
  for (int i = 0; i < g_table.count; ++i)
    if (strcasecmp(g_table.records[i].name, name) == 0) return &g_table.records[i];
  return nullptr;
}

float camera_view_distance_from_text(const char* text) {
  if (!text) return CAMERA_VIEW_DISTANCE_DEFAULT;
  if (strcasecmp(text, "close") == 0) return CAMERA_VIEW_DISTANCE_CLOSE;
  if (strcasecmp(text, "scope") == 0) return CAMERA_VIEW_DISTANCE_SCOPE;
  if (strcasecmp(text, "sprint") == 0) return CAMERA_VIEW_DISTANCE_SPRINT;
  return CAMERA_VIEW_DISTANCE_DEFAULT;
}

// ---- the controller ----

void camera_view_init() {
  // Read before loading, which sets the flag. After a failed load the next call still counts as
  // the first.
  const bool first = !g_table.loaded;
  // A missing or damaged view table leaves the camera at its defaults; the game goes on.
  if (!camera_view_load()) debug_printf("camera views: %s\n", thread_scratch_text());
  if (first && g_table.loaded) camera_view_apply(views(), camera_view_find("normal"), true);
}

void camera_view_apply(camera_view_controller& c, const camera_view* v, bool fresh) {
  if (!v) return;
  const camera_player_state state = local_player_state();
  // Computed before the check for the same view, so fov_target and fov_zoomed follow the held
  // weapon even when that view is applied again. A zoom reciprocal of 0.25 gives 11.25 degrees,
  // and a zoom percent of 0.8 then makes it 9.
  c.fov_target = v->fov_min;
  if (v->use_weapon_fov && state.holds_weapon) c.fov_target = DEFAULT_FOV * state.weapon_zoom_reciprocal;
  c.fov_zoomed = v->has_fov_zoom ? c.fov_target * v->fov_zoom_percent : c.fov_target;
  if (!fresh) {
    if (v == c.current_view) return;
    stop_view_effect(c);
    // Blends start from the current values, not from the old view's settings, so a change in the
    // middle of another one does not jump.
    c.blend_distance = {c.distance, v->distance};
    c.blend_focus_length = {c.focus_length, v->focused_distance_normal};
    c.blend_focal = {c.focal_distance, v->focal_distance_min};
    c.blend_near = {c.near_blur, v->focal_range_near};
    c.blend_far = {c.far_blur, v->focal_range_far};
    c.blend_fov = {c.fov, c.fov_target};
    c.view_effect = effect_row(*v);
    const camera_view* old = c.current_view;
    c.previous_view = old;
    c.current_view = v;
    // Stays on while either view uses it, so that the blur of the old view can fade out instead of
    // stopping at once.
    c.dof_on = (old && old->use_dof) || v->use_dof ? 1 : 0;
    // The old view's way out beats the new view's way in: an override of 500 against a change time
    // of 200 gives 500 ms.
    timestamp_percent_set(c.change_timer,
                          old && old->out_time_override >= 1 ? old->out_time_override : v->change_view_time);
    c.focus_target = OBJECT_HANDLE_NONE;
    follow_camera_set_fov(v->fov_min);
    return;
  }
  // With no view before it, the new one also becomes the previous, so this is not null after a
  // fresh start.
  c.previous_view = c.current_view ? c.current_view : v;
  c.current_view = v;
  c.distance = v->distance;
  c.focus_length = v->focused_distance_normal;
  c.focal_distance = v->focal_distance_min;
  c.near_blur = v->focal_range_near;
  c.far_blur = v->focal_range_far;
  c.fov = c.fov_target;
  // Both ends are equal, so a change timer that is still running from before cannot move any of
  // these values.
  c.blend_distance = {c.distance, c.distance};
  c.blend_focus_length = {c.focus_length, c.focus_length};
  c.blend_focal = {c.focal_distance, c.focal_distance};
  c.blend_near = {c.near_blur, c.near_blur};
  c.blend_far = {c.far_blur, c.far_blur};
  c.blend_fov = {c.fov, c.fov};
  c.dof_on = v->use_dof ? 1 : 0;
  c.focus_target = OBJECT_HANDLE_NONE;
  stop_view_effect(c);
  c.view_effect = effect_row(*v);
  // Published here so that the camera record matches the new view before the next frame update.
  publish_dof(c);
  camera_view_apply_fov();
}

bool camera_view_apply_named(const char* name) {
  // The fog scale and the pulse are reset even when no view has this name.
  g_frame.fog_scale = 1.0f;
  clear_view_timers(views());
  const camera_view* v = camera_view_find(name);
  if (!v) return false;
  camera_view_apply(views(), v, false);
  return true;
}

bool camera_view_for_zoom(int zoom_mode, bool fresh) {
  g_frame.fog_scale = 1.0f;
  clear_view_timers(views());
  const camera_player_state state = local_player_state();
  // Any mode outside 1 to 3 keeps this name.
  const char* name = "normal";
  if (zoom_mode == 1) name = "sprint";
  if (zoom_mode == 2) name = state.operates_turret ? "fine_aim_turret" : "fine_aim";
  if (zoom_mode == 3) {
    name = state.weapon_penetrating ? "scope_no_blur" : "scope";
    g_frame.fog_scale = SCOPE_FOG_SCALE;
  }
  const camera_view* v = camera_view_find(name);
  if (!v) return false;
  camera_view_apply(views(), v, fresh);
  return true;
}

int32_t camera_view_change_time_left() {
  const camera_view_controller& c = views();
  return running(c.change_timer) ? std::max(timestamp_time_left(c.change_timer.time), 0) : 0;
}

void camera_view_set_fov(float fov, int32_t blend_ms) {
  camera_view_controller& c = views();
  // With a blend time, blend_fov moves the value in the on-foot frames that follow; otherwise it
  // is written at once.
  c.blend_fov = {c.fov, fov};
  if (blend_ms > 0) {
    timestamp_percent_set(c.focus_timer, blend_ms);
    return;
  }
  c.fov = fov;
  camera_view_apply_fov();
}

void camera_view_apply_fov() {
  camera_controller& cam = camera_record();
  // In this mode the desired field of view is left as it is; the controller's own value still
  // changes.
  if (cam.mode == CAMERA_MODE_ON_FOOT_ZOOM) return;
  cam.desired_fov = views().fov * (g_frame.wide_display ? 1.0f : CAMERA_VIEW_NARROW_WIDENING);
}

void camera_view_set_aspect(float aspect) {
  // Zero, negative, infinite and NaN aspects keep the last answer. A 4:3 display (1.33) counts as
  // narrow, so 45 degrees become 50.625; 16:9 (1.78) counts as wide.
  if (aspect > 0.0f && std::isfinite(aspect)) g_frame.wide_display = aspect >= CAMERA_VIEW_WIDE_ASPECT;
}

bool camera_view_wide_display() { return g_frame.wide_display; }

void camera_view_frame() {
  // Cleared before the table test, so the effect does not stay on screen when the views are gone.
  g_frame.screen_effect = 0.0f;
  if (!g_table.loaded) return;
  camera_view_controller& c = views();
  // The blend comes before its publication, so the camera gets this frame's values. The distance
  // comes before the effect, because an override may restart the timer that the effect waits for.
  blend_dof(c);
  publish_dof(c);
  blend_distance(c);
  start_view_effect(c);
  update_pulse();
}

void camera_view_on_foot_frame() {
  if (!g_table.loaded) return;
  camera_view_controller& c = views();
  // Runs before the field-of-view blend, so a pull that starts now already counts in this frame.
  focus_pull(c);
  blend_fov(c);
}

float camera_view_distance() { return views().distance; }
float camera_view_fog_scale() { return g_frame.fog_scale; }
float camera_view_screen_effect() { return g_frame.screen_effect; }

// MINIMAL: the HUD subsystem: the zoom view's rendering; only the flag and its counter are kept.
void zoom_view_set(bool on) {
  // Repeated calls with the same value must not move the counter.
  if (g_frame.zoom_view == on) return;
  g_frame.zoom_view = on;
  g_frame.zoom_view_count = on ? g_frame.zoom_view_count + 1 : std::max(g_frame.zoom_view_count - 1, 0);
}

bool zoom_view_on() { return g_frame.zoom_view; }
int32_t zoom_view_count() { return g_frame.zoom_view_count; }

void camera_view_state_clear() {
  // Must use the handle in the controller, which the reset below does not cover. That reset also
  // returns the display to wide until an aspect is set again.
  stop_view_effect(views());
  g_frame = view_frame_state{};
}

bool camera_views_check_register() { return table_check_register(CAMERA_VIEW_FILE, table_check); }
