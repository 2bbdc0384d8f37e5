/*
 * Answers the AI's questions about shots and blows: where to aim, whether a weapon points there,
 * whether a shot would arrive, how a fired one ended, and which melee attack fits. Most shooting
 * checks start from ai_npc_fired_weapon, which picks the weapon, and ai_aim_point, which turns a
 * target into a point using the character's awareness entries. Those entries decide whether a
 * human may be aimed at and whether the real or the remembered position is used. The alignment,
 * test-fire and facing checks build on that point, while the two confirmation checks only read
 * look flags and shot results recorded earlier. Little is written back: ai_classify_shot can set a
 * flag on the character and trigger a voice line.
 */
#include "ai/perception/aim_checks.h"

#include <algorithm>
#include <cmath>

#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/los_table.h"
#include "ai/perception/target_acquisition.h"
#include "base/random.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_hits.h"
#include "characters/human_queries.h"
#include "characters/human_services.h"
#include "characters/human_voice.h"
#include "characters/melee.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "physics/casts.h"
#include "physics/vehicle_contact.h"
#include "weapons/shot_record.h"
#include "weapons/turret.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// Three quarters of 1.9, so 1.425 above the position; the crouched value below comes to about
// 0.633.
constexpr float STANDING_AIM = 1.9f * 0.75f;
constexpr float CROUCHED_AIM = 1.9f / 3.0f;
constexpr float BELIEVED_RAISE = 1.33f;
// A squared distance: 0.25 allows a miss of 0.5 to the side.
constexpr float HUMAN_LEEWAY = 0.25f;
constexpr float WALKER_RAISE = 1.0f;
constexpr float MUZZLE_DRAWBACK = 0.75f;
// Indexed by stance 0 to 2, so the index must be checked before use.
constexpr float STANCE_RAISE[3] = {1.6f, 0.8f, 0.3f};
// About the tangent of 30 degrees. It is compared with horizontal distance over drop, so it marks
// lines that fall more steeply than 60 degrees below the horizontal.
constexpr float STEEP_RATIO = 0.577f;
constexpr float MELEE_GAP = 1.2f;
constexpr float AIMS_AT_HEIGHT = 1.45f;
constexpr float AIMS_AT_RANGE_SQ = 4.0f;
// Two result bits. SHOT_RESULT_NEAR adds a third, so whatever passes the strict test also passes
// the wide one.
constexpr uint32_t SHOT_RESULT_HIT = 0x08000000u | 0x10000000u;
constexpr uint32_t SHOT_RESULT_NEAR = SHOT_RESULT_HIT | 0x20000000u;

// The type tag makes the downcast valid; null and other object types give null, so callers can use
// the result as the test for a human.
human* human_object(object* o) { return o && o->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(o) : nullptr; }

const weapon_info* info_of(object* weapon_object) {
  weapon* w = weapon_from_object(weapon_object);
  return w ? w->winfo : nullptr;
}

// The turret of the vehicle the character rides, when the character operates it.
turret* vehicle_turret_of(const human* n) {
  // Null for a turret that has no vehicle, and also when the operator isn't riding one, so the aim
  // corrections that depend on this are limited to vehicle turrets.
  turret* t = turret_from_object(human_get_operated_turret(n));
  return t && turret_get_vehicle(t) && n->vehicle_handle != OBJECT_HANDLE_NONE ? t : nullptr;
}

bool rides(const human* h) { return h && h->vehicle_handle != OBJECT_HANDLE_NONE; }

// missing: the characters' word on which humans take their pose from a rig; a human with a
// character instance stands in.
bool pose_from_rig(const human* h) { return h && human_has_character_instance(h); }

