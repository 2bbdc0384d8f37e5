/*
 * Applies explosions to the world. explosion_process_requests takes the oldest requests from the
 * queue and hands them to explosion_apply, which either damages objects and humans at once or, for
 * a blast with a duration, creates a cutter, and then adds salvage, decal, effects and foliage.
 * The immediate blast and the cutter's hits both get damage and push from explosion_compute_hit,
 * so they share one falloff. A random delay kept in g_spacing holds apart blasts of different
 * sources or owners. Human hits, decals and foliage go through hooks that other code can replace.
 */
#include "effects/explosions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/match_state.h"
#include "base/geometry.h"
#include "base/hook_table.h"
#include "base/math_scalar.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "characters/human_hits.h"
#include "destruction/explosion_requests.h"
#include "destruction/object_mover.h"
#include "destruction/request_handlers.h"
#include "destruction/shape_cutter.h"
#include "effects/ai_services.h"
#include "effects/effect_counts.h"
#include "effects/effect_tables.h"
#include "effects/explosion_table.h"
#include "effects/level_object_services.h"
#include "effects/object_effect.h"
#include "effects/vehicle_services.h"
#include "physics/collision_filter.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "services/activity_services.h"
#include "services/multiplayer_services.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "weapons/projectile.h"
#include "weapons/projectile_detonation.h"
#include "weapons/salvage.h"
#include "weapons/turret.h"
#include "weapons/turret_fire.h"
#include "weapons/turret_life.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/human_actor.h"
#include "world/level/level_start.h"
#include "world/materials.h"
#include "world/object_hierarchy.h"
#include "world/object_stream.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/spatial_index.h"
#include "world/world.h"

