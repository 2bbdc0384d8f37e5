/*
 * Applies damage to vehicles and takes them from intact through smoke and fire to wreck and
 * removal. Bullet, melee, explosion and queued hits end in vehicle_apply_damage, which scales the
 * amount in a fixed order, lowers the hit points through vehicle_reduce_hit_points and passes the
 * hit on to parts, lights, dents and statistics. Low hit points start smoke, then fire;
 * vehicle_burn_tick has to be called with the elapsed seconds to drain the rest until
 * vehicle_explode makes the wreck. Wreck timers, distance and the wreck cap then start a fade,
 * which vehicle_finish_removal completes. On a multiplayer client vehicle_reduce_hit_points
 * changes nothing.
 */
#include "vehicles/vehicle_damage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/difficulty.h"
#include "app/match_state.h"
#include "app/statistics.h"
#include "base/console.h"
#include "base/message.h"
#include "base/random.h"
#include "base/sync.h"
#include "characters/human.h"
#include "characters/human_damage.h"
#include "characters/human_queries.h"
#include "characters/stimuli.h"
#include "characters/teams.h"
#include "destruction/explosion_requests.h"
#include "effects/object_effect.h"
#include "physics/rigid_body.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "vehicles/flyer/flyer_damage.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage_hooks.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_lights.h"
#include "vehicles/vehicle_occupants.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_population_hooks.h"
#include "vehicles/vehicle_shakes.h"
#include "vehicles/vehicle_tweaks.h"
#include "vehicles/walker/walker_damage.h"
#include "weapons/turret.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/level_objects/debris.h"
#include "world/object_attach.h"
#include "world/script_event_ids.h"
#include "world/world.h"
#include "world/world_state_events.h"

namespace {

// The smoke effect's expression parameter that follows the hit points.
constexpr int SMOKE_INTENSITY_PARAM = 8;
// With a zero radius collect_parts finds nothing, because a squared distance cannot be less than
// 0; such a hit costs hit points but reaches no part.
constexpr float RADIUS_NONE = 0.0f;
constexpr float BULLET_RADIUS = 0.2f;
constexpr float MELEE_RADIUS = 0.5f;
constexpr float BULLET_IMPULSE = 100.0f;
constexpr float MELEE_IMPULSE = 10.0f;
constexpr float HIT_INDICATOR_DIVISOR = 50.0f;
constexpr float EXPLOSION_LIFT_PER_MASS = -10.0f;
constexpr float PUSH_CONE_COS = 0.8f;
constexpr float GRAVITY = 9.8f;
constexpr float WRECK_FRICTION = 0.5f;
constexpr int32_t CONTACT_MUTE_MS = 750;
constexpr int32_t MOVER_BUDGET_MS = 1000;
constexpr double WALKER_ATTACK_1_FACTOR = 5.0;
constexpr double WALKER_ATTACK_3_FACTOR = 30.0;
// The difficulty items the vehicle damage reads.
constexpr int DIFFICULTY_PLAYER_VEHICLE_DAMAGE = 12;
constexpr int DIFFICULTY_ENEMY_VEHICLE_DAMAGE = 1;
// The weapon flag that credits a remote vehicle's damage to the player.
constexpr uint32_t WEAPON_CREDITS_PLAYER = 0x2000;

void raise_vehicle_event(const script_event_record& record) { script_services_get().vehicle_script_event(&record); }

vehicle_damage_counts g_counts;

// True just for a machine that takes part in a match without hosting it; in single player it is
// false, so damage is worked out locally.
bool damage_on_client() { return multi_match_active() && !multi_is_host(); }
// Null gives false, so callers that want a missing attacker treated like a non-player have to test
// for null themselves.
bool damage_is_npc(const object* o) { return o && o->type == OBJECT_TYPE_HUMAN && o->subtype != OBJECT_SUBTYPE_PLAYER; }
human* damage_local_player() { return human_from_handle(local_player_handle()); }
bool damage_tank_row(const vehicle* v) {
  return v->info && (v->info->special_vehicle_type == SPECIAL_VEHICLE_TANK ||
                     v->info->special_vehicle_type == SPECIAL_VEHICLE_ARTILLERY_TANK);
}
bool nano_weapon(const weapon_info* w) { return w && w->weapon_class == WEAPON_CLASS_NANO_RIFLE; }

// The human a hit is credited to: the attacker itself, or the driver of an attacking vehicle
// (not while leaving).
human* responsible_human(object* attacker) { return object_get_responsible_human(attacker); }

// The human behind an attacking turret, vehicle or human, for the stimulus.
human* damaging_human(object* attacker) {
  if (!attacker) return nullptr;
  // A turret stands for its operator, so a turret nobody operates yields no human and raises no
  // stimulus.
  if (attacker->type == OBJECT_TYPE_TURRET) {
    turret* t = turret_from_object(attacker);
    return t ? human_from_handle(t->operator_handle) : nullptr;
  }
  return responsible_human(attacker);
}

// Step 5: the movers' budget refills at 300 a second up to 300.
int32_t mover_budget(vehicle* v, int32_t amount) {
  // The stored time lies as far in the past as there is unspent budget in milliseconds. From a
  // full second a hit of 200 out of 300 spends 666 ms and leaves 334; a hit 100 ms later finds 434
  // ms, which allows 130 points. A vehicle without a valid time starts with the full second.
  const int32_t since =
      timestamp_valid(v->mover_damage_time) ? timestamp_time_since(v->mover_damage_time) : MOVER_BUDGET_MS;
  const int64_t t = std::clamp<int64_t>(since, 0, MOVER_BUDGET_MS);
  const int64_t allowed = t * VEHICLE_MOVER_DAMAGE_PER_SECOND / 1000;
  const int64_t dealt = std::min<int64_t>(amount, allowed);
  // A negative amount passes the minimum above unchanged and counts as nothing spent, so healing
  // does not use up the budget.
  const int64_t spent_ms = std::max<int64_t>(dealt, 0) * 1000 / VEHICLE_MOVER_DAMAGE_PER_SECOND;
  timestamp_set(v->mover_damage_time, -static_cast<int32_t>(std::max<int64_t>(t - spent_ms, 0)));
  return static_cast<int32_t>(dealt);
}

void raise_stimulus(vehicle* v, object* attacker, const vector3& position, int32_t amount, int kind) {
  human* culprit = damaging_human(attacker);
  if (!culprit) return;
  human* driver = vehicle_get_occupant(v, 0);
  const int team = v->info ? v->info->default_team : -1;
  // The hit matters to others when the culprit is unfriendly to the vehicle's default team or
  // hostile to its driver. An empty vehicle is therefore judged by its team alone.
  const bool important =
      human_team_attitude_is_unfriendly(culprit, team) || (driver && objects_are_hostile(culprit, driver));
  npc_sound_info_vehicle_damage record(position, driver, v, culprit, static_cast<float>(amount),
                                       kind == VEHICLE_DAMAGE_VEHICLE);
  if (important) {
    npc_sound_info_vehicle_damage_queue(record);
    return;
  }
  npc_sound_info_unimportant_vehicle_damage quiet;
  static_cast<npc_sound_info_vehicle_damage&>(quiet) = record;
  // The kind is set after the base part is copied, so that the copy cannot overwrite it.
  quiet.kind = NPC_SOUND_UNIMPORTANT_VEHICLE_DAMAGE;
  npc_sound_info_unimportant_vehicle_damage_queue(quiet);
}

// Step 15: the parts whose box lies within the radius, Tread Segments excepted.
int collect_parts(vehicle* v, const vector3& position, float radius, int* out) {
  int count = 0;
  const float limit = radius * radius;
  // Parts are taken in index order and not by distance, so once the list is full, later parts are
  // left out even if they lie nearer to the hit.
  for (uint32_t i = 0; i < v->model.part_count && count < VEHICLE_DAMAGE_PARTS_MAX; ++i) {
    const vehicle_part& p = v->model.parts[i];
    if (!p.def || (p.flags & (VEHICLE_PART_DETACHED | VEHICLE_PART_SHATTERED)) || vehicle_part_is_tread(p.def))
      continue;
    if (vehicle_part_distance_sq_to_point(position, &p, v) < limit) out[count++] = static_cast<int>(i);
  }
  return count;
}

// Step 18: lights within the radius break.
void break_lights(vehicle* v, const vector3& position, float radius) {
  const float limit = radius * radius;
  for (uint32_t i = 0; i < v->model.light_count; ++i) {
    vehicle_light& light = v->model.lights[i];
    if (light.kind == VEHICLE_LIGHT_NONE) continue;
    // A light without a tag is passed over when it is already broken or its part has come off. A
    // light with a tag is tested regardless; breaking it again sets the same flags.
    if (light.tag == -1 &&
        ((light.flags & VEHICLE_LIGHT_BROKEN) || (light.part >= 0 && !vehicle_part_is_attached(v, light.part))))
      continue;
    vector3 point;
    v->get_tag_transform(vehicle_tag_make(VEHICLE_TAG_LIGHT, static_cast<int>(i), 0), &point, nullptr, nullptr,
                         nullptr);
    if (vector3_length_squared(point - position) <= limit) light.flags |= VEHICLE_LIGHT_BROKEN | VEHICLE_LIGHT_CHANGED;
  }
}

void tag_place(vehicle* v, const char* name, vector3* position, matrix33* orientation) {
  const int tag = v->find_tag(name);
  // Without the tag the vehicle's own position and orientation serve, so the caller gets a usable
  // place for a model that lacks it.
  if (tag == -1) {
    *position = v->position;
    *orientation = v->orientation;
    return;
  }
  v->get_tag_transform(tag, position, orientation, nullptr, nullptr);
}

object_handle effect_at_engine(vehicle* v, int32_t row) {
  // A negative row stands for no effect and yields no handle; callers pass -1 when the vehicle has
  // no info record.
  if (row < 0) return OBJECT_HANDLE_NONE;
  return effect_create_on_object_by_index(v->handle, row, v->find_tag("engine"), true, v->handle, 1.0f);
}

}  // namespace

