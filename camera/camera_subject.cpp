/*
 * Holds the table of callbacks through which the cameras ask other subsystems about the followed
 * character, look input and effects. It starts with stand-alone answers, so a camera can call each
 * entry before anything is installed, and a reset puts those answers back.
 */
#include "camera/camera_subject.h"

#include "base/hook_table.h"
#include "world/object.h"

namespace {

constexpr float DEFAULT_EYE_HEIGHT = 1.6f;
// The camera bone above the feet, clear of the ground the character stands on.
constexpr float DEFAULT_CAMERA_BONE_HEIGHT = 0.25f;

// Clears the record first, so a false return still leaves defaults in it. The eye point is in
// world space, the bone in model space: feet at height 10 give an eye at 11.6 but a bone at 0.25.
bool local_player_standing(const object* target, camera_player_state* out) {
  *out = camera_player_state{};
  if (!target || target->handle != local_player_handle()) return false;
  out->player_character = true;
  out->active = true;
  out->eye_point = target->position + vector3{0.0f, DEFAULT_EYE_HEIGHT, 0.0f};
  out->aim_direction = target->orientation.forward;
  out->has_camera_bone = true;
  out->camera_bone = {0.0f, DEFAULT_CAMERA_BONE_HEIGHT, 0.0f};
  return true;
}
void no_aim_assist() {}
bool never_inside(const object*, const vector3&, float) { return false; }
void no_fade(float) {}
void no_look_input(camera_look_input* out) { *out = camera_look_input{}; }
int32_t no_effect_row(const char*) { return -1; }
object_handle no_view_effect(int32_t, const vector3&) { return OBJECT_HANDLE_NONE; }
void no_effect_stop(object_handle) {}

camera_subject_hooks defaults() {
  return {local_player_standing, no_aim_assist, never_inside,   no_fade,
          no_look_input,         no_effect_row, no_view_effect, no_effect_stop};
}

const camera_subject_hooks DEFAULT_HOOKS = defaults();
camera_subject_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(camera_subject_hooks, g_hooks, DEFAULT_HOOKS);

camera_subject_hooks& camera_subject_hooks_get() { return g_hooks; }
void camera_subject_hooks_reset() { g_hooks = defaults(); }
