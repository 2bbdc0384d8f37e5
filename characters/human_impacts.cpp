/*
 * Turns physical contact between a human and a vehicle, a loose object or another human into
 * damage, ragdolls, pushes, evasive steps and flinches. Each contact function first rejects pairs
 * it does not handle, then scales the damage and passes it to human_apply_damage, and flinches go
 * through human_play_hit_reaction. Repeats are held back by timers stored on the human, so one
 * touch lasting several frames does not count as many separate hits. The order of the steps
 * matters: caps follow multipliers, and the ragdoll state is sampled before a hit can change it.
 * The knock-down rules are plain queries that change nothing.
 */
#include "characters/human_impacts.h"

#include <algorithm>
#include <cmath>

#include "app/gameflow.h"
#include "app/match_state.h"
#include "base/geometry.h"
#include "base/math_scalar.h"
#include "base/random.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/character_table.h"
#include "characters/character_tweaks.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_damage.h"
#include "characters/human_hit_hooks.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_vehicle.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "physics/character_proxy.h"
#include "physics/ragdoll_impulses.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr float COS_45 = 0.70710677f;
constexpr float STEEP_LANDING = 0.25881904f;  // sin 15 degrees
constexpr float FACING_EACH_OTHER = 0.70710677f;
constexpr float FACING_AWAY = -0.9f;
constexpr float PUSH_FACING = 0.3926991f;
constexpr float HEAD_REACH = 0.3f;
constexpr float UPRIGHT = 0.98f;
// Taken off the capsule radius in body_touched, so a graze along the skin of the capsule does not
// count as a touch.
constexpr float BODY_SHRINK = 0.2f;

// One count shared by all humans, raised in play_reaction and only read by
// human_hit_reactions_played.
int g_reactions = 0;

bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }
bool is_npc(const human* h) { return h->subtype == OBJECT_SUBTYPE_NPC; }
// Gives null for anyone who is not an npc, so callers must test the result before reading npc
// flags.
const npc* npc_record(const human* h) { return is_npc(h) ? dynamic_cast<const npc*>(h) : nullptr; }
bool on_ladder(const human* h) { return h->ladder.on_ladder || (h->human_flags[1] & HUMAN_F1_ON_LADDER); }
bool running_timer(const timestamp& t) { return timestamp_valid(t) && !timestamp_elapsed(t); }
bool plays_action(const human* h, int id) {
  const anim_controller* c = human_anim_controller(h);
  return c && anim_controller_find_slot(id, c) >= 0;
}
uint8_t character_flags(const human* h) { return h->info ? h->info->flags : 0; }
uint8_t character_flags2(const human* h) { return h->info ? h->info->flags2 : 0; }
bool seat_left_side(const human* h) { return character_vehicle_services_get().human_vehicle_seat_is_left_side(h); }
bool plain_single_player() { return !game_is_multiplayer() && !game_is_party_mode(); }

// 0 standing, 1 walking, 2 running.
int speed_class(const human* h) {
  // Both the commanded speed and the real velocity must be at most 0.1 to count as standing. The
  // running flag is looked at only after that, so a human who has stopped with the flag still set
  // is class 0.
  if (h->current_speed <= 0.1f && vector3_length(h->velocity) <= 0.1f) return 0;
  return h->running ? 2 : 1;
}
float move_speed(const human* h) { return std::max(h->current_speed, vector3_length(h->velocity)); }

// Sturdy humans are not thrown by a vehicle that has already knocked them down.
bool sturdy(const human* h) {
  // Besides the limit on repeat hits, this also decides who gets the damage cap and who is spared
  // the run-over minimum in human_hit_by_vehicle.
  return is_player(h) || (character_flags(h) & CHARACTER_VIP) ||
         character_ai_services_get().npc_is_escorted_by_player(h);
}

