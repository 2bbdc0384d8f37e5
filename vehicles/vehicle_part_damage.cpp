/*
 * Takes damage on single vehicle parts and turns it into swinging doors, shattered panes and loose
 * debris. Damage lowers a part's hit points, then the break check either runs at once or, while
 * the physics world is stepping, waits in a fixed queue that vehicle_part_damage_flush empties. A
 * part with no hit points left goes through vehicle_part_break_off, which shatters glass, explodes
 * the vehicle for a critical part, or detaches the part with its children and hands each piece its
 * shape, render instance and constraints. The part flags record each stage and stop it from
 * running twice, so the points at which they are set matter.
 */
#include "vehicles/vehicle_part_damage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/match_state.h"
#include "base/random.h"
#include "effects/effect_tables.h"
#include "effects/matfx_table.h"
#include "effects/object_effect.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_shape.h"
#include "render/resources/deformable_mesh_instance.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_lights.h"
#include "vehicles/vehicle_part_bodies.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_tweaks.h"
#include "weapons/projectile.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/constraint.h"
#include "world/level_objects/debris.h"
#include "world/object_moved.h"
#include "world/world.h"

namespace {

// Size of the fixed arrays that collect_descendants fills; callers must declare theirs with this
// length.
constexpr int DESCENDANTS_MAX = 8;
constexpr float PART_FRICTION = 0.5f;
constexpr float PART_RESTITUTION = 0.05f;
constexpr float PART_LINEAR_DAMPING = 0.1f;
constexpr float PART_ANGULAR_DAMPING = 0.25f;
constexpr float INERTIA_MIN_LENGTH = 0.5f;
constexpr float PART_INERTIA_MIN_DIAGONAL = 0.2f;
constexpr float CHUNK_INERTIA_MIN_DIAGONAL = 0.1f;
// Share of the chassis's linear velocity added to a new piece: at 20 units per second of chassis
// speed the piece gains 15.
constexpr float VELOCITY_SHARE = 0.75f;
constexpr float PUSH_LIFT = 0.5f;
// Above this mass the push on a detached part grows with the mass once more; see throw_piece.
constexpr float PUSH_MASS_LIMIT = 1500.0f;
// Bounds of the random time set on a burning piece's effect timer, 2 to 10 seconds.
constexpr int32_t FIRE_MIN_MS = 2000;
constexpr int32_t FIRE_MAX_MS = 10000;
// Key of the body property under which a heavy piece carries the handle of the vehicle it came
// from.
constexpr uint32_t HEAVY_DEBRIS_PROPERTY = 2;
// Pieces broken off by this kind of damage are not thrown and get no heavy-debris property.
constexpr int KIND_MELEE = 5;
// missing: the debris and heavy-debris filters in the physics layer's table of filter values; both
// pieces take the debris record's default (the physics layer's own default filter).
constexpr uint32_t DEBRIS_FILTER = 0;
constexpr uint32_t HEAVY_DEBRIS_FILTER = 0;
// The no-collision filter of a part's child shapes in the chassis body.
constexpr uint32_t NO_COLLISION_FILTER = 0x00060016;  // layer 22, group 6

// One hit held back during a physics step. Vectors are stored by value because the caller's
// pointers need not last until the flush, while part and vehicle are raw pointers and must still
// be valid then.
struct queued_hit {
  vehicle_part* part = nullptr;
  vehicle* v = nullptr;
  int kind = 0;
  vector3 impulse;
  vector3 position;
  // The flush passes this on even when the hit came without a normal, so a queued shatter then
  // sees a vector of length 1, the same strength vehicle_part_shatter uses for a null normal.
  vector3 normal{0.0f, 1.0f, 0.0f};
  const weapon_info* weapon = nullptr;
  // Tell the flush whether to pass the stored vector or null; strong_enough treats a missing
  // impulse differently from a zero one.
  bool has_impulse = false, has_position = false;
};

queued_hit g_queue[VEHICLE_PART_QUEUE_SIZE];
int g_queue_count = 0;
vehicle_part_counts g_counts;

// A render instance a debris piece carries, and the piece.

void scale_inertia(matrix33* m, float s) {
  m->right = m->right * s;
  m->up = m->up * s;
  m->forward = m->forward * s;
}

bool disintegrating(const weapon_info* w) { return w && w->weapon_class == WEAPON_CLASS_NANO_RIFLE; }
bool multiplayer_copy() { return multi_match_active() && !multi_is_host(); }

// Bounds-checked lookup by part index; a negative index, such as a root's missing parent, gives
// null, which ends walks up or down the part tree.
vehicle_part* child_part(vehicle* v, int32_t index) {
  return index >= 0 && static_cast<uint32_t>(index) < v->model.part_count ? &v->model.parts[index] : nullptr;
}

// Breadth first from the part, at most 8 including it; with `glass_only` only through glass children.
int collect_descendants(vehicle* v, vehicle_part* part, bool glass_only, vehicle_part** out) {
  // The output array doubles as the work queue: next trails count, so each part found is later
  // expanded in turn. With glass_only a non-glass child is neither added nor expanded, so glass
  // below it is not reached.
  int count = 0, next = 0;
  out[count++] = part;
  while (next < count && count < DESCENDANTS_MAX) {
    const vehicle_part* at = out[next++];
    if (!at->def) continue;
    for (int32_t c : at->def->children) {
      vehicle_part* child = child_part(v, c);
      if (!child || (glass_only && !(child->flags & VEHICLE_PART_GLASS))) continue;
      if (count < DESCENDANTS_MAX) out[count++] = child;
    }
  }
  return count;
}

// Stores a hit for vehicle_part_damage_flush. The result is false on every path because whether
// the part breaks is not known until the flush.
bool queue_hit(vehicle_part* part, vehicle* v, int kind, const vector3* impulse, const vector3* position,
               const vector3* normal, const weapon_info* weapon) {
  // One entry per part: the first hit of the step supplies kind, impulse and weapon. Later hits
  // have already lowered the hit points in vehicle_part_apply_damage, and the flush reads those,
  // so their damage still counts.
  for (int i = 0; i < g_queue_count; ++i)
    if (g_queue[i].part == part) return false;
  if (g_queue_count >= VEHICLE_PART_QUEUE_SIZE) {
    // With no room the break would be lost, and a part left at 0 is ignored by
    // vehicle_part_apply_damage from then on. Raising it to 1 lets a later hit break it.
    if (part->hit_points == 0) part->hit_points = 1;
    return false;
  }
  queued_hit& q = g_queue[g_queue_count++];
  q = queued_hit{};
  q.part = part;
  q.v = v;
  q.kind = kind;
  q.weapon = weapon;
  if (impulse) q.impulse = *impulse;
  if (position) q.position = *position;
  if (normal) q.normal = *normal;
  q.has_impulse = impulse != nullptr;
  q.has_position = position != nullptr;
  return false;
}

// Rule 3 of breaking off: false when the hit is too weak (the part keeps 1 hit point).
bool strong_enough(vehicle* v, vehicle_part* part, int kind, const vector3* impulse, const vector3* position) {
  // Collisions must reach the impulse threshold, compared squared to avoid a root. Kinds other
  // than these and explosions break the part whatever their impulse.
  if (kind == VEHICLE_DAMAGE_VEHICLE || kind == VEHICLE_DAMAGE_BUILDING || kind == VEHICLE_DAMAGE_TERRAIN) {
    if (impulse && vector3_dot(*impulse, *impulse) >= VEHICLE_PART_BREAK_IMPULSE_SQ) return true;
    part->hit_points = 1;
    return false;
  }
  if (kind != VEHICLE_DAMAGE_EXPLOSION) return true;
  if (!impulse || !position) return false;
  // The scaling as the table gives it: the part's and the vehicle's squared distances to the hit,
  // times the vehicle's mass over the part body's.
  const float part_mass = vehicle_part_body_mass(part, v);
  // Without an info record the vehicle's mass counts as 0, which makes the factor and the scaled
  // impulse 0.
  const float mass = v->info ? v->info->mass : 0.0f;
  const float s = vector3_distance_squared(part->world_position, *position) *
                  (part_mass > 0.0f ? mass / part_mass : 0.0f) * vector3_distance_squared(v->position, *position);
  const vector3 scaled = *impulse * s;
  if (vector3_dot(scaled, scaled) >= VEHICLE_PART_BREAK_IMPULSE_SQ) return true;
  part->hit_points = 1;
  return false;
}

// Multiplying by each body's mass turns the impulse into the same velocity change for every piece,
// light or heavy. It reaches pieces through the debris handles of the parts, so the parts must
// have been detached first.
void push_pieces(vehicle* v, vehicle_part* part, const vector3& impulse) {
  vehicle_part* parts[DESCENDANTS_MAX];
  const int count = collect_descendants(v, part, false, parts);
  for (int i = 0; i < count; ++i) {
    if (parts[i]->flags & VEHICLE_PART_GLASS) continue;
    object_debris* d = debris_from_object(object_from_handle(parts[i]->debris));
    if (d && d->body != BODY_NONE) physkit_body_apply_linear_impulse(d->body, impulse * physkit_body_get_mass(d->body));
  }
}

// A disintegrating piece starts its fade with no delay; other pieces first lie for a random time
// within the delay range.
void set_lifetime(object_debris* d, bool disintegrate) {
  if (disintegrate)
    debris_set_lifetime(d, 0, VEHICLE_DEBRIS_DISINTEGRATE_MS, true);
  else
    debris_set_lifetime(d, random_int_range(VEHICLE_DEBRIS_DELAY_MIN_MS, VEHICLE_DEBRIS_DELAY_MAX_MS),
                        VEHICLE_DEBRIS_FADE_MS, false);
}

void shards_effect(rl_deformable_mesh_instance* instance, bool disintegrate) {
  // missing: the "reconstructor_shards" material effect drawn on the piece; the row is looked up
  // (and cached by the table) but not drawn.
  if (disintegrate && instance) (void)material_effect_reconstructor_shards();
}

// Step 10 of detaching: the chassis's velocity share and the push at a random point of the box.
void throw_piece(vehicle* v, object_debris* d, bool mass_scaled) {
  // Works on the finished debris object, since it needs the piece's body, world box and mass. A
  // piece without a body is left as it is.
  if (d->body == BODY_NONE) return;
  if (v->body != BODY_NONE)
    physkit_body_set_linear_velocity(d->body, physkit_body_get_linear_velocity(d->body) +
                                                  physkit_body_get_linear_velocity(v->body) * VELOCITY_SHARE);
  vector3 min, max;
  d->get_world_bbox(&min, &max);
  // A random point of the world box instead of the centre of mass gives the piece spin as well as
  // speed.
  const vector3 point{random_float_range(min.x, max.x), random_float_range(min.y, max.y),
                      random_float_range(min.z, max.z)};
  vector3 direction = vector3_normalized(d->position - v->position);
  // Directly sideways, the direction (1, 0, 0) becomes (1, 0.5, 0), about 1.12 long. Times the
  // mass, that is a velocity change of about 1.12 at any mass up to the limit.
  direction.y += PUSH_LIFT;
  const float mass = physkit_body_get_mass(d->body);
  // A part of 3000 gets a factor of 2 and so twice the velocity change of a light one. Tread
  // chunks pass false and skip this.
  if (mass_scaled && mass > PUSH_MASS_LIMIT) direction = direction * (mass / PUSH_MASS_LIMIT);
  physkit_body_apply_point_impulse(d->body, direction * mass, point);
}

// Breaks the lights mounted on the part with this index, stops their effects and clears both entry
// indices to -1.
void break_lights_of(vehicle* v, int index) {
  for (uint32_t i = 0; i < v->model.light_count; ++i) {
    vehicle_light& light = v->model.lights[i];
    if (light.part != index) continue;
    light.flags |= VEHICLE_LIGHT_BROKEN | VEHICLE_LIGHT_CHANGED;
    vehicle_light_stop_effects(&light);
    light.part_off_entry = light.part_on_entry = -1;
  }
}

// ---- constraints that hold on to a part ----

bool in_subtree(const vehicle* v, const vehicle_part* p, const vehicle_part* root) {
  // Climbs parent links until it meets the root. The guard ends the loop even if the parent
  // indices form a cycle.
  for (int guard = 0; p && guard < VEHICLE_MESH_MAX_PARTS; ++guard) {
    if (p == root) return true;
    p = p->def ? child_part(const_cast<vehicle*>(v), p->def->parent) : nullptr;
  }
  return false;
}

bool holds_projectile(const constraint_object* c) {
  return projectile_from_object(object_from_handle(c->child)) != nullptr;
}

// Step 12 of detaching: what hangs from the part or its subtree moves to the debris piece (none:
// the constraint goes).
void hand_over_constraints(vehicle* v, vehicle_part* part, object* piece) {
  // Links are copied into a local array first, so breaking them inside the loop does not disturb
  // the walk.
  constraint_object* linked[CONSTRAINT_CAPACITY];
  const int count = constraints_linked_to(v->handle, linked, CONSTRAINT_CAPACITY);
  for (int i = 0; i < count; ++i) {
    bool host_side = true;
    const int at = vehicle_constraint_part(v, linked[i], &host_side);
    // Skips constraints that match no part and those on the rest of the vehicle. Children detached
    // earlier have already taken theirs, since vehicle_constraint_part passes over detached parts.
    if (at < 0 || !in_subtree(v, &v->model.parts[at], part)) continue;
    constraint_break(linked[i], host_side, piece, v, piece, BODY_NONE);
  }
}

// The child shapes of the part `at`, placed by its rest transform in the frame of `root` (none for
// the root itself), each with its filter info: a key switched off in the vehicle body stays off,
// the others take `filter`.
struct subtree_shapes {
  // Entries taken from the root are borrowed from its shape and must not be released here; the
  // wrappers created for other parts are listed in made as well, and the destructor drops those
  // references.
  kit_shape* children[KIT_LIST_CAPACITY];
  collision_filter_info infos[KIT_LIST_CAPACITY];
  kit_shape* made[KIT_LIST_CAPACITY];
  int count = 0, made_count = 0;
  ~subtree_shapes() {
    for (int i = 0; i < made_count; ++i) kit_shape_remove_reference(made[i]);
  }
};

void add_part_shapes(vehicle* v, const vehicle_part* root, vehicle_part* at, uint32_t filter, subtree_shapes* out) {
  kit_shape* shape = at->def && at->def->shape >= 0 ? shape_registry_get(at->def->shape) : nullptr;
  if (!shape || at->def->shape_key_count == 0) return;
  collision_filter_info now[KIT_LIST_CAPACITY] = {};
  // Read from the holder body as it is now, so this must run before the part's keys there are
  // switched off for the detach.
  const int known = vehicle_part_collect_shape_filters(at, v, now, KIT_LIST_CAPACITY);
  matrix43 root_inverse, placed;
  matrix43_invert_to(root_inverse, matrix43{root->rest_orientation, root->rest_position});
  // The part's rest transform is carried into the root's frame through the root's inverse. Rest
  // transforms are used, so a door standing open does not shift the shapes below it.
  transform_concat(placed, matrix43{at->rest_orientation, at->rest_position}, root_inverse);
  const kit_transform place = transform_to_kit(placed.position, placed.orientation);
  const bool list = kit_shape_type(shape) == KIT_SHAPE_LIST;
  // Only the part's own keys: a list that also holds its children's comes with each child.
  const int count = std::min({list ? kit_shape_child_count(shape) : 1, static_cast<int>(at->def->shape_key_count),
                              vehicle_part_own_shape_key_count(v, at)});
  for (int i = 0; i < count && out->count < KIT_LIST_CAPACITY; ++i) {
    kit_shape* child = list ? kit_shape_list_child(shape, i) : shape;
    if (at != root) {
      child = kit_shape_create_transform(child, place);
      if (!child) continue;
      out->made[out->made_count++] = child;
    }
    out->children[out->count] = child;
    // Keys past the number read back have no known state and take the new filter.
    out->infos[out->count++] =
        i < known && now[i] == COLLISION_INFO_DEFAULT_BODY ? COLLISION_INFO_DEFAULT_BODY : filter;
  }
}

// Step 4 of detaching a part with children and no body: one list of the child shapes of the part
// and of its descendants still on the vehicle, wrapped in a tree when the definition has MOPP
// code. Holds the caller's reference; null when the subtree has no shapes.
kit_shape* subtree_shape(vehicle* v, vehicle_part* part, uint32_t filter) {
  // Its destructor releases the transform wrappers on every return path, after the list has been
  // built from them.
  subtree_shapes shapes;
  vehicle_part* stack[VEHICLE_MESH_MAX_PARTS];
  int top = 0;
  stack[top++] = part;
  for (int guard = 0; top > 0 && guard < VEHICLE_MESH_MAX_PARTS; ++guard) {
    vehicle_part* at = stack[--top];
    add_part_shapes(v, part, at, filter, &shapes);
    if (!at->def) continue;
    for (int32_t c : at->def->children) {
      vehicle_part* child = child_part(v, c);
      // Detached parts have pieces of their own and must not be in this shape too. As
      // vehicle_part_detach deals with the non-glass children first, what remains here is mainly
      // glass.
      if (child && !(child->flags & VEHICLE_PART_DETACHED) && top < VEHICLE_MESH_MAX_PARTS) stack[top++] = child;
    }
  }
  if (shapes.count == 0) return nullptr;
  kit_shape* list = kit_shape_create_list(shapes.children, nullptr, shapes.count);
  // The local reference to each inner shape is dropped once the next layer has been built around
  // it, so just the outermost one is left for the caller to release.
  kit_shape* collection = list ? physkit_filter_shape_collection_create(list, shapes.infos) : nullptr;
  if (list) kit_shape_remove_reference(list);
  if (!collection || !part->def->mopp_code) return collection;
  kit_shape* tree = kit_shape_create_bv_tree(collection);
  kit_shape_remove_reference(collection);
  return tree;
}

// Fills the creation record from the part as it stands. It borrows the render instance and, where
// used, the body's shape, so the part's body must outlive debris_create.
debris_create_info part_record(vehicle* v, vehicle_part* part) {
  debris_create_info r;
  const vehicle_mesh_part* def = part->def;
  r.position = part->world_position;
  r.orientation = part->world_orientation;
  r.mass = vehicle_part_body_mass(part, v);
  r.friction = PART_FRICTION;
  r.restitution = PART_RESTITUTION;
  r.linear_damping = PART_LINEAR_DAMPING;
  r.angular_damping = PART_ANGULAR_DAMPING;
  r.material_id = static_cast<uint8_t>(vehicle_part_material_id(part));
  r.effect_material_id = static_cast<uint8_t>(vehicle_part_effect_material(part));
  r.container = v->container;
  r.render_instance = part->render_instance;
  r.piece_index = def->submesh;
  if (v->info) {
    r.lod_count = static_cast<int32_t>(v->info->lod_count);
    r.lod_distances = v->info->lod_distance;
  }
  // Weight is judged by the definition's mass, not by the computed body mass in r.mass; the
  // heavy-debris property in debris_for_part uses the same test.
  r.filter_info = def->mass > VEHICLE_DEBRIS_HEAVY_MASS ? HEAVY_DEBRIS_FILTER : DEBRIS_FILTER;
  // A part with children and a body takes its body's shape; one without a body gets a shape of its
  // subtree from the caller (subtree_shape); a part without children its definition's.
  if (part->body != BODY_NONE && !def->children.empty()) {
    r.shape = physkit_body_get_shape(part->body);
  } else {
    r.shape_index = def->shape;
  }
  r.owner = v->handle;
  r.owner_part = vehicle_part_index(v, part);
  r.explicit_mass = true;
  r.center_of_mass = def->centre_of_mass;
  r.inertia = def->inertia;
  // The definition's tensor is multiplied by the mass: an entry of 0.4 at mass 60 becomes 24. The
  // clamp then keeps small or thin parts from getting a tensor near zero.
  scale_inertia(&r.inertia, r.mass);
  inertia_clamp(&r.inertia, INERTIA_MIN_LENGTH, PART_INERTIA_MIN_DIAGONAL);
  return r;
}

// Makes the debris piece for one part and moves the part's render instance, lifetime, fire and
// constraints to it. The caller sets the detached flag and removes the body afterwards.
void debris_for_part(vehicle* v, vehicle_part* part, bool with_impact_sound, int32_t delay, int kind, bool make_fire,
                     bool disintegrate) {
  const bool destroyed = (v->veh_flags & VEH_F_DESTROYED) != 0;
  const bool wheel = vehicle_part_is_wheel(part->def);
  // The old instance is freed and a new one acquired after the lights are broken, so the piece
  // takes an instance obtained with its lights already out.
  vehicle_part_free_render_instance(part, v);
  break_lights_of(v, vehicle_part_index(v, part));
  vehicle_part_acquire_render_instance(part, v);
  debris_create_info r = part_record(v, part);
  kit_shape* made = nullptr;
  // Built before the part's keys are switched off below; add_part_shapes keeps switched-off keys
  // off, so the other order would give a piece that collides with nothing.
  if (part->body == BODY_NONE && !part->def->children.empty()) made = subtree_shape(v, part, r.filter_info);
  if (made) {
    r.shape = made;
    // The subtree shape replaces the registry shape that part_record chose, so the index is
    // cleared.
    r.shape_index = -1;
  }
  shards_effect(part->render_instance, disintegrate);
  if (with_impact_sound && v->info) {
    r.foley_id = wheel ? v->info->wheel_impact : v->info->component_impact;
    r.impact_sound_delay_ms = delay;
  }
  // Wheels and parts of a vehicle that is not destroyed never take this roll; the two marks are
  // set together.
  if (destroyed && !wheel && random_int_range(0, 99) < VEHICLE_DEBRIS_KEPT_CHANCE) r.kept = r.short_timer = 1;
  if (part->flags & VEHICLE_PART_HAS_BODY_SHAPES) vehicle_part_set_shape_filters(part, v, NO_COLLISION_FILTER);
  object_debris* d = debris_create(r);
  if (made) kit_shape_remove_reference(made);  // the debris holds its own
  // Without a piece the part still owns the instance, so it is freed here, and the constraints are
  // broken with nothing to move to.
  if (!d) {
    vehicle_part_free_render_instance(part, v);
    hand_over_constraints(v, part, nullptr);
    return;
  }
  ++g_counts.debris_made;
  part->debris = d->handle;
  // The first empty slot takes the handle. When all are in use the piece is known through
  // part->debris alone.
  for (object_handle& slot : v->model.debris)
    if (slot == OBJECT_HANDLE_NONE) {
      slot = d->handle;
      break;
    }
  // The debris draws the part's instance from here.
  part->render_instance = nullptr;
  part->render_instance_uses = 0;
  set_lifetime(d, disintegrate);
  if (destroyed && make_fire && v->info && v->info->component_fire >= 0 &&
      random_int_range(0, 99) < VEHICLE_DEBRIS_FIRE_CHANCE) {
    d->effect = effect_create_on_object_by_index(d->handle, v->info->component_fire, -1, true, v->handle, 1.0f);
    timestamp_set_random(d->effect_timer, FIRE_MIN_MS, FIRE_MAX_MS);
  }
  if (kind != KIND_MELEE) {
    if (part->def->mass > VEHICLE_DEBRIS_HEAVY_MASS && d->body != BODY_NONE)
      physkit_entity_add_property(d->body, HEAVY_DEBRIS_PROPERTY, v->handle);
    throw_piece(v, d, true);
  }
  hand_over_constraints(v, part, d);
}

// ---- tread shards ----

struct tread_point {
  // A track point in the vehicle's frame with the index of its point set, by which make_chunk
  // finds the set's centre.
  vector3 point;
  int set = 0;
};

// The chunk's orientation: the vehicle's, turned about its right axis by the angle between its up
// vector and the direction from the set's centre to the point (negated behind the centre).
matrix33 chunk_orientation(const vehicle* v, const vector3& centre, const vector3& point) {
  const vector3 to = vector3_normalized(vector3_rotated(point - centre, v->orientation));
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
  // clamp prevents that. A point straight ahead of the centre gives pi/2, one straight behind
  // gives -pi/2.
  float angle = std::acos(std::clamp(vector3_dot(v->orientation.up, to), -1.0f, 1.0f));
  if (vector3_dot(to, v->orientation.forward) < 0.0f) angle = -angle;
  matrix33 o = v->orientation;
  matrix33_rotate_about_right(o, angle);
  return o;
}

// Builds one loose run of track links at a track point. False means no render instance could be
// made and tells break_tread to stop; a failed debris creation returns true, so the remaining
// points are still tried.
bool make_chunk(vehicle* v, const vehicle_part& segment, const tread_point& p, int kind, bool disintegrate) {
  const vehicle_mesh* mesh = v->model.mesh;
  const float spacing = mesh->segment_spacing;
  // Gives 2 to 6 links. The entries array must hold at least 6.
  const int n = 2 + static_cast<int>(random_uint() % 5);
  rl_part_description entries[VEHICLE_TREAD_TEMPLATE];
  for (int i = 0; i < n; ++i) {
    matrix33 o;
    // Each link is tilted at random by up to 0.35, 0.07 and 0.14 radians about the three axes, so
    // the run looks buckled.
    matrix33_rotate_about_right(o, (random_float_range(0.0f, 1.0f) - 0.5f) * 0.7f);
    matrix33_rotate_about_up(o, (random_float_range(0.0f, 1.0f) - 0.5f) * 0.14f);
    matrix33_rotate_about_forward(o, (random_float_range(0.0f, 1.0f) - 0.5f) * 0.28f);
    entries[i] =
        vehicle_instance_entry(v, segment.def->submesh, vector3{0.0f, 0.0f, spacing * static_cast<float>(i)}, o, true);
  }
  rl_deformable_mesh_instance* instance = rl_deformable_mesh_instance::create();
  if (!instance) return false;
  if (!rl_compound_mesh_instance_init(instance, mesh->mesh, mesh->material_map, entries, n)) {
    instance->release();
    return false;
  }
  shards_effect(instance, disintegrate);
  const vector3 centre = mesh->point_sets[static_cast<size_t>(p.set)].centre;
  debris_create_info r;
  r.orientation = chunk_orientation(v, centre, p.point);
  // The track point is carried by the vehicle's orientation before it is added to the vehicle's
  // position: a turned tank's chunks lie along its track, not beside it.
  r.position = v->position + vector3_rotated(p.point, v->orientation) + v->orientation.up * 0.5f;
  r.mass = VEHICLE_TREAD_CHUNK_MASS;
  r.friction = PART_FRICTION;
  r.restitution = PART_RESTITUTION;
  r.material_id = static_cast<uint8_t>(vehicle_part_material_id(&segment));
  r.effect_material_id = static_cast<uint8_t>(vehicle_part_effect_material(&segment));
  r.container = v->container;
  r.render_instance = instance;
  r.piece_index = segment.def->submesh;
  if (v->info) {
    r.lod_count = static_cast<int32_t>(v->info->lod_count);
    r.lod_distances = v->info->lod_distance;
  }
  r.filter_info = DEBRIS_FILTER;
  vector3 min, max;
  vehicle_part_get_local_bbox(v, &segment, &min, &max);
  // The box of one link is stretched over the run: 4 links at a spacing of 0.2 sit at 0, 0.2, 0.4
  // and 0.6, so the far side moves by 0.6.
  max.z += spacing * static_cast<float>(n - 1);
  const vector3 half = (max - min) * 0.5f;
  r.shape = kit_shape_create_box(kit_vec3{half.x, half.y, half.z}, 0.0f);
  r.owner = v->handle;
  r.explicit_mass = true;
  r.center_of_mass = (min + max) * 0.5f;
  r.inertia = segment.def->inertia;
  scale_inertia(&r.inertia, VEHICLE_TREAD_CHUNK_MASS);
  inertia_clamp(&r.inertia, INERTIA_MIN_LENGTH, CHUNK_INERTIA_MIN_DIAGONAL);
  object_debris* d = debris_create(r);
  // The local reference is dropped whether or not the piece was made. The instance differs: it is
  // released here on failure alone, since a created piece keeps it.
  if (r.shape) kit_shape_remove_reference(r.shape);
  if (!d) {
    instance->release();
    return true;
  }
  ++g_counts.tread_chunks;
  ++g_counts.debris_made;
  set_lifetime(d, disintegrate);
  if (kind != KIND_MELEE) throw_piece(v, d, false);
  return true;
}

// Rolls once for each track point of the mesh and makes a chunk where the roll succeeds, so the
// number of chunks varies from none to one per point.
void break_tread(vehicle* v, const vehicle_part& segment, int kind, bool disintegrate) {
  const vehicle_mesh* mesh = v->model.mesh;
  if (!mesh || !mesh->mesh || !segment.def) return;
  std::vector<tread_point> points;
  for (size_t s = 0; s < mesh->point_sets.size() && s < VEHICLE_TREAD_POINT_SETS; ++s)
    for (const vector3& p : mesh->point_sets[s].points) points.push_back(tread_point{p, static_cast<int>(s)});
  for (const tread_point& p : points) {
    if (!(random_float_range(0.0f, 1.0f) > 1.0f - VEHICLE_TREAD_CHUNK_CHANCE)) continue;
    if (!make_chunk(v, segment, p, kind, disintegrate)) return;  // no render instance: no more chunks
  }
}

}  // namespace

