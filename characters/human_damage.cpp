/*
 * Carries a hit on a human from its report to the loss of hit points and, when none are left,
 * through the death. human_take_hit voids hits that must not count, passes the rest to
 * human_apply_damage and plays the flinch; human_apply_damage scales, refuses, subtracts and
 * records, then calls human_on_killed once the hit points are 0. The step order matters, because
 * later steps read what earlier ones changed, such as the replaced attacker or the negative hit
 * points of an overkill. The request form at the end wraps the same path and keeps a small log of
 * requests and kills.
 */
#include "characters/human_damage.h"

#include <algorithm>
#include <cstring>

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "app/match_state.h"
#include "app/statistics.h"
#include "app/upgrades.h"
#include "base/clock.h"
#include "base/hook_table.h"
#include "base/random.h"
#include "characters/ai_services.h"
#include "characters/character_services.h"
#include "characters/character_table.h"
#include "characters/character_tweaks.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_footsteps.h"
#include "characters/human_impacts.h"
#include "characters/human_movement.h"
#include "characters/human_pass_services.h"
#include "characters/human_pending_steps.h"
#include "characters/human_reactions.h"
#include "characters/human_render.h"
#include "characters/human_services.h"
#include "characters/human_vehicle.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "world/ladder.h"
#include "world/object.h"
#include "world/script_event_ids.h"
#include "world/world.h"
#include "world/world_state_events.h"

