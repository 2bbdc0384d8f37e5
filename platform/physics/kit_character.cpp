// The character proxy: its manifold of contacts, the planes made from it, the integrate stages and
// the support check. The solver and the queries live beside it (kit_character_solver.cpp,
// kit_character_cast.cpp).

#include <algorithm>
#include <cmath>

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_cast_internal.h"
#include "platform/physics/kit_character.h"
#include "platform/physics/kit_character_state.h"
#include "platform/physics/kit_character_types.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_phantom_state.h"
#include "platform/physics/kit_query_types.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"

namespace {

// Moves a convex shape along the surfaces around it by repeating solve, gather, cast and consume
// until the step's time is used up or the iteration limit is reached. solve writes the target, the
// solved velocity and the solved time; gather lists the candidates along that segment; the casts
// read both; consume advances position, remaining time, velocity and manifold, from which the next
// solve starts. All of this lives on the proxy, so begin, cast and finish must run in that order,
// and the integrating flag marks the span between them. The support check runs the same
// constraints through the same solver without moving the proxy.
constexpr float TIME_EPSILON = 1.1920929e-7f;
// The support check moves with a velocity of length 1 for this time, so a plane met head-on with a
// gap above 1/60, about 0.0167, is not reached and cannot support.
constexpr float SUPPORT_TIME = 1.0f / 60.0f;
// A thousandth of the support check's unit velocity: with less than this left after the solve, the
// proxy counts as held.
constexpr float SUPPORT_SPEED_EPSILON = 1e-3f;

bool valid_info(const kit_character_info& i) {
  if (!kit_vec3_is_finite(i.position) || !kit_vec3_is_finite(i.velocity) || !kit_vec3_is_finite(i.up))
    return kit_fail("a character's position, velocity and up must be finite");
  // build_constraints and interact normalize this vector, so a length under 0.001 (squared, 1e-6)
  // is refused here.
  if (bt_vec(i.up).length2() < 1e-6f) return kit_fail("a character's up vector must not be zero");
  // The negated comparisons also refuse NaN, for which x >= 0 is false. The angle sensitivity
  // alone must be above 0, because same_contact divides by its square.
  if (!(i.keep_contact_tolerance >= 0.0f) || !(i.keep_distance >= 0.0f) || !(i.penetration_recovery_speed >= 0.0f) ||
      !(i.contact_angle_sensitivity > 0.0f) || !(i.max_character_speed >= 0.0f) || !(i.character_strength >= 0.0f) ||
      !(i.character_mass >= 0.0f))
    return kit_fail("a character's tolerances, speeds, strength and mass must be at or above 0");
  if (!(i.max_slope > 0.0f && i.max_slope <= 3.1415927f))
    return kit_fail("a character's maximum slope must be in (0, pi]");
  // This count sizes the proxy's constraint array at creation and limits how many planes the
  // listeners may append to each solve.
  if (i.user_planes < 0 || i.user_planes > 16) return kit_fail("%d user planes is outside 0..16", i.user_planes);
  if (i.max_cast_iterations < 1 || i.max_cast_iterations > 64)
    return kit_fail("%d cast iterations is outside 1..64", i.max_cast_iterations);
  return true;
}

// Keeps the phantom's rotation and replaces only the origin: the proxy itself stores a position
// and no orientation.
btTransform phantom_at(const kit_phantom* p, const btVector3& position) {
  return btTransform(p->collision->getWorldTransform().getBasis(), position);
}

void place_phantom(kit_phantom* p, const btVector3& position) {
  p->collision->setWorldTransform(phantom_at(p, position));
  // The broad phase keeps its own box for the object; without the update, queries would go on
  // finding the phantom at its old place. Outside a world there is no box to refresh.
  if (p->world) kit_dynamics_bullet(p->world->dynamics)->updateSingleAabb(p->collision);
}

// A contact whose surface moves faster than this carries the proxy along (0.01 m/s).
constexpr float MOVING_SPEED_SQUARED = 1e-4f;

kit_vec3 surface_velocity(const kit_character_contact& c) {
  const kit_body* b = kit_body_lookup(c.object);
  // An id that resolves to no body, such as another proxy's phantom, counts as standing still,
  // just as a fixed body does.
  if (!b || b->motion_type == KIT_MOTION_FIXED) return {};
  return kit_body_point_velocity(c.object, c.position);
}

// Points of one collidable part whose normals lie within the angle sensitivity are one contact.
bool same_contact(const kit_character_proxy* proxy, const kit_character_contact& a, const kit_character_contact& b) {
  if (a.object != b.object || kit_key_path_innermost(a.path) != kit_key_path_innermost(b.path)) return false;
  float s = proxy->info.contact_angle_sensitivity;
  // A larger sensitivity narrows the match. With 10 the limit is 1 - 1/100 = 0.99, so normals less
  // than about 8 degrees apart are one contact; with 1 it is 0, and anything under 90 degrees
  // merges.
  return bt_vec(a.normal).dot(bt_vec(b.normal)) > 1.0f - 1.0f / (s * s);
}

void notify_added(kit_character_proxy* proxy, const kit_character_contact& c) {
  for (int i = 0; i < proxy->listener_count; ++i) proxy->listeners[i]->contact_added(proxy, c);
}

void notify_removed(kit_character_proxy* proxy, const kit_character_contact& c) {
  for (int i = 0; i < proxy->listener_count; ++i) proxy->listeners[i]->contact_removed(proxy, c);
}

// Adds a contact to a list under construction: a point of a contact already listed keeps the closer.
void merge_contact(const kit_character_proxy* proxy, kit_character_contact* list, int* count,
                   const kit_character_contact& c) {
  for (int i = 0; i < *count; ++i) {
    // Replacing the whole record in its slot keeps position, normal and distance from the same
    // point. The return also covers the farther duplicate, which must not take a slot of its own.
    if (same_contact(proxy, list[i], c)) {
      if (c.distance < list[i].distance) list[i] = c;
      return;
    }
  }
  if (*count < KIT_CHARACTER_MANIFOLD_CAPACITY) {
    list[(*count)++] = c;
    return;
  }
  // Full: the farthest contact gives way to a closer one.
  int far = 0;
  for (int i = 1; i < *count; ++i) {
    if (list[i].distance > list[far].distance) far = i;
  }
  if (c.distance < list[far].distance) list[far] = c;
}

// The new manifold replaces the old; contacts that appear and vanish are reported.
void replace_manifold(kit_character_proxy* proxy, const kit_character_contact* fresh, int count) {
  // Removals are reported before the manifold is overwritten, so a listener that reads it still
  // finds the vanished contact there.
  for (int i = 0; i < proxy->manifold_count; ++i) {
    bool kept = false;
    for (int j = 0; j < count && !kept; ++j) kept = same_contact(proxy, proxy->manifold[i], fresh[j]);
    if (!kept) notify_removed(proxy, proxy->manifold[i]);
  }
  // The second comparison needs the previous contacts after the proxy's array has been
  // overwritten, hence this copy.
  kit_character_contact old[KIT_CHARACTER_MANIFOLD_CAPACITY];
  int old_count = proxy->manifold_count;
  std::copy(proxy->manifold, proxy->manifold + old_count, old);
  std::copy(fresh, fresh + count, proxy->manifold);
  proxy->manifold_count = count;
  for (int j = 0; j < count; ++j) {
    bool known = false;
    // Identity is decided by same_contact, so a contact that only slid or changed its distance is
    // reported neither as added nor as removed.
    for (int i = 0; i < old_count && !known; ++i) known = same_contact(proxy, old[i], fresh[j]);
    if (!known) notify_added(proxy, fresh[j]);
  }
}

// Index 1 of root and path is the other object; index 0 is the proxy's own phantom. For a cast hit
// the copied distance is a fraction of the move, which consume replaces with a real gap.
kit_character_contact contact_of(const kit_character_point& p) {
  kit_character_contact c;
  c.position = p.position;
  c.normal = p.normal;
  c.distance = p.distance;
  c.object = p.root[1];
  c.path = p.path[1];
  return c;
}

// The manifold's planes, the vertical copies of planes steeper than the maximum slope, and the
// listeners' changes. Returns the number of constraints.
int build_constraints(kit_character_proxy* proxy) {
  const kit_character_info& info = proxy->info;
  kit_constraint_list list;
  // The list writes straight into the proxy's array, which was sized for two planes per contact
  // plus the user planes, so both loops below fit even if each contact needs a vertical copy.
  list.items = proxy->constraints.data();
  list.capacity = int(proxy->constraints.size());
  btVector3 up = bt_vec(info.up).normalized();
  float slope_cosine = std::cos(info.max_slope);
  for (int i = 0; i < proxy->manifold_count; ++i) {
    const kit_character_contact& c = proxy->manifold[i];
    kit_surface_constraint k;
    k.normal = c.normal;
    // The plane sits keep_distance in front of the surface. A contact 0.03 away with a keep
    // distance of 0.05 gives -0.02: the proxy is inside the plane, and the solver pushes it out at
    // the recovery speed.
    k.distance = c.distance - info.keep_distance;
    k.velocity = surface_velocity(c);
    k.static_friction = info.static_friction;
    k.dynamic_friction = info.dynamic_friction;
    k.extra_up_static_friction = info.extra_up_static_friction;
    k.extra_down_static_friction = info.extra_down_static_friction;
    list.add(k);
  }
  // Until here item i is the plane of contact i. The loop runs over the contact count and not the
  // growing list, so the walls it appends are not examined themselves.
  for (int i = 0; i < proxy->manifold_count; ++i) {
    btVector3 n = bt_vec(list.items[i].normal);
    float u = n.dot(up);
    // With a maximum slope of 60 degrees the cosine is 0.5: a 70 degree surface (u about 0.34)
    // gets a wall, a 45 degree one (0.71) does not. Planes at or below 0.01 are near vertical or
    // overhanging and need no copy, and a maximum slope of 90 degrees or more selects nothing.
    if (u > 0.01f && u < slope_cosine) {
      kit_surface_constraint wall = list.items[i];
      // Taking out the part along up leaves the horizontal direction of the slope, so the proxy is
      // stopped rather than lifted up it. Distance, velocity and friction stay those of the
      // original plane.
      wall.normal = kit_from_bt((n - u * up).normalized());
      list.add(wall);
    }
  }
  // Lowered from the array's full size, so that the listeners together, not each of them, have
  // room for user_planes more.
  list.capacity = list.count + info.user_planes;
  for (int i = 0; i < proxy->listener_count; ++i) {
    proxy->listeners[i]->process_constraints(proxy, proxy->manifold, proxy->manifold_count, &list);
  }
  // Read after the listeners have run, since they may have changed the list.
  return list.count;
}

// One solve for the remaining time: the target and the velocity it ends with.
void solve(kit_character_proxy* proxy) {
  // The solve starts from the proxy's current velocity, which after the first round is the
  // previous solve's result, and covers only the time still left in the step.
  kit_solver_input in;
  in.count = build_constraints(proxy);
  in.constraints = proxy->constraints.data();
  in.velocity = kit_from_bt(proxy->velocity);
  in.delta_time = proxy->remaining;
  in.up = proxy->info.up;
  in.max_surface_velocity = proxy->info.max_character_speed;
  in.recovery_speed = proxy->info.penetration_recovery_speed;
  kit_solver_output out;
  kit_solver_solve(in, &out);
  // Only a proposal: the position stays where it is until consume knows how much of the way the
  // casts found free.
  proxy->target = proxy->position + bt_vec(out.displacement);
  proxy->solved_velocity = bt_vec(out.velocity);
  proxy->solved_time = out.delta_time;
}

// The closest cast hit that blocks the move, or null.
const kit_character_point* blocking_hit(const kit_character_collector* cast, const btVector3& direction) {
  // The result points into the collector, so it is good only until that collector is reset or
  // filled again.
  const kit_character_point* best = nullptr;
  for (int i = 0; i < cast->points.count(); ++i) {
    const kit_character_point& p = cast->points[i];
    // A cast point's distance is the fraction of the move at which it was hit, so 1 or more does
    // not shorten the move. Surfaces the proxy slides along or leaves are skipped too; otherwise
    // one it already touches would stop it at fraction 0.
    if (p.distance >= 1.0f || bt_vec(p.normal).dot(direction) > -1e-4f) continue;
    if (!best || p.distance < best->distance) best = &p;
  }
  return best;
}

// Consumes one round of queries: the move to the target or to the first hit (short of it by the
// keep distance), the time it took, and the manifold at the new position.
void consume(kit_character_proxy* proxy, kit_phantom* phantom, const kit_character_collector* start,
             const kit_character_collector* cast) {
  btVector3 move = proxy->target - proxy->position;
  float length = move.length();
  // Without a move there is no direction to divide out, and no hit is looked for; the round then
  // only refreshes the manifold.
  btVector3 direction = length > 0.0f ? move / length : btVector3(0, 0, 0);
  const kit_character_point* hit = length > 0.0f ? blocking_hit(cast, direction) : nullptr;
  float share = 1.0f;
  float hit_gap = 0.0f;
  if (hit) {
    // The cosine between the move and the line into the surface. blocking_hit accepts only values
    // of at least 1e-4, so the division below is never by zero.
    float approach = -bt_vec(hit->normal).dot(direction);
    float along = hit->distance * length;
    // Backing off along the move by keep_distance / approach leaves keep_distance along the
    // normal. For a move of length 1 hit at 0.5 with approach 0.5 and keep distance 0.05, it goes
    // back 0.1 to 0.4, and the gap is (0.5 - 0.4) * 0.5 = 0.05. A hit nearer than the back-off
    // gives no move at all.
    float moved = std::max(0.0f, along - proxy->info.keep_distance / approach);
    share = moved / length;
    hit_gap = (along - moved) * approach;
  }
  btVector3 moved = move * share;
  proxy->position += moved;
  // A shortened move uses up only its share of the solved time; the rest is solved again with the
  // hit's plane in the manifold.
  proxy->remaining -= proxy->solved_time * share;
  if (!hit) proxy->remaining = std::max(0.0f, proxy->remaining);
  // Taken whole even when a hit cut the move short; the next solve bends it along the newly found
  // plane.
  proxy->velocity = proxy->solved_velocity;
  kit_character_contact fresh[KIT_CHARACTER_MANIFOLD_CAPACITY];
  int count = 0;
  for (int i = 0; i < start->points.count(); ++i) {
    const kit_character_point& p = start->points[i];
    if (p.distance > proxy->info.keep_contact_tolerance || p.root[1] == KIT_NO_OBJECT) continue;
    kit_character_contact c = contact_of(p);
    // Normals point from the surface to the proxy, so moving 0.03 along one turns a gap of 0.02
    // into 0.05. The tolerance is tested again below because the move may have left the contact
    // behind.
    c.distance += moved.dot(bt_vec(c.normal));  // measured before the move
    if (c.distance <= proxy->info.keep_contact_tolerance) merge_contact(proxy, fresh, &count, c);
  }
  if (hit) {
    // The hit comes from the other collector and must be added by hand: its surface may have been
    // out of tolerance at the start. Without it the next solve would run into the same surface
    // again.
    kit_character_contact c = contact_of(*hit);
    c.distance = hit_gap;
    merge_contact(proxy, fresh, &count, c);
  }
  // Listeners called from here already see the proxy's new position, while the phantom gets its
  // transform only afterwards.
  replace_manifold(proxy, fresh, count);
  place_phantom(phantom, proxy->position);
}

void run_casts(kit_character_proxy* proxy, kit_phantom* phantom, kit_character_collector* start,
               kit_character_collector* cast) {
  // Cleared before the time check, so that consume cannot take the previous round's points for
  // this one's.
  start->reset();
  cast->reset();
  if (proxy->remaining <= TIME_EPSILON) return;
  kit_character_cast_range(proxy, phantom, 0, int(proxy->candidates.size()), start, cast);
}

// Once per integrate: what the proxy does to the other proxies and the bodies of its manifold.
void interact(kit_character_proxy* proxy, kit_phantom* phantom) {
  kit_world* w = phantom->world;
  btVector3 gravity = bt_vec(kit_world_gravity(w));
  btVector3 up = bt_vec(proxy->info.up).normalized();
  for (int i = 0; i < proxy->manifold_count; ++i) {
    // Taken by value: integrating is already false here, so a listener may drop contacts and
    // thereby rewrite the manifold during this loop.
    const kit_character_contact c = proxy->manifold[i];
    // Other proxies receive no impulse from here; what happens between two characters is left to
    // the listeners.
    if (kit_phantom* other = kit_phantom_lookup(c.object)) {
      if (!other->character) continue;
      for (int l = 0; l < proxy->listener_count; ++l)
        proxy->listeners[l]->character_interaction(proxy, other->character, c);
      continue;
    }
    kit_body* b = kit_body_lookup(c.object);
    // Bodies that move but are not dynamic stay in: listeners hear of them with an inverse mass of
    // 0, but no impulse is applied to them at the end.
    if (!b || b->world != w || b->motion_type == KIT_MOTION_FIXED) continue;
    bool dynamic = kit_motion_is_dynamic(b->motion_type);
    kit_object_interaction_event e;
    e.contact = c;
    e.body = c.object;
    e.time_step = proxy->time_step;
    e.object_inverse_mass = dynamic && b->mass > 0.0f ? 1.0f / b->mass : 0.0f;
    btVector3 n = bt_vec(c.normal);
    // Uses the velocity from before the first solve, since the solved one has already lost its
    // push into the surface. Walking at 3 into a resting wall whose normal points back at the
    // proxy gives +3; a negative value means the two are separating.
    e.projected_velocity = -(proxy->wanted - bt_vec(kit_body_point_velocity(c.object, c.position))).dot(n);
    btVector3 impulse(0, 0, 0);
    if (e.projected_velocity > 0.0f && e.object_inverse_mass > 0.0f) {
      // Closing speed times mass, directed into the body: 3 against a mass of 10 gives 30.
      impulse = -n * (e.projected_velocity / e.object_inverse_mass);
      // The strength acts as a force over the step: 600 at 1/60 s allows an impulse of 10, and a
      // longer one is scaled down with its direction kept.
      float limit = proxy->info.character_strength * proxy->time_step;
      if (impulse.length() > limit) impulse *= limit / impulse.length();
    }
    // The character's weight presses only on surfaces that face upwards. It is added after the
    // limit, so a weak character still weighs its full mass.
    if (proxy->info.character_mass > 0.0f && n.dot(up) > 0.0f)
      impulse += gravity * (proxy->info.character_mass * proxy->time_step);
    e.object_impulse = kit_from_bt(impulse);
    kit_object_interaction_result r;
    r.impulse = e.object_impulse;
    r.position = c.position;
    // The result starts as the computed impulse and passes through the listeners in turn, each
    // seeing the changes of those before it.
    for (int l = 0; l < proxy->listener_count; ++l) proxy->listeners[l]->object_interaction(proxy, e, &r);
    // Listeners may have written anything, so non-finite values are kept away from the body.
    // Setting the impulse to zero cancels the push.
    if (dynamic && kit_vec3_is_finite(r.impulse) && kit_vec3_is_finite(r.position) &&
        bt_vec(r.impulse).length2() > 0.0f)
      kit_body_apply_point_impulse(c.object, r.impulse, r.position);
  }
}

}  // namespace

