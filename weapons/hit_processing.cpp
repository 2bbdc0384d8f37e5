/*
 * Turns a reported shot hit into damage, effects and the target's reaction. weapon_process_hit
 * logs the hit, resolves the target from its handle, works out the damage from distance and target
 * category, reduces it for rapid hits on a player, shows the effects and then applies the damage.
 * Effects, sounds, decals and stimuli leave through g_hit_hooks, a table that starts with defaults
 * and can be replaced. The other shared state is the table of recovery windows, keyed by player
 * handle, and the ring of recent hits.
 */
#include "weapons/hit_processing.h"

#include <algorithm>
#include <cmath>

#include "base/hook_table.h"
#include "base/math_scalar.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human_damage.h"
#include "destruction/building_damage.h"
#include "destruction/explosion_requests.h"
#include "services/multiplayer_services.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "weapons/turret_life.h"
#include "weapons/turret_state.h"
#include "weapons/vehicle_services.h"
#include "weapons/weapon_table.h"
#include "weapons/weapon_tweaks.h"
#include "world/level/impact_effects.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

bool hit_answer_false() { return false; }
bool hit_answer_false_for(object*) { return false; }
int32_t hit_create_nothing(int32_t, const vector3&, const matrix33&, object_handle, float) { return -1; }
int32_t hit_place_nothing(const shot_record&, object*, object*, float) { return -1; }
void hit_play_nothing(int32_t, const vector3&) {}
bool hit_vehicle_hit_nothing(object*, object*, float, const shot_record&) { return false; }
void hit_disintegrate_nothing(object*, const vector3&) {}
float hit_factor_one() { return 1.0f; }
bool hit_drop_stimulus(const npc_sound_info&, size_t) { return false; }

// The standard impact effect, from the hit's material and the weapon's bullet group.
int32_t hit_play_impact(object* target, const shot_record& hit, float damage) {
  const uint8_t group = hit.info ? hit.info->bullet_group : 0;
  // A surface material of 255 counts as unset and gives way to the effect material; 0 is a real
  // material and is kept.
  const uint8_t material = hit.surface_material != 255 ? hit.surface_material : hit.effect_material;
  return object_play_impact_effect(target, hit.hit_point, hit.hit_normal, material, hit.piece_key, damage, group);
}

// The humans' damage stand-in takes the damage (bullet hit kind 3).
bool hit_character_hit_default(object* character, object* shooter, float damage, const shot_record&) {
  human_apply_damage(character, shooter, damage, BUILDING_HIT_BULLET, nullptr, 0);
  return true;
}

// Callers invoke hooks without a null check, so a hook added to the struct needs a default here
// too.
const hit_processing_hooks HIT_DEFAULT_HOOKS = {
    .multiplayer = hit_answer_false,
    .multiplayer_host = hit_answer_false,
    .reduced_recovery = hit_answer_false_for,
    .effect_create = hit_create_nothing,
    .impact_effect = hit_play_impact,
    .bullet_decal = hit_place_nothing,
    .sound_play = hit_play_nothing,
    .vehicle_take_bullet_hit = hit_vehicle_hit_nothing,
    .character_take_bullet_hit = hit_character_hit_default,
    .shield_disintegrate = hit_disintegrate_nothing,
    .player_nano_rifle_factor = hit_factor_one,
    .stimulus_raise = hit_drop_stimulus,
};

hit_processing_hooks g_hit_hooks = HIT_DEFAULT_HOOKS;

// A player's sequential-damage window, by handle.
struct recovery_slot {
  object_handle player = OBJECT_HANDLE_NONE;
  timestamp_percent window;
};
recovery_slot g_hit_recovery[HIT_RECOVERY_SLOTS];

