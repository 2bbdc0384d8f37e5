#include "weapons/weapon_launch.h"

#include <algorithm>

#include "app/match_state.h"
#include "base/message.h"
#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "physics/rigid_body.h"
#include "services/multiplayer_services.h"
#include "weapons/projectile.h"
#include "weapons/vehicle_services.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/human_actor.h"
#include "world/object_attach.h"
#include "world/world.h"

namespace {

constexpr float ROCKET_TILT = -0.2f;
constexpr float GRINDER_TILT = -0.02f;
constexpr float GRINDER_BLADE_TILT = -0.3f;
constexpr float DIRECTION_MIN_LENGTH = 1e-6f;
constexpr int ANIM_GROUP_ROCKET_LAUNCHER = 21;

// The holder's own velocity: its body's, or its character's.
vector3 holder_velocity(object* holder) {
  if (!holder) return {};
  if (human_actor* h = human_actor_of(holder)) return h->velocity;
  return holder->body != BODY_NONE ? physkit_body_get_linear_velocity(holder->body) : vector3{};
}

// A holder that shoulders a rocket launcher fires the loaded rockets it shows.
void drop_loaded_rockets(weapon* w, object* holder) {
  human* h = holder ? human_of(holder) : nullptr;
  const anim_controller* c = h ? human_anim_controller(h) : nullptr;
  if (!c || c->anim_group != ANIM_GROUP_ROCKET_LAUNCHER) return;
  object* child = w->first_child;
  for (int n = object_child_count(w); n > 0 && child; --n) {
    object* next = child->next_sibling;
    const item* shown = item_from_object(child);
    if (shown && shown->prop_type == 1) object_destroy(child, &world_main(), false);
    child = next;
  }
}

// A player's charged volley of rockets: at most the rounds loaded fly, and the magazine pays for
// the extra ones.
void pay_for_volley(weapon* w, object* holder, projectile* p) {
  const weapon_info* row = w->winfo;
  if (!holder || !weapon_services_table_get().is_player(holder) ||
      !(row->projectile_flags & WEAPON_PROJECTILE_ROCKET_FLIGHT) || projectile_services_get().rocket_count() <= 1)
    return;
  p->extra_rockets = std::clamp(p->extra_rockets, 0, std::max(0, w->magazine_rounds));
  if (!weapon_has_unlimited_ammo(w)) w->magazine_rounds -= p->extra_rockets;
}

}  // namespace

bool weapon_projectile_created_here(const weapon_info* row, object_handle holder, uint32_t* nonce) {
  *nonce = PROJECTILE_NONCE_NONE;
  if (!weapon_services_table_get().is_multiplayer()) return true;
  if (!multiplayer_services_get().created_by_client(row)) return multi_is_host();
  // No character holds it (a mounted launcher): no player's machine can be the shooter's, so the
  // host creates it.
  if (holder == OBJECT_HANDLE_NONE) return multi_is_host();
  if (holder != weapon_services_table_get().local_player()) return false;
  if (!multi_is_host()) *nonce = multiplayer_services_get().next_client_serial();
  return true;
}

bool weapon_launch_projectile(weapon* w, const vector3& start, const vector3& target) {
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
  // In a match one machine creates the projectile; the others are done here.
  uint32_t nonce = PROJECTILE_NONCE_NONE;
  if (!weapon_projectile_created_here(row, holder ? holder->handle : OBJECT_HANDLE_NONE, &nonce)) return false;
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
  // A holder riding a vehicle pushes it back and shares its motion.
  vector3 carried = holder_velocity(holder);
  if (holder) {
    vector3 vehicle_velocity;
    if (weapons_vehicle_services_get().holder_vehicle_recoil(holder, orientation.forward * -row->recoil_impulse,
                                                             &vehicle_velocity))
      carried = vehicle_velocity;
  }
  drop_loaded_rockets(w, holder);
  const vector3 velocity = orientation.forward * row->start_speed + carried;
  // The zone holding the muzzle, else the weapon's own.
  world& wm = world_main();
  world_zone* zone = zone_from_position(&wm, start);
  if (!zone) zone = zone_from_handle(w->handle, &wm);
  projectile* p = projectile_create(holder ? holder->handle : w->owner, row, projectile_orientation, start, velocity,
                                    target, nonce, zone);
  if (!p) return false;
  pay_for_volley(w, holder, p);
  if (human* h = holder ? human_of(holder) : nullptr) h->last_projectile = p->handle;
  return true;
}