kit_character_proxy* kit_character_proxy_create(const kit_character_info& info) {
  if (!kit_system_is_started()) return kit_fail("the physics kit is not started"), nullptr;
  if (!valid_info(info)) return nullptr;
  kit_phantom* p = kit_phantom_lookup(info.shape_phantom);
  if (!p || p->phantom_type != KIT_PHANTOM_CACHING_SHAPE)
    return kit_fail("a character needs a caching shape phantom"), nullptr;
  // A phantom has a single character pointer, through which contacts find their proxy, so it can
  // serve only one.
  if (p->character) return kit_fail("phantom %08x already moves a character", info.shape_phantom), nullptr;
  const kit_shape* leaf = nullptr;
  btTransform local;
  // Only the answer matters here; leaf and placement are worked out anew for each query, because
  // the phantom's shape may change later.
  if (!kit_character_leaf(p->shape, &leaf, &local)) return kit_fail("a character's shape must be convex"), nullptr;
  if (p->world && (p->world->stepping || p->world->lock_depth > 0))
    return kit_fail("a character cannot be made during its world's step"), nullptr;
  kit_character_proxy* proxy = kit_new<kit_character_proxy>();
  if (!proxy) return kit_fail("no memory for a character"), nullptr;
  proxy->info = info;
  proxy->position = bt_vec(info.position);
  proxy->velocity = bt_vec(info.velocity);
  // The worst case is a plane and a vertical copy for each contact, plus the planes the listeners
  // may add. build_constraints relies on this size.
  proxy->constraints.resize(size_t(2 * KIT_CHARACTER_MANIFOLD_CAPACITY + info.user_planes));
  p->character = proxy;
  // The proxy holds this reference until kit_character_proxy_destroy gives it back.
  kit_object_add_reference(info.shape_phantom);
  place_phantom(p, proxy->position);
  return proxy;
}