float vehicle_damage(const human* h, object* vehicle, float speed) {
  if (vehicle->subtype == HUMAN_VEHICLE_SUBTYPE_CRUSHER) {
    return speed > HUMAN_OWN_VEHICLE_SPEED_LOW ? (speed - 12.0f) * (speed - 12.0f) * 4.0f : 0.0f;
  }
  const character_tweak_values& t = g_character_tweaks;
  // A human standing on the very vehicle that hits them is measured against a different lower
  // limit from one struck from outside.
  const float low =
      h->standing.object == vehicle->handle ? HUMAN_OWN_VEHICLE_SPEED_LOW : t.human_vehicle_collision_speed_low;
  const float high = t.human_vehicle_collision_speed_high;
  if (speed < low) return 0.0f;
  // Damage has two slopes that meet at 500. With high at 20, a speed of 30 lies halfway between 20
  // and 40 and gives 1500, while 40 or more stays at 2500. Returning here also means the last
  // remap never sees an empty range, even if low equals high.
  if (speed >= high) return float_remap(speed, high, 2.0f * high, 500.0f, 2500.0f, true);
  return float_remap(speed, low, high, 0.0f, 500.0f, true);
}

// A wheel pressing down on someone: the normal points almost straight down, the human has
// something underneath to be pressed against, and the contact belongs to a low wheel. A negative
// wheel index means the contact is not with a wheel.
bool run_over_contact(const human* h, object* vehicle, const vector3& normal, int wheel) {
  const character_vehicle_services& vehicles = character_vehicle_services_get();
  return normal.y <= -0.9f && h->standing.object != OBJECT_HANDLE_NONE && wheel >= 0 &&
         vehicles.vehicle_has_wheels(vehicle) && vehicles.vehicle_wheel_contact_low(vehicle, wheel);
}

// Whether the contact lies within the character body's capsule shrunk by 0.2.
bool body_touched(const human* h, const vector3& point) {
  vector3 a, b;
  float radius = 0.0f;
  character_get_shape_segment(h->controller, &a, &b, &radius);
  const float r = radius - BODY_SHRINK;
  // The check for a positive r is needed because the comparison squares it: a capsule thinner than
  // the shrink would give a negative r whose square could still accept points.
  return r > 0.0f && point_segment_distance_squared(point, h->position + a, h->position + b) < r * r;
}

// The push of a vehicle: its velocity scaled by its share along the contact normal.
void vehicle_push(human* h, object* vehicle, const vector3& normal, const vector3& point) {
  const vector3 v = character_vehicle_services_get().vehicle_velocity(vehicle);
  const float speed = vector3_length(v);
  // The share is the cosine between the motion and the normal, clamped so that a vehicle moving
  // away pushes with nothing. The speed test avoids dividing by zero. At speed 10 and 60 degrees
  // off the normal the share is 0.5, so the push is 5: 3 at the contact point and 2 on the whole
  // ragdoll.
  const float share = speed > 0.0f ? std::max(0.0f, vector3_dot(v * (1.0f / speed), normal)) : 0.0f;
  const vector3 push = v * share;
  // The slot is set only while a ragdoll exists, so the caller must enter the ragdoll before
  // pushing. The impact effect plays either way.
  if (h->ragdoll_slot >= 0) {
    ragdoll_apply_point_impulse(h->ragdoll_slot, push * 0.6f, point);
    ragdoll_apply_impulse(h->ragdoll_slot, push * 0.4f);
  }
  human_hit_hooks_get().impact_effect(point, normal);
}

}  // namespace

// ---- vehicles ----

object_handle vehicle_ragdoll_cause(object* vehicle) {
  // Picks who is recorded as the cause of the ragdoll. The last driver is named, except that the
  // local player is left out unless the vehicle belongs to an activity; an object merely relevant
  // to the activity always names the local player.
  if (!vehicle) return OBJECT_HANDLE_NONE;
  const character_vehicle_services& vehicles = character_vehicle_services_get();
  const object_handle last = vehicles.vehicle_last_driver(vehicle);
  if (activity_services_get().vehicle_is_activity_vehicle(vehicle)) return last;
  if (activity_services_get().activity_relevant_object(vehicle)) return local_player_handle();
  return last == local_player_handle() ? OBJECT_HANDLE_NONE : last;
}

