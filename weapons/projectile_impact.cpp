/*
 * Turns a projectile's touch on something into its outcome: sticking, bouncing, dealing damage,
 * detonating, or nothing at all. A touch arrives as a contact record from the physics or is found
 * by a ray sweep between two points, which fills the same kind of record but leaves the handling
 * to its caller. The handler first drops contacts that don't count, then lets the weapon class
 * act, and last follows the weapon row's flags. In a match the host decides kills and detonations
 * on humans, while a client only stops the effects there.
 */
#include "weapons/projectile_impact.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "app/match_state.h"
#include "camera/camera_shake.h"
#include "characters/human.h"
#include "characters/human_damage.h"
#include "characters/human_equipment.h"
#include "destruction/destruction_queue.h"
#include "destruction/zvk_mover.h"
#include "physics/casts.h"
#include "physics/contact_record.h"
#include "physics/rigid_body.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "weapons/exotic_rounds.h"
#include "weapons/hit_processing.h"
#include "weapons/item_table.h"
#include "weapons/projectile.h"
#include "weapons/projectile_detonation.h"
#include "weapons/projectile_stick.h"
#include "weapons/vehicle_services.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "world/materials.h"
#include "world/world.h"

namespace {

// Compared with the absolute separating speed and exclusive: a contact at 0.5 stays silent, one at
// 0.6 sounds.
constexpr float IMPACT_SOUND_MIN_SPEED = 0.5f;
constexpr uint8_t OBJECT_TYPE_VEHICLE_ID = 3;
constexpr uint8_t OBJECT_TYPE_ZONE_ID = 19;
constexpr uint8_t MOVER_SUBTYPE_GENERAL = 0;
constexpr uint8_t MOVER_SUBTYPE_BUILDING = 1;
constexpr uint32_t SWEEP_RAY_FLAGS = 16;
// Tested with a bitwise and, so either of the two flags is enough.
constexpr uint32_t ATTACH_FLAGS = WEAPON_PROJECTILE_ATTACH_ON_IMPACT | WEAPON_PROJECTILE_ATTACH_TO_GROUND;
constexpr int ARMOURED_PART_LAYER = 47;
constexpr float DIRECT_HIT_DAMAGE = 100000.0f;
constexpr int HIT_KIND_DIRECT = 2;

bool is_human(const object* o) { return o && o->type == OBJECT_TYPE_HUMAN; }
bool is_mover(const object* o, uint8_t subtype) { return o && o->type == OBJECT_TYPE_MOVER && o->subtype == subtype; }
// A projectile without a weapon row has no flags and no class, so both tests answer false for it.
bool has_flag(const projectile* p, uint32_t flag) { return p->winfo && (p->winfo->projectile_flags & flag) != 0; }
bool is_class(const projectile* p, int weapon_class) { return p->winfo && p->winfo->weapon_class == weapon_class; }
bool multiplayer() { return weapon_services_table_get().is_multiplayer() || multi_match_active(); }
bool client() { return multiplayer() && !multi_is_host(); }

// Null when the owner is gone or is not a human, for instance a vehicle.
object* owner_human(const projectile* p) {
  object* o = object_from_handle(p->owner);
  return is_human(o) ? o : nullptr;
}

// Objects a match counts hits on: host-owned ones, building movers and the terrain.
bool counts_online(object* o) {
  return is_mover(o, MOVER_SUBTYPE_BUILDING) || (o && o->type == OBJECT_TYPE_ZONE_ID) ||
         (o && multiplayer_services_get().host_owned(o));
}

// The ray of the line-of-sight test passes the projectile and every human.
bool los_filter(object* obj, void* data) { return obj != data && !is_human(obj); }

// Since humans are filtered out, the human being struck can't block the ray to its own contact
// point; only what stands between does.
bool los_blocked(projectile* p, const vector3& point) {
  static physics_hit_list hits;
  physics_ray_request ray;
  ray.from = p->position;
  ray.to = point;
  ray.filter_info = p->collision_filter;
  ray.filter_callback = los_filter;
  ray.filter_data = p;
  ray.hit_mode = PHYSICS_HIT_CLOSEST;
  return physics_ray_cast(&ray, &hits);
}

// Reads the weapon row unchecked, so the caller must have tested it. In a match the shake needs
// the in-flight flag, which a handled impact clears, so later touches of the same projectile don't
// shake again.
void hit_shake(projectile* p, object* o) {
  if (!o || o->handle != weapon_services_table_get().local_player() || !p->winfo->projectile_hit_camera_shake) return;
  if (multiplayer() && !(p->pflags & PROJECTILE_F_IN_FLIGHT)) return;
  camera_shake_start(p->winfo->projectile_hit_camera_shake, 1.0f);
}

bool shield_item(object* o) {
  item* it = item_from_object(o);
  return it && it->info && (it->info->item_flags & (ITEM_INFO_IS_PERSONAL_SHIELD | ITEM_INFO_IS_VIRTUAL_SHIELD));
}

// A new impact sound starts only once the last one no longer plays (a paused one still counts).
void play_impact_sound(projectile* p, const contact_record& c) {
  const int sound = p->info ? p->info->collision_sound : -1;
  // spare[0] keeps the handle of the last impact sound, which is what lets a rolling projectile
  // avoid stacking sounds.
  if (sound < 0 || audio_services_get().weapon_sound_playing(p->spare[0])) return;
  if (c.point_count <= 0 || std::fabs(c.points[0].separating_speed) <= IMPACT_SOUND_MIN_SPEED) return;
  // A ground-attaching projectile sounds only if it has really stuck, so this must run after the
  // attempt to stick.
  if (has_flag(p, WEAPON_PROJECTILE_ATTACH_TO_GROUND) && !projectile_is_stuck(p)) return;
  p->spare[0] = audio_services_get().weapon_sound_play(sound, c.points[0].position, 1.0f);
}

// Only the authority starts the fuse, and only while no timer is set; a second bounce therefore
// doesn't extend the time.
void grenade_fuse_start(projectile* p) {
  if (projectile_authority() && is_class(p, WEAPON_CLASS_THROWN_GRENADE) && !timestamp_valid(p->detonate_timer))
    timestamp_set(p->detonate_timer, p->winfo->fuse_time);
}

// Grenades and charges fused at zero, and rockets: the contact with something that is not a human.
void contact_rules(projectile* p, object* o, const contact_record& c) {
  const uint32_t f = p->winfo->projectile_flags;
  if (p->winfo->fuse_time == 0) {
    // A copy, so the orientation handed over stays that of the impact even if p's own changes
    // while it is being attached.
    const matrix33 own = p->orientation;
    const matrix33* orientation = (f & WEAPON_PROJECTILE_ATTACH_ORIENT_TO_FLIGHT_PATH) ? &own : nullptr;
    // The attempt to stick is part of the condition: success ends the chain here with nothing more
    // to do, while failure falls through to bouncing and then to detonating.
    if ((f & ATTACH_FLAGS) && projectile_stick(p, c, o, 0.0f, orientation)) {
    } else if (f & WEAPON_PROJECTILE_BOUNCE_ON_IMPACT) {
      projectile_bounce(c, p);
    } else if (f & WEAPON_PROJECTILE_DETONATE_ON_IMPACT) {
      projectile_detonate_at_contact(p, o, c);
    }
  } else if (multiplayer() && multi_is_host() && (f & ATTACH_FLAGS)) {
    // Fused rows attach here only on a match's host; otherwise they go on to the bounce test
    // below.
    projectile_stick(p, c, o, 0.0f, nullptr);
  } else if (f & WEAPON_PROJECTILE_BOUNCE_ON_IMPACT) {
    // The body bounces by itself; a fused grenade's fuse starts at its first bounce.
    grenade_fuse_start(p);
  }
  play_impact_sound(p, c);
}

// A projectile that may hang on a human sticks at the bone its travel meets, unless the human's
// shield covers it.
void stick_to_human(projectile* p, const contact_record* c, object* o) {
  // Sticking needs a real contact, as the point, normal and travel all come from its first point.
  if (!c || !projectile_can_stick_to_human(p, o) || human_shield_faces_point(human_of(o), p->position, false)) return;
  const vector3 travel = c->points[0].first_velocity;
  projectile_stick_to_human(p, o, c->points[0].position, c->points[0].normal, projectile_hit_bone(p, o, travel));
}

// A match host's direct hit on a human kills it before the explosion.
void direct_hit_kill(projectile* p, object* o) {
  human* victim = human_of(o);
  if (!victim) return;
  const bool thermobaric = p->winfo->name && strcasecmp(p->winfo->name, "thermobaric_rockets") == 0;
  // The weapon row's name, compared without regard to case, picks which damage record the kill is
  // reported with.
  const weapon_info* record = weapon_info_find(thermobaric ? "mp_thermobaric_rocket_hit" : "mp_rocket_hit");
  object* owner = object_from_handle(p->owner);
  // The attacker is null when the owner isn't human, but the owner object is still passed
  // separately.
  human_apply_damage(victim, owner_human(p), DIRECT_HIT_DAMAGE, HIT_KIND_DIRECT, record, owner, true, false);
}

// The contact with a human, or one without points.
void human_rules(projectile* p, const contact_record* c, object* o) {
  // A fused row never detonates on touching a human, even with the detonate flag set; at most it
  // sticks.
  if (p->winfo->fuse_time != 0 || !has_flag(p, WEAPON_PROJECTILE_DETONATE_ON_IMPACT)) {
    stick_to_human(p, c, o);
    return;
  }
  if (client()) {
    projectile_stop_effects(p, true, true);
    return;
  }
  // Only the host of a match gets here with multiplayer true, since clients have returned. The
  // other side may also be no human, when the contact came without points.
  if (multiplayer() && is_human(o)) direct_hit_kill(p, o);
  if (c) {
    projectile_detonate(p, &c->points[0].position, &c->points[0].normal, nullptr);
  } else {
    projectile_detonate(p, nullptr, nullptr, nullptr);
  }
}

bool is_glass_material(uint8_t id) {
  const destruction_material* m = material_from_id(id);
  return m && (m->flags & MATERIAL_SHATTER);
}

// Writes a ray hit as a one-point contact with the projectile always first, so the handler needs
// no separate path for sweeps. The separating speed is negative on approach: velocity (0, 0, 30)
// against normal (0, 0, -1) gives -30.
void record_hit(contact_record* out, projectile* p, object* o, const physics_ray_hit& hit) {
  *out = contact_record{};
  out->first = p;
  out->second = o;
  out->point_count = 1;
  contact_point& point = out->points[0];
  point.position = hit.position;
  point.normal = hit.normal;
  point.first_body = p->body;
  point.second_key = hit.shape_key;
  point.second_body = hit.body;
  point.first_velocity = physkit_body_get_point_velocity(p->body, hit.position);
  point.separating_speed = vector3_dot(point.first_velocity, hit.normal);
}

// A vehicle part on the contact's other side whose collision layer is the armour's.
bool armoured_part(object* o, const contact_record& c) {
  if (!o || o->type != OBJECT_TYPE_VEHICLE_ID) return false;
  // The vehicle may be on either side of the record, so the key is taken from its own side. The
  // contact must have at least one point.
  const uint32_t key = c.first == o ? c.points[0].first_key : c.points[0].second_key;
  return weapons_vehicle_services_get().vehicle_part_layer(o, key) == ARMOURED_PART_LAYER;
}

// The humans the sweep passes: the nearest bone the segment meets (humans stand in the world as
// phantoms that rays pass unseen, so the shot's bone test finds them).
object* sweep_human(projectile* p, const vector3& from, const vector3& to, float limit, vector3* point, vector3* normal,
                    int32_t* bone) {
  const world& w = world_main();
  const world_object_list& humans = w.type_lists[OBJECT_TYPE_HUMAN];
  object* best = nullptr;
  for (int i = 0; i < humans.count; ++i) {
    object* h = w.objects[humans.items[i]];
    // The owner is skipped, so a shot can't strike its own shooter on the way out.
    if (!h || h->handle == p->owner || h->is_being_destroyed()) continue;
    vector3 at, n;
    int32_t hit_bone = -1, value = -1;
    if (!weapon_fire_services_get().bone_test(h, from, to, &at, &n, &hit_bone, &value)) continue;
    const float d = vector3_distance(from, at);
    // The limit shrinks with each accepted human, which leaves the nearest. With a limit of 10 and
    // humans at 8, 6 and 7, the first two are accepted in turn and the third is refused. The
    // outputs are written only on acceptance.
    if (d >= limit) continue;
    limit = d;
    best = h;
    *point = at;
    *normal = n;
    *bone = hit_bone;
  }
  return best;
}

}  // namespace

