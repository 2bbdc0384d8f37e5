/*
 * Turns physics contacts that touch buildings into requests in the destruction queue. The contact
 * hook rejects or passes the pair, estimates the impact from both bodies' velocities and masses,
 * picks the target and adds a request; the removal hook later takes the touching part's key back
 * out. Both hold the queue lock while they work on its records. Questions about buildings,
 * vehicles and humans go through a shared hook table, whose empty entries are filled by
 * collision_requests_install, which also hands both hooks to the contact listener. Shatter
 * requests take a separate, shorter path into the same queue.
 */
#include "destruction/collision_requests.h"

#include <cmath>
#include <utility>

#include "app/match_state.h"
#include "base/hook_table.h"
#include "base/matrix.h"
#include "base/sync.h"
#include "base/timestamp.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_manager.h"
#include "destruction/destruction_network.h"
#include "destruction/destruction_queue.h"
#include "destruction/destruction_queue_internal.h"
#include "destruction/vehicle_services.h"
#include "destruction/zvk_mover.h"
#include "physics/collision_damage.h"
#include "physics/contact_listeners.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "services/multiplayer_services.h"
#include "world/object.h"

namespace {

constexpr uint8_t TYPE_HUMAN = 0;
constexpr uint8_t TYPE_MOVER = 2;
constexpr uint8_t TYPE_VEHICLE = 3;
constexpr uint8_t SUBTYPE_GENERAL_MOVER = 0;
constexpr uint8_t SUBTYPE_BUILDING = 1;
constexpr float HEAVY_MASS = 50000.0f;
constexpr float VERY_HEAVY_MASS = 250000.0f;
constexpr float WEAK_SPEED_SQUARED = 1.0f;
constexpr float WEAK_ENERGY = 200.0f;
constexpr float VEHICLE_MASS_SCALE = 100.0f;
constexpr uint32_t KEY_NONE_16 = 0xffffu;
constexpr uint8_t LINK_JOINS_PARTS = 0x01;

// joined has no default: the walk of the building's link lists (building_pieces_joined) answers
// unless a hook is installed.
const collision_request_hooks DEFAULT_HOOKS{};
// Shared by every function below. Entries may be null, so callers test them and fall back to a
// neutral answer.
collision_request_hooks g_hooks = DEFAULT_HOOKS;

bool owner_accepted(const object* o) {
  switch (o->type) {
    case 0:
    case 2:
    case 3:
    case 6:
    case 19: return true;
    default: return false;
  }
}

bool is_building(const object* o) { return o->type == TYPE_MOVER && o->subtype == SUBTYPE_BUILDING; }

// The building test comes first because the default `mtype` casts its argument without a check.
// Without an `mtype` hook no building counts as fixed.
bool is_fixed_building(object* o) { return is_building(o) && g_hooks.mtype && g_hooks.mtype(o) == 0; }

// One test covers all three components: a NaN or an infinity in any of them makes the squared
// length non-finite.
bool finite_vector(const vector3& v) { return std::isfinite(vector3_length_squared(v)); }

}  // namespace

HOOK_TABLE_DEFINE(collision_request_hooks, g_hooks, DEFAULT_HOOKS);

// An installed `joined` hook overrides the walk. Otherwise both shapes must carry the same key and
// the same base, since piece numbers mean the same thing only within one building.
bool building_pieces_joined(object* a, uint32_t key_a, object* b, uint32_t key_b) {
  if (g_hooks.joined) return g_hooks.joined(a, key_a, b, key_b);
  if (!is_building(a) || !is_building(b)) return false;
  const zvk_destroyable_shape* sa = static_cast<zvk_mover*>(a)->shape;
  const zvk_destroyable_shape* sb = static_cast<zvk_mover*>(b)->shape;
  if (!sa || !sb || sa->key != sb->key || !sa->base || sa->base != sb->base) return false;
  const destroyable_base& base = *sa->base;
  if (key_a >= base.piece_count || key_b >= base.piece_count) return false;
  // Walk the shorter list.
  uint32_t from = key_a, to = key_b;
  // With 12 links on key_a and 3 on key_b the ends swap and 3 entries are read. This relies on a
  // link being listed under both of its pieces.
  if (base.pieces[key_b].link_count < base.pieces[key_a].link_count) std::swap(from, to);
  const destroyable_piece& piece = base.pieces[from];
  // Bounded by the piece's own count and by the size of the shared list, so a range running past
  // the end is cut short.
  for (uint32_t i = 0; i < piece.link_count && piece.link_list + i < base.link_list_size; ++i) {
    uint32_t link = base.link_lists[piece.link_list + i];
    if (link >= base.link_count) continue;
    const destroyable_link& l = base.links[link];
    // A link may store its two pieces in either order, and the swap above may have turned them
    // round as well.
    bool between = (uint32_t(l.piece_a) == from && uint32_t(l.piece_b) == to) ||
                   (uint32_t(l.piece_a) == to && uint32_t(l.piece_b) == from);
    if (between && (l.flags & LINK_JOINS_PARTS)) return true;
  }
  return false;
}