// A human's aim point by its stance, or the chest of its rig.
vector3 body_aim_point(human* t) {
  if (pose_from_rig(t)) {
    // missing: the character record's aim bones; the centre point stands in.
    vector3 centre;
    human_get_center_point(t, &centre);
    return centre;
  }
  // Posture 0 uses the standing height and posture 1 the crouched one; any other posture aims at
  // the position itself.
  if (t->posture == 0) return t->position + vector3{0.0f, STANDING_AIM, 0.0f};
  if (t->posture == 1) return t->position + vector3{0.0f, CROUCHED_AIM, 0.0f};
  return t->position;
}

// Finds the middle of the local box and carries it into the world along the object's own axes, so
// the point stays right when the object is turned or tilted. It cannot fail.
bool object_box_aim(object* o, vector3* out, float* leeway) {
  vector3 lo, hi;
  o->get_local_bbox(&lo, &hi);
  vector3 centre = (lo + hi) * 0.5f;
  // Applied before the rotation, so the raise follows the walker's own up axis.
  if (o->type == OBJECT_TYPE_VEHICLE && o->subtype == VEHICLE_SUBTYPE_WALKER) centre.y += WALKER_RAISE;
  *out =
      o->position + o->orientation.right * centre.x + o->orientation.up * centre.y + o->orientation.forward * centre.z;
  // The squared box diagonal over 16 is the square of a quarter diagonal, with a floor of 1. A box
  // of 2 x 2 x 5 has a squared diagonal of 33 and gets about 2.06.
  if (leeway) *leeway = std::max(vector3_length_squared(hi - lo) / 16.0f, 1.0f);
  return true;
}

// Needs an awareness entry for the human, first as an enemy location and then as unfriendly;
// without either there is no aim point and the outputs are left alone. With use_eye the real eye
// point is used, even if the character doesn't have the human as a target at the moment.
bool human_aim(ai_awareness* a, vector3* out, human* t, bool* located, float* leeway, bool use_eye) {
  const ai_awareness_entry* e = ai_awareness_find_entry(a, t->handle, AI_AW_ENEMY_LOCATION);
  if (!e) e = ai_awareness_find_entry(a, t->handle, AI_AW_UNFRIENDLY);
  if (!e) return false;
  if (use_eye) {
    human_get_eye_point(t, out);
  } else if (!ai_awareness_has_target(a, t->handle)) {
    *out = e->position + vector3{0.0f, BELIEVED_RAISE, 0.0f};
    // Tells the caller that the point comes from the remembered position in the entry and not from
    // the human's present one.
    if (located) *located = true;
  } else {
    *out = body_aim_point(t);
  }
  if (leeway) *leeway = HUMAN_LEEWAY;
  return true;
}

float dist_xz_sq(const vector3& a, const vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// The ray between two points, ignoring both characters' own vehicles and turrets: true when clear.
bool clear_between(human* n, object* other, const vector3& from, const vector3& to) {
  ai_los_ray_context context;
  context.sides[0] = ai_los_ignore_set(n);
  if (human* h = human_object(other))
    context.sides[1] = ai_los_ignore_set(h);
  else
    context.sides[1].human = other;
  return ai_los_cast_line(from, to, &context);
}

// The human that answers for a struck object: itself, the operator of a struck turret, a rider of a
// struck vehicle or of the vehicle that carries a struck turret.
human* answering_human(object* struck) {
  // A struck person answers first, then a turret's operator, then the driver, then the first
  // occupied seat in seat order. An unmanned turret falls through to the vehicle that carries it,
  // and an empty vehicle gives null.
  if (human* h = human_object(struck)) return h;
  const character_vehicle_services& v = character_vehicle_services_get();
  object* vehicle = struck && struck->type == OBJECT_TYPE_VEHICLE ? struck : nullptr;
  if (turret* t = turret_from_object(struck)) {
    if (human* op = human_from_handle(t->operator_handle)) return op;
    vehicle = turret_get_vehicle(t);
  }
  if (!vehicle) return nullptr;
  if (human* driver = v.vehicle_get_driver(vehicle)) return driver;
  const int seats = v.vehicle_seat_count(vehicle);
  for (int i = 0; i < seats; ++i)
    if (human* h = v.vehicle_get_occupant(vehicle, i)) return h;
  return nullptr;
}

// missing: destruction's piece flags as the AI reads them; no struck piece carries the see-through
// flag.
bool ai_mover_piece_flag_test(object*, int32_t) { return false; }

// Looks only at the head entry of the shot results, and accepts it only if it concerns the
// character's current target; one matching bit of the given set is enough.
bool shot_result_head(ai_awareness* a, uint32_t any_of) {
  const ai_awareness_entry* e = ai_awareness_head(a, AI_AW_SHOT_RESULT);
  return e && e->handle == a->npc->status.target && (e->flags & any_of) != 0;
}

}  // namespace