namespace {

// ---- hooks ----

int32_t no_index(const weapon_info*) { return -1; }
const char* no_name(const weapon_info*) { return nullptr; }
void no_grinder(human*) {}

// Until the game installs the weapons' answers no weapon is named.
constexpr human_damage_hooks DEFAULT_HOOKS{.weapon_info_index = no_index,
                                           .weapon_class_name = no_name,
                                           .weapon_name = no_name,
                                           .weapon_stop_grinder_effects = no_grinder};
// The table is filled from the start, so the code below calls its entries without testing them for
// null.
human_damage_hooks g_hooks = DEFAULT_HOOKS;

constexpr int32_t MISSION_FLAGS_NO_DAMAGE = 8;
constexpr int REGEN_STATISTIC = 0;  // the rubber band's statistic of regeneration
constexpr float GOOD_TIMING_MIN_AMOUNT = 100.0f;
constexpr int DEATH_BUFFER_HIT_POINTS_MIN = 1;
constexpr int DEATH_BUFFER_HIT_POINTS_MAX = 20;
constexpr int VOICE_LINE_HURT_BY_PLAYER = 65;
constexpr float REINFORCEMENT_RADIUS = 30.0f;
constexpr float REINFORCEMENT_FACTOR = 0.5f;
constexpr float WALKER_PILOT_KILL_VALUE = 2.0f;

// ---- the request log of the request form ----

constexpr int KILL_CAPACITY = 256;
// Handles of humans killed through the request form. Once 256 are stored, further humans still die
// but are no longer logged.
object_handle g_kills[KILL_CAPACITY];
int g_kill_count = 0;
int g_request_count = 0;
human_damage_record g_last_request;

// ---- helpers ----

bool is_player(const object* obj) {
  return obj && obj->type == OBJECT_TYPE_HUMAN && obj->subtype == OBJECT_SUBTYPE_PLAYER;
}
player* player_of(object* obj) { return is_player(obj) ? static_cast<player*>(obj) : nullptr; }
npc* npc_of(object* obj) {
  return obj && obj->type == OBJECT_TYPE_HUMAN && obj->subtype == OBJECT_SUBTYPE_NPC ? static_cast<npc*>(obj) : nullptr;
}
int32_t real_ms() { return static_cast<int32_t>(real_clock_ms()); }
bool is_host() { return (game_mode_bits() & GAME_MODE_MP_HOST) != 0; }

// States 0, 2 and 3 count as no ragdoll, and a requested ragdoll counts only while its request
// flag is set. Every other state is an active one.
bool ragdoll_active(const human* h) {
  const int s = h->ragdoll_state;
  if (s == 0 || s == 2 || s == 3) return false;
  return s != HUMAN_RAGDOLL_REQUESTED || (h->human_flags[2] & HUMAN_F2_RAGDOLL_REQUEST_ACTIVE);
}

// Step 5: difficulty and armour scaling of the amount.
float scaled_amount(human* victim, player* victim_player, float amount, int kind) {
  // Party mode is tested before the exemptions below, so even a periodic hit gets the armour
  // factor there.
  if (game_is_party_mode()) return amount * player_armor_damage_factor();
  // These amounts must stay as they are. A negative one is an outright kill that
  // human_apply_damage recognises by its sign, and one equal to the hit points is exactly lethal,
  // which a factor below 1 would spoil.
  if (game_is_multiplayer() || amount == victim->hit_points || amount < 0.0f || kind == HUMAN_HIT_PERIODIC)
    return amount;
  if (victim_player && victim_player->is_local_player)
    return amount * difficulty_value(DIFFICULTY_PLAYER_DAMAGE_TAKEN) * player_armor_damage_factor();
  // The enemy factor is for non-player victims that are not friendly to the local player. Friends,
  // other players and everyone while there is no local player keep the plain amount.
  object* local = object_from_handle(local_player_handle());
  if (!victim_player && local && !objects_are_friendly(victim, local))
    return amount * difficulty_value(DIFFICULTY_ENEMY_DAMAGE_TAKEN);
  return amount;
}

// Step 7's one exception: the "Good timing" award of a rhino backpack.
void good_timing(player* victim_player, object* attacker, float amount, float hit_points) {
  if (!victim_player || !game_is_multiplayer() || !multiplayer_services_get().backpack_has_rhino(victim_player)) return;
  if (!is_player(attacker) || !objects_are_hostile(attacker, victim_player)) return;
  // The refused hit must have been both heavy and lethal: 120 against 90 hit points earns the
  // award, 120 against 150 does not, and neither does 80 against 50.
  if (amount >= GOOD_TIMING_MIN_AMOUNT && amount >= hit_points)
    multiplayer_services_get().xp_award_good_timing(victim_player);
}

// Step 10: the immunities of missions, shared vehicles and action states.
bool immune(human* victim, player* victim_player, float amount, int kind) {
  // This test comes before the exemption for negative amounts, so such a mission stops outright
  // kills as well.
  if (script_services_get().current_mission_flags() == MISSION_FLAGS_NO_DAMAGE) return true;
  // Outright kills and periodic hits get past the immunities below, which hold only against
  // ordinary positive amounts.
  if (!(amount > 0.0f) || kind == HUMAN_HIT_PERIODIC) return false;
  if (human_shares_vehicle_with_player(victim)) return true;
  if (!victim_player) return false;
  if (victim_player->movement_state == HUMAN_ACTION_STATE_INACTIVE) return true;
  return game_is_plain_single_player() && player_in_mount_state(victim_player);
}

// Step 13: a plain single-player player overkilled within the buffer survives once.
void death_buffer(human* victim, player* victim_player, int kind) {
  if (!victim_player || !game_is_plain_single_player()) return;
  // The hit points have been reduced but not yet clamped, so they show the size of the overkill.
  // With a floor of -40, a player at -25 is saved and one at -45 dies, while one at exactly 0 is
  // outside the buffer.
  if ((victim->human_flags[3] & HUMAN_F3_DEATH_BUFFER_USED) || victim->hit_points > -1.0f) return;
  const float floor = difficulty_value(DIFFICULTY_PLAYER_DEATH_BUFFER) * HUMAN_DEATH_BUFFER_SCALE;
  // The range test relies on the numeric order of the hit kinds from vehicle to melee.
  if (victim->hit_points < floor || kind < HUMAN_HIT_VEHICLE || kind > HUMAN_HIT_MELEE) return;
  victim->human_flags[3] |= HUMAN_F3_DEATH_BUFFER_USED;
  // This must be read before the next statement replaces the overkill with 1 to 20 hit points,
  // after which the comparison would tell nothing.
  const bool knocked = victim->hit_points < HUMAN_DEATH_BUFFER_RAGDOLL;
  victim->hit_points = static_cast<float>(random_int_range(DEATH_BUFFER_HIT_POINTS_MIN, DEATH_BUFFER_HIT_POINTS_MAX));
  // A human that is getting up or already holds a ragdoll slot is not knocked over again.
  if (knocked && !human_action_is_playing(victim, HUMAN_GET_UP_ACTION) && victim->ragdoll_slot < 0)
    human_movement_hooks_get().enter_ragdoll(victim, false);
}

void record_hit(human* victim, object* attacker, int kind, const weapon_info* weapon) {
  human_damage_records& r = victim->damage_records;
  const int32_t now = real_ms();
  const int32_t index = weapon ? g_hooks.weapon_info_index(weapon) : -1;
  // A hit without an attacker changes nothing here, so the last known attacker stays on record.
  if (attacker) {
    r.last_attacker = attacker->handle;
    r.last_time_ms = now;
    r.last_kind = kind;
    // A hit without a weapon keeps the index of the earlier one, so the weapon on record can be
    // older than the attacker beside it.
    if (weapon) r.last_weapon = index;
    // The second set leaves out self-inflicted hits, so a human hurting itself does not wipe out
    // who hurt it before.
    if (attacker != victim) {
      r.last_other_attacker = attacker->handle;
      r.last_other_time_ms = now;
      r.last_other_kind = kind;
      if (weapon) r.last_other_weapon = index;
    }
  }
}

void record_death(human* victim, object* attacker) {
  human_damage_records& r = victim->damage_records;
  const int32_t now = real_ms();
  // The killer is overwritten even when there is none, unlike the fields for another killer below,
  // which keep their old values after a suicide or a death without attacker.
  r.killer = attacker ? attacker->handle : OBJECT_HANDLE_NONE;
  r.death_time_ms = now;
  r.death_position = victim->position;
  if (attacker && attacker != victim) {
    r.other_killer = attacker->handle;
    r.other_death_time_ms = now;
  }
  // The link is stored on both sides: a human killer also remembers its victim, and once more
  // separately when that victim is not itself.
  if (human* killer = human_of(attacker)) {
    killer->damage_records.last_victim = victim->handle;
    killer->damage_records.kill_time_ms = now;
    if (killer != victim) {
      killer->damage_records.last_other_victim = victim->handle;
      killer->damage_records.other_kill_time_ms = now;
    }
  }
}

// Step 12 of a kill: the kill statistics of the local player's weapon.
void kill_statistics(human* victim, object* attacker, const weapon_info* weapon) {
  if (!game_is_plain_single_player() || is_player(victim) || !weapon) return;
  if (!object_is_local_player(attacker)) return;
  // Both indices can come back as -1, which means that no statistic fits, so each is tested before
  // it is incremented.
  int second = -1;
  const int row =
      human_kill_statistic(g_hooks.weapon_class_name(weapon), g_hooks.weapon_name(weapon), victim->team == 1, &second);
  if (row >= 0) stat_increment(row);
  if (second >= 0) stat_increment(second);
}

struct kill_row {
  const char* weapon_class;
  const char* weapon_name;  // null: any weapon of the class
  const char* statistic;
};
// The first matching row wins, so a row with a null name has to come after the named rows of its
// class. A bullet or launcher weapon whose name is not listed counts for nothing.
constexpr kill_row KILL_ROWS[] = {
    {"bullet", "viz_pistol", "kills with weapon pistol"},
    {"bullet", "m16", "kills with weapon m16"},
    {"bullet", "enforcer", "kills with weapon enforcer"},
    {"bullet", "autoblaster", "kills with weapon autoblaster"},
    {"bullet", "gauss_rifle", "kills with weapon gauss rifle"},
    {"bullet", "sniper_rifle", "kills with weapon sniper rifle"},
    {"bullet", "rail_driver", "kills with weapon rail driver"},
    {"bullet", "shotgun", "kills with weapon shotgun"},
    {"launcher", "thermobaric_rockets", "kills with weapon thermobaric rockets"},
    {"launcher", "rpg_launcher", "kills with weapon rocket launcher"},
    {"thrown_charge", nullptr, "kills with weapon remote charges"},
    {"thrown_mine", nullptr, "kills with weapon proximity mines"},
    {"melee_sledgehammer", nullptr, "kills with weapon sledgehammer"},
    {"melee_gutter", nullptr, "kills with weapon gutter"},
    {"grinder", nullptr, "kills with weapon grinder"},
    {"arc_welder", nullptr, "kills with weapon arc welder"},
    {"nano_rifle", nullptr, "kills with weapon nano rifle"},
    {"harpoon", "spiker", "kills with weapon spiker"},
    {"singularity_bomb", nullptr, "kills with weapon singularity bomb"},
};
constexpr const char* SLEDGE_TEAM_ONE = "VIZ killed with sledge";

}  // namespace

