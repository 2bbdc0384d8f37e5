/*
 * Turns trigger input into rounds and rounds into hits. `weapon_fire_round` charges refire credit,
 * heat, spread and ammunition, takes a ray from `weapon_get_fire_ray` and dispatches each pellet
 * by ammunition type. Bullets either look for the nearest hit and may go on through building
 * pieces, or collect the hits along the line for penetrating rows. Both ways share a ray filter
 * that sets characters aside for a separate bone test. The result stays in the weapon's shot
 * record, from which the tracer, stimulus and network message are made.
 */
#include "weapons/weapon_fire.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/hook_table.h"
#include "base/matrix.h"
#include "base/random.h"
#include "camera/camera_controller.h"
#include "characters/player.h"
#include "destruction/destroyable_base.h"
#include "destruction/destroyable_shape.h"
#include "destruction/zvk_mover.h"
#include "physics/casts.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "weapons/arc_welder.h"
#include "weapons/hit_processing.h"
#include "weapons/turret.h"
#include "weapons/utility_weapons.h"
#include "weapons/weapon.h"
#include "weapons/weapon_counts.h"
#include "weapons/weapon_launch.h"
#include "weapons/weapon_table.h"
#include "weapons/weapon_tweaks.h"
#include "world/object_hierarchy.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr float TWO_PI = 6.28318531f;
constexpr float HALF_PI = 1.57079633f;
constexpr float NO_HIT_DISTANCE = 10000.0f;
constexpr float HEAD_HEIGHT = 1.2f;
constexpr int32_t FLYBY_SOUND_MS = 250;
constexpr int32_t PLAYER_TARGET_MS = 3000;
// The square of 1.2 m, compared with squared distances so that no root is needed.
constexpr float AIM_MIN_DISTANCE_SQUARED = 1.44f;
constexpr int32_t CHARGE_STEP_MS = 500;
constexpr uint8_t BUILDING_SUBTYPE = 1;
// Hits of a traced shot whose objects are looked up once up front (more are looked up as needed).
constexpr int TRACE_LOOKED_UP = 64;
// The most rays one bullet may use while it goes through building pieces; it bounds the loop in
// `fire_shot_passes`.
constexpr int SHOOT_THROUGH_PASSES = 8;
constexpr int WEAPON_EVENT_FIRED = 3;

// The entry and exit fractions of the segment through an axis-aligned box, with the axis of entry;
// false when it misses.
bool segment_box(const vector3& from, const vector3& d, const vector3& lo, const vector3& hi, float* t_in, float* t_out,
                 int* entry_axis) {
  // Each axis narrows the range of t in which the line lies between the box's two planes, with t 0
  // at `from` and 1 at `from + d`. With from.x 0, d.x 10 and a box from 2 to 4, the x axis gives
  // 0.2 to 0.4. The range starts infinite, so the fractions can fall outside 0..1 and the callers
  // must test for that.
  float t0 = -INFINITY, t1 = INFINITY;
  int axis_hit = -1;
  for (int axis = 0; axis < 3; ++axis) {
    const float o = axis == 0 ? from.x : axis == 1 ? from.y : from.z;
    const float v = axis == 0 ? d.x : axis == 1 ? d.y : d.z;
    const float a = axis == 0 ? lo.x : axis == 1 ? lo.y : lo.z;
    const float b = axis == 0 ? hi.x : axis == 1 ? hi.y : hi.z;
    // A line parallel to the planes would divide by almost zero. It lies between them for its
    // whole length or misses the box, so the axis sets no limit.
    if (std::fabs(v) < 1e-9f) {
      if (o < a || o > b) return false;
      continue;
    }
    float near = (a - o) / v, far = (b - o) / v;
    // Travel towards negative values meets the high plane first: from 10 with v -10 and a box from
    // 2 to 4, the fractions come out as 0.8 and 0.6 and are swapped.
    if (near > far) std::swap(near, far);
    if (near > t0) {
      t0 = near;
      axis_hit = axis;
    }
    t1 = std::min(t1, far);
    if (t0 > t1) return false;
  }
  *t_in = t0;
  *t_out = t1;
  *entry_axis = axis_hit;
  return true;
}

// The default bone test: the character's world box is one bone.
bool box_bone_test(object* character, const vector3& from, const vector3& to, vector3* point, vector3* normal,
                   int32_t* bone, int32_t* bone_value) {
  vector3 lo, hi;
  character->get_world_bbox(&lo, &hi);
  const vector3 d = to - from;
  float t0 = 0.0f, t1 = 0.0f;
  int axis_hit = -1;
  if (!segment_box(from, d, lo, hi, &t0, &t1, &axis_hit) || t1 < 0.0f || t0 > 1.0f) return false;
  // A start inside the box has a negative entry fraction; clamping it makes the start itself the
  // hit point instead of a point behind it.
  t0 = std::max(t0, 0.0f);
  *point = from + d * t0;
  vector3 n{};
  // The normal faces against the travel: moving towards +x enters through the low x face, whose
  // normal is -x. If the segment has no length the axis stays -1 and the normal stays zero.
  if (axis_hit == 0) n.x = d.x > 0 ? -1.0f : 1.0f;
  if (axis_hit == 1) n.y = d.y > 0 ? -1.0f : 1.0f;
  if (axis_hit == 2) n.z = d.z > 0 ? -1.0f : 1.0f;
  *normal = n;
  *bone = 0;
  *bone_value = 0;
  return true;
}
void no_materials(object*, uint8_t* surface, uint8_t* effect) { *surface = *effect = 0xff; }
void no_shot(object*, const shot_record&) {}
bool hostile(object*, object*) { return true; }
void no_last_hit(object*, object_handle, const vector3&) {}
void no_target(object*, object_handle, int32_t) {}
bool no_shoot_through(object*, int32_t, const vector3&, const vector3&, vector3*) { return false; }
void no_strike(object_handle, const weapon_info*, const vector3&) {}
void no_notice(object*, object_handle) {}
void no_tracer(int, const vector3&, const vector3&, object_handle, int) {}
void no_curve(int, const vector3&, const vector3&, const vector3&, const vector3&, object_handle, int) {}
bool no_scope(object*) { return false; }

// Defaults for shots without their neighbours; the game installs the characters', AI's, effects'
// and match layer's own.
const weapon_fire_services DEFAULT_SERVICES{box_bone_test, no_materials, no_shot,          hostile,
                                            no_last_hit,   no_target,    no_shoot_through, no_strike,
                                            no_notice,     no_tracer,    no_curve,         no_scope};
weapon_fire_services g_services = DEFAULT_SERVICES;
weapon_fire_tweaks g_tweaks;
// One timer for all shots, so the fly-by sound is limited as a whole and not per weapon, unlike
// `strike_timer`.
timestamp g_flyby_sound_timer;
// The weapon whose round is being traced (main thread only): a weapon that no character holds
// would otherwise stop its own round with its own body.
object* g_firing_weapon = nullptr;