void kit_character_proxy_destroy(kit_character_proxy* proxy) {
  if (!proxy) return;
  kit_phantom* p = kit_phantom_lookup(proxy->info.shape_phantom);
  // The link is cleared before the reference is released, since the phantom may not outlive it and
  // must not keep pointing at a deleted proxy.
  if (p && p->character == proxy) p->character = nullptr;
  kit_object_remove_reference(proxy->info.shape_phantom);
  kit_delete(proxy);
}

const kit_character_info& kit_character_proxy_info(const kit_character_proxy* proxy) { return proxy->info; }

kit_character_proxy* kit_character_proxy_of_phantom(kit_object_id phantom) {
  kit_phantom* p = kit_phantom_lookup(phantom);
  return p ? p->character : nullptr;
}

kit_vec3 kit_character_proxy_position(const kit_character_proxy* proxy) { return kit_from_bt(proxy->position); }

bool kit_character_proxy_set_position(kit_character_proxy* proxy, const kit_vec3& position) {
  if (!kit_vec3_is_finite(position)) return kit_fail("a character's position must be finite");
  kit_phantom* p = kit_phantom_lookup(proxy->info.shape_phantom);
  if (!p) return kit_fail("the proxy's phantom is gone");
  if (p->world && (p->world->stepping || p->world->lock_depth > 0))
    return kit_fail("a character cannot move during its world's step");
  // Velocity and manifold stay as they were, so the next integrate's first solve still uses the
  // old place's contacts unless they are dropped first.
  proxy->position = bt_vec(position);
  place_phantom(p, proxy->position);
  return true;
}