// ---- amounts ----

int32_t vehicle_damage_scale(int32_t amount, double factor) {
  // The fraction is cut towards zero: 7 times 0.5 gives 3, and -7 times 0.5 gives -3. As
  // vehicle_apply_damage calls this several times in a row, each step can lose up to one point,
  // and changing the order of the factors can change the result.
  const double scaled = std::trunc(static_cast<double>(amount) * factor);
  if (std::isnan(scaled)) return 0;
  // The limits are tested before the cast, since converting a double outside the integer's range
  // is undefined. Too large a product therefore ends at the limit instead of changing sign.
  if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (scaled <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(scaled);
}

int32_t vehicle_smoke_threshold(const vehicle* v) {
  // The lower bound makes a vehicle with few maximum hit points smoke at a larger share of them
  // than a sturdy one.
  return std::max(vehicle_damage_scale(v->max_hit_points, VEHICLE_SMOKE_FRACTION), VEHICLE_SMOKE_HIT_POINTS_MIN);
}

float vehicle_get_damage_fraction(const vehicle* v) {
  // A maximum of zero or less counts as undamaged, which also avoids the division by zero below.
  // Otherwise 250 points left of 1000 give 0.75.
  if (!v || v->max_hit_points <= 0) return 0.0f;
  const double f = (static_cast<double>(v->max_hit_points) - v->hit_points) / v->max_hit_points;
  return static_cast<float>(std::clamp(f, 0.0, 1.0));
}

// ---- the central operation ----

bool vehicle_apply_damage(vehicle* v, object* attacker, const weapon_info* weapon, int kind, const vector3* position,
                          const vector3* normal, float radius, int32_t amount, const vector3* impulse, bool force) {
  // False means the hit was refused, and vehicle_take_melee_hit then applies no push. True does
  // not mean that hit points were lost: clients, wrecks and burning invulnerable vehicles return
  // true here without any change.
  if (!v || !v->model_present) return false;
  if (damage_on_client() && !force) return true;
  if (v->veh_flags & (VEH_F_DESTROYED | VEH_F_BURNING_INVULNERABLE)) return true;
  if (v->subtype == VEHICLE_SUBTYPE_WALKER &&
      (kind == VEHICLE_DAMAGE_VEHICLE || kind == VEHICLE_DAMAGE_BUILDING || kind == VEHICLE_DAMAGE_TERRAIN))
    return false;
  vehicle_damage_hooks& hooks = vehicle_damage_hooks_get();
  human* player = damage_local_player();
  const bool player_rides = player && human_is_in_vehicle(player, v);
  // 5. Movers keep to their budget.
  if (attacker && attacker->type == OBJECT_TYPE_MOVER) {
    // The budget is charged with the unscaled amount. On difficulty levels 2 and 3 a full budget
    // of 300 points therefore becomes 450 dealt.
    amount = mover_budget(v, amount);
    if (difficulty_level() == 2 || difficulty_level() == 3) amount = vehicle_damage_scale(amount, 1.5);
  }
  // 6. Non-player attackers, and the courier chase's runner.
  if (amount > 0) {
    // A hit without an attacker is scaled like one by a non-player, unless the player rides in the
    // vehicle. Healing skips this block, as it needs an amount above zero.
    if (!player_rides && (!attacker || damage_is_npc(attacker)))
      amount = vehicle_damage_scale(amount, g_vehicle_tweaks.damage_multiplier_npc_vehicle);
    human* driver = vehicle_get_occupant(v, 0);
    if (damage_is_npc(driver) && activity_services_get().courier_chase_runner(driver)) {
      // The runner's vehicle takes damage from the player alone. Other hits end here, before hit
      // points, parts or stimulus are touched, and the chase is told of the player's hits.
      if (!player || responsible_human(attacker) != player) return false;
      activity_services_get().courier_chase_hit(driver);
    }
  }
  // 7. A walker's melee: its first attack deals five times, its third thirty times the amount.
  if (attacker && attacker->type == OBJECT_TYPE_VEHICLE && attacker->subtype == VEHICLE_SUBTYPE_WALKER) {
    // Attack numbers other than 1 and 3 leave the amount unchanged. An amount of 20 becomes 100
    // for the first attack and 600 for the third.
    const int attack = walker_attack_of(attacker);
    if (attack == 1) amount = vehicle_damage_scale(amount, WALKER_ATTACK_1_FACTOR);
    if (attack == 3) amount = vehicle_damage_scale(amount, WALKER_ATTACK_3_FACTOR);
  }
  // 8. A flyer remembers being hurt: by the local player (its own 10 s timer), and its non-player
  // pilot's AI for 5 s.
  if (v->subtype == VEHICLE_SUBTYPE_FLYER) {
    if (player && attacker == player) flyer_note_player_damage(v);
    if (human* pilot = vehicle_get_occupant(v, 0); damage_is_npc(pilot)) hooks.ai_pilot_attacked(pilot);
  }
  if (kind == VEHICLE_DAMAGE_BULLET && v->info) amount = vehicle_damage_scale(amount, v->info->bullet_damage_scale);
  // Explosions are left out because vehicle_take_explosion_hit applies the explosion row's own
  // player factor.
  if (player_rides && kind != VEHICLE_DAMAGE_EXPLOSION)
    amount = vehicle_damage_scale(amount, g_vehicle_tweaks.vehicle_player_damage_factor);
  // 11. Difficulty.
  // missing: the shell's game-wide reduced-damage switch.
  if (player) {
    // The player's own vehicle takes one difficulty factor and vehicles of teams not friendly to
    // the player take the other. A friendly team's vehicle keeps the amount as it is.
    if (human_get_vehicle(player) == v) {
      amount = vehicle_damage_scale(amount, difficulty_value(DIFFICULTY_PLAYER_VEHICLE_DAMAGE));
    } else {
      const int team = vehicle_occupant_team(v);
      if (!human_team_attitude_is_friendly(player, team))
        amount = vehicle_damage_scale(amount, difficulty_value(DIFFICULTY_ENEMY_VEHICLE_DAMAGE));
    }
  }
  if (kind == VEHICLE_DAMAGE_TERRAIN && v->info) amount = vehicle_damage_scale(amount, v->info->terrain_damage_scale);
  // 13. The stimulus, at most every 2000 ms.
  if (attacker && (!timestamp_valid(v->stimulus_time) || timestamp_elapsed(v->stimulus_time)) &&
      (kind == VEHICLE_DAMAGE_VEHICLE || kind == VEHICLE_DAMAGE_BULLET || kind == VEHICLE_DAMAGE_MELEE) &&
      damaging_human(attacker)) {
    // The stimulus carries the amount as scaled so far. The timer starts just when a stimulus is
    // raised, so a hit with no human behind it does not silence the next one.
    raise_stimulus(v, attacker, position ? *position : v->position, amount, kind);
    timestamp_set(v->stimulus_time, VEHICLE_STIMULUS_INTERVAL_MS);
  }
  // 14. A blast or a shot makes a vehicle moving at 10 m/s or more swerve, unless it is a tank or
  // the attacker is allied to its driver (the driving record decides whether it may).
  // missing: the vehicles' look-up of a building mover's linked navpoint under the vehicle; no
  // vehicle is spared for it.
  // MINIMAL: the activities subsystem: the vehicle rail's ride; no vehicle is spared for it.
  if ((kind == VEHICLE_DAMAGE_EXPLOSION || kind == VEHICLE_DAMAGE_BULLET) && !(v->info && vehicle_is_tank(v->info))) {
    const human* driver = vehicle_get_occupant(v, 0);
    const bool allied =
        driver && attacker && attacker->type == OBJECT_TYPE_HUMAN && objects_are_allied(attacker, driver);
    float speed = 0.0f;
    // The absolute value lets a reversing vehicle swerve too. If no forward speed can be had,
    // nothing happens.
    if (!allied && vehicle_get_forward_speed(v, &speed) && std::fabs(speed) >= VEHICLE_SWERVE_MIN_SPEED)
      vehicle_ai_hooks_get().drive_swerve(v);
  }
  // 15. The parts near the hit.
  int parts[VEHICLE_DAMAGE_PARTS_MAX];
  // Without a position the count stays 0, and the part loop below relies on that when it
  // dereferences the position.
  const int part_count = position ? collect_parts(v, *position, radius, parts) : 0;
  ++g_counts.hits;
  // 16 and 17. Hit points and parts.
  const int32_t before = v->hit_points;
  // The protection covers positive amounts, so healing still reaches a vehicle with a protected
  // character inside.
  const bool protected_player = player && human_is_protected_character(player) && player_rides && amount > 0;
  if (!protected_player && !(v->veh_flags & VEH_F_NO_DAMAGE)) {
    // Locked hit points stop the loss here, but the parts below are still damaged. The same holds
    // for a forced hit on a client.
    if (!v->hit_points_locked && !damage_on_client())
      vehicle_reduce_hit_points(v, attacker, kind == VEHICLE_DAMAGE_VEHICLE, weapon, amount, force);
    const vector3 zero;
    for (int i = 0; i < part_count; ++i)
      hooks.part_apply_damage(v, parts[i], attacker, amount, kind, *position, normal ? *normal : zero, weapon, impulse);
  }
  if (kind == VEHICLE_DAMAGE_VEHICLE && !v->hit_points_locked) {
    // The sum is formed in 64 bits so that it cannot overflow, and it stops at the maximum hit
    // points. Healing adds 0 and so never lowers the total.
    const int64_t total = static_cast<int64_t>(v->collision_damage_total) + std::max(amount, 0);
    v->collision_damage_total = static_cast<int32_t>(std::clamp<int64_t>(total, 0, std::max(v->max_hit_points, 0)));
  }
  if (position && amount > 0) break_lights(v, *position, radius);
  if (amount > 0) {
    if (position) hooks.add_dent(kind, v, parts, part_count, *position, radius, amount);
    // Activities and statistics receive the hit points from before the hit, because the vehicle
    // already holds the lowered value.
    activity_services_get().vehicle_activity_notify_damage(v, attacker, amount, before);
    hooks.stats_note_damage(v, attacker, before);
  }
  return true;
}

void vehicle_stats_note_damage(vehicle* v, object* attacker, int32_t hit_points_before) {
  if (!v || !v->info || multi_match_active()) return;
  const human* p = damage_local_player();
  stats_vehicle_damage d{};
  d.attacker_is_player = p && attacker && damaging_human(attacker) == p;
  d.default_team = v->info->default_team;
  d.destruction_value = activity_services_get().destruction_value(v);
  d.max_hit_points = static_cast<float>(v->max_hit_points);
  d.hp_before = static_cast<float>(hit_points_before);
  d.hp_now = static_cast<float>(v->hit_points);
  stats_note_vehicle_damage(d);
}

bool vehicle_reduce_hit_points(vehicle* v, object* killer, bool collision, const weapon_info* weapon, int32_t amount,
                               bool force) {
  if (!v || damage_on_client()) return false;
  // Once a vehicle burns with a player inside, just forced calls such as those of
  // vehicle_burn_tick still lower its points; an ordinary hit returns true without effect.
  if ((v->veh_flags & VEH_F_BURNING_INVULNERABLE) && !force) return true;
  // 16.1 A negative amount heals, up to the maximum.
  const int64_t lowered = static_cast<int64_t>(v->hit_points) - std::min<int64_t>(amount, v->hit_points);
  // The loss is limited to what is left and the result to the maximum. A hit of 700 on 500 points
  // gives 0, and -200 on 900 of 1000 gives 1000 rather than 1100.
  v->hit_points = static_cast<int32_t>(std::min<int64_t>(lowered, v->max_hit_points));
  // The contact record holds its own copy of the hit points, which has to follow the change.
  v->contact.hit_points = v->hit_points;
  // 16.2 and 16.3 The responsible human; the alert layer hears of it.
  human* culprit = responsible_human(killer);
  if (culprit && !multi_match_active()) alert_report_attack(culprit, v);
  if (culprit == nullptr && weapon && (weapon->flags & WEAPON_CREDITS_PLAYER)) {
    // missing: the camera's remote-vehicle mode; the flag changes nothing.
  }
  // 16.5 Event 40 with the hit point ratio.
  const float ratio =
      v->max_hit_points > 0
          ? std::clamp(static_cast<float>(v->hit_points) / static_cast<float>(v->max_hit_points), 0.0f, 1.0f)
          : 0.0f;
  // The event goes out before the thresholds are handled. Its ratio therefore shows the result of
  // this hit, even if catching fire then sets the hit points to another value.
  raise_vehicle_event(script_event_of(SCRIPT_EVENT_VEHICLE_DAMAGED, v->handle,
                                      culprit ? culprit->handle : OBJECT_HANDLE_NONE, script_event_word_of(ratio)));
  // 16.6 Thresholds.
  if (v->hit_points > vehicle_smoke_threshold(v)) return true;
  const bool special = nano_weapon(weapon);
  if (v->hit_points > VEHICLE_FIRE_HIT_POINTS) {
    // A vehicle that smokes already just gets its effect's intensity updated; entering the smoke
    // band for the first time starts the smoke in the other branch.
    if ((v->veh_flags & VEH_F_SMOKING) && ((v->veh_flags & VEH_F_SMOKE_SILENT) || !special))
      vehicle_update_smoke_intensity(v);
    else
      // A heal into the smoke band keeps a fire burning (healing never puts one out).
      vehicle_set_smoke_and_fire(v, true, (v->veh_flags & VEH_F_ON_FIRE) != 0, special);
    return true;
  }
  if (!(v->veh_flags & VEH_F_ON_FIRE)) {
    // However large the hit, it leads to fire and not straight to an explosion: a hit that takes
    // the points to 0 has them set back to the fire mark here, and the burning does the rest.
    vehicle_catch_fire(v, special);
    if (human* player = damage_local_player(); player && human_is_in_vehicle(player, v))
      vehicle_object_hooks_get().engine_sounds_stop(v, true, true);
    // The explosion comes later, from vehicle_burn_tick, so the culprit, weapon and cause are kept
    // now. Hits on a vehicle already on fire do not reach this place and cannot take over the
    // kill.
    if (culprit) {
      v->killer_handle = culprit->handle;
      v->killer_weapon = weapon;
      if (collision) v->veh_flags |= VEH_F_KILLED_BY_COLLISION;
    }
  }
  return true;
}

// ---- the hit entries ----

bool vehicle_take_bullet_hit(vehicle* v, object* attacker, float amount, const vector3& start, const vector3& hit,
                             const vector3& normal, const weapon_info* weapon) {
  if (!v) return false;
  const vector3 direction = vector3_normalized_safe(hit - start);
  const vector3 impulse = direction * BULLET_IMPULSE;
  bool taken = true;
  // A client skips the damage but keeps the result true, so the weapon's effect and the hit
  // indicator below still run there.
  if (!damage_on_client())
    taken = vehicle_apply_damage(v, attacker, weapon, VEHICLE_DAMAGE_BULLET, &hit, &normal, BULLET_RADIUS,
                                 vehicle_damage_scale(1, amount), &impulse, false);
  // This comes after the damage, so that is_dead already reflects this very hit.
  if (nano_weapon(weapon)) vehicle_nano_hit(v, v->is_dead(), attacker, hit);
  human* player = damage_local_player();
  // The indicator uses the amount before scaling: 25 points give a strength of 25 / 50 = 0.5,
  // whatever the vehicle lost.
  if (player && !player->is_dead() && human_is_in_vehicle(player, v))
    interface_services_get().vehicle_hud_hit_indicator_add(direction, amount / HIT_INDICATOR_DIVISOR);
  return taken;
}

bool vehicle_take_melee_hit(vehicle* v, object* attacker, float amount, const vector3& direction,
                            const vector3& position, const vector3& normal, const weapon_info* weapon) {
  if (!v) return false;
  // Melee amounts are rounded to the nearest point, so 12.5 becomes 13, whereas the bullet entry
  // cuts 12.5 down to 12. A refused hit leaves before the push and the indicator.
  if (!vehicle_apply_damage(v, attacker, weapon, VEHICLE_DAMAGE_MELEE, &position, &normal, MELEE_RADIUS,
                            vehicle_damage_scale(1, std::round(amount)), nullptr, false))
    return false;
  physkit_body_activate(v->body);
  vector3 impulse = direction * MELEE_IMPULSE;
  // A divisor of 0 leaves the impulse at full strength instead of dividing by zero.
  if (v->scale_impulses == 1 && v->impulse_divisor != 0.0f) impulse = impulse * (1.0f / v->impulse_divisor);
  if (!v->ignore_impulses) physkit_body_apply_point_impulse(v->body, impulse, position);
  human* player = damage_local_player();
  if (player && !player->is_dead() && human_is_in_vehicle(player, v))
    interface_services_get().vehicle_hud_hit_indicator_add(direction, amount / HIT_INDICATOR_DIVISOR);
  return true;
}

void vehicle_take_explosion_hit(vehicle* v, object* attacker, const explosion_info* info, const vector3& position,
                                const vector3& linear_impulse, const vector3& angular_impulse, int32_t amount,
                                float radius, const weapon_info* weapon) {
  if (!v) return;
  // 1. Game mode 4 may spare a vehicle with a player inside from what another vehicle blew up.
  if (multi_match_active() && multi_mode_current() == 4 && attacker && attacker->type == OBJECT_TYPE_VEHICLE &&
      attacker != v && vehicle_has_player_occupant(v) && multiplayer_services_get().mode_spares_player_vehicles())
    return;
  // Such an explosion destroys the vehicle at once, without fire and without a blast of its own.
  // As the explode argument is false, the riders of anything but a flyer are not thrown out.
  if (info && (info->flags & EXPLOSION_FLAG_WEAKEN)) {
    vehicle_explode(v, attacker, false, weapon, false);
    return;
  }
  vector3 linear = linear_impulse, angular = angular_impulse;
  const float mass = v->body != BODY_NONE ? physkit_body_get_mass(v->body) : 0.0f;
  // This limits the downward part alone: at a mass of 1500 it goes no lower than -15000, while
  // upward impulses pass unchanged.
  linear.y = std::max(linear.y, EXPLOSION_LIFT_PER_MASS * mass);
  if (v->subtype == VEHICLE_SUBTYPE_FLYER) {
    linear = linear * g_vehicle_tweaks.flyer_explosion_linear_impulse_scalar;
    angular = angular * g_vehicle_tweaks.flyer_explosion_angular_impulse_scalar;
  }
  if (v->scale_impulses && v->impulse_divisor != 0.0f) {
    linear = linear * (1.0f / v->impulse_divisor);
    angular = angular * (1.0f / v->impulse_divisor);
  }
  if (!v->ignore_impulses && v->body != BODY_NONE) {
    physkit_body_activate(v->body);
    physkit_body_apply_linear_impulse(v->body, linear);
    physkit_body_apply_angular_impulse(v->body, angular);
  }
  // The push above has been applied by now; without a usable mass the hit does no damage, since
  // the division below needs one.
  if (!v->info || v->info->mass <= 0.0f) return;
  // 5. Occupants: a player inside takes the row's factor.
  // missing: the explosion's screen effect for the local player (with the characters' screen
  // effects).
  if (vehicle_has_player_occupant(v) && info) amount = vehicle_damage_scale(amount, info->player_veh_mult);
  // Impulse over mass gives a change of velocity, so 3000 on a mass of 1500 passes 2 on to the
  // parts.
  const vector3 push = linear * (1.0f / v->info->mass);
  vehicle_apply_damage(v, attacker, weapon, VEHICLE_DAMAGE_EXPLOSION, &position, nullptr, radius, amount, &push, false);
}

// ---- deferred damage ----

bool vehicle_queue_damage(vehicle* v, object* attacker, const weapon_info* weapon, int kind, const vector3& position,
                          const vector3& normal, float radius, int32_t amount, const vector3* impulse) {
  if (!v) return false;
  critical_section_guard guard(&v->damage_queue_lock);
  // A full queue drops the new hit and keeps the older ones.
  if (v->damage_queue_count >= VEHICLE_DAMAGE_QUEUE) return false;
  vehicle_queued_damage& r = v->damage_queue[v->damage_queue_count++];
  // Slots are used again after the queue has been emptied, so old values such as force must be
  // cleared before the fields are filled.
  r = vehicle_queued_damage{};
  // The attacker is kept as a handle, because the object may be gone before the queue is applied.
  r.attacker = attacker ? attacker->handle : OBJECT_HANDLE_NONE;
  r.weapon = weapon;
  r.position = position;
  r.normal = normal;
  r.radius = radius;
  r.amount = amount;
  r.kind = kind;
  r.has_impulse = impulse ? 1 : 0;
  if (impulse) r.impulse = *impulse;
  // The result tells whether the amount is 5 or more, not whether the hit was stored: a hit of 3
  // is queued and still returns false.
  return amount >= 5;
}

void vehicle_apply_queued_damage(vehicle* v) {
  if (!v) return;
  // The lock is held through the whole loop, so no other thread can add a hit that the reset of
  // the count at the end would lose. Code called by vehicle_apply_damage therefore runs under this
  // lock.
  critical_section_guard guard(&v->damage_queue_lock);
  const int count = std::min(v->damage_queue_count, VEHICLE_DAMAGE_QUEUE);
  for (int i = 0; i < count; ++i) {
    const vehicle_queued_damage r = v->damage_queue[i];
    object* attacker = object_from_handle(r.attacker);
    // A hit whose attacker no longer exists is dropped without damage.
    if (!attacker) continue;
    vehicle_apply_damage(v, attacker, r.weapon, r.kind, &r.position, &r.normal, r.radius, r.amount,
                         r.has_impulse ? &r.impulse : nullptr, r.force != 0);
  }
  v->damage_queue_count = 0;
}

// ---- smoke and fire ----

void vehicle_set_smoke_and_fire(vehicle* v, bool smoke, bool fire, bool silent) {
  if (!v) return;
  if (fire && !(v->veh_flags & VEH_F_ON_FIRE) && v->fire_effect == OBJECT_HANDLE_NONE) {
    // A silent fire sets the state and the start time but makes no effect. vehicle_burn_tick later
    // passes the same flag on, so such a vehicle ends without a blast.
    if (silent) {
      timestamp_set(v->fire_start_time, 0);
      v->veh_flags |= VEH_F_ON_FIRE | VEH_F_FIRE_SILENT;
    } else {
      const object_handle made = effect_at_engine(v, v->info ? v->info->engine_fire : -1);
      // A missing effect leaves the fire unseen; the vehicle burns all the same.
      timestamp_set(v->fire_start_time, 0);
      v->fire_effect = made;
      v->veh_flags = (v->veh_flags | VEH_F_ON_FIRE) & ~VEH_F_FIRE_SILENT;
    }
  } else if (!fire && (v->veh_flags & VEH_F_ON_FIRE)) {
    v->veh_flags &= ~(VEH_F_ON_FIRE | VEH_F_FIRE_SILENT);
    v->fire_start_time = timestamp{};
    vehicle_effect_stop(v->fire_effect);
  }
  if (smoke && !(v->veh_flags & VEH_F_SMOKING) && v->smoke_effect == OBJECT_HANDLE_NONE) {
    // Silent smoke sets flags alone and returns, as there is no effect whose intensity could be
    // set; it is not counted either.
    if (silent) {
      v->veh_flags |= VEH_F_SMOKING | VEH_F_SMOKE_SILENT;
      return;
    }
    // A missing smoke row leaves the smoke unseen; the state still counts.
    v->smoke_effect = effect_at_engine(v, v->info ? v->info->engine_smoke : -1);
    v->veh_flags = (v->veh_flags | VEH_F_SMOKING) & ~VEH_F_SMOKE_SILENT;
    ++g_counts.smoking;
    vehicle_update_smoke_intensity(v);
  } else if (!smoke && (v->veh_flags & VEH_F_SMOKING)) {
    v->veh_flags &= ~VEH_F_SMOKING;
    vehicle_effect_stop(v->smoke_effect);
  }
}

void vehicle_update_smoke_intensity(vehicle* v) {
  object_effect* effect = v ? object_effect_from_handle(v->smoke_effect) : nullptr;
  if (!effect) return;
  const int32_t m = vehicle_damage_scale(v->max_hit_points, VEHICLE_SMOKE_FRACTION);
  // The parameter is 1 at the fire mark and falls as the hit points rise. With a span of 1000, a
  // vehicle 250 points above the mark gets 1 - 250 / 1000 = 0.75. The fixed span serves when the
  // minimum sets the smoke threshold.
  const float span = m <= VEHICLE_SMOKE_HIT_POINTS_MIN ? 1000.0f : static_cast<float>(m - VEHICLE_FIRE_HIT_POINTS);
  object_effect_set_param(effect, SMOKE_INTENSITY_PARAM,
                          1.0f - static_cast<float>(v->hit_points - VEHICLE_FIRE_HIT_POINTS) / span);
}

void vehicle_catch_fire(vehicle* v, bool special) {
  if (!v || (v->veh_flags & VEH_F_ON_FIRE) || v->is_dead()) return;
  // The points are set to the fire mark whether the hit left more or fewer, so how long a vehicle
  // burns depends on its burn rate and not on the last hit.
  v->hit_points = VEHICLE_FIRE_HIT_POINTS;
  v->contact.hit_points = v->hit_points;
  if (vehicle_has_player_occupant(v)) {
    // vehicle_apply_damage turns away hits from now on, which leaves the burn rate alone to decide
    // how long the player has to get out.
    v->veh_flags |= VEH_F_BURNING_INVULNERABLE;
    v->burn_rate = damage_tank_row(v) || v->subtype == VEHICLE_SUBTYPE_WALKER ? VEHICLE_BURN_RATE_PLAYER_TANK
                                                                              : VEHICLE_BURN_RATE_PLAYER;
  } else {
    v->burn_rate = VEHICLE_BURN_RATE;
  }
  v->burn_remainder = 0.0f;
  // Passing false for smoke stops a running smoke effect as the fire begins.
  vehicle_set_smoke_and_fire(v, false, true, special);
  ++g_counts.fires;
  vehicle_damage_hooks& hooks = vehicle_damage_hooks_get();
  const int seats = std::min(vehicle_get_seat_count(v), VEHICLE_SEAT_KEYS);
  for (int seat = 0; seat < seats; ++seat) {
    object* rider = object_from_handle(v->seat_occupants[seat]);
    // Non-players are told to bail out; a player in a seat is left to act alone.
    if (damage_is_npc(rider)) hooks.ai_bail_out(rider);
  }
}

bool vehicle_burn_tick(vehicle* v, float seconds) {
  if (!v || (v->veh_flags & VEH_F_NO_DAMAGE)) return false;
  // Whole points are taken and the fraction is carried over, so short frames still burn at the
  // right rate. At a rate of 50 and 0.03 s, x is 1.5: one point goes and 0.5 stays, and the next
  // tick reaches 2.0 and takes two.
  const float x = v->burn_rate * seconds + v->burn_remainder;
  const float n = std::floor(x);
  v->burn_remainder = x - n;
  object* killer = object_from_handle(v->killer_handle);
  const bool collision = (v->veh_flags & VEH_F_KILLED_BY_COLLISION) != 0;
  // The force argument is needed to get past the invulnerability that vehicle_catch_fire gives a
  // vehicle with a player inside.
  vehicle_reduce_hit_points(v, killer, collision, v->killer_weapon, vehicle_damage_scale(1, n), true);
  if (v->hit_points > 0) {
    vehicle_shake_on_fire(v);
    return false;
  }
  vehicle_explode(v, killer, collision, v->killer_weapon, !(v->veh_flags & VEH_F_FIRE_SILENT));
  return true;
}

// ---- destruction ----

namespace {

bool part_kind_is(const vehicle_part& p, int kind) { return p.def && vehicle_part_def_is(p.def, kind); }

// Step 10: the up to 12 parts farthest from the box centre make impact sounds; every attached
// part leaves.
void parts_leave(vehicle* v, bool explode, bool disintegrate) {
  vector3 min, max;
  v->get_local_bbox(&min, &max);
  const vector3 centre = (min + max) * 0.5f;
  int chosen[VEHICLE_EXPLODE_SOUND_PARTS];
  float distance[VEHICLE_EXPLODE_SOUND_PARTS];
  int chosen_count = 0;
  // Wheels are left out of the choice below because they make a sound in any case.
  auto wheel = [](const vehicle_part& p) {
    return part_kind_is(p, VEHICLE_PART_FRONT_WHEEL) || part_kind_is(p, VEHICLE_PART_REAR_WHEEL) ||
           part_kind_is(p, VEHICLE_PART_AXEL_WHEEL_3) || part_kind_is(p, VEHICLE_PART_AXEL_WHEEL_4);
  };
  for (uint32_t i = 0; i < v->model.part_count; ++i) {
    const vehicle_part& p = v->model.parts[i];
    if (!p.def || (p.flags & (VEHICLE_PART_DETACHED | VEHICLE_PART_GLASS)) || wheel(p) || p.def->damage_class == 6)
      continue;
    vector3 part_min, part_max;
    vehicle_part_get_local_bbox(v, &p, &part_min, &part_max);
    const float d = vector3_length_squared(p.rest_position + (part_min + part_max) * 0.5f - centre);
    int slot = chosen_count < VEHICLE_EXPLODE_SOUND_PARTS ? chosen_count++ : -1;
    if (slot < 0) {
      // With the list full, the new part has to beat the nearest chosen one: if that lies at 4.0
      // (squared), a part at 9.0 replaces it and one at 3.0 is passed over.
      slot = static_cast<int>(std::min_element(distance, distance + VEHICLE_EXPLODE_SOUND_PARTS) - distance);
      if (distance[slot] >= d) continue;
    }
    chosen[slot] = static_cast<int>(i);
    distance[slot] = d;
  }
  vehicle_damage_hooks& hooks = vehicle_damage_hooks_get();
  // The parts leave in a second loop, after the choice is complete. Glass leaves here too, but
  // without a sound, as it could not be chosen; parts of damage class 6 stay on.
  for (uint32_t i = 0; i < v->model.part_count; ++i) {
    const vehicle_part& p = v->model.parts[i];
    if (!p.def || (p.flags & VEHICLE_PART_DETACHED) || p.def->damage_class == 6) continue;
    const bool sound =
        wheel(p) || std::find(chosen, chosen + chosen_count, static_cast<int>(i)) != chosen + chosen_count;
    hooks.part_leave(v, static_cast<int>(i), sound, explode, disintegrate);
  }
}

// Step 12: the explosion, the push and the wreck timers.
void blow_up(vehicle* v, object* killer, const weapon_info* weapon) {
  vector3 position;
  matrix33 unused;
  tag_place(v, "gas_tank", &position, &unused);
  vector3 heading{v->orientation.forward.x, 0.0f, v->orientation.forward.z};
  heading = vector3_normalized_safe(heading);
  matrix33 level;
  matrix33_from_direction(level, heading);
  const bool bomb = v->bomb_armed != 0;
  const explosion_info* info = v->info ? (bomb ? v->info->bomb_explosion : v->info->explosion) : nullptr;
  const float mass = v->info ? v->info->mass : 0.0f;
  // A random push whose cosine to straight up lies in 0.8..1.0.
  const float up = random_float_range(PUSH_CONE_COS, 1.0f);
  const float angle = random_float_range(0.0f, 6.2831853f);
  // This makes the push a unit vector: with up at 0.8 the side is 0.6, a tilt of about 37 degrees,
  // and with up at 1.0 it points straight up.
  const float side = std::sqrt(std::max(0.0f, 1.0f - up * up));
  const vector3 push = vector3{side * std::cos(angle), up, side * std::sin(angle)} * mass;
  if (info) {
    const bool upright = info->ignore_orientation;
    const vector3 direction = bomb ? vector3{} : vector3{0.0f, 1.0f, 0.0f};
    const matrix33 orientation = upright ? matrix33{} : level;
    // A bomb's blast is created with neither killer nor weapon row, so it is not credited to
    // whoever caused the vehicle's destruction.
    const int32_t weapon_row = bomb ? -1 : weapon_info_index(weapon);
    if (!damage_on_client())
      explosion_create(info, v, bomb ? nullptr : killer, position, &direction, weapon_row, false, orientation);
    if (multi_match_active()) multiplayer_services_get().spectator_note_explosion(position, info->radius);
  }
  const float factor = bomb ? random_float_range(0.8f, 1.3f) : random_float_range(0.5f, 1.0f);
  // With a mass of 1500 and a factor of 0.75 the impulse is 11025, about 7.35 of speed. It acts at
  // the fuel tank's tag and not at the centre, so it can also spin the wreck.
  if (v->body != BODY_NONE) physkit_body_apply_point_impulse(v->body, push * (factor * GRAVITY), position);
  if (bomb) {
    // Both times are due at once, so the next vehicle_update_wreck can start the removal without
    // waiting.
    timestamp_set(v->wreck_check_time, 0);
    timestamp_set(v->wreck_expire_time, 0);
    return;
  }
  timestamp_set(v->wreck_check_time, VEHICLE_WRECK_CHECK_MS);
  timestamp_set(v->wreck_expire_time, random_int_range(VEHICLE_WRECK_EXPIRE_MIN_MS, VEHICLE_WRECK_EXPIRE_MAX_MS));
  // The old effect is stopped before its handle is overwritten, or nothing could stop it
  // afterwards.
  vehicle_effect_stop(v->corpse_smoke_effect);
  v->corpse_smoke_effect = effect_at_engine(v, v->info ? v->info->corpse_smoke : -1);
}

// Step 4: the first child that is a vehicle.
vehicle* first_child_vehicle(vehicle* v) {
  // The children form a ring.
  object* c = v->first_child;
  // The child count ends the loop, since a ring has no null link to stop at.
  for (int n = object_child_count(v); n > 0 && c; --n, c = c->next_sibling)
    if (vehicle* child = vehicle_from_object(c)) return child;
  return nullptr;
}

}  // namespace

void vehicle_explode(vehicle* v, object* killer, bool collision, const weapon_info* weapon, bool explode) {
  // The flag lets a vehicle explode once; a later call from another hit or the burn tick does
  // nothing.
  if (!v || (v->veh_flags & VEH_F_DESTROYED)) return;
  vehicle_damage_hooks& hooks = vehicle_damage_hooks_get();
  vehicle_ai_hooks_get().drive_release(v, &v->ai_drive);
  // 3. Occupants.
  if (explode || v->subtype == VEHICLE_SUBTYPE_FLYER) {
    // Riders are thrown out by a blast and from a flyer in any case. Otherwise they keep their
    // seats, and non-players are told that the vehicle is destroyed.
    vehicle_eject_occupants(v, killer, weapon);
  } else {
    for (object_handle seat : v->seat_occupants)
      if (object* rider = object_from_handle(seat); damage_is_npc(rider)) hooks.ai_vehicle_destroyed(rider);
  }
  // 4. A child vehicle goes with its own explosion.
  if (vehicle* child = first_child_vehicle(v)) {
    // The child is detached first, so it explodes as a vehicle of its own and is no longer among
    // this one's children. It gets a blast even if the parent does not.
    object_detach_from_parent(child);
    vehicle_explode(child, killer, collision, weapon, true);
  }
  // 5 and 6.
  v->stop_engine(false, false);
  vehicle_lights_kill_all(v);
  v->release_driving();
  v->veh_flags |= VEH_F_DESTROYED;
  ++g_counts.explosions;
  // 7. The kill is reported.
  // MINIMAL: the multiplayer modes subsystem: the multiplayer owner objects (type 25).
  human* culprit = responsible_human(killer);
  if (!multi_match_active() && culprit) alert_report_kill(culprit, v);
  // 8 and 9.
  v->veh_flags &= ~(VEH_F_ON_FIRE | VEH_F_FIRE_SILENT | VEH_F_SMOKING | VEH_F_SMOKE_SILENT | (1ull << 28));
  v->fire_start_time = timestamp{};
  vehicle_effect_stop(v->smoke_effect);
  vehicle_effect_stop(v->fire_effect);
  vehicle_eject_turret_operators(v);
  // 10 and 11.
  if (v->model_present) parts_leave(v, explode, nano_weapon(weapon));
  v->make_wreck();
  hooks.stats_note_destroyed(v);
  // 12.
  if (explode && v->model_present) blow_up(v, killer, weapon);
  // 13. The wreck's body.
  // missing: the kit's per-body friction and centre of mass change here; the body is woken.
  if (v->body != BODY_NONE) physkit_body_activate(v->body);
  // 14.
  activity_services_get().vehicle_activity_notify_kill(v);
  timestamp_set(v->contact_mute_time, CONTACT_MUTE_MS);
  vehicle_object_hooks_get().tire_tracks_release(v);
  // 15. Script events.
  human* player = damage_local_player();
  // The kill counts as the player's also when the player drove the attacking vehicle, as culprit
  // is the responsible human. A player sitting in a vehicle raises the second event as well.
  if (player && culprit == player) {
    const uint32_t team = static_cast<uint32_t>(vehicle_get_team(v));
    raise_vehicle_event(script_event_of(SCRIPT_EVENT_PLAYER_KILLS_VEHICLE, v->handle, team));
    if (object* ride = human_get_vehicle(player))
      raise_vehicle_event(script_event_of(SCRIPT_EVENT_PLAYER_KILLS_FROM_VEHICLE, ride->handle, team));
  }
  raise_vehicle_event(script_event_of(SCRIPT_EVENT_VEHICLE_DESTROYED, v->handle));
  if (nano_weapon(weapon)) vehicle_nano_hit(v, true, killer, vector3{});
}

void vehicle_explode_now(vehicle* v) {
  if (!v) return;
  // The killer, cause and weapon come from the hit that set the vehicle on fire; they are empty if
  // none was recorded.
  vehicle_explode(v, object_from_handle(v->killer_handle), (v->veh_flags & VEH_F_KILLED_BY_COLLISION) != 0,
                  v->killer_weapon, true);
}

void vehicle_nano_hit(vehicle* v, bool fatal, object*, const vector3&) {
  // missing: the weapon class's material effect on the vehicle and its parts.
  if (!v || !fatal) return;
  // The occupants are released before the fade starts, so that they do not go with the vehicle.
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i)
    if (v->interaction.occupants[i].human != OBJECT_HANDLE_NONE) vehicle_occupant_release(&v->interaction, i);
  vehicle_begin_removal(v, VEHICLE_REMOVAL_MS, true);
}