HOOK_TABLE_DEFINE(human_damage_hooks, g_hooks, DEFAULT_HOOKS);

human_damage_hooks& human_damage_hooks_get() { return g_hooks; }
void human_damage_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

bool human_is_story_character(const human* h) {
  return h && h->info && (h->info->flags2 & CHARACTER2_STORY_CHARACTERS) != 0;
}

// The protection lasts only while no mission runs. human_apply_damage asks on each hit, so it ends
// as soon as a mission starts.
bool human_is_protected_character(const human* h) {
  return game_is_plain_single_player() && human_is_story_character(h) && !script_services_get().mission_running();
}

// The second flag overrides the first: an npc with both set loses hit points in the ordinary way.
bool npc_dies_at_once(const npc* n) {
  return n && (n->npc_flags[1] & NPC_F1_DIES_AT_ONCE) && !(n->npc_flags[1] & NPC_F1_DIES_NORMALLY);
}

int human_kill_statistic(const char* weapon_class, const char* weapon_name, bool team_one_victim, int* second) {
  // Reset first, so that the caller reads -1 on every path that finds no second statistic.
  if (second) *second = -1;
  if (!weapon_class) return -1;
  for (const kill_row& r : KILL_ROWS) {
    if (strcasecmp(r.weapon_class, weapon_class) != 0) continue;
    // A weapon without a name never matches a named row but can still match a row for the whole
    // class.
    if (r.weapon_name && (!weapon_name || strcasecmp(r.weapon_name, weapon_name) != 0)) continue;
    // A sledgehammer kill of a team 1 victim counts twice, once for the weapon and once for this
    // extra statistic.
    if (second && team_one_victim && strcasecmp(weapon_class, "melee_sledgehammer") == 0)
      *second = stat_row_by_name(SLEDGE_TEAM_ONE);
    return stat_row_by_name(r.statistic);
  }
  return -1;
}