kit_vec3 kit_character_proxy_velocity(const kit_character_proxy* proxy) { return kit_from_bt(proxy->velocity); }

// A non-finite velocity is ignored without an error, and the old one stays.
void kit_character_proxy_set_velocity(kit_character_proxy* proxy, const kit_vec3& velocity) {
  if (kit_vec3_is_finite(velocity)) proxy->velocity = bt_vec(velocity);
}

kit_object_id kit_character_proxy_phantom(const kit_character_proxy* proxy) { return proxy->info.shape_phantom; }

bool kit_character_proxy_add_listener(kit_character_proxy* proxy, kit_character_listener* listener) {
  if (!listener) return kit_fail("no listener");
  if (proxy->listener_count >= KIT_CHARACTER_LISTENER_CAPACITY)
    return kit_fail("a character holds %d listeners at most", KIT_CHARACTER_LISTENER_CAPACITY);
  // Duplicates are not looked for: a listener added twice is called twice and must be removed
  // twice.
  proxy->listeners[proxy->listener_count++] = listener;
  return true;
}

bool kit_character_proxy_remove_listener(kit_character_proxy* proxy, kit_character_listener* listener) {
  for (int i = 0; i < proxy->listener_count; ++i) {
    if (proxy->listeners[i] != listener) continue;
    // Closing the gap by shifting keeps the calling order of the remaining listeners.
    std::copy(proxy->listeners + i + 1, proxy->listeners + proxy->listener_count, proxy->listeners + i);
    proxy->listeners[--proxy->listener_count] = nullptr;
    return true;
  }
  return kit_fail("the listener is not on this character");
}