const vehicle_part_counts& vehicle_part_counts_get() { return g_counts; }

// Prints the totals, and nothing at all when no part was detached or shattered.
void vehicle_parts_exit_line(int debris_left) {
  const vehicle_part_counts& parts = g_counts;
  if (parts.detached > 0 || parts.shattered > 0)
    printf(
        "zvk: vehicle parts: %d detached, %d shattered, %d debris pieces made, %d tread chunks, %d debris pieces "
        "left\n",
        parts.detached, parts.shattered, parts.debris_made, parts.tread_chunks, debris_left);
}
void vehicle_part_counts_clear() { g_counts = vehicle_part_counts{}; }
int vehicle_part_queue_count() { return g_queue_count; }

// Entry point for damage to one part. True means the part broke off or began to swing during this
// call; a hit taken inside a physics step returns false and is settled at the flush.
bool vehicle_part_apply_damage(vehicle_part* part, const vector3* impulse, vehicle* v, object* attacker, int32_t amount,
                               int kind, const vector3* position, const vector3* normal, const weapon_info* weapon) {
  // A part at 0 is already broken or waiting in the queue, so further hits must not start a second
  // break.
  if (!part || !v || !part->def || part->hit_points == 0) return false;
  if (vehicle_part_def_is(part->def, VEHICLE_PART_TURRET_COMPONENT)) return false;
  // Computed in 32 bits so it cannot wrap: 50 points less 80 is -30 and becomes 0. A negative
  // amount repairs, up to the maximum: 40 plus 20 with a maximum of 50 gives 50.
  const int32_t after =
      std::clamp(static_cast<int32_t>(part->hit_points) - amount, 0, static_cast<int32_t>(part->max_hit_points));
  part->hit_points = static_cast<uint16_t>(after);
  if (part->def->damage_class >= 5) {
    // The refill takes the largest of the part's, the vehicle's and 65535, clamped to the part's
    // 16-bit field (the vehicle's hit points may exceed it).
    part->hit_points = VEHICLE_PART_REFILL_MAX;
  }
  if (part->def->damage_class == 6 && part->hit_points < 1) part->hit_points = 1;
  // Stored before the break check, which passes this attacker to the explosion of a critical part;
  // the flush reads it too.
  part->last_attacker = attacker ? attacker->handle : OBJECT_HANDLE_NONE;
  if (physics_world_in_step()) return queue_hit(part, v, kind, impulse, position, normal, weapon);
  return vehicle_part_check_break(part, v, kind, impulse, position, normal, weapon);
}