// An operated turret takes precedence over the hand weapon. If that turret yields no primary
// weapon the result is null, with no fall back to the weapon in hand.
object* ai_npc_fired_weapon(const human* n) {
  if (!n) return nullptr;
  if (turret* t = turret_from_object(human_get_operated_turret(n))) return turret_get_primary_weapon(t);
  return human_get_weapon(n);
}

bool ai_aim_point(ai_awareness* a, vector3* out, object* target, bool* located, float* leeway, bool use_eye) {
  // Cleared before the checks, so it is defined even when the function fails; leeway is not and
  // must only be read after success.
  if (located) *located = false;
  if (!a || !a->npc || !out || !target) return false;
  turret* vturret = vehicle_turret_of(a->npc);
  human* t = human_object(target);
  if (t) {
    const character_vehicle_services& v = character_vehicle_services_get();
    // A rider is aimed at through the vehicle when seated on the left side or when the shooter's
    // weapon is strong. This path needs no awareness entry for the rider. Other riders are treated
    // like people on foot.
    if (rides(t) && (v.human_vehicle_seat_is_left_side(t) || ai_npc_weapon_strong(a->npc))) {
      object* vehicle = object_from_handle(t->vehicle_handle);
      if (!vehicle || vehicle->type != OBJECT_TYPE_VEHICLE) return false;
      target = vehicle;
    } else {
      if (!human_aim(a, out, t, located, leeway, use_eye)) return false;
      if (vturret) ai_aim_point_adjust(a->npc, vturret, t, out);
      return true;
    }
  }
  object_box_aim(target, out, leeway);
  // The human is still passed when the vehicle has become the target, so the lead can be computed
  // for the rider.
  if (vturret && t) ai_aim_point_adjust(a->npc, vturret, t, out);
  return true;
}

// Corrects the point for a vehicle turret in a fixed order: a new base point, then lead, then
// drop. The later steps work on the result of the earlier ones, so reordering them changes the
// aim.
void ai_aim_point_adjust(human* shooter, turret* u, human* h, vector3* p) {
  if (!shooter || !u || !h || !p) return;
  const weapon_info* w = info_of(turret_get_primary_weapon(u));
  if (!w) return;
  const bool strong = weapon_info_can_damage_structures(w);
  ai_awareness* a = ai_awareness_of(shooter);
  // Replaces the incoming point for a strong weapon against a human on foot who is a current
  // target: the aim goes to 0.5 above the position instead of the body.
  if (strong && !rides(h) && a && ai_awareness_has_target(a, h->handle)) *p = h->position + vector3{0.0f, 0.5f, 0.0f};
  if (w->ammo_type == AMMO_THROWN || strong) {
    object* carrier = turret_get_vehicle(u);
    bool inside = false;
    // The cheap test for 10 units of horizontal distance comes first, so the world box is fetched
    // only when the human is near the carrier.
    if (carrier && dist_xz_sq(carrier->position, h->position) <= 100.0f) {
      vector3 lo, hi;
      carrier->get_world_bbox(&lo, &hi);
      inside = h->position.x >= lo.x && h->position.x <= hi.x && h->position.y >= lo.y && h->position.y <= hi.y &&
               h->position.z >= lo.z && h->position.z <= hi.z;
    }
    // Leads by half the velocity: a target moving at 10 along x shifts the point by 5. A rider
    // moves with the vehicle, so its velocity is taken instead. A human within the carrier's own
    // box gets no lead.
    if (!inside) {
      object* vehicle = object_from_handle(h->vehicle_handle);
      const vector3 velocity = vehicle && vehicle->type == OBJECT_TYPE_VEHICLE
                                   ? character_vehicle_services_get().vehicle_velocity(vehicle)
                                   : h->velocity;
      *p += velocity * 0.5f;
    }
  }
  if (w->gravity != 0.0f && w->max_speed > 0.0f) {
    // Flight time less a quarter second: at distance 100 and speed 50 this is 1.75, and a gravity
    // of 10 then raises the point by 17.5. Shots that take a quarter second or less get no raise.
    // The max_speed test above prevents a division by zero.
    const float t = vector3_distance(shooter->position, *p) / w->max_speed - 0.25f;
    if (t > 0.0f) p->y += std::fabs(t * w->gravity);
  }
}