void projectile_impact_from_contact(object* projectile_object, const contact_record& record, object* other) {
  if (projectile* p = projectile_from_object(projectile_object)) projectile_handle_impact(p, &record, other);
}

void projectile_handle_impact(projectile* p, const contact_record* c, object* o) {
  // Once stuck or spent, a projectile ignores further contacts. The helpers below rely on the
  // weapon row being present after this test.
  if (!p || !p->winfo || p->is_being_destroyed() || p->spent || projectile_is_stuck(p)) return;
  // From here on a non-null contact has a first point that can be read.
  if (c && c->point_count <= 0) c = nullptr;
  // Drops a touch on a human with something solid between the projectile and the contact point.
  if (is_human(o) && c && los_blocked(p, c->points[0].position)) return;
  // A contact without any object still passes in a match.
  if (multiplayer() && o && !counts_online(o)) return;
  // Must come before the in-flight flag is cleared below, or a match would never shake the camera.
  hit_shake(p, o);
  const uint32_t f = p->winfo->projectile_flags;
  const bool blade = is_class(p, WEAPON_CLASS_GRINDER) || is_class(p, WEAPON_CLASS_HARPOON);
  if (shield_item(o) && (blade || (f & (ATTACH_FLAGS | WEAPON_PROJECTILE_BOUNCE_ON_IMPACT)))) {
    // Blades glance off shields; other kinds end their contact here.
    if (blade && c) blade_deflect(o, *c, p);
    return;
  }
  // Attaching projectiles glance off armour instead of sticking, and return with the in-flight
  // flag still set.
  if ((f & ATTACH_FLAGS) && c && armoured_part(o, *c)) {
    projectile_bounce(*c, p);
    return;
  }
  // Acts early but doesn't return, so the flag and the first-impact time below are still updated;
  // the switch then ends the contact.
  if (is_class(p, WEAPON_CLASS_REPAIR)) repair_charge_impact(p, c);
  p->pflags &= static_cast<uint16_t>(~PROJECTILE_F_IN_FLIGHT);
  // Stamped once; later impacts keep the first time.
  if (multiplayer() && !timestamp_valid(p->first_impact)) timestamp_set(p->first_impact, 0);
  switch (p->winfo->weapon_class) {
    case WEAPON_CLASS_GRINDER:
      // From its first handled impact the blade falls under world gravity, then shares the
      // harpoon's handling.
      projectile_set_gravity(p, vector3{0.0f, PROJECTILE_WORLD_GRAVITY, 0.0f});
      [[fallthrough]];
    case WEAPON_CLASS_HARPOON:
      // The earlier armour test covers only rows with an attach flag, so the harpoon is tested
      // again here.
      if (c && is_class(p, WEAPON_CLASS_HARPOON) && armoured_part(o, *c)) {
        projectile_bounce(*c, p);
        return;
      }
      if (c) {
        const uint32_t key = c->points[0].second_key;
        // A missing shape key is passed on as piece -1.
        blade_impact(p, c, o, c->points[0].position, key == CONTACT_KEY_NONE ? -1 : static_cast<int>(key));
        return;
      }
      break;
    case WEAPON_CLASS_MASS_DRIVER: mass_driver_impact(p, o, c); return;
    case WEAPON_CLASS_NANO_RIFLE:
      // Skipped once a detonation timer runs. Either way the general rules below still apply.
      if (!timestamp_valid(p->detonate_timer) && !projectile_is_stuck(p)) nano_rifle_impact(p, c, o);
      break;
    case WEAPON_CLASS_REPAIR: return;
    default: break;
  }
  // This flag outranks sticking, bouncing and the fuse, whatever was hit.
  if (f & WEAPON_PROJECTILE_DAMAGE_ON_IMPACT) {
    projectile_damage_on_impact(p, c, o);
    return;
  }
  if (c && !is_human(o)) {
    contact_rules(p, o, *c);
  } else {
    human_rules(p, c, o);
  }
}

