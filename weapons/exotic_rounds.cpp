/*
 * Decides what a blade, a slug, a nano round or a repair charge does when it touches something.
 * The blades take the longest path: blade_impact filters by the spent flag and the speed, hands
 * the hit to a handler for humans or one for other objects, and discards the round unless the
 * handler says that it stays. Damage follows from the squared speed of the round's body, so that
 * is read before anything slows the body down. Impact effects and decals go through the hit
 * processing hooks with a shot record filled in here.
 */
#include "weapons/exotic_rounds.h"

#include <cmath>

#include "app/match_state.h"
#include "app/upgrades.h"
#include "base/math_scalar.h"
#include "characters/character_tweaks.h"
#include "characters/human.h"
#include "characters/human_damage.h"
#include "characters/human_equipment.h"
#include "characters/human_impacts.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/teams.h"
#include "destruction/destruction_queue.h"
#include "physics/contact_record.h"
#include "physics/rigid_body.h"
#include "weapons/hit_processing.h"
#include "weapons/item_table.h"
#include "weapons/projectile.h"
#include "weapons/projectile_detonation.h"
#include "weapons/projectile_stick.h"
#include "weapons/utility_weapons.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "weapons/weapon_tweaks.h"
#include "world/object_attach.h"
#include "world/world.h"

