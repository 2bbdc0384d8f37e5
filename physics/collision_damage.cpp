/*
 * Turns physics contacts into game effects: damage, impact calls, shattering, walker pushes and
 * contacts that are dropped. collision_damage_tables_fill puts the handlers into tables looked up
 * by object type or type pair, and physics_collision_damage_install arranges for that to happen
 * when the world registers its listeners. Mass scaling and contact-added handlers shape or reject
 * a contact; the after-step and pair handlers work from the finished record, measure its energy
 * and pass damage to the object or to the weapon and vehicle services. World-specific answers come
 * through g_hooks, whose members the handlers call without null checks.
 */
#include "physics/collision_damage.h"

#include <algorithm>
#include <cmath>

#include "app/match_state.h"
#include "base/float_int.h"
#include "base/hook_table.h"
#include "base/timestamp.h"
#include "physics/character_hooks.h"
#include "physics/human_proxy_state.h"
#include "physics/physics_hooks.h"
#include "physics/physics_tweaks.h"
#include "physics/projectile_contact.h"
#include "physics/ragdoll_slots.h"
#include "physics/rigid_body.h"
#include "physics/vehicle_contact.h"
#include "platform/physics/kit_body.h"
#include "services/activity_services.h"
#include "world/level_object_state.h"
#include "world/materials.h"
#include "world/world.h"