// What the ray filter gathers: the shooter's bodies and its held items are skipped, characters
// become candidates for the bone test and are never hit through their bodies.
struct shot_filter {
  object* shooter = nullptr;
  object* weapon = nullptr;  // the weapon firing, whose own body never stops its round
  object* candidates[SHOT_CANDIDATES_MAX] = {};
  int count = 0;
};

// Answers whether the ray may stop at the object. Characters are always refused and remembered in
// the filter, so the callers have to run the bone test on the candidates after the cast.
bool shot_filter_pass(object* obj, void* data) {
  shot_filter* f = static_cast<shot_filter*>(data);
  if (!obj) return true;
  if (obj == f->shooter || obj == f->weapon) return false;
  // A turret's gun fires past the turret's own rig, whose top part boxes the gun.
  if (obj->type == OBJECT_TYPE_TURRET) {
    const weapon* w = weapon_from_object(f->weapon);
    if (w && w->turret == obj->handle) return false;
  }
  // A vehicle's mounted gun fires past the vehicle that carries it: its muzzle sits against the
  // hull, and the ray's start lies back inside it.
  if (obj->type == OBJECT_TYPE_VEHICLE) {
    const weapon* w = weapon_from_object(f->weapon);
    if (w && w->turret != OBJECT_HANDLE_NONE && turret_get_vehicle(turret_from_handle(w->turret)) == obj) return false;
  }
  // Only items owned by the shooter are passed; an item that belongs to somebody else can still
  // stop the round.
  if (f->shooter && obj->type == OBJECT_TYPE_ITEM) {
    item* it = item_from_object(obj);
    if (it && it->owner == f->shooter->handle) return false;
  }
  if (obj->type != OBJECT_TYPE_HUMAN) return true;
  // The same character can be offered by the ray and again by `cast_shot`, and one entry keeps it
  // from being tested twice.
  for (int i = 0; i < f->count; ++i)
    if (f->candidates[i] == obj) return false;
  // With the list full, a further character is still refused to the ray but takes no part in the
  // bone test or the near miss.
  if (f->count < SHOT_CANDIDATES_MAX) f->candidates[f->count++] = obj;
  return false;
}

object_handle local_player() { return weapon_services_table_get().local_player(); }
bool is_player(object* obj) { return obj && weapon_services_table_get().is_player(obj); }

// The point a player holder's crosshair rests on (the player's aim update keeps it); false for
// other holders and before the first aim update.
bool player_aim_point_of(object* holder, vector3* out) {
  if (!is_player(holder)) return false;
  const player* p = player_from_handle(holder->handle);
  // A zero vector stands for an aim point that has not been set yet, so it must not be used as a
  // target.
  if (!p || vector3_is_zero(p->aim_point)) return false;
  *out = p->aim_point;
  return true;
}

// The ray of a shot: back 0.4 m from the start (a player's ray starts at the start itself).
physics_ray_request shot_request(const shot_record& record, object* shooter, bool penetrating, float radius,
                                 shot_filter* filter, vector3* ray_start) {
  vector3 direction = record.end - record.start;
  vector3_normalize_safe(direction);
  *ray_start = record.start - direction * SHOT_BACK_OFFSET;
  physics_ray_request request;
  request.from = is_player(shooter) ? record.start : *ray_start;
  request.to = record.end;
  request.radius = radius;
  // The request keeps only the filter's address, so the filter must live until the cast is done;
  // the callers keep both on their own stack.
  request.filter_data = filter;
  request.filter_callback = shot_filter_pass;
  request.filter_info = penetrating ? SHOT_RAY_PENETRATING_INFO : SHOT_RAY_INFO;
  request.hit_mode = PHYSICS_HIT_ALL;
  return request;
}

// The ray of a shot with its candidates. Characters stand in the world as phantoms, which rays
// pass through unseen, so those whose box the ray crosses (widened by its radius) are offered to
// the filter as the ray would have offered them.
void cast_shot(const physics_ray_request& request, physics_hit_list* hits, shot_filter* filter) {
  physics_ray_cast(&request, hits);
  const world& w = world_main();
  const world_object_list& humans = w.type_lists[OBJECT_TYPE_HUMAN];
  const vector3 widen{request.radius, request.radius, request.radius};
  // Candidates are added in the order of the world's list and not by distance, which is why the
  // callers compare distances themselves.
  for (int i = 0; i < humans.count; ++i) {
    object* c = w.objects[humans.items[i]];
    if (!c || c->is_being_destroyed()) continue;
    vector3 lo, hi;
    c->get_world_bbox(&lo, &hi);
    float t_in = 0.0f, t_out = 0.0f;
    int axis = -1;
    // An exit before 0 means the box lies behind the ray, an entry after 1 that it lies beyond its
    // end. A ray that starts inside a box has a negative entry and a positive exit, and still
    // counts.
    if (!segment_box(request.from, request.to - request.from, lo - widen, hi + widen, &t_in, &t_out, &axis) ||
        t_out < 0.0f || t_in > 1.0f)
      continue;
    shot_filter_pass(c, filter);
  }
}

// `obj` is the hit's object, looked up by the caller.
void fill_from_hit(shot_record* record, const physics_ray_hit& hit, object* obj) {
  record->hit_point = hit.position;
  record->hit_object = hit.object;
  record->piece_key = static_cast<int32_t>(hit.shape_key);
  record->hit_normal = hit.normal;
  record->surface_material = hit.material_id_a;
  record->effect_material = hit.material_id_b;
  // The body index needs both a live object and a hit that names a body; otherwise it is -1. The
  // bone fields are left as they were.
  record->body_id = obj && hit.body != BODY_NONE ? obj->get_body_index(hit.body) : -1;
}

void fill_from_hit(shot_record* record, const physics_ray_hit& hit) {
  fill_from_hit(record, hit, object_from_handle(hit.object));
}

void fill_from_bone(shot_record* record, object* character, const vector3& point, const vector3& normal, int32_t bone,
                    int32_t bone_value) {
  record->hit_object = character->handle;
  record->hit_point = point;
  record->hit_normal = normal;
  record->bone = bone;
  record->bone_value = bone_value;
  // A character has no pieces, so a key left from a world hit that this bone hit replaces must be
  // cleared.
  record->piece_key = -1;
  g_services.character_materials(character, &record->surface_material, &record->effect_material);
}

// The living candidate in front of the start whose centre lies farthest along the shot.
object_handle near_miss_of(const shot_filter& filter, const vector3& start, const vector3& direction,
                           bool hostile_only) {
  object_handle best = OBJECT_HANDLE_NONE;
  float best_along = 0.0f;
  for (int i = 0; i < filter.count; ++i) {
    object* c = filter.candidates[i];
    if (c->is_dead() || (hostile_only && !g_services.is_hostile(filter.shooter, c))) continue;
    const float along = vector3_dot(c->position - start, direction);
    // The projection onto the shot measures how far ahead a candidate is: of two at 10 m and 25 m,
    // the one at 25 m is chosen. One behind the start projects negative and is left out.
    if (along > 0.0f && (best == OBJECT_HANDLE_NONE || along > best_along)) {
      best = c->handle;
      best_along = along;
    }
  }
  return best;
}