void human_hit_by_vehicle(object_handle human_handle, const vector3& normal, const vector3& point, float speed,
                          object_handle vehicle_handle, int wheel, bool run_over) {
  human* h = human_from_handle(human_handle);
  object* vehicle = object_from_handle(vehicle_handle);
  // 1.
  if (!h || !vehicle || vehicle->type != OBJECT_TYPE_VEHICLE || seat_left_side(h)) return;
  const character_vehicle_services& vehicles = character_vehicle_services_get();
  const character_tweak_values& t = g_character_tweaks;
  human* driver = vehicles.vehicle_get_driver(vehicle);
  // This is squared speed without mass, which is why the flinch threshold further down is squared
  // before the two are compared. A wheel run-over replaces it with a fixed value, so a slow roll
  // over a body still sounds and reacts like a heavy hit.
  float energy = vector3_length_squared(vehicles.vehicle_velocity(vehicle));
  // 2.
  if (run_over_contact(h, vehicle, normal, wheel)) {
    run_over = true;
    energy = HUMAN_RUN_OVER_ENERGY;
  }
  // 3, 4.
  float damage = vehicle_damage(h, vehicle, speed);
  // Sampled once, before this hit can start a ragdoll. The choice of attacker below must see the
  // state the contact found, otherwise a fresh knock-down would look like an old one.
  const bool ragdolled = h->ragdoll_state != HUMAN_RAGDOLL_NONE;
  // Someone sturdy who is already down takes nothing from further bumps, but a run-over still
  // hurts. Others who are run over always take at least the minimum, even when the speed alone
  // would give zero.
  if (!run_over && sturdy(h) && ragdolled) damage = 0.0f;
  if (run_over && !sturdy(h)) damage = std::max(damage, HUMAN_RUN_OVER_DAMAGE_MIN);
  // 5.
  if (damage <= 0.0f && h->orientation.up.y > UPRIGHT && !ragdolled && h->controller && body_touched(h, point))
    human_enter_ragdoll(h, false, static_cast<int>(vehicle_ragdoll_cause(vehicle)));
  if (damage > 0.0f) {
    // 6.
    if (is_player(h)) damage *= t.player_collision_damage_multiplier;
    // The cap comes after the player's multiplier so that the multiplier cannot lift the result
    // above it. The ladder limit below comes last for the same reason.
    if (sturdy(h)) damage = std::min(damage, t.player_vehicle_collision_damage_max);
    if (character_flags2(h) & CHARACTER2_VARUZAD) damage *= 0.5f;
    object* player_obj = object_from_handle(local_player_handle());
    if (is_npc(h) && driver && is_player(driver) && player_obj && objects_are_friendly(h, player_obj))
      damage *= 0.3f * 0.5f;
    if (on_ladder(h)) damage = std::min(damage, HUMAN_LADDER_IMPACT_MAX);
    object* attacker = driver;
    // If the local player caused the ragdoll, the damage is credited to the player even when
    // somebody else, or nobody, is driving the vehicle.
    if (ragdolled && h->damage_records.ragdoll_cause == local_player_handle()) attacker = player_obj;
    human_apply_damage(h, attacker, damage, HUMAN_HIT_VEHICLE, nullptr, vehicle, true, false);
    timestamp_set(h->hits.vehicle_hit_pause, HUMAN_VEHICLE_HIT_PAUSE_MS);
    // 7.
    if (h->ragdoll_state == HUMAN_RAGDOLL_NONE &&
        human_enter_ragdoll(h, true, static_cast<int>(vehicle_ragdoll_cause(vehicle))))
      vehicle_push(h, vehicle, normal, point);
  }
  // 8.
  if (speed > t.human_vehicle_collision_speed_low || run_over)
    audio_services_get().vehicle_hit_sound(h, point, std::clamp(energy / HUMAN_RUN_OVER_ENERGY, 0.33f, 1.0f), run_over);
  // 9.
  const float flinch = t.human_vehicle_collision_flinch_vehicle_speed;
  // Flinching depends on the vehicle's own speed and not on damage, so it can follow a contact
  // that did no harm. Humans who have just gone into a ragdoll or died are left out, as is one
  // already playing a reaction.
  if (energy > flinch * flinch && h->ragdoll_state == HUMAN_RAGDOLL_NONE && !h->is_dead() &&
      !plays_action(h, HUMAN_GROUP_HIT_REACTION)) {
    const int part = human_body_part_at_point(h, point, 0.5f);
    // The direction points away from the vehicle, the way the hit travels. Damage doubles as the
    // percentage chance of a stagger, hence the limit of 100.
    human_play_hit_reaction(h, h->position - vehicle->position, static_cast<int>(std::min(damage, 100.0f)), part);
  }
}