namespace {

void impact_effect_none(const contact_record&) {}
void debris_effect_none(object*, const vector3&, float) {}
// With no state, vehicle_contact_added keeps mover contacts as they are and mover_collision_damage
// skips buildings, so both work before any hooks are installed.
const level_object_state* no_mover_state(object*) { return nullptr; }

object* resolve_in_world(object_handle handle) { return object_from_handle(handle); }

bool no_shatter_request(object*, uint32_t, const vector3&, const vector3&, object_handle) { return false; }
void no_destroy_mark(object*) {}

// No debris is made with an impact effect of its own, so the default of debris_impact_effect plays
// none.
collision_damage_hooks defaults() {
  collision_damage_hooks d;
  d.impact_effect = impact_effect_none;
  d.debris_impact_effect = debris_effect_none;
  d.mover_state = no_mover_state;
  d.resolve = resolve_in_world;
  d.shatter_request = no_shatter_request;
  d.mover_destroy_mark = no_destroy_mark;
  return d;
}
// These three are initialised in this order, each from the one before. g_hooks is the live table
// and g_installed what a reset goes back to.
const collision_damage_hooks DEFAULT_HOOKS = defaults();
collision_damage_hooks g_installed = DEFAULT_HOOKS;
collision_damage_hooks g_hooks = g_installed;
void (*g_chained_register)(kit_world*) = nullptr;

constexpr float WALKER_HEAVY_VEHICLE_MASS = 30000.0f;
constexpr int WALKER_STATE_FRESH_FRAMES = 15;
constexpr int32_t WALKER_CONTACT_MS = 60;
constexpr int32_t WALKER_GRIP_MS = 28000;
constexpr float ZONE_GROUND_MIN_Y = 0.65f;
constexpr float OBJECT_GROUND_MIN_Y = 0.3f;
constexpr float OBJECT_GROUND_FLAT_Y = 0.8f;
constexpr float FALL_DAMAGE_SCALE = 10.0f;
constexpr float FALL_DAMAGE_VALUE = 20.0f;
constexpr float ITEM_DAMAGE_PER_ENERGY = 25.0f;
constexpr float WALKER_PART_DAMAGE_SCALE = 0.1f;
constexpr float STRENGTH_PER_ENERGY = 0.0075f;
constexpr float STRENGTH_BASE = 0.5f;
constexpr float WALKER_THROW_IMPULSE = 800.0f;
constexpr float WALKER_THROW_REACH = 3.0f;
constexpr float WALKER_MASS_FREE = 2000.0f;
constexpr uint8_t MATERIAL_DEFAULT_ID = 255;

bool is_type(const object* o, uint8_t type) { return o && o->type == type; }
bool is_walker(const object* o) { return is_type(o, CONTACT_OBJECT_VEHICLE) && o->subtype == VEHICLE_SUBTYPE_WALKER; }
bool is_automobile(const object* o) {
  return is_type(o, CONTACT_OBJECT_VEHICLE) && o->subtype == VEHICLE_SUBTYPE_AUTOMOBILE;
}
bool is_projectile(const object* o) { return is_type(o, CONTACT_OBJECT_ITEM) && o->subtype == ITEM_SUBTYPE_PROJECTILE; }
// The object must not be null, unlike in the type tests above.
bool is_held(const object* o) { return o->first_constraint || o->parent_handle != OBJECT_HANDLE_NONE; }

// A fixed or keyframed body (zero inverse mass) counts as massless.
float moving_mass(uint32_t body) {
  if (body == BODY_NONE || !physkit_body_is_movable(body)) return 0.0f;
  return kit_body_mass(body);
}

// Returns -1 for no body and for a body without the part property; callers test for that value.
int body_part(uint32_t body) {
  if (body == BODY_NONE || !physkit_entity_has_property(body, PHYSICS_PROPERTY_VEHICLE_PART)) return -1;
  return static_cast<int32_t>(physkit_entity_get_property(body, PHYSICS_PROPERTY_VEHICLE_PART));
}

// The factor applies to inverse mass, so smaller is heavier: infinite mass gives 0, a scale of 4
// gives 0.25, and scales below 1 count as 1. Infinite mass wins over an active scale.
float vehicle_mass_factor(const vehicle_contact_state* v) {
  if (v->infinite_mass) return 0.0f;
  if (v->mass_scale_active) return 1.0f / std::max(v->mass_scale, 1.0f);
  return 1.0f;
}

// A projectile's or weapon's owner handle, -1 without a record.
object_handle owner_of(object* item) {
  const projectile_contact_state* p = weapon_services_get().projectile_of(item);
  return p ? p->owner : OBJECT_HANDLE_NONE;
}

// Each projectile remembers the other one's owner, not the other projectile, as its last touch.
// Nothing is written unless both have a record.
void touch_each_other(object* a, object* b) {
  projectile_contact_state* pa = weapon_services_get().projectile_of(a);
  projectile_contact_state* pb = weapon_services_get().projectile_of(b);
  if (!pa || !pb) return;
  pa->last_touch.object = pb->owner;
  timestamp_set(pa->last_touch.time, 0);
  pb->last_touch.object = pa->owner;
  timestamp_set(pb->last_touch.time, 0);
}

bool held_structure_weapon_against(object* held, object* other) {
  const projectile_contact_state* h = weapon_services_get().projectile_of(held);
  const projectile_contact_state* o = weapon_services_get().projectile_of(other);
  return h && o && is_held(held) && h->can_damage_structures && o->ammo_type != AMMO_THROWN;
}

bool piece_shatters(object* mover, uint32_t piece) {
  const uint8_t id = mover->get_hit_material(piece, -1, BODY_NONE);
  const destruction_material* m = material_from_id(id);
  return m && (m->flags & MATERIAL_SHATTER);
}

// The walker's push and throw of an automobile at one contact point.
void walker_push(object* car, vehicle_contact_state* walker, const contact_point& p) {
  float x = walker->walk_mode == 0 ? 0.6f : 0.8f;
  const float m = physkit_body_get_mass(car->body);
  // Cars above 2000 resist more: at 5000 the divisor is (5000 - 2000) / 1000 + 1 = 4, so a push of
  // 0.6 falls to 0.15. At 2000 or less it stays 1.
  const float divisor = m > WALKER_MASS_FREE ? (m - WALKER_MASS_FREE) / 1000.0f + 1.0f : 1.0f;
  x /= divisor;
  if (walker->walk_mode == 0 || walker->action_534_active) {
    vector3 change = p.normal * x;
    // The push may lift the car but never presses it into the ground.
    change.y = std::max(change.y, 0.0f);
    physkit_body_apply_point_velocity_change(car->body, change, p.position);
  }
}

// Acts in frames 4 to 14 of the action and in walk mode 0 only. The upward impulse lands 3 units
// from the car's position on the side facing the walker, so that side rises and the car rolls
// away. A car of mass 5000 gets 800 / 4 = 200.
void walker_throw(object* car, object* walker_obj, const vehicle_contact_state* walker) {
  if (walker->walk_mode != 0 || !walker->action_534_active || walker->action_534_frames < 4 ||
      walker->action_534_frames > 14)
    return;
  vector3 d = walker_obj->position - car->position;
  d.y = 0.0f;
  d = vector3_normalized_safe(d);
  const float m = physkit_body_get_mass(car->body);
  const float divisor = m > WALKER_MASS_FREE ? (m - WALKER_MASS_FREE) / 1000.0f + 1.0f : 1.0f;
  physkit_body_apply_point_impulse(car->body, vector3{0.0f, WALKER_THROW_IMPULSE / divisor, 0.0f},
                                   car->position + d * WALKER_THROW_REACH);
}

void automobile_points(object* v, object* o, const contact_record& record, bool touching) {
  vehicle_contact_state* walker = is_walker(o) ? vehicle_contact_state_of(o) : nullptr;
  const vehicle_contact_state* self = vehicle_contact_state_of(v);
  // The second bound matters when the count is larger than the record can store; the other loops
  // over points keep it for the same reason.
  for (int i = 0; i < record.point_count && i < CONTACT_RECORD_POINTS; ++i) {
    const contact_point& p = record.points[i];
    const int part = body_part(p.first_body);
    const float s = p.separating_speed;
    vector3 n2 = p.normal;
    // Doubles the vertical part of a downward normal, so such hits count harder: speed 3 along (0,
    // -1, 0) gives an approach of 6, along (0, 1, 0) it stays 3.
    if (n2.y <= 0.0f) n2.y *= 2.0f;
    const float approach = s * vector3_length(n2);
    // The sliding speed: what is left of the relative velocity once the part along the normal is
    // taken out.
    const float tangent = vector3_length(p.relative_velocity - p.normal * s);
    // The vehicle is spared the push and throw if its own mass is infinite. A vehicle without a
    // contact state can still be pushed, which is why self is tested for null here.
    if (walker && (walker->walk_mode == 0 || walker->walk_mode == 2) && !(self && self->infinite_mass) &&
        walker->state_988_active) {
      walker_push(v, walker, p);
      walker_throw(v, o, walker);
    }
    physics_vehicle_services_get().collision_response(v, part, o, p.position, p.normal, p.second_body, approach,
                                                      tangent, touching);
  }
}

// Finds what the walker stands on and charges it for a hard landing. Zone ground and object ground
// are ranked separately by how upright their normals are, and a zone wins over an object even if
// its normal is less upright. With no upward point the previous ground contact stays.
void walker_points(object* v, vehicle_contact_state* w, object* o, const contact_record& record) {
  float best_zone = -1.0f, best_object = -1.0f;
  walker_ground_contact zone_ground, object_ground;
  bool any = false;
  for (int i = 0; i < record.point_count && i < CONTACT_RECORD_POINTS; ++i) {
    const contact_point& p = record.points[i];
    // Points on a tagged part are passed over when the record has more than one point; a lone
    // point counts whatever it touches.
    if ((body_part(p.first_body) != -1 && record.point_count > 1) || p.normal.y <= 0.0f) continue;
    any = true;
    const object_handle other = o ? o->handle : OBJECT_HANDLE_NONE;
    if (is_type(o, CONTACT_OBJECT_ZONE)) {
      if (p.normal.y > best_zone && p.normal.y > ZONE_GROUND_MIN_Y) {
        best_zone = p.normal.y;
        zone_ground = {other, p.normal, p.position};
      }
    } else if (p.normal.y > best_object && p.normal.y > OBJECT_GROUND_MIN_Y) {
      best_object = p.normal.y;
      object_ground = {other, p.normal, p.position};
    }
    // Kept before the reset below, which would otherwise lose the lowest speed.
    w->fall_speed_min = std::min(w->fall_speed_min, w->fall_speed);
    const float f = w->fall_speed < 0.0f ? w->fall_speed - WALKER_FALL_SPEED_SAFE : 0.0f;
    const float over = std::min(f, 0.0f);
    // Grows with the square of the speed beyond the safe limit: 2 over gives 2 * 2 * 10 = 40, 4
    // over gives 160.
    const int damage = float_to_int_saturated(over * over * FALL_DAMAGE_SCALE);
    if (damage > 0) {
      // Zeroing the speed makes the remaining points of this record find no fall, so one landing
      // is charged once.
      w->fall_speed = 0.0f;
      physics_vehicle_services_get().apply_damage(v, nullptr, v->position, p.normal, FALL_DAMAGE_VALUE, damage);
    }
  }
  if (!any) return;
  if (best_zone > -1.0f) {
    w->ground_contact = zone_ground;
  } else if (best_object > -1.0f) {
    w->ground_contact = object_ground;
    // Object ground that leans to 0.8 or less is stored as level, so the walker doesn't take its
    // tilt.
    if (w->ground_contact.normal.y <= OBJECT_GROUND_FLAT_Y) w->ground_contact.normal = vector3{0.0f, 1.0f, 0.0f};
  }
}

// The ramming share between two vehicles, from the first point's momenta along the impact.
float ramming_share(object* v, object* o, const vector3& u, const contact_record& record) {
  const contact_point& p = record.points[0];
  // The record's order is independent of which vehicle is being damaged, so the velocities have to
  // be matched to v and o first.
  const bool v_first = record.first == v;
  const vector3 w = vector3_normalized_safe(u);
  const vector3 po = (v_first ? p.second_velocity : p.first_velocity) * o->get_mass();
  const vector3 pv = (v_first ? p.first_velocity : p.second_velocity) * v->get_mass();
  const float a = std::fabs(vector3_dot(w, po));
  const float b = std::fabs(vector3_dot(w, pv));
  // With no momentum along the impact the division would be 0 / 0; 1 leaves the damage unscaled.
  if (a == 0.0f && b == 0.0f) return 1.0f;
  return a / (a + b) * g_physics_tweaks.vehicle_max_ramming_damage_factor +
         g_physics_tweaks.vehicle_min_ramming_damage_factor;
}

int hit_kind_against(const object* o) {
  if (!o) return COLLISION_HIT_WORLD;
  switch (o->type) {
    case CONTACT_OBJECT_MOVER: return COLLISION_HIT_OBJECT;
    case CONTACT_OBJECT_VEHICLE: return COLLISION_HIT_VEHICLE;
    case CONTACT_OBJECT_TURRET: return COLLISION_HIT_OBJECT;
    case CONTACT_OBJECT_ZONE: return COLLISION_HIT_WORLD;
    default: return 0;
  }
}

void register_and_fill(kit_world* world) {
  // The earlier callback goes first, so where both set the same table entry this module's handler
  // stays.
  if (g_chained_register) g_chained_register(world);
  collision_damage_tables_fill();
}

}  // namespace