bool is_character(object* obj) { return obj && obj->type == OBJECT_TYPE_HUMAN; }

// The multiplayer flags of a hit (0 in single player).
uint8_t hit_flags(object* shooter, const shot_record& hit, bool single) {
  if (!weapon_services_table_get().is_multiplayer()) return 0;
  object* target = object_from_handle(hit.hit_object);
  const bool local = shooter && shooter->handle == local_player();
  // Two questions decide the flags: is the shooter the local player, and is the target valid for
  // that shooter. A remote shooter hitting a valid player gets COUNTS alone, because APPLIES is
  // withheld from remote hits on valid players. The local player hitting the same target gets
  // COUNTS, APPLIES and REPORTS.
  const bool valid = multiplayer_services_get().hit_valid_target(shooter, target);
  uint8_t flags = 0;
  if (local) flags |= SHOT_HIT_LOCAL_SHOOTER;
  if (single) flags |= SHOT_HIT_SINGLE;
  if (local || valid) flags |= SHOT_HIT_COUNTS;
  if (local || !valid || !is_player(target)) flags |= SHOT_HIT_APPLIES;
  if (local && valid) flags |= SHOT_HIT_REPORTS;
  return flags;
}

void queue_strike(weapon* w, object_handle shooter, const vector3& point) {
  // A timer that was never set lets the first strike through. After that a weapon raises at most
  // one stimulus per interval, however fast it fires.
  if (timestamp_valid(w->strike_timer) && !timestamp_elapsed(w->strike_timer)) return;
  g_services.strike_stimulus(shooter, w->winfo, point);
  timestamp_set(w->strike_timer, BULLET_STRIKE_INTERVAL_MS);
}

// Every `Tracer_Frequency` rounds of a visible weapon draws a tracer.
bool tracer_due(weapon* w) {
  const uint8_t frequency = w->winfo->tracer_frequency;
  if (frequency == 0) return false;
  // With a frequency of 3 the counter goes 1, 2 and then 3, which draws and restarts it. It
  // restarts even when the weapon is hidden or partly transparent, so that tracer is dropped and
  // not put off to the next round.
  if (++w->tracer_counter < frequency) return false;
  w->tracer_counter = 0;
  return !w->hidden && w->alpha >= 1.0f;
}

// In a match the tracer is drawn here only for the local player's own shots and for automatic
// weapons; in single player there is no such limit.
bool tracer_drawn(weapon* w, object* shooter) {
  return !weapon_services_table_get().is_multiplayer() || (shooter && shooter->handle == local_player()) ||
         w->winfo->trigger_type == WEAPON_TRIGGER_AUTOMATIC;
}

constexpr int ANIM_GROUP_SNIPER = 17;

int single_tracer_kind(const weapon* w) { return weapon_row_tracer_kind(w->winfo); }

bool scoped_player(object* shooter) { return is_player(shooter) && g_services.player_in_scope(shooter); }

// The tracer of a single-hit shot: curved trails from the muzzle for other shooters than players,
// a sniper's streak dropped below the scope's eye, straight otherwise.
void draw_single_tracer(weapon* w, object* shooter, vector3 start) {
  const int kind = single_tracer_kind(w);
  const object_handle owner = shooter ? shooter->handle : OBJECT_HANDLE_NONE;
  if (kind == TRACER_CURVED) {
    vector3 muzzle;
    matrix33 orientation;
    // The start given is kept for players and for weapons without a muzzle transform.
    if (!is_player(shooter) && weapon_get_muzzle_transform(w, &muzzle, &orientation)) start = muzzle;
    vector3 first, second;
    weapon_curved_tracer_points(start, w->shot.hit_point, &first, &second);
    g_services.tracer_start_curved(w->winfo->tracer_effect, start, first, second, w->shot.hit_point, owner, kind);
    return;
  }
  if (kind == TRACER_SNIPER && scoped_player(shooter)) start.y -= SCOPE_TRACER_DROP;
  g_services.tracer_start(w->winfo->tracer_effect, start, w->shot.hit_point, owner, kind);
}

void send_if_due(weapon* w, object* shooter) {
  // The check refuses a null shooter, so the handle can be read on the next line.
  if (!weapon_shot_should_send(w->winfo, shooter, w->shot)) return;
  multiplayer_services_get().send_shot(shooter->handle, w->shot);
}

// The pellet directions of one round: the spread direction, or a ring (even spread) or random
// directions inside the fire cone.
vector3 pellet_direction(const weapon* w, int pellet, bool centre, const vector3& axis, const vector3& base,
                         float ring_offset, const vector3& spread_direction) {
  const weapon_info* row = w->winfo;
  // `fire_cone` is the cosine of the cone's half angle, as the acos in `weapon_fire_round` shows.
  // At 1 the cone has no width and the pellets all follow the spread direction.
  if (row->fire_cone >= 1.0f) return spread_direction;
  if (!(row->flags & WEAPON_USE_EVEN_SPREAD)) return vector3_random_in_cone(spread_direction, row->fire_cone, 1.0f);
  vector3 direction = axis;
  if (!(centre && pellet == 0)) {
    // A pellet in the centre leaves one fewer for the ring. Five pellets give one in the middle
    // and four at 90 degree steps; three have no centre and stand 120 degrees apart.
    const int ring = centre ? row->shots_per_round - 1 : row->shots_per_round;
    direction = base;
    vector3_rotate_about_axis(direction, axis, float(pellet) * TWO_PI / float(ring) + ring_offset);
  }
  // The place on the ring is only the middle of a smaller cone, from which the pellet's final
  // direction is drawn.
  return vector3_random_in_cone(direction, row->even_spread_accuracy, 1.0f);
}

void dispatch_round(weapon* w, object* holder, const vector3& origin, const vector3& direction, const vector3& muzzle) {
  switch (w->winfo->ammo_type) {
    case AMMO_BULLET: {
      const vector3 end = origin + direction * SHOT_LENGTH;
      if (w->winfo->flags & WEAPON_PENETRATING_BULLETS)
        weapon_fire_traced(w, w->winfo->index, holder, origin, end);
      else
        weapon_fire_shot(origin, w, end, muzzle);
      break;
    }
    case AMMO_PROJECTILE: {
      // A player's projectile is launched at the distance of its aim point, others at full length.
      vector3 aim;
      // With an aim point 30 m away the launcher is given a target 30 m along the spread
      // direction. An aim point within 1 mm of the origin gives no usable distance, so the full
      // length is used.
      const float reach = player_aim_point_of(holder, &aim) ? vector3_distance(origin, aim) : SHOT_LENGTH;
      weapon_launch_projectile(w, muzzle, origin + direction * (reach > 1e-3f ? reach : SHOT_LENGTH));
      break;
    }
    case AMMO_REPAIR: weapon_repair_fire(w, origin + direction * g_weapon_tweaks.repair_range); break;
    case AMMO_FLAME: weapon_flame_fire(w, origin + direction * FLAME_RANGE); break;
    case AMMO_ELECTRICITY: arc_welder_apply_damage(w, &w->shot); break;
    // Other types, thrown ones among them, do nothing here, though the round has already been
    // charged and its effects still follow.
    default: break;
  }
}

