/*
 * Runs the turrets' firing each frame: a pass before physics picks targets, fires automatic shots
 * and applies aim angles, and a pass after it moves the turrets with their mounts, shuts doors
 * whose timers ran out and checks mount stability per vehicle. Between the passes, hooks installed
 * on a turret's two weapons react to trigger, refire and shot events. Both sides share the
 * turret's held bits, door timers and autoaim hold timer, as well as the rig's mount tags, so a
 * hook often only sets a state that a later pass acts on. Autofire, console commands and the
 * explosion notice also work through these timers.
 */
#include "weapons/turret_fire.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_queries.h"
#include "characters/human_vehicle.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "physics/rigid_body.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "weapons/projectile.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "weapons/turret_life.h"
#include "weapons/turret_rig.h"
#include "weapons/turret_table.h"
#include "weapons/vehicle_services.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "weapons/weapon_tweaks.h"
#include "world/object_attach.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// The shot may come this long before the prefix sound ends: a 1200 ms sound delays the shot by 900
// ms.
constexpr int32_t PREFIX_LEAD_MS = 300;
constexpr float OFF_TARGET_DOT = 0.9848078f;  // cos 10 degrees
constexpr float NEARBY_EXPLOSIVE_SQ = 9.0f;
// Squared distance of 0.01, the least shift of the mount tag that restarts the follow timer.
constexpr float FOLLOW_MOVE_SQ = 0.0001f;
constexpr int32_t FOLLOW_MS = 250;
constexpr int DOOR_SOUNDS_MAX = 4;
constexpr int32_t DOOR_SOUND_JITTER_MS = 25;
constexpr int32_t DOOR_OPEN_SPACING_MS = 50;
constexpr int32_t DOOR_CLOSE_SPACING_MS = 75;
constexpr const char* PART_TAG_TOP = "turret_head";

// The hooks carry the turret's handle rather than its pointer, so each call looks the turret up
// again and can cope with one that no longer resolves.
void* handle_argument(object_handle h) { return reinterpret_cast<void*>(static_cast<uintptr_t>(h)); }
turret* turret_of_argument(void* argument) {
  return turret_from_handle(static_cast<object_handle>(reinterpret_cast<uintptr_t>(argument)));
}

// True when at least one bit of the mask is set, which lets door_flags pass two flags at once. A
// turret without a table row has no flags, so a true result also means that info may be read.
bool has(const turret* t, uint32_t flag) { return t->info && (t->info->flags & flag); }

// 2 for the turret's primary weapon, 3 for its secondary, 0 for neither.
int kind_of(const turret* t, const weapon* w) {
  if (!w) return 0;
  if (w->handle == t->primary_weapon) return TURRET_WEAPON_PRIMARY;
  if (w->handle == t->secondary_weapon) return TURRET_WEAPON_SECONDARY;
  return 0;
}

// Like the two helpers below, this takes every kind other than primary as secondary, so callers
// must drop kind 0 first.
uint32_t door_flags(int kind) {
  return kind == TURRET_WEAPON_PRIMARY ? TURRET_PRIMARY_LOCAL_DOOR | TURRET_PRIMARY_ALL_DOORS
                                       : TURRET_SECONDARY_LOCAL_DOOR | TURRET_SECONDARY_ALL_DOORS;
}
// Returns a reference, because callers set and clear the timer in place.
timestamp& door_timer(turret* t, int kind) {
  return kind == TURRET_WEAPON_PRIMARY ? t->primary_door_timer : t->secondary_door_timer;
}
uint8_t held_bit(int kind) { return kind == TURRET_WEAPON_PRIMARY ? TURRET_S_PRIMARY_HELD : TURRET_S_SECONDARY_HELD; }

// The vehicle of a vehicle gun whose parent is that vehicle; null otherwise.
object* gun_vehicle(turret* t) {
  object* vehicle = turret_get_vehicle(t);
  return vehicle && t->parent_handle == vehicle->handle ? vehicle : nullptr;
}

// The mount tag of a weapon kind and its counter.
int32_t* mount_tag(turret_rig* rig, int kind, int32_t** counter) {
  // The result points into the rig, so writing through it moves the mount. The primary weapon's
  // tag and counter live in the third rig part, while the secondary has fields of its own.
  if (kind == TURRET_WEAPON_PRIMARY) {
    *counter = &rig->parts[2].tag_number;
    return &rig->parts[2].tag;
  }
  *counter = &rig->secondary_mount_number;
  return &rig->secondary_mount_tag;
}

// The vehicle part that carries the weapon kind's mount.
int mount_part(const turret_rig* rig, int kind) {
  if (kind == TURRET_WEAPON_PRIMARY) return rig->parts[2].vehicle_part;
  const int part = rig->secondary_mount_part;
  // Without a secondary mount part the result is -1, which keeps the parts array from being
  // indexed with a negative number.
  return part >= 0 ? rig->parts[part].vehicle_part : -1;
}

