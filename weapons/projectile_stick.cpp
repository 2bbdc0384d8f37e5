/*
 * Fixes a projectile to what it touched and lets it loose again. projectile_stick takes the first
 * contact point, sharpens it with rays on vehicles and buildings, and then either pins the
 * projectile with a constraint object or, on a human, hangs it as a child at the bone that a sweep
 * finds. Both ways clear the in-flight flag, swap the collision filter and end in
 * projectile_on_stuck, which stops gravity and starts the stuck effects. projectile_unstick drops
 * the hold and gives the body back to gravity, save for the singularity bomb. The state lives on
 * the projectile: flags, constraint handle, parent handle and filter.
 */
#include "weapons/projectile_stick.h"

#include <cmath>
#include <strings.h>

#include "app/match_state.h"
#include "characters/anim/anim_controller.h"
#include "characters/character_services.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_damage.h"
#include "characters/human_equipment.h"
#include "characters/human_pending_steps.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/npc.h"
#include "characters/stimuli.h"
#include "characters/teams.h"
#include "destruction/destruction_queue.h"
#include "destruction/zvk_mover.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/contact_record.h"
#include "physics/rigid_body.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "weapons/item_body.h"
#include "weapons/projectile.h"
#include "weapons/turret_state.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "weapons/weapon_tweaks.h"
#include "world/constraint_object.h"
#include "world/object_attach.h"
#include "world/object_names.h"
#include "world/object_type_registry.h"
#include "world/property_helpers.h"
#include "world/world.h"