// A player's round tells the game: a weapon event for rounds that are not launched or thrown, the
// match's count and the mission scripts' event.
void round_events(weapon* w, object* player) {
  weapon_services_table& services = weapon_services_table_get();
  const int ammo = w->winfo->ammo_type;
  if (ammo != AMMO_PROJECTILE && ammo != AMMO_THROWN)
    multiplayer_services_get().weapon_event(w->winfo, WEAPON_EVENT_FIRED, player);
  // MINIMAL: the multiplayer modes subsystem: the backpacks; no worn ability ends on a launch or a
  // throw.
  if (services.is_multiplayer() && player->handle == local_player())
    multiplayer_services_get().stats_weapon_fired(player);
  script_services_get().raise_event(SCRIPT_EVENT_PLAYER_FIRES_OR_DETONATES, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE);
}

}  // namespace

HOOK_TABLE_DEFINE(weapon_fire_services, g_services, DEFAULT_SERVICES);

// ---- trigger ----

void weapon_set_trigger(weapon* w, bool pressed) {
  // Only a change of state has an effect, so this can be called each frame with the control's
  // current state. The hooks run before the flag changes and still see the old state.
  const bool held = (w->state_flags & WEAPON_TRIGGER_HELD) != 0;
  if (pressed && !held) {
    if (w->hooks[WEAPON_HOOK_TRIGGER_PULLED].fn)
      w->hooks[WEAPON_HOOK_TRIGGER_PULLED].fn(WEAPON_HOOK_TRIGGER_PULLED, w, w->hooks[0].argument);
    // The prefire delay is taken from the same credit that `weapon_fire_round` charges for a
    // round, so pulling the trigger sets the first round back.
    w->refire_accumulator -= w->winfo->prefire_delay;
    w->state_flags |= WEAPON_TRIGGER_HELD;
  } else if (!pressed && held) {
    if (w->hooks[WEAPON_HOOK_TRIGGER_RELEASED].fn)
      w->hooks[WEAPON_HOOK_TRIGGER_RELEASED].fn(WEAPON_HOOK_TRIGGER_RELEASED, w, w->hooks[1].argument);
    w->state_flags &= static_cast<uint8_t>(~WEAPON_TRIGGER_HELD);
    // Letting go ends the burst, and the count of rounds starts again at the next pull.
    w->shots_fired = 0;
  }
}

// Charges in steps of 500 ms while the control is down, then fires through a single
// `weapon_fire_round`. With a volley of 3 and ten rounds loaded, it fires when the third step
// ends, about 1.5 s in; with two rounds loaded, when the second ends. Returns true only when a
// round was fired.
bool weapon_update_charged_trigger(weapon* w, int volley_size, bool control_down) {
  // Nothing to fire means nothing to charge. A thrown weapon may run on its reserve with an empty
  // magazine, and unlimited ammunition needs neither.
  if (w->magazine_rounds <= 0 && !(w->winfo->ammo_type == AMMO_THROWN && w->reserve_rounds > 0) &&
      !weapon_has_unlimited_ammo(w))
    return false;
  const bool step_done = timestamp_valid(w->charge_timer) && timestamp_elapsed(w->charge_timer);
  bool fire = step_done && (w->charge_count == volley_size - 1 || w->charge_count == w->magazine_rounds - 1);
  // A last single round does not wait for a charge, and releasing the control fires what has been
  // charged. A call with the control up takes the firing path even if no step was started.
  if (!fire && (w->magazine_rounds == 1 || !control_down)) fire = true;
  if (!fire) {
    if (!timestamp_valid(w->charge_timer)) {
      timestamp_set(w->charge_timer, CHARGE_STEP_MS);
      w->state_flags |= WEAPON_BUSY;
    } else if (step_done) {
      ++w->charge_count;
      // Clearing the timer makes the next call start a new step; left elapsed, it would count
      // another step on each call.
      w->charge_timer = timestamp();
    }
    return false;
  }
  bool fired = false;
  // A weapon still waiting on its refire delay lets the trigger go, and its charge is lost with
  // the reset below.
  if (!weapon_refire_ready(w)) {
    weapon_set_trigger(w, false);
    w->shots_fired = 0;
  } else {
    weapon_set_trigger(w, true);
    weapon_fire_round(w, vector3{});
    fired = true;
  }
  // Reset after the round, so the code that runs while it is fired can still read the count.
  w->charge_count = 0;
  w->charge_timer = timestamp();
  return fired;
}

// ---- one round ----

void weapon_get_fire_ray(weapon* w, vector3* start, vector3* direction, vector3* muzzle) {
  matrix33 orientation;
  // Ammunition types without a muzzle fire from the weapon's own position and along its own
  // forward axis.
  if (!weapon_get_muzzle_transform(w, muzzle, &orientation)) {
    *muzzle = w->position;
    orientation = w->orientation;
  }
  *start = *muzzle;
  *direction = orientation.forward;
  object* holder = w->owner == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(w->owner);
  if (!holder || !is_player(holder) || w->turret != OBJECT_HANDLE_NONE || w->winfo->ammo_type != AMMO_BULLET) {
    // A player's other rounds (rockets, thrown charges, flames) leave the muzzle towards the point
    // its crosshair rests on.
    vector3 aim;
    // An aim point within 1 mm of the muzzle gives no direction, so the muzzle's forward is kept.
    // A holder that is not a player has no aim point here and keeps it too.
    if (holder && w->turret == OBJECT_HANDLE_NONE && player_aim_point_of(holder, &aim) &&
        vector3_length_squared(aim - *muzzle) > 1e-6f)
      *direction = aim - *muzzle;
    vector3_normalize_safe(*direction);
    return;
  }
  if (holder->handle != local_player()) {
    // Start and direction already hold the muzzle's values when the match layer is asked, and
    // `muzzle` stays the real one.
    multiplayer_services_get().remote_player_fire_ray(holder, w, start, direction);
    vector3_normalize_safe(*direction);
    return;
  }
  // The local player's bullets go where the reticule points: along the camera's forward, from the
  // point level with the player, so that nothing between the camera and the player is hit.
  const camera_controller& camera = camera_record();
  *direction = camera.published_orientation.forward;
  vector3_normalize_safe(*direction);
  const float flat = vector3_length_xz(*direction);
  // The horizontal distance from camera to player, divided by the horizontal share of the view
  // direction, is the distance to go along the view. With the camera 3 m behind and looking 60
  // degrees down, the share is 0.5 and the start moves 6 m along the ray. Looking straight up or
  // down has no share, and the start stays at the camera.
  const float reach = flat > 1e-6f ? vector3_length_xz(holder->position - camera.published_position) / flat : 0.0f;
  *start = camera.published_position + *direction * reach;
}