void collision_request_hooks_install(const collision_request_hooks* hooks) {
  // Replaces the whole table. After a null argument the entries stay empty until
  // collision_requests_install fills them again.
  g_hooks = hooks ? *hooks : collision_request_hooks{};
}

// The outputs are set first, so each early return leaves a defined result: zero velocity and mass
// -1.
void collision_point_velocity(object* obj, uint32_t body, const vector3& at, vector3* velocity, float* mass) {
  *velocity = {};
  *mass = -1.0f;
  if (!obj) return;
  if (obj->type == TYPE_HUMAN) {
    if (g_hooks.human_velocity) *velocity = g_hooks.human_velocity(obj, at);
    // A human's mass stays -1, which makes collision_impact_energy use the raw velocities instead
    // of those relative to the common velocity.
    return;
  }
  if (body == KIT_NO_OBJECT) return;
  kit_vec3 v = kit_body_point_velocity(body, {at.x, at.y, at.z});
  *velocity = {v.x, v.y, v.z};
  // A building's mass comes from its whole shape, even when it is fixed; for other objects a fixed
  // body counts as 0.
  if (is_building(obj) && g_hooks.shape_mass) {
    *mass = g_hooks.shape_mass(obj);
  } else {
    *mass = kit_body_motion_type(body) == KIT_MOTION_FIXED ? 0.0f : kit_body_mass(body);
  }
}

bool collision_impact_energy(collision_summary* s) {
  if (!finite_vector(s->velocity_a) || !finite_vector(s->velocity_b)) return false;
  float ea, eb;
  // With both masses known, speeds are measured against the pair's common velocity, so two bodies
  // moving together have no impact. Masses 1 and 3 at speeds 4 and 0 share velocity 1, giving
  // squares of 9 and 1. The sum must be above 0 because it is the divisor.
  if (s->mass_a >= 0.0f && s->mass_b >= 0.0f && s->mass_a + s->mass_b > 0.0f) {
    vector3 v = (s->velocity_a * s->mass_a + s->velocity_b * s->mass_b) * (1.0f / (s->mass_a + s->mass_b));
    ea = vector3_length_squared(s->velocity_a - v);
    eb = vector3_length_squared(s->velocity_b - v);
  } else {
    ea = vector3_length_squared(s->velocity_a);
    eb = vector3_length_squared(s->velocity_b);
  }
  // Compares squared speeds: 0.6 on each side gives 0.72 and is weak, 0.8 on each side gives 1.28
  // and is not.
  s->weak = ea + eb < WEAK_SPEED_SQUARED;
  // The mass that counts is the side that is not a mover (b's when a is one).
  float m = s->a && s->a->type == TYPE_MOVER ? s->mass_b : s->mass_a;
  // An unknown mass (-1) counts as 0 here, which brings the energy to 0 and marks the contact
  // weak.
  if (m < 0.0f) m = 0.0f;
  if ((s->a && s->a->type == TYPE_VEHICLE) || (s->b && s->b->type == TYPE_VEHICLE)) m *= VEHICLE_MASS_SCALE;
  float ma = s->mass_a > 0.0f ? s->mass_a : 0.0f, mb = s->mass_b > 0.0f ? s->mass_b : 0.0f;
  float sum = (ma * ea > 0.0f ? ma * ea : 0.0f) + (mb * eb > 0.0f ? mb * eb : 0.0f);
  s->energy = 0.5f * sum * m;
  if (s->energy < WEAK_ENERGY) s->weak = true;
  // Finite velocities can still overflow in the products, so the result is tested as well as the
  // input.
  return std::isfinite(s->energy);
}