namespace {

constexpr blade_class_values GRINDER{1.0f, 0.6f, 30.0f};
constexpr blade_class_values HARPOON{0.2f, 0.85f, 15.0f};
constexpr int HEAD_BONE = 5;
constexpr int LEG_BONES[] = {6, 7};
constexpr int32_t DETONATE_AFTER_MS = 50;
constexpr float HARPOON_SURFACE_OFFSET = 0.25f;
constexpr float HIT_REACTION_MAX = 100.0f;
constexpr float HIT_SHAPE_MARGIN = 0.05f;
constexpr float BLADE_SLOWDOWN = 0.3f;
constexpr float SLUG_PUSH = 0.2f;
constexpr int HIT_KIND_PLAIN = 0;
constexpr int HIT_KIND_BULLET = 3;
constexpr uint8_t OBJECT_TYPE_VEHICLE_ID = 3;
constexpr uint8_t OBJECT_TYPE_ZONE_ID = 19;
constexpr uint8_t MOVER_SUBTYPE_GENERAL = 0;
constexpr uint8_t WEAPON_SUBTYPE = 7;
constexpr uint32_t REPAIR_FILTER = 0x60016;
constexpr uint8_t FLAGS_C_HIDDEN = 0x80;

bool multiplayer() { return weapon_services_table_get().is_multiplayer() || multi_match_active(); }
bool is_class(const projectile* p, int weapon_class) { return p->winfo && p->winfo->weapon_class == weapon_class; }
bool harpoon(const projectile* p) { return is_class(p, WEAPON_CLASS_HARPOON); }
bool grinder_upgrade(const projectile* p) {
  return is_class(p, WEAPON_CLASS_GRINDER) && player_upgrade_enabled("grinder_faster");
}
void destroy(projectile* p) {
  if (!p->is_being_destroyed()) object_destroy(p, &world_main(), false);
}

// Left squared because the damage thresholds of the weapon row are compared with it directly, so
// they are squared speeds too. The round must have a body; the impact functions test for that
// first.
float speed_squared(const projectile* p) { return vector3_length_squared(physkit_body_get_linear_velocity(p->body)); }

float category_damage(const weapon_damage& d, int category) {
  switch (category) {
    case WEAPON_DAMAGE_PLAYER: return d.player;
    case WEAPON_DAMAGE_VEHICLE: return d.vehicle;
    case WEAPON_DAMAGE_PLAYER_VEHICLE: return d.player_vehicle;
    default: return d.npc;
  }
}

// An item counts as hit only when it is a weapon or may explode.
bool item_counts(object* o) {
  item* it = item_from_object(o);
  return it && (o->subtype == WEAPON_SUBTYPE || (it->damage_flags & ITEM_DAMAGE_CAN_EXPLODE));
}

bool allied_without_friendly_fire(object* owner, object* o) {
  // MINIMAL: the multiplayer modes subsystem: the modes' friendly-fire rule; a match counts every
  // team mode as one without friendly fire.
  return multiplayer() && owner && objects_are_friendly(owner, o);
}

// The harpoon's or blade's multiplier of a hit on a bone.
float bone_multiplier(const projectile* p, int bone) {
  // A match takes the head multiplier from the tweaks, otherwise the weapon row's own applies. Leg
  // hits are scaled only in a match; elsewhere they count like the body, 1.0.
  if (bone == HEAD_BONE)
    return multiplayer() ? g_weapon_tweaks.mp_head_damage_multiplier : p->winfo->headshot_multiplier;
  for (int leg : LEG_BONES)
    if (bone == leg && multiplayer()) return g_character_tweaks.mp_leg_damage_multiplier;
  return 1.0f;
}

void light_at(projectile* p, const vector3&) {
  const int32_t row = p->winfo->attached_effects[1];
  // A negative row means that the weapon has no such effect; effect_light then keeps the handle it
  // had.
  if (row >= 0) p->effect_light = weapon_services_table_get().effect_create(p->handle, row, -1, false);
}

constexpr float IMPACT_STRENGTH_FULL = -1.0f;  // the impact effects' full strength

// The impact effect of a special round's hit (and, for a struck human, its bullet-hole decal)
// through the hit processing's effects: a hit of the round's weapon at the point, facing the
// direction, of the material.
void impact_feedback(projectile* p, object* o, const vector3& point, const vector3& direction, uint8_t material,
                     int key, float strength, bool decal) {
  if (!o) return;
  shot_record hit;
  hit.start = point - direction;
  hit.end = point;
  hit.hit_object = o->handle;
  hit.hit_point = point;
  hit.hit_normal = direction;
  hit.piece_key = key;
  hit.info = p->winfo;
  hit.surface_material = hit.effect_material = material;
  hit_processing_hooks& hooks = hit_processing_hooks_get();
  hooks.impact_effect(o, hit, strength);
  if (decal) hooks.bullet_decal(hit, o, object_from_handle(p->owner), strength);
}

// The reversed direction of the round's flight (its body's velocity), up for a round at rest.
vector3 against_flight(const projectile* p) {
  const vector3 v = physkit_body_get_linear_velocity(p->body);
  const float length = vector3_length(v);
  return length > 1e-6f ? v * (-1.0f / length) : vector3{0.0f, 1.0f, 0.0f};
}

uint8_t effect_material_of(object* o) { return o->get_hit_material_2(0, 0, BODY_NONE); }

// A round that struck the local player pushes its camera from the round's owner (from the round
// without one); true when the struck human is the local player.
bool push_local_camera(const projectile* p, const human* h, float damage) {
  if (h->handle != weapon_services_table_get().local_player()) return false;
  const object* owner = object_from_handle(p->owner);
  utility_weapon_services_get().push_camera_by_damage(owner ? owner->position : p->position, damage);
  return true;
}

// The blade in a human. True when it stays (it is not discarded at the end).
bool blade_in_human(projectile* p, human* h, float s2, const vector3& point, int sub_key) {
  object* owner = object_from_handle(p->owner);
  // An upgraded grinder explodes on a human before shields or friendship are looked at. The spent
  // mark set by blade_impact is taken back first, so the round goes into the detonation unspent.
  if (grinder_upgrade(p)) {
    p->spent = 0;
    projectile_detonate(p, nullptr, nullptr, nullptr);
    return true;
  }
  // Neither case does damage. The false makes blade_impact discard a harpoon, while a grinder
  // blade is left in the world.
  if (human_shield_faces_point(h, p->position, false) || allied_without_friendly_fire(owner, h)) return false;
  // missing: the characters' shape-key map; a human's sub key is its bone.
  const int bone = sub_key;
  const float damage = exotic_round_damage(p, h, s2) * bone_multiplier(p, bone);
  human* attacker = owner && owner->type == OBJECT_TYPE_HUMAN ? human_of(owner) : nullptr;
  human_apply_damage(h, attacker, damage, HIT_KIND_PLAIN, p->winfo, p, true, false);
  const bool local = push_local_camera(p, h, damage);
  // Outside a match a blade that hit the local player ends here: the damage and the camera push
  // are done, but there is no pinning, no reaction and no impact effect.
  if (local && !multiplayer()) return false;
  // Without a bone (-1) the blade's own position serves as the reference point; otherwise the
  // bone's position replaces it.
  vector3 at = p->position;
  if (sub_key != -1) {
    matrix33 unused;
    h->get_tag_transform(sub_key, &at, &unused, nullptr, nullptr);
  }
  // Ragdolled humans and those in vehicles have taken the damage, but are neither pinned nor made
  // to react.
  if (!human_is_ragdolled(h) && !human_get_vehicle(h)) {
    const vector3 d = point - at;
    const float length = vector3_length(d);
    const vector3 dir = length > 1e-6f ? d * (1.0f / length) : vector3{0.0f, 0.0f, 1.0f};
    const blade_class_values& v = blade_values(p);
    // Asked after the damage, so a human killed by this very hit is pinned like one who was dead
    // before. The ragdoll push reads the blade's velocity and therefore comes before the blade is
    // attached and marked as having no body.
    if (h->is_dead()) {
      if (damage > RAGDOLL_DAMAGE && human_enter_ragdoll(h, false, -1))
        human_ragdoll_push(h, physkit_body_get_linear_velocity(p->body) * v.impulse_factor);
      // The blade is placed a fixed distance from the bone, on the side of the impact point,
      // before it is attached to that bone.
      p->position = at + dir * BLADE_PIN_DISTANCE;
      object_attach_to_tag(h, p, sub_key, -1, true, true);
      p->pflags |= PROJECTILE_F_NO_BODY;
    } else {
      const int part = human_body_part_at_point(h, p->position, HIT_SHAPE_MARGIN);
      // The strength is capped at 100: an impulse factor of 0.2 gives 20, a factor of 1 or more
      // gives 100. When no body part is found near the blade, part 0 reacts.
      human_play_hit_reaction(h, dir,
                              static_cast<int>(std::fmin(v.impulse_factor * HIT_REACTION_MAX, HIT_REACTION_MAX)),
                              part < 0 ? 0 : part);
      // A living human does not hold the blade, which flies on at 30 percent of its speed. The
      // damage and the effect strength use s2, measured before this.
      physkit_body_set_linear_velocity(p->body, physkit_body_get_linear_velocity(p->body) * BLADE_SLOWDOWN);
    }
  }
  if (projectile_authority()) {
    impact_feedback(p, h, p->position, against_flight(p), effect_material_of(h), sub_key, std::sqrt(s2), true);
    light_at(p, at);
  }
  return true;
}

// The strongest point of a contact (the largest separating speed).
const contact_point& strongest(const contact_record& c) {
  int best = 0;
  // The count may be larger than the number of points the record stores, hence both bounds. The
  // sign of the speed is ignored, and on a tie the earlier point wins.
  for (int i = 1; i < c.point_count && i < CONTACT_RECORD_POINTS; ++i)
    if (std::fabs(c.points[i].separating_speed) > std::fabs(c.points[best].separating_speed)) best = i;
  return c.points[best];
}

// Movers and the items that count take a fixed damage. Vehicles take damage by the round's speed,
// cut to a whole number, so 37.9 becomes 37. Other types take none.
void structure_damage(projectile* p, object* o, const contact_point& point, int sub_key, float s2) {
  if (!projectile_authority()) return;
  if (o->type == OBJECT_TYPE_MOVER || item_counts(o)) {
    o->take_hit(p->owner, BLADE_STRUCTURE_DAMAGE, &point.position, &point.normal, p->owner, HIT_KIND_BULLET, sub_key);
  } else if (o->type == OBJECT_TYPE_VEHICLE_ID) {
    const float damage = std::trunc(exotic_round_damage(p, o, s2));
    o->take_hit(p->owner, damage, &point.position, &point.normal, p->owner, HIT_KIND_BULLET, sub_key);
  }
}

bool may_stick_in(object* o) {
  if (o->type == OBJECT_TYPE_ITEM) return item_counts(o);
  // missing: the general movers' mesh flag that takes blades; none takes them.
  return !(o->type == OBJECT_TYPE_MOVER && o->subtype == MOVER_SUBTYPE_GENERAL);
}

// The blade against anything but a human. True when it stays.
bool blade_in_object(projectile* p, const contact_record& c, object* o, float s2) {
  // Once older than 50 ms an upgraded grinder explodes on contact. A younger one loses its
  // detonate timer and goes on like a plain blade, except that it explodes further down where that
  // one would stick. With the spent mark cleared, its next contact counts again.
  if (grinder_upgrade(p)) {
    p->spent = 0;
    if (projectile_age_ms(p) > DETONATE_AFTER_MS) {
      projectile_detonate_at_contact(p, o, c);
      return true;
    }
    p->detonate_timer = timestamp();
  }
  const contact_point& point = strongest(c);
  uint8_t effect = 0, surface = 0;
  int sub_key = -1;
  projectile_contact_side(c, p, &effect, &surface, &sub_key);
  const float speed = std::fabs(point.separating_speed);
  // Slower contacts show no effect and no light, but the structure damage below is still done. A
  // harpoon's effect is moved out of the surface along the normal.
  if (speed > SPECIAL_ROUND_EFFECT_SPEED) {
    const vector3 at = point.position + (harpoon(p) ? point.normal * HARPOON_SURFACE_OFFSET : vector3{});
    impact_feedback(p, o, at, point.normal, effect, sub_key, speed, false);
    light_at(p, at);
  }
  // The cosine between the contact normal and the blade's up axis, sign ignored: 1 when they are
  // parallel, 0 at right angles. To stick it must be under the class's limit; a limit of 0.6 asks
  // for more than about 53 degrees between the two.
  const float c_up = std::fabs(vector3_dot(point.normal, p->orientation.up));
  structure_damage(p, o, point, sub_key, s2);
  const blade_class_values& v = blade_values(p);
  if (!(c_up < v.stick_limit && speed > v.stick_speed && may_stick_in(o))) return false;
  if (is_class(p, WEAPON_CLASS_GRINDER) && o->type == OBJECT_TYPE_ZONE_ID) return false;
  if (grinder_upgrade(p)) {
    p->spent = 0;
    projectile_detonate_at_contact(p, o, c);
    return true;
  }
  // Copied, because projectile_stick gets the orientation by address while it works on the
  // projectile itself. Its result decides whether the blade stays or is discarded.
  const matrix33 own = p->orientation;
  return projectile_stick(p, c, o, 0.0f, &own);
}

}  // namespace