void weapon_fire_round_at(weapon* w, const vector3& aim_point) {
  vector3 direction;
  if (!vector3_is_zero(aim_point)) {
    vector3 muzzle;
    matrix33 orientation;
    if (!weapon_get_muzzle_transform(w, &muzzle, &orientation)) muzzle = w->position;
    direction = vector3_normalized_safe(aim_point - muzzle);
    // A weapon without a render instance has no muzzle tag to follow and fires along its own
    // orientation, so it is turned to the aim first. A zero direction could not form a matrix and
    // is skipped.
    if (!w->render_created && !vector3_is_zero(direction)) matrix33_from_forward(w->orientation, direction);
  }
  weapon_fire_round(w, direction);
}

void weapon_fire_round(weapon* w, const vector3& autoaim_direction) {
  const weapon_info* row = w->winfo;
  timestamp_set(w->last_fired, 0);
  ++w->shots_fired;
  ++weapon_counts_get().rounds_fired;
  w->refire_accumulator -= weapon_holder_refire_delay(w);
  // A gun on a turret has its heat set back to zero by each round, so it does not build up from
  // firing.
  weapon_set_heat(w, w->turret != OBJECT_HANDLE_NONE ? 0.0f : w->heat + row->overheat_per_shot);
  object* holder = w->owner == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(w->owner);
  if (holder && holder->type == OBJECT_TYPE_HUMAN && holder->subtype == OBJECT_SUBTYPE_NPC)
    ++weapon_counts_get().npc_rounds_fired;
  if (row->to_spread_max > 0) {
    float minimum = 0.0f, maximum = 0.0f;
    weapon_get_spread_range(w, &minimum, &maximum);
    // `to_spread_max` is the number of rounds from the narrowest spread to the widest: a range of
    // 0.01 to 0.05 with a value of 4 adds 0.01 a round. The difficulty factor below comes after
    // the clamp, so it can push this round past the maximum; the next round's clamp pulls it back.
    w->spread = std::clamp(w->spread + (maximum - minimum) / float(row->to_spread_max), minimum, maximum);
    // Those who are not the local player's friends shoot as wide as the difficulty makes them.
    if (holder && holder->type == 0) w->spread *= weapon_services_table_get().hostile_spread_factor(holder);
  }
  // Taken before the shot is worked out, so `player_weapon_used` on the next line already sees the
  // magazine without this round. The test keeps the count from going below zero.
  if (!weapon_has_unlimited_ammo(w) && w->magazine_rounds > 0) --w->magazine_rounds;
  if (is_player(holder)) weapon_services_table_get().player_weapon_used(holder, w);
  vector3 origin, aim, muzzle;
  weapon_get_fire_ray(w, &origin, &aim, &muzzle);
  // A random angle and a random radius turn the aim off its line. The radius is drawn evenly, so
  // rounds gather towards the middle: half of them fall within half the spread, which is only a
  // quarter of its area.
  const float theta = random_float_range(0.0f, TWO_PI);
  const float r = random_float_range(0.0f, w->spread);
  const vector3 spread_direction =
      vector3_rotated(aim, matrix33_make_euler(r * std::sin(theta), 0.0f, r * std::cos(theta)));
  vector3 axis = spread_direction, base = spread_direction;
  float ring_offset = 0.0f;
  const int pellets = std::max<int>(1, row->shots_per_round);
  const bool even = (row->flags & WEAPON_USE_EVEN_SPREAD) && row->fire_cone < 1.0f;
  // Three pellets or fewer all go on the ring; from four on, the first one takes the middle.
  const bool centre = even && pellets >= 4;
  if (even) {
    // `base` is the axis tilted outwards by the cone's half angle, 60 degrees for a `fire_cone` of
    // 0.5, and `pellet_direction` turns it around the axis for each pellet. A vertical axis has no
    // cross product with up, so the weapon's right vector stands in.
    vector3 right = vector3_cross(vector3{0.0f, 1.0f, 0.0f}, axis);
    if (vector3_length_squared(right) < 1e-8f) right = w->orientation.right;
    vector3_normalize_safe(right);
    vector3_rotate_about_axis(base, right, -std::acos(row->fire_cone));
    // Drawn once a round: the ring turns from round to round, but its pellets keep their even
    // distances.
    ring_offset = random_float_range(0.0f, HALF_PI);
  }
  const bool autoaim = vector3_length_squared(autoaim_direction) > 0.0f;
  for (int i = 0; i < pellets; ++i) {
    vector3 direction = pellet_direction(w, i, centre, axis, base, ring_offset, spread_direction);
    // Only the first pellet snaps to the assisted direction, and only when that lies close enough
    // to the aim before spread. It then loses its spread while the other pellets keep theirs.
    if (i == 0 && autoaim && vector3_dot(autoaim_direction, aim) >= AUTOAIM_SNAP_COS) direction = autoaim_direction;
    dispatch_round(w, holder, origin, direction, muzzle);
  }
  // Dispatching the round can have consequences for its own holder, so the holder is checked again
  // before events are raised for it.
  if (is_player(holder) && !holder->is_being_destroyed()) round_events(w, holder);
  weapon_fire_effects(w);
  // The hook runs last, when the shot record, the ammunition and the effects of the round are up
  // to date.
  const weapon_hook& after = w->hooks[WEAPON_HOOK_ROUND_FIRED];
  if (after.fn) after.fn(WEAPON_HOOK_ROUND_FIRED, w, after.argument);
}

// ---- the shot test ----

bool weapon_shot_passes_through(const vector3& start, const vector3& end, object* shooter) {
  shot_record record;
  weapon_shot_record_init(start, end, &record, nullptr);
  static shot_hit_list list;  // main thread only
  shot_hit_list_init(&list, true);
  weapon_trace_shot(&record, &list, shooter, false);
  for (int n = list.head; n >= 0; n = shot_hit_list_next(&list, n))
    if (!is_character(object_from_handle(list.nodes[n].record.hit_object))) return true;
  return false;
}