int kit_character_proxy_manifold_count(const kit_character_proxy* proxy) { return proxy->manifold_count; }

int kit_character_proxy_drop_contacts(kit_character_proxy* proxy, bool moving_only) {
  if (proxy->integrating) {
    kit_fail("a character's contacts cannot be dropped during its integrate");
    return -1;
  }
  kit_character_contact kept[KIT_CHARACTER_MANIFOLD_CAPACITY];
  int count = 0;
  for (int i = 0; i < proxy->manifold_count; ++i) {
    const kit_vec3 v = surface_velocity(proxy->manifold[i]);
    const bool moves = v.x * v.x + v.y * v.y + v.z * v.z > MOVING_SPEED_SQUARED;
    // With moving_only false nothing is kept, whatever its speed.
    if (moving_only && !moves) kept[count++] = proxy->manifold[i];
  }
  const int dropped = proxy->manifold_count - count;
  replace_manifold(proxy, kept, count);
  return dropped;
}

const kit_character_contact* kit_character_proxy_manifold(const kit_character_proxy* proxy) { return proxy->manifold; }

bool kit_character_proxy_integrate(kit_character_proxy* proxy, float time_step) {
  if (!kit_character_proxy_integrate_begin(proxy, time_step)) return false;
  if (!kit_character_proxy_cast(proxy, 0, -1, &proxy->own_start, &proxy->own_cast)) return false;
  return kit_character_proxy_integrate_finish(proxy, &proxy->own_start, &proxy->own_cast);
}