// Searches the whole table before handing out a free slot, so a player already listed further on
// never gets a second one. A slot is free when it is empty or its player's handle no longer
// resolves, so players who leave need no removal step. A claimed slot starts with a fresh window,
// which keeps the former player's time from carrying over. Null means all 16 slots belong to live
// players.
recovery_slot* hit_recovery_find(object_handle player) {
  recovery_slot* free_slot = nullptr;
  for (recovery_slot& slot : g_hit_recovery) {
    if (slot.player == player) return &slot;
    if (!free_slot && (slot.player == OBJECT_HANDLE_NONE || !object_from_handle(slot.player))) free_slot = &slot;
  }
  if (!free_slot) return nullptr;
  free_slot->player = player;
  free_slot->window = timestamp_percent{};
  return free_slot;
}

float hit_category_value(const weapon_damage& damage, int category) {
  switch (category) {
    case WEAPON_DAMAGE_PLAYER: return damage.player;
    case WEAPON_DAMAGE_VEHICLE: return damage.vehicle;
    case WEAPON_DAMAGE_PLAYER_VEHICLE: return damage.player_vehicle;
    default: return damage.npc;
  }
}

bool hit_is_character(const object* obj) { return obj && obj->type == OBJECT_TYPE_HUMAN; }

bool hit_is_nano_rifle(const weapon_info* info) { return info && info->weapon_class == WEAPON_CLASS_NANO_RIFLE; }

bool hit_is_shield(object* obj) {
  item* it = item_from_object(obj);
  return it && it->info && (it->info->item_flags & (ITEM_INFO_IS_PERSONAL_SHIELD | ITEM_INFO_IS_VIRTUAL_SHIELD)) != 0;
}

// The weapon's explosion: its AI explosion for a non-player shooter when it has one.
const explosion_info* hit_explosion(const weapon_info* info, const object* shooter) {
  // A null shooter gets the normal explosion. The result is null when the weapon has none, which
  // weapon_apply_hit takes as nothing to queue.
  if (info->ai_explosion && shooter && shooter->type == OBJECT_TYPE_HUMAN && shooter->subtype == OBJECT_SUBTYPE_NPC)
    return info->ai_explosion;
  return info->explosion;
}

// The nano rifle's damage factor and sound for the target.
float hit_nano_rifle_hit(object* shooter, object* target, const shot_record& hit, float damage) {
  // The weapon row must not be null here; weapon_apply_hit makes sure of it by asking
  // hit_is_nano_rifle first. The player factor touches only characters and vehicles, and only in
  // single player.
  const weapon_info* info = hit.info;
  const bool character = hit_is_character(target);
  const bool vehicle = target && target->type == OBJECT_TYPE_VEHICLE;
  if ((character || vehicle) && !g_hit_hooks.multiplayer() && object_is_player(shooter))
    damage *= g_hit_hooks.player_nano_rifle_factor();
  // A null target, such as a hit on no object, takes the special sound. A negative index means the
  // row has no sound.
  const int32_t sound = character ? info->secondary_sound : vehicle ? info->upgrade_sound : info->special_sound;
  if (sound >= 0) g_hit_hooks.sound_play(sound, hit.hit_point);
  if (target && target->type == OBJECT_TYPE_ITEM && hit_is_shield(target))
    g_hit_hooks.shield_disintegrate(target, hit.hit_point);
  return damage;
}

// Queues the weapon's explosion at the hit point, facing back along the shot.
void hit_queue_explosion(object* shooter, const explosion_info* explosion, const shot_record& hit) {
  vector3 d = hit.hit_point - hit.start;
  // A hit at the very start of the shot has no direction; the zero vector is left alone, since
  // normalizing it would divide by zero.
  if (vector3_length_squared(d) > 0.0f) vector3_normalize(d);
  matrix33 orientation;
  matrix33_from_direction(orientation, -d);
  matrix33_rotate_about_right(orientation, PI * 0.5f);
  explosion_create(explosion, shooter, shooter, hit.hit_point, &d, hit.info ? hit.info->index : -1, false, orientation);
}

