/*
 * Turns a projectile into an explosion. The contact and mid-air entry points decide whether and
 * where it goes off and pass on to projectile_detonate, which destroys the projectile, marks it
 * spent and then queues the explosion with an orientation built from the surface normal or the
 * charge's facing. The spent mark and the being-destroyed check let only one detonation through. A
 * match client queues no explosion here; it marks objects as moved or stops effects.
 */
#include "weapons/projectile_detonation.h"

#include "app/match_state.h"
#include "base/math_scalar.h"
#include "base/random.h"
#include "destruction/explosion_requests.h"
#include "physics/casts.h"
#include "physics/contact_record.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "weapons/weapon_counts.h"
#include "weapons/weapon_table.h"
#include "weapons/weapon_tweaks.h"
#include "world/object_moved.h"
#include "world/world.h"

namespace {

constexpr float HALF_PI = 1.5707964f;

bool has_flag(const projectile* p, uint32_t flag) { return p->winfo && (p->winfo->projectile_flags & flag) != 0; }
bool is_class(const projectile* p, int weapon_class) { return p->winfo && p->winfo->weapon_class == weapon_class; }
bool multiplayer() { return weapon_services_table_get().is_multiplayer() || multi_match_active(); }
bool client() { return multiplayer() && !multi_is_host(); }

// The ray from the projectile to a point meets only the object.
bool only_filter(object* obj, void* data) { return obj == data; }

// The ray runs a tenth past the point, so a contact 2 m away is tested out to 2.2 m and a surface
// lying right at the point is still crossed. On a miss the outputs stay untouched, which
// projectile_detonate_at_contact relies on for its fallback.
bool ray_to_object(projectile* p, object* o, const vector3& point, vector3* position, vector3* normal) {
  static physics_hit_list hits;
  physics_ray_request ray;
  ray.from = p->position;
  ray.to = point + (point - p->position) * 0.1f;
  ray.filter_info = p->collision_filter;
  ray.filter_callback = only_filter;
  ray.filter_data = o;
  if (!physics_ray_cast(&ray, &hits) || hits.count() == 0) return false;
  *position = hits[0].position;
  *normal = hits[0].normal;
  return true;
}

matrix33 detonation_orientation(projectile* p, const vector3& position, const vector3* normal, vector3* direction) {
  matrix33 m;
  *direction = vector3{0.0f, 1.0f, 0.0f};
  if (has_flag(p, WEAPON_PROJECTILE_DETONATE_ON_IMPACT)) {
    const vector3 d = position - p->position;
    const float length = vector3_length(d);
    *direction = length > 0.0f ? d * (1.0f / length) : vector3{1.0f, 0.0f, 0.0f};
    if (normal) {
      // The quarter turn brings the up axis onto the line of the normal, so the random turn at the
      // end spins the explosion about the normal.
      matrix33_from_direction(m, *normal);
      matrix33_rotate_about_right(m, HALF_PI);
    }
  } else if (is_class(p, WEAPON_CLASS_THROWN_CHARGE)) {
    const vector3 s = (p->pflags & PROJECTILE_F_STUCK) ? p->orientation.forward : p->orientation.forward * -1.0f;
    *direction = s;
    matrix33_from_direction(m, s * -1.0f);
    matrix33_rotate_about_right(m, HALF_PI);
  }
  matrix33_rotate_about_up(m, random_unit_float() * 2.0f * PI);
  return m;
}

}  // namespace

bool projectile_detonate(projectile* p, const vector3* position, const vector3* normal, object* instigator) {
  if (!p || p->is_being_destroyed() || p->spent) return false;
  if (has_flag(p, WEAPON_PROJECTILE_IMMEDIATE_EFFECT_DETACH)) projectile_stop_effects(p, true, true);
  if (client()) {
    if (!is_class(p, WEAPON_CLASS_THROWN_CHARGE)) object_mark_moved_recursive(p, true);
    return false;
  }
  // Settled before the destroy. The weapon row, orientation and owner are still read from the
  // projectile after it, so the record has to stay readable until this function ends.
  const vector3 where = position ? *position : p->position;
  object_mark_moved(p, true);
  object_destroy(p, &world_main(), false);
  p->spent = 1;
  ++weapon_counts_get().projectiles_detonated;
  if (is_class(p, WEAPON_CLASS_THROWN_GRENADE)) ++weapon_counts_get().grenades_detonated;
  if (multiplayer() && is_class(p, WEAPON_CLASS_GRINDER)) return true;
  const explosion_info* e = p->winfo->explosion;
  if (!e) return true;
  vector3 direction;
  const matrix33 m = detonation_orientation(p, where, normal, &direction);
  object* owner = object_from_handle(p->owner);
  if (!instigator) instigator = owner;
  const bool instigator_is_player = instigator && weapon_services_table_get().is_player(instigator);
  // Reached only when the row has a normal explosion, so an AI explosion alone queues nothing. No
  // instigator and no owner counts as "not a player" and also picks the AI explosion.
  if (p->winfo->ai_explosion && !instigator_is_player && !is_class(p, WEAPON_CLASS_NANO_RIFLE))
    e = p->winfo->ai_explosion;
  explosion_create(e, p, instigator, where, &direction, weapon_info_index(p->winfo), false, m);
  return true;
}

bool projectile_try_mid_air_detonation(projectile* p) {
  if (!p || !has_flag(p, WEAPON_PROJECTILE_ALLOW_MID_AIR_DETONATION) ||
      projectile_age_ms(p) < g_weapon_tweaks.thermo_mid_air_detonation_delay_ms)
    return false;
  return projectile_detonate(p, nullptr, nullptr, nullptr);
}

void projectile_detonate_at_contact(projectile* p, object* o, const contact_record& c) {
  if (client()) {
    object_mark_moved_recursive(p, true);
    projectile_stop_effects(p, true, true);
    return;
  }
  if (c.point_count <= 0) {
    projectile_detonate(p, nullptr, nullptr, nullptr);
    return;
  }
  vector3 position = c.points[0].position;
  vector3 normal = c.points[0].normal;
  // The first point's own position and normal stand if no ray hits; without an object no ray is
  // cast.
  for (int i = 0; o && i < c.point_count && i < CONTACT_RECORD_POINTS; ++i)
    if (ray_to_object(p, o, c.points[i].position, &position, &normal)) break;
  projectile_detonate(p, &position, &normal, nullptr);
}