const blade_class_values& blade_values(const projectile* p) { return harpoon(p) ? HARPOON : GRINDER; }

// The squared speed, not the distance flown, picks the place between near and far damage. With
// thresholds of 100 and 400 and damages of 20 and 80, an s2 of 250 lies halfway and gives 50.
float exotic_round_damage(const projectile* p, object* target, float s2) {
  const int category = weapon_damage_category(target);
  const weapon_info* w = p->winfo;
  return float_remap(s2, w->near_damage.threshold, w->far_damage.threshold, category_damage(w->near_damage, category),
                     category_damage(w->far_damage, category), true);
}

void blade_impact(projectile* p, const contact_record* c, object* o, const vector3& point, int sub_key) {
  if (!p || !p->winfo || p->body == BODY_NONE || projectile_is_stuck(p)) return;
  projectile_stop_effects(p, true, true);
  // An earlier contact has used the blade up: a harpoon is removed at the next one, a grinder
  // blade stays but does nothing more.
  if (p->spent) {
    if (harpoon(p)) destroy(p);
    return;
  }
  // Marked before the outcome is known, so later contacts find the blade spent even if it did no
  // damage. Only the upgraded grinder's branches take the mark back.
  p->spent = 1;
  float s2 = speed_squared(p);
  const float near = p->winfo->near_damage.threshold;
  // Below the near threshold a harpoon is discarded, while an upgraded grinder goes on regardless.
  // A plain grinder goes on only if its body is completely still and its launch speed was high
  // enough; the launch speed then also sets the damage.
  if (s2 < near) {
    if (harpoon(p)) {
      blade_discard(p);
      return;
    }
    if (!grinder_upgrade(p)) {
      if (s2 != 0.0f) return;
      s2 = vector3_length_squared(p->launch_velocity);
      if (s2 < near) return;
    }
  }
  if (o && o->type == OBJECT_TYPE_ITEM && !item_counts(o)) {
    blade_discard(p);
    return;
  }
  bool stays = false;
  if (o && o->type == OBJECT_TYPE_HUMAN) {
    human* h = human_of(o);
    stays = h && blade_in_human(p, h, s2, point, sub_key);
  } else if (o && c) {
    // Anything but a human needs a contact record, since the normal and the struck side are read
    // from it. Without one the blade is left as it is, not even discarded.
    stays = blade_in_object(p, *c, o, s2);
  } else if (!c) {
    return;
  }
  // The handlers may have detonated the round or stuck it somewhere, so its destruction and its
  // body are checked again before the body is touched.
  if (p->is_being_destroyed()) return;
  if (p->body != BODY_NONE) physkit_entity_clear_ignore_object(p->body);
  if (!stays) blade_discard(p);
}