bool weapon_fire(object* shooter, shot_record* record, bool penetrating, float radius) {
  // For the local player's penetrating rows the whole line is traced and the answer is whether a
  // character was on it. The record gets only its hit point and near miss from the trace, not a
  // hit object.
  if (record->info && (record->info->flags & WEAPON_PENETRATING_BULLETS) && shooter &&
      shooter->handle == local_player()) {
    static shot_hit_list list;  // main thread only
    shot_hit_list_init(&list, true);
    weapon_trace_shot(record, &list, shooter, penetrating);
    for (int n = list.head; n >= 0; n = shot_hit_list_next(&list, n))
      if (is_character(object_from_handle(list.nodes[n].record.hit_object))) return true;
    return false;
  }
  // The results are cleared first because the same record is traced again by the autoaim and by
  // later passes.
  record->near_miss = OBJECT_HANDLE_NONE;
  record->hit_object = OBJECT_HANDLE_NONE;
  record->hit_point = record->end;
  // A shot without length has no direction to normalise, so it ends here as a miss.
  if (vector3_distance_squared(record->end, record->start) < 0.0001f * 0.0001f) return false;
  shot_filter filter;
  filter.shooter = shooter;
  filter.weapon = g_firing_weapon;
  vector3 ray_start;
  physics_ray_request request = shot_request(*record, shooter, penetrating, radius, &filter, &ray_start);
  static physics_hit_list hits;  // main thread only: its storage is kept from shot to shot
  cast_shot(request, &hits, &filter);
  float nearest = NO_HIT_DISTANCE;
  if (hits.count() > 0) {
    // World hits and bone hits are both measured from `ray_start`, 0.4 m behind the shot's start,
    // even when a player's ray begins at the start. Measuring one of them from elsewhere would
    // favour it by that offset.
    nearest = vector3_distance(hits[0].position, ray_start);
    if (nearest < NO_HIT_DISTANCE) fill_from_hit(record, hits[0]);
  }
  vector3 direction = record->end - record->start;
  vector3_normalize_safe(direction);
  bool character_hit = false;
  for (int i = 0; i < filter.count; ++i) {
    object* c = filter.candidates[i];
    vector3 point, normal;
    int32_t bone = -1, value = -1;
    if (!g_services.bone_test(c, ray_start, record->end, &point, &normal, &bone, &value)) continue;
    const float distance = vector3_distance(point, ray_start);
    // The bone test begins behind the shot's start, so points at or behind the start are refused
    // here. A character farther than the nearest hit so far is covered by it; each accepted one
    // lowers `nearest`, and the record ends with the closest.
    if (vector3_dot(point - record->start, direction) <= 0.0f || distance >= nearest) continue;
    nearest = distance;
    fill_from_bone(record, c, point, normal, bone, value);
    g_services.receive_shot(c, *record);
    character_hit = true;
  }
  // A near miss is looked for only when no character was hit, and a wall in the record does not
  // prevent it. `weapon_apply_autoaim` takes its target from this field.
  if (!character_hit) record->near_miss = near_miss_of(filter, record->start, direction, is_character(shooter));
  return record->hit_object != OBJECT_HANDLE_NONE;
}

// Fills the list with the hits along the line up to the first zone object, world and characters
// alike. The record itself receives only the hit point and the near miss; the hits are in the
// nodes. Callers set up the list beforehand, since the answer is simply whether it holds anything.
bool weapon_trace_shot(shot_record* record, shot_hit_list* list, object* shooter, bool penetrating) {
  shot_filter filter;
  filter.shooter = shooter;
  filter.weapon = g_firing_weapon;
  vector3 ray_start;
  physics_ray_request request = shot_request(*record, shooter, penetrating, 0.0f, &filter, &ray_start);
  static physics_hit_list hits;  // main thread only: its storage is kept from shot to shot
  cast_shot(request, &hits, &filter);
  record->hit_point = record->end;
  // The hits' objects, looked up once for the zone search and the nodes (later hits when needed).
  object* objects[TRACE_LOOKED_UP];
  const int looked_up = std::min(hits.count(), TRACE_LOOKED_UP);
  for (int i = 0; i < looked_up; ++i) objects[i] = object_from_handle(hits[i].object);
  const auto object_of = [&](int i) { return i < looked_up ? objects[i] : object_from_handle(hits[i].object); };
  // A zone object is what stops this shot. World hits beyond it are dropped while the zone's own
  // hit is kept, and a character at the same distance or farther is left out.
  float blocking = INFINITY;
  for (int i = 0; i < hits.count(); ++i) {
    object* obj = object_of(i);
    if (!obj || obj->type != OBJECT_TYPE_ZONE) continue;
    blocking = vector3_distance(hits[i].position, ray_start);
    record->hit_point = hits[i].position;
    break;  // the hits come sorted: the first zone hit is the nearest
  }
  for (int i = hits.count() - 1; i >= 0; --i) {
    const float distance = vector3_distance(hits[i].position, ray_start);
    if (distance > blocking) continue;
    // Each node starts as a copy of the record, so it carries the shot's start, end and weapon
    // info into hit processing. The list is ordered by distance from the shot's start, while the
    // blocking test uses `ray_start`.
    shot_record node = *record;
    node.near_miss = OBJECT_HANDLE_NONE;
    fill_from_hit(&node, hits[i], object_of(i));
    shot_hit_list_insert(list, node, vector3_distance(hits[i].position, record->start));
  }
  vector3 direction = record->end - record->start;
  vector3_normalize_safe(direction);
  object* primary = nullptr;
  float primary_distance = INFINITY;
  for (int i = 0; i < filter.count; ++i) {
    object* c = filter.candidates[i];
    vector3 point, normal;
    int32_t bone = -1, value = -1;
    if (!g_services.bone_test(c, ray_start, record->end, &point, &normal, &bone, &value)) continue;
    const float distance = vector3_distance(point, ray_start);
    if (distance >= blocking) continue;
    shot_record node = *record;
    node.near_miss = OBJECT_HANDLE_NONE;
    fill_from_bone(&node, c, point, normal, bone, value);
    shot_hit_list_insert(list, node, vector3_distance(point, record->start));
    g_services.receive_shot(c, node);
    // The primary target is the nearest living character; it is what the shooter's last hit is set
    // to and what rules out a near miss.
    if (!c->is_dead() && distance < primary_distance) {
      primary = c;
      primary_distance = distance;
    }
  }
  record->near_miss = OBJECT_HANDLE_NONE;
  // Unlike in `weapon_fire`, only hostile characters qualify here, whoever the shooter is.
  if (!primary) record->near_miss = near_miss_of(filter, record->start, direction, true);
  if (primary && shooter && shooter->handle == local_player())
    g_services.set_last_hit(shooter, primary->handle, ray_start + direction * primary_distance);
  return list->count > 0;
}

// ---- shots ----

namespace {
void fire_shot_passes(const vector3& start, weapon* w, const vector3& end, const vector3& tracer_start);
}  // namespace

// The order of the tests decides: a curved trail wins over the nano rifle's class, and that over
// the sniper's streak, which needs both a scope and the sniper animation group.
int weapon_row_tracer_kind(const weapon_info* row) {
  if (row->flags & WEAPON_AUTO_AIM_CURVED_TRAIL) return TRACER_CURVED;
  if (row->weapon_class == WEAPON_CLASS_NANO_RIFLE) return TRACER_NANO;
  return (row->flags & WEAPON_CAN_SCOPE) && row->anim_group == ANIM_GROUP_SNIPER ? TRACER_SNIPER : TRACER_PLAIN;
}

// Draws a tracer from a row alone, for callers without a weapon object. There is no round counter,
// no muzzle look-up and no scope drop, so the caller chooses when and from where.
void weapon_row_tracer_draw(const weapon_info* row, const vector3& start, const vector3& end, object_handle owner) {
  if (!row) return;
  const int kind = weapon_row_tracer_kind(row);
  if (kind != TRACER_CURVED) {
    g_services.tracer_start(row->tracer_effect, start, end, owner, kind);
    return;
  }
  vector3 first, second;
  weapon_curved_tracer_points(start, end, &first, &second);
  g_services.tracer_start_curved(row->tracer_effect, start, first, second, end, owner, kind);
}

