/*
 * Carries out what thrown, planted, carried and sprayed weapons do: it releases or creates the
 * thrown object, sticks charges to the ground, applies repair and flame damage with their effects,
 * and turns contacts of carried objects into damage, sound or detonation. A throw moves the weapon
 * itself when its row is marked non-inventory and otherwise creates a projectile. Character
 * contacts can be queued under a lock; the flush then looks their handles up again and handles
 * them. Effects placed in the world go through a replaceable service table whose defaults do
 * nothing.
 */
#include "weapons/utility_weapons.h"

#include <cmath>
#include <cstring>

#include "app/statistics.h"
#include "base/curves.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "base/sync.h"
#include "camera/camera_shake.h"
#include "characters/human.h"
#include "characters/human_burning.h"
#include "characters/human_damage.h"
#include "characters/human_equipment.h"
#include "characters/human_impacts.h"
#include "characters/human_pending_steps.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "destruction/destruction_queue.h"
#include "destruction/explosion_requests.h"
#include "physics/casts.h"
#include "physics/contact_record.h"
#include "physics/rigid_body.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "weapons/ai_services.h"
#include "weapons/item_body.h"
#include "weapons/item_table.h"
#include "weapons/projectile.h"
#include "weapons/projectile_stick.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "weapons/weapon_tweaks.h"
#include "world/inventory_items.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr uint8_t PLANT_TERRAIN_TYPE = 19;
constexpr uint8_t PLANT_BUILDING_SUBTYPE = 1;
constexpr float HALF_PI = 1.5707963f;
constexpr float TWO_PI = 6.2831853f;
constexpr int RAGDOLL_CAUSE_IMPACT = 0;
// Serves both as the amount the effect is advanced and as the share of the segment it is first
// moved along.
constexpr float ARC_TRAIL_FIRST_STEP = 0.02f;
constexpr float ARC_TRAIL_WALK_STEP = 0.01f;

// ---- defaults ----

object_handle no_effect(int, const vector3&, const matrix33&, bool) { return OBJECT_HANDLE_NONE; }
void no_move(object_handle, const vector3&, const matrix33&) {}
void no_particles(object_handle, int, float, float) {}
void no_advance(object_handle, float) {}
void no_push(const vector3&, float) {}

// With these defaults no placed effect exists: no_effect answers OBJECT_HANDLE_NONE, on which
// weapon_draw_arc_trail gives up and keep_effect_at tries again at its next call.
constexpr utility_weapon_services DEFAULTS{no_effect, no_move, no_advance, no_particles, no_push};
utility_weapon_services g_services = DEFAULTS;

// ---- shared helpers ----

bool multiplayer() { return weapon_services_table_get().is_multiplayer(); }
bool is_local_player(const object* obj) { return obj && obj->handle == weapon_services_table_get().local_player(); }
bool has_flag(const weapon* w, uint32_t flag) { return w->winfo && (w->winfo->flags & flag); }
bool has_projectile_flag(const weapon* w, uint32_t flag) { return w->winfo && (w->winfo->projectile_flags & flag); }

object* holder_of(const weapon* w) { return object_from_handle(w->owner); }

// The weapon that was thrown or is held answers for its damage: its holder, else its thrower.
object* responsible_of(const weapon* w) {
  if (object* holder = holder_of(w)) return holder;
  // release_from_holder stores the last holder here, so damage done after a throw is still charged
  // to the thrower.
  return object_from_handle(w->physics_view.owner_handle);
}

inventory_entry* entry_holding(human* h, object_handle weapon_handle) {
  inventory_entry* first = h ? h->inventory : nullptr;
  inventory_entry* e = first;
  while (e) {
    if (e->held == weapon_handle) return e;
    e = e->next;
    // The list can be a ring, so the walk stops on coming back to its first entry; without this, a
    // weapon that is not in it would keep the loop going forever.
    if (e == first) break;
  }
  return nullptr;
}