bool kit_character_proxy_integrate_begin(kit_character_proxy* proxy, float time_step) {
  kit_phantom* p = kit_character_phantom(proxy);
  if (!p || !kit_query_allowed(p->world)) return false;
  if (!(time_step > 0.0f) || !std::isfinite(time_step)) return kit_fail("a character's time step must be above 0");
  proxy->integrating = true;
  proxy->time_step = time_step;
  proxy->remaining = time_step;
  proxy->iteration = 0;
  // Kept aside for interact, because each consume overwrites the velocity.
  proxy->wanted = proxy->velocity;
  // The solve must come first: the gather covers the boxes at both the position and the target
  // that it sets.
  solve(proxy);
  kit_character_gather(proxy, p, proxy->position, proxy->target);
  return true;
}

int kit_character_proxy_cast_count(const kit_character_proxy* proxy) { return int(proxy->candidates.size()); }

bool kit_character_proxy_cast(kit_character_proxy* proxy, int first, int count, kit_character_collector* start,
                              kit_character_collector* cast) {
  if (!proxy->integrating) return kit_fail("a character's casts run between begin and finish");
  if (!start || !cast) return kit_fail("a character's casts need two collectors");
  kit_phantom* p = kit_character_phantom(proxy);
  if (!p || !kit_query_allowed(p->world)) return false;
  int total = int(proxy->candidates.size());
  // A negative count means the rest of the list: from 8 of 10 it becomes 2.
  if (count < 0) count = total - first;
  if (first < 0 || first > total || count > total - first)
    return kit_fail("casts %d..%d of %d", first, first + count, total);
  // Only the range starting at 0 clears the collectors, and later ranges add to them. When ranges
  // share collectors, that one must run first or it wipes the others' points.
  if (first == 0) {
    start->reset();
    cast->reset();
  }
  // A step with no time left casts nothing.
  if (proxy->remaining <= TIME_EPSILON) return true;
  kit_character_cast_range(proxy, p, first, count, start, cast);
  return true;
}

