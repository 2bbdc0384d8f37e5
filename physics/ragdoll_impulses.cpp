/*
 * Turns pushes, hits and shots into impulses on a slot's bodies, and feeds contacts back to the
 * slot and its owner. The entry points that take an index look the slot up first; those that push
 * bodies also restart its active timer. Hits and shots mark bodies with a low weight, which
 * ragdoll_update_hit_weights raises frame by frame until the mark clears. A hit that comes before
 * the ragdoll is in the world waits in the slot until ragdoll_apply_pending_hit replays it.
 * Contacts run the other way, from a property on the body to its slot and owner.
 */
#include "physics/ragdoll_impulses.h"

#include "app/match_state.h"
#include "base/timestamp.h"
#include "physics/casts.h"
#include "physics/character_hooks.h"
#include "physics/human_proxy_state.h"
#include "physics/ragdoll_slot_state.h"
#include "physics/ragdoll_slots.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_system.h"
#include "services/script_services.h"
#include "world/object.h"
#include "world/script_event_ids.h"

// Indexed by the receiver that shot_receiver picks, not by the body the ray hit: a hit on body 10
// goes to body 8 and is scaled by 0.01, one on body 8 goes to body 3 and is scaled by 5.
const float RAGDOLL_SHOT_FACTOR[12] = {0.5f, 2.0f, 5.0f, 5.0f, 2.0f, 2.0f, 0.8f, 0.8f, 0.01f, 0.01f, 0.125f, 0.125f};