// Returns the damage subtracted, not the hit points lost: 50 against a victim with 30 left leaves
// -20, is clamped to 0 and returns 50. A refused hit returns 0. A negative amount asks for an
// outright kill.
float human_apply_damage(human* victim, object* attacker, float amount, int kind, const weapon_info* weapon,
                         object* source, bool react, bool silent) {
  // 1. The attacker of a ragdolled human is what knocked it over.
  if (!victim) return 0.0f;
  // This has to come before the player casts below, so that flags, records and kill credit for a
  // fall go to whoever caused it.
  if (!attacker && ragdoll_active(victim)) attacker = human_from_handle(victim->damage_records.ragdoll_cause);
  // 2.
  player* victim_player = player_of(victim);
  player* attacker_player = player_of(attacker);
  // 3. The host refuses the hits of a lagging attacker.
  if (game_is_multiplayer() && is_host() && attacker_player &&
      multiplayer_services_get().attacker_lagging(attacker_player))
    return 0.0f;
  // 4.
  const float factor = victim_player ? multiplayer_services_get().backpack_damage_taken_factor(victim_player) : 1.0f;
  // 5.
  amount = scaled_amount(victim, victim_player, amount, kind);
  // 6. A player's hit marks the victim; some story characters complain.
  if (attacker_player && amount > 0.0f) {
    // The mark is set before the protection test, so a hit that is then refused still leaves it
    // and can still draw the complaint.
    victim->human_flags[0] |= HUMAN_F0_HURT_BY_PLAYER;
    if (game_is_plain_single_player() &&
        (human_is_story_character(victim) || (victim->human_flags[0] & HUMAN_F0_STORY_VOICE) ||
         (victim->human_flags[3] & HUMAN_F3_STORY_VOICE)))
      human_play_voice_line(VOICE_LINE_HURT_BY_PLAYER, victim, nullptr, nullptr, -1, false, false);
  }
  // 7. Protection.
  if (((victim->human_flags[0] & HUMAN_F0_PROTECTED) || human_is_protected_character(victim) || factor == 0.0f) &&
      amount > 0.0f) {
    // Only positive amounts end here; an outright kill gets past this protection. The hit points
    // are still untouched, as the award needs them to judge whether the hit would have been
    // lethal.
    good_timing(victim_player, attacker, amount, victim->hit_points);
    return 0.0f;
  }
  // 8.
  if (victim->is_dead()) return 0.0f;
  // 9. A client only shows the hurt reaction; the host applies in play, not between allies.
  if (game_is_multiplayer()) {
    if (!is_host()) {
      // Despite its name, this call also serves hits that do not kill. The client's copy of the
      // victim keeps its hit points.
      if (amount > 0.0f && react) human_broadcast_death(victim, attacker, weapon, kind, silent);
      return 0.0f;
    }
    if (!multiplayer_services_get().match_in_play()) return 0.0f;
    // A hit without an attacker cannot come from an ally, so the friendly-fire setting does not
    // stop it.
    if (attacker && objects_are_allied(attacker, victim) && !multiplayer_services_get().friendly_fire()) return 0.0f;
  }
  // 10.
  if (immune(victim, victim_player, amount, kind)) return 0.0f;
  // 11.
  float damage;
  npc* victim_npc = npc_of(victim);
  const bool deadly_kind =
      kind == HUMAN_HIT_VEHICLE || kind == HUMAN_HIT_EXPLOSION || kind == HUMAN_HIT_BULLET || kind == HUMAN_HIT_MELEE;
  if (amount < 0.0f || (deadly_kind && npc_dies_at_once(victim_npc))) {
    // Taking exactly what is left brings the hit points to 0, which the death buffer ignores
    // because it needs -1 or less. No factor applies on this path.
    damage = victim->hit_points;
  } else {
    // Both factors multiply: an amount of 40 with a victim factor of 0.5 and an attacker factor of
    // 1.5 gives 30. Explosions and hits without a weapon skip the attacker's factor.
    damage = amount * factor;
    if (attacker_player && weapon && kind != HUMAN_HIT_EXPLOSION)
      damage *= multiplayer_services_get().backpack_direct_damage_factor(attacker_player);
  }
  // 12.
  const float previous = victim->hit_points;
  if (damage > 0.0f) {
    // Players who hurt themselves are marked as hit but not as having given a hit.
    if (attacker_player && attacker_player != victim_player) {
      if (game_is_plain_single_player() && attacker_player->is_local_player)
        attacker_player->player_damage.flags[0] |= PLAYER_F0_HIT_GIVEN_LOCAL;
      else
        attacker_player->player_damage.flags[1] |= PLAYER_F1_HIT_GIVEN;
    }
    if (victim_player) victim_player->player_damage.flags[1] |= PLAYER_F1_HIT_TAKEN;
  }
  // The result may be negative and must stay so until the death buffer has measured the overkill;
  // the clamp comes after it.
  victim->hit_points -= damage;
  // 13.
  death_buffer(victim, victim_player, kind);
  // 14.
  victim->hit_points = std::max(victim->hit_points, 0.0f);
  victim->human_flags[3] |= HUMAN_F3_DAMAGED;
  // Raising the hit points to 1 here, ahead of the test in step 17, is what keeps human_on_killed
  // from running.
  if (victim_player && (victim_player->player_damage.flags[0] & PLAYER_F0_CANNOT_DIE) && victim->hit_points <= 0.0f)
    victim->hit_points = 1.0f;
  if (game_is_multiplayer() && victim_player && attacker_player && attacker_player->player_damage.multi_id >= 0) {
    // The low 16 bits of the attacker's id choose the slot, wrapped to the array's size: id
    // 0x10003 gives slot 3 if there are more than three. The sum includes overkill.
    const int slot = (attacker_player->player_damage.multi_id & 0xffff) % PLAYER_DAMAGE_RECEIVED_SLOTS;
    victim_player->player_damage.damage_received[slot] += damage;
  }
  // 15.
  record_hit(victim, attacker, kind, weapon);
  // 16.
  human_regen_delay_start(victim);
  // 17.
  if (victim->hit_points <= 0.0f) {
    // The hit is already recorded and the hit points are exactly 0 here. The reaction in step 18
    // still follows for a killed victim.
    human_on_killed(victim, attacker, kind, weapon, source);
  } else if (victim_npc) {
    character_ai_services_get().npc_ai_on_damaged(victim_npc, attacker, damage, weapon);
    // Damage without an attacker is reported under its source object instead.
    activity_services_get().character_activity_notify_damage(victim, attacker ? attacker : source, damage,
                                                             static_cast<int32_t>(previous));
  }
  // 18.
  if (damage > 0.0f && react) human_broadcast_death(victim, attacker, weapon, kind, silent);
  return damage;
}