bool kit_character_proxy_integrate_finish(kit_character_proxy* proxy, kit_character_collector* start,
                                          kit_character_collector* cast) {
  if (!proxy->integrating) return kit_fail("a character's finish needs its begin");
  if (!start || !cast) return kit_fail("a character's finish needs two collectors");
  // Cleared before the checks below, so a finish that fails still ends the integrate and a new
  // begin is needed.
  proxy->integrating = false;
  kit_phantom* p = kit_character_phantom(proxy);
  if (!p || !kit_query_allowed(p->world)) return false;
  consume(proxy, p, start, cast);
  // Begin's solve was iteration 0, so a limit of 4 allows three more rounds here. The loop ends
  // earlier once the step's time is spent.
  for (proxy->iteration = 1; proxy->iteration < proxy->info.max_cast_iterations && proxy->remaining > TIME_EPSILON;
       ++proxy->iteration) {
    solve(proxy);
    kit_character_gather(proxy, p, proxy->position, proxy->target);
    run_casts(proxy, p, start, cast);
    consume(proxy, p, start, cast);
  }
  interact(proxy, p);
  return true;
}

bool kit_character_proxy_check_support(kit_character_proxy* proxy, const kit_vec3& direction, kit_support_info* out) {
  if (!out) return kit_fail("no support record");
  *out = kit_support_info{};
  btVector3 down = bt_vec(direction);
  if (!kit_vec3_is_finite(direction) || down.length2() < 1e-6f)
    return kit_fail("a support direction must be a finite non-zero vector");
  down.normalize();
  kit_phantom* p = kit_character_phantom(proxy);
  if (!p) return false;
  if (proxy->info.refresh_manifold_in_check_support) {
    if (!kit_query_allowed(p->world)) return false;
    kit_character_gather(proxy, p, proxy->position, proxy->position);
    // With the target on the position, the cast range finds no move and collects start points
    // only.
    proxy->target = proxy->position;
    proxy->own_start.reset();
    proxy->own_cast.reset();
    kit_character_cast_range(proxy, p, 0, int(proxy->candidates.size()), &proxy->own_start, &proxy->own_cast);
    kit_character_contact fresh[KIT_CHARACTER_MANIFOLD_CAPACITY];
    int count = 0;
    for (int i = 0; i < proxy->own_start.points.count(); ++i)
      merge_contact(proxy, fresh, &count, contact_of(proxy->own_start.points[i]));
    replace_manifold(proxy, fresh, count);
  }
  // The planes array and the solver's touched flags both end at this capacity, so later
  // constraints are left out of the check.
  int count = std::min(build_constraints(proxy), KIT_SOLVER_CAPACITY);
  // The planes as they stand: no recovery push and no surface velocity; those are reported apart.
  kit_surface_constraint planes[KIT_SOLVER_CAPACITY];
  for (int i = 0; i < count; ++i) {
    // Changed in a copy, because the real surface velocities are read from the proxy's constraints
    // further down.
    planes[i] = proxy->constraints[size_t(i)];
    planes[i].distance = std::max(0.0f, planes[i].distance);
    planes[i].velocity = {};
  }
  kit_solver_input in;
  in.constraints = planes;
  in.count = count;
  in.velocity = kit_from_bt(down);
  in.delta_time = SUPPORT_TIME;
  in.up = proxy->info.up;
  kit_solver_output solved;
  kit_solver_solve(in, &solved);
  btVector3 normal(0, 0, 0), velocity(0, 0, 0);
  int supporting = 0;
  for (int i = 0; i < count; ++i) {
    btVector3 n = bt_vec(planes[i].normal);
    // A supporting plane must have held the proxy and face against the direction. A vertical wall
    // has a dot product of 0 and does not count, even if touched.
    if (!solved.touched[i] || n.dot(down) > -1e-3f) continue;
    normal += n;
    velocity += bt_vec(proxy->constraints[size_t(i)].velocity);
    ++supporting;
  }
  // Finding no support is still a successful check: the caller reads the unsupported state from
  // the record.
  if (!supporting) return true;
  // Each summed normal has a part against the direction, so the sum cannot be zero here.
  normal.normalize();
  out->surface_normal = kit_from_bt(normal);
  out->surface_velocity = kit_from_bt(velocity / float(supporting));
  bool holds = bt_vec(solved.velocity).length() < SUPPORT_SPEED_EPSILON;
  // The slope is measured from the support direction, not from up. With a 60 degree limit, an
  // averaged normal tilted 45 degrees gives 0.71 against 0.5 and is not too steep; the small
  // margin keeps a surface right at the limit supported.
  bool too_steep = -normal.dot(down) < std::cos(proxy->info.max_slope) - 1e-6f;
  out->state = holds && !too_steep ? KIT_SUPPORT_SUPPORTED : KIT_SUPPORT_SLIDING;
  return true;
}