HOOK_TABLE_DEFINE(collision_damage_hooks, g_hooks, DEFAULT_HOOKS);

// A human gets the credit itself and a vehicle passes it to its driver; anything else, null
// included, credits nobody.
object_handle credited_destroyer(object* by) {
  if (is_type(by, CONTACT_OBJECT_HUMAN)) return by->handle;
  if (const vehicle_contact_state* v = is_type(by, CONTACT_OBJECT_VEHICLE) ? vehicle_contact_state_of(by) : nullptr)
    return v->driver;
  return OBJECT_HANDLE_NONE;
}

bool crushing_vehicle(object* vehicle) {
  const vehicle_contact_state* v = vehicle_contact_state_of(vehicle);
  return v && v->crushes_debris;
}

collision_damage_hooks& collision_damage_hooks_get() { return g_hooks; }

void collision_damage_hooks_install(const collision_damage_hooks& hooks) {
  const collision_damage_hooks d = defaults();
  // Null members are replaced by the defaults, so a caller can install just the hooks it has.
  collision_damage_hooks t = hooks;
  if (!t.impact_effect) t.impact_effect = d.impact_effect;
  if (!t.debris_impact_effect) t.debris_impact_effect = d.debris_impact_effect;
  if (!t.mover_state) t.mover_state = d.mover_state;
  if (!t.resolve) t.resolve = d.resolve;
  if (!t.shatter_request) t.shatter_request = d.shatter_request;
  if (!t.mover_destroy_mark) t.mover_destroy_mark = d.mover_destroy_mark;
  g_installed = t;
  g_hooks = t;
}