void projectile_bounce(const contact_record& c, projectile* p) {
  // Adds the contact normal to the velocity: (3, -4, 0) with normal (0, 1, 0) becomes (3, -3, 0).
  // Without a point or a body there is no push, but a grenade's fuse still starts.
  if (c.point_count > 0 && p->body != BODY_NONE) physkit_body_apply_velocity_change(p->body, c.points[0].normal);
  grenade_fuse_start(p);
}

// Damages the struck object if there is one, then detonates in any case.
void projectile_damage_on_impact(projectile* p, const contact_record* c, object* o) {
  object* shooter = owner_human(p);
  shot_record hit;
  hit.start = p->start_position;
  hit.info = p->winfo;
  if (c) {
    hit.hit_object = o ? o->handle : OBJECT_HANDLE_NONE;
    hit.hit_point = c->points[0].position;
    hit.hit_normal = c->points[0].normal;
    hit.piece_key = static_cast<int32_t>(c->points[0].second_key);
    if (o) {
      hit.surface_material = o->get_hit_material(c->points[0].second_key, -1, c->points[0].second_body);
      hit.effect_material = o->get_hit_material_2(c->points[0].second_key, -1, c->points[0].second_body);
    }
  } else if (is_human(o) && o != shooter) {
    // Without a contact the hit is made up from the human's position and a normal facing back
    // along the projectile's forward axis. The shooter is left out.
    hit.hit_object = o->handle;
    hit.hit_point = o->position;
    hit.hit_normal = p->orientation.forward * -1.0f;
  }
  hit.end = hit.hit_point;
  object* target = object_from_handle(hit.hit_object);
  if (target) {
    // Range is the straight line from the launch point, not the path flown: from (0, 0, 0) to (30,
    // 0, 40) counts as 50.
    const float damage =
        weapon_info_damage_at_range(target, p->winfo, vector3_distance(p->start_position, p->position));
    weapon_hit_effects(shooter, hit, damage);
    // The weapon's explosion comes with the detonation below, not with the hit.
    shot_record plain = hit;
    plain.info = nullptr;
    weapon_apply_hit(shooter, plain, damage);
  }
  projectile_detonate(p, nullptr, nullptr, nullptr);
}