// The holder lets the weapon go: its inventory entry goes, the weapon itself stays in the world.
void release_from_holder(weapon* w) {
  human* h = human_from_handle(w->owner);
  if (inventory_entry* e = entry_holding(h, w->handle)) {
    // The entry forgets the weapon before it is removed, so the removal finds no weapon in it to
    // act on.
    e->held = OBJECT_HANDLE_NONE;
    inventory_remove_entry(h, e, false, false);
  }
  // Copied before the next call takes the owner away; responsible_of reads it from then on.
  w->physics_view.owner_handle = w->owner;
  item_set_owner(w, OBJECT_HANDLE_NONE, false);
}

// A carried object thrown: a free body facing the throw with a small random spin.
object_handle throw_carried(weapon* w, const vector3& position, const matrix33& orientation, const vector3& velocity) {
  release_from_holder(w);
  // The weapon is placed first, then its physics is restored, and only after that is there a body
  // to take the velocity and spin.
  w->set_transform(position, orientation, true);
  item_restore_physics(w);
  // When this fails, the weapon has already left the holder's inventory and stands at the throw
  // position.
  if (w->body == BODY_NONE) {
    msg_set("throw: %s has no body", w->winfo->name);
    return OBJECT_HANDLE_NONE;
  }
  const vector3 spin{random_float_range(-CARRIED_SPIN_MAX, CARRIED_SPIN_MAX),
                     random_float_range(-CARRIED_SPIN_MAX, CARRIED_SPIN_MAX),
                     random_float_range(-CARRIED_SPIN_MAX, CARRIED_SPIN_MAX)};
  physkit_body_set_linear_velocity(w->body, velocity);
  physkit_body_set_angular_velocity(w->body, spin);
  timestamp_set(w->physics_view.thrown, 0);
  return w->handle;
}

// The classes that weapon_throw sets on the ground below the thrower instead of letting them fly.
bool is_planted_class(int32_t weapon_class) {
  return weapon_class == WEAPON_CLASS_THROWN_MINE || weapon_class == WEAPON_CLASS_SINGULARITY_BOMB;
}

// A living character other than the holder within the query, damaged by a tool of the weapon.
void tool_damage(weapon* w, object* victim_object, float amount, bool shake) {
  human* victim = human_of(victim_object);
  object* holder = holder_of(w);
  if (!victim || victim_object == holder) return;
  // The team rule is asked only when a player holds the tool; damage from other holders, or from
  // none, is not held back by it.
  if (multiplayer() && holder && player_from_handle(holder->handle) &&
      !multiplayer_services_get().team_may_damage(holder, victim))
    return;
  human_apply_damage(victim, holder, amount, TOOL_DAMAGE_KIND, w->winfo, w, true, false);
  // Tested after the damage is applied, so a player it has just killed gets no shake. Without a
  // holder, the push takes the victim's own position as its source.
  if (shake && is_local_player(victim) && !victim->is_dead()) {
    camera_shake_start(w->winfo->secondary_camera_shake, 1.0f);
    g_services.push_camera_by_damage(holder ? holder->position : victim->position, amount);
  }
}

// Keeps a tool's effect at a place: made on the first call, moved afterwards.
void keep_effect_at(object_handle* effect, int row, const vector3& position, const matrix33& orientation) {
  if (row < 0) return;
  // A stored handle is not enough, since the effect may have ended by itself; when it no longer
  // names an object, a new effect replaces it.
  if (*effect != OBJECT_HANDLE_NONE && object_from_handle(*effect)) {
    g_services.effect_move(*effect, position, orientation);
    return;
  }
  *effect = g_services.effect_create_at(row, position, orientation, true);
}

// Clearing the handle makes a second call do nothing and lets the next use of the tool create a
// new effect.
void stop_effect(object_handle* effect) {
  if (*effect == OBJECT_HANDLE_NONE) return;
  weapon_services_table_get().effect_stop(*effect);
  *effect = OBJECT_HANDLE_NONE;
}