void collision_damage_hooks_reset() { g_hooks = g_installed; }

// ---- touch end ----

void human_touch_end(const touch_event& event) {
  // The human can be on either side of the pair; if the first isn't one, the second is tried and
  // human_get decides.
  object* human = is_type(event.first, CONTACT_OBJECT_HUMAN) ? event.first : event.second;
  const human_record* h = human ? human_get(human) : nullptr;
  if (!h) return;
  if (ragdoll_slot* slot = ragdoll_slot_in_use(h->ragdoll_slot))
    timestamp_set(slot->active_timer, HUMAN_TOUCH_RAGDOLL_MS);
}

void automobile_touch_end(const touch_event& event) {
  if (event.kind != 1 || !is_automobile(event.first)) return;
  if (event.second) {
    automobile_release_contact_slot(event.first, event.second);
  } else if (!object_has_touches(event.first)) {
    automobile_release_contact_slots(event.first);
  }
}

// ---- contact mass ----

bool vehicle_vehicle_mass_scaling(float factors[2], const object_handle handles[2], uintptr_t) {
  const vehicle_contact_state* a = vehicle_contact_state_of(g_hooks.resolve(handles[0]));
  const vehicle_contact_state* b = vehicle_contact_state_of(g_hooks.resolve(handles[1]));
  if (!a || !b) return false;
  const float fa = vehicle_mass_factor(a);
  const float fb = vehicle_mass_factor(b);
  // Equal factors leave the ratio of the masses as it is, so the contact needs no scaling. This
  // also covers two vehicles of infinite mass, which would otherwise both get 0.
  if (fa == fb) return false;
  factors[0] = std::clamp(fa, 0.0f, 1000.0f);
  factors[1] = std::clamp(fb, 0.0f, 1000.0f);
  return true;
}

bool mover_vehicle_mass_scaling(float factors[2], const object_handle handles[2], uintptr_t) {
  object* first = g_hooks.resolve(handles[0]);
  object* second = g_hooks.resolve(handles[1]);
  const int vehicle_side = is_type(first, CONTACT_OBJECT_VEHICLE) ? 0 : 1;
  object* vehicle = vehicle_side == 0 ? first : second;
  object* mover = vehicle_side == 0 ? second : first;
  const vehicle_contact_state* v = vehicle_contact_state_of(vehicle);
  // Scaling is needed when the vehicle has either mass flag. A mover whose body can't move, or a
  // slow vehicle, is left to the normal contact below.
  if (!v || !mover || (!v->infinite_mass && !v->mass_scale_active)) return false;
  if (mover->body != BODY_NONE && !physkit_body_is_movable(mover->body)) return false;
  if (vector3_length(v->physics_velocity) < MASS_SCALING_MIN_SPEED) return false;
  // An active scale comes first here, the reverse of vehicle_mass_factor: a vehicle with both
  // flags and a scale of 4 gets 0.25, not the infinite factor.
  factors[vehicle_side] = v->mass_scale_active ? 1.0f / std::max(v->mass_scale, 1.0f) : INFINITE_MASS_FACTOR;
  factors[1 - vehicle_side] = 1.0f;
  return true;
}

bool attaching_projectile_mass_scaling(float factors[2], const object_handle handles[2], uintptr_t) {
  object* first = g_hooks.resolve(handles[0]);
  object* second = g_hooks.resolve(handles[1]);
  int side = -1;
  if (first && first->subtype == ITEM_SUBTYPE_PROJECTILE)
    side = 0;
  else if (second && second->subtype == ITEM_SUBTYPE_PROJECTILE)
    side = 1;
  if (side < 0) return false;
  object* projectile = side == 0 ? first : second;
  object* other = side == 0 ? second : first;
  if (!is_type(projectile, CONTACT_OBJECT_ITEM)) return false;
  const projectile_contact_state* p = weapon_services_get().projectile_of(projectile);
  if (!p || !(p->projectile_flags & PROJECTILE_ATTACH_ON_IMPACT) || !other || other->is_dead()) return false;
  // The projectile keeps its own mass while the other side gets 0 and so can't be moved by it.
  // Dead targets are refused above and react normally.
  factors[side] = 1.0f;
  factors[1 - side] = 0.0f;
  return true;
}

// ---- contact added ----

int item_contact_added(contact_record& record) {
  if (!record.first) return CONTACT_KEEP;
  if (record.first->subtype == ITEM_SUBTYPE_WEAPON) return weapon_contact_added(record);
  if (record.first->subtype == ITEM_SUBTYPE_PROJECTILE) return projectile_contact_added(record);
  return CONTACT_KEEP;
}