// True means the projectile stops at the hit, false that it flies on. On false exactly one output
// is set: glass for a general mover made of shattering material, piece for a shattering part of a
// building.
bool projectile_passes_through_glass(projectile* p, object* hit, uint32_t shape_key, bool* glass, bool* piece) {
  *glass = *piece = false;
  if (!p || !p->winfo || !(p->winfo->flags & WEAPON_SHATTER) || p->body == BODY_NONE) return true;
  // Both sides are squared, which saves a root; a projectile below the threshold is stopped even
  // by glass.
  if (vector3_length_squared(physkit_body_get_linear_velocity(p->body)) < PROJECTILE_GLASS_SPEED_SQUARED) return true;
  if (is_mover(hit, MOVER_SUBTYPE_GENERAL)) {
    if (!is_glass_material(hit->get_hit_material(CONTACT_KEY_NONE, -1, BODY_NONE))) return true;
    *glass = true;
    return false;
  }
  // A building needs a shape key, since it is the single piece that shatters and not the whole
  // mover.
  if (is_mover(hit, MOVER_SUBTYPE_BUILDING) && shape_key != CONTACT_KEY_NONE) {
    const zvk_mover* building = dynamic_cast<const zvk_mover*>(hit);
    if (!building || !piece_shatters(building, static_cast<int>(shape_key))) return true;
    *piece = true;
    return false;
  }
  return true;
}