// Only a harpoon is removed. A grinder blade stays in the world after the same call, so callers
// need not tell the two apart.
void blade_discard(projectile* p) {
  if (p && harpoon(p)) destroy(p);
}

void blade_deflect(object* shield, const contact_record& c, projectile* p) {
  if (!shield || !p || c.point_count <= 0 || p->body == BODY_NONE || !(is_class(p, WEAPON_CLASS_GRINDER) || harpoon(p)))
    return;
  vector3 v = physkit_body_get_linear_velocity(p->body);
  // The effect comes before the deflection, because against_flight reads the velocity that the
  // lines below change.
  impact_feedback(p, shield, c.points[0].position, against_flight(p), effect_material_of(shield), -1,
                  IMPACT_STRENGTH_FULL, false);
  item* it = item_from_object(shield);
  const bool virtual_shield = it && it->info && (it->info->item_flags & ITEM_INFO_IS_VIRTUAL_SHIELD);
  // A virtual shield faces along its up axis, other shields along their forward axis.
  vector3 a = virtual_shield ? shield->orientation.up : shield->orientation.forward;
  const float length = vector3_length(a);
  if (length < 1e-6f) return;
  a = a * (1.0f / length);
  const float along = vector3_dot(v, a);
  // Only a blade moving into the face is turned back; one already leaving keeps its velocity. With
  // -10 along the axis, a factor of 2 would give +10, and the sideways part stays as it was.
  if (along < 0.0f) {
    v -= a * (BLADE_DEFLECT_FACTOR * along);
    physkit_body_set_linear_velocity(p->body, v);
  }
  // A blade that has got behind the shield's plane is mirrored to the front: 0.1 behind becomes
  // 0.1 in front. Otherwise it would fly on from the wrong side.
  const float behind = vector3_dot(a, p->position - shield->position);
  if (behind < 0.0f) p->set_transform(p->position - a * (2.0f * behind), p->orientation, true);
}