// The limits are exclusive: 50000 gives 0, 100000 gives SHAPE_HEAVY and 300000 gives both flags. A
// fixed building has no class of its own, whatever its mass.
uint32_t building_heavy_class(object* building) {
  if (!building || !g_hooks.mtype || g_hooks.mtype(building) == 0 || !g_hooks.shape_mass) return 0;
  float mass = g_hooks.shape_mass(building);
  if (mass > VERY_HEAVY_MASS) return SHAPE_HEAVY | SHAPE_VERY_HEAVY;
  if (mass > HEAVY_MASS) return SHAPE_HEAVY;
  return 0;
}

// A fixed building gets 3000 ms and no slice time for either class. A movable one gets 10000 ms
// when heavy, or 30000 ms with a 1500 ms slice when very heavy.
void building_set_heavy(object* building, uint32_t heavy_class) {
  if (!building || !heavy_class || !g_hooks.apply_heavy) return;
  bool fixed = g_hooks.mtype && g_hooks.mtype(building) == 0;
  int timer = fixed ? 3000 : (heavy_class & SHAPE_VERY_HEAVY) ? 30000 : 10000;
  int slice = !fixed && (heavy_class & SHAPE_VERY_HEAVY) ? 1500 : 0;
  g_hooks.apply_heavy(building, heavy_class, timer, slice);
}

// Classes are gathered from both objects before any is set, so a fixed building hit by a very
// heavy one receives that class too. `a` and `b` must not be null; `request` may be.
void collision_request_finish(destruction_request* request, object* a, object* b) {
  uint32_t heavy = 0;
  for (object* o : {a, b}) {
    if (is_building(o)) heavy |= building_heavy_class(o);
  }
  if (heavy) {
    for (object* o : {a, b}) {
      if (is_building(o)) building_set_heavy(o, heavy);
    }
  }
  if (request) destruction_request_finalise(request);
}