namespace {

// Recovery speed of a marked body's weight. The gain also grows with the age of the mark, so
// climbing from 0 to 1 takes about 0.57 s at rate 2, 0.27 s at 5 and 0.16 s at 9.
constexpr float HIT_RATE[RAGDOLL_BODY_COUNT] = {2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 9.0f, 9.0f, 5.0f, 5.0f};
// Compared with squared distances, so the search reaches about 3162 units.
constexpr float NEAREST_LIMIT = 1e7f;
constexpr float GRAVITY = 9.8f;
constexpr int32_t EFFECT_INTERVAL_MS = 50;
// The cosine of 30 degrees: check_landing passes over contacts whose normal lies within that angle
// of straight up.
constexpr float STEEP_UP = 0.8660254f;
constexpr uint8_t OBJECT_TYPE_VEHICLE = 3;
constexpr uint8_t SUBTYPE_VEHICLE_CONTACT = 4;
constexpr uint8_t SUBTYPE_IMPACT_DAMAGE = 6;

// Bodies marked with weight 0 by a shot on each body (-1 ends a row).
constexpr int8_t SHOT_NEIGHBOURS[RAGDOLL_BODY_COUNT][9] = {
    {3, 8, 9, 10, 11, 2, -1},
    {0, 3, 8, 9, 10, 11, 4, 5, 2},
    {0, 8, 9, 10, 11, 2, -1},
    {2, 1, 3, 0, 9, 10, 11, 8, -1},
    {2, 1, 3, 0, 9, 10, 11, 8, -1},
    {4, 1, -1},
    {5, 1, -1},
    {10, 3, 0, 2, -1},
    {11, 3, 0, 2, -1},
    {8, -1},
    {9, -1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The shot passes from the body hit to the body that takes it.
int shot_receiver(int hit) {
  // The hand-over is a single step: a hit on 10 stops at 8, although a direct hit on 8 moves on to
  // 3.
  if (hit == 4 || hit == 5) return 1;
  if (hit == 8 || hit == 9) return 3;
  if (hit == 10 || hit == 11) return hit - 2;
  return hit;
}

ragdoll_slot* live_slot(int index) { return ragdoll_slot_in_use(index); }

void restart_timer(ragdoll_slot* slot) { timestamp_set(slot->active_timer, RAGDOLL_ACTIVE_MS); }

template <class F>
void each_body(ragdoll_slot* slot, F f) {
  // Unbuilt entries are skipped, so f needs no BODY_NONE test. A return inside a callback ends
  // that body's turn, not the walk.
  for (int i = 0; i < RAGDOLL_BODY_COUNT; ++i) {
    if (slot->bodies[i] != BODY_NONE) f(i, slot->bodies[i]);
  }
}

vector3 center_of_mass(body_handle b) {
  kit_vec3 c = kit_body_center_of_mass_world(b);
  return {c.x, c.y, c.z};
}

// The mean of a vector over the bodies; false without bodies.
bool body_mean(ragdoll_slot* slot, vector3 (*of)(body_handle), vector3* out) {
  vector3 sum;
  int count = 0;
  each_body(slot, [&](int, body_handle b) {
    sum += of(b);
    ++count;
  });
  // Avoids the division by zero and leaves the output untouched, so callers must test the result.
  if (count == 0) return false;
  *out = sum * (1.0f / static_cast<float>(count));
  return true;
}

// The body whose centre of mass is nearest to the point (-1 none within the limit).
int nearest_body(ragdoll_slot* slot, const vector3& point) {
  int best = -1;
  float best_d = NEAREST_LIMIT;
  each_body(slot, [&](int i, body_handle b) {
    float d = vector3_distance_squared(center_of_mass(b), point);
    // The strict comparison keeps the lower index on a tie.
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  });
  return best;
}

// hit_age is left as it is, so a body marked again during its recovery regains weight faster than
// one marked afresh.
void mark(ragdoll_slot* slot, int body, float weight) {
  slot->hit[body] = 1;
  slot->weight[body] = weight;
}

// A hard contact that sets the landing mark while the owner lies on the ground.
void check_landing(ragdoll_slot* slot, const human_record* h, const ragdoll_contact_point& p) {
  if (h->ragdoll_state == 4 && p.separating_speed > h->landing_value && p.normal.y < STEEP_UP) {
    slot->landing_mark = true;
  }
}

// Adds the raw point count, before the caller's clamp to four. Counting from zero at four points a
// contact, the 51st passes the general limit (204 > 200) and the 63rd the vehicle limit (252 >
// 250).
void count_points(ragdoll_slot* slot, int index, const human_record* h, const ragdoll_contact& c) {
  slot->general_contacts += c.point_count;
  if (c.other && c.other->subtype == SUBTYPE_VEHICLE_CONTACT) {
    slot->vehicle_contacts += c.point_count;
    if (slot->vehicle_contacts > RAGDOLL_VEHICLE_CONTACT_LIMIT) {
      // Counting starts over, so the ignored object is set again only after more than 250 further
      // points.
      slot->vehicle_contacts = 0;
      ragdoll_set_ignored_object(index, c.other->handle);
      // missing: the notice to the owner (an npc outside a match) that its ragdoll now ignores the
      // vehicle.
      (void)h;
    }
  }
  if (slot->general_contacts > RAGDOLL_CONTACT_MARK_LIMIT) slot->contact_mark = true;
}

}  // namespace

// The direction is kept: (0, -20, 0) becomes (0, -8, 0). Dividing only above the cap also keeps a
// zero vector out of the division.
vector3 ragdoll_limit_velocity_change(const vector3& v) {
  float length = vector3_length(v);
  return length > RAGDOLL_MAX_VELOCITY_CHANGE ? v * (RAGDOLL_MAX_VELOCITY_CHANGE / length) : v;
}

namespace {

// Every body gets the capped velocity change, at its centre of mass or at the point.
void push_all(int index, const vector3& velocity_change, const vector3* point) {
  ragdoll_slot* slot = live_slot(index);
  if (!slot) return;
  restart_timer(slot);
  vector3 v = ragdoll_limit_velocity_change(velocity_change);
  each_body(slot, [&](int, body_handle b) {
    physkit_body_activate(b);
    if (point) {
      physkit_body_apply_point_velocity_change(b, v, *point);
    } else {
      physkit_body_apply_velocity_change(b, v);
    }
  });
}

}  // namespace

void ragdoll_apply_impulse(int index, const vector3& velocity_change) { push_all(index, velocity_change, nullptr); }

void ragdoll_apply_point_impulse(int index, const vector3& velocity_change, const vector3& point) {
  push_all(index, velocity_change, &point);
}

// Takes an impulse, not a velocity change, and passes it on without the cap of 8. The timer
// restarts even when no body lies within the search limit.
void ragdoll_apply_nearest_impulse(int index, const vector3& impulse, const vector3& point) {
  ragdoll_slot* slot = live_slot(index);
  if (!slot) return;
  restart_timer(slot);
  int body = nearest_body(slot, point);
  if (body < 0) return;
  physkit_body_activate(slot->bodies[body]);
  physkit_body_apply_point_impulse(slot->bodies[body], impulse, point);
}

void ragdoll_apply_hit_impulse(int index, const vector3& velocity_change, const vector3& point) {
  ragdoll_slot* slot = live_slot(index);
  if (!slot) return;
  if (!slot->in_world) {
    // Hits that pile up before the bodies are in the world merge into one: their velocities add
    // up, but the first point stays. The test has to come before the flag is set, or no point
    // would be stored.
    if (!slot->pending_hit) slot->pending_point = point;
    slot->pending_hit = true;
    slot->pending_velocity += velocity_change;
    return;
  }
  restart_timer(slot);
  int nearest = nearest_body(slot, point);
  // The reach grows with the hit and is held against the squared distance. At length 5 it is 0.5:
  // a body 0.5 away gets 1 - 0.25 / 0.5 = 0.5 of the push, and one beyond about 0.71 gets nothing.
  float reach = vector3_length(velocity_change) / 50.0f + 0.4f;
  each_body(slot, [&](int i, body_handle b) {
    vector3 com = center_of_mass(b);
    float f = 1.0f - vector3_distance_squared(com, point) / reach;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    // The mass turns the velocity change into an impulse. At a strength of 0.2 or less the body is
    // still pushed but not marked.
    float strength = slot->table[i].mass * f;
    if (strength > 0.2f) mark(slot, i, 0.0f);
    physkit_body_activate(b);
    // The nearest body is pushed at the point itself, where an offset from its centre also turns
    // it; the others are pushed through their centre of mass, which gives no spin.
    if (i == nearest) {
      physkit_body_apply_point_impulse(b, velocity_change * (strength * 1.05f), point);
    } else {
      physkit_body_apply_point_impulse(b, velocity_change * (strength * 0.95f), com);
    }
  });
}

void ragdoll_apply_pending_hit(int index) {
  ragdoll_slot* slot = live_slot(index);
  if (!slot || !slot->pending_hit || !slot->in_world) return;
  // Copied out and cleared before the replay, so the hit is applied once and later ones add up
  // from zero. The in_world test above keeps ragdoll_apply_hit_impulse from queuing it again.
  vector3 v = slot->pending_velocity, p = slot->pending_point;
  slot->pending_hit = false;
  slot->pending_velocity = {};
  ragdoll_apply_hit_impulse(index, v, p);
}

// Spins the bodies about an axis through their mean centre: the cross product pushes at right
// angles to arm and axis and grows with the arm. An arm of (1, 0, 0) and an axis of (0, 2, 0) give
// (0, 0, 2), a velocity change that the mass then turns into an impulse.
void ragdoll_apply_blast(int index, const vector3& axis, uint32_t body_mask) {
  ragdoll_slot* slot = live_slot(index);
  if (!slot) return;
  restart_timer(slot);
  vector3 centre;
  if (!body_mean(slot, center_of_mass, &centre)) return;
  each_body(slot, [&](int i, body_handle b) {
    // Bit i selects body i. The centre is still the mean over the whole ragdoll, unselected bodies
    // included.
    if (!(body_mask & (1u << i))) return;
    physkit_body_activate(b);
    physkit_body_apply_linear_impulse(b, vector3_cross(center_of_mass(b) - centre, axis) * physkit_body_get_mass(b));
  });
}

void ragdoll_apply_random_spin(int index, float strength) {
  ragdoll_slot* slot = live_slot(index);
  if (!slot) return;
  restart_timer(slot);
  each_body(slot, [&](int i, body_handle b) {
    physkit_body_activate(b);
    // The direction is drawn anew for each body, so the limbs turn against one another.
    physkit_body_apply_angular_impulse(b, vector3_random_unit() * (slot->table[i].mass * strength));
  });
}

// Only the closest hit counts: if it is not one of this slot's bodies, the result is a zero
// vector. Strength 10 on an unmarked body 4 goes to body 1 with factor 2, an impulse of 20; had
// body 4 been marked, it would be 10 * 0.25 * 2 = 5.
vector3 ragdoll_apply_shot(int index, const vector3& from, const vector3& to, float strength, int* hit_body) {
  if (hit_body) *hit_body = -1;
  ragdoll_slot* slot = live_slot(index);
  if (!slot || !slot->in_world) return {};
  physics_ray_request request;
  request.from = from;
  request.to = to;
  request.filter_info = COLLISION_INFO_AUTOMOBILE_32;
  request.hit_mode = PHYSICS_HIT_CLOSEST;
  physics_hit_list hits;
  if (!physics_ray_cast(&request, &hits) || hits.count() == 0) return {};
  const physics_ray_hit& hit = hits[0];
  int body = -1;
  for (int i = 0; i < RAGDOLL_BODY_COUNT; ++i) {
    if (slot->bodies[i] != BODY_NONE && slot->bodies[i] == hit.body) body = i;
  }
  if (body < 0) return {};
  if (hit_body) *hit_body = body;
  restart_timer(slot);
  vector3 d = vector3_normalized_safe(to - from) * strength;
  int receiver = shot_receiver(body);
  // Read before mark sets the flag below; after it, every shot would be cut to a quarter.
  if (slot->hit[body]) d *= 0.25f;
  mark(slot, body, 0.25f);
  // A receiver that has recovered past half is thrown back to 0. When the hit body is its own
  // receiver, its weight has just become 0.25 and this does not apply.
  if (slot->hit[receiver] && slot->weight[receiver] > 0.5f) slot->weight[receiver] = 0.0f;
  d *= RAGDOLL_SHOT_FACTOR[receiver];
  for (int8_t n : SHOT_NEIGHBOURS[body]) {
    if (n < 0) break;
    mark(slot, n, 0.0f);
  }
  body_handle b = slot->bodies[receiver];
  // With the receiver missing, the marks set above stay and hit_body still names the body that was
  // struck.
  if (b == BODY_NONE) return {};
  physkit_body_activate(b);
  physkit_body_apply_point_impulse(b, d, hit.position);
  return d;
}

// Overwrites the linear velocities, so motion between the bodies is lost, unlike in
// ragdoll_shift_velocity. The active timer is not restarted.
void ragdoll_set_velocity(int index, const vector3& velocity) {
  ragdoll_slot* slot = live_slot(index);
  if (!slot) return;
  each_body(slot, [&](int, body_handle b) { physkit_body_set_linear_velocity(b, velocity); });
}

void ragdoll_shift_velocity(int index, const vector3& velocity) {
  ragdoll_slot* slot = live_slot(index);
  if (!slot) return;
  vector3 mean;
  if (!body_mean(slot, physkit_body_get_linear_velocity, &mean)) return;
  // One shift for the whole ragdoll keeps the bodies' relative motion: speeds 1 and 3 with a
  // target of 5 become 4 and 6.
  vector3 shift = velocity - mean;
  each_body(slot, [&](int, body_handle b) {
    physkit_body_set_linear_velocity(b, physkit_body_get_linear_velocity(b) + shift);
  });
}

void ragdoll_move_to(int index, const vector3& point) {
  ragdoll_slot* slot = live_slot(index);
  if (!slot || slot->bodies[RAGDOLL_BODY_ROOT] == BODY_NONE) return;
  vector3 root, position;
  matrix33 orientation;
  if (!physkit_body_get_transform(slot->bodies[RAGDOLL_BODY_ROOT], &root, &orientation)) return;
  // Taken from the root before anything moves, so the root lands on the point and the other bodies
  // keep their offsets from it.
  vector3 shift = point - root;
  each_body(slot, [&](int, body_handle b) {
    if (physkit_body_get_transform(b, &position, &orientation)) physkit_body_set_position(b, position + shift);
  });
}

void ragdoll_activate(int index) {
  ragdoll_slot* slot = live_slot(index);
  if (slot) each_body(slot, [](int, body_handle b) { physkit_body_activate(b); });
}

void ragdoll_set_acceleration(int index, bool on) {
  ragdoll_slot* slot = live_slot(index);
  // Switching off adds the opposite of what switching on added, so a repeated call with the same
  // value must do nothing or the two would no longer cancel.
  if (!slot || slot->acceleration_on == on) return;
  slot->acceleration_on = on;
  vector3 a{0.0f, on ? -GRAVITY : GRAVITY, 0.0f};
  each_body(slot, [&](int, body_handle b) { physkit_body_add_acceleration(b, a); });
}

vector3 ragdoll_get_bone_position(int index, int body) {
  ragdoll_slot* slot = live_slot(index);
  // The zero vector also stands for a bad index or an unbuilt body; callers cannot tell it from a
  // body at the origin.
  if (!slot || body < 0 || body >= RAGDOLL_BODY_COUNT || slot->bodies[body] == BODY_NONE) return {};
  vector3 position;
  matrix33 orientation;
  physkit_body_get_transform(slot->bodies[body], &position, &orientation);
  return position;
}

vector3 ragdoll_get_root_velocity(int index) {
  ragdoll_slot* slot = live_slot(index);
  if (!slot || !slot->in_world) return {};
  return physkit_body_get_linear_velocity(slot->bodies[RAGDOLL_BODY_ROOT]);
}

bool ragdoll_update_hit_weights(int index, float frame_seconds) {
  ragdoll_slot* slot = live_slot(index);
  if (!slot) return false;
  // An acceleration still on once the ragdoll is in the world is taken off here.
  if (slot->in_world && slot->acceleration_on) ragdoll_set_acceleration(index, false);
  bool any = false;
  for (int i = 0; i < RAGDOLL_BODY_COUNT; ++i) {
    if (!slot->hit[i]) continue;
    slot->hit_age[i] += frame_seconds;
    // The first 0.02 s frame after a fresh mark at rate 2 adds (0.02 + 0.6) * 2 * 0.02 = 0.0248.
    slot->weight[i] += (slot->hit_age[i] + 0.6f) * HIT_RATE[i] * frame_seconds;
    // The weight is not pulled back to 1, so it stays slightly above it once the mark clears.
    if (slot->weight[i] > 1.0f) {
      slot->hit[i] = 0;
      slot->hit_age[i] = 0.0f;
    } else {
      any = true;
    }
  }
  return any;
}

void ragdoll_contact_after_step(const ragdoll_contact& c) {
  // The slot index travels as a property on the body; a body without it is not handled, nor is a
  // slot whose owner no longer resolves.
  if (c.body == BODY_NONE || !kit_object_has_property(c.body, RAGDOLL_PROPERTY_SLOT)) return;
  int index = static_cast<int>(physkit_entity_get_property(c.body, RAGDOLL_PROPERTY_SLOT));
  ragdoll_slot* slot = live_slot(index);
  human_record* h = slot ? human_record_from_handle(slot->owner) : nullptr;
  if (!h) return;
  count_points(slot, index, h, c);
  // The array holds four points, so the loop must not follow a larger count; a negative one counts
  // as none.
  int points = c.point_count < 0 ? 0 : (c.point_count > 4 ? 4 : c.point_count);
  float fastest = 0.0f;
  for (int i = 0; i < points; ++i) {
    const ragdoll_contact_point& p = c.points[i];
    check_landing(slot, h, p);
    fastest = p.separating_speed > fastest ? p.separating_speed : fastest;
    // The first point that passes restarts the timer, so contacts in the next 50 ms are not
    // counted again.
    if (c.other && c.other->type != OBJECT_TYPE_VEHICLE &&
        (!timestamp_valid(slot->effect_timer) || timestamp_elapsed(slot->effect_timer))) {
      // missing: the effects' impact effect of a ragdoll's contact (it is only counted here).
      ++slot->impact_effects;
      timestamp_set(slot->effect_timer, EFFECT_INTERVAL_MS);
    }
  }
  if (!c.other || points == 0) return;
  // Subtype 6 reports an impact at any speed, a vehicle only when some point separates. Half a
  // unit is added per point: speed 3 over 4 points gives 5. An object handled here does not raise
  // the script event below.
  if (c.other->subtype == SUBTYPE_IMPACT_DAMAGE || (c.other->type == OBJECT_TYPE_VEHICLE && fastest > 0.0f)) {
    // The characters turn the impact into damage by their curves (a vehicle's by its speed).
    character_hooks_get().take_impact(h, c.points[0].position, c.points[0].normal,
                                      fastest + 0.5f * static_cast<float>(points), c.other);
  } else if ((c.other->type == 2 || c.other->type == 5) && c.other_raises_event) {
    // missing: the human's own handling of a ragdoll hit by a moving object (only the script hears
    // of it).
    script_services_get().raise_event(SCRIPT_EVENT_MOVER_TOUCHES_HUMAN, c.other->handle, slot->owner);
  }
}