// Tests whether the weapon points at the target, in two stages: first an angle limit, then the
// sideways miss at the target's distance. Thrown and melee weapons fail whatever the direction.
bool ai_aim_on_target_with(ai_awareness* a, object* target, object* weapon_object, bool range_check) {
  weapon* w = weapon_from_object(weapon_object);
  if (!a || !a->npc || !target || !w || !w->winfo) return false;
  if (w->winfo->ammo_type == AMMO_THROWN || w->winfo->ammo_type == AMMO_MELEE) return false;
  if (range_check && vector3_distance(a->npc->position, target->position) > w->winfo->range) return false;
  const bool turret_weapon = w->turret != OBJECT_HANDLE_NONE;
  // A hand weapon whose holder takes no pose from a rig passes here, after the range test but
  // before any aim point is needed.
  if (!turret_weapon && !pose_from_rig(a->npc)) return true;
  vector3 muzzle;
  matrix33 orientation;
  if (!weapon_get_muzzle_transform(w, &muzzle, &orientation)) return false;
  vector3 point;
  float leeway = HUMAN_LEEWAY;
  if (!ai_aim_point(a, &point, target, nullptr, &leeway, false)) return false;
  const vector3 to = point - muzzle;
  const float d2 = vector3_length_squared(to);
  // The muzzle is exactly on the aim point; leaving here also avoids dividing by zero below.
  if (d2 <= 0.0f) return true;
  const float c = vector3_dot(orientation.forward, to * (1.0f / std::sqrt(d2)));
  const float limit = turret_weapon                      ? AI_AIM_COS_TURRET
                      : a->npc->ai_marks.facing_mode > 1 ? AI_AIM_COS_HAND_TURNING
                                                         : AI_AIM_COS_HAND;
  if (c >= limit) return true;
  // Must come before the last test, which squares the cosine and would treat a weapon pointing
  // directly away like one pointing at the target.
  if (c <= 0.0f) return false;
  // One minus the squared cosine is the squared sine, so this is the squared distance by which the
  // line of fire passes the point. With a cosine of 0.9998 and a distance of 20 it is 0.16, within
  // the human leeway of 0.25; at distance 40 it is 0.64 and fails.
  return (1.0f - c * c) * d2 <= leeway;
}

bool ai_aim_on_target(const ai_awareness* a, const object* target, bool check_range) {
  if (!a || !a->npc) return false;
  auto* self = const_cast<ai_awareness*>(a);
  return ai_aim_on_target_with(self, const_cast<object*>(target), ai_npc_fired_weapon(a->npc), check_range);
}