// A door cue: at the door for one, else (count + 3) / 4 times (at most 4) at the turret, spaced.
void play_door_cue(turret* t, int sound, int count, const vector3& door, int32_t spacing) {
  if (sound < 0 || count == 0) return;
  if (count == 1) {
    audio_services_get().turret_sound_play(sound, door, 0);
    return;
  }
  // Two to four doors give one cue, five to eight two, and thirteen or more reach the cap of four.
  // With 75 ms spacing the third cue starts between 125 and 175 ms.
  const int plays = std::min((count + 3) / 4, DOOR_SOUNDS_MAX);
  for (int i = 0; i < plays; ++i)
    audio_services_get().turret_sound_play(
        sound, t->position,
        static_cast<int32_t>(random_float_range(-DOOR_SOUND_JITTER_MS, DOOR_SOUND_JITTER_MS)) + spacing * i);
}

void close_part_doors(object* vehicle, int part, bool sound, turret* t) {
  const weapons_vehicle_services& v = weapons_vehicle_services_get();
  int counted = 0;
  vector3 at;
  for (int i = 0, n = v.door_count(vehicle, part); i < n; ++i) {
    turret_vehicle_door* d = v.door(vehicle, part, i);
    // Doors that are already shut are not counted, so closing a part with nothing open makes no
    // sound.
    if (!d || d->openness < TURRET_DOOR_SHUT) continue;
    ++counted;
    at = d->position;
    // A locked door still counts for the sound but is not driven.
    if (d->locked) continue;
    d->speed = TURRET_DOOR_CLOSE_SPEED;
    // States 4 to 6 are left alone so that a repeated call does not restart a door that is already
    // in that sequence.
    if (d->state < 4 || d->state > 6) d->state = 4;
  }
  // The position is that of the last counted door. The cue uses it only when exactly one door was
  // counted, so it is never read while unset.
  if (sound) play_door_cue(t, t->info->door_close_sound, counted, at, DOOR_CLOSE_SPACING_MS);
}

weapon* weapon_of_kind(turret* t, int kind) {
  return weapon_from_handle(kind == TURRET_WEAPON_PRIMARY ? t->primary_weapon : t->secondary_weapon);
}

// The weapon back on its mount tag (the tag may have moved).
void place_on_mount(turret* t, int kind) {
  weapon* w = weapon_of_kind(t, kind);
  if (!w) return;
  vector3 position;
  matrix33 orientation;
  if (turret_rig_get_tag_transform(t, kind, &position, &orientation)) w->set_transform(position, orientation, false);
}

// Fires without the trigger, for autofire and automated turrets, and leaves a flag on the turret
// that a shot went out.
void fire_now(turret* t, weapon* w) {
  weapon_fire_round(w, vector3{});
  t->flags |= TURRET_F_FIRED;
}

void run_autofire(turret* t, weapon* primary) {
  turret_rig* rig = turret_rig_of(t);
  // The rig must be within 0.1 rad of the random angles on both axes and the period must be over.
  // These are the angles of the previous aim step, because the aim is updated later in the same
  // pre-update.
  if (std::fabs(rig->yaw - t->autofire_yaw) > 0.1f || std::fabs(rig->pitch - t->autofire_pitch) > 0.1f ||
      !timestamp_elapsed(t->autofire_timer))
    return;
  // Runs once per target: prefix_played blocks a second start until turret_autofire_next_target
  // clears it. The autofire timer is reused here to wait for the sound.
  if (!t->prefix_played && t->info->firing_prefix_sound >= 0) {
    audio_services_get().turret_sound_play(t->info->firing_prefix_sound, t->position, 0);
    // A prefix under 300 ms gives a timer that has run out: the shot follows next frame.
    timestamp_set(
        t->autofire_timer,
        std::max(audio_services_get().turret_sound_length_ms(t->info->firing_prefix_sound) - PREFIX_LEAD_MS, 0));
    t->prefix_played = 1;
    return;
  }
  if (!weapon_refire_ready(primary)) return;
  // The next target is picked only after the shot, so a weapon that is not ready keeps the present
  // angles and tries again next frame.
  fire_now(t, primary);
  turret_autofire_next_target(t);
  if (has(t, TURRET_GUN_OF_ZADUZUV) && primary->winfo && primary->winfo->reload_sound >= 0)
    audio_services_get().turret_sound_play(primary->winfo->reload_sound, t->position, 0);
}

// Step 5: the offset of the muzzle from the base, kept once per row.
void learn_grip_offset(turret* t, weapon* primary) {
  turret_info* row = const_cast<turret_info*>(t->info);
  // The flag sits on the row, so the first turret of a row that gets this far does the work for
  // all others of that row.
  if (row->flags & TURRET_GRIP_OFFSET_KNOWN) return;
  vector3 muzzle, base_offset;
  matrix33 frame;
  // Leaves the flag unset, so the measurement is tried again on a later frame once the weapon is
  // streamed in and has a muzzle.
  if (!primary->is_streamed_in() || !weapon_get_muzzle_transform(primary, &muzzle, &frame)) return;
  vector3 base;
  turret_rig_get_tag_transform(t, TURRET_TAG_BASE, &base, &frame);
  // Both points are brought into the turret's own frame before they are subtracted. A muzzle at
  // (0.3, 1.2, 2.0) and a base at (0, 0.5, 0) give (0.3, 0.7, 0), since the distance ahead is
  // dropped.
  base_offset = vector3_unrotated(base - t->position, t->orientation);
  vector3_to_local(muzzle, t->position, t->orientation);
  row->grip_offset = muzzle - base_offset;
  row->grip_offset.z = 0.0f;
  row->flags |= TURRET_GRIP_OFFSET_KNOWN;
}

