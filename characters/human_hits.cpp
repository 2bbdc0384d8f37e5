/*
 * Turns bullets, melee strikes, explosions and nano rifle hits into damage and a visible reaction.
 * The three main entry points scale the damage, pass it to human_take_hit and then look at whether
 * the human is dead to choose between a flinch, a death animation and a ragdoll. That order
 * matters: anything about the state before the hit has to be read before human_take_hit runs. A
 * push on the body needs a valid ragdoll slot, so code that starts a ragdoll does so before it
 * applies an impulse. The timers and last reaction live in the human's hits record, and the
 * queries at the end find the human behind an item, turret or vehicle.
 */
#include "characters/human_hits.h"

#include <algorithm>
#include <cmath>

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "app/match_state.h"
#include "base/random.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/character_table.h"
#include "characters/character_tweaks.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_burning.h"
#include "characters/human_damage.h"
#include "characters/human_hit_hooks.h"
#include "characters/human_impacts.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_vehicle.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "physics/ragdoll_impulses.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "world/explosion_info.h"
#include "world/object_hierarchy.h"
#include "world/player_services.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr float COS_45 = 0.70710677f;
constexpr float RAGDOLL_FORCE_SHOOT = 4.0f;  // the shot's push on a ragdolled body (velocity change)
constexpr float EXPLOSION_KNOCK_DOWN_IMPULSE = 100.0f;
constexpr float EXPLOSION_KNOCK_DOWN_ARMOURED = 2000.0f;
constexpr float EXPLOSION_SEAT_PUSH_IMPULSE = 200.0f;
constexpr float RAISED_REFERENCE = 0.5f;
constexpr uint8_t TYPE_ITEM = 1;
constexpr uint8_t TYPE_TURRET = 6;

bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }
bool is_npc(const human* h) { return h->subtype == OBJECT_SUBTYPE_NPC; }
const npc* npc_record(const human* h) { return is_npc(h) ? dynamic_cast<const npc*>(h) : nullptr; }
bool plain_single_player() { return !game_is_multiplayer() && !game_is_party_mode(); }
uint8_t flags2(const human* h) { return h->info ? h->info->flags2 : 0; }
bool armoured(const human* h) { return flags2(h) & CHARACTER2_BODY_ARMOR; }
// A timer that was never set counts as not running, so a first melee strike is not mistaken for a
// repeat.
bool running_timer(const timestamp& t) { return timestamp_valid(t) && !timestamp_elapsed(t); }
bool plays_action(const human* h, int id) {
  const anim_controller* c = human_anim_controller(h);
  return c && anim_controller_find_slot(id, c) >= 0;
}
// Dropping the height first keeps slopes and aim pitch out of the comparisons with a human's
// facing.
vector3 flat_unit(vector3 v) {
  v.y = 0.0f;
  vector3_normalize_safe(v);
  return v;
}
bool is_camera_target(const human* h) { return human_hit_hooks_get().camera_target() == h; }

// The side shake of a hit on the camera's human from `from`: "npc_ar_left" when the hit travels
// along the human's right vector, else "npc_ar_right".
const char* side_shake(const human* h, const vector3& from) {
  // With the human at the origin, its right vector along x and the source at x = -5, the
  // difference is (5, 0, 0), the dot is positive and the left shake is chosen.
  return vector3_dot(h->position - from, h->orientation.right) > 0.0f ? "npc_ar_left" : "npc_ar_right";
}

// The action is recorded and the ragdoll requested even when the human has no animation
// controller; only the playback is skipped.
void play_death_animation(human* h, const vector3& travel, int body_part) {
  const int action = human_death_action(body_part, h->crouch_state == 1, human_shot_direction_index(h, travel));
  h->hits.death_action = action;
  if (anim_controller* c = human_anim_controller(h))
    anim_play_action(c, action, HUMAN_GROUP_SCRIPTED_DEATH, HUMAN_DEATH_ANIM_PLAY_FLAGS, 1.0f, 1.0f);
  human_request_ragdoll(h, HUMAN_DEATH_RAGDOLL_MIN_SECONDS, HUMAN_DEATH_RAGDOLL_SPEED, false);
}