// Decides whether a projectile's contact stands. The tests run from the cheapest exclusions to the
// mover test that can shatter something, and a contact rejected early has none of the later
// effects.
int projectile_contact_added(contact_record& record) {
  object* p = record.first;
  object* o = record.second;
  if (!p) return CONTACT_KEEP;
  const uint32_t key = record.points[0].second_key;
  projectile_contact_state* ps = weapon_services_get().projectile_of(p);
  // Projectiles never collide with each other; at most they record the touch, when one is a held
  // weapon that can damage structures and the other isn't thrown.
  if (is_projectile(o)) {
    if (held_structure_weapon_against(p, o) || held_structure_weapon_against(o, p)) touch_each_other(p, o);
    return CONTACT_REJECT;
  }
  if (is_type(o, CONTACT_OBJECT_VEHICLE) && ps) {
    object* owner = g_hooks.resolve(ps->owner);
    // A projectile passes through the vehicle its owner is in, so it can't hit that vehicle on the
    // way out.
    if (owner && character_hooks_get().vehicle_of(owner) == o->handle) return CONTACT_REJECT;
  }
  if (p->is_being_destroyed() && !is_held(p)) return CONTACT_REJECT;
  if (is_type(o, CONTACT_OBJECT_MOVER)) {
    const projectile_pass pass = weapon_services_get().projectile_mover_pass_test(p, o, key);
    if (!pass.stop) {
      if (pass.shatter) {
        g_hooks.shatter_request(o, key, record.points[0].position, record.points[0].normal, owner_of(p));
      } else if (pass.mark && !(multi_match_active() && !multi_is_host()) && o->subtype == 0) {
        g_hooks.mover_destroy_mark(o);
      }
      return CONTACT_REJECT;
    }
  }
  // Reached only by contacts that are kept, so passing through something doesn't arm the
  // projectile.
  if (ps && (ps->projectile_flags & PROJECTILE_DETONATE_ON_IMPACT)) {
    ps->last_touch.object = OBJECT_HANDLE_NONE;
    timestamp_set(ps->last_touch.time, 0);
  }
  return CONTACT_KEEP;
}

int weapon_contact_added(contact_record& record) {
  object* w = record.first;
  object* o = record.second;
  if (!is_type(o, CONTACT_OBJECT_MOVER)) return CONTACT_KEEP;
  const uint32_t key = record.points[0].second_key;
  if (o->subtype == 0) {
    uint8_t id = o->get_hit_material(CONTACT_KEY_NONE, -1, BODY_NONE);
    // The default id and ids beyond the table are swapped for the table's own default, so the
    // lookup below gets a usable index.
    if (id == MATERIAL_DEFAULT_ID || id >= materials_main().material_count) id = materials_main().default_material_id;
    const destruction_material* m = material_from_id(id);
    return m && (m->flags & MATERIAL_SHATTER) ? CONTACT_REJECT_KEEP_POINT : CONTACT_KEEP;
  }
  // Here the piece is known by its key, so the shatter request can name it; the branch above
  // judges the whole object by one material and sends no request.
  if (o->subtype == 1 && key != CONTACT_KEY_NONE && piece_shatters(o, key)) {
    g_hooks.shatter_request(o, key, record.points[0].position, record.points[0].normal, owner_of(w));
    return CONTACT_REJECT;
  }
  return CONTACT_KEEP;
}

// Lets a vehicle break through a fixed mover it hits hard enough, and sorts out which walker
// contacts count. Other contacts are kept.
int vehicle_contact_added(contact_record& record) {
  object* v = record.first;
  object* o = record.second;
  if (is_type(o, CONTACT_OBJECT_MOVER) && o->subtype == 0) {
    const level_object_state* state = g_hooks.mover_state(o);
    if (physkit_body_is_movable(o->body) || !state || state->dislodge_hitpoints <= 0) return CONTACT_KEEP;
    const float e = contact_impact_energy(record, nullptr, nullptr, nullptr, nullptr);
    // Energy of 650 against 500 dislodge hit points rejects the contact if the damage mask has bit
    // 0x20; 400 keeps it. A mover that can already move, or one without dislodge hit points, never
    // gets this far.
    if (float_to_int_saturated(e) >= state->dislodge_hitpoints && (state->damage_mask & 0x20))
      return CONTACT_REJECT_KEEP_POINT;
    return CONTACT_KEEP;
  }
  if (is_walker(o)) {
    vehicle_contact_state* self = vehicle_contact_state_of(v);
    const vehicle_contact_state* walker = vehicle_contact_state_of(o);
    if (!self || !walker || physkit_body_get_mass(v->body) > WALKER_HEAVY_VEHICLE_MASS || self->infinite_mass ||
        walker->walk_mode != 2)
      return CONTACT_KEEP;
    if (walker->state_988_active && walker->action_534_active && walker->state_988_frames < WALKER_STATE_FRESH_FRAMES)
      timestamp_set(self->walker_contact_timer, WALKER_CONTACT_MS);
    const uint32_t aux = walker->aux_body == BODY_NONE ? 0 : walker->aux_body;
    // True when every stored point lies on the walker's auxiliary body; one point elsewhere makes
    // it false, and a record without points counts as true.
    bool all_aux = true;
    for (int i = 0; i < record.point_count && i < CONTACT_RECORD_POINTS; ++i)
      if (record.points[i].second_body != aux) all_aux = false;
    // The flag alone isn't enough: the grip counts while more than 28000 ms are left on its timer,
    // that is, in its early part.
    const bool gripped = (self->vehicle_state_flags & VEHICLE_STATE_WALKER_GRIP) &&
                         timestamp_time_left(self->state_flag_timer) > WALKER_GRIP_MS;
    // The grip turns the choice round. A gripped vehicle touches the auxiliary body and passes
    // through the rest of the walker; an ungripped one does the opposite.
    if (all_aux) return gripped ? CONTACT_KEEP : CONTACT_REJECT;
    return gripped ? CONTACT_REJECT : CONTACT_KEEP;
  }
  return CONTACT_KEEP;
}