// ---- objects ----

float human_object_impact_energy_damage(float speed, float mass) {
  // Mass is capped so very heavy objects do not grow without limit. An e of 10000 gives 8 + 50 =
  // 58; the root term is the larger one until its input reaches 390625, so light hits still
  // register.
  const float e = speed * speed * std::min(mass, HUMAN_OBJECT_MASS_MAX);
  return e * 0.0008f + std::sqrt(e) * 0.5f;
}

// Charges only the part of a hit that exceeds the strongest one in the current window. Hits of 30,
// 50 and 40 in quick succession return 30, 20 and 0, so the total equals the peak of 50.
float human_collision_damage_window(human* h, float damage) {
  timestamp& timer = h->voice.collision_timer;
  if (!timestamp_valid(timer) || timestamp_elapsed(timer)) {
    h->hits.collision_peak = damage;
    timestamp_set(timer, HUMAN_COLLISION_WINDOW_MS);
    return damage;
  }
  const float result = std::max(0.0f, damage - h->hits.collision_peak);
  h->hits.collision_peak = std::max(h->hits.collision_peak, damage);
  // Restarted on weaker hits too, so an object that keeps resting on or scraping a human holds the
  // window open instead of hurting again at intervals.
  timestamp_set(timer, HUMAN_COLLISION_WINDOW_MS);
  return result;
}

namespace {

// A riot shield in the off hand faces the contact.
bool shield_faces(const human* h, const vector3& point) {
  if (h->off_hand_item_handle == OBJECT_HANDLE_NONE || h->ragdoll_state != HUMAN_RAGDOLL_NONE) return false;
  if (!(h->human_flags[0] & HUMAN_F0_RIOT_SHIELD)) return false;
  vector3 to = point - h->position;
  to.y = 0.0f;
  // Height is ignored, and a contact straight above or below has no flat direction, so it counts
  // as unshielded. Anything in the front half plane is covered.
  return vector3_normalize_safe_length(to) > 0.0f && vector3_dot(to, h->orientation.forward) > 0.0f;
}

}  // namespace

float human_hit_by_object(const vector3& relative_velocity, human* h, object* obj, const vector3& normal,
                          const vector3& point) {
  // 1.
  if (!h || !obj || h->is_dead() || obj->is_being_destroyed() || seat_left_side(h)) return 0.0f;
  const float speed_squared = vector3_length_squared(relative_velocity);
  // Besides ignoring slow touches, this keeps the later division by the speed away from zero.
  if (speed_squared < 0.25f) return 0.0f;
  // 2. Only the host computes in a match (a client's own hits are the multiplayer layer's).
  if (multi_match_active() && !multi_is_host()) return 0.0f;
  float factor = 1.0f;
  if (is_player(h)) factor = multiplayer_services_get().backpack_damage_taken_factor(static_cast<const player*>(h));
  const character_tweak_values& t = g_character_tweaks;
  // 3.
  const float speed = std::min(std::sqrt(speed_squared), t.character_collision_damage_speed_max);
  float damage = human_object_impact_energy_damage(speed, obj->get_mass());
  // 4.
  const bool shielded = shield_faces(h, point);
  if (shielded) damage *= 0.25f;
  // 5.
  const vector3 direction = relative_velocity * (1.0f / std::sqrt(speed_squared));
  float share = std::max(0.0f, vector3_dot(direction, normal));
  if (!shielded && vector3_distance(point, human_eye(h)) < HEAD_REACH) {
    damage *= t.character_collision_head_multiplier;
    // A head hit gets a minimum share, so a glancing angle does not cancel it: at speed 2 the
    // share is at least 0.4, and from speed 5 it is 1. A shield facing the contact rules out the
    // whole head bonus.
    share = std::max(share, std::clamp(speed / 5.0f, 0.2f, 1.0f));
  }
  // 6.
  if (relative_velocity.y < -0.5f && share > 0.8f) damage *= t.character_collision_falling_multiplier;
  if (is_player(h)) damage *= t.player_collision_damage_multiplier;
  damage *= factor;
  if (cheat_is_on(CHEAT_SUPER_DEBRIS) && (!game_is_multiplayer() || game_is_party_mode())) damage *= 3.0f;
  // Squaring punishes glancing contacts: a share of 0.5 keeps only a quarter of the damage.
  damage *= share * share;
  // 7.
  if (damage < t.character_collision_damage_min || damage <= 0.0f) return 0.0f;
  // Capped before the window, so the stored peak is the capped value and not the raw one.
  if (on_ladder(h)) damage = std::min(damage, HUMAN_LADDER_IMPACT_MAX);
  const float now = human_collision_damage_window(h, damage);
  if (now > 0.0f) human_apply_damage(h, nullptr, now, HUMAN_HIT_DEBRIS, nullptr, obj, true, false);
  // Returns the full damage of this contact, not what was applied. The result can be positive even
  // though the window reduced the applied amount to zero.
  return damage;
}