// The aim of the tool's holder: its camera's frame for the local player, else the muzzle's.
bool tool_aim(weapon* w, vector3* position, matrix33* orientation) {
  return weapon_get_muzzle_transform(w, position, orientation);
}

// ---- character controller contacts, handed to the main thread ----

struct carried_contact {
  // Handles are kept instead of pointers because either object may be gone by the time the flush
  // runs.
  object_handle weapon = OBJECT_HANDLE_NONE;
  object_handle character = OBJECT_HANDLE_NONE;
};
// Guards both the array and its count; queueing, flushing and counting each take it.
critical_section g_contact_lock;
carried_contact g_contacts[CARRIED_CONTACTS_MAX];
int g_contact_count = 0;

}  // namespace

HOOK_TABLE_DEFINE(utility_weapon_services, g_services, DEFAULTS);

utility_weapon_services& utility_weapon_services_get() { return g_services; }
void utility_weapon_services_reset() { g_services = DEFAULTS; }

// ---- throwing and planting ----

object_handle weapon_throw(weapon* w, const vector3& position, const matrix33& orientation, const vector3& velocity) {
  const weapon_info* row = w ? w->winfo : nullptr;
  human* thrower = w ? human_from_handle(w->owner) : nullptr;
  if (!row || !thrower) {
    msg_set("throw: the weapon has no row or no character holds it");
    return OBJECT_HANDLE_NONE;
  }
  if (row->flags & WEAPON_NON_INVENTORY) return throw_carried(w, position, orientation, velocity);
  // Magazine and reserve are added, so an empty magazine with 1 round in reserve still throws.
  // This is only a test; no round is subtracted in this function.
  if (weapon_uses_ammo(w) && w->magazine_rounds + w->reserve_rounds < 1) {
    msg_set("throw: %s has no round left", row->name);
    return OBJECT_HANDLE_NONE;
  }
  const bool planted = is_planted_class(row->weapon_class);
  // The zone holding the hand, else the thrower's own.
  world& wm = world_main();
  world_zone* zone = zone_from_position(&wm, position);
  if (!zone) zone = zone_from_handle(thrower->handle, &wm);
  // A planted charge is created at rest, and weapon_plant_charge then moves it to the surface.
  projectile* p = projectile_create(thrower->handle, row, orientation, position, planted ? vector3{} : velocity,
                                    position + velocity, 0xffffffffu, zone);
  if (!p) return OBJECT_HANDLE_NONE;
  if (planted) {
    vector3 eye;
    human_get_eye_point(thrower, &eye);
    // Only the height differs from the eye point, so the sweep runs straight down: an eye at (2,
    // 1.7, 5) and a thrower at height 0 give (2, 0, 5).
    const vector3 ground{eye.x, thrower->position.y, eye.z};
    if (!weapon_plant_charge(p, eye, ground)) {
      // The projectile already exists when the planting fails, so it is destroyed here.
      // last_projectile is set further down and keeps its old value in that case.
      object_destroy(p, &world_main(), false);
      return OBJECT_HANDLE_NONE;
    }
  }
  thrower->last_projectile = p->handle;
  return p->handle;
}

bool weapon_plant_filter(object* obj) {
  if (!obj) return false;
  if (obj->type == OBJECT_TYPE_ITEM && obj->subtype == ITEM_SUBTYPE_PROJECTILE) {
    const projectile* p = projectile_from_object(obj);
    // A projectile that is stuck or attached to a parent is no ground for another charge, so the
    // sweep passes through it.
    if ((p && projectile_is_stuck(p)) || obj->parent_handle != OBJECT_HANDLE_NONE) return false;
  }
  // Outside multiplayer everything else is accepted, characters included, which is why
  // weapon_plant_charge tests for them itself. Multiplayer narrows the choice to one subtype of
  // mover and one object type.
  if (!multiplayer()) return true;
  return (obj->type == OBJECT_TYPE_MOVER && obj->subtype == PLANT_BUILDING_SUBTYPE) || obj->type == PLANT_TERRAIN_TYPE;
}