// ---- after step ----

void item_collision_damage(const contact_record& record) {
  object* item = record.first;
  if (!is_type(item, CONTACT_OBJECT_ITEM)) return;
  vector3 position, normal;
  const float e = contact_impact_energy(record, &position, &normal, nullptr, nullptr);
  // Below 1 the hit is ignored, so there is no damage between 0 and 25: energy 1 gives 25 and
  // energy 2 gives 50.
  if (e >= 1.0f) weapon_services_get().item_collision_damage(item, e * ITEM_DAMAGE_PER_ENERGY, position, normal);
}

void item_impact(const contact_record& record) {
  object* item = record.first;
  object* other = record.second;
  if (!item) return;
  weapon_services& w = weapon_services_get();
  if (item->subtype == ITEM_SUBTYPE_PROJECTILE) {
    w.projectile_handle_impact(item, record, other);
    // Projectiles end here: the weapon service handles the whole impact and the impact hook isn't
    // called for them.
    return;
  }
  if (w.item_flags(item) & ITEM_COLLISION_DAMAGE) item_collision_damage(record);
  object* turret = w.find_parent_turret(item);
  // An item mounted on a turret passes a vehicle's hit on to the turret, in addition to any damage
  // of its own.
  if (turret && is_type(other, CONTACT_OBJECT_VEHICLE)) {
    vector3 relative;
    const float e = contact_impact_energy(record, nullptr, nullptr, &relative, nullptr);
    if (e > 1.0f) w.turret_collision_damage(relative, turret, e);
  }
  if (item->subtype == ITEM_SUBTYPE_WEAPON) w.weapon_handle_contact(other, item, record);
  g_hooks.impact_effect(record);
}

void mover_collision_damage(const contact_record& record) {
  object* m = record.first;
  object* o = record.second;
  if (!m || !o || record.point_count <= 0) return;
  const uint32_t key = record.points[0].first_key;
  if (m->subtype == 1) {
    // A building takes collision damage only at its running script points' pieces.
    const level_object_state* s = g_hooks.mover_state(m);
    bool at_point = false;
    for (int i = 0; s && key != CONTACT_KEY_NONE && i < LEVEL_OBJECT_STATE_SCRIPT_POINTS; ++i) {
      const script_point_state* sp = s->script_points[i];
      // The struck piece must be the one a script point names in values[1]. A contact without a
      // key can't match, and neither can a building without state.
      if (sp && sp->values[1] == static_cast<int32_t>(key)) at_point = true;
    }
    if (!at_point) return;
  }
  if (o->type != CONTACT_OBJECT_HUMAN && o->type != CONTACT_OBJECT_MOVER && o->type != CONTACT_OBJECT_VEHICLE &&
      o->type != CONTACT_OBJECT_ZONE)
    return;
  vector3 position, normal;
  const float e = contact_impact_energy(record, &position, &normal, nullptr, nullptr) *
                  g_physics_tweaks.general_mover_collision_damage_multiplier;
  // The cutoff is compared after the multiplier: with a multiplier of 0.5 and a cutoff of 100, an
  // energy of 180 becomes 90 and does nothing.
  if (e < g_physics_tweaks.general_mover_collision_damage_cutoff) return;
  const int kind = is_type(o, CONTACT_OBJECT_VEHICLE) ? COLLISION_HIT_VEHICLE : COLLISION_HIT_OBJECT;
  m->take_hit(o->handle, e, &position, &normal, o->handle, kind, static_cast<int>(key));
}

void mover_impact(const contact_record& record) {
  mover_collision_damage(record);
  g_hooks.impact_effect(record);
}

void debris_impact(const contact_record& record) {
  int best = -1;
  for (int i = 0; i < record.point_count && i < CONTACT_RECORD_POINTS; ++i)
    if (best < 0 || record.points[i].separating_speed > record.points[best].separating_speed) best = i;
  if (best < 0 || !record.first) return;
  g_hooks.debris_impact_effect(record.first, record.points[best].position, record.points[best].separating_speed);
}

void vehicle_impact(const contact_record& record) {
  object* v = record.first;
  object* o = record.second;
  if (!v) return;
  // No second object means the world was hit, and that goes on to the point handlers like a zone.
  if (o && o->type != CONTACT_OBJECT_MOVER && o->type != CONTACT_OBJECT_VEHICLE && o->type != CONTACT_OBJECT_ZONE)
    return;
  vehicle_contact_state* self = vehicle_contact_state_of(v);
  if (is_type(o, CONTACT_OBJECT_VEHICLE) && v->is_dead()) {
    // A dead vehicle takes no more impact from other vehicles; walker contacts are counted
    // instead. The count is raised before the test, so removal begins with the first contact past
    // the limit.
    if (is_walker(o) && self && ++self->dead_contact_count > VEHICLE_DEAD_CONTACT_LIMIT)
      physics_vehicle_services_get().begin_removal(v, OBJECT_HANDLE_NONE, 0);
    return;
  }
  const bool touching = object_has_touches(v);
  if (is_automobile(v)) {
    automobile_points(v, o, record, touching);
  } else if (is_walker(v) && self) {
    walker_points(v, self, o, record);
  }
}