// ---- removal and wrecks ----

void vehicle_begin_removal(vehicle* v, int32_t duration_ms, bool hide) {
  // A removal already running keeps its start and duration; a second call cannot lengthen or
  // restart it.
  if (!v || (v->veh_flags & VEH_F_REMOVING)) return;
  if (duration_ms < 0) duration_ms = VEHICLE_REMOVAL_MS;
  // A fade in still under way is cancelled, and the hide flag is cleared so that this call's
  // argument decides it.
  v->veh_flags = (v->veh_flags | VEH_F_REMOVING | VEH_F_FADING_OUT) & ~(VEH_F_FADING_IN | VEH_F_FADE_THEN_HIDE);
  if (hide) v->veh_flags |= VEH_F_FADE_THEN_HIDE;
  timestamp_set(v->fade_start, 0);
  v->fade_duration = duration_ms;
  // The pieces that came off it fade out with it.
  debris_fade_owned(v->handle, duration_ms);
  vehicle_effect_stop(v->corpse_smoke_effect);
  vehicle_exhaust_effects_stop(v);
}

bool vehicle_finish_removal(vehicle* v) {
  if (!v || !(v->veh_flags & VEH_F_REMOVING) || timestamp_time_since(v->fade_start) < v->fade_duration) return false;
  if (!damage_on_client() && v->is_dead())
    for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
      // Occupants still alive in a wreck are hit with explosion damage before the object under
      // them goes. A client leaves this out.
      human* h = human_from_handle(v->interaction.occupants[i].human);
      if (h && !h->is_dead()) human_apply_damage(h, nullptr, -1.0f, VEHICLE_DAMAGE_EXPLOSION, nullptr, v, false, true);
    }
  ++g_counts.wrecks_removed;
  // The caller must not use the vehicle after a true result.
  object_destroy(v, &world_main(), false);
  return true;
}