// Returning false is what lets joined parts pass through each other. Returning true keeps the
// contact, whether or not a request was queued.
bool building_contact_hook(const building_contact_event& e) {
  if (e.type == 0) return true;
  if (e.type != 1) return false;
  object* a = e.owner[0];
  object* b = e.owner[1];
  // The touched building key names no piece.
  if ((a && is_building(a) && e.key[0] == KEY_NONE_16) || (b && is_building(b) && e.key[1] == KEY_NONE_16)) {
    return true;
  }
  if (!a || !b || a->is_being_destroyed() || b->is_being_destroyed()) return true;
  if (!owner_accepted(a) || !owner_accepted(b)) return true;
  if (building_pieces_joined(a, e.key[0], b, e.key[1])) return false;
  // From here on `other_*` means "not the building side" and decides the target. The soft test
  // below may set it for a building too.
  bool other_a = !is_building(a), other_b = !is_building(b);
  if (multi_match_active() && ((other_a && a->type == TYPE_MOVER && a->subtype == SUBTYPE_GENERAL_MOVER) ||
                               (other_b && b->type == TYPE_MOVER && b->subtype == SUBTYPE_GENERAL_MOVER))) {
    return true;
  }
  // When exactly one of two movers is soft, it takes the other object's role. With two buildings
  // and `a` soft, `b` becomes the target of a plain collision, not a pair. A soft building against
  // a hard general mover leaves no building side and queues nothing.
  if (a->type == TYPE_MOVER && b->type == TYPE_MOVER && g_hooks.soft) {
    bool soft_a = g_hooks.soft(a, e.key[0]), soft_b = g_hooks.soft(b, e.key[1]);
    if (soft_a != soft_b) (soft_a ? other_a : other_b) = true;
  }
  if (other_a && other_b) return true;
  collision_summary s;
  s.a = a;
  s.b = b;
  collision_point_velocity(a, e.body[0], e.position, &s.velocity_a, &s.mass_a);
  collision_point_velocity(b, e.body[1], e.position, &s.velocity_b, &s.mass_b);
  if (!collision_impact_energy(&s)) return false;
  // Two buildings: the lower address is the target; else the building is.
  int side = other_a ? 1 : 0;
  int kind = DESTRUCTION_COLLISION;
  if (!other_a && !other_b) {
    kind = DESTRUCTION_COLLISION_PAIR;
    // Ordering by address picks the same target whichever way round the pair is reported.
    side = reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b) ? 0 : 1;
  }
  if (destruction_is_network_client()) return true;
  object* target = e.owner[side];
  object* other = e.owner[1 - side];
  if (multi_match_active() && other->type == TYPE_VEHICLE &&
      !(multiplayer_services_get().vehicle_contact_ok && multiplayer_services_get().vehicle_contact_ok(other)) &&
      !multiplayer_services_get().vehicle_damage_allowed()) {
    return true;
  }
  int piece = g_hooks.piece_of ? g_hooks.piece_of(target, e.key[side]) : -1;
  int piece_b = kind == DESTRUCTION_COLLISION_PAIR && g_hooks.piece_of ? g_hooks.piece_of(other, e.key[1 - side]) : -1;
  // The part keys name the children of the other body's shape that touched the building.
  uint32_t other_key = e.key[1 - side];
  uint16_t key = other_key > 0xffffu ? REQUEST_KEY_EMPTY : static_cast<uint16_t>(other_key);
  // Held to the end of the function: `r` points at a queue record, and the count is compared
  // before and after the add.
  critical_section_guard guard(destruction_queue_lock());
  // The add may join the contact to a request already queued; an unchanged count afterwards tells
  // that case apart.
  int before = destruction_queue_count();
  destruction_request* r = destruction_request_add(kind, target->handle, other->handle, piece, piece_b, 0,
                                                   e.shape[1 - side], key, {}, {}, 1);
  if (!r) return true;
  // Added rather than assigned, so contacts sharing a request build up: energies of 300 and 500
  // raise it by 800.
  r->amount.damage += static_cast<uint32_t>(std::lround(s.energy > 4.0e9f ? 4.0e9f : s.energy));
  if (is_fixed_building(target) || is_fixed_building(other) || other->type == TYPE_VEHICLE) r->flags |= REQUEST_STRONG;
  if (other->type == TYPE_VEHICLE && destruction_vehicle_services_get().vehicle_marked &&
      destruction_vehicle_services_get().vehicle_marked(other)) {
    r->flags |= REQUEST_VEHICLE;
  }
  if (other->type == TYPE_VEHICLE && destruction_vehicle_services_get().vehicle_part_excluded &&
      destruction_vehicle_services_get().vehicle_part_excluded(target, other, e.key[1 - side])) {
    r->flags |= REQUEST_INVALID;
  }
  // A request that took its first part of this contact carries both transforms for the network.
  bool merged = destruction_queue_count() == before;
  if (multi_match_active() && merged && r->contact_shape == e.shape[1 - side] && r->part_keys[0] == key) {
    multiplayer_services_get().frame_transforms(target, other);
  }
  // Kinds 3 and 4 keep the contact in the target's frame.
  r->raw_position = e.position;
  // The position is a point and needs the target's origin and rotation; the normal is a direction
  // and is just rotated. Both must be stored before collision_request_finish finalises them. A
  // later contact joining the request overwrites them.
  vector3_to_local(r->raw_position, target->position, target->orientation);
  r->raw_direction = vector3_unrotated(e.normal, target->orientation);
  collision_request_finish(r, target, other);
  return true;
}

// Undoes one part per call: the first collision request with a matching shape and key loses that
// key, and the search ends.
void building_contact_removed_hook(const building_contact_event& e) {
  critical_section_guard guard(destruction_queue_lock());
  for (int i = 0; i < destruction_queue_count(); ++i) {
    destruction_request* r = destruction_queue_at(i);
    if (r->kind != DESTRUCTION_COLLISION && r->kind != DESTRUCTION_COLLISION_PAIR) continue;
    int side = r->contact_shape == e.shape[0] ? 0 : r->contact_shape == e.shape[1] ? 1 : -1;
    // A request without a contact shape would otherwise match an event whose shape is null.
    if (side < 0 || !r->contact_shape) continue;
    // Must narrow the key exactly as building_contact_hook does, or the stored key would not be
    // found.
    uint16_t key = e.key[side] > 0xffffu ? REQUEST_KEY_EMPTY : static_cast<uint16_t>(e.key[side]);
    for (int k = 0; k < r->part_count; ++k) {
      if (r->part_keys[k] != key) continue;
      // The last key fills the gap, so order is not kept: removing 5 from {5, 7, 9} leaves {9, 7}.
      // A request without parts is flagged invalid and stays in the queue, so indices do not
      // shift.
      r->part_keys[k] = r->part_keys[--r->part_count];
      r->part_keys[r->part_count] = REQUEST_KEY_EMPTY;
      if (r->part_count == 0) r->flags |= REQUEST_INVALID;
      return;
    }
  }
}