// Traces a shot from one of three places. With neither start nor stance it leaves from the
// weapon's muzzle; with a stance only, from the character's own position; with a start, from
// there. The last two are raised by the stance's height, and a stance of -1 with a start means the
// current posture.
bool ai_test_fire(ai_awareness* a, object* target, const vector3* start, int stance) {
  if (!a || !a->npc || !target) return false;
  human* n = a->npc;
  weapon* w = weapon_from_object(ai_npc_fired_weapon(n));
  vector3 s;
  if (stance == -1 && !start) {
    matrix33 orientation;
    if (!w || !weapon_get_muzzle_transform(w, &s, &orientation)) return false;
    // Starts the shot 0.75 behind the muzzle, so an obstacle that the muzzle already pokes into is
    // still in its path.
    s -= orientation.forward * MUZZLE_DRAWBACK;
  } else {
    if (stance == -1) stance = n->posture;
    if (!start) {
      // The bar applies only to tests from the character's own position; an explicit start or the
      // muzzle path ignores it.
      if (n->ai_marks.flags & HUMAN_AI_TEST_FIRE_BARRED) return false;
      s = n->position;
    } else {
      s = *start;
    }
    // Guards the STANCE_RAISE lookup, for a stance taken from the posture as well as one passed
    // in.
    if (stance < 0 || stance > 2) return false;
    s.y += STANCE_RAISE[stance];
  }
  vector3 end;
  // Aims at the eyes, so a human target that is not aimed at through a vehicle still needs an
  // awareness entry, but its real and not its remembered position is used.
  if (!ai_aim_point(a, &end, target, nullptr, nullptr, true)) return false;
  shot_record shot;
  weapon_shot_record_init(s, end, &shot, w ? w->winfo : nullptr);
  // A false result from weapon_fire counts as a clear shot. Otherwise the struck object decides.
  if (!weapon_fire(n, &shot, false, 0.0f)) return true;
  object* struck = object_from_handle(shot.hit_object);
  if (human* t = human_object(target)) return struck && object_is_held_by_human(struck, t);
  return struck == target;
}

bool ai_npc_eye_line_clear(human* n, object* other) {
  if (!n || !other) return false;
  // An object that isn't human has no eye point here, so the line goes to its position.
  vector3 eye, to = other->position;
  human_get_eye_point(n, &eye);
  if (human* h = human_object(other)) human_get_eye_point(h, &to);
  const float drop = eye.y - to.y;
  // Refuses steep looks downwards: 10 lower and 5 away gives 0.5, under the limit. Looking up has
  // no such limit, and the test for a positive drop also keeps the division valid.
  if (drop > 0.0f && std::sqrt(dist_xz_sq(eye, to)) / drop < STEEP_RATIO) return false;
  return clear_between(n, other, eye, to);
}

bool ai_eye_line_clear(const ai_awareness* a, const object* o) {
  return a && ai_npc_eye_line_clear(a->npc, const_cast<object*>(o));
}