void link_overheats(turret* t) {
  // This turret and the next one in its chain share the highest heat. Heats of 0.2 and 0.7 here
  // and 0.4 on the chained turret all become 0.7; missing weapons are skipped.
  weapon* ws[4] = {weapon_from_handle(t->primary_weapon), weapon_from_handle(t->secondary_weapon), nullptr, nullptr};
  if (turret* next = turret_from_handle(t->next_chained)) {
    ws[2] = weapon_from_handle(next->primary_weapon);
    ws[3] = weapon_from_handle(next->secondary_weapon);
  }
  float hottest = 0.0f;
  for (weapon* w : ws)
    if (w) hottest = std::max(hottest, std::clamp(w->heat, 0.0f, 1.0f));
  for (weapon* w : ws)
    if (w) weapon_set_heat(w, hottest);
}

// Steps 2 and 3 of the post-physics update; false when the turret was killed.
bool keep_ground(turret* t, turret_rig* rig) {
  // Turrets on vehicles and automated ones need no ground under them and never die here.
  if (t->flags & TURRET_F_ON_VEHICLE || has(t, TURRET_AUTOMATED)) return true;
  // The link is made on the first update that finds neither a ground object nor world ground.
  if (t->ground_object == OBJECT_HANDLE_NONE && !rig->on_world_ground) turret_rig_link_ground(rig, t);
  if (rig->on_world_ground) return true;
  const object* link = rig->ground_link == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(rig->ground_link);
  const object* ground = t->ground_object == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(t->ground_object);
  // Off world ground, both the link and the ground object must still resolve. If either is gone
  // the turret is killed, and false tells the caller to stop using it this frame.
  if (link && ground) return true;
  turret_kill(t, nullptr, nullptr);
  return false;
}

void follow_mount(turret* t, turret_rig* rig, object* vehicle) {
  const weapons_vehicle_services& v = weapons_vehicle_services_get();
  vector3 position;
  matrix33 orientation;
  // With this flag the turret rides on a stored offset from the vehicle, which is refreshed only
  // while the tag is really moving. Without it the tag's world transform is taken each frame.
  if (has(t, TURRET_TRANSFORM_TO_TAG)) {
    vector3 local;
    matrix33 local_orientation;
    // Compares the tag with the stored offset, so slow drift adds up until it reaches 0.01 and
    // then starts the timer.
    if (v.tag_local_transform(vehicle, t->attach_tag, &local, &local_orientation) &&
        vector3_length_squared(local - rig->mount_offset) >= FOLLOW_MOVE_SQ)
      timestamp_set(rig->follow_timer, FOLLOW_MS);
    // While the timer runs the offset is copied every frame. Once it runs out the last copy stays,
    // so smaller tag movements no longer shake the turret.
    if (timestamp_valid(rig->follow_timer) && !timestamp_elapsed(rig->follow_timer)) {
      rig->mount_offset = local;
      rig->mount_orientation = local_orientation;
    }
    position = vector3_to_world(rig->mount_offset, vehicle->position, vehicle->orientation);
    matrix33_multiply(orientation, rig->mount_orientation, vehicle->orientation);
  } else if (!v.tag_transform(vehicle, t->attach_tag, &position, &orientation)) {
    return;
  }
  t->position = position;
  t->orientation = orientation;
}

void update_off_target(turret* t, turret_rig* rig) {
  weapon* primary = weapon_from_handle(t->primary_weapon);
  if (!primary) return;
  // The direction the set points ask for, in the turret's frame with z ahead and y up: yaw 0 and
  // pitch 0 give (0, 0, 1).
  const vector3 aim{std::sin(rig->yaw) * std::cos(rig->pitch), std::sin(rig->pitch),
                    std::cos(rig->yaw) * std::cos(rig->pitch)};
  // The weapon's real forward is turned into the same frame, so the vehicle's own rotation does
  // not count as being off target.
  const vector3 forward = vector3_unrotated(primary->orientation.forward, t->orientation);
  if (vector3_dot(aim, forward) < OFF_TARGET_DOT) {
    // Set only on the first frame off target, so the timer keeps the moment when the gun began to
    // lag. Coming back within 10 degrees invalidates it.
    if (!timestamp_valid(t->off_target_timer)) timestamp_set(t->off_target_timer, 0);
  } else {
    t->off_target_timer = timestamp{};
  }
}