bool weapon_plant_charge(projectile* p, const vector3& from, const vector3& to) {
  if (!p || !p->winfo) return false;
  physics_ray_request r;
  r.from = from;
  r.to = to;
  r.radius = PLANT_SWEEP_RADIUS;
  r.filter_info = 2;
  r.filter_data = p;
  // The charge is handed over as filter data so that the sweep can leave it out; it could
  // otherwise hit the very object being planted.
  r.filter_callback = [](object* obj, void* self) { return obj != self && weapon_plant_filter(obj); };
  physics_hit_list hits;
  if (!physics_linear_cast(&r, &hits)) {
    msg_set("plant: no surface below %s", p->winfo->name);
    return false;
  }
  const physics_ray_hit& hit = hits[0];
  object* surface = object_from_handle(hit.object);
  if (surface && surface->type == OBJECT_TYPE_HUMAN) {
    msg_set("plant: a character is in the way");
    return false;
  }
  const char* sound =
      p->winfo->weapon_class == WEAPON_CLASS_SINGULARITY_BOMB ? "WEP_SINGULARITY_ARM" : "WEP_CHARGE_PLANT";
  // The value -2 marks a sound that has not been looked up yet. There are two slots because the
  // class decides the name; a single one would keep the first class's sound for both.
  static int plant_sound = -2, arm_sound = -2;
  int& id = p->winfo->weapon_class == WEAPON_CLASS_SINGULARITY_BOMB ? arm_sound : plant_sound;
  if (id == -2) id = audio_services_get().foley_find(sound);
  if (id >= 0) p->flight_sound = audio_services_get().weapon_sound_play(id, hit.position, 1.0f);
  // A singularity bomb takes a default matrix whatever way the thrower faces; other charges keep
  // the orientation they were created with.
  const matrix33 orientation = p->winfo->weapon_class == WEAPON_CLASS_SINGULARITY_BOMB ? matrix33() : p->orientation;
  p->set_transform(hit.position, orientation, true);
  if (p->body != BODY_NONE) {
    physkit_body_set_linear_velocity(p->body, {});
    physkit_body_set_angular_velocity(p->body, {});
  }
  // projectile_stick takes a contact, so one is built by hand from the sweep's hit: the charge
  // comes first, the surface second, and the hit's normal is reversed.
  contact_record contact;
  contact.first = p;
  contact.second = surface;
  contact.point_count = 1;
  contact.points[0].position = hit.position;
  contact.points[0].normal = -hit.normal;
  contact.points[0].second_key = hit.shape_key;
  projectile_stick(p, contact, surface, 0.0f, nullptr);
  return true;
}

// ---- the repair tool and the flamethrower ----

void weapon_repair_fire(weapon* w, const vector3& point) {
  if (!w || !w->winfo) return;
  object* holder = holder_of(w);
  const bool player_holder = holder && player_from_handle(holder->handle);
  // In multiplayer the surroundings are repaired only while the restriction word is 0; the damage
  // to players further down does not depend on it.
  if (!multiplayer() || multiplayer_services_get().restriction_word() == 0) {
    // The amount is the delay between shots in thousandths, so 0.25 gives 250. A slower tool
    // repairs more per shot, which evens out the repair over time.
    const int amount = static_cast<int>(w->winfo->refire_delay * 1000.0f);
    destruction_queue_repair_sphere(point, g_weapon_tweaks.repair_radius, amount,
                                    player_holder ? holder->handle : OBJECT_HANDLE_NONE);
  }
  object* players[REPAIR_PLAYERS_MAX];
  const int n =
      multiplayer_services_get().players_in_sphere(point, g_weapon_tweaks.repair_radius, players, REPAIR_PLAYERS_MAX);
  // tool_damage sorts out the holder and the players the team rule protects, so the list is passed
  // on unfiltered.
  for (int i = 0; i < n; ++i) tool_damage(w, players[i], w->winfo->far_damage.player, true);
}