// ---- humans meeting humans ----

bool human_land_on_human(human* below, human* top) {
  if (!below || !top || is_player(below)) return false;
  // 1. A walker on its way elsewhere whose path does not lead over the one below.
  const vector3 to_target = top->move_target - top->position;
  const float target_distance = vector3_length(to_target);
  if (top->move_mode != HUMAN_MODE_STOPPED && target_distance > 0.0f) {
    const vector3 to_below = below->position - top->position;
    const float below_distance = vector3_length(to_below);
    // Whoever lies between the walker and the target counts as on the path. Otherwise the contact
    // is dropped only beyond half the target distance: with the target 10 away, a human 6 behind
    // is ignored and one 4 behind is still landed on.
    const bool ahead = vector3_dot(to_below, to_target) > 0.0f && below_distance <= target_distance;
    if (!ahead && below_distance > 0.5f * target_distance) return false;
  }
  // 2.
  if (below->ragdoll_state == HUMAN_RAGDOLL_SIMULATED || running_timer(below->hits.bump_timer) || seat_left_side(below))
    return false;
  if (top->position.y < human_eye(below).y - 0.1f) return false;
  // 3. On a ladder a player and another only push.
  if ((on_ladder(below) || on_ladder(top)) && (is_player(below) || is_player(top))) {
    human_push_away(below, top->position);
    return true;
  }
  // 4.
  vector3 direction = below->position - top->position;
  vector3_normalize_safe(direction);
  // Multiplies the speed of the one on top plus 1, so even a landing at rest does some damage. At
  // speed 4 a flinch costs (4 + 1) * 2 = 10 and the knock-down branch 25, whether or not the
  // ragdoll was actually entered.
  float factor = 2.0f;
  if (std::fabs(direction.y) > STEEP_LANDING || below->movement_state != 0) {
    if (human_enter_ragdoll(below, true, static_cast<int>(top->handle)))
      human_ragdoll_push(below, top->velocity * 1.5f + direction * 2.0f);
    factor = 5.0f;
  } else if (!plays_action(below, HUMAN_GROUP_HIT_REACTION)) {
    human_play_hit_reaction(below, direction, 100, 5);
  }
  // 5.
  human_apply_damage(below, top, (vector3_length(top->velocity) + 1.0f) * factor, HUMAN_HIT_MELEE, nullptr, nullptr,
                     true, false);
  return true;
}

void npc_bumped_by_player(human* player, human* npc) {
  if (!player || !npc) return;
  // Hearing the bump has its own timer and comes before the tests on gaze and approach, so the AI
  // is told even when the npc does not step aside.
  if (!running_timer(npc->hits.bump_hear_timer)) {
    character_ai_services_get().npc_ai_hear_bump(npc, player);
    timestamp_set(npc->hits.bump_hear_timer, HUMAN_BUMP_HEAR_MS);
  }
  if (running_timer(npc->hits.bump_timer)) return;
  const vector3 to_npc = npc->position - player->position;
  const bool towards = vector3_dot(player->velocity, to_npc) > 0.0f;
  if (npc->look_target != player->handle || !towards) return;
  // Started only when the npc really steps aside. While it runs, human_land_on_human also refuses
  // this npc as the one below.
  timestamp_set(npc->hits.bump_timer, HUMAN_BUMP_MS);
  vector3 step = player->velocity;
  step.y = 0.0f;
  if (vector3_normalize_safe_length(step) == 0.0f) step = npc->orientation.forward;
  human_set_move_direction(npc, step, player, npc->orientation.right);
}