// The turrets that keep their mount on one vehicle, lowest attach part first.
int stable_guns_of(object* vehicle, turret** out) {
  const weapons_vehicle_services& v = weapons_vehicle_services_get();
  int count = 0;
  int keys[TURRET_POOL_SIZE];
  turret* const* live = turrets_live();
  for (int i = 0; i < TURRET_POOL_SIZE; ++i) {
    turret* t = live[i];
    if (!t || !t->rig || !t->is_streamed_in() || turret_get_vehicle(t) != vehicle ||
        !has(t, TURRET_MAINTAIN_CONSTRAINT_STABILITY))
      continue;
    // Insertion sort by vehicle part: with keys 5 then 2, the 5 moves up one slot and the 2 takes
    // its place. Equal keys keep pool order. The caller's array must hold TURRET_POOL_SIZE
    // entries.
    const int key = v.tag_part(vehicle, t->attach_tag);
    int at = count;
    while (at > 0 && keys[at - 1] > key) {
      keys[at] = keys[at - 1];
      out[at] = out[at - 1];
      --at;
    }
    keys[at] = key;
    out[at] = t;
    ++count;
  }
  return count;
}

turret* console_turret(int arg) {
  const char* text = console_arg(arg);
  if (!text) return nullptr;
  // Base 0 lets the handle be typed in decimal or, with a 0x prefix, in hexadecimal.
  return turret_from_handle(static_cast<object_handle>(std::strtoul(text, nullptr, 0)));
}

void start_autofire_command() {
  turret* t = console_turret(0);
  if (console_current_mode() != console_mode::run || !t) {
    msg_set(
        "Usage: turret_start_autofire TURRET [PERIOD]\nThe turret (by handle) fires at random angles "
        "every PERIOD ms (its weapon's refire delay without one).\n");
    return;
  }
  const char* period = console_arg(1);
  // The -1 stands for a missing period, which turret_start_autofire replaces with the weapon's
  // refire delay.
  turret_start_autofire(t, period ? static_cast<int32_t>(std::strtol(period, nullptr, 10)) : -1);
}

void stop_autofire_command() {
  turret* t = console_turret(0);
  if (console_current_mode() != console_mode::run || !t) {
    msg_set("Usage: turret_stop_autofire TURRET\nThe turret (by handle) stops its autofire.\n");
    return;
  }
  turret_stop_autofire(t);
}

// Thrown charges and mines within 3 m keep characters off the turret for the tweak's seconds.
void avoid_nearby_explosives(turret* t) {
  projectile* const* live = projectiles_live();
  for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i) {
    const projectile* p = live[i];
    if (!p || p->is_being_destroyed() || !p->winfo) continue;
    const int32_t kind = p->winfo->weapon_class;
    if (kind != WEAPON_CLASS_THROWN_CHARGE && kind != WEAPON_CLASS_THROWN_MINE) continue;
    if (vector3_distance_squared(p->position, t->position) >= NEARBY_EXPLOSIVE_SQ) continue;
    // One match is enough. When this timer runs out turret_post_update looks again, so the turret
    // stays avoided as long as a charge or mine lies near it.
    timestamp_set(t->npc_avoid_timer, g_weapon_tweaks.ai_reuse_turret_after_nearby_explosive * 1000);
    return;
  }
}

}  // namespace

void turret_rearm_reuse_timer(turret* t, int32_t ms) {
  // Zero or less gives a timer that is valid but already over, so the next post-update clears it
  // and checks for nearby explosives.
  if (t) timestamp_set(t->npc_avoid_timer, ms > 0 ? ms : 0);
}

void turrets_note_explosion(const vector3& position) {
  turret* const* live = turrets_live();
  for (int i = 0; i < TURRET_POOL_SIZE; ++i) {
    turret* t = live[i];
    if (!t || vector3_distance_squared(t->position, position) >= NEARBY_EXPLOSIVE_SQ) continue;
    turret_rearm_reuse_timer(t, g_weapon_tweaks.ai_reuse_turret_after_nearby_explosive * 1000);
  }
}

void turret_start_autofire(turret* t, int32_t period_ms) {
  // Autofire is refused for turrets a driver or automation fires, since turret_pre_update only
  // runs it on the other branch, and in multiplayer.
  if (!t || turret_is_driver_operated(t) || multiplayer_services_get().is_multiplayer()) return;
  weapon* primary = weapon_from_handle(t->primary_weapon);
  t->autofire_on = 1;
  t->autofire_period = period_ms;
  // The refire delay is in seconds: 0.5 becomes a period of 500 ms. A missing weapon or row gives
  // 0, which adds no wait beyond the weapon's own refire check.
  if (period_ms == -1)
    t->autofire_period = primary && primary->winfo ? static_cast<int32_t>(primary->winfo->refire_delay * 1000.0f) : 0;
  turret_autofire_next_target(t);
}

void turret_stop_autofire(turret* t) {
  if (!t) return;
  t->autofire_on = 0;
  t->autofire_timer = timestamp{};
  if (has(t, TURRET_GUN_OF_ZADUZUV)) {
    audio_services_get().turret_foley_play("OBJ_ARTILLERY_GUN_DTH_01", t->position);
    turret_release_turning_sound(t);
  }
}

void turret_autofire_next_target(turret* t) {
  // Angles are drawn inside the present limits, the period starts anew and the prefix sound may
  // play again. All three belong together, because run_autofire reads them as one shot's state.
  t->autofire_yaw = random_float_range(t->yaw_min, t->yaw_max);
  t->autofire_pitch = random_float_range(t->pitch_min, t->pitch_max);
  timestamp_set(t->autofire_timer, t->autofire_period);
  t->prefix_played = 0;
}