namespace {

constexpr uint8_t OBJECT_TYPE_VEHICLE_ID = 3;
constexpr uint8_t OBJECT_TYPE_TURRET_ID = 6;
constexpr uint8_t VEHICLE_SUBTYPE_WALKER = 6;
constexpr uint8_t MOVER_SUBTYPE_GENERAL = 0;
constexpr uint8_t MOVER_SUBTYPE_BUILDING = 1;
constexpr uint8_t CHARACTER_NO_ATTACHMENTS = 0x10;
constexpr uint32_t SHATTER_RAY_FLAGS = 16;
constexpr uint32_t STUCK_FILTER_STRUCTURES = 0x60011;
constexpr uint32_t STUCK_FILTER = 0x60016;
constexpr uint32_t LOOSE_FILTER = 0x50010;
constexpr float OFFSET_MIN = 0.001f;
constexpr float ARMED_POSE_BLEND = 0.12f;
constexpr int32_t CLIENT_CLOCK_LEAD = 50;
constexpr float NANO_RAGDOLL_PUSH = 20.0f;
constexpr int ACTIVITY_TYPE_NO_AMMO_HINT = 4;
constexpr int AMMO_HINT_BELOW = 5;

bool multiplayer() { return weapon_services_table_get().is_multiplayer() || multi_match_active(); }
bool client() { return multiplayer() && !multi_is_host(); }
bool is_local_player(const object* o) { return o && o->handle == weapon_services_table_get().local_player(); }
bool is_class(const projectile* p, int weapon_class) { return p->winfo && p->winfo->weapon_class == weapon_class; }
bool has_flag(const projectile* p, uint32_t flag) { return p->winfo && (p->winfo->projectile_flags & flag) != 0; }
bool charge_or_mine(const projectile* p) {
  return is_class(p, WEAPON_CLASS_THROWN_CHARGE) || is_class(p, WEAPON_CLASS_THROWN_MINE);
}

vector3 normalised_or(const vector3& v, const vector3& fallback) {
  const float length = vector3_length(v);
  return length > 1e-7f ? v * (1.0f / length) : fallback;
}

// The orientation whose forward row is the direction (the default forward for a zero one).
matrix33 facing(const vector3& direction) {
  matrix33 m;
  matrix33_from_direction(m, normalised_or(direction, vector3{0.0f, 0.0f, 1.0f}));
  return m;
}

// The attach point's offset in the projectile's frame turned by the orientation (zero without
// the tag).
vector3 attach_point_offset(projectile* p, const matrix33& m) {
  vector3 offset;
  if (p->attach_point_tag < 0 || !p->get_tag_local_transform(p->attach_point_tag, &offset, nullptr)) return vector3{};
  return vector3_rotated(offset, m);
}

bool only_filter(object* obj, void* data) { return obj == data; }

// The rays through each contact point along the travel direction, against the object alone: the
// first hit gives the point, normal and key.
void refine_on_object(projectile* p, object* o, const contact_record& c, const vector3& travel, vector3* position,
                      vector3* normal, int* sub_key) {
  // One list shared by all calls: the values wanted are copied out before the return, since the
  // next call overwrites it.
  static physics_hit_list hits;
  for (int i = 0; i < c.point_count && i < CONTACT_RECORD_POINTS; ++i) {
    physics_ray_request ray;
    // travel has unit length, so the ray runs from 1 unit behind the projectile to 1 unit past the
    // contact point and can still meet the surface when the projectile has already sunk into it.
    // If no ray hits, the caller's position, normal and key stay as the contact gave them.
    ray.from = p->position - travel;
    ray.to = c.points[i].position + travel;
    ray.filter_info = COLLISION_INFO_LINE_OF_SIGHT;
    ray.filter_callback = only_filter;
    ray.filter_data = o;
    if (p->winfo->flags & WEAPON_SHATTER) ray.exclude_flags = SHATTER_RAY_FLAGS;
    if (!physics_ray_cast(&ray, &hits) || hits.count() == 0) continue;
    *position = hits[0].position;
    *normal = hits[0].normal;
    *sub_key = static_cast<int>(hits[0].shape_key);
    return;
  }
}

// A building's glass pieces the projectile touched break (only an object that lets the
// projectile through: not for weapons that attach on impact).
void break_touched_glass(projectile* p, object* o, const contact_record& c, const vector3& travel) {
  const zvk_mover* building = dynamic_cast<const zvk_mover*>(o);
  if (!building || has_flag(p, WEAPON_PROJECTILE_ATTACH_ON_IMPACT) || o->is_being_destroyed()) return;
  // In multiplayer the host alone breaks glass, and not while it is a client of the destruction
  // layer.
  if (multiplayer() && (!multi_is_host() || destruction_is_network_client())) return;
  for (int i = 0; i < c.point_count && i < CONTACT_RECORD_POINTS; ++i) {
    const uint32_t key = c.points[i].second_key;
    if (key == CONTACT_KEY_NONE || !piece_shatters(building, static_cast<int>(key))) continue;
    destruction_queue_add_shatter(o->handle, p->owner, static_cast<int>(key), 0, c.points[i].position, travel, false);
  }
}

// The vehicle part a body answer names, -1 for none.
int part_index_of(object* o, uint32_t body) { return body == 0xffffffffu ? -1 : o->get_body_index(body); }

// Turrets near a placed charge or mine are avoided by the AI for a while.
void warn_turrets(projectile* p) {
  const world& w = world_main();
  if (OBJECT_TYPE_TURRET_ID >= WORLD_TYPE_LISTS) return;
  const world_object_list& list = w.type_lists[OBJECT_TYPE_TURRET_ID];
  for (int i = 0; i < list.count; ++i) {
    const uint16_t index = list.items[i];
    if (index >= w.object_capacity) continue;
    turret* t = turret_from_object(w.objects[index]);
    if (!t || vector3_distance_squared(t->position, p->position) >= PROJECTILE_TURRET_AVOID_RANGE_SQUARED) continue;
    // The tweak counts in seconds and the timer in milliseconds: a tweak of 5 gives 5000.
    timestamp_set(t->npc_avoid_timer, g_weapon_tweaks.ai_reuse_turret_after_nearby_explosive * 1000);
  }
}

// Both pivots come from the current transforms, so the projectile has to be in its final place
// first; projectile_attach_constraint sets the transform before calling. A false result leaves
// p->constraint untouched, and the caller then clears it.
bool make_constraint(projectile* p, object* o, const vector3& position, int part_index) {
  constraint_template t;
  constraint_template_init(&t);
  t.kind = CONSTRAINT_KIND_PIN;
  t.first_value = p->attach_point_tag;
  // The pivot in the charge's frame and in the host's.
  t.first_frame.position = vector3_unrotated(position - p->position, p->orientation);
  t.second_frame.position = vector3_unrotated(position - o->position, o->orientation);
  prop_block block;
  matrix43 frame;
  matrix43_set(frame, position, matrix33());
  if (!constraint_props_build(t, &block, o->handle, p->handle, part_index, -1, -1, frame)) return false;
  world& w = world_main();
  object* c =
      object_create(&w, object_type_id("constraint"), &block, zone_from_handle(p->handle, &w), OBJECT_HANDLE_NONE);
  if (!c) return false;
  p->constraint = c->handle;
  return true;
}

human* stuck_human(const projectile* p, const object* other) {
  if (!other || other->type != OBJECT_TYPE_HUMAN) return nullptr;
  return human_of(const_cast<object*>(other));
}

void raise_charge_placed(projectile* p) {
  object* owner = object_from_handle(p->owner);
  if (!owner || owner->type != OBJECT_TYPE_HUMAN) return;
  npc_sound_info_charge_placed stimulus;
  stimulus.source = p->handle;
  stimulus.placer = p->owner;
  npc_sound_info_charge_placed_queue(stimulus);
  remote_charge_show_hints(owner, p->winfo);
}

bool attachments_forbidden(human* h) {
  // A party mode state of 0 or more means the mode is on. There, as in multiplayer, nobody is
  // exempt, and the character flag and protection go unread.
  const bool party = multiplayer_services_get().party_mode_state() >= 0;
  if (multiplayer() || party) return false;
  return (h->info && (h->info->flags & CHARACTER_NO_ATTACHMENTS)) || human_is_protected_character(h);
}

}  // namespace