// Pushes a body only horizontally, whatever the slope of the shot, and does nothing until a
// ragdoll slot exists.
void shoot_ragdoll(human* h, const vector3& travel, const vector3& position) {
  if (h->ragdoll_slot < 0) return;
  ragdoll_apply_hit_impulse(h->ragdoll_slot, flat_unit(travel) * RAGDOLL_FORCE_SHOOT, position);
  const anim_controller* c = human_anim_controller(h);
  const int frame = c ? anim_controller_get_frame(HUMAN_GROUP_SCRIPTED_DEATH, c) : -1;
  // Without a controller the frame is -1, which passes the test. Frames 0 to 4 do not, so a death
  // animation that has barely begun does not set the flag.
  if (h->ragdoll_state == HUMAN_RAGDOLL_REQUESTED && (frame < 0 || frame > 4))
    h->human_flags[2] |= HUMAN_F2_DEATH_POSE_KEPT;
}

// The death of a bullet: a ragdoll by the weapon's chance, else a death animation where one fits.
void bullet_death(human* h, object* attacker, const human_hit_record& hit, bool was_dead) {
  const vector3 travel = hit.position - hit.start;
  // A human that was dead before this shot is only pushed, so shooting a corpse neither rolls for
  // a ragdoll nor restarts a death animation.
  if (was_dead) {
    shoot_ragdoll(h, travel, hit.position);
    return;
  }
  const float r = random_float_range(0.0f, 100.0f);
  // The animation is left to non-player characters that are out of vehicles and turrets, not yet
  // in an active ragdoll and not in path movement; the rest go straight to a ragdoll.
  const bool animated = is_npc(h) && h->vehicle_handle == OBJECT_HANDLE_NONE &&
                        h->status.turret == OBJECT_HANDLE_NONE &&
                        (h->ragdoll_state == HUMAN_RAGDOLL_NONE || h->ragdoll_state == HUMAN_RAGDOLL_REQUESTED) &&
                        h->move_mode != HUMAN_MODE_PATH;
  // A chance of 30 ragdolls on a roll of 12 and animates on a roll of 45. With the default chance
  // of 0 the roll is never below it, so only the other two conditions can force the ragdoll.
  if (r < human_hit_hooks_get().weapon_ragdoll_chance(hit.weapon) || multi_match_active() || !animated) {
    human_enter_ragdoll(h, true, attacker ? static_cast<int>(attacker->handle) : -1);
    shoot_ragdoll(h, travel, hit.position);
    return;
  }
  play_death_animation(h, travel, hit.body_part);
}

}  // namespace

// ---- scaling ----

float human_hit_scale(human* victim, object* attacker, float damage, bool melee) {
  // The factors multiply, so one hit can collect several. Melee in multiplayer returns the damage
  // unchanged, while other hits there still get the factors between non-player characters. One of
  // the two being off screen is enough for the off-screen factor. A friendly attacker that is not
  // a human has no human record and so takes the general friendly-fire factor.
  human* a = human_of(attacker);
  const character_tweak_values& t = g_character_tweaks;
  if (!melee || !game_is_multiplayer()) {
    if (a && is_npc(a) && is_npc(victim)) {
      damage *= a->is_off_screen() || victim->is_off_screen() ? t.damage_multiplier_npc_offscreen
                                                              : t.damage_multiplier_npc_onscreen;
      const npc* n = npc_record(victim);
      if (n && (n->npc_flags[0] & NPC_F0_REDUCED_DAMAGE)) damage *= t.damage_multiplier_npc_reduced;
    }
    if (melee && armoured(victim)) damage *= t.damage_multiplier_melee_heavy_armor;
    if (plain_single_player() && attacker && objects_are_friendly(attacker, victim))
      damage *= a && is_player(a) ? t.damage_multiplier_player_damage_friendly : t.damage_multiplier_friendly_fire;
  }
  return damage;
}

// ---- bullets ----

int human_shot_direction_index(const human* h, const vector3& travel) {
  // The index says where the shot travels relative to the facing: 0 against it (struck from the
  // front), 1 along it (struck from behind), 3 towards the right, 2 for the rest. A human facing
  // +z with its right along +x, hit by a shot travelling along +x, gets 3.
  const vector3 flat = flat_unit(travel);
  const float forward = vector3_dot(flat, h->orientation.forward);
  const float right = vector3_dot(flat, h->orientation.right);
  if (forward < -COS_45) return 0;
  if (forward > COS_45) return 1;
  if (right > COS_45) return 3;
  return 2;
}