// Picks the aim point for turrets that no operator aims. A human target wins over a vehicle target
// whatever their scores, and the target flag is set only when one of them was found.
void turret_autoaim_update(turret* t) {
  t->state_flags &= static_cast<uint8_t>(~TURRET_S_TARGET);
  weapon* primary = weapon_from_handle(t->primary_weapon);
  if (!primary) return;
  human* owner = primary->owner == OBJECT_HANDLE_NONE ? nullptr : human_from_handle(primary->owner);
  const float range = g_weapon_tweaks.turret_autoaim_max_distance;
  vector3 p = t->position;
  const vector3 f = t->orientation.forward;
  object* ride =
      owner && owner->vehicle_handle != OBJECT_HANDLE_NONE ? object_from_handle(owner->vehicle_handle) : nullptr;
  // On a ride the search starts from the vehicle's centre line instead of the gun's own side, so
  // distances and angles do not depend on how far out the gun is mounted.
  if (ride) {
    vector3 local = p;
    vector3_to_local(local, ride->position, ride->orientation);
    local.x = 0.0f;
    p = vector3_to_world(local, ride->position, ride->orientation);
  }
  float cone = g_weapon_tweaks.turret_autoaim_min_dp;
  // An automated turret searches a cone as wide as its largest limit. If that is 0.5 rad the
  // cosine is about 0.878, and the extra tweak is then subtracted to widen the cone a little.
  if (has(t, TURRET_AUTOMATED))
    cone = std::cos(
               std::max(std::max(t->yaw_max, t->pitch_max), std::max(std::fabs(t->yaw_min), std::fabs(t->pitch_min)))) -
           g_weapon_tweaks.turret_autoaim_extra_dp;
  // The hold timer is started by each round a driver-operated turret fires.
  const bool hold = timestamp_valid(t->autoaim_hold_timer) && !timestamp_elapsed(t->autoaim_hold_timer);
  const int owner_team = owner ? owner->team : -1;
  human* best_human = nullptr;
  vector3 best_human_point, best_vehicle_point;
  object* best_vehicle = nullptr;
  float best_human_score = 0.0f, best_vehicle_score = 0.0f;
  const world& w = world_main();
  const world_object_list& people = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < people.count; ++i) {
    const object* obj = w.objects[people.items[i]];
    human* h = obj ? human_from_handle(obj->handle) : nullptr;
    if (!h || h == owner || h->is_dead() || team_get_attitude(owner_team, h->team) > ATTITUDE_UNFRIENDLY) continue;
    vector3 e;
    human_get_eye_point(h, &e);
    const vector3 d = e - p;
    // The two axis tests reject far people cheaply before the squared distance decides.
    if (std::fabs(d.x) > range || std::fabs(d.z) > range || vector3_length_squared(d) > range * range) continue;
    const float length = vector3_length(d);
    // A target exactly at the search point has no direction, so it counts as straight ahead and
    // the division by zero is avoided.
    const float dot = length > 0.0f ? vector3_dot(d, f) / length : 1.0f;
    // Near targets may pass with their own angle limit instead of the cone, but not for automated
    // turrets.
    const bool close = !has(t, TURRET_AUTOMATED) && length <= g_weapon_tweaks.turret_autoaim_close_distance &&
                       dot >= g_weapon_tweaks.turret_autoaim_close_dp;
    if ((dot < cone && !close) || !turret_can_aim_at(t, e)) continue;
    // While the hold runs, the previous target is kept as soon as it is met and still passes the
    // tests above, whatever the scores, so the aim does not jump between people during a burst.
    if (hold && h->handle == t->autoaim_target) {
      best_human = h;
      best_human_point = e;
      break;
    }
    // The lowest score wins. With a bias of 20, a target at 30 m dead ahead scores 10 and beats
    // one at 28 m with a dot of 0.8, which scores 12.
    const float score = length - dot * g_weapon_tweaks.turret_autoaim_angle_bias;
    object* seat = h->vehicle_handle == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(h->vehicle_handle);
    // Someone in a left-side seat is not aimed at in person: the vehicle's position becomes the
    // candidate, scored by that person's distance and angle.
    if (seat && character_vehicle_services_get().human_vehicle_seat_is_left_side(h)) {
      if (!best_vehicle || score < best_vehicle_score) {
        best_vehicle = seat;
        best_vehicle_score = score;
        best_vehicle_point = seat->position;
      }
    } else if (!best_human || score < best_human_score) {
      best_human = h;
      best_human_score = score;
      best_human_point = e;
    }
  }
  if (best_human) {
    t->state_flags |= TURRET_S_TARGET;
    t->aim_point = best_human_point;
    t->autoaim_target = best_human->handle;
  } else if (best_vehicle) {
    t->state_flags |= TURRET_S_TARGET;
    // This point was not tested for reach, only the eye point of the person inside was. That is
    // why turret_pre_update asks turret_can_aim_at again before an automated shot.
    t->aim_point = best_vehicle_point;
  } else if (!has(t, TURRET_AUTOMATED) && (t->flags & TURRET_F_ON_VEHICLE) && ride) {
    // Without a target the aim point goes to full range along the vehicle's heading, or along the
    // muzzle in the other cases. If the muzzle cannot be found the old aim point stays.
    t->aim_point = ride->position + ride->orientation.forward * range;
  } else {
    vector3 muzzle;
    matrix33 frame;
    if (weapon_get_muzzle_transform(primary, &muzzle, &frame)) t->aim_point = muzzle + frame.forward * range;
  }
}