// Carries out the consequences of a death without testing or changing the hit points. A second
// call would count the kill again; human_apply_damage prevents that by refusing hits on the dead.
void human_on_killed(human* victim, object* attacker, int kind, const weapon_info* weapon, object* source) {
  if (!victim) return;
  // 1. A match's kill without attacker is a suicide.
  if (game_is_multiplayer() && !attacker) attacker = victim;
  player* victim_player = player_of(victim);
  // Taken after the attacker was filled in, so a match player who dies without an attacker is
  // reported as both victim and killer.
  player* attacker_player = player_of(attacker);
  // 2.
  g_hooks.weapon_stop_grinder_effects(victim);
  // 3.
  if (game_is_party_mode()) {
    multiplayer_services_get().party_on_player_killed(victim, attacker);
    // Party mode leaves here, so the records, statistics, turret and ladder steps below do not run
    // for it.
    return;
  }
  // 4.
  if (game_is_multiplayer() && victim_player && attacker_player)
    multiplayer_services_get().multi_mode_on_player_killed(victim_player, attacker_player);
  if ((!game_is_multiplayer() || is_host()) && victim_player)
    multiplayer_services_get().backpack_on_owner_killed(victim_player);
  // 5.
  record_death(victim, attacker);
  // 6.
  if (victim_player) {
    victim_player->player_damage.flags[0] &= ~PLAYER_F0_CLEARED_AT_DEATH;
    player_update_jetpack(victim_player, 0);
  }
  // 7. World state and statistics.
  if (!game_is_multiplayer() && !victim_player) world_state_on_human_killed(victim, attacker);
  stats_on_kill(kind, attacker ? attacker->handle : OBJECT_HANDLE_NONE, victim->handle);
  human* attacker_human = human_of(attacker);
  if (game_is_plain_single_player() && attacker_human && attacker_human->team == 1 && victim->team == 2)
    reinforcement_on_kill(attacker, attacker->position, REINFORCEMENT_RADIUS, REINFORCEMENT_FACTOR);
  if (!victim_player) alert_on_death(victim);
  npc* victim_npc = npc_of(victim);
  // An npc whose pending-kill flag is set is left out of this report. The source takes the place
  // of a missing attacker.
  if (victim_npc && !(victim_npc->npc_flags[1] & NPC_F1_KILL_PENDING))
    activity_services_get().character_activity_notify_kill(victim, attacker ? attacker : source);
  // 8. A turret's gunner leaves it; the turret waits before it is used again.
  if (victim->status.turret != OBJECT_HANDLE_NONE) {
    // The turret is looked up through the victim's link before the dismount. The tweak is in
    // seconds and the timer in milliseconds, so 5 becomes 5000. The dismount runs even if the
    // handle no longer finds a turret.
    if (object* turret = object_from_handle(victim->status.turret))
      human_turret_hooks_get().rearm_reuse_timer(turret, g_character_tweaks.ai_reuse_turret_after_death_time * 1000);
    human_dismount_turret(victim);
  }
  // 9.
  if ((!game_is_multiplayer() || is_host()) && (victim_player || attacker_player))
    human_log_kill_of(victim, attacker, kind, weapon);
  // 10.
  if (victim->human_flags[1] & HUMAN_F1_ON_LADDER) human_ladder_detach(victim);
  human_render_clear_first_flag(victim);
  if (victim->movement_state == HUMAN_ACTION_STATE_DRIVING)
    interface_services_get().vehicle_map_icon_remove(victim->vehicle_handle);
  // 11. The pilot of a walker takes the walker with it.
  if (object* walker = character_vehicle_services_get().walker_piloted(victim))
    character_vehicle_services_get().vehicle_queue_damage(walker, attacker, weapon, HUMAN_HIT_EXPLOSION,
                                                          victim->position, {0.0f, 1.0f, 0.0f}, WALKER_PILOT_KILL_VALUE,
                                                          WALKER_PILOT_KILL_AMOUNT);
  // 12.
  kill_statistics(victim, attacker, weapon);
  // 13.
  if (attacker_player)
    script_services_get().raise_event(SCRIPT_EVENT_PLAYER_KILLS_NPC, victim->handle, OBJECT_HANDLE_NONE);
  // 14.
  if (victim->ladder.foley != -1) {
    // A handle of -1 means that no ladder sound is playing; resetting it keeps a later call from
    // stopping the same handle again.
    audio_services_get().sound_stop(victim->ladder.foley);
    victim->ladder.foley = -1;
  }
  // 15.
  human_stop_attached_effects(victim);
}