// Relies on the layout of the action ids: each body region starts a run with the directions 0 to 3
// in order, and the crouched variants lie a fixed offset further on. Part 5, crouched, direction 1
// gives the head action plus the offset plus 1. Parts outside the torso and head sets fall back to
// the pelvis run.
int human_death_action(int body_part, bool crouched, int dir_index) {
  int first = HUMAN_ACTION_DEATH_PELVIS;
  if (body_part == 0 || body_part == 1 || body_part == 3 || body_part == 4) first = HUMAN_ACTION_DEATH_TORSO;
  if (body_part == 5) first = HUMAN_ACTION_DEATH_HEAD;
  return first + (crouched ? HUMAN_DEATH_CROUCHED_OFFSET : 0) + dir_index;
}

// Returns whether human_take_hit counted the hit. The attacker may be null; the steps that need
// one check for it.
bool take_bullet_hit(human* h, object* attacker, float damage, const human_hit_record& hit) {
  if (!h) return false;
  const human_hit_hooks& k = human_hit_hooks_get();
  const character_tweak_values& t = g_character_tweaks;
  // 1.
  damage = human_hit_scale(h, attacker, damage, false);
  // 2.
  if (is_player(h)) {
    // A player in a vehicle leaves here, before any damage, timer or effect.
    if (h->vehicle_handle != OBJECT_HANDLE_NONE) return false;
    vector3 n;
    // The more the shot travels along the cover normal, the less it hurts: a dot of 0.6 leaves 40
    // percent, 1 leaves nothing. The lower bound of 0 keeps shots from the other side at full
    // damage instead of raising it.
    if (h->movement_state == HUMAN_ACTION_STATE_COVER && k.cover_normal(h, &n))
      damage *= 1.0f - std::max(0.0f, vector3_dot(n, flat_unit(hit.position - hit.start)));
  }
  // 3.
  bool headshot = false;
  if (!multi_match_active()) {
    // Outside a match the head multiplier is for non-player characters only, so a player's head
    // counts as any other part. In a match it applies to every human, given a weapon.
    if (hit.body_part == 5 && is_npc(h)) {
      damage *= k.weapon_headshot_multiplier(hit.weapon);
      headshot = damage >= h->hit_points;
    }
  } else if (hit.body_part == 5 && hit.weapon) {
    damage *= k.weapon_headshot_multiplier(hit.weapon);
  }
  // Placed after the branch, so the factor for parts 6 and 7 applies in and out of a match.
  if (hit.body_part == 6 || hit.body_part == 7) damage *= t.mp_leg_damage_multiplier;
  // 4.
  human* a = human_of(attacker);
  // Replaces the damage instead of scaling it, so every factor above is discarded; it has to stay
  // the last change before the hit.
  if (a && is_npc(a) && h->team == TEAM_CIVILIAN && character_ai_services_get().npc_terrorizing(a))
    damage = HUMAN_TERRORIZE_DAMAGE;
  // 5.
  h->damage_records.last_body_part = hit.body_part;
  // Read before the hit is applied. Afterwards a killing shot would look like a shot at a corpse,
  // and bullet_death would only push the body.
  const bool was_dead = h->is_dead();
  const bool counted = human_take_hit(h, attacker, hit.weapon, damage, nullptr, HUMAN_HIT_BULLET, false);
  (void)headshot;  // the kill statistics read the last body part
  // Only the feedback depends on the hit being counted; the attacker's timer, the death handling
  // and the nano rifle step below run either way.
  if (counted) {
    if (is_camera_target(h) && attacker) {
      human_show_hit_indicator(h, &attacker->position, nullptr, damage);
      if (!human_is_protected_character(h)) {
        // The weapon's own shake wins; without one the side is worked out from the attacker's
        // position.
        const char* shake = k.weapon_player_hit_shake(hit.weapon);
        k.camera_shake(shake ? shake : side_shake(h, attacker->position), 1.0f);
      }
    }
    if (h->is_dead()) k.blood_effect(h, hit.position, HUMAN_BLOOD_KIND);
  }
  // 6.
  if (a) timestamp_set(a->status.hit_timer, HUMAN_ATTACKER_HIT_TIMER_MS);
  // 7.
  if (h->is_dead()) bullet_death(h, attacker, hit, was_dead);
  // 8.
  if (k.weapon_is_nano_rifle(hit.weapon)) human_fire_nano_rifle_hit(h, h->is_dead(), false, hit.position);
  return counted;
}

// ---- melee ----