// Decides what the part's current hit points mean: break off at 0, or swing loose when badly
// damaged. Called directly by vehicle_part_apply_damage or later by the flush.
bool vehicle_part_check_break(vehicle_part* part, vehicle* v, int kind, const vector3* impulse, const vector3* position,
                              const vector3* normal, const weapon_info* weapon) {
  if (!part || !v || !v->model_present || !part->def) return false;
  // When break-off refuses a weak hit, control goes on to the swing test, so a hinged part reset
  // to 1 hit point can come loose in the same call.
  if (part->hit_points == 0 && vehicle_part_break_off(v, part, kind, impulse, position, normal, weapon)) return true;
  // The swinging flag makes this happen once per part. Parts of 0.01 or less are left out because
  // vehicle_part_make_dynamic gives them no body to swing on.
  if ((part->flags & VEHICLE_PART_HINGED) && !(part->flags & (VEHICLE_PART_SWINGING | VEHICLE_PART_DETACHED)) &&
      part->def->mass > 0.01f &&
      static_cast<float>(part->hit_points) < VEHICLE_PART_SWING_FRACTION * static_cast<float>(part->max_hit_points)) {
    part->flags |= VEHICLE_PART_SWINGING;
    ++g_counts.swinging;
    vehicle_part_make_dynamic(part, v);
    return true;
  }
  return false;
}