void weapon_repair_effects(weapon* w) {
  if (!w || !w->winfo) return;
  object* holder = holder_of(w);
  // The effect needs both a held trigger and a player as holder; when either ends, the next call
  // stops it.
  const bool held = (w->state_flags & WEAPON_TRIGGER_HELD) && holder && player_from_handle(holder->handle);
  if (!held) {
    stop_effect(&w->tool_effect);
    return;
  }
  vector3 position;
  matrix33 orientation;
  if (!tool_aim(w, &position, &orientation)) return;
  const vector3 end = position + orientation.forward * g_weapon_tweaks.repair_range;
  // Read before keep_effect_at fills the handle, as afterwards a new effect could not be told from
  // a running one.
  const bool first_frame = w->tool_effect == OBJECT_HANDLE_NONE;
  keep_effect_at(&w->tool_effect, w->winfo->special_effect, end, orientation);
  if (first_frame && w->winfo->special_hit_effect >= 0)
    g_services.effect_create_at(w->winfo->special_hit_effect, end, orientation, false);
}

void weapon_flame_fire(weapon* w, const vector3& point) {
  if (!w || !w->winfo) return;
  object* victims[FLAME_VICTIMS_MAX];
  const int n = weapons_ai_services_get().humans_in_sphere(point, FLAME_RADIUS, victims, FLAME_VICTIMS_MAX);
  for (int i = 0; i < n; ++i) {
    human* victim = human_of(victims[i]);
    // The holder is skipped here as well as in tool_damage, because the call that sets the victim
    // on fire would otherwise reach the holder too.
    if (!victim || victims[i] == holder_of(w)) continue;
    tool_damage(w, victim, w->winfo->far_damage.npc, true);
    human_set_on_fire(victim, human_from_handle(w->owner));
  }
}

void weapon_flame_effects(weapon* w) {
  if (!w || !w->winfo) return;
  weapon_services_table& s = weapon_services_table_get();
  const int muzzle = w->tags[WEAPON_TAG_MUZZLE_FLASH];
  // This effect starts at the first call whether or not the trigger is held, and is not stopped
  // here. The one below follows the trigger.
  if (w->tool_effect_2 == OBJECT_HANDLE_NONE && w->winfo->secondary_special_effect >= 0)
    w->tool_effect_2 = s.effect_create(w->handle, w->winfo->secondary_special_effect, muzzle, true);
  if (w->state_flags & WEAPON_TRIGGER_HELD) {
    if (w->tool_effect == OBJECT_HANDLE_NONE && w->winfo->special_effect >= 0)
      w->tool_effect = s.effect_create(w->handle, w->winfo->special_effect, muzzle, true);
  } else {
    stop_effect(&w->tool_effect);
  }
}

// ---- carried objects ----

void weapon_carried_impact_damage(weapon* w, object* victim, const vector3& point, const vector3& normal,
                                  float amount) {
  if (!w || !victim) return;
  object* responsible = responsible_of(w);
  if (human* h = human_of(victim)) {
    // The local player takes no damage from a carried object, and the return comes before the
    // shield is considered.
    if (is_local_player(h)) return;
    // A shield that covers the impact lets a quarter of it through.
    if (human_shield_faces_point(h, point, false)) amount *= CARRIED_SHIELD_FACTOR;
    human_apply_damage(h, responsible, amount, CARRIED_HUMAN_DAMAGE_KIND, w->winfo, w, true, false);
    return;
  }
  // Besides characters, only movers are hurt; any other kind of object is left alone.
  if (victim->type == OBJECT_TYPE_MOVER) {
    victim->take_hit(responsible ? responsible->handle : OBJECT_HANDLE_NONE, amount * CARRIED_MOVER_DAMAGE_SCALE,
                     &point, &normal, w->handle, CARRIED_MOVER_DAMAGE_KIND, -1);
  }
}