void npcs_bump(human* first, human* other) {
  if (!first || !other) return;
  const bool moving = first->move_mode == HUMAN_MODE_PATH || first->move_mode == HUMAN_MODE_PATH_2 ||
                      (first->movement_state == 0 && speed_class(first) > 0);
  const bool standing_free =
      other->movement_state == 0 && other->posture != 2 && other->ragdoll_state == HUMAN_RAGDOLL_NONE;
  if (!moving || !standing_free) return;
  if (team_get_attitude(first->team, other->team) < ATTITUDE_UNFRIENDLY) return;
  if (running_timer(first->hits.bump_timer) || running_timer(other->hits.bump_timer)) return;
  // Both timers start together, so the same contact reported with the roles swapped is ignored
  // until they run out. They start even when the angle between the two leads to neither waiting
  // nor stepping aside.
  timestamp_set(first->hits.bump_timer, HUMAN_BUMP_MS);
  timestamp_set(other->hits.bump_timer, HUMAN_BUMP_MS);
  const float facing = vector3_dot(first->orientation.forward, other->orientation.forward);
  const vector3 to_other = other->position - first->position;
  if (vector3_dot(to_other, first->orientation.forward) < 0.0f) {
    // The other stands behind: the first waits instead.
    human_stop_and_wait(HUMAN_BUMP_WAIT_MS, first);
  } else if (facing < FACING_AWAY || facing > FACING_EACH_OTHER) {
    vector3 side = first->orientation.right;
    // Turns the sideways vector towards the side the other is already on, so the step leads out of
    // the way and not across the first one's path.
    if (vector3_dot(side, to_other) < 0.0f) side = side * -1.0f;
    human_set_move_direction(other, side, first, side);
  }
}

// The first argument is tested as the one underneath and the second as the one on top, so swapping
// them asks a different question. Landing goes first because it consumes the contact; ordinary
// bumps follow only when the first is an npc.
void human_on_human_contact(human* h, human* other) {
  if (!h || !other || h == other) return;
  if (human_land_on_human(h, other)) return;
  if (!is_npc(h)) return;
  if (is_npc(other))
    npcs_bump(other, h);
  else
    npc_bumped_by_player(other, h);
}

// ---- knock-down rules ----

bool human_can_be_knocked_over(const human* h) {
  if (!h || !plain_single_player()) return false;
  if ((h->human_flags[2] & HUMAN_F2_SCRIPTED) || (h->human_flags[3] & HUMAN_F3_NO_REACTION)) return false;
  if (h->team == TEAM_VIZ || h->team == TEAM_VURUREDO || human_is_story_character(h)) return false;
  return true;
}

// Adds the passing conditions, such as animation locks, an existing ragdoll, a vehicle or a
// turret, to the lasting exemptions of human_can_be_knocked_over. Null is rejected by that first
// call.
bool human_can_be_knocked_down_now(const human* h) {
  if (!human_can_be_knocked_over(h)) return false;
  if (h->anim_locks != 0 || h->ragdoll_slot >= 0 || h->vehicle_handle != OBJECT_HANDLE_NONE) return false;
  if (h->status.turret != OBJECT_HANDLE_NONE || h->movement_state == HUMAN_ACTION_TURRET) return false;
  return !human_is_immune_to_ragdoll(h);
}

bool human_can_push_over(const human* pusher, const human* victim) {
  if (!pusher || !human_can_be_knocked_down_now(victim)) return false;
  const bool fast = is_player(pusher)
                        ? move_speed(pusher) >= g_character_tweaks.character_collision_player_push_human_speed
                        : speed_class(pusher) >= 2;
  return fast && victim->movement_state == 0;
}