// The result says whether the hit counted, not whether it hurt: a protected victim loses nothing,
// yet a positive amount still returns true.
bool human_take_hit(human* victim, object* attacker, const weapon_info* weapon, float amount, object* source, int kind,
                    bool silent) {
  // 1. Hits that count for nothing.
  human* attacker_human = human_of(attacker);
  // The amount is zeroed instead of returning at once, so that an npc victim's aim is still
  // disturbed in step 2.
  if (attacker && (!victim || (attacker_human && (attacker_human->human_flags[0] & HUMAN_F0_NO_DAMAGE_DEALT))))
    amount = 0.0f;
  if (npc_of(victim) && npc_of(attacker) && !script_services_get().npc_combat_damage_enabled()) amount = 0.0f;
  if (!victim) return false;
  // 2. An npc with a weapon restarts its aim re-acquire period.
  if (npc* n = npc_of(victim)) {
    const npc_weapon_aim aim = npc_services_get().weapon_aim(n);
    if (aim.profile)
      timestamp_percent_set(n->aim_drift.acquire_timer, static_cast<int32_t>(aim.profile->acquire_time_ms));
  }
  // 3.
  if (amount > 0.0f) {
    const float dealt = human_apply_damage(victim, attacker, amount, kind, weapon, source, true, silent);
    // Story characters flinch even when the hit was refused and dealt nothing.
    const bool counted = dealt > 0.0f || human_is_story_character(victim);
    // The local player, the dead, ragdolled humans and characters without knock-down hits get no
    // flinch from here. Explosions make only players flinch.
    if (counted && !victim->is_local_player && !victim->is_dead() && victim->ragdoll_state == 0 && victim->info &&
        victim->info->knock_down_hits > 0 && (is_player(victim) || kind != HUMAN_HIT_EXPLOSION)) {
      vector3 direction = victim->status.last_shot_direction;
      // Without a recorded shot direction the line from attacker to victim is used. If that has no
      // length either, the next step takes the reverse of the victim's facing, as for a hit from
      // the front.
      if (vector3_length(direction) == 0.0f && attacker) direction = victim->position - attacker->position;
      if (vector3_normalize_safe_length(direction) == 0.0f) direction = victim->facing * -1.0f;
      const float low = g_character_tweaks.min_large_flinch_damage;
      const float high = g_character_tweaks.max_large_flinch_damage;
      // The strength follows the incoming amount, not the scaled damage. With limits of 20 and
      // 120, an amount of 70 gives 0.5 and a reaction of 50. Equal limits give 0 and avoid a
      // division by zero.
      const float t = high == low ? 0.0f : std::clamp((amount - low) / (high - low), 0.0f, 1.0f);
      human_play_hit_reaction(victim, direction, static_cast<int>(100.0f * t),
                              kind == HUMAN_HIT_EXPLOSION ? -1 : victim->damage_records.last_body_part);
    }
  }
  // 4.
  if (game_is_multiplayer() && attacker && objects_are_allied(attacker, victim) &&
      !multiplayer_services_get().friendly_fire())
    return false;
  return amount > 0.0f;
}