void weapon_carried_character_collision(weapon* w, object* character, const vector3& point) {
  if (!w || !w->winfo || w->is_being_destroyed() || w->body == BODY_NONE) return;
  human* h = human_of(character);
  const vector3 velocity = physkit_body_get_linear_velocity(w->body);
  const float speed = vector3_length(velocity);
  // Comes before the test for a character, so a mover is damaged as well. Past the threshold a
  // speed of 30 gives 3 points, and the reversed velocity serves as the normal.
  if (speed > CARRIED_DAMAGE_SPEED) weapon_carried_impact_damage(w, character, point, -velocity, speed / 10.0f);
  if (!h) return;
  // In multiplayer a client plays none of the reactions below, though the damage call above has
  // already been made.
  const bool authority = !multiplayer() || !multiplayer_services_get().is_client();
  if (w->winfo->fuse_time == 0 && has_projectile_flag(w, WEAPON_PROJECTILE_DETONATE_ON_IMPACT)) {
    if (!authority || is_local_player(h) || human_action_is_playing(h, CARRIED_SKIP_ACTION)) return;
    // The unit vector against the motion: a velocity of (0, 0, -20) gives (0, 0, 1). A weapon at
    // rest gives the zero vector, which avoids a division by zero.
    const vector3 back = speed > 0.0f ? velocity * (-1.0f / speed) : vector3{};
    // The limits are tested from the fastest down, so one hit causes at most one reaction. A
    // shield facing the point stops the ragdoll, and no lighter reaction takes its place.
    if (speed > CARRIED_RAGDOLL_SPEED) {
      if (human_shield_faces_point(h, point, false)) return;
      h->ragdoll_cause = w->handle;
      human_enter_ragdoll(h, true, RAGDOLL_CAUSE_IMPACT);
    } else if (speed > CARRIED_HEAVY_REACTION_SPEED) {
      human_play_hit_reaction(h, back, CARRIED_HEAVY_REACTION, -1);
    } else if (speed > CARRIED_LIGHT_REACTION_SPEED) {
      human_play_hit_reaction(h, back, CARRIED_LIGHT_REACTION, -1);
    }
  }
}

void weapon_carried_body_collision(weapon* w, object* other, const vector3& point, const vector3& normal,
                                   float impulse_sum, float first_impulse) {
  if (!w || !w->winfo || w->is_being_destroyed()) return;
  // Ends up only in the sound test: weapons without a fuse that detonate on impact use the sum
  // over all points, the others the first point alone.
  float impulse = first_impulse;
  if (w->winfo->fuse_time == 0 && has_projectile_flag(w, WEAPON_PROJECTILE_DETONATE_ON_IMPACT)) {
    impulse = impulse_sum;
    const bool vehicle = other && other->type == OBJECT_TYPE_VEHICLE;
    const vector3 v = vehicle && other->body != BODY_NONE ? physkit_body_get_linear_velocity(other->body) : vector3{};
    // A detonation ends the handling here, so the same contact adds neither impact damage nor a
    // collision sound.
    if (vehicle && weapon_carried_hit_detonates(impulse_sum, vector3_length_squared(v))) {
      weapon_detonate(w);
      return;
    }
    if (impulse_sum > CARRIED_DAMAGE_IMPULSE)
      weapon_carried_impact_damage(w, other, point, normal, impulse_sum / 10.0f);
  }
  const int sound = w->info ? w->info->collision_sound : -1;
  if (sound >= 0 && impulse > CARRIED_SOUND_IMPULSE && w->sound_instance < 0)
    audio_services_get().weapon_sound_play(sound, point, 1.0f);
}