// Settles the queued hits once the physics step is over and reports which vehicles damaged each
// other's parts. The out array needs room for VEHICLE_PART_BREAK_PAIRS entries; with a null out
// the hits are still processed.
void vehicle_part_damage_flush(vehicle_part_break_pair* out, int* out_count) {
  int pairs = 0;
  for (int i = 0; i < g_queue_count; ++i) {
    queued_hit& q = g_queue[i];
    const object_handle handle = q.v->handle;
    const bool broke = vehicle_part_check_break(q.part, q.v, q.kind, q.has_impulse ? &q.impulse : nullptr,
                                                q.has_position ? &q.position : nullptr, &q.normal, q.weapon);
    const vehicle* attacker = vehicle_from_handle(q.part->last_attacker);
    // Skips the report alone; the break check above has already run for this hit.
    if (!out || !attacker || attacker->is_being_destroyed() || pairs >= VEHICLE_PART_BREAK_PAIRS) continue;
    bool known = false;
    // Pairs count in either order: if A damaged B and B damaged A, one pair is kept, with the
    // broke value of the hit that came first.
    for (int p = 0; p < pairs && !known; ++p)
      known = (out[p].v == handle && out[p].attacker == attacker->handle) ||
              (out[p].v == attacker->handle && out[p].attacker == handle);
    if (!known) out[pairs++] = vehicle_part_break_pair{handle, attacker->handle, static_cast<uint8_t>(broke)};
  }
  g_queue_count = 0;
  if (out_count) *out_count = pairs;
}