// ---- the request form ----

void human_apply_damage(object* victim, object* attacker, float amount, int hit_kind, object*, uint32_t flags) {
  human* h = human_of(victim);
  if (!h) return;
  // Every request is logged before its outcome is known, except the pure kill of -1 with its flag.
  // An amount of -1 without the flag is logged and still treated as an outright kill.
  if (amount != -1.0f || !(flags & HUMAN_DAMAGE_KILL)) {
    ++g_request_count;
    g_last_request = human_damage_record{victim->handle, amount, hit_kind, flags};
  }
  // Only a change from living to dead is logged as a kill, so a request against a dead human adds
  // nothing.
  const bool was_dead = h->is_dead();
  human_apply_damage(h, attacker, amount, hit_kind, nullptr, nullptr, (flags & HUMAN_DAMAGE_REACT) != 0, false);
  if (!was_dead && h->is_dead() && !human_is_killed(victim) && g_kill_count < KILL_CAPACITY)
    g_kills[g_kill_count++] = victim->handle;
}

// Knows only deaths caused through the request form, and keeps answering true for a handle until
// human_kills_clear runs.
bool human_is_killed(const object* human) {
  if (!human) return false;
  for (int i = 0; i < g_kill_count; ++i) {
    if (g_kills[i] == human->handle) return true;
  }
  return false;
}