bool weapon_carried_hit_detonates(float impulse_sum, float vehicle_speed_squared) {
  // Both limits must be passed, so a hard knock against a slow vehicle does not detonate the
  // weapon. Comparing the squared speed saves a square root.
  return impulse_sum > CARRIED_DETONATE_IMPULSE && vehicle_speed_squared > CARRIED_DETONATE_VEHICLE_SPEED_SQUARED;
}

float weapon_contact_impulse_sum(const weapon* w, const contact_record& contact, float* first) {
  const float mass = w && w->info ? w->info->mass : 1.0f;
  float sum = 0.0f;
  // The second condition keeps the index inside the array when the record reports more points than
  // it stores.
  for (int i = 0; i < contact.point_count && i < CONTACT_RECORD_POINTS; ++i) {
    // The absolute value stops opposite signs from cancelling out: with a mass of 20, speeds of -3
    // and 1 give 60 and 20, so the first is 60 and the sum 80.
    const float impulse = std::fabs(contact.points[i].separating_speed) * mass;
    if (i == 0 && first) *first = impulse;
    sum += impulse;
  }
  return sum;
}

void weapon_carried_collision(weapon* w, object* other, const contact_record& contact) {
  if (!w || !has_flag(w, WEAPON_NON_INVENTORY)) return;
  // Without points there is no impulse to add up, so the contact is judged by the body's speed at
  // the weapon's own position.
  if (contact.point_count <= 0) {
    weapon_carried_character_collision(w, other, w->position);
    return;
  }
  // Set beforehand, since weapon_contact_impulse_sum writes it only when it handles a point.
  float first = 0.0f;
  const float sum = weapon_contact_impulse_sum(w, contact, &first);
  const bool weapon_first = contact.first == w;
  // The normal's direction depends on which object comes first in the record, so it is turned when
  // the weapon is second; the handlers then get it the same way round each time.
  const vector3 normal = weapon_first ? contact.points[0].normal : -contact.points[0].normal;
  weapon_carried_body_collision(w, other, contact.points[0].position, normal, sum, first);
}

bool weapon_carried_contact_queue(object* weapon_object, object* character) {
  if (!weapon_object || !character) return false;
  critical_section_guard guard(&g_contact_lock);
  // A full queue drops the new contact and answers false; the ones already waiting stay.
  if (g_contact_count >= CARRIED_CONTACTS_MAX) return false;
  g_contacts[g_contact_count++] = {weapon_object->handle, character->handle};
  return true;
}

void weapon_carried_contacts_flush() {
  carried_contact taken[CARRIED_CONTACTS_MAX];
  int n = 0;
  {
    // The contacts are copied out under the lock and handled after it is released. Damage and
    // reactions therefore do not hold up a thread that is queueing, and contacts arriving
    // meanwhile wait for the next flush.
    critical_section_guard guard(&g_contact_lock);
    n = g_contact_count;
    for (int i = 0; i < n; ++i) taken[i] = g_contacts[i];
    g_contact_count = 0;
  }
  for (int i = 0; i < n; ++i) {
    // Looked up for each contact in turn, because handling an earlier one may have removed this
    // weapon or character.
    weapon* w = weapon_from_handle(taken[i].weapon);
    object* character = object_from_handle(taken[i].character);
    if (w && character && has_flag(w, WEAPON_NON_INVENTORY))
      weapon_carried_character_collision(w, character, w->position);
  }
}

int weapon_carried_contacts_waiting() {
  critical_section_guard guard(&g_contact_lock);
  return g_contact_count;
}

// ---- detonation ----