// ---- pair handlers ----

void collision_damage_pair(const contact_record& record) {
  vector3 p, n, r;
  int i = -1;
  const float e = contact_impact_energy(record, &p, &n, &r, &i);
  if (e < 1.0f || i < 0) return;
  object_damage_from_collision(record.second, record.points[i].first_key, {record.first, p, n, -r, e, &record});
  object_damage_from_collision(record.first, record.points[i].second_key, {record.second, p, n, r, e, &record});
}

// Works out the energy itself, as the loss when both bodies end at a common speed along the
// normal, and takes the worst point. It damages the vehicle alone; the mover's share comes from
// mover_collision_damage.
void mover_vehicle_damage(const contact_record& record) {
  int chosen = 0;
  float best = 0.0f;
  for (int i = 0; i < record.point_count && i < CONTACT_RECORD_POINTS; ++i) {
    const contact_point& pt = record.points[i];
    float ma = moving_mass(pt.first_body);
    float mb = moving_mass(pt.second_body);
    // A body that can't move reports 0, so its object's own mass stands in and the other side is
    // capped to it: a fixed object of 500 against a vehicle of 2000 is reckoned as 500 against
    // 500.
    if (std::fabs(ma) < 0.001f) {
      ma = record.first ? record.first->get_mass() : 0.0f;
      mb = std::min(mb, ma);
    } else if (std::fabs(mb) < 0.001f) {
      mb = record.second ? record.second->get_mass() : 0.0f;
      ma = std::min(ma, mb);
    }
    if (ma + mb <= 0.0f) continue;
    const vector3 va = pt.normal * vector3_dot(pt.first_velocity, pt.normal);
    const vector3 vb = pt.normal * vector3_dot(pt.second_velocity, pt.normal);
    const vector3 v = (va * ma + vb * mb) * (1.0f / (ma + mb));
    // For 1000 at 10 m/s against 3000 at rest the common speed is 2.5, and 1000 * 56.25 + 3000 *
    // 6.25 = 75000. There is no factor of one half, so this is twice the kinetic energy lost.
    const float e = ma * vector3_length_squared(va - v) + mb * vector3_length_squared(vb - v);
    if (e > best) {
      best = e;
      chosen = i;
    }
  }
  const float e = best * g_physics_tweaks.collision_damage_multiplier;
  if (e < 1.0f || record.point_count <= 0) return;
  const contact_point& pt = record.points[chosen];
  if (is_type(record.first, CONTACT_OBJECT_VEHICLE)) {
    object_damage_from_collision(record.second, pt.first_key,
                                 {record.first, pt.position, pt.normal, -pt.relative_velocity, e, &record});
  } else {
    object_damage_from_collision(record.first, pt.second_key,
                                 {record.second, pt.position, pt.normal, pt.relative_velocity, e, &record});
  }
}

// Sends the event to the way its victim takes damage. Types not listed take none, so in a human
// and mover pair the mover alone is hurt.
void object_damage_from_collision(object* other, uint32_t shape_key, const collision_damage_event& e) {
  if (!e.damaged || !e.record) return;
  switch (e.damaged->type) {
    case CONTACT_OBJECT_MOVER: {
      const int kind = is_type(other, CONTACT_OBJECT_VEHICLE) ? COLLISION_HIT_VEHICLE : COLLISION_HIT_OBJECT;
      const object_handle attacker = other ? other->handle : OBJECT_HANDLE_NONE;
      e.damaged->take_hit(attacker, e.energy, &e.position, &e.normal, attacker, kind, static_cast<int>(shape_key));
      break;
    }
    case CONTACT_OBJECT_VEHICLE:
      vehicle_collision_damage(e.damaged, other, e.position, e.normal, e.relative_velocity, e.energy, *e.record);
      break;
    case CONTACT_OBJECT_TURRET:
      weapon_services_get().turret_collision_damage(e.relative_velocity, e.damaged, e.energy);
      break;
    default: break;
  }
}