// Chooses how a part without hit points ends. False means the hit was too weak; true can also mean
// that nothing was changed, as for wheels, walkers and already detached parts.
bool vehicle_part_break_off(vehicle* v, vehicle_part* part, int kind, const vector3* impulse, const vector3* position,
                            const vector3* normal, const weapon_info* weapon) {
  if (!v || !part || !part->def) return false;
  // A client in a multiplayer match changes nothing here but reports the part as broken, which
  // also keeps the caller from going on to the swing test.
  if (multiplayer_copy() || (part->flags & VEHICLE_PART_DETACHED)) return true;
  // Glass shatters before the strength test, so even a weak impact breaks a pane whose hit points
  // are gone.
  if (part->flags & VEHICLE_PART_GLASS) {
    vehicle_part_shatter(part, v, normal);
    return true;
  }
  if (!strong_enough(v, part, kind, impulse, position)) return false;
  if (vehicle_part_is_wheel(part->def) || v->subtype == VEHICLE_SUBTYPE_WALKER) return true;
  if (part->flags & VEHICLE_PART_CRITICAL) {
    // Cleared before the explosion, so if this part is broken off again, during the explosion or
    // later, it is detached instead of exploding the vehicle a second time.
    part->flags &= ~VEHICLE_PART_CRITICAL;
    vehicle_explode(v, object_from_handle(part->last_attacker), kind == VEHICLE_DAMAGE_VEHICLE, weapon,
                    !disintegrating(weapon));
    return true;
  }
  vehicle_part_detach(v, part, true, 0, kind, false, disintegrating(weapon));
  if (v->info && v->info->componentdetach >= 0)
    effect_create_by_index(v->info->componentdetach, part->world_position, part->world_orientation, false, v->handle,
                           -1, v->handle, 1.0f, false, 0);
  // Detaching leaves glass children in place, so they are shattered here once the piece exists.
  vehicle_part_shatter_descendants(part, v, normal);
  if (impulse && (kind == VEHICLE_DAMAGE_VEHICLE || kind == VEHICLE_DAMAGE_BUILDING || kind == VEHICLE_DAMAGE_TERRAIN))
    push_pieces(v, part, *impulse);
  return true;
}