namespace {

void sync_from_body(vehicle* v) {
  vector3 position;
  matrix33 orientation;
  // The call names the base class, so it sets the object's transform without going through an
  // override in vehicle.
  if (v->body != BODY_NONE && physkit_body_get_transform(v->body, &position, &orientation))
    v->object::set_transform(position, orientation, false);
}

bool kept_player_vehicle(const vehicle* v) { return vehicle_is_kept_player_vehicle(v->driver_handle); }

bool box_on_screen(vehicle* v) {
  vector3 min, max;
  v->get_world_bbox(&min, &max);
  return vehicle_wreck_view_get().box_visible(min, max);
}

}  // namespace

void vehicle_update_wreck(vehicle* v) {
  if (!v || !v->is_dead()) return;
  // The position has to be fresh before the distance and view tests below, as the body may have
  // moved the wreck.
  sync_from_body(v);
  if (kept_player_vehicle(v) || (v->veh_flags & VEH_F_REMOVING)) return;
  // The expiry goes before the periodic check and applies even to a wreck that is near and in
  // view.
  if (timestamp_valid(v->wreck_expire_time) && timestamp_elapsed(v->wreck_expire_time)) {
    vehicle_begin_removal(v, VEHICLE_WRECK_REMOVAL_MS, false);
    return;
  }
  if (!timestamp_valid(v->wreck_check_time) || !timestamp_elapsed(v->wreck_check_time)) return;
  if (vehicle_wreck_view_get().camera_distance(v->position) > VEHICLE_WRECK_NEAR_DISTANCE) {
    vehicle_begin_removal(v, VEHICLE_WRECK_REMOVAL_MS, false);
  } else if (!box_on_screen(v)) {
    // A near wreck outside the view is destroyed at once, since no fade would be seen. One in view
    // is tested again after 500 to 1500 ms.
    ++g_counts.wrecks_removed;
    object_destroy(v, &world_main(), false);
  } else {
    timestamp_set_random(v->wreck_check_time, 500, 1500);
  }
}