bool npc_try_block_melee(human* victim, object* attacker) {
  // Returns true when the strike is blocked, and the caller then applies no damage. The cheap
  // refusals come first, so the random draw happens only for a strike that could be blocked.
  if (!victim || !attacker || game_is_multiplayer() || !is_npc(victim) || victim->team != TEAM_VURUREDO) return false;
  if (!human_has_melee_weapon(victim) || !human_of(attacker)) return false;
  // Both vectors are flattened, so the attacker has to stand in front of the victim, but a
  // difference in height does not matter.
  if (vector3_dot(flat_unit(attacker->position - victim->position), flat_unit(victim->orientation.forward)) <=
      HUMAN_MELEE_BLOCK_DOT)
    return false;
  // A victim already in its block action blocks without a roll. Otherwise it must not be in the
  // middle of its own strike, and a roll of 50 or more lets the strike through.
  if (!character_ai_services_get().npc_in_melee_block_action(victim)) {
    if (plays_action(victim, HUMAN_GROUP_MELEE_OWN_STRIKE)) return false;
    if (random_int_range(0, 99) >= 50) return false;
  }
  const bool low = plays_action(victim, HUMAN_ACTION_MELEE) || plays_action(victim, HUMAN_ACTION_MELEE3);
  const int action = low ? HUMAN_ACTION_BLOCK_FLINCH_LOW : HUMAN_ACTION_BLOCK_FLINCH_HIGH;
  victim->hits.reaction_action = action;
  if (anim_controller* c = human_anim_controller(victim))
    anim_play_action(c, action, HUMAN_GROUP_BLOCK, HUMAN_HIT_REACTION_PLAY_FLAGS, 1.0f, 1.0f);
  return true;
}

// Returns false only for a null human or a blocked strike. A strike that does no damage still
// returns true, so the result says that it landed and not that it hurt.
bool take_melee_hit(human* h, object* attacker, float damage, const vector3& impulse, const vector3& position,
                    const vector3& normal, uint32_t, object* source) {
  if (!h) return false;
  const human_hit_hooks& k = human_hit_hooks_get();
  human* a = human_of(attacker);
  // 1.
  if (!game_is_multiplayer() && npc_try_block_melee(h, attacker)) return false;
  damage = human_hit_scale(h, attacker, damage, true);
  // 2.
  bool back_strike = false;
  // Behind means that the line from attacker to victim runs along the victim's facing: a victim at
  // the origin facing +z with the attacker at z = -1 gives a dot of 1. Only a player striking a
  // living non-player character qualifies.
  if (a && is_player(a) && is_npc(h) && !h->is_dead() &&
      vector3_dot(vector3_normalized_safe(h->position - a->position), h->orientation.forward) >=
          HUMAN_BACK_STRIKE_DOT) {
    damage *= HUMAN_BACK_STRIKE_MULTIPLIER;
    back_strike = true;
  }
  // 3.
  if (a && !human_team_attitude_is_friendly(a, h->team))
    timestamp_set(a->status.hit_timer, HUMAN_ATTACKER_HIT_TIMER_MS);
  // 4. A second strike within the window only pushes.
  if (running_timer(h->hits.melee_window)) {
    // The window is not restarted here, so a rapid series of strikes cannot extend it and the next
    // full hit comes when the first window ends.
    if (h->ragdoll_slot >= 0) ragdoll_apply_hit_impulse(h->ragdoll_slot, impulse * HUMAN_MELEE_PUSH_SHARE, position);
    return true;
  }
  // 5.
  timestamp_set(h->hits.melee_window, HUMAN_MELEE_WINDOW_MS);
  if (!human_take_hit(h, attacker, nullptr, damage, source, HUMAN_HIT_MELEE, back_strike)) return true;
  // 6.
  const vector3 from_attacker = attacker ? h->position - attacker->position : normal * -1.0f;
  if (is_camera_target(h)) {
    // Uses the camera's right vector, where the bullet shake uses the human's, so the side matches
    // what is seen on screen.
    k.camera_shake(vector3_dot(from_attacker, k.camera_right()) > 0.0f ? "npc_melee_left" : "npc_melee_right", 1.0f);
    if (h->is_local_player) human_show_hit_indicator(h, attacker ? &attacker->position : nullptr, nullptr, damage);
  }
  // 7.
  if (!human_is_protected_character(h)) {
    k.blood_decal(h, "Test_decal_blood", position, vector3_normalized_safe(from_attacker));
    k.blood_effect(h, position, HUMAN_BLOOD_KIND);
  }
  // 8.
  const int state = h->ragdoll_state;
  // The state was read after the damage but before any ragdoll started below, and the remaining
  // tests rely on that snapshot.
  if (!h->is_dead() && (state == HUMAN_RAGDOLL_NONE || state == HUMAN_RAGDOLL_REQUESTED)) {
    // Clearing the cooldown lets a back strike by a hostile attacker stagger at once; other
    // strikes return while it still runs.
    if (back_strike && attacker && objects_are_hostile(attacker, h)) h->hits.stagger_cooldown = 0.0f;
    if (h->hits.stagger_cooldown > 0.0f || (back_strike && human_is_protected_character(h))) return true;
    // Starts the cooldown for a strike that gets through, so that the following ones do not
    // stagger again.
    h->hits.stagger_cooldown = h->hits.stagger_cooldown_length;
  } else if (h->is_dead() && !back_strike) {
    // An ordinary killing strike ends here with a ragdoll and its push; a killing back strike goes
    // on to the tests below.
    human_enter_ragdoll(h, true, -1);
    if (h->ragdoll_slot >= 0) ragdoll_apply_hit_impulse(h->ragdoll_slot, impulse * HUMAN_MELEE_DEATH_IMPULSE, position);
    return true;
  }
  // A back strike on a human with no ragdoll only lets the body drop. The push below tests the old
  // state, which is still none, so no impulse is added.
  if (state == HUMAN_RAGDOLL_NONE && back_strike) {
    human_enter_ragdoll(h, true, -1);
  } else if (state == HUMAN_RAGDOLL_GETTING_UP && (is_npc(h) || h->is_dead())) {
    human_enter_ragdoll(h, true, attacker ? static_cast<int>(attacker->handle) : -1);
  }
  if (state != HUMAN_RAGDOLL_NONE && h->ragdoll_slot >= 0)
    ragdoll_apply_hit_impulse(h->ragdoll_slot, impulse * HUMAN_MELEE_DEATH_IMPULSE, position);
  return true;
}