// Sorts a finished shot by a chain of tests in which the first match wins: the object struck, then
// who answers for it, then closeness of the impact, then the direction of the shot, then how far
// it got.
int ai_classify_shot(ai_awareness* a, object* target, const ai_shot_info& shot, int mode) {
  if (!a || !a->npc || !target) return AI_SHOT_MISSED;
  object* struck = object_from_handle(shot.struck);
  human* t = human_object(target);
  if (struck && (struck == target || (t && object_is_held_by_human(struck, t)))) return AI_SHOT_HIT_TARGET;
  if (human* g = answering_human(struck)) {
    // Hitting some other enemy also counts as a success, even if it was not the chosen target.
    if (objects_are_hostile(g, a->npc)) return AI_SHOT_HIT_ENEMY;
    if (struck == g && mode == 0 && objects_are_allied(g, a->npc)) ai_say(a->npc, "com_ally_fire_make_hit");
    // Set for anyone who answers and isn't hostile, neutrals included. The voice line above is
    // narrower: mode 0, an ally, and the person struck directly rather than through a vehicle or
    // turret.
    a->npc->ai_marks.flags |= HUMAN_AI_SHOT_BLOCKED_BY_FRIEND;
    return AI_SHOT_BLOCKED;
  }
  vector3 lo, hi;
  target->get_world_bbox(&lo, &hi);
  const vector3 centre = (lo + hi) * 0.5f;
  float half_h = (hi.y - lo.y) * 0.5f;
  // Half the horizontal diagonal of the box, so the target is treated as an upright cylinder that
  // encloses it. An impact within 0.5 of that cylinder counts as a hit on an enemy.
  float half_r = std::sqrt(dist_xz_sq(hi, lo)) * 0.5f;
  if (std::fabs(shot.impact.y - centre.y) <= half_h + 0.5f &&
      std::sqrt(dist_xz_sq(shot.impact, centre)) <= half_r + 0.5f)
    return AI_SHOT_HIT_ENEMY;
  const float length = vector3_distance(shot.origin, centre);
  vector3 direction = shot.impact - shot.origin;
  vector3_normalize_safe(direction);
  // The point the shot would have reached at the target's distance if nothing had stopped it. This
  // separates a badly aimed shot from a well aimed one that was stopped early.
  const vector3 q = shot.origin + direction * length;
  if (mode != 1) {
    if (mode == 2) {
      // Mode 2 widens the cylinder by 2 in height and radius; mode 1 skips this direction test
      // altogether. The wider radius also carries over into the final distance test.
      half_h += 2.0f;
      half_r += 2.0f;
    }
    if (std::fabs(q.y - centre.y) > half_h || std::sqrt(dist_xz_sq(q, centre)) > half_r) return AI_SHOT_MISSED;
  }
  if (shot.piece >= 0 && struck && struck->type == OBJECT_TYPE_MOVER &&
      struck->subtype == OBJECT_SUBTYPE_BUILDING_MOVER && ai_mover_piece_flag_test(struck, shot.piece))
    return mode == 0 ? AI_SHOT_MISSED : AI_SHOT_HIT_ENEMY;
  const float d = vector3_distance(shot.origin, shot.impact);
  // Stopped within the first fifth of the way, or within 2 if that is more: for a target 30 away,
  // an impact closer than 6 is blocked.
  if (d < std::max(0.2f * length, 2.0f)) return AI_SHOT_BLOCKED;
  // With a radius of 0.7 and a target 30 away, an impact at 20 falls 10 short and is a miss, while
  // one at 28 is near. An impact beyond the target makes the difference negative and so also
  // counts as near.
  if (length - d >= half_r + 2.0f) return AI_SHOT_MISSED;
  return AI_SHOT_NEAR;
}

// Stricter than ai_shot_confirmed: the character must operate a turret or be in one of the two
// aiming look states, and a near result is not enough.
bool ai_aim_confirmed(ai_awareness* a) {
  if (!a || !a->npc) return false;
  const int state = a->look.look_state;
  const bool aiming =
      human_get_operated_turret(a->npc) || state == AI_LOOK_FACT_AIMING || state == AI_LOOK_OBJECT_AIMING;
  return aiming && (a->look.look_flags & AI_LOOK_FLAG_ON_TARGET) && shot_result_head(a, SHOT_RESULT_HIT);
}

bool ai_shot_confirmed(ai_awareness* a) {
  return a && a->npc && (a->look.look_flags & AI_LOOK_FLAG_ON_TARGET) && shot_result_head(a, SHOT_RESULT_NEAR);
}