void weapon_fire_shot(const vector3& start, weapon* w, const vector3& end, const vector3& tracer_start) {
  // Set only for the length of the passes; the ray filter reads it, and a trace made after the
  // shot must not skip this weapon.
  g_firing_weapon = w;
  fire_shot_passes(start, w, end, tracer_start);
  g_firing_weapon = nullptr;
}

namespace {

void fire_shot_passes(const vector3& start, weapon* w, const vector3& end, const vector3& tracer_start) {
  weapon_shot_record_init(start, end, &w->shot, w->winfo);
  w->state_flags |= WEAPON_SHOT_RECORDED;
  object* holder = w->owner == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(w->owner);
  // A holder that is not a character is dropped here, and the shot counts as nobody's.
  object* shooter = is_character(holder) ? holder : nullptr;
  object_handle previous_object = OBJECT_HANDLE_NONE;
  int32_t previous_piece = -1;
  for (int pass = 0; pass < SHOOT_THROUGH_PASSES; ++pass) {
    bool hit = weapon_fire(shooter, &w->shot, false, 0.0f);
    // Autoaim gets its chance when the ray found no character, even if it struck a wall. It may
    // change the shot's end and trace again, so the hit is examined only after it.
    if (shooter && !is_character(object_from_handle(w->shot.hit_object))) weapon_apply_autoaim(w, shooter, &hit);
    weapon_flyby_check(w->shot.start, w->shot.hit_point, shooter);
    // Meeting the same piece of the same object twice in a row ends the shot, so one round does
    // not process that piece twice.
    if (!hit || (w->shot.hit_object == previous_object && w->shot.piece_key == previous_piece)) break;
    previous_object = w->shot.hit_object;
    previous_piece = w->shot.piece_key;
    w->shot.hit_flags = hit_flags(shooter, w->shot, w->winfo->trigger_type == WEAPON_TRIGGER_SINGLE);
    weapon_process_hit(shooter, w->shot);
    object* target = object_from_handle(w->shot.hit_object);
    vector3 exit_point;
    // Only a building piece that lets shots through continues the loop. The shot's end stays where
    // it was, so passing a piece does not lengthen the range.
    if (!target || target->type != OBJECT_TYPE_MOVER || target->subtype != BUILDING_SUBTYPE ||
        !g_services.piece_shoot_through(target, w->shot.piece_key, w->shot.start, w->shot.end, &exit_point))
      break;
    // The next pass steps its ray back 0.4 m from its start: starting that far beyond the exit, the
    // ray begins where the shot left the piece instead of hitting the piece it passed again.
    vector3 direction = w->shot.end - exit_point;
    vector3_normalize_safe(direction);
    w->shot.start = exit_point + direction * SHOT_BACK_OFFSET;
    w->shot.hit_object = OBJECT_HANDLE_NONE;
  }
  queue_strike(w, shooter ? shooter->handle : OBJECT_HANDLE_NONE, w->shot.hit_point);
  // After a miss the handle passed on is OBJECT_HANDLE_NONE.
  if (is_player(shooter)) g_services.set_target(shooter, w->shot.hit_object, PLAYER_TARGET_MS);
  // `tracer_due` advances the counter and must stay second: a round whose tracer would not be
  // drawn here does not use up a place in the count.
  if (tracer_drawn(w, shooter) && tracer_due(w)) draw_single_tracer(w, shooter, tracer_start);
  send_if_due(w, shooter);
}

}  // namespace

void weapon_fire_traced(weapon* w, int, object* shooter, const vector3& start, const vector3& end) {
  vector3 shot_end = end;
  // A player's shot is traced once in advance. The first listed hit that is no character and lies
  // more than 1.2 m from the start becomes the point to aim at, and the shot is drawn through it
  // at full length. If there is none, the end given is kept.
  if (is_player(shooter)) {
    shot_record probe;
    weapon_shot_record_init(start, end, &probe, w->winfo);
    static shot_hit_list aim_list;  // main thread only
    shot_hit_list_init(&aim_list, true);
    weapon_trace_shot(&probe, &aim_list, shooter, true);
    for (int n = aim_list.head; n >= 0; n = shot_hit_list_next(&aim_list, n)) {
      const shot_record& r = aim_list.nodes[n].record;
      if (vector3_distance_squared(r.hit_point, start) > AIM_MIN_DISTANCE_SQUARED &&
          !is_character(object_from_handle(r.hit_object))) {
        vector3 direction = r.hit_point - start;
        vector3_normalize_safe(direction);
        shot_end = start + direction * SHOT_LENGTH;
        break;
      }
    }
  }
  weapon_shot_record_init(start, shot_end, &w->shot, w->winfo);
  static shot_hit_list list;  // main thread only
  shot_hit_list_init(&list, true);
  weapon_trace_shot(&w->shot, &list, shooter, true);
  weapon_flyby_check(start, w->shot.hit_point, shooter);
  bool copied = false;
  object* target = nullptr;
  for (int n = list.head; n >= 0; n = shot_hit_list_next(&list, n)) {
    shot_record& hit = list.nodes[n].record;
    hit.hit_flags = hit_flags(shooter, hit, true);
    weapon_process_hit(shooter, hit);
    object* obj = object_from_handle(hit.hit_object);
    // The first node on a non-character (else the first node) becomes the weapon's shot.
    if (!copied && (!is_character(obj) || n == list.head)) {
      w->shot = hit;
      copied = !is_character(obj);
    }
    // Tested after the hit was processed, so a character that is dead by then is not made the
    // player's target.
    if (!target && is_character(obj) && !obj->is_dead()) target = obj;
  }
  // The shot keeps the object chosen above but takes the point of the last hit, so the tracer and
  // the strike stimulus reach to where the round ended.
  if (const int last = shot_hit_list_last(&list); last >= 0) w->shot.hit_point = list.nodes[last].record.hit_point;
  if (is_player(shooter) && target) g_services.set_target(shooter, target->handle, PLAYER_TARGET_MS);
  if (tracer_drawn(w, shooter) && tracer_due(w)) {
    const bool rail = w->winfo->name && strcmp(w->winfo->name, "rail_driver") == 0;
    vector3 tracer_from = start;
    if (scoped_player(shooter)) tracer_from.y -= SCOPE_TRACER_DROP;
    g_services.tracer_start(w->winfo->tracer_effect, tracer_from, w->shot.hit_point,
                            shooter ? shooter->handle : OBJECT_HANDLE_NONE, rail ? TRACER_RAIL : TRACER_PLAIN);
  }
  send_if_due(w, shooter);
  queue_strike(w, shooter ? shooter->handle : OBJECT_HANDLE_NONE, w->shot.hit_point);
}