// ---- explosions ----

float human_explosion_damage(const explosion_info* info, float distance, float radius_scale) {
  // Damage falls in two straight lines: from the maximum at the centre to the minimum at the inner
  // radius, then to 0 at the outer one. With radii 4 and 8, maximum 100 and minimum 20, a distance
  // of 2 gives 60, 4 gives 20, 6 gives 10 and 8 gives 0. The radius scale stretches both radii.
  // The extra comparisons keep either division from having a zero divisor.
  if (!info) return 0.0f;
  const float inner = info->radius * radius_scale;
  const float outer = info->knockdown_radius * radius_scale;
  const float high = static_cast<float>(info->human_damage_max);
  const float low = static_cast<float>(info->human_damage_min);
  if (distance < inner && inner > 0.0f) return high + (low - high) * (distance / inner);
  if (distance < outer && outer > inner) return low * (1.0f - (distance - inner) / (outer - inner));
  return 0.0f;
}

namespace {

// A requested ragdoll still counts as standing until its request is active. Crouch state 2 does
// not count, so such a human is measured from a low point.
bool explosion_reference_standing(const human* h) {
  const int s = h->ragdoll_state;
  const bool standing = s == HUMAN_RAGDOLL_NONE || s == HUMAN_RAGDOLL_GETTING_UP ||
                        (s == HUMAN_RAGDOLL_REQUESTED && !(h->human_flags[2] & HUMAN_F2_RAGDOLL_REQUEST_ACTIVE));
  return standing && h->crouch_state != 2;
}

// Step 5: passengers of the local player's vehicle and of classes 3 and 4 take nothing.
float passenger_share(const human* h, float s) {
  object* vehicle = human_vehicle(h);
  // A human with neither a vehicle nor a left-side seat keeps the full share.
  if (!vehicle && !character_vehicle_services_get().human_vehicle_seat_is_left_side(h)) return s;
  const character_vehicle_services& vehicles = character_vehicle_services_get();
  const int vehicle_class = vehicle ? vehicles.vehicle_class(vehicle) : 0;
  if ((vehicle && vehicle->handle == local_player_vehicle_handle()) || vehicle_class == 3 || vehicle_class == 4)
    return 0.0f;
  return s * (vehicle && vehicles.vehicle_armored(vehicle)
                  ? g_character_tweaks.vehicle_armored_passenger_explosion_damage_multiplier
                  : g_character_tweaks.vehicle_passenger_explosion_damage_multiplier);
}

// Stops only the pushes, knock-downs and flinches; damage and fire still reach these humans.
bool never_pushed(const human* h) {
  return (flags2(h) & (CHARACTER2_VARUZAD | CHARACTER2_ZV_COMMANDER | CHARACTER2_RIZOZAD)) ||
         (h->human_flags[3] & HUMAN_F3_NO_REACTION);
}

}  // namespace

