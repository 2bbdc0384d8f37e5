/*
 * Fills the hook tables through which human movement, ragdoll, base state and locomotion reach the
 * camera, effects, weapons and explosions. Where a signature already fits, the target function
 * goes in directly; the small adapters supply fixed arguments, look up names or reduce an object
 * to its handle. Two of them also work on the human itself: facing_direction reads it and
 * knock_down counts its ragdoll entries.
 */
#include "game/movement_wiring.h"

#include "ai/perception/aim_checks.h"
#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "camera/camera_stance_modes.h"
#include "camera/camera_views.h"
#include "characters/human.h"
#include "characters/human_base_state.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_ragdoll.h"
#include "destruction/explosion_requests.h"
#include "effects/explosion_table.h"
#include "effects/object_effect.h"
#include "weapons/weapon_sets.h"
#include "weapons/weapon_table.h"
#include "world/object.h"

namespace {

object_handle followed_object() {
  const object* target = camera_target();
  return target ? target->handle : OBJECT_HANDLE_NONE;
}

void shake_by_name(const char* name, float strength) { camera_shake_start_by_name(name, strength); }

void view_normal() { camera_view_apply_named("normal"); }

void landing_effect(int32_t row, const vector3& position) {
  effect_create_by_index(row, position, matrix33{}, false, OBJECT_HANDLE_NONE, -1, OBJECT_HANDLE_NONE, 1.0f, false, 0);
}

void camera_blend_for_ragdoll(float seconds) { camera_start_blend(seconds, true); }

// The local player's strafing compares its move with where the camera looks; a character that aims
// at its target faces along its aim; the others face along their bodies.
vector3 facing_direction(const human* h) {
  vector3 aim;
  // Players skip the aim query. A non-player whose query returns false falls through to the tests
  // below, so aim is read only after it has been filled. The query takes a non-const human, hence
  // the cast.
  if (!h->is_player && ai_npc_aim_direction(const_cast<human*>(h), &aim)) return aim;
  if (!h->is_local_player) return h->orientation.forward;
  const vector3 f = camera_record().orientation.forward;
  // Dropping y keeps the direction horizontal without normalising it: a camera forward of (0.6,
  // -0.8, 0) gives (0.6, 0, 0). A camera looking straight down leaves a zero vector, which has no
  // direction, so the body's forward is used instead.
  const vector3 flat{f.x, 0.0f, f.z};
  return vector3_is_zero(flat) ? h->orientation.forward : flat;
}

// The movement's knock-downs and requests go to the ragdoll hand-off.
void knock_down(human* h, bool forced) {
  if (!h) return;
  // Raised before the call, whose outcome is not looked at, so it counts knock-downs asked for.
  ++h->ragdoll_entries;
  human_enter_ragdoll(h, forced, -1);
}

// An explosion of the named row at the point, caused by the named weapon (none when unknown).
bool queue_named_explosion(const char* explosion, const char* weapon, const vector3& position) {
  // Only the explosion's name can stop the request here; the weapon lookup's result is passed on
  // without a test.
  const explosion_info* info = explosion_info_from_name(explosion);
  if (!info) return false;
  const int32_t row = weapon_info_index(weapon_info_find(weapon));
  return explosion_create(info, nullptr, nullptr, position, nullptr, row, false, matrix33{});
}

}  // namespace

bool movement_wiring_install() {
  human_movement_hooks& movement = human_movement_hooks_get();
  movement.camera_target = followed_object;
  movement.camera_shake = shake_by_name;
  movement.camera_mode = camera_stance_mode;
  movement.camera_overridden = camera_stance_overridden;
  movement.camera_set_mode = camera_stance_set_mode;
  movement.camera_previous_mode = camera_stance_previous;
  movement.camera_view_normal = view_normal;
  movement.effect_create = landing_effect;
  movement.enter_ragdoll = knock_down;
  movement.request_ragdoll = human_request_ragdoll;
  movement.ragdoll_step = human_update_ragdoll_mode;
  human_ragdoll_hooks& ragdoll = human_ragdoll_hooks_get();
  ragdoll.queue_explosion = queue_named_explosion;
  ragdoll.camera_blend = camera_blend_for_ragdoll;
  human_base_state_hooks& base = human_base_state_hooks_get();
  base.weapon_set = human_weapon_anim_set;
  human_locomotion_services_get().weapon_speed_factor = human_weapon_move_factor;
  base.facing_direction = facing_direction;
  return true;
}