void turret_install_weapon_hooks(turret* t) {
  if (!t) return;
  for (object_handle h : {t->primary_weapon, t->secondary_weapon}) {
    weapon* w = weapon_from_handle(h);
    if (!w) continue;
    // The order must match the hook slots. The null entry leaves whatever hook the weapon already
    // has in that slot untouched.
    const weapon_hook_fn fns[WEAPON_HOOKS] = {turret_hook_trigger_pulled, turret_hook_trigger_released,
                                              turret_hook_refire_veto, nullptr, turret_hook_round_fired};
    for (int i = 0; i < WEAPON_HOOKS; ++i)
      if (fns[i]) w->hooks[i] = weapon_hook{fns[i], handle_argument(t->handle)};
  }
}

bool turret_hook_trigger_pulled(int, weapon* w, void* argument) {
  turret* t = turret_of_argument(argument);
  // The held bit is what the other weapon's refire veto looks at.
  if (const int kind = t ? kind_of(t, w) : 0) t->state_flags |= held_bit(kind);
  return false;
}

bool turret_hook_trigger_released(int, weapon* w, void* argument) {
  turret* t = turret_of_argument(argument);
  const int kind = t ? kind_of(t, w) : 0;
  if (!kind) return false;
  t->state_flags &= static_cast<uint8_t>(~held_bit(kind));
  // The doors do not shut at once: turret_post_update closes them when this timer runs out, and a
  // new attempt to fire cancels it.
  if (has(t, door_flags(kind))) timestamp_set(door_timer(t, kind), TURRET_DOOR_CLOSE_MS);
  if (has(t, kind == TURRET_WEAPON_PRIMARY ? TURRET_PRIMARY_RESET_CYCLE : TURRET_SECONDARY_RESET_CYCLE)) {
    // The tag must change before the weapon is placed, since place_on_mount reads the rig's
    // current mount tag.
    turret_reset_muzzle_tag(t, kind);
    place_on_mount(t, kind);
  }
  return false;
}

bool turret_hook_refire_veto(int, weapon* w, void* argument) {
  turret* t = turret_of_argument(argument);
  const int kind = t ? kind_of(t, w) : 0;
  if (!kind) return false;
  // Either weapon of the turret being overheated blocks both.
  if (has(t, TURRET_LINK_OVERHEATS)) {
    for (object_handle h : {t->primary_weapon, t->secondary_weapon})
      if (weapon* other = weapon_from_handle(h); other && other->overheated) return true;
  }
  const int other = kind == TURRET_WEAPON_PRIMARY ? TURRET_WEAPON_SECONDARY : TURRET_WEAPON_PRIMARY;
  if (!has(t, TURRET_ALLOW_SIMUL_FIRE) && (t->state_flags & held_bit(other))) return true;
  if (has(t, door_flags(kind))) {
    // Cancelling the close timer keeps the doors from shutting during a burst. The shot stays
    // vetoed, and the opening is requested again on each attempt, until turret_open_doors reports
    // them open.
    door_timer(t, kind) = timestamp{};
    return !turret_open_doors(t, kind);
  }
  return false;
}

bool turret_hook_round_fired(int, weapon* w, void* argument) {
  turret* t = turret_of_argument(argument);
  const int kind = t ? kind_of(t, w) : 0;
  if (!kind) return false;
  if (turret_is_driver_operated(t)) timestamp_set(t->autoaim_hold_timer, TURRET_AUTOAIM_HOLD_MS);
  const bool primary = kind == TURRET_WEAPON_PRIMARY;
  // The effect comes before the cycling, because it looks for its tag on the part of the mount
  // that just fired, and cycling moves the mount on.
  if ((primary ? t->info->primary_alt_fire_effect : t->info->secondary_alt_fire_effect) >= 0)
    turret_play_alt_fire_effect(t, kind);
  if (has(t, primary ? TURRET_CYCLE_PRIMARY_WEAPON : TURRET_CYCLE_SECONDARY_WEAPON)) {
    turret_cycle_muzzle_tag(t, kind);
    place_on_mount(t, kind);
  }
  return false;
}