void vehicles_cap_wrecks() {
  const world& w = world_main();
  vehicle* farthest_off = nullptr;
  vehicle* farthest = nullptr;
  float off_distance = -1.0f, any_distance = -1.0f;
  int wrecks = 0;
  vehicle_wreck_view& view = vehicle_wreck_view_get();
  for (int i = 0; i < w.object_count; ++i) {
    vehicle* v = vehicle_from_object(w.objects[i]);
    if (!v || !v->is_dead() || v->is_being_destroyed() || (v->veh_flags & (VEH_F_REMOVING | VEH_F_FADING_OUT)))
      continue;
    // The player's kept vehicle adds to the total but cannot be picked, so it takes up one of the
    // allowed places.
    ++wrecks;
    if (kept_player_vehicle(v)) continue;
    sync_from_body(v);
    const float d = view.camera_distance(v->position);
    if (d > any_distance) {
      any_distance = d;
      farthest = v;
    }
    if (!box_on_screen(v) && d > off_distance) {
      off_distance = d;
      farthest_off = v;
    }
  }
  const int kept =
      script_services_get().avoid_despawning_requested() ? VEHICLE_WRECKS_KEPT_PLAYER : VEHICLE_WRECKS_KEPT;
  if (wrecks <= kept) return;
  // One wreck goes per call, out of view if possible and else the farthest. As fading wrecks are
  // not counted, two above the limit take two calls. If none can be picked, the null pointer is
  // ignored.
  vehicle_begin_removal(farthest_off ? farthest_off : farthest, VEHICLE_WRECK_REMOVAL_MS, false);
}