int human_kill_count() { return g_kill_count; }

void human_kills_clear() {
  g_kill_count = 0;
  g_request_count = 0;
  g_last_request = human_damage_record{};
}

int human_damage_count() { return g_request_count; }

human_damage_record human_damage_last() { return g_last_request; }

void human_regen_delay_start(human* h) {
  if (!h) return;
  float delay = static_cast<float>(HUMAN_REGEN_DELAY_NPC_MS);
  if (is_player(h)) {
    float factor = 1.0f;
    // A running match takes its rubber-band factor and free play the difficulty's; during a
    // mission or activity outside a match the factor stays 1. A factor of 0.5 halves the wait.
    if (multi_match_active())
      factor = multiplayer_services_get().multi_rubberband_factor(REGEN_STATISTIC, static_cast<int>(h->handle));
    else if (!script_services_get().mission_or_activity_running())
      factor = human_pass_services_get().difficulty_regen_delay_factor();
    delay = HUMAN_REGEN_DELAY_PLAYER_MS * factor;
  }
  timestamp_set(h->regen_timer, static_cast<int32_t>(delay));
  // human_apply_damage calls this after the clamp and the death buffer, so the stored value is the
  // one the hit finally left.
  h->regen_start_hit_points = h->hit_points;
}

void human_stop_attached_effects(human* h) {
  if (!h) return;
  for (object_handle& effect : h->attached_effects) {
    if (effect != OBJECT_HANDLE_NONE) human_pass_services_get().effect_stop(effect);
    // Emptying each slot makes a second call harmless, since it finds no handle to stop.
    effect = OBJECT_HANDLE_NONE;
  }
}