// The target's own take-bullet-hit, by its type.
bool hit_take_bullet_hit(object* target, object* shooter, float damage, const shot_record& hit) {
  const object_handle attacker = shooter ? shooter->handle : OBJECT_HANDLE_NONE;
  vector3 direction = hit.hit_point - hit.start;
  if (vector3_length_squared(direction) > 0.0f) vector3_normalize(direction);
  // Humans and vehicles are reached through hooks, items and turrets through their own code, and
  // everything else through the object's general take_hit, the only one here given the piece key
  // as an argument of its own. An item that fails the cast answers false.
  switch (target->type) {
    case OBJECT_TYPE_HUMAN: return g_hit_hooks.character_take_bullet_hit(target, shooter, damage, hit);
    case OBJECT_TYPE_VEHICLE: return g_hit_hooks.vehicle_take_bullet_hit(target, shooter, damage, hit);
    case OBJECT_TYPE_ITEM: {
      item* it = item_from_object(target);
      return it && it->take_bullet_hit(damage, hit.hit_point, direction, attacker);
    }
    case OBJECT_TYPE_TURRET: return turret_take_bullet_hit(turret_from_object(target), shooter, damage, hit);
    default:
      return target->take_hit(attacker, damage, &hit.hit_point, &direction, attacker, BUILDING_HIT_BULLET,
                              hit.piece_key);
  }
}

}  // namespace

HOOK_TABLE_DEFINE(hit_processing_hooks, g_hit_hooks, HIT_DEFAULT_HOOKS);

hit_processing_hooks& hit_processing_hooks_get() { return g_hit_hooks; }

// Copies the table as a flat array of pointers, so every member of hit_processing_hooks must stay
// a plain function pointer; a member of another kind or size would break the walk. A null entry
// restores the default rather than keeping what an earlier install put there.
void hit_processing_hooks_install(const hit_processing_hooks& hooks) {
  const void* const* from = reinterpret_cast<const void* const*>(&hooks);
  const void* const* fallback = reinterpret_cast<const void* const*>(&HIT_DEFAULT_HOOKS);
  const void** to = reinterpret_cast<const void**>(&g_hit_hooks);
  for (size_t i = 0; i < sizeof(hit_processing_hooks) / sizeof(void*); ++i) to[i] = from[i] ? from[i] : fallback[i];
}

void hit_processing_hooks_reset() { g_hit_hooks = HIT_DEFAULT_HOOKS; }

// The vehicle test comes first; anything else is judged by its subtype alone, with NPC as the
// fallback.
int weapon_damage_category(object* target) {
  if (!target) return WEAPON_DAMAGE_VEHICLE;
  if (target->type == OBJECT_TYPE_VEHICLE)
    return weapons_vehicle_services_get().holds_local_player(target) ? WEAPON_DAMAGE_PLAYER_VEHICLE
                                                                     : WEAPON_DAMAGE_VEHICLE;
  return target->subtype == OBJECT_SUBTYPE_PLAYER ? WEAPON_DAMAGE_PLAYER : WEAPON_DAMAGE_NPC;
}

// Damage falls in two straight pieces: from the near to the far value between the thresholds, then
// from the far value to 0 out to twice the range. With thresholds 10 and 50, range 60, near damage
// 100 and far damage 40, a hit at 30 does 70. The tail runs from 60 to 120, so a hit at 90 does
// 20.
float weapon_info_damage_at_range(object* target, const weapon_info* info, float distance) {
  if (!info) return 0.0f;
  const int category = weapon_damage_category(target);
  const float near_threshold = info->near_damage.threshold;
  const float far_threshold = info->far_damage.threshold;
  const float near_damage = hit_category_value(info->near_damage, category);
  const float far_damage = hit_category_value(info->far_damage, category);
  // Starting the tail at the larger of range and far threshold keeps it from overlapping the first
  // piece.
  const float high = std::max(info->range, far_threshold);
  const float far_end = std::max(2.0f * info->range, far_threshold);
  if (distance <= high) return float_remap(distance, near_threshold, far_threshold, near_damage, far_damage, true);
  return float_remap(distance, high, far_end, far_damage, 0.0f, true);
}