// Breaks a pane for good: collision off, stuck projectiles removed, render instance freed, glass
// below it shattered, then the effect. The state changes come first, so a missing effect leaves
// the pane broken all the same.
void vehicle_part_shatter(vehicle_part* part, vehicle* v, const vector3* normal) {
  if (!part || !v || !part->def || (part->flags & VEHICLE_PART_SHATTERED)) return;
  vehicle_part_set_shape_filters(part, v, NO_COLLISION_FILTER);
  // Projectiles stuck to the pane fall off with it.
  constraint_object* linked[CONSTRAINT_CAPACITY];
  // This search must come before the shattered flag is set: vehicle_constraint_part ignores
  // shattered parts when it matches a pivot to a box, and would then miss the projectiles in this
  // pane.
  const int count = constraints_linked_to(v->handle, linked, CONSTRAINT_CAPACITY);
  for (int i = 0; i < count; ++i) {
    bool host_side = true;
    if (holds_projectile(linked[i]) && vehicle_constraint_part(v, linked[i], &host_side) == vehicle_part_index(v, part))
      object_destroy(linked[i], &world_main(), false);
  }
  part->flags |= VEHICLE_PART_SHATTERED;
  ++g_counts.shattered;
  vehicle_part_shatter_descendants(part, v, normal);
  vehicle_part_free_render_instance(part, v);
  object_mark_dirty(v, 8);
  // Looked up by name on the first shatter and kept for the rest of the run, including a failed
  // lookup.
  static const int effect = effect_find_index("veh_shatter_glass_a");
  if (effect < 0) return;
  vector3 min, max;
  vehicle_part_get_local_bbox(v, part, &min, &max);
  float extent[3] = {max.x - min.x, max.y - min.y, max.z - min.z};
  vector3 rows[3] = {part->world_orientation.right, part->world_orientation.up, part->world_orientation.forward};
  // The thinnest extent goes last, its row with it.
  const int thinnest = static_cast<int>(std::min_element(extent, extent + 3) - extent);
  // Extents of 0.04, 0.8 and 1.2 become 1.2, 0.8 and 0.04, which lays the effect's forward axis
  // across the pane. The half sizes passed below are then 0.6 and 0.4, and the diagonal about
  // 1.44.
  std::swap(extent[thinnest], extent[2]);
  std::swap(rows[thinnest], rows[2]);
  matrix33 o;
  o.right = rows[0];
  o.up = rows[1];
  o.forward = rows[2];
  const object_handle made =
      effect_create_by_index(effect, part->world_position, o, false, OBJECT_HANDLE_NONE, -1, v->handle, 1.0f, false, 0);
  object_effect* fx = object_effect_from_handle(made);
  if (!fx) return;
  object_effect_set_param(fx, 12, extent[0] * 0.5f);
  object_effect_set_param(fx, 13, extent[1] * 0.5f);
  object_effect_set_param(fx, 1, std::sqrt(extent[0] * extent[0] + extent[1] * extent[1]));
  object_effect_set_param(fx, 0, normal ? vector3_length(*normal) : 1.0f);
}