// A slug has no spent mark: each contact counts as long as the squared speed reaches the near
// threshold. Items are ignored altogether.
void mass_driver_impact(projectile* p, object* o, const contact_record* c) {
  if (!p || !p->winfo || p->body == BODY_NONE || (o && o->type == OBJECT_TYPE_ITEM)) return;
  const float s2 = speed_squared(p);
  if (s2 < p->winfo->near_damage.threshold) return;
  if (!o || o->type != OBJECT_TYPE_HUMAN) {
    if (!c || !o) return;
    const contact_point& point = strongest(*c);
    if (std::fabs(point.separating_speed) > SPECIAL_ROUND_EFFECT_SPEED) {
      uint8_t effect = 0, surface = 0;
      int sub_key = -1;
      projectile_contact_side(*c, p, &effect, &surface, &sub_key);
      impact_feedback(p, o, point.position, point.normal, effect, sub_key, IMPACT_STRENGTH_FULL, false);
    }
    // The effect above is shown with or without authority, the damage is not. Vehicles and movers
    // each take a fixed amount, whatever the slug's speed.
    if (!projectile_authority()) return;
    // missing: the hit indicator of a local player sitting in the struck vehicle; this hit raises
    // none.
    if (o->type == OBJECT_TYPE_VEHICLE_ID)
      o->take_hit(p->owner, SLUG_VEHICLE_DAMAGE, &point.position, &point.normal, p->owner, HIT_KIND_BULLET, -1);
    else if (o->type == OBJECT_TYPE_MOVER)
      o->take_hit(p->owner, SLUG_MOVER_DAMAGE, &point.position, &point.normal, p->owner, HIT_KIND_BULLET, -1);
    return;
  }
  object* owner = object_from_handle(p->owner);
  human* h = human_of(o);
  if (!h || allied_without_friendly_fire(owner, o)) return;
  const float damage = exotic_round_damage(p, o, s2);
  human* attacker = owner && owner->type == OBJECT_TYPE_HUMAN ? human_of(owner) : nullptr;
  human_apply_damage(h, attacker, damage, HIT_KIND_BULLET, p->winfo, p, true, false);
  push_local_camera(p, h, damage);
  // A slug does not send players into ragdoll here. Others go down above the damage limit and are
  // pushed with a fifth of the slug's velocity.
  if (o->subtype != OBJECT_SUBTYPE_PLAYER && damage > RAGDOLL_DAMAGE && human_enter_ragdoll(h, false, -1))
    human_ragdoll_push(h, physkit_body_get_linear_velocity(p->body) * SLUG_PUSH);
  impact_feedback(p, o, p->position, against_flight(p), effect_material_of(o), -1, IMPACT_STRENGTH_FULL, false);
  // Gives the slug its launch velocity back, so that it passes through people without losing
  // speed. This has to come last, as the push and the effect's direction read the velocity of the
  // impact.
  physkit_body_set_linear_velocity(p->body, p->launch_velocity_copy);
}