void projectile_set_filter(projectile* p, uint32_t filter) {
  p->collision_filter = filter;
  if (p->body == BODY_NONE) return;
  collision_filter_info info = filter;
  physkit_body_swap_filter_info(&info, p->body, true);
}

bool projectile_stick(projectile* p, const contact_record& c, object* o, float offset, const matrix33* orientation) {
  if (!p || !p->winfo || !o || c.point_count <= 0 || projectile_is_stuck(p)) return false;
  if (o->type == OBJECT_TYPE_MOVER && o->subtype == MOVER_SUBTYPE_GENERAL &&
      strcasecmp(object_get_name(o), "Old_Coot_Chair") == 0)
    return false;
  const contact_point& first = c.points[0];
  vector3 position = first.position;
  vector3 normal = first.normal;
  // A contact with almost no speed gives no direction, so the projectile's forward stands in.
  const vector3 travel = normalised_or(first.first_velocity, p->orientation.forward);
  int sub_key = first.second_key == CONTACT_KEY_NONE ? -1 : static_cast<int>(first.second_key);
  const int part = part_index_of(o, first.second_body);
  // Tested on the contact's own normal, before any refining: a 45-degree slope (y = 0.707) holds
  // the projectile, a 60-degree one (y = 0.5) does not.
  if (has_flag(p, WEAPON_PROJECTILE_ATTACH_TO_GROUND) && normal.y < PROJECTILE_GROUND_NORMAL_MIN_Y) return false;
  const bool building = o->type == OBJECT_TYPE_MOVER && o->subtype == MOVER_SUBTYPE_BUILDING;
  if (building || o->type == OBJECT_TYPE_VEHICLE_ID) refine_on_object(p, o, c, travel, &position, &normal, &sub_key);
  if (building) break_touched_glass(p, o, c, travel);
  if (o->type != OBJECT_TYPE_HUMAN) {
    // MINIMAL: the activities subsystem: the courier chase; no vehicle counts as the courier's, so
    // a charge on it does not hurt its driver.
    if (!projectile_attach_constraint(p, o, position, normal, sub_key, part, offset, orientation)) return false;
    if (o->type == OBJECT_TYPE_VEHICLE_ID && o->subtype == VEHICLE_SUBTYPE_WALKER) {
      // The part index goes into the upper half with bit 0x100 set: part 3 gives 0x103, shifted to
      // 0x1030000, and -1 stands for no part. The constraint made above stays; the child link
      // comes on top of it.
      const int tag = part >= 0 ? static_cast<int>((static_cast<uint32_t>(part) | 0x100u) << 16) : -1;
      object_attach_to_tag(o, p, tag, -1, true, false);
    }
    return true;
  }
  return projectile_stick_to_human(p, o, position, normal, projectile_hit_bone(p, o, travel));
}

int projectile_hit_bone(projectile* p, object* o, const vector3& travel) {
  human* h = human_of(o);
  if (!p || !h) return -1;
  const vector3 dir = normalised_or(travel, p->orientation.forward);
  vector3 hit;
  vector3 bone_normal;
  int bone = -1;
  const float radius = item_get_render_radius(p);
  // The sweep starts one radius behind the projectile and ends radius + 1 ahead: with a radius of
  // 0.2, from -0.2 to 1.2 along the travel. bone keeps its -1 unless the sweep writes one, and
  // projectile_stick_to_human refuses -1.
  human_bone_sweep_test(h, p->position - dir * radius, p->position + dir * (radius + 1.0f), &hit, radius, &bone,
                        &bone_normal);
  return bone;
}