void vehicle_part_shatter_descendants(vehicle_part* part, vehicle* v, const vector3* normal) {
  if (!part || !v) return;
  vehicle_part* parts[DESCENDANTS_MAX];
  const int count = collect_descendants(v, part, true, parts);
  // Starts at 1 because entry 0 is the part itself. Each shattered pane searches below itself in
  // turn, so the limit of 8 applies per search, not to the whole tree.
  for (int i = 1; i < count; ++i) vehicle_part_shatter(parts[i], v, normal);
}

// Takes a part off the vehicle, children first. A door with a mirror and a pane gives a mirror
// piece, then a door piece; the pane stays attached for the caller to shatter.
void vehicle_part_detach(vehicle* v, vehicle_part* part, bool with_impact_sound, int32_t impact_sound_delay, int kind,
                         bool make_fire, bool disintegrate) {
  if (!v || !part || !part->def || !v->model_present || (part->flags & VEHICLE_PART_DETACHED)) return;
  for (int32_t c : part->def->children) {
    vehicle_part* child = child_part(v, c);
    if (child && !(child->flags & (VEHICLE_PART_GLASS | VEHICLE_PART_DETACHED)))
      vehicle_part_detach(v, child, with_impact_sound, impact_sound_delay, kind, make_fire, disintegrate);
  }
  // Leaves the door in a resting state, so no opening or closing stays in progress on a part that
  // is gone.
  if (vehicle_part_def_is(part->def, VEHICLE_PART_DOOR)) part->door_state = VEHICLE_DOOR_OPENED;
  ++g_counts.detached;
  // Such a part makes no debris: it is hidden, its collision switched off and its instance freed.
  if (part->flags & VEHICLE_PART_HIDE_ONLY) {
    part->flags |= VEHICLE_PART_HIDDEN;
    if (part->flags & VEHICLE_PART_HAS_BODY_SHAPES) vehicle_part_set_shape_filters(part, v, NO_COLLISION_FILTER);
    vehicle_part_free_render_instance(part, v);
  } else if (vehicle_part_def_is(part->def, VEHICLE_PART_TREAD_SEGMENT)) {
    // The instance is counted by uses, so it is freed only when the last use ends. The chunks do
    // not need it, since make_chunk builds instances of its own.
    if (part->render_instance_uses > 0 && --part->render_instance_uses == 0) vehicle_part_free_render_instance(part, v);
    break_tread(v, *part, kind, disintegrate);
  } else {
    debris_for_part(v, part, with_impact_sound, impact_sound_delay, kind, make_fire, disintegrate);
  }
  // Set after the piece is made, because the constraint hand-over skips detached parts. The body
  // goes last, as the piece may have been created from its shape.
  part->flags |= VEHICLE_PART_DETACHED;
  vehicle_part_remove_body(part, v);
  object_mark_dirty(v, 8);
}