// The two points have different jobs: distance and shield are judged from position, while the
// direction of the push comes from centre.
void human_take_explosion_hit(human* h, object* attacker, const vector3& centre, const vector3& position,
                              const explosion_info* info, object* source) {
  if (!h || !info) return;
  // Raised before any damage is worked out, so scripts hear of the explosion even when the player
  // ends up taking none.
  if (h->is_local_player)
    script_services_get().raise_event(SCRIPT_EVENT_PLAYER_HIT_BY_EXPLOSION,
                                      static_cast<uint32_t>(explosion_script_index(info)), OBJECT_HANDLE_NONE);
  const human_hit_hooks& k = human_hit_hooks_get();
  const character_ai_services& ai = character_ai_services_get();
  const character_tweak_values& t = g_character_tweaks;
  // 1.
  const bool lasting = info->time_between_breaks > 0 && info->duration_ms > 0;
  // A lasting explosion deals its damage in shares: a break of 500 in a duration of 5000 gives 0.1
  // per hit. The casts come before the division, since whole numbers would give 0.
  float s = lasting ? static_cast<float>(info->time_between_breaks) / static_cast<float>(info->duration_ms) : 1.0f;
  // 2.
  const bool standing = explosion_reference_standing(h);
  const vector3 reference = standing ? human_centre(h) : h->position + vector3{0.0f, RAISED_REFERENCE, 0.0f};
  float d = vector3_distance(position, reference);
  // 3.
  if ((h->human_flags[0] & HUMAN_F0_RIOT_SHIELD) && h->off_hand_item_handle != OBJECT_HANDLE_NONE && standing) {
    // The handle may no longer resolve, hence the null test. The shield helps only when it faces
    // the blast.
    object* shield = object_from_handle(h->off_hand_item_handle);
    const vector3 to = vector3_normalized_safe(position - human_centre(h));
    if (shield && vector3_dot(to, shield->orientation.forward) >= HUMAN_SHIELD_EXPLOSION_DOT) {
      const bool crouched = h->crouch_state == 1;
      s *= crouched ? t.shielded_explosion_crouching_damage_modifier : t.shielded_explosion_damage_modifier;
      const float r = crouched ? t.shielded_explosion_crouching_radius_modifier : t.shielded_explosion_radius_modifier;
      // A radius modifier below 1 makes the blast seem further away: 0.5 turns a distance of 3
      // into 6. Zero or less leaves the distance alone and avoids dividing by it.
      if (r > 0.0f) d /= r;
    }
  }
  // 4.
  if (h->status.turret != OBJECT_HANDLE_NONE) s *= t.turret_gunner_explosion_damage_modifier;
  if (armoured(h)) s *= t.armored_explosion_damage_modifier;
  // 5.
  s = passenger_share(h, s);
  // 6.
  object* player_obj = object_from_handle(local_player_handle());
  // In single player, characters allied with the local player share the explosion's player factor;
  // players get it in step 8.
  if (!game_is_multiplayer() && is_npc(h) && player_obj && objects_are_allied(h, player_obj)) s *= info->player_mult;
  // 7.
  const human* by = human_of(attacker);
  // Only an explosion caused by a player has its radii scaled; any other attacker, or none, uses
  // 1.
  const float radius_scale = by && by->subtype == OBJECT_SUBTYPE_PLAYER ? k.player_explosion_radius_scale(by) : 1.0f;
  float damage = human_explosion_damage(info, d, radius_scale) * s;
  if (cheat_is_on(CHEAT_SUPER_DEBRIS) && !multi_match_active()) damage *= 3.0f;
  // 8. The difficulty's factor is 1.0 in a match and in party mode.
  if (is_player(h)) damage *= info->player_mult * difficulty_value(DIFFICULTY_PLAYER_EXPLOSION_DAMAGE);
  // 9.
  const vector3 direction = vector3_normalized_safe(reference - centre);
  const float high = static_cast<float>(info->human_damage_max);
  // The push follows the damage actually dealt, so shields, armour and distance weaken it too: an
  // impulse of 1000 with 30 of 100 damage gives 300. A lasting explosion gets 0 and so does not
  // throw bodies about with each share.
  float impulse = !lasting && high > 0.0f ? info->impulse * damage / high : 0.0f;
  if (damage > 0.0f) {
    human_take_hit(h, attacker, nullptr, damage, source, HUMAN_HIT_EXPLOSION, false);
    if (h->is_local_player && !h->is_dead()) human_show_hit_indicator(h, nullptr, &direction, damage);
  }
  // The axis is level and at right angles to the blast, so the body tips over along its path: a
  // direction of +z gives an axis of +x. It uses the impulse before the cheat doubles it, so the
  // spin is not doubled.
  const vector3 spin = vector3_cross(vector3{0.0f, 1.0f, 0.0f}, direction) * impulse;
  // 10.
  if (cheat_is_on(CHEAT_SUPER_DEBRIS) && !multi_match_active()) impulse *= 2.0f;
  const vector3 push = direction * impulse;
  // 11.
  if (!never_pushed(h)) {
    if (h->vehicle_handle == OBJECT_HANDLE_NONE) {
      // Tested after the damage, so a human killed by this very blast is thrown as well. A living
      // player on foot matches neither branch and is not pushed.
      if (h->is_dead()) {
        human_explosion_push(h, push, spin);
      } else if (is_npc(h)) {
        const float needed = armoured(h) ? EXPLOSION_KNOCK_DOWN_ARMOURED : EXPLOSION_KNOCK_DOWN_IMPULSE;
        // The impulse must exceed the threshold, 100 without armour and 2000 with it. Below that
        // an unarmoured character flinches even from a blast that did no damage, an armoured one
        // only when hurt.
        if (impulse > needed)
          ai.npc_ai_knock_down(h, push, spin, info->always_ragdoll);
        else if (!armoured(h) || damage > 0.0f)
          ai.npc_ai_flinch(h, direction, damage);
      }
    } else if (impulse > EXPLOSION_SEAT_PUSH_IMPULSE && damage > 0.0f && passenger_share(h, 1.0f) > 0.0f &&
               !character_vehicle_services_get().vehicle_no_push(human_vehicle(h))) {
      // Reached only when the seat lets explosions through, which the call with a share of 1 asks,
      // and when the vehicle permits a push.
      human_explosion_push(h, push, spin);
    }
  }
  // 12.
  if ((info->flags & EXPLOSION_FLAG_INCENDIARY) && (!multi_match_active() || multi_is_host()) &&
      !(flags2(h) & CHARACTER2_NONFLAMMABLE))
    human_set_on_fire(h, human_of(attacker));
}