bool projectile_attach_constraint(projectile* p, object* o, const vector3& position, const vector3& normal, int,
                                  int part_index, float offset, const matrix33* orientation) {
  if (!p || !p->winfo || !o) return false;
  p->pflags &= static_cast<uint16_t>(~PROJECTILE_F_IN_FLIGHT);
  if (charge_or_mine(p)) warn_turrets(p);
  const vector3 n = normal * -1.0f;
  p->pflags |= PROJECTILE_F_STUCK;
  const matrix33 m = orientation ? *orientation : facing(n);
  // Moves the origin back so that the attach point, not the origin, lies on the surface.
  vector3 at = position - attach_point_offset(p, m);
  // n points into the surface, so a positive offset lifts the projectile off it: 0.05 on a floor
  // with normal (0, 1, 0) raises it by 0.05. Offsets under 0.001 either way are dropped.
  if (std::fabs(offset) >= OFFSET_MIN) at -= n * offset;
  if (p->body != BODY_NONE) physkit_body_set_linear_velocity(p->body, vector3{});
  p->set_transform(at, m, true);
  // Without a constraint object the projectile still counts as stuck: the flag stays set and the
  // method returns true.
  if (!make_constraint(p, o, at, part_index)) p->constraint = OBJECT_HANDLE_NONE;
  if (client()) p->net_clock_mark = CLIENT_CLOCK_LEAD;
  projectile_set_filter(p, weapon_info_can_damage_structures(p->winfo) ? STUCK_FILTER_STRUCTURES : STUCK_FILTER);
  // From here the body can collide with the owner again; set_up_body had made it ignore him at
  // launch.
  if (p->body != BODY_NONE) physkit_entity_clear_ignore_object(p->body);
  projectile_on_stuck(p);
  return true;
}

bool projectile_can_stick_to_human(const projectile* p, const object* other) {
  // PROJECTILE_F_OFF_HUMAN is set when a projectile comes off a human, so that it does not hang on
  // one a second time. projectile_stick tests neither this flag nor the one against attaching to
  // humans; a caller has to ask here first.
  return p && p->winfo && !(p->pflags & PROJECTILE_F_OFF_HUMAN) && stuck_human(p, other) &&
         has_flag(p, WEAPON_PROJECTILE_ATTACH_ON_IMPACT) && !has_flag(p, WEAPON_PROJECTILE_DONT_ATTACH_TO_HUMANS) &&
         !projectile_is_stuck(p);
}

bool projectile_stick_to_human(projectile* p, object* o, const vector3& position, const vector3& normal, int bone) {
  human* h = human_of(o);
  // The refusals come before the first write, so false leaves the projectile as it was. The owner
  // is refused too: nobody ends up wearing his own projectile.
  if (!p || !h || bone < 0 || attachments_forbidden(h) || o->handle == p->owner) return false;
  p->pflags &= static_cast<uint16_t>(~PROJECTILE_F_IN_FLIGHT);
  matrix33 m = p->orientation;
  // A non-finite or zero normal gives no usable facing, and the projectile then keeps its flight
  // orientation.
  if (std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z) &&
      vector3_length_squared(normal) > 0.0f)
    m = facing(normal * -1.0f);
  p->position = position - attach_point_offset(p, m);
  p->orientation = m;
  object_attach_to_tag(o, p, bone, -1, true, true);
  // Only NPCs react. A nano rifle round drops the NPC into a ragdoll and, if that worked, pushes
  // it with 20 against the surface normal, so inward. Other projectiles are reported to the AI,
  // and only for an NPC still alive.
  if (o->subtype == OBJECT_SUBTYPE_NPC) {
    if (is_class(p, WEAPON_CLASS_NANO_RIFLE)) {
      if (human_enter_ragdoll(h, false, -1)) human_ragdoll_push(h, normal * -NANO_RAGDOLL_PUSH);
    } else if (!o->is_dead()) {
      ai_on_projectile_attached(p, h);
    }
  }
  if (p->body != BODY_NONE) physkit_body_set_linear_velocity(p->body, vector3{});
  projectile_set_filter(p, STUCK_FILTER_STRUCTURES);
  if (client()) p->net_clock_mark = CLIENT_CLOCK_LEAD;
  projectile_on_stuck(p);
  return true;
}