void turret_cycle_muzzle_tag(turret* t, int kind) {
  object* vehicle = gun_vehicle(t);
  turret_rig* rig = turret_rig_of(t);
  if (!vehicle || !rig) return;
  const weapons_vehicle_services& v = weapons_vehicle_services_get();
  const int part = mount_part(rig, kind);
  int32_t* counter = nullptr;
  int32_t* tag = mount_tag(rig, kind, &counter);
  // Read before the tag is overwritten, as the old part is needed below to shut its doors.
  const int old_part = v.tag_part(vehicle, *tag);
  const int found = turret_find_numbered_tag(PART_TAG_TOP, counter,
                                             [&](const char* name) { return v.find_part_tag(vehicle, part, name); });
  // When no numbered tag is found the weapon stays on its present mount.
  if (found < 0) return;
  *tag = found;
  const uint32_t local = kind == TURRET_WEAPON_PRIMARY ? TURRET_PRIMARY_LOCAL_DOOR : TURRET_SECONDARY_LOCAL_DOOR;
  // With one door set per muzzle, the set left behind is closed quietly, but only if the new tag
  // really lies on another part.
  if (has(t, local) && old_part >= 0 && old_part != v.tag_part(vehicle, found))
    close_part_doors(vehicle, old_part, false, t);
}

void turret_reset_muzzle_tag(turret* t, int kind) {
  turret_rig* rig = turret_rig_of(t);
  if (!rig || !gun_vehicle(t)) return;
  int32_t* counter = nullptr;
  // Called only to reach the counter. Setting it to zero makes the cycle below start its numbering
  // afresh.
  mount_tag(rig, kind, &counter);
  *counter = 0;
  turret_cycle_muzzle_tag(t, kind);
}

void turret_play_alt_fire_effect(turret* t, int kind) {
  object* vehicle = gun_vehicle(t);
  turret_rig* rig = turret_rig_of(t);
  const int effect =
      kind == TURRET_WEAPON_PRIMARY ? t->info->primary_alt_fire_effect : t->info->secondary_alt_fire_effect;
  if (!vehicle || !rig || effect < 0) return;
  const weapons_vehicle_services& v = weapons_vehicle_services_get();
  int32_t* counter = nullptr;
  const int part = v.tag_part(vehicle, *mount_tag(rig, kind, &counter));
  const int tag = part >= 0 ? v.find_part_tag(vehicle, part, "altturretfx") : -1;
  if (tag >= 0) turret_services_get().effect_on_tag(effect, vehicle, tag);
}

bool turret_open_doors(turret* t, int kind) {
  object* vehicle = gun_vehicle(t);
  // A turret on no vehicle has no doors to wait for and may fire. One that has a vehicle but is
  // not parented to it may not.
  if (!vehicle) return !turret_get_vehicle(t);
  turret_rig* rig = turret_rig_of(t);
  if (!rig) return false;
  const weapons_vehicle_services& v = weapons_vehicle_services_get();
  const uint32_t all = kind == TURRET_WEAPON_PRIMARY ? TURRET_PRIMARY_ALL_DOORS : TURRET_SECONDARY_ALL_DOORS;
  int32_t* counter = nullptr;
  // With the all-doors flag the doors of the whole mount part are used, otherwise those of the
  // part that holds the current muzzle tag.
  const int part = has(t, all) ? mount_part(rig, kind) : v.tag_part(vehicle, *mount_tag(rig, kind, &counter));
  bool open = true;
  int counted = 0;
  vector3 at;
  for (int i = 0, n = v.door_count(vehicle, part); i < n; ++i) {
    turret_vehicle_door* d = v.door(vehicle, part, i);
    if (!d || d->excluded) continue;
    ++counted;
    at = d->position;
    if (d->openness > TURRET_DOOR_OPEN) continue;
    // One door that is not fully open is enough to hold fire. A locked one is not driven but still
    // counts as not open, while a part without doors returns true.
    open = false;
    if (d->locked) continue;
    d->speed = TURRET_DOOR_OPEN_SPEED;
    if (d->state < 1 || d->state > 3) d->state = 1;
  }
  play_door_cue(t, t->info->door_open_sound, counted, at, DOOR_OPEN_SPACING_MS);
  return open;
}

bool turret_close_doors(turret* t, int kind) {
  object* vehicle = gun_vehicle(t);
  turret_rig* rig = turret_rig_of(t);
  // Cleared before the early return, so that turret_post_update does not call this again every
  // frame for the same release.
  door_timer(t, kind) = timestamp{};
  if (!vehicle || !rig) return true;
  close_part_doors(vehicle, mount_part(rig, kind), true, t);
  return true;
}