void human_explosion_push(human* h, const vector3& impulse, const vector3& spin) {
  // The slot is checked after the ragdoll is entered, because entering may be what provides it. If
  // either fails, nothing is pushed.
  if (!h || !human_enter_ragdoll(h, true, -1) || h->ragdoll_slot < 0) return;
  const int times = cheat_is_on(CHEAT_SUPER_DEBRIS) ? 2 : 1;
  for (int i = 0; i < times; ++i) ragdoll_apply_impulse(h->ragdoll_slot, impulse * (1.0f / HUMAN_PUSH_DIVISOR));
  vector3 turn = spin * (1.0f / HUMAN_PUSH_DIVISOR);
  const float length = vector3_length(turn);
  // Shortens the spin to the limit without changing its axis: twice the limit is scaled by one
  // half.
  if (length > HUMAN_SPIN_MAX) turn = turn * (HUMAN_SPIN_MAX / length);
  ragdoll_apply_blast(h->ragdoll_slot, turn, HUMAN_BLAST_BONE_MASK);
}

// ---- the nano rifle ----

void human_fire_nano_rifle_hit(human* h, bool killed, bool forced, const vector3&) {
  // A bullet passes in whether the human is already dead and does not force, so no second damage
  // is dealt on that path. A caller that says killed for a living human takes all its remaining
  // hit points instead.
  if (!h || !plain_single_player()) return;
  const human_hit_hooks& k = human_hit_hooks_get();
  const weapon_info* rifle = k.nano_rifle();
  // 1.
  if (killed && !h->is_dead())
    human_take_hit(h, nullptr, rifle, h->hit_points, nullptr, HUMAN_HIT_BULLET, false);
  else if (forced)
    human_take_hit(h, nullptr, rifle, k.weapon_damage(rifle), nullptr, HUMAN_HIT_BULLET, false);
  // 2, 3.
  killed = killed || h->is_dead();
  const int32_t length = killed ? HUMAN_NANO_KILL_FADE_MS : HUMAN_NANO_HIT_FADE_MS;
  // The flag check keeps a second hit on a fading body from starting the fade over.
  if (killed && !(h->human_flags[1] & HUMAN_F1_DESTROY_AFTER_FADE)) human_fade_out(h, length, true);
  // missing: the disintegration effects on the bones and the dissolve material effect of the render
  // instance; the dissolve flag marks the human.
  h->human_flags[1] |= HUMAN_F1_DISSOLVING;
}