// Only a player hit in single player for more than 0 is reduced. When no slot is free the damage
// passes through unreduced.
float weapon_sequential_damage(object* target, float damage) {
  if (!target || !object_is_player(target) || g_hit_hooks.multiplayer() || damage <= 0.0f) return damage;
  recovery_slot* slot = hit_recovery_find(target->handle);
  if (!slot) return damage;
  // A window never started reduces nothing (its fraction left reads 1, which the reduced-recovery
  // scale would otherwise bring below 1).
  float f = timestamp_valid(slot->window.time) ? timestamp_percent_left(slot->window) : 1.0f;
  if (f < 1.0f && g_hit_hooks.reduced_recovery(target)) f *= HIT_REDUCED_RECOVERY_SCALE;
  // The more of the window is left, the larger the cut. With half left and a factor of 0.6, 20
  // damage becomes 20 * (1 - 0.3) = 14; reduced recovery turns the half into 0.375 and the result
  // into 15.5. A fraction of exactly 0 or 1 leaves the damage whole.
  if (f > 0.0f && f < 1.0f) damage *= 1.0f - f * g_weapon_tweaks.sequential_damage_factor;
  if (damage <= 0.0f) return 0.0f;
  // Restarted only after the reduction is worked out, so this hit is measured against the window
  // of the one before. A hit reduced to nothing returns earlier and leaves the old window running.
  timestamp_percent_set(slot->window, g_weapon_tweaks.sequential_damage_time);
  return damage;
}

void weapon_recovery_clear() {
  for (recovery_slot& slot : g_hit_recovery) slot = recovery_slot{};
}

namespace {

// The last hits processed, for the console's report and the tests.
struct hit_log {
  shot_record hits[HIT_RECORDS_MAX];
  int count = 0;  // since the last clear; the ring keeps the newest HIT_RECORDS_MAX
};
hit_log g_hit_log;

}  // namespace

int weapon_hits_processed() { return g_hit_log.count; }

// The index is the hit's running number since the last clear. After 70 hits, 6 to 69 can be read,
// and 69 lies in ring place 5. The pointer leads into the ring, so its record is overwritten once
// 64 further hits have come in.
const shot_record* weapon_hit_processed(int index) {
  if (index < 0 || index >= g_hit_log.count || index < g_hit_log.count - HIT_RECORDS_MAX) return nullptr;
  return &g_hit_log.hits[index % HIT_RECORDS_MAX];
}

// The old records stay in the ring but can't be reached, because lookups are checked against the
// count.
void weapon_hits_clear() { g_hit_log.count = 0; }

void weapon_process_hit(object* shooter, const shot_record& hit) {
  // Logged before the target is resolved, so hits dropped below are counted too.
  g_hit_log.hits[g_hit_log.count % HIT_RECORDS_MAX] = hit;
  ++g_hit_log.count;
  object* target = object_from_handle(hit.hit_object);
  // A hit reported for an object that has gone since is dropped whole.
  if (hit.hit_object != OBJECT_HANDLE_NONE && !target) return;
  const float distance = vector3_distance(hit.start, hit.hit_point);
  float damage = weapon_info_damage_at_range(target, hit.info, distance);
  damage = weapon_sequential_damage(target, damage);
  // A character hit that ends at 0 damage shows no effects, yet still goes on to weapon_apply_hit,
  // where the weapon's explosion may be queued.
  if (!hit_is_character(target) || damage > 0.0f) weapon_hit_effects(shooter, hit, damage);
  weapon_apply_hit(shooter, hit, damage);
  // What follows only reports the hit, so it is left to the machine whose local player fired. The
  // two flags are independent: a hit can be sent without counting in the statistics.
  if (!g_hit_hooks.multiplayer() || !object_is_local_player(shooter)) return;
  if (hit.hit_flags & SHOT_HIT_REPORTS) multiplayer_services_get().send_bullet_hit(shooter, hit, damage);
  if (object_is_player(target) && (hit.hit_flags & SHOT_HIT_COUNTS))
    multiplayer_services_get().stats_hit(shooter, hit.info);
}