void turret_pre_update(turret* t) {
  turret_rig* rig = turret_rig_of(t);
  if (!t || !rig || !t->is_streamed_in() || t->is_dead() || t->is_being_destroyed()) return;
  weapon* primary = weapon_from_handle(t->primary_weapon);
  // A turret whose vehicle or primary weapon is gone cannot work and is killed. A weapon that
  // exists but is not streamed in only postpones the update.
  if (((t->flags & TURRET_F_ON_VEHICLE) && !turret_get_vehicle(t)) || !primary) {
    turret_kill(t, nullptr, nullptr);
    return;
  }
  if (!primary->is_streamed_in()) return;
  turret_update_pitch_limits(t);
  // Drops an operator that no longer resolves, so the branches below treat the turret as unmanned.
  if (t->operator_handle != OBJECT_HANDLE_NONE && !human_from_handle(t->operator_handle))
    t->operator_handle = OBJECT_HANDLE_NONE;
  bool aim = true;
  if (!turret_is_driver_operated(t)) {
    if (t->autofire_on) {
      run_autofire(t, primary);
    } else if (t->operator_handle == OBJECT_HANDLE_NONE && !timestamp_valid(t->return_timer)) {
      turret_release_turning_sound(t);
      aim = false;
    }
  } else if (!multiplayer_services_get().is_client()) {
    turret_autoaim_update(t);
    if (has(t, TURRET_AUTOMATED) && weapon_refire_ready(primary) && (t->state_flags & TURRET_S_TARGET) &&
        turret_can_aim_at(t, t->aim_point))
      fire_now(t, primary);
  }
  if (aim) {
    // The offset is learnt first, then the aim step moves the set points, and only then are the
    // angles handed to the rig.
    learn_grip_offset(t, primary);
    turret_update_aim(t);
    // MINIMAL: the multiplayer networking subsystem: the turret's replication record; it is not
    // sent.
    turret_rig_apply_angles(rig);
  }
  if (multiplayer_services_get().party_mode())
    for (object_handle h : {t->primary_weapon, t->secondary_weapon})
      if (weapon* w = weapon_from_handle(h)) weapon_set_heat(w, 0.0f);
  if (has(t, TURRET_LINK_OVERHEATS)) link_overheats(t);
}

void turret_post_update(turret* t) {
  turret_rig* rig = turret_rig_of(t);
  if (!t) return;
  if (!rig || !t->is_streamed_in() || t->is_dead() || t->is_being_destroyed()) {
    // A turret that is out of action must not keep an old off-target time for when it works again.
    t->off_target_timer = timestamp{};
    return;
  }
  if (!keep_ground(t, rig)) return;
  object* vehicle = turret_get_vehicle(t);
  if (vehicle) {
    // On a vehicle the position comes from the mount, otherwise from the rig's base body. Either
    // way it must be settled before the attached children are moved along.
    follow_mount(t, rig, vehicle);
  } else {
    physkit_body_get_transform(rig->parts[0].body, &t->position, &t->orientation);
  }
  object_update_attached_children(t, false, false);
  for (int kind : {TURRET_WEAPON_PRIMARY, TURRET_WEAPON_SECONDARY})
    if (has(t, door_flags(kind)) && timestamp_valid(door_timer(t, kind)) && timestamp_elapsed(door_timer(t, kind)))
      turret_close_doors(t, kind);
  update_off_target(t, rig);
  turret_rig_sync_yaw(t);
  if (timestamp_valid(t->npc_avoid_timer) && timestamp_elapsed(t->npc_avoid_timer)) {
    // Invalidated first, so that the check runs once per expiry; it sets the timer again if an
    // explosive is near.
    t->npc_avoid_timer = timestamp{};
    avoid_nearby_explosives(t);
  }
}

void turrets_pre_update_pass(float) {
  turret* const* live = turrets_live();
  for (int i = 0; i < TURRET_POOL_SIZE; ++i) {
    if (!live[i]) continue;
    turret_operator_pre_update(live[i]);
    turret_pre_update(live[i]);
  }
}

void turrets_post_update_pass(float frame_time) {
  turret* const* live = turrets_live();
  for (int i = 0; i < TURRET_POOL_SIZE; ++i) {
    if (!live[i]) continue;
    turret_post_update(live[i]);
    turret_operator_post_update(live[i], frame_time);
  }
  // Runs after the loop so that every turret has its position for this frame before the mounts are
  // judged.
  vehicle_turrets_stability_pass();
}

void vehicle_turrets_stability_pass() {
  object* done[TURRET_POOL_SIZE];
  int vehicles = 0;
  turret* const* live = turrets_live();
  for (int i = 0; i < TURRET_POOL_SIZE; ++i) {
    object* vehicle = live[i] ? turret_get_vehicle(live[i]) : nullptr;
    // Each vehicle is handled once, through the first of its turrets in the pool. As every entry
    // comes from a different slot, the list cannot outgrow the pool size.
    if (!vehicle || vehicle->is_dead() || vehicle->is_being_destroyed() ||
        std::find(done, done + vehicles, vehicle) != done + vehicles)
      continue;
    done[vehicles++] = vehicle;
    // Every gun of the vehicle that keeps its mount is checked, however many it carries.
    turret* guns[TURRET_POOL_SIZE];
    const int count = stable_guns_of(vehicle, guns);
    for (int g = 0; g < count; ++g)
      if (!turret_rig_check_stability(guns[g]->rig, guns[g], vehicle)) {
        // The first gun that fails wrecks the vehicle, and its remaining guns are not checked, so
        // it is wrecked once per pass.
        weapons_vehicle_services_get().wreck(vehicle);
        break;
      }
  }
}

bool turret_console_register() {
  // Looking the command up first makes a second call harmless. If creating the first command
  // fails, the second is not tried.
  if (!console_find("turret_start_autofire") &&
      !console_command_create("turret_start_autofire", "turret_start_autofire TURRET [PERIOD]", 0,
                              start_autofire_command))
    return false;
  return console_find("turret_stop_autofire") ||
         console_command_create("turret_stop_autofire", "turret_stop_autofire TURRET", 0, stop_autofire_command);
}