void nano_rifle_impact(projectile* p, const contact_record* c, object*) {
  if (!p) return;
  // A delay of 0 makes the round due at once without detonating it here. It is set before the
  // contact is checked, so a round without contact points is due as well; only its effect is left
  // out.
  timestamp_set(p->detonate_timer, 0);
  if (!c || c->point_count <= 0) return;
  uint8_t effect = 0, surface = 0;
  int sub_key = -1;
  object* other = projectile_contact_side(*c, p, &effect, &surface, &sub_key);
  impact_feedback(p, other, c->points[0].position, c->points[0].normal, effect, sub_key, IMPACT_STRENGTH_FULL, false);
}

void repair_charge_impact(projectile* p, const contact_record* c) {
  if (!p || !p->winfo) return;
  if (p->effect_trail != OBJECT_HANDLE_NONE && object_from_handle(p->effect_trail))
    weapon_services_table_get().effect_stop(p->effect_trail);
  p->effect_trail = OBJECT_HANDLE_NONE;
  p->flags_c = static_cast<uint8_t>(p->flags_c & ~FLAGS_C_HIDDEN);
  projectile_set_filter(p, REPAIR_FILTER);
  object* owner = object_from_handle(p->owner);
  // The trail and the filter are dealt with on every landing. The repair itself needs authority, a
  // player as owner, a charge still in flight and a contact point to work from.
  if (!projectile_authority() || !(p->pflags & PROJECTILE_F_IN_FLIGHT) || !object_is_player(owner) || !c ||
      c->point_count <= 0)
    return;
  p->repair_position = c->points[0].position;
  // The first pulse is queued right below. The skip mark makes the next update do nothing but
  // clear it, and the one pulse noted here is what the host still has to give.
  p->repair_skip = 1;
  p->repair_pulses = 1;
  destruction_queue_repair_sphere(p->repair_position, REPAIR_CHARGE_RADIUS,
                                  static_cast<int>(p->winfo->refire_delay * 1000.0f), p->owner);
}

void repair_charge_update(projectile* p) {
  if (!p || p->is_being_destroyed()) return;
  const bool host = multiplayer() && multi_is_host();
  if ((p->pflags & PROJECTILE_F_IN_FLIGHT) || p->repair_skip) {
    p->repair_skip = 0;
    return;
  }
  // A single-player charge has pulsed once on landing; it goes now, as the host's does after its
  // second pulse (it would otherwise keep a projectile record for ever).
  if (!host) {
    destroy(p);
    return;
  }
  if (!object_is_player(object_from_handle(p->owner))) return;
  destruction_queue_repair_sphere(p->repair_position, REPAIR_CHARGE_RADIUS,
                                  static_cast<int>(p->winfo->refire_delay * 1000.0f), p->owner);
  // Landing left one pulse to go, so the pulse just queued is the last and the charge is destroyed
  // with it. The test keeps a count of zero from going negative.
  if (p->repair_pulses > 0) --p->repair_pulses;
  if (p->repair_pulses == 0) destroy(p);
  p->repair_skip = 0;
}

object* projectile_contact_side(const contact_record& c, const projectile* p, uint8_t* effect, uint8_t* surface,
                                int* sub_key) {
  // The projectile can be on either side of the contact, so the partner's key and body are taken
  // from the opposite side. The first point is used, even where the caller takes position and
  // normal from the strongest one. Without a partner both materials are 0.
  const bool first = c.first == p;
  object* other = first ? c.second : c.first;
  const contact_point& point = c.points[0];
  const uint32_t key = first ? point.second_key : point.first_key;
  const uint32_t body = first ? point.second_body : point.first_body;
  *sub_key = key == CONTACT_KEY_NONE ? -1 : static_cast<int>(key);
  *effect = other ? other->get_hit_material_2(key, -1, body) : 0;
  *surface = other ? other->get_hit_material(key, -1, body) : 0;
  return other;
}