void weapon_hit_effects(object* shooter, const shot_record& hit, float damage) {
  // In a match, only hits flagged as applying here are shown; weapon_apply_hit has the same gate
  // for damage.
  if (g_hit_hooks.multiplayer() && !(hit.hit_flags & SHOT_HIT_APPLIES)) return;
  object* target = object_from_handle(hit.hit_object);
  g_hit_hooks.impact_effect(target, hit, damage);
  const weapon_info* info = hit.info;
  if (info && (info->flags & WEAPON_PENETRATING_BULLETS) && info->special_hit_effect >= 0) {
    matrix33 orientation;
    weapon_hit_spin_orientation(&orientation, hit.hit_normal);
    g_hit_hooks.effect_create(info->special_hit_effect, hit.hit_point, orientation, OBJECT_HANDLE_NONE, 1.0f);
  }
  // A nano rifle hit on a character leaves no decal, though the impact effect above has already
  // played.
  if (hit_is_character(target) && hit_is_nano_rifle(info)) return;
  g_hit_hooks.bullet_decal(hit, target, shooter, damage);
}

bool weapon_apply_hit(object* shooter, const shot_record& hit, float damage) {
  if (g_hit_hooks.multiplayer() && !(hit.hit_flags & SHOT_HIT_APPLIES)) return false;
  object* target = object_from_handle(hit.hit_object);
  // An object attached directly to the shooter, such as something carried, takes neither damage
  // nor an explosion from the shooter's own shot.
  if (shooter && target && target->parent_handle == shooter->handle) return false;
  const weapon_info* info = hit.info;
  const explosion_info* explosion = info ? hit_explosion(info, shooter) : nullptr;
  if (explosion) {
    // The changed damage carries on to the target's reaction below; the explosion is queued
    // without it.
    if (hit_is_nano_rifle(info)) damage = hit_nano_rifle_hit(shooter, target, hit, damage);
    // In a match only the host queues the explosion.
    if (!g_hit_hooks.multiplayer() || g_hit_hooks.multiplayer_host()) hit_queue_explosion(shooter, explosion, hit);
  }
  // Checked after the explosion, so that a round striking no object still explodes.
  if (!target) return false;
  return hit_take_bullet_hit(target, shooter, damage, hit);
}

void weapon_hit_spin_orientation(matrix33* out, const vector3& normal) {
  *out = impact_effect_orientation(normal);
  matrix33_rotate_about_up(*out, random_float_range(0.0f, 2.0f * PI));
}

bool weapon_queue_firearm_stimulus(const npc_sound_info_firearm& stimulus) {
  // Works on a copy so the kind can be set whatever the caller left in it.
  npc_sound_info_firearm record = stimulus;
  record.kind = NPC_SOUND_FIREARM;
  // The hook sees only the base type, so the size tells it how many bytes the whole record has.
  return g_hit_hooks.stimulus_raise(record, sizeof record);
}

bool weapon_queue_bullet_strike_stimulus(object* shooter, const weapon_info* info, const vector3& point) {
  npc_sound_info_bullet_strike record;
  record.kind = NPC_SOUND_BULLET_STRIKE;
  record.source = shooter ? shooter->handle : OBJECT_HANDLE_NONE;
  // The record holds a pointer to the weapon row, which must outlive the stimulus.
  record.info = info;
  record.point = point;
  return g_hit_hooks.stimulus_raise(record, sizeof record);
}