// Separates the height gap from horizontal distance and limits each on its own. A human is
// measured to its position, another object to the nearest part of its box. Only the attack's
// maximum range is tested, not a minimum.
bool ai_melee_in_reach(ai_awareness* a, object* target, const vector3* from, const ai_melee_attack& attack) {
  if (!a || !a->npc || !target) return false;
  const vector3 f = from ? *from : a->npc->position;
  float gap, d2;
  if (human_object(target)) {
    gap = std::fabs(target->position.y - f.y);
    d2 = dist_xz_sq(f, target->position);
  } else {
    vector3 lo, hi;
    target->get_local_bbox(&lo, &hi);
    const vector3 rel = f - target->position;
    const matrix33& m = target->orientation;
    // Dot products with the object's axes bring the point into its own frame, where the box is
    // axis-aligned even if the object is turned.
    const vector3 local{vector3_dot(rel, m.right), vector3_dot(rel, m.up), vector3_dot(rel, m.forward)};
    gap = local.y > hi.y ? local.y - hi.y : (local.y < lo.y ? lo.y - local.y : 0.0f);
    // Distance outside the box along one axis, or 0 inside its extent. For a box from -1 to 1 a
    // local x of 3 gives 2.
    const float dx = std::max({lo.x - local.x, 0.0f, local.x - hi.x});
    const float dz = std::max({lo.z - local.z, 0.0f, local.z - hi.z});
    d2 = dx * dx + dz * dz;
  }
  return gap <= MELEE_GAP && d2 <= attack.max_range * attack.max_range;
}

void ai_melee_consider_attack(ai_melee_candidates* c, const human_melee_combat_move_data* attack, float distance,
                              bool ignore_range) {
  if (!c || !attack) return;
  // With ignore_range an attack that is too short still becomes a regular candidate; the minimum
  // distance is checked in either case.
  if (!ignore_range && distance > attack->max_attack_distance) return;
  if (distance >= attack->min_attack_distance) {
    // When the list is full, further attacks are dropped silently.
    if (c->count < AI_MELEE_CANDIDATES_MAX) c->list[c->count++] = attack;
    return;
  }
  const human_melee_combat_move_data* f = c->fallback;
  // Attacks that need more room than there is compete for one fallback: the smallest minimum
  // distance wins, then the smaller maximum. At distance 0.5, an attack starting at 0.8 beats one
  // starting at 1.0.
  if (!f || attack->min_attack_distance < f->min_attack_distance ||
      (attack->min_attack_distance == f->min_attack_distance && attack->max_attack_distance < f->max_attack_distance))
    c->fallback = attack;
}

// Collects the weapon's usable melee moves and picks one at random. Without a weapon argument the
// one in hand is used. The result may be null, so callers must check it.
const human_melee_combat_move_data* ai_pick_melee_attack(ai_awareness* a, const weapon_info* w, object* target,
                                                         bool ignore_range) {
  if (!a || !a->npc || !target) return nullptr;
  human* n = a->npc;
  if (!w) w = info_of(human_get_weapon(n));
  if (!w) return nullptr;
  float distance;
  float gap;
  if (human_object(target)) {
    distance = std::sqrt(dist_xz_sq(n->position, target->position));
    gap = std::fabs(target->position.y - n->position.y);
  } else {
    distance = std::sqrt(object_box_distance_squared(n->position, target));
    vector3 lo, hi;
    target->get_world_bbox(&lo, &hi);
    const float y = n->position.y;
    // Zero while the character's height lies between the bottom and top of the box, so a tall
    // object isn't rejected because its origin is far above or below.
    gap = y > hi.y ? y - hi.y : (y < lo.y ? lo.y - y : 0.0f);
  }
  if (!ignore_range && gap > MELEE_GAP) return nullptr;
  ai_melee_candidates c;
  for (int i = 0; i < 3; ++i)
    if (w->melee_moves[i] >= 0)
      ai_melee_consider_attack(&c, human_find_melee_attack(n, w->melee_moves[i]), distance, ignore_range);
  // missing: the raider's vault attack (with the checks' navigation-mesh ground test); it is never
  // a candidate.
  if (c.count == 0) return c.fallback;
  // Null if no attack was considered at all; otherwise the one that comes closest to fitting at
  // this short distance.
  if (c.count == 1) return c.list[0];
  return c.list[random_int_range(0, c.count - 1)];
}