// ---- the hit indicator ----

void human_push_camera_by_damage(const vector3& from, float damage) {
  // The target goes through object_get_human, so a camera on a vehicle or turret still finds the
  // human in it. Harmless damage shakes nothing.
  human_hit_hooks& k = human_hit_hooks_get();
  const human* h = object_get_human(k.camera_target());
  if (!h || damage <= 0.0f) return;
  k.camera_shake(side_shake(h, from), damage / HUMAN_CAMERA_PUSH_DAMAGE);
}

void human_show_hit_indicator(human* h, const vector3* from, const vector3* direction, float damage) {
  if (!h || (h->is_local_player && h->is_dead())) return;
  // A given direction wins over a point, and with neither the vector is zero. The vector points
  // from the source towards the human.
  vector3 d = direction ? *direction : (from ? h->position - *from : vector3{});
  interface_services_get().character_hud_hit_indicator_add(d, damage / HUMAN_HIT_INDICATOR_SCALE);
}

// ---- queries ----

namespace {

human* turret_operator(object* turret) {
  // Searches every human, because the link is kept on the human and not on the turret.
  for (int i = 0; i < human_count(); ++i) {
    human* h = human_of(human_at(i));
    if (h && h->status.turret == turret->handle) return h;
  }
  return nullptr;
}

human* first_occupant(object* vehicle) {
  // Seat 0 is tried even when the vehicle reports no seats. The lowest occupied seat wins.
  const int seats = std::max(1, character_vehicle_services_get().vehicle_seat_count(vehicle));
  for (int seat = 0; seat < seats; ++seat)
    if (human* h = character_vehicle_services_get().vehicle_get_occupant(vehicle, seat)) return h;
  return nullptr;
}

}  // namespace

human* object_get_human(object* obj) {
  // Narrows step by step: an item becomes its turret, a turret gives its operator, and one without
  // an operator falls back to the first occupant of the vehicle that carries it. Null means nobody
  // was found.
  if (!obj) return nullptr;
  if (obj->type == OBJECT_TYPE_HUMAN) return human_of(obj);
  if (obj->type == TYPE_ITEM) {
    obj = human_hit_hooks_get().item_turret(obj);
    if (!obj) return nullptr;
  }
  if (obj->type == TYPE_TURRET) {
    if (human* h = turret_operator(obj)) return h;
    object* vehicle = object_from_handle(obj->parent_handle);
    return vehicle && vehicle->type == OBJECT_TYPE_VEHICLE ? first_occupant(vehicle) : nullptr;
  }
  if (obj->type == OBJECT_TYPE_VEHICLE) return first_occupant(obj);
  return nullptr;
}

bool object_is_held_by_human(object* obj, const human* h) {
  if (!obj || !h) return false;
  // The human itself, its vehicle and its off-hand item count as held without any look at turrets.
  if (obj == h || obj->handle == h->vehicle_handle || obj->handle == h->off_hand_item_handle) return true;
  if (obj->type == TYPE_ITEM) obj = human_hit_hooks_get().item_turret(obj);
  if (!obj || obj->type != TYPE_TURRET) return false;
  if (h->status.turret == obj->handle) return true;
  // The test for no vehicle comes first, since a turret without a parent and a human without a
  // vehicle could otherwise match on the same empty handle.
  return h->vehicle_handle != OBJECT_HANDLE_NONE && obj->parent_handle == h->vehicle_handle;
}

bool human_can_damage(const human* a, const human* b) {
  // Damage between two non-player characters also needs the script setting; pairs with a player
  // ignore it.
  if (!a || !b || (a->human_flags[0] & HUMAN_F0_NO_DAMAGE_DEALT)) return false;
  return !(is_npc(a) && is_npc(b) && !script_services_get().npc_combat_damage_enabled());
}

bool human_shot_passes_through(const human_hit_record& hit, object* attacker) {
  return human_hit_hooks_get().shot_passes_through(hit.position, hit.end, attacker);
}