// Finds which part a constraint on this vehicle holds on to, or -1. host_side receives whether the
// vehicle is the constraint's host, and may be null.
int vehicle_constraint_part(vehicle* v, const constraint_object* c, bool* host_side) {
  if (!v || !c || !v->model_present) return -1;
  const bool host = c->host == v->handle;
  if (host_side) *host_side = host;
  // On either side the alternative index is preferred whenever it is not negative.
  const int32_t index = host ? (c->host_alt_index >= 0 ? c->host_alt_index : c->host_index)
                             : (c->child_alt_index >= 0 ? c->child_alt_index : c->child_index);
  const int own = vehicle_part_index_of_body_index(v, index);
  if (own >= 0) return own;
  // On the chassis body: the attached part whose box holds the pivot, the smallest such box when
  // boxes overlap (a pane inside its door's box).
  const vector3 pivot = constraint_object_world_pivot(c);
  int best = -1;
  float best_volume = 0.0f;
  for (uint32_t i = 0; i < v->model.part_count; ++i) {
    const vehicle_part& p = v->model.parts[i];
    if (!p.def || (p.flags & (VEHICLE_PART_DETACHED | VEHICLE_PART_SHATTERED))) continue;
    if (vehicle_part_distance_sq_to_point(pivot, &p, v) > VEHICLE_CONSTRAINT_PIVOT_REACH_SQ) continue;
    vector3 min, max;
    vehicle_part_get_local_bbox(v, &p, &min, &max);
    const float volume = (max.x - min.x) * (max.y - min.y) * (max.z - min.z);
    // A door box of 1.2 by 1.0 by 0.2 has a volume of 0.24 and a pane of 0.8 by 0.5 by 0.02 has
    // 0.008, so a pivot within reach of both goes to the pane. On equal volumes the lower index
    // stays.
    if (best < 0 || volume < best_volume) {
      best = static_cast<int>(i);
      best_volume = volume;
    }
  }
  return best;
}