bool weapon_detonate(weapon* w) {
  const weapon_info* row = w ? w->winfo : nullptr;
  // The last test keeps a weapon from going off again while it is being destroyed, for instance
  // when several contacts reach it together.
  if (!row || !row->explosion || !(row->flags & WEAPON_NON_INVENTORY) || w->is_being_destroyed()) return false;
  if (!multiplayer() && row->name && strcmp(row->name, "propane_tank") == 0) {
    const int stat = stat_find("propane_tank");
    if (stat >= 0) stat_increment(stat);
  }
  // Fetched before release_from_holder takes the owner away; the explosion's owner and the choice
  // of explosion both rest on it.
  object* holder = holder_of(w);
  const bool player_holder = holder && player_from_handle(holder->handle);
  if (holder) release_from_holder(w);
  const object_handle owner = holder ? holder->handle : OBJECT_HANDLE_NONE;
  // Copied before the weapon is destroyed, as the explosion is placed from these values
  // afterwards.
  const vector3 position = w->position;
  const vector3 up = w->orientation.up;
  const bool client = multiplayer() && multiplayer_services_get().is_client();
  if (!client) object_destroy(w, &world_main(), false);
  // The AI explosion is used only when the row has one and no player is holding the weapon at this
  // moment.
  const explosion_info* info = row->ai_explosion && !player_holder ? row->ai_explosion : row->explosion;
  matrix33 orientation;
  matrix33_from_direction(orientation, up);
  matrix33_rotate_about_right(orientation, HALF_PI);
  matrix33_rotate_about_up(orientation, random_float_range(0.0f, TWO_PI));
  // A client neither destroys the weapon nor creates the explosion, yet still reports success.
  if (client) return true;
  object* source = object_from_handle(w->handle);
  return explosion_create(info, source, object_from_handle(owner), position, &up, weapon_info_index(row), false,
                          orientation);
}

// ---- the arc trail ----

void weapon_draw_arc_trail(int effect_row, const vector3& start, const vector3& end, const vector3& direction) {
  const vector3 segment = end - start;
  const float length = vector3_length(segment);
  // Written as a negated comparison so that a NaN length is turned away along with 0, before the
  // division below.
  if (effect_row < 0 || !(length > 0.0f)) return;
  const vector3 along = segment * (1.0f / length);
  matrix33 facing;
  matrix33_from_direction(facing, -along);
  const object_handle effect = g_services.effect_create_at(effect_row, start, facing, false);
  if (effect == OBJECT_HANDLE_NONE) return;
  g_services.effect_set_particles(effect, ARC_TRAIL_PARTICLES, ARC_TRAIL_SIZE_MIN, ARC_TRAIL_SIZE_MAX);
  g_services.effect_advance(effect, ARC_TRAIL_FIRST_STEP);
  g_services.effect_move(effect, start + segment * ARC_TRAIL_FIRST_STEP, facing);
  // The curve passes through the two inner points, so t from 1 to 2 runs from start to end. The
  // outer points only bend it: one lies behind the start against the firing direction, the other
  // beyond the end, each with a random swing.
  const vector3 points[4] = {start - direction * ARC_TRAIL_LEAD + vector3_random_unit() * ARC_TRAIL_SWING, start, end,
                             end + along * ARC_TRAIL_LEAD + vector3_random_unit() * ARC_TRAIL_SWING};
  catmull_rom_spline curve;
  catmull_rom_spline_init(curve, points, 4);
  float t = 1.0f;
  while (t < 2.0f) {
    // The steps are random, and the cap makes the last one land exactly on 2: from 1.95 a step of
    // 0.1 gives 2, not 2.05. The trail therefore reaches the end point, apart from the jitter.
    t = std::fmin(2.0f, t + random_float_range(ARC_TRAIL_STEP_MIN, ARC_TRAIL_STEP_MAX));
    const vector3 at =
        catmull_rom_spline_evaluate(curve, t) + vector3_random_unit() * random_float_range(0.0f, ARC_TRAIL_JITTER_MAX);
    // Moved first and advanced second, so that each advance takes place at the new point of the
    // curve.
    g_services.effect_move(effect, at, facing);
    g_services.effect_advance(effect, ARC_TRAIL_WALK_STEP);
  }
  g_services.effect_advance(effect, ARC_TRAIL_FIRST_STEP);
  weapon_services_table_get().effect_stop(effect);
}