namespace {

// Values of an object's type that apply_hit, apply_pulse and explosion_compute_hit branch on.
constexpr uint8_t TYPE_EFFECT = 4;
constexpr uint8_t TYPE_DEBRIS = 5;
constexpr uint8_t TYPE_TURRET = 6;
constexpr float MOVER_UPWARD_BIAS = 0.7071f;
constexpr float HUMAN_COARSE_MARGIN = 1.9f;
constexpr float FOLIAGE_SHARE = 0.65f;
constexpr float VEHICLE_HIT_SHARE = 0.75f;

explosion_service_calls g_calls;
int g_applied = 0;
vector3 g_last_applied_position{0.0f, 0.0f, 0.0f};
int g_effect_requests = 0;

// These default hooks only count their calls in g_calls. The null from note_decal also means that
// blast_decal plays no surface effect until another hook is set.
void note_human(object*, object*, int32_t, const vector3&, const explosion_info*, object*) { ++g_calls.human_hits; }
const destruction_material* note_decal(const vector3&, float) {
  ++g_calls.decals;
  return nullptr;
}
void note_foliage(const vector3&, float, bool) { ++g_calls.foliage; }
bool not_nano(int32_t) { return false; }

const explosion_hooks DEFAULT_HOOKS{note_human, note_decal, note_foliage, not_nano};
explosion_hooks g_hooks = DEFAULT_HOOKS;

// The spacing between explosions of different sources and owners.
struct spacing_state {
  timestamp timer;
  object_handle source = OBJECT_HANDLE_NONE;
  object_handle owner = OBJECT_HANDLE_NONE;
};
// Set by explosion_apply and tested by explosion_process_requests; a timer that is not valid means
// no delay is running.
spacing_state g_spacing;
// The spacing draws from its own generator: applying an explosion leaves the sequence the
// destruction and physics code draw from as it was, so a scripted explosion replays the same.
mt_random_generator g_spacing_random;
// Names a player only while explosion_hit_humans goes through the humans, so that a human_hit hook
// can ask whom to credit; outside that loop it is none.
object_handle g_credited = OBJECT_HANDLE_NONE;

bool is_client() { return multi_match_active() && !multi_is_host(); }

// An object being destroyed counts as gone, so callers need to test only for null.
object* resolve(object_handle handle) {
  object* obj = object_from_handle(handle);
  return obj && !obj->is_being_destroyed() ? obj : nullptr;
}

bool is_player(const object* obj) {
  const human_actor* h = obj ? human_actor_of(const_cast<object*>(obj)) : nullptr;
  return h && h->is_player;
}

void shake_camera(const explosion_info* info, const vector3& position) {
  if (info->impulse == 0.0f || info->camera_shake_falloff <= 0.0f) return;
  const float d = vector3_length(camera_record().position - position);
  // Falls off linearly from the blast to the falloff distance: with a falloff of 50 and the camera
  // 20 away f is 0.6, and a multiplier of 0.5 makes the strength 0.3. Strengths of 0.1 or less
  // start no shake. The test above also keeps a falloff of 0 out of this division.
  const float f = std::clamp(1.0f - d / info->camera_shake_falloff, 0.0f, 1.0f);
  const float s = info->camera_shake_multiplier * f;
  if (s > 0.1f) camera_shake_start_by_name(info->camera_shake_type, s);
}

// Far from the streaming position (horizontally) a row that asks for it does nothing.
bool beyond_streaming(const explosion_info* info, const vector3& position) {
  if (!(info->flags & EXPLOSION_FLAG_DESTROY_IF_NOT_STREAMED)) return false;
  // The distance test takes a box, so the position is widened to one with sides of 1.
  const vector3 half{0.5f, 0.5f, 0.5f};
  return !bbox_within_radius_xz(position - half, position + half, world_main().stream_position,
                                EXPLOSION_STREAMED_REACH);
}

void cutter_create(const explosion_info* info, object* source, object* owner, const vector3& position,
                   const matrix33& orientation, int32_t weapon) {
  prop_block block;
  if (!prop_block_make_transform(position, &block, orientation, nullptr)) return;
  // Each value is copied to a 32-bit local because the block is given an address and a size of 4.
  // The id is a single byte in the definition, so its own address would not do. A weapon of -1
  // keeps its bits in the unsigned copy.
  const uint32_t id = info->id;
  const uint32_t source_handle = source ? source->handle : OBJECT_HANDLE_NONE;
  const uint32_t owner_handle = owner ? owner->handle : OBJECT_HANDLE_NONE;
  const uint32_t w_info = static_cast<uint32_t>(weapon);
  prop_block_set_value(&block, pk_exp_info.hash, &id, 4);
  prop_block_set_value(&block, pk_source.hash, &source_handle, 4);
  prop_block_set_value(&block, pk_owner.hash, &owner_handle, 4);
  prop_block_set_value(&block, pk_w_info.hash, &w_info, 4);
  object_create(&world_main(), object_type_id("shape_cutter"), &block, nullptr, OBJECT_HANDLE_NONE);
}

void throw_salvage(const explosion_info* info, const vector3& position, const matrix33& orientation) {
  if (info->max_salvage_pieces <= 0 || !salvage_spawning_allowed()) return;
  for (int i = 0; i < info->max_salvage_pieces; ++i) {
    // Each piece is drawn on its own, so the number thrown varies: 4 pieces at a probability of
    // 0.25 give one on average.
    if (random_unit_float() > info->salvage_probability) continue;
    item* piece = salvage_spawn_piece(info->salvage_material, position, orientation);
    if (!piece || piece->body == BODY_NONE) continue;
    vector3 push = vector3_random_unit();
    // A downward direction is mirrored upwards, so no piece is pushed downwards.
    push.y = std::fabs(push.y);
    physkit_body_apply_point_impulse(piece->body, push * EXPLOSION_SALVAGE_PUSH, position);
  }
}

// The blast decal and the material effect of the surface it marked.
void blast_decal(const explosion_info* info, const vector3& position, const matrix33& orientation) {
  const destruction_material* hit = g_hooks.blast_decal_place(position, info->blast_decal_radius);
  if (!hit) return;
  // Only the first entry whose material is the one hit plays its effect; later entries for the
  // same material are not reached.
  for (uint32_t i = 0; i < info->material_effect_count; ++i) {
    if (material_from_id(info->material_ids[i]) != hit) continue;
    ++g_effect_requests;
    effect_counts_created(EFFECT_ORIGIN_EXPLOSION,
                          effect_create_by_index(info->material_effects[i], position, orientation, false,
                                                 OBJECT_HANDLE_NONE, -1, OBJECT_HANDLE_NONE, 1.0f, false, 0));
    return;
  }
}

void notify_source(object* source, const explosion_info* info) {
  if (source && source->type == OBJECT_TYPE_MOVER) mover_stop_owned_effect(static_cast<object_mover*>(source), info);
}

// Humans are left out because explosion_hit_humans deals with them separately. The user pointer is
// the one object to leave out; with null nothing is excluded that way.
bool other_object(object* obj, uint32_t, void* user) {
  return obj && obj->type != OBJECT_TYPE_HUMAN && obj != user && !obj->is_being_destroyed();
}
bool other_body(object* obj, uint32_t filter, void* user) {
  return other_object(obj, filter, user) && obj->type != OBJECT_TYPE_MOVER;
}

// Up to EXPLOSION_OBJECTS_MAX objects but humans and `excluded` within the reach: the movers from
// the world's spatial index, as the destruction code finds them, every other
// body from the physics layer.
int objects_in_reach(const vector3& position, float r, object* excluded, object_handle* out) {
  int count = object_query_sphere(position, r, SPATIAL_DYNAMIC, OBJECT_TYPE_MOVER, -1, out, EXPLOSION_OBJECTS_MAX,
                                  other_object, excluded);
  // The second search writes behind the first and gets only the room that is left: after 10 movers
  // it may add EXPLOSION_OBJECTS_MAX - 10 bodies. other_body refuses movers, so none is listed
  // twice.
  count += physics_query_sphere(position, r, out + count, EXPLOSION_OBJECTS_MAX - count, COLLISION_INFO_OVERLAP_QUERY,
                                other_body, excluded);
  return count;
}

float reach_factor(object* owner) {
  return is_player(owner) ? multiplayer_services_get().backpack_factor(owner) : 1.0f;
}

// The hit point and its distance for a boxed object; `inside` when the centre is in its box.
float nearest_on_box(object* obj, const vector3& position, vector3* hit, bool* inside) {
  vector3 min, max;
  obj->get_local_bbox(&min, &max);
  // In the object's own space the box lies along the axes, so clamping each coordinate gives the
  // nearest point, and rotating does not change lengths. For a box from -1 to 1 and a local
  // position of (3, 0, 0) the nearest point is (1, 0, 0) and the distance 2.
  const vector3 local = vector3_unrotated(position - obj->position, obj->orientation);
  const vector3 nearest{std::clamp(local.x, min.x, max.x), std::clamp(local.y, min.y, max.y),
                        std::clamp(local.z, min.z, max.z)};
  const float d = vector3_length(local - nearest);
  *inside = d == 0.0f;
  *hit = obj->position + vector3_rotated(*inside ? (min + max) * 0.5f : nearest, obj->orientation);
  return d;
}

// One object's share of an explosion, by its type (movers take theirs with the direction).
void apply_hit(object* obj, const explosion_info* info, object* source, object* owner, const vector3& position,
               int32_t weapon, int32_t damage, const vector3& push, const vector3& turn) {
  switch (obj->type) {
    case OBJECT_TYPE_ITEM:
      if (item* it = item_from_object(obj))
        item_apply_explosion(it, push, static_cast<float>(damage), owner ? owner->handle : OBJECT_HANDLE_NONE);
      break;
    case OBJECT_TYPE_VEHICLE:
      effects_vehicle_services_get().vehicle_hit(obj, owner, position, VEHICLE_HIT_SHARE * info->radius, damage, push,
                                                 turn, weapon, info, source);
      break;
    case TYPE_DEBRIS:
      // The last argument is false only for debris whose parent is the source of the blast.
      effects_level_object_services_get().debris_hit(obj, push, turn, !source || obj->parent_handle != source->handle);
      break;
    case TYPE_TURRET:
      // Negative damage is cut to 0, since the unsigned cast would turn it into a huge value.
      turret_apply_damage(turret_from_object(obj), static_cast<uint32_t>(damage > 0 ? damage : 0), &push, &turn);
      break;
    default:
      // Effects and the rest take nothing; a plain body is pushed.
      if (obj->type != TYPE_EFFECT && obj->body != BODY_NONE && obj->get_mass() > 0.0f && vector3_length(push) > 0.0f)
        physkit_body_apply_point_impulse(obj->body, push, position);
      break;
  }
}

void hit_object(object* obj, const explosion_info* info, object* source, object* owner, const vector3& position,
                const vector3& direction, int32_t weapon) {
  if (!explosion_cone_hits_object(obj, info, position, direction)) return;
  int32_t damage = 0;
  vector3 push, turn;
  if (!explosion_compute_hit(obj, info, position, &direction, nullptr, &damage, &push, &turn)) return;
  // A mover must pass the same cone and hit tests, but the damage and push computed above are not
  // passed on: it gets the definition, position and direction instead.
  if (obj->type == OBJECT_TYPE_MOVER)
    return object_mover_apply_explosion(static_cast<object_mover*>(obj), owner ? owner->handle : OBJECT_HANDLE_NONE,
                                        info, position, direction);
  apply_hit(obj, info, source, owner, position, weapon, damage, push, turn);
}

// A projectile that goes off when an explosion reaches it.
projectile* detonating_projectile(object* obj) {
  projectile* p = obj->type == OBJECT_TYPE_ITEM ? projectile_from_object(obj) : nullptr;
  return p && p->winfo && (p->winfo->projectile_flags & WEAPON_PROJECTILE_DETONATE_ON_EXPLOSION_IMPACT) ? p : nullptr;
}

// A cutter's pulse: vehicles take the damage (none for a kind-11 definition) and push the camera
// of a local player inside, level objects their share, a turret without a target loses its
// operator; items as a whole explosion.
void apply_pulse(object* obj, const explosion_info* info, object* owner, const vector3& centre, int32_t damage,
                 const vector3& push, const vector3& turn) {
  switch (obj->type) {
    case OBJECT_TYPE_VEHICLE:
      if (info->kind == EXPLOSION_KIND_NO_PULSE_DAMAGE) return;
      apply_hit(obj, info, nullptr, owner, centre, -1, damage, push, turn);
      if (effects_vehicle_services_get().holds_local_player(obj))
        human_push_camera_by_damage(centre, static_cast<float>(damage));
      return;
    case TYPE_TURRET:
      // What counts is the auto-target flag: with it set, the pulse does nothing to the turret.
      // Without it the operator is thrown out, and in neither case does the turret take damage.
      if (turret* t = turret_from_object(obj); t && !(t->state_flags & TURRET_STATE_AUTO_TARGET))
        turret_eject_operator(t);
      return;
    default: apply_hit(obj, info, nullptr, owner, centre, -1, damage, push, turn); return;
  }
}

// The nearest point of the segment from the human's feet to its eyes.
vector3 nearest_on_human(const human_actor* h, const vector3& position) {
  const vector3 a = h->position;
  const vector3 ab = human_eye(h) - a;
  const float length2 = vector3_dot(ab, ab);
  // The share of the way from feet to eyes that lies closest to the blast. With the eyes 1.6 above
  // the feet and a blast level with a height of 0.4 it is 0.25; a blast below the feet gives 0. A
  // segment without length gives the feet and avoids a division by 0.
  const float t = length2 > 0.0f ? std::clamp(vector3_dot(position - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
  return a + ab * t;
}

}  // namespace

HOOK_TABLE_DEFINE(explosion_hooks, g_hooks, DEFAULT_HOOKS);

void explosion_process_requests() {
  // Runs on every call, even when the delay below holds the queue back.
  explosion_deferred_run();
  if (timestamp_valid(g_spacing.timer)) {
    if (!timestamp_elapsed(g_spacing.timer)) return;
    g_spacing.timer = timestamp{};
  }
  explosion_request r;
  while (explosion_request_oldest(&r)) {
    // The timer was cleared above, so it is valid here only after a blast in this loop has set it.
    // Requests with that blast's source and owner still run in the same pass; the first different
    // one stays in the queue until the delay has passed. For requests A, A, B both As run now and
    // B waits.
    if (timestamp_valid(g_spacing.timer) && (r.source != g_spacing.source || r.owner != g_spacing.owner)) break;
    // Freed before it is applied: r is a copy, and a request made by the blast itself then finds
    // this slot free.
    explosion_request_free_oldest();
    object* source = resolve(r.source);
    object* owner = resolve(r.owner);
    // While the source still exists the centre is worked out anew from its present place, so the
    // blast follows a source that has moved since the request. Otherwise the position stored in
    // the request stands.
    if (source) r.position = source->position + vector3_rotated(r.local_position, source->orientation);
    explosion_apply(r.info, source, owner, r.position, r.orientation, r.weapon, r.direction);
    // The request's own handles: those of a vanished object still match their later requests.
    g_spacing.source = r.source;
    g_spacing.owner = r.owner;
  }
}

// A refused explosion returns before the delay is set, so it does not hold back the next request.
// Salvage is thrown after the damage step, so an immediate blast does not strike the pieces it
// throws out itself.
void explosion_apply(const explosion_info* info, object* source, object* owner, const vector3& position,
                     const matrix33& orientation, int32_t weapon, const vector3& direction) {
  // Nothing at all of a row that asks for it far from the streaming position, not even its shake.
  if (!info || beyond_streaming(info, position)) return;
  ++g_applied;
  g_last_applied_position = position;
  if (multi_match_active() && multi_is_host())
    multiplayer_services_get().send(info, source, owner, position, orientation, weapon);
  if (!multi_match_active()) activity_services_get().activities_notify(owner);
  turrets_note_explosion(position);
  shake_camera(info, position);
  // The + 1 lets the delay reach both limits: with limits of 100 and 300 the span is 201 and the
  // delays run from 100 to 300.
  const uint32_t span = EXPLOSION_SPACING_MAX_MS - EXPLOSION_SPACING_MIN_MS + 1;
  timestamp_set(g_spacing.timer, EXPLOSION_SPACING_MIN_MS + static_cast<int32_t>(g_spacing_random.next() % span));
  g_spacing.source = source ? source->handle : OBJECT_HANDLE_NONE;
  g_spacing.owner = owner ? owner->handle : OBJECT_HANDLE_NONE;
  // A client in a multiplayer match deals no damage here and creates no cutter; it only tells the
  // source, and then goes on to the steps after the branch.
  if (is_client()) {
    notify_source(source, info);
  } else if (info->flags & EXPLOSION_FLAG_HAS_DURATION) {
    cutter_create(info, source, owner, position, orientation, weapon);
  } else {
    explosion_damage_objects(info, source, owner, position, direction, weapon);
  }
  throw_salvage(info, position, orientation);
  blast_decal(info, position, orientation);
  explosion_effects_play(info, position, orientation, nullptr);
  g_hooks.foliage_disturb(position, FOLIAGE_SHARE * info->radius, g_hooks.nano_rifle(weapon));
}

void explosion_cutter_hit(object* target, const explosion_info* info, object_handle owner, const vector3& centre,
                          float damage_scale, float impulse_scale) {
  int32_t damage = 0;
  vector3 push, turn;
  // No direction is given, so a target whose box holds the centre is pushed from the centre
  // towards the middle of its box.
  if (!target || !explosion_compute_hit(target, info, centre, nullptr, nullptr, &damage, &push, &turn)) return;
  // Such a projectile goes off in place of taking damage and a push, whatever the scales are.
  if (projectile* p = detonating_projectile(target)) {
    projectile_detonate(p, nullptr, nullptr, object_from_handle(owner));
    return;
  }
  // The cast drops the fraction: a damage of 25 at a scale of 0.5 becomes 12.
  damage = static_cast<int32_t>(static_cast<float>(damage) * damage_scale);
  push = push * impulse_scale;
  turn = turn * impulse_scale;
  object* owner_object = object_from_handle(owner);
  // An impulse scale below 1 marks a pulse, which has its own rules for vehicles and turrets. From
  // 1 up the target takes the hit as it would from an immediate blast.
  if (impulse_scale < 1.0f) return apply_pulse(target, info, owner_object, centre, damage, push, turn);
  apply_hit(target, info, nullptr, owner_object, centre, -1, damage, push, turn);
}

void explosion_damage_objects(const explosion_info* info, object* source, object* owner, const vector3& position,
                              const vector3& direction, int32_t weapon) {
  // The owner's factor widens only this search; explosion_compute_hit still measures against the
  // definition's own radii.
  const float r = info->crumble_radius * reach_factor(owner);
  // The source is spared its own blast, except for a mover of the ZVK subtype, which stays among
  // the targets.
  object* excluded =
      source && !(source->type == OBJECT_TYPE_MOVER && source->subtype == OBJECT_SUBTYPE_ZVK_MOVER) ? source : nullptr;
  object_handle found[EXPLOSION_OBJECTS_MAX];
  const int count = r > 0.0f ? objects_in_reach(position, r, excluded, found) : 0;
  // Each handle is resolved when its turn comes, so an object that an earlier hit destroyed is
  // passed over.
  for (int i = 0; i < count; ++i)
    if (object* obj = resolve(found[i])) hit_object(obj, info, source, owner, position, direction, weapon);
  object* owner_human = human_actor_of(owner) ? owner : nullptr;
  explosion_hit_humans(source, owner_human, weapon, position, direction, info, owner);
  notify_source(source, info);
}

void explosion_hit_humans(object* source, object* owner_human, int32_t weapon, const vector3& position,
                          const vector3& direction, const explosion_info* info, object* owner) {
  const float f = reach_factor(owner_human);
  const float q = (f * info->flinch_radius) * (f * info->flinch_radius);
  // All three limits are squared, which saves a root for each human. c is a coarse limit for the
  // feet, q the exact one for the nearest point of the body. With a flinch radius of 5 and a
  // factor of 1, a human whose feet are within 6.9 gets the closer test and is hit if some point
  // between feet and eyes is within 5.
  const float c = (f * (info->flinch_radius + HUMAN_COARSE_MARGIN)) * (f * (info->flinch_radius + HUMAN_COARSE_MARGIN));
  const float a = info->ai_sound_radius * info->ai_sound_radius;
  if (a == 0.0f && q == 0.0f) return;
  g_credited = OBJECT_HANDLE_NONE;
  if (multi_match_active()) {
    object* p1 = is_player(source) ? source : nullptr;
    object* p2 = is_player(owner) ? owner : nullptr;
    // A player who is the source but not the owner gets the credit. Setting source to null then
    // lets the loop below hit that player, whom it would otherwise skip. When source and owner are
    // the same player, the owner is credited and stays spared.
    if (p1 && p1 != p2) {
      g_credited = p1->handle;
      source = nullptr;
    } else if (p2) {
      g_credited = p2->handle;
    }
  }
  const bool claimed = activity_services_get().raid_claims(info, position);
  for (int i = 0; i < human_count(); ++i) {
    human_actor* h = human_at(i);
    if (!h || h == source || h->is_being_destroyed() || h->hit_points <= 0.0f) continue;
    const float d2 = vector3_length_squared(h->position - position);
    if (d2 <= c) {
      const vector3 nearest = nearest_on_human(h, position);
      if (vector3_length_squared(nearest - position) <= q && explosion_cone_hits_object(h, info, position, direction))
        g_hooks.human_hit(h, owner_human, weapon, position, info, owner);
    }
    // This does not depend on being hit: it uses the sound radius, which the owner's factor does
    // not scale, measured to the feet. There is no reaction without a human owner, nor to an
    // explosion that the raid claims.
    if (owner_human && h != owner_human && !h->is_player && !claimed && d2 <= a)
      effects_ai_services_get().ai_react(h, owner_human, position, info);
  }
  g_credited = OBJECT_HANDLE_NONE;
}

object_handle explosion_credited_player() { return g_credited; }

void explosion_impulse_compute(const vector3& p, float s, float b, vector3* push, vector3* turn) {
  const float length = vector3_length(p);
  vector3 d = length > 1e-6f ? p * (1.0f / length) : vector3{0.0f, 1.0f, 0.0f};
  // The bias lifts the direction and is kept unnormalised: a lifted push is the stronger one.
  if (b > 0.0f && d.y > 0.0f) d.y += (1.0f - d.y) * b;
  // The cross product with up gives a level axis at right angles to the push. It is brought to
  // length s, so the turn is as strong for a steep push as for a flat one. A push straight up has
  // no such axis and gives no turn.
  vector3 axis = vector3_cross({0.0f, 1.0f, 0.0f}, d);
  const float axis_length = vector3_length(axis);
  *turn = axis_length > 1e-6f ? axis * (s / axis_length) : vector3{};
  *push = d * s;
}

// False means the object takes no part at all: null, a human or no definition. Otherwise damage,
// push and turn are all set; push and turn start at zero, so the early return for a distant object
// leaves it damaged but not moved.
bool explosion_compute_hit(object* obj, const explosion_info* info, const vector3& position, const vector3* direction,
                           const vector3* point, int32_t* damage, vector3* push, vector3* turn) {
  if (!obj || !info || obj->type == OBJECT_TYPE_HUMAN) return false;
  float b = 0.0f, k = 1.0f, d = 0.0f;
  vector3 v{}, hit = obj->position;
  *push = *turn = {};
  if (obj->type == OBJECT_TYPE_ITEM) {
    const item* it = item_from_object(obj);
    // An item with a character mesh ends here with a damage of 1 and its offset from the centre as
    // the push; none of the definition's values are used.
    if (it && it->info && it->info->character_mesh_name) {
      *damage = 1;
      *push = obj->position - position;
      return true;
    }
  }
  if (obj->type == OBJECT_TYPE_MOVER || obj->type == OBJECT_TYPE_VEHICLE || obj->type == TYPE_DEBRIS ||
      obj->type == TYPE_TURRET) {
    if (obj->type == OBJECT_TYPE_MOVER) b = MOVER_UPWARD_BIAS;
    bool inside = false;
    d = nearest_on_box(obj, position, &hit, &inside);
    // With the centre inside the box the offset says little about where the blast is heading, so
    // the given direction is used for the push if there is one.
    if (inside && direction) v = *direction;
    if (obj->type == OBJECT_TYPE_VEHICLE && effects_vehicle_services_get().holds_local_player(obj))
      k = info->player_vehicle_impulse_mult;
  } else {
    d = vector3_length(hit - position);
  }
  // A point given by the caller replaces the one found on the object, and with it both the
  // distance and the inside case.
  if (point) {
    hit = *point;
    d = vector3_length(hit - position);
    v = {};
  }
  // t is 1 at the centre and 0 at the crumble radius. With a crumble radius of 10, a radius of 8
  // and damages from 20 to 120, a distance of 4 gives t 0.6 and a damage of 80. At 9 the damage is
  // still 30, but the object lies beyond the radius and is not pushed.
  const float t = float_inverse_lerp(d, info->crumble_radius, 0.0f, true);
  *damage =
      float_round(static_cast<float>(info->vehicle_damage_min) +
                  (static_cast<float>(info->vehicle_damage_max) - static_cast<float>(info->vehicle_damage_min)) * t);
  if (d >= info->radius) return true;
  const vector3 p = vector3_length(v) > 0.0f ? v : hit - position;
  explosion_impulse_compute(p, info->impulse * t * k, b, push, turn);
  return true;
}

bool explosion_cone_hits_object(object* obj, const explosion_info* info, const vector3& position,
                                const vector3& direction) {
  if (!(info->flags & EXPLOSION_FLAG_HAS_CONE)) return true;
  vector3 min, max;
  obj->get_local_bbox(&min, &max);
  // The blast is brought into the object's space, where the box lies along the axes, instead of
  // turning the box.
  const vector3 apex = vector3_unrotated(position - obj->position, obj->orientation);
  vector3 axis = vector3_unrotated(direction, obj->orientation);
  const float length = vector3_length(axis);
  // With a cone but no usable direction nothing can be said to lie inside it, so the object is not
  // hit.
  if (length < 1e-6f) return false;
  return bbox_intersects_cone(min, max, apex, axis * (1.0f / length), info->cone_cos);
}

bool explosion_request_params(int info, explosion_params* out) {
  // The range is tested before the cast to a byte; otherwise 256 would be taken for id 0. When the
  // result is false, out is left untouched.
  const explosion_info* e = info >= 0 && info < 255 ? explosion_info_from_id(static_cast<uint8_t>(info)) : nullptr;
  if (!e || e->radius <= 0.0f) return false;
  out->outer_radius = e->radius;
  out->inner_radius = e->radius * EXPLOSION_INNER_RADIUS_SHARE;
  out->damage = e->damage > 0.0f ? static_cast<uint32_t>(e->damage) : 0u;
  out->impulse = e->impulse;
  out->flags = e->flags;
  out->has_debris_effect = e->effect >= 0;
  return true;
}

bool explosion_cone_hits_box(const explosion_info* info, const vector3* direction, const vector3& min,
                             const vector3& max, const vector3& apex) {
  // No definition or no cone means that nothing limits the blast, so the box counts as hit; a cone
  // without a direction hits nothing. Box, apex and direction must be given in the same space, as
  // nothing is converted here.
  if (!info || !(info->flags & EXPLOSION_FLAG_HAS_CONE)) return true;
  if (!direction) return false;
  const float length = vector3_length(*direction);
  if (length < 1e-6f) return false;
  return bbox_intersects_cone(min, max, apex, *direction * (1.0f / length), info->cone_cos);
}

int explosion_effects_play(const explosion_info* info, const vector3& position, const matrix33& orientation,
                           const float* tint) {
  if (!info) return 0;
  int created = 0;
  for (uint32_t i = 0; i < info->effect_count && i < EXPLOSION_EFFECTS_MAX; ++i) {
    // Counts attempts, whether or not an effect comes of them; the return value counts only the
    // effects created.
    ++g_effect_requests;
    const object_handle effect = effect_create_by_index(info->effects[i], position, orientation, false,
                                                        OBJECT_HANDLE_NONE, -1, OBJECT_HANDLE_NONE, 1.0f, false, 0);
    if (effect == OBJECT_HANDLE_NONE) continue;
    effect_counts_created(EFFECT_ORIGIN_EXPLOSION, effect);
    ++created;
    if (tint) object_effect_set_tint(object_effect_from_handle(effect), tint);
  }
  return created;
}

// Drops the waiting requests, the deferred work and the running delay. The counters and the
// installed hooks stay as they are.
void explosion_reset() {
  explosion_discard_requests();
  explosion_deferred_clear();
  g_spacing = spacing_state{};
}

explosion_hooks& explosion_hooks_get() { return g_hooks; }
void explosion_hooks_reset() { g_hooks = DEFAULT_HOOKS; }
explosion_service_calls& explosion_service_calls_get() { return g_calls; }
int explosion_applied_count() { return g_applied; }

void explosions_exit_line() {
  // The explosion requests are applied every frame and dropped when the level goes.
  if (level_state().objects_at_release >= 0)
    printf("zvk: explosions: %d run, %d waiting after the level's release\n", explosion_applied_count(),
           explosion_requests_waiting());
}

bool explosion_last_applied_position(vector3* out) {
  // Before the first explosion is applied there is no position to give, so out is left untouched.
  if (!out || g_applied == 0) return false;
  *out = g_last_applied_position;
  return true;
}
int explosion_effect_requests() { return g_effect_requests; }