void weapon_flyby_check(const vector3& start, const vector3& end, object* shooter) {
  vector3 direction = end - start;
  const float length = vector3_normalize_safe_length(direction);
  // Short shots are left out, and the same length is cut from the far end of longer ones, so heads
  // close to the impact do not count as passed.
  if (length <= FLYBY_MIN_LENGTH) return;
  const float usable = length - FLYBY_MIN_LENGTH;
  const vector3 centre = start + direction * (usable * 0.5f);
  const object_handle player = local_player();
  const world& w = world_main();
  const world_object_list& characters = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < characters.count; ++i) {
    object* obj = w.objects[characters.items[i]];
    if (!obj || obj == shooter || obj->is_dead()) continue;
    const vector3 head = obj->position + vector3{0.0f, HEAD_HEIGHT, 0.0f};
    // A first cheap test against the sphere whose diameter is the usable part: for 20 m that is 10
    // m around its middle, 400 * 0.25 = 100 when squared. The exact distance to the line follows
    // for those left.
    if (vector3_distance_squared(head, centre) > usable * usable * 0.25f) continue;
    const float t = vector3_dot(head - start, direction);
    if (t < 0.0f || t > usable) continue;
    const vector3 closest = start + direction * t;
    const float radius = is_player(obj) ? g_tweaks.player_flight_radius : g_tweaks.npc_flight_radius;
    if (vector3_distance_squared(head, closest) > radius * radius) continue;
    // Characters that are not players are told who fired. Only the local player hears the sound,
    // placed at the closest point of the line and played at most once in 250 ms; other players get
    // neither.
    if (!is_player(obj)) {
      g_services.flyby_notice(obj, shooter ? shooter->handle : OBJECT_HANDLE_NONE);
    } else if (obj->handle == player &&
               (!timestamp_valid(g_flyby_sound_timer) || timestamp_elapsed(g_flyby_sound_timer))) {
      audio_services_get().flyby_sound(closest);
      timestamp_set(g_flyby_sound_timer, FLYBY_SOUND_MS);
    }
  }
}

float weapon_autoaim_value(object* shooter) {
  if (is_player(shooter)) return g_tweaks.autoaim_radius;
  return 0.0f;
}

// Bends a shot that found no character towards the near miss that `weapon_fire` left in the
// record, and traces it again. Without a near miss, or with a value of zero, the first result
// stands.
void weapon_apply_autoaim(weapon* w, object* shooter, bool* hit) {
  object* target = object_from_handle(w->shot.near_miss);
  if (!target) return;
  // For a player a positive override in the row wins over the general radius; other shooters use
  // the row's own value.
  float value = is_player(shooter)
                    ? (w->winfo->autoaim_override > 0.0f ? w->winfo->autoaim_override : weapon_autoaim_value(shooter))
                    : w->winfo->npc_autoaim;
  if (value <= 0.0f) return;
  vector3 direction = w->shot.end - w->shot.start;
  const float length = vector3_normalize_safe_length(direction);
  // The aim is a random height between 0.95 m and 1.52 m above the target's position (1.9 times
  // 0.5 to 0.8).
  vector3 aim = target->position + vector3{0.0f, 1.9f * random_float_range(0.5f, 0.8f), 0.0f};
  vector3 to_aim = aim - w->shot.start;
  vector3_normalize_safe(to_aim);
  if (vector3_dot(to_aim, direction) < AUTOAIM_CONE_COS) return;
  // The value is also the longest reach of the bent shot: with a length of 1000 and a value of 50
  // the draw gives 700 to 1200, and the shot ends after 50. The second trace replaces the first
  // result altogether, so the bent shot can miss where the first struck a wall.
  const float reach = std::min(length * random_float_range(0.7f, 1.2f), value);
  w->shot.end = w->shot.start + to_aim * reach;
  *hit = weapon_fire(shooter, &w->shot, false, 0.0f);
}

bool weapon_shot_through_building_piece(object* mover, int32_t piece, const vector3& from, const vector3& to,
                                        vector3* exit_point) {
  zvk_mover* building = dynamic_cast<zvk_mover*>(mover);
  // The index must be proved valid before the piece is read from the shape below; pieces that do
  // not shatter stop the shot.
  if (!building || !building->is_valid_piece(piece) || !piece_shatters(building, piece)) return false;
  const destroyable_piece& p = building->shape->base->pieces[piece];
  return weapon_shot_box_exit(from, to, p.box_min, p.box_max, building->position, building->orientation, exit_point);
}

bool weapon_shot_box_exit(const vector3& from, const vector3& to, const vector3& box_min, const vector3& box_max,
                          const vector3& position, const matrix33& orientation, vector3* exit_point) {
  // The box is aligned with the object's own axes, so the segment is brought into that space.
  // Moving and turning keep proportions, so the exit fraction found there also holds on the world
  // segment.
  vector3 a = from, b = to;
  vector3_to_local(a, position, orientation);
  vector3_to_local(b, position, orientation);
  float t_in = 0.0f, t_out = 0.0f;
  int axis = -1;
  // A negative exit fraction means the box lies wholly behind the start. A start inside the box is
  // accepted, since it still has an exit ahead.
  if (!segment_box(a, b - a, box_min, box_max, &t_in, &t_out, &axis) || t_out < 0.0f) return false;
  *exit_point = from + (to - from) * t_out;
  return true;
}

// Chooses the two inner points of the curve at random. For a length of 100 the first lies 25 to 35
// along and 30 to 50 aside, the second 65 to 80 along and 20 to 50 aside.
void weapon_curved_tracer_points(const vector3& start, const vector3& end, vector3* first, vector3* second) {
  vector3 direction = end - start;
  const float length = vector3_normalize_safe_length(direction);
  vector3 side = vector3_cross(vector3{0.0f, 1.0f, 0.0f}, direction);
  // A vertical shot has no cross product with up, so the world's x axis serves as its side.
  if (vector3_length_squared(side) < 1e-8f) side = vector3{1.0f, 0.0f, 0.0f};
  vector3_normalize_safe(side);
  // The side is drawn once for both points, so the trail bows one way and does not form an S.
  if (random_chance(0.5f)) side = side * -1.0f;
  const float across_first = random_float_range(0.3f, 0.5f), across_second = random_float_range(0.2f, 0.5f);
  const float along_first = random_float_range(0.25f, 0.35f), along_second = random_float_range(0.65f, 0.8f);
  *first = start + direction * (length * along_first) + side * (length * across_first);
  *second = start + direction * (length * along_second) + side * (length * across_second);
}

bool weapon_shot_should_send(const weapon_info* info, object* shooter, const shot_record& record) {
  // Only the local player's own shots in a match are sent, and a row that never draws a tracer
  // sends none.
  if (!info || !weapon_services_table_get().is_multiplayer() || !shooter || shooter->handle != local_player() ||
      info->tracer_frequency == 0)
    return false;
  switch (info->trigger_type) {
    case WEAPON_TRIGGER_SINGLE: return true;
    // Automatic weapons' shots would have to hit the local player, which its own shot never does:
    // they are not sent as shot messages (their hits travel as bullet hits).
    case WEAPON_TRIGGER_AUTOMATIC:
      return record.hit_object != OBJECT_HANDLE_NONE && record.hit_object == local_player();
    default: return false;
  }
}

weapon_fire_services& weapon_fire_services_get() { return g_services; }
// Restores the services alone; the tweaks and the fly-by sound timer keep their values.
void weapon_fire_services_reset() { g_services = DEFAULT_SERVICES; }
weapon_fire_tweaks& weapon_fire_tweaks_get() { return g_tweaks; }
