#include "weapons/weapon_launch.h"

#include "base/message.h"
#include "physics/rigid_body.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/human_actor.h"
#include "world/world.h"

namespace {

constexpr float ROCKET_TILT = -0.2f;
constexpr float GRINDER_TILT = -0.02f;
constexpr float GRINDER_BLADE_TILT = -0.3f;
constexpr float DIRECTION_MIN_LENGTH = 1e-6f;

struct launch_log {
  weapon_launch_call calls[LAUNCH_RECORDS_MAX];
  int count = 0;
};
launch_log g_log;

// The holder's own velocity: its body's, or its character's.
vector3 holder_velocity(object* holder) {
  if (!holder) return {};
  if (human_actor* h = human_actor_of(holder)) return h->velocity;
  return holder->body != BODY_NONE ? physkit_body_get_linear_velocity(holder->body) : vector3{};
}

}  // namespace

bool weapon_launch_projectile(weapon* w, const vector3& start, const vector3& target) {
  if (g_log.count < LAUNCH_RECORDS_MAX) g_log.calls[g_log.count++] = {w, start, target};
  const weapon_info* row = w ? w->winfo : nullptr;
  if (!row || !row->projectile_model) {
    msg_set("launch: %s has no projectile model", row ? row->name : "(no weapon)");
    return false;
  }
  const vector3 to_target = target - start;
  const float length = vector3_length(to_target);
  if (!(length > DIRECTION_MIN_LENGTH)) {
    msg_set("launch: %s aims at its own muzzle", row->name);
    return false;
  }
  matrix33 orientation;
  matrix33_from_direction(orientation, to_target * (1.0f / length));
  object* holder = object_from_handle(w->owner);
  if (!human_actor_of(holder)) holder = nullptr;
  const bool single_player = !weapon_services_table_get().is_multiplayer();
  // The rocket's flight starts a little upwards; a grinder's blade a little down, turned further.
  matrix33 projectile_orientation = orientation;
  if (single_player && (row->projectile_flags & WEAPON_PROJECTILE_ROCKET_FLIGHT)) {
    matrix33_rotate_about_right(orientation, ROCKET_TILT);
    projectile_orientation = orientation;
  } else if (row->weapon_class == WEAPON_CLASS_GRINDER) {
    matrix33_rotate_about_right(orientation, GRINDER_TILT);
    projectile_orientation = orientation;
    matrix33_rotate_about_right(projectile_orientation, GRINDER_BLADE_TILT);
  }
  if (row->projectile_flags & WEAPON_PROJECTILE_USE_CLOUD_SPLINE) projectile_orientation = w->orientation;
  const vector3 velocity = orientation.forward * row->start_speed + holder_velocity(holder);
  const uint32_t nonce = single_player ? 0xffffffffu : projectile_services_get().next_client_serial();
  // The zone holding the muzzle, else the weapon's own.
  world& wm = world_main();
  world_zone* zone = zone_from_position(&wm, start);
  if (!zone) zone = zone_from_handle(w->handle, &wm);
  projectile* p = projectile_create(holder ? holder->handle : w->owner, row, projectile_orientation, start, velocity,
                                    target, nonce, zone);
  return p != nullptr;
}

int weapon_launches() { return g_log.count; }
const weapon_launch_call* weapon_launch_at(int index) {
  return index >= 0 && index < g_log.count ? &g_log.calls[index] : nullptr;
}
void weapon_launches_clear() { g_log.count = 0; }