void remote_charge_show_hints(object* o, const weapon_info* row) {
  if (multiplayer() || !row || !is_local_player(o)) return;
  if (row->weapon_class == WEAPON_CLASS_THROWN_CHARGE)
    interface_services_get().character_tool_tip_show("Remote_Charge_Detonate");
  if (activity_services_get().activity_type() == ACTIVITY_TYPE_NO_AMMO_HINT) return;
  // The rounds are read from the weapon in hand, so having another weapon drawn means no ammo
  // hint. With the limit of 5, 4 rounds in reserve show it and 5 do not.
  human* h = human_of(o);
  weapon* w = h ? weapon_from_object(human_get_weapon(h)) : nullptr;
  if (w && w->winfo == row && w->reserve_rounds < AMMO_HINT_BELOW)
    interface_services_get().character_tool_tip_show("RC_Ammo");
}

void projectile_on_stuck(projectile* p) {
  // Both ways of sticking end here. A stuck projectile that streams in runs only the effects step,
  // so it raises no second charge-placed stimulus.
  projectile_restart_stuck_effects(p);
  projectile_set_gravity(p, vector3{});
  if (charge_or_mine(p)) raise_charge_placed(p);
}

void projectile_restart_stuck_effects(projectile* p) {
  weapon_services_table& s = weapon_services_table_get();
  if (p->flight_sound >= 0) audio_services_get().weapon_sound_stop(p->flight_sound, 0);
  p->flight_sound = -1;
  projectile_stop_effects(p, true, false);
  // A remote charge with a character instance shows its armed pose.
  if (is_class(p, WEAPON_CLASS_THROWN_CHARGE) && p->anim)
    anim_controller_set_base_state(p->anim, PROJECTILE_ARMED_BLEND, PROJECTILE_ANIM_STATE_HELD, -1, -1, -1);
  if (p->blinking_light_tag < 0) return;
  const int32_t* effects = p->winfo->attached_effects;
  object* owner = object_from_handle(p->owner);
  const object_handle local = s.local_player();
  // Each machine chooses for its own player: in multiplayer a human owner friendly to him gives
  // effects[2], kept in effect_start; otherwise effects[1] goes to effect_light. A row without
  // effects[2] also falls through to the ordinary light.
  if (multiplayer() && local != OBJECT_HANDLE_NONE && owner && owner->type == OBJECT_TYPE_HUMAN && effects[2] >= 0 &&
      objects_are_friendly(owner, object_from_handle(local))) {
    p->effect_start = s.effect_create(p->handle, effects[2], p->blinking_light_tag, true);
    return;
  }
  p->effect_light =
      effects[1] >= 0 ? s.effect_create(p->handle, effects[1], p->blinking_light_tag, true) : OBJECT_HANDLE_NONE;
}

void projectile_unstick(projectile* p) {
  if (!p || p->is_being_destroyed()) return;
  // Only the handle is dropped; the constraint object is not destroyed here.
  p->constraint = OBJECT_HANDLE_NONE;
  p->pflags &= static_cast<uint16_t>(~PROJECTILE_F_STUCK);
  if (p->parent_handle != OBJECT_HANDLE_NONE) {
    // Looked up before the detach, while parent_handle still names it; its type is needed
    // afterwards.
    object* parent = object_from_handle(p->parent_handle);
    object_detach_from_parent(p);
    if (p->body == BODY_NONE) item_create_physics_body(p);
    if (parent && parent->type == OBJECT_TYPE_HUMAN) {
      p->pflags |= PROJECTILE_F_OFF_HUMAN;
      p->pflags &= static_cast<uint16_t>(~PROJECTILE_F_NO_BODY);
    }
  }
  if (is_class(p, WEAPON_CLASS_SINGULARITY_BOMB)) {
    // The bomb keeps zero gravity and a stuck filter, and returns before the wake-up and fall
    // below.
    projectile_set_gravity(p, vector3{});
    projectile_set_filter(p, STUCK_FILTER);
    return;
  }
  if (p->body != BODY_NONE) physkit_body_activate(p->body);
  projectile_set_filter(p, LOOSE_FILTER);
  projectile_set_gravity(p, vector3{0.0f, PROJECTILE_UNSTUCK_GRAVITY, 0.0f});
}