bool human_pushes_over(const human* pusher, const human* victim) {
  if (!pusher || !victim) return false;
  // The vehicle cases answer before the victim's exemptions are checked, so a true result here
  // does not mean that human_can_be_knocked_down_now would agree.
  object* vehicle = human_vehicle(pusher);
  if (vehicle) {
    const int seat = human_vehicle_seat(pusher);
    const character_vehicle_services& vehicles = character_vehicle_services_get();
    if (vehicles.vehicle_seat_kind(vehicle, seat) == 3 &&
        vehicles.vehicle_seat_type(vehicle, seat) != VEHICLE_SEAT_TYPE_NEVER)
      return true;
    if (victim->vehicle_handle == pusher->vehicle_handle && victim->desired_speed < pusher->desired_speed) return true;
  }
  if (!human_can_be_knocked_down_now(victim)) return false;
  const float push_speed = g_character_tweaks.character_collision_player_push_human_speed;
  if (is_player(pusher)) return move_speed(pusher) > push_speed;
  const int pusher_class = speed_class(pusher);
  const int victim_class = speed_class(victim);
  // A pusher who cannot be knocked over brings down only a victim who is running.
  if (!human_can_be_knocked_over(pusher)) return victim_class >= 2;
  if (pusher_class == 0) return false;
  if (pusher->human_flags[2] & HUMAN_F2_SCRIPTED) return true;
  // Past this line the pusher is running, so a standing or walking victim goes down, and between
  // two runners the facing decides.
  if (victim->team == TEAM_KORID || pusher_class < 2) return false;
  if (pusher_class > victim_class) return true;
  if (pusher_class < victim_class) return false;
  vector3 to_pusher = pusher->position - victim->position;
  to_pusher.y = 0.0f;
  vector3_normalize_safe(to_pusher);
  const bool victim_faces = vector3_dot(victim->orientation.forward, to_pusher) >= PUSH_FACING;
  const bool pusher_faces = vector3_dot(pusher->orientation.forward, to_pusher * -1.0f) > PUSH_FACING;
  return !victim_faces || pusher_faces;
}

// ---- hit reactions ----

int human_hit_direction_index(const human* h, const vector3& direction) {
  const float side = vector3_dot(direction, h->orientation.right);
  const float forward = vector3_dot(direction, h->orientation.forward);
  // Height is dropped and the rest scaled back to unit length, so a steep hit is still sorted by
  // its horizontal part.
  vector3 flat{side, 0.0f, forward};
  vector3_normalize_safe(flat);
  if (flat.x < -COS_45) return 0;
  if (flat.z > COS_45) return 1;
  if (flat.x > COS_45) return 3;
  return 2;
}

// Picks a base animation and adds the direction, so each directional base must be followed by
// three consecutive ids. For example, a crouched slight flinch with index 3 is the crouch base
// plus 3. The fetal flinch has no directions. Armour suppresses only slight flinches and gives -1,
// which the caller must treat as nothing to play; staggers ignore it.
int human_hit_reaction_action(int posture, bool fetal, bool armoured, int body_part, int dir_index, bool stagger,
                              bool keep_alive) {
  const bool torso = body_part == 0 || body_part == 1 || body_part == 3 || body_part == 4;
  if (!stagger) {
    if (armoured) return -1;
    if (posture == 1) return HUMAN_ACTION_FLINCH_SLIGHT_CROUCH + dir_index;
    if (posture == 2 && fetal) return HUMAN_ACTION_FETAL_FLINCH;
    if (body_part == 5) return HUMAN_ACTION_FLINCH_SLIGHT_HEAD + dir_index;
    return (torso ? HUMAN_ACTION_FLINCH_SLIGHT_TORSO : HUMAN_ACTION_FLINCH_SLIGHT_PELVIS) + dir_index;
  }
  if (keep_alive) {
    if (body_part == 5) return HUMAN_ACTION_FLINCH_HEAD + dir_index;
    return (torso ? HUMAN_ACTION_FLINCH_TORSO : HUMAN_ACTION_FLINCH_PELVIS) + dir_index;
  }
  const bool upper = body_part >= 0 && body_part <= 5;
  return (upper ? HUMAN_ACTION_NONCOMBAT_FLINCH_TORSO : HUMAN_ACTION_NONCOMBAT_FLINCH_PELVIS) + dir_index;
}