// Judges whether s is aiming at n by following the aim line out to n's distance and seeing how
// close it passes to n's centre. The line comes from the best source available for the kind of
// shooter: muzzle, look point, or eye to eye.
bool ai_human_aims_at(human* s, human* n, vector3* out) {
  if (!s || !n) return false;
  object* held = ai_npc_fired_weapon(s);
  weapon* w = weapon_from_object(held);
  if (!w || !w->winfo || w->winfo->ammo_type == AMMO_THROWN || w->winfo->ammo_type == AMMO_MELEE) return false;
  vector3 origin, direction;
  matrix33 orientation;
  if (w->turret != OBJECT_HANDLE_NONE) {
    if (!weapon_get_muzzle_transform(w, &origin, &orientation)) return false;
    direction = orientation.forward;
  } else {
    // For hand weapons a running action timer is required; a turret operator is judged without it.
    if (!human_action_timer_running(s)) return false;
    if (s->is_player) {
      if (!weapon_get_muzzle_transform(w, &origin, &orientation)) return false;
      direction = s->look_point - origin;
    } else if (pose_from_rig(s)) {
      if (!weapon_get_muzzle_transform(w, &origin, &orientation)) return false;
      direction = orientation.forward;
    } else {
      // Without a rig the weapon's direction isn't used, so the line towards the human that s has
      // as its target stands in for it.
      human* aimed = human_from_handle(s->status.target);
      if (!aimed) return false;
      vector3 eye;
      human_get_eye_point(s, &origin);
      human_get_eye_point(aimed, &eye);
      direction = eye - origin;
    }
    vector3_normalize_safe(direction);
  }
  // A direction can be zero, for example when the look point equals the muzzle; that gives no line
  // to follow.
  if (vector3_is_zero(direction)) return false;
  vector3 c;
  human_get_center_point(n, &c);
  const float k = vector3_distance(origin, c);
  if (k > w->winfo->max_engagement_distance) return false;
  // Because the allowed miss is a fixed size, the angle narrows with distance: 0.1 radians to the
  // side is about 1 off at distance 10 and passes, but about 3 off at distance 30 and fails.
  const vector3 q = origin + direction * k;
  // Written before the final test, so the caller can receive the point even when the answer is
  // false; the earlier failures leave it untouched.
  if (out) *out = q;
  return std::fabs(q.y - c.y) <= AIMS_AT_HEIGHT && dist_xz_sq(q, c) <= AIMS_AT_RANGE_SQ;
}

// Having n as target is enough, whatever the weapon or direction. The aim line is examined only
// for an armed player, so another character that happens to point at n does not count.
bool ai_threatened_by(human* h, human* n) {
  if (!h || !n) return false;
  if (h->status.target == n->handle) return true;
  return h->is_player && human_get_weapon(h) && ai_human_aims_at(h, n, nullptr);
}

bool ai_human_threatens(const ai_awareness* a, const human* h) {
  return a && ai_threatened_by(const_cast<human*>(h), a->npc);
}

// Gives a unit direction in the horizontal plane from the character towards its aim point, only
// while it is in an aiming look state. The output is written on success alone.
bool ai_npc_aim_direction(human* n, vector3* out) {
  ai_awareness* a = ai_awareness_of(n);
  if (!a || !out) return false;
  const int state = a->look.look_state;
  if (state != AI_LOOK_OBJECT_AIMING && state != AI_LOOK_FACT_AIMING) return false;
  object* target = ai_awareness_current_target(a);
  vector3 point;
  if (!target || !ai_aim_point(a, &point, target, nullptr, nullptr, false)) return false;
  vector3 d = point - n->position;
  d.y = 0.0f;
  // A point directly above or below leaves no horizontal direction, so the call fails rather than
  // returning a zero vector.
  if (vector3_normalize_xz_safe_length(d) <= 0.0f) return false;
  *out = d;
  return true;
}
