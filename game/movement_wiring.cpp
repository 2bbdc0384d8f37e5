#include "game/movement_wiring.h"

#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "camera/camera_stance_modes.h"
#include "camera/camera_views.h"
#include "characters/human_base_state.h"
#include "characters/human_movement.h"
#include "effects/object_effect.h"
#include "multi/multi_backpack.h"
#include "vehicles/vehicle_seats.h"
#include "weapons/weapon_sets.h"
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
  movement.backpack_jump_factor = backpack_jump_factor;
  movement.escape_from_under_vehicle = human_escape_from_under_vehicle;
  movement.send_self_damage = multi_send_self_damage;
  movement.effect_create = landing_effect;
  human_base_state_hooks& base = human_base_state_hooks_get();
  base.weapon_set = human_weapon_anim_set;
  return true;
}