bool human_can_stagger(const human* h) {
  if (h->posture == 2 || (h->posture == 1 && speed_class(h) == 0)) return false;
  if (h->move_mode == HUMAN_MODE_TAKE_OFF || h->move_mode == HUMAN_MODE_AIRBORNE || h->move_mode == HUMAN_MODE_RAGDOLL)
    return false;
  if (h->movement_state == HUMAN_ACTION_COVER || h->movement_state == HUMAN_ACTION_TURRET) return false;
  if (h->status.turret != OBJECT_HANDLE_NONE || h->off_hand_item_handle != OBJECT_HANDLE_NONE) return false;
  if (h->vehicle_handle != OBJECT_HANDLE_NONE) return false;
  return !plays_action(h, 994) && !plays_action(h, HUMAN_GROUP_SHORT_KNOCK_DOWN);
}

namespace {

void play_reaction(human* h, int action, uint32_t flags) {
  ++g_reactions;
  h->hits.reaction_action = action;
  anim_controller* c = human_anim_controller(h);
  float length = 0.0f;
  if (c && anim_play_action(c, action, HUMAN_GROUP_HIT_REACTION, flags, 1.0f, 1.0f) >= 0)
    length = anim_get_length(HUMAN_GROUP_HIT_REACTION, c);
  // If the animation could not start the length is 0, so the timer does not hold back the next
  // reaction for an animation nobody saw. The AI is told in either case.
  timestamp_set(h->hits.reaction_timer, static_cast<int32_t>(length * 1000.0f));
  if (is_npc(h)) character_ai_services_get().npc_ai_on_hit_reaction(h);
}

bool reaction_refused(const human* h) {
  if ((h->human_flags[3] & HUMAN_F3_NO_REACTION) || h->ragdoll_state != HUMAN_RAGDOLL_NONE || h->hit_points <= 0.0f)
    return true;
  if (h->movement_state >= 7 && h->movement_state <= 10) return true;
  if (h->posture == 2 && !(h->human_flags[2] & HUMAN_F2_FETAL_REACTS)) return true;
  // A held off-hand item blocks reactions unless the riot shield flag is set.
  if (h->off_hand_item_handle != OBJECT_HANDLE_NONE && !(h->human_flags[0] & HUMAN_F0_RIOT_SHIELD)) return true;
  const npc* n = npc_record(h);
  return n && (n->npc_flags[1] & (NPC_F1_NO_REACTION | NPC_F1_REACTION_BLOCKED));
}

}  // namespace

void human_play_hit_reaction(human* h, const vector3& direction, int strength, int body_part) {
  if (!h || (is_player(h) && multi_match_active())) return;
  // 1. The story character's own reaction.
  if (character_flags2(h) & CHARACTER2_RIZOZAD) {
    // This path skips reaction_refused, so its only limits are death and a reaction still in
    // progress.
    if (h->is_dead() || running_timer(h->hits.reaction_timer)) return;
    const int index = human_hit_direction_index(h, direction);
    const int action = index <= 1 ? HUMAN_ACTION_STORY_FLINCH
                                  : (index == 2 ? HUMAN_ACTION_STORY_FLINCH_RIGHT : HUMAN_ACTION_STORY_FLINCH_LEFT);
    play_reaction(h, action, HUMAN_STORY_REACTION_PLAY_FLAGS);
    return;
  }
  // 2, 3.
  if (reaction_refused(h) || running_timer(h->hits.reaction_timer)) return;
  const int index = human_hit_direction_index(h, direction);
  // 4, 5.
  const bool keep_alive = human_action_timer_running(h);
  // The strength is a percentage: the draw runs from 0 to 99, so 100 always staggers and 0 never
  // does by chance. Civilians and humans without a running action timer stagger regardless, but
  // nobody does when human_can_stagger refuses.
  const bool stagger =
      human_can_stagger(h) && (random_int_range(0, 99) < strength || h->team == TEAM_CIVILIAN || !keep_alive);
  const bool fetal = h->human_flags[2] & HUMAN_F2_FETAL_REACTS;
  const bool armoured = character_flags2(h) & CHARACTER2_BODY_ARMOR;
  const int action = human_hit_reaction_action(h->posture, fetal, armoured, body_part, index, stagger, keep_alive);
  // 6, 7.
  if (action >= 0) play_reaction(h, action, HUMAN_HIT_REACTION_PLAY_FLAGS);
}

int human_hit_reactions_played() { return g_reactions; }