namespace {

// The building movers' answers, for the entries nobody else filled.
const zvk_destroyable_shape* building_shape(object* o) {
  // Tests the kind before the cast, so the answers built on it also accept objects that are not
  // buildings.
  return is_building(o) ? static_cast<zvk_mover*>(o)->shape : nullptr;
}
// The cast is unchecked, so `o` must be a zvk_mover.
int zvk_mtype(object* o) { return static_cast<zvk_mover*>(o)->mtype; }
float zvk_shape_mass(object* o) {
  const zvk_destroyable_shape* shape = building_shape(o);
  return shape ? shape->total_mass : -1.0f;
}
// For a building the shape key is itself the piece number, provided the shape owns it.
int zvk_piece_of(object* o, uint32_t key) {
  const zvk_destroyable_shape* shape = building_shape(o);
  return shape && destroyable_shape_owns(shape, key) ? static_cast<int>(key) : -1;
}
bool zvk_soft(object* o, uint32_t key) {
  const zvk_destroyable_shape* shape = building_shape(o);
  return shape && shape->base && key < shape->base->piece_count &&
         (shape->base->pieces[key].flags & PIECE_SHATTERS) != 0;
}

}  // namespace

// A reference to the live table, so single entries can be changed without replacing the rest.
collision_request_hooks& collision_request_hooks_get() { return g_hooks; }

bool collision_shatter_request(object* mover, uint32_t piece, const vector3& position, const vector3& normal,
                               object_handle cause_owner) {
  if ((multi_match_active() && !destruction_is_authority()) || !mover || mover->is_being_destroyed()) return false;
  // Stored in the mover's frame, so the point stays on the piece if the mover moves before the
  // request is handled. An unrotated mover at (10, 0, 0) hit at (12, 1, 0) gives (2, 1, 0).
  const vector3 local_position = vector3_unrotated(position - mover->position, mover->orientation);
  const vector3 local_direction = vector3_unrotated(-normal, mover->orientation);
  destruction_request* r = nullptr;
  {
    critical_section_guard guard(destruction_queue_lock());
    // A full queue leaves `r` null, and the caller gets false.
    if (destruction_queue_count() < DESTRUCTION_QUEUE_CAPACITY) {
      r = destruction_request_add(DESTRUCTION_SHATTER, mover->handle, OBJECT_HANDLE_NONE, static_cast<int>(piece), -1,
                                  0, nullptr, REQUEST_KEY_EMPTY, local_position, local_direction, 0);
      if (r) r->amount.damage = 0;
    }
  }
  if (!r) return false;
  // The record stays claimed after the lock (no pass runs inside the step's contact callbacks).
  r->raw_position = local_position;
  r->raw_direction = local_direction;
  r->cause = collision_damage_hooks_get().resolve(cause_owner) ? cause_owner : OBJECT_HANDLE_NONE;
  // MINIMAL: the multiplayer networking subsystem: the quantisation of destruction events.
  return true;
}

// Fills just the null entries, so hooks installed earlier are kept. Installing a table afterwards
// replaces these defaults too. `joined` and `human_velocity` stay empty: the link walk stands in
// for the first, zero velocity for the second.
void collision_requests_install() {
  if (!g_hooks.mtype) g_hooks.mtype = zvk_mtype;
  if (!g_hooks.shape_mass) g_hooks.shape_mass = zvk_shape_mass;
  if (!g_hooks.piece_of) g_hooks.piece_of = zvk_piece_of;
  if (!g_hooks.soft) g_hooks.soft = zvk_soft;
  if (!g_hooks.apply_heavy) g_hooks.apply_heavy = building_apply_heavy;
  contact_building_hooks hooks;
  hooks.contact = building_contact_hook;
  hooks.contact_removed = building_contact_removed_hook;
  contact_building_hooks_install(&hooks);
  destruction_queue_install();
}