void vehicle_collision_damage(object* v, object* o, const vector3& position, const vector3& normal,
                              const vector3& relative_velocity, float energy, const contact_record& record) {
  const vehicle_contact_state* self = vehicle_contact_state_of(v);
  // Comes before the thresholds, so hits too weak to do damage are still reported.
  activity_services_get().physics_activity_notify_damage(v, o, 200, self ? self->hit_points : 0);
  if (energy < g_physics_tweaks.vehicle_collision_damage_threshold) {
    // Under the normal threshold a hit counts in two cases: a walker that reaches its own
    // threshold, or another vehicle with a player at the wheel, however weak that hit is.
    const bool walker_hit = is_walker(o) && energy >= g_physics_tweaks.vehicle_walker_collision_damage_threshold;
    bool player_driven = false;
    if (const vehicle_contact_state* other = is_type(o, CONTACT_OBJECT_VEHICLE) ? vehicle_contact_state_of(o) : nullptr)
      player_driven = object_is_player(g_hooks.resolve(other->driver));
    if (!walker_hit && !player_driven) return;
  }
  if (is_walker(v)) {
    int part = -1;
    // Takes the first tagged part found, looking at both bodies of a point because the walker may
    // be on either side.
    for (int i = 0; i < record.point_count && i < CONTACT_RECORD_POINTS && part == -1; ++i) {
      part = body_part(record.points[i].first_body);
      if (part == -1) part = body_part(record.points[i].second_body);
    }
    if (walker_part_excluded(self, part)) {
      if (is_type(o, CONTACT_OBJECT_ZONE)) return;
    } else if (self->part_collision_flag[part] == 0) {
      // Parts whose flag is 0 pass on a tenth: energy 1000 becomes 100. This comes before the
      // strength below, so both strength and damage shrink.
      energy *= WALKER_PART_DAMAGE_SCALE;
    }
  }
  // Energy 200 gives 200 * 0.0075 + 0.5 = 2. The base keeps weak hits above 0.5.
  const float strength = energy * STRENGTH_PER_ENERGY + STRENGTH_BASE;
  const int kind = hit_kind_against(o);
  float damage = energy;
  // Hits by a walker use the plain energy; the vehicle's own scales and the ramming share apply to
  // other opponents.
  if (!is_walker(o)) {
    damage = energy * (self ? self->collision_damage_scale : 1.0f);
    if (is_type(o, CONTACT_OBJECT_VEHICLE))
      damage *= (self ? self->vehicle_damage_scale : 1.0f) * ramming_share(v, o, relative_velocity, record);
  }
  physics_vehicle_services_get().queue_collision_hit(v, o, 0, kind, position, normal, strength,
                                                     float_to_int_saturated(damage), relative_velocity);
}

// ---- installation ----

void collision_damage_tables_fill() {
  touch_callbacks* touch = contact_touch_table();
  touch[collision_pair_index(CONTACT_OBJECT_HUMAN, CONTACT_OBJECT_MOVER)].end = human_touch_end;
  touch[collision_pair_index(CONTACT_OBJECT_HUMAN, CONTACT_OBJECT_VEHICLE)].end = human_touch_end;
  touch[collision_pair_index(CONTACT_OBJECT_MOVER, CONTACT_OBJECT_VEHICLE)].end = automobile_touch_end;
  touch[collision_pair_index(CONTACT_OBJECT_VEHICLE, CONTACT_OBJECT_VEHICLE)].end = automobile_touch_end;
  touch[collision_pair_index(CONTACT_OBJECT_VEHICLE, CONTACT_OBJECT_ZONE)].end = automobile_touch_end;
  contact_mass_entry* mass = contact_mass_table();
  mass[collision_pair_index(CONTACT_OBJECT_VEHICLE, CONTACT_OBJECT_VEHICLE)] = {vehicle_vehicle_mass_scaling, 0};
  mass[collision_pair_index(CONTACT_OBJECT_MOVER, CONTACT_OBJECT_VEHICLE)] = {mover_vehicle_mass_scaling, 0};
  mass[collision_pair_index(CONTACT_OBJECT_ITEM, CONTACT_OBJECT_VEHICLE)] = {attaching_projectile_mass_scaling, 0};
  mass[collision_pair_index(CONTACT_OBJECT_ITEM, CONTACT_OBJECT_TURRET)] = {attaching_projectile_mass_scaling, 0};
  contact_added_callback* added = contact_added_table();
  added[CONTACT_OBJECT_ITEM] = item_contact_added;
  added[CONTACT_OBJECT_VEHICLE] = vehicle_contact_added;
  contact_after_step_callback* after = contact_after_step_table();
  after[CONTACT_OBJECT_ITEM] = item_impact;
  after[CONTACT_OBJECT_MOVER] = mover_impact;
  after[CONTACT_OBJECT_VEHICLE] = vehicle_impact;
  after[CONTACT_OBJECT_DEBRIS] = debris_impact;
  contact_pair_handler* pair = contact_pair_table();
  // These pairs share the symmetrical handler. Mover against vehicle is set apart below, because
  // its handler reckons fixed bodies differently and hurts one side.
  for (const auto& [a, b] :
       {std::pair{CONTACT_OBJECT_HUMAN, CONTACT_OBJECT_MOVER},
        std::pair{CONTACT_OBJECT_VEHICLE, CONTACT_OBJECT_VEHICLE},
        std::pair{CONTACT_OBJECT_MOVER, CONTACT_OBJECT_TURRET},
        std::pair{CONTACT_OBJECT_VEHICLE, CONTACT_OBJECT_TURRET},
        std::pair{CONTACT_OBJECT_VEHICLE, CONTACT_OBJECT_ZONE}, std::pair{CONTACT_OBJECT_TURRET, CONTACT_OBJECT_ZONE}})
    pair[collision_pair_index(a, b)] = collision_damage_pair;
  pair[collision_pair_index(CONTACT_OBJECT_MOVER, CONTACT_OBJECT_VEHICLE)] = mover_vehicle_damage;
}

void physics_collision_damage_install() {
  physics_world_hooks hooks = physics_world_hooks_get();
  // Without this test a second call would chain the callback to itself and recurse without end
  // when the world registers its listeners.
  if (hooks.listeners_register != register_and_fill) {
    g_chained_register = hooks.listeners_register;
    hooks.listeners_register = register_and_fill;
    physics_world_hooks_install(&hooks);
  }
}