// ---- settings ----

void vehicle_set_max_hit_points(object_handle handle, int32_t value) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v) return;
  if (value == 0) value = 1;
  // The ratio is taken before the maximum changes, so the share of damage is kept: 500 of 1000
  // becomes 150 when the maximum is set to 300. An old maximum of 0 counts as undamaged.
  const double ratio = v->max_hit_points != 0 ? static_cast<double>(v->hit_points) / v->max_hit_points : 1.0;
  v->max_hit_points = value;
  v->hit_points = vehicle_damage_scale(value, ratio);
  for (uint32_t i = 0; v->model_present && i < v->model.part_count; ++i)
    vehicle_part_reset_hit_points(&v->model.parts[i], v, false);
}

void vehicle_set_bomb_armed(vehicle* v, bool on) {
  // MINIMAL: the activities subsystem: the car-bomb activity; nothing accepts the bomb vehicle.
  if (v) v->bomb_armed = on ? 1 : 0;
}

// ---- console commands ----

namespace {

void damage_command() {
  const char* usage =
      "Usage: vehicle_damage NAME AMOUNT KIND\nThe local player deals AMOUNT damage of KIND (0-6) to the vehicle (its "
      "row "
      "name or handle) at its position.\n";
  float amount = 0.0f, kind = 0.0f;
  if (console_current_mode() != console_mode::run || console_arg_count() < 3 || !console_arg_float(1, &amount) ||
      !console_arg_float(2, &kind) || kind < 0.0f || kind > 6.0f) {
    msg_set("%s", usage);
    return;
  }
  vehicle* v = vehicle_console_find(console_arg(0));
  if (!v || !v->model_present) {
    msg_set("vehicle_damage: no streamed vehicle \"%s\"\n", console_arg(0));
    return;
  }
  // The local player deals it (a null attacker counts as a non-player's hit).
  const vector3 up{0.0f, 1.0f, 0.0f};
  // The zero radius keeps parts out of it, and a fractional kind is cut, so 2.7 acts as kind 2.
  vehicle_apply_damage(v, damage_local_player(), nullptr, static_cast<int>(kind), &v->position, &up, RADIUS_NONE,
                       vehicle_damage_scale(1, amount), nullptr, false);
  msg_set("vehicle_damage: %s has %d of %d hit points\n", v->info->name, v->hit_points, v->max_hit_points);
}

void ignite_command() {
  if (console_current_mode() != console_mode::run || console_arg_count() < 1) {
    msg_set("Usage: vehicle_ignite NAME\nSets the vehicle (its row name or handle) on fire.\n");
    return;
  }
  vehicle* v = vehicle_console_find(console_arg(0));
  if (!v || !v->model_present) {
    msg_set("vehicle_ignite: no streamed vehicle \"%s\"\n", console_arg(0));
    return;
  }
  vehicle_catch_fire(v, false);
  msg_set("vehicle_ignite: %s burns with %d hit points\n", v->info->name, v->hit_points);
}

}  // namespace

bool vehicle_damage_console_register() {
  // A command that exists already counts as registered, so calling this again does no harm. If the
  // first cannot be created, the second is not tried.
  return (console_find("vehicle_damage") ||
          console_command_create("vehicle_damage", "vehicle_damage NAME AMOUNT KIND", 0, damage_command)) &&
         (console_find("vehicle_ignite") ||
          console_command_create("vehicle_ignite", "vehicle_ignite NAME", 0, ignite_command));
}

const vehicle_damage_counts& vehicle_damage_counts_get() { return g_counts; }

void vehicle_damage_exit_line() {
  const vehicle_damage_counts& damage = g_counts;
  if (damage.hits > 0 || damage.fires > 0)
    printf("zvk: vehicle damage: %d hits, %d started smoking, %d caught fire, %d exploded, %d wrecks removed\n",
           damage.hits, damage.smoking, damage.fires, damage.explosions, damage.wrecks_removed);
}
void vehicle_damage_counts_clear() { g_counts = vehicle_damage_counts{}; }