projectile_pass projectile_mover_pass_test(object* projectile_object, object* mover, uint32_t shape_key) {
  projectile_pass pass;
  bool glass = false, piece = false;
  projectile* p = projectile_from_object(projectile_object);
  pass.stop = projectile_passes_through_glass(p, mover, shape_key, &glass, &piece);
  pass.shatter = piece;
  pass.mark = glass;
  return pass;
}

// Finds the first thing struck between two points. The outputs are written only when it returns
// true. The walk takes the first acceptable hit, so it depends on the ray's hits being ordered
// from near to far.
bool projectile_sweep_hit(projectile* p, const vector3& from, const vector3& to, contact_record* out,
                          object** out_object) {
  static physics_hit_list hits;
  physics_ray_request ray;
  ray.from = from;
  ray.to = to;
  ray.filter_info = p->collision_filter;
  ray.hit_mode = PHYSICS_HIT_ALL;
  ray.exclude_flags = SWEEP_RAY_FLAGS;
  physics_ray_cast(&ray, &hits);
  vector3 bone_point, bone_normal;
  int32_t bone = -1;
  // Runs one round more than there are hits: two hits give rounds 0, 1 and 2, the last looking for
  // humans between the final hit and the end. The small addition to its reach keeps a human
  // exactly at the end from being refused.
  for (int i = 0; i <= static_cast<int>(hits.count()); ++i) {
    // A human nearer than the next hit (or than the end) is struck at its bone first.
    const float reach = i < static_cast<int>(hits.count()) ? vector3_distance(from, hits[i].position)
                                                           : vector3_distance(from, to) + 1e-3f;
    if (object* h = sweep_human(p, from, to, reach, &bone_point, &bone_normal, &bone)) {
      physics_ray_hit hit;
      hit.position = bone_point;
      hit.normal = bone_normal;
      hit.object = h->handle;
      // For a human the shape key carries the bone index.
      hit.shape_key = static_cast<uint32_t>(bone);
      record_hit(out, p, h, hit);
      *out_object = h;
      return true;
    }
    if (i == static_cast<int>(hits.count())) break;
    object* o = object_from_handle(hits[i].object);
    if (!o || o == p || o->handle == p->owner) continue;
    // In a match an object that doesn't count ends the sweep without a hit, so nothing behind it
    // is struck.
    if (multiplayer() && !counts_online(o)) return false;
    if (o->type == OBJECT_TYPE_MOVER) {
      bool glass = false, piece = false;
      if (!projectile_passes_through_glass(p, o, hits[i].shape_key, &glass, &piece)) {
        // Only a game outside a match or the host queues the shattering, but the projectile flies
        // on through the glass on every machine.
        const bool may_queue = !multiplayer() || (multi_is_host() && !destruction_is_network_client());
        if (piece && may_queue && !o->is_being_destroyed())
          destruction_queue_add_shatter(o->handle, p->owner, static_cast<int>(hits[i].shape_key), 0, hits[i].position,
                                        to - from, false);
        continue;
      }
    }
    record_hit(out, p, o, hits[i]);
    *out_object = o;
    return true;
  }
  return false;
}
