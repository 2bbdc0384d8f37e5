/*
 * Hands out AI records from a fixed pool and lets hits, fire, blows and ragdolls take a character
 * away from its planner. Starting a reaction raises AI_INFO_REACTION and clears the behaviour, so
 * the planner's hold on cover, turret and trigger ends first; ai_reaction_update lowers the flag
 * once timer, animation and ragdoll are done. The hit and strike functions ask
 * ai_reaction_eligibility before they start one. The lock covers only the taking, freeing and
 * counting of slots, and the fields of a taken record are used without it.
 */
#include "ai/npc_ai_info.h"

#include <algorithm>
#include <cmath>

#include "ai/planner/ai_questions.h"
#include "ai/planner/planner_types.h"
#include "base/random.h"
#include "characters/anim/anim_controller.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_burning.h"
#include "characters/human_cover.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_hits.h"
#include "characters/human_look.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_voice.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "services/interface_services.h"
#include "weapons/turret.h"
#include "weapons/turret_fire.h"
#include "weapons/weapon.h"
#include "world/level_objects/squad.h"

namespace {

constexpr int32_t COMBAT_TIMER_PAST_MS = 5000;
constexpr int32_t IDLE_CHECK_MIN_MS = 3000;
constexpr int32_t IDLE_CHECK_MAX_MS = 8000;
constexpr int BEHAVIOUR_FLAG_BELOW = 60;  // a roll modulo 100 at most 60: 61 in 100
constexpr int32_t KNOCKDOWN_REACTION_MS = 2000;
constexpr int32_t KNOCKDOWN_REQUEST_MS = 2000;
constexpr int32_t STARTLE_MS = 2000;
constexpr float DIAGONAL = 0.7071f;
constexpr float HALF_TURNS_PI = 3.14159265f;
// Animation actions and groups of the reactions.
constexpr int ACTION_STAGGER_GROUP = 1011;
constexpr int ACTION_KNOCKDOWN_GROUP = 1012;
constexpr int ACTION_CROUCHED_KNOCKDOWN = 602;
constexpr int ACTION_KNOCKDOWN = 242;
constexpr int ACTION_CATCH_FIRE = 559;
constexpr int ACTION_STRUCK = 664;
constexpr int ACTION_GET_UP = 985;
// Reaction actions 0 to 320 end on their timer in ai_reaction_update; higher ones, and -1, also
// wait for the reaction animations. The upright knockdown, 242, is of the first sort and the
// crouched one, 602, of the second.
constexpr int ACTIONS_VALID_MAX = 321;
// Playing one of these gives eligibility 2. The knockdown group 1012 is among them but the stagger
// group 1011 isn't, so ai_hit_stagger tests for 1011 itself.
constexpr int BUSY_ACTIONS[] = {572, 985, 992, 994, 995, 1012};
constexpr float STAGGER_SPEED_MIN = 0.8f;
constexpr float STAGGER_SPEED_MAX = 1.2f;
constexpr float KNOCKDOWN_SPEED_MIN = 0.85f;
constexpr float KNOCKDOWN_SPEED_MAX = 1.15f;
constexpr float REACTION_FADE_SECONDS = 0.1f;
constexpr int FRAMES_PER_SECOND = 30;

npc_ai_info g_infos[NPC_AI_INFOS_MAX];
critical_section g_lock;
// False until this initialiser has run, so an npc_ai_info_alloc from an earlier static initialiser
// returns null instead of entering a lock that isn't set up.
const bool G_LOCK_READY = [] {
  critical_section_init(&g_lock);
  return true;
}();

// Tests the address range alone; whether the record is taken is told by its slot.
bool in_pool(const npc_ai_info* info) { return info >= g_infos && info < g_infos + NPC_AI_INFOS_MAX; }

anim_controller* controller_of(npc* n) { return n ? human_anim_controller(n) : nullptr; }

bool plays(npc* n, int action) {
  anim_controller* c = controller_of(n);
  return c && anim_controller_find_slot(action, c) >= 0;
}

bool incapacitated(const npc* n) { return n && human_is_ragdolled(n); }

// The timer can stay as it is: with the flag down ai_reaction_update no longer reads it.
void reaction_end(npc_ai_info* info) {
  info->reaction_action = -1;
  info->flags &= ~AI_INFO_REACTION;
}

void road_steps_reset(ai_road_step* steps) {
  for (int i = 0; i < AI_ROAD_STEPS_MAX; ++i) steps[i] = ai_road_step{};
}

}  // namespace

// ---- the pool ----

npc_ai_info* npc_ai_info_alloc() {
  if (!G_LOCK_READY) return nullptr;
  critical_section_guard hold(&g_lock);
  for (int i = 0; i < NPC_AI_INFOS_MAX; ++i) {
    if (g_infos[i].slot != NPC_AI_INFO_FREE) continue;
    // A default record carries the free mark, so the slot has to be written after this assignment.
    // A taken slot holds its own index, which must fit in a byte and never equal NPC_AI_INFO_FREE.
    g_infos[i] = npc_ai_info{};
    g_infos[i].slot = static_cast<uint8_t>(i);
    return &g_infos[i];
  }
  return nullptr;
}

void npc_ai_info_free(npc_ai_info* info) {
  if (!in_pool(info)) return;
  // The plan's steps go back to their pool before the record does.
  ai_plan_clear(&info->planner);
  // So do the awareness facts.
  ai_awareness_release(&info->awareness);
  // The two releases above run outside the lock, which is held just to put the free mark back.
  critical_section_guard hold(&g_lock);
  if (info->slot == NPC_AI_INFO_FREE) return;
  *info = npc_ai_info{};
}

int npc_ai_infos_used() {
  critical_section_guard hold(&g_lock);
  int used = 0;
  for (const npc_ai_info& info : g_infos) used += info.slot != NPC_AI_INFO_FREE ? 1 : 0;
  return used;
}

void npc_ai_info_init(npc_ai_info* info, npc* owner) {
  if (!info) return;
  info->owner = owner;
  ai_plan_clear(&info->planner);
  ai_planner_init(&info->planner, owner);
  npc_ai_info_reset_fields(info);
  // The awareness gets its npc and owner before the two calls below, so that both find them filled
  // in.
  info->awareness.npc = owner;
  info->awareness.owner = info;
  ai_awareness_init(&info->awareness);
  ai_awareness_reset(&info->awareness);
  // Lets ai_npc_reset run once for this owner; npc_ai_info_reset_fields doesn't touch the mark.
  info->reset_done = false;
  // The personality is rolled here and not with the other fields, so npc_ai_info_reset_fields
  // keeps it. A record without an owner rolls with team -1.
  info->personality = ai_personality_roll_traits(owner ? owner->team : -1);
}

// Handles are simply overwritten and nobody is told, so whatever needs the old squad must run
// first, as ai_npc_reset does. Awareness, personality and reset_done are left alone too.
void npc_ai_info_reset_fields(npc_ai_info* info) {
  if (!info) return;
  info->scripted_mode = 0;
  info->scripted_object = OBJECT_HANDLE_NONE;
  info->scripted_value = info->scripted_value_2 = 0;
  info->evade_level = 0;
  timestamp_set(info->combat_timer, 0);
  timestamp_shift(info->combat_timer, COMBAT_TIMER_PAST_MS);
  npc_ai_info_reset_plan_parameters(info);
  // This drops AI_INFO_REACTION as well, so a reset also ends a running reaction.
  info->flags = 0;
  info->cycle_flee_timer = timestamp{};
  info->cover_settle_time = timestamp{};
  info->step_out_time = timestamp{};
  road_steps_reset(info->road_queue);
  road_steps_reset(info->road_visited);
  info->safe_building_navpoint = OBJECT_HANDLE_NONE;
  ambient_route_clear(&info->ped_route);
  info->roam = ai_roam_state{};
  info->reaction = ai_reaction_request{};
  info->reinforcement_spot = vector3{0.0f, 0.0f, 0.0f};
  timestamp_set(info->move_retry_timer, 0);
  info->squad = OBJECT_HANDLE_NONE;
  info->formation_slot = info->convoy_slot = -1;
  info->covered_npc = info->covering_partner = ai_timed_partner{};
  info->duty = ai_duty_state{};
  info->guard_position = vector3{0.0f, 0.0f, 0.0f};
  info->guard_node = OBJECT_HANDLE_NONE;
  info->guard_facing = 0;
  info->guard_at_post_time = info->guard_facing_time = info->guard_node_change_time = timestamp{};
  info->reaction_action = -1;
  info->reaction_timer = timestamp{};
  info->reaction_handle = OBJECT_HANDLE_NONE;
  info->search_hand_off = -1;
  info->knockdown_timer = timestamp{};
  info->startle_timer = timestamp{};
  // The random 3 to 8 seconds spread the first idle checks of characters that start together.
  timestamp_set_random(info->idle_check_timer, IDLE_CHECK_MIN_MS, IDLE_CHECK_MAX_MS);
  info->behaviour = ai_behaviour_record{};
  info->goal_memory = ai_goal_memory{};
  info->combat = ai_combat_state{};
  info->cover = ai_cover_state{};
  info->search = ai_search_state{};
  info->amb_viz = ai_amb_viz_state{};
  info->flee = ai_flee_state{};
  info->guard_post = ai_guard_post_state{};
  info->patrol = ai_patrol_state{};
  info->reactions = ai_reaction_state{};
  info->throw_state = ai_throw_state{};
  info->pedestrian = ai_pedestrian_state{};
  info->ambient_task = ambient_vehicle_task{};
  info->vehicle_task = ai_vehicle_task{};
  info->custom = ai_scripted_state{};
  // The stroll cycle starts with elapsed timers: *paused* (61 in 100) walks first.
  for (timestamp& t : info->behaviour.timers) timestamp_set(t, 0);
  info->behaviour.flag = static_cast<int>(random_uint() % 100) <= BEHAVIOUR_FLAG_BELOW;
}

// ---- reset and forced reactions ----

void ai_npc_reset(npc_ai_info* info) {
  // reset_done is raised at the end, so a second call neither reports the loss to the squad again
  // nor repeats the rest.
  if (!info || info->reset_done) return;
  npc* n = info->owner;
  if (n) {
    ai_stop_moving(n);
    human_stop_voice_line(10, n);
    human_stop_voice_sound(n);
  }
  // The squad loses its member (an ally squad hands it to its player).
  if (n) squad_member_lost(squad_from_handle(info->squad), n->handle);
  // The handle may go only now: the call above needs it, and npc_ai_info_reset_fields below would
  // wipe it anyway.
  info->squad = OBJECT_HANDLE_NONE;
  ai_planner_reset(&info->planner);
  npc_ai_info_reset_fields(info);
  ai_awareness_reset(&info->awareness);
  if (n && (n->npc_flags[2] & NPC_F2_MAP_ICON)) interface_services_get().ai_map_icon_remove(n->handle);
  info->reset_done = true;
}

// The running step is finished first, while the planner still has its plan, and the planner is
// reset last, after the character has let go of cover, turret and trigger. A planner without an
// owner gets just those two steps.
void ai_npc_clear_behaviour(ai_planner_state* planner) {
  if (!planner) return;
  ai_finish_plan_step(planner, false, nullptr);
  npc* n = planner->owner;
  if (n) {
    if (human_get_cover_node(n)) human_leave_cover(n);
    if (human_get_operated_turret(n)) human_dismount_turret(n);
    human_release_trigger(n);
    n->action_node_count = 0;
    if (!human_get_vehicle(n)) ai_stop_moving(n);
    human_clear_look_target(n);
    // A request left standing here would still be carried out by the next ai_trigger_update, after
    // the behaviour that made it has ended.
    if (n->ai_info) n->ai_info->flags &= ~(AI_INFO_PULL_TRIGGER | AI_INFO_FIRE_TURRET);
  }
  ai_planner_reset(planner);
}

// Plays `action` in the group `blend_action` and times the reaction by the length of that group's
// animation. It asks no eligibility, which is the caller's task, and without a controller it still
// takes control from the planner.
void ai_start_reaction(npc_ai_info* info, int32_t action, int32_t blend_action, float speed, uint32_t flags) {
  if (!info) return;
  npc* n = info->owner;
  anim_controller* c = controller_of(n);
  // A stagger still playing is faded out over 0.1 s, which is 3 frames at 30 per second, before
  // the new animation starts.
  if (c && anim_controller_find_slot(ACTION_STAGGER_GROUP, c) >= 0)
    anim_fade_out_action(ACTION_STAGGER_GROUP, c, static_cast<int>(REACTION_FADE_SECONDS * FRAMES_PER_SECOND));
  info->flags |= AI_INFO_REACTION;
  ai_npc_clear_behaviour(&info->planner);
  // With -1 the planner is interrupted but reaction_action and reaction_timer keep their old
  // values.
  if (action == -1) return;
  info->reaction_action = action;
  // A length of 2 s played at speed 0.8 lasts 2.5 s, so the timer gets 2500 ms. If nothing could
  // be played it stays 0 and the timer holds nothing back.
  float length = 0.0f;
  if (c && anim_play_action(c, action, blend_action, flags, speed, 1.0f) >= 0)
    length = anim_get_length(blend_action, c) / (speed > 0.0f ? speed : 1.0f);
  timestamp_set(info->reaction_timer, static_cast<int32_t>(length * 1000.0f));
  // A crouched character is set upright when it goes down by this path; ai_start_knockdown keeps
  // the posture and picks a crouched action instead.
  if (blend_action == ACTION_KNOCKDOWN_GROUP && n && n->posture == 1) n->posture = 0;
}

// The timer is a fixed 2000 ms whatever the animation's length, and runs even when there is no
// controller to play it.
void ai_start_knockdown(npc_ai_info* info) {
  if (!info) return;
  npc* n = info->owner;
  info->flags |= AI_INFO_REACTION;
  ai_npc_clear_behaviour(&info->planner);
  if (n) n->throw_item = OBJECT_HANDLE_NONE;
  info->reaction_action = n && n->posture == 1 ? ACTION_CROUCHED_KNOCKDOWN : ACTION_KNOCKDOWN;
  if (anim_controller* c = controller_of(n))
    anim_play_action(c, info->reaction_action, ACTION_KNOCKDOWN_GROUP, 0, 1.0f, 1.0f);
  timestamp_set(info->reaction_timer, KNOCKDOWN_REACTION_MS);
}

// Leaves reaction_timer untouched. A caller that wants a minimum duration sets it afterwards, as
// ai_startle_reaction does; otherwise the reaction lasts as long as ai_reaction_update finds a
// reason to keep it.
void ai_start_reaction_without_animation(npc_ai_info* info, int32_t action) {
  if (!info) return;
  info->flags |= AI_INFO_REACTION;
  ai_npc_clear_behaviour(&info->planner);
  info->reaction_action = action;
}

// The refusals that give 0 are tested before the busy states, so a character with thought disabled
// gets 0 even while ragdolled. No owner also gives 0.
int ai_reaction_eligibility(const npc_ai_info* info) {
  npc* n = info ? info->owner : nullptr;
  if (!n) return 0;
  if ((n->npc_flags[0] & NPC_F0_THOUGHT_DISABLED) || info->scripted_mode == 1 || info->scripted_mode == 2 ||
      human_get_vehicle(n))
    return 0;
  if (info->reaction_handle != OBJECT_HANDLE_NONE || n->vehicle_handle != OBJECT_HANDLE_NONE || human_is_ragdolled(n) ||
      (n->posture != 0 && n->posture != 1) || human_get_operated_turret(n))
    return 2;
  for (int action : BUSY_ACTIONS)
    if (plays(n, action)) return 2;
  return n->movement_state == HUMAN_ACTION_STATE_COVER ? 2 : 1;
}

// Expects the components of a unit direction, since the rows are split at 0.7071, the cosine of 45
// degrees. For example forward 0.9, right 0.3, upright, timer running and positive strength give
// row 0, column 2: action 608.
int ai_stagger_action(float forward, float right, int posture, bool weapon_use_timer_running, bool positive_strength) {
  // Columns: crouched; weapon-use timer not running; positive strength; otherwise.
  static constexpr int TABLE[4][4] = {
      {620, 612, 608, 604},  // from the front
      {619, 611, 607, 603},  // from behind
      {621, 613, 609, 605},  // from the right
      {622, 614, 610, 606},  // from the left
  };
  // Front and back are decided first. A `right` of exactly 0 falls to the left row here, but to
  // the right in ai_knockdown_action.
  const int row = forward >= DIAGONAL ? 0 : forward <= -DIAGONAL ? 1 : right > 0.0f ? 2 : 3;
  // Crouching outranks the timer and the strength: a crouched character uses column 0 whatever the
  // other two are.
  const int column = posture == 1 ? 0 : !weapon_use_timer_running ? 1 : positive_strength ? 2 : 3;
  return TABLE[row][column];
}

// Picks the fall and the turn that goes with it, in quarter-turn steps. With forward 0.2 and right
// -0.98 the action is 618 and the turn -pi/2, after which the old left is the new forward. `turn`
// may be null.
int ai_knockdown_action(float forward, float right, float* turn) {
  int action;
  float angle;
  if (forward >= DIAGONAL) {
    action = 616;
    angle = 0.0f;
  } else if (forward <= -DIAGONAL) {
    action = 615;
    angle = HALF_TURNS_PI;
  } else if (right >= 0.0f) {
    action = 617;
    angle = HALF_TURNS_PI / 2.0f;
  } else {
    action = 618;
    angle = -HALF_TURNS_PI / 2.0f;
  }
  if (turn) *turn = angle;
  return action;
}

namespace {

void in_frame(const npc* n, const vector3& direction, float* forward, float* right) {
  *forward = vector3_dot(direction, n->orientation.forward);
  *right = vector3_dot(direction, n->orientation.right);
}

bool weapon_use_timer_running(const npc* n) {
  // A timer that was never set counts as not running, which selects column 1 of the stagger table.
  const timestamp& t = n->status.timers[HUMAN_STATUS_WEAPON_USE_TIMER];
  return timestamp_valid(t) && !timestamp_elapsed(t);
}

// Turns the character by `angle` radians about the vertical axis.
void turn_by(npc* n, float angle) {
  // A positive angle turns towards the right: at pi/2 forward becomes the old right and right the
  // old backward. Both old axes are copied first because each new axis needs both; the up axis
  // stays.
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const vector3 f = n->orientation.forward;
  const vector3 r = n->orientation.right;
  n->orientation.forward = f * c + r * s;
  n->orientation.right = r * c - f * s;
}

}  // namespace

// Only eligibility 0 refuses, so a busy character still staggers, but a stagger in progress isn't
// restarted by further hits. `direction` is used as given and should have unit length.
void ai_hit_stagger(npc* n, const vector3& direction, float strength) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info || ai_reaction_eligibility(info) == 0 || plays(n, ACTION_STAGGER_GROUP)) return;
  float forward;
  float right;
  in_frame(n, direction, &forward, &right);
  const int action = ai_stagger_action(forward, right, n->posture, weapon_use_timer_running(n), strength > 0.0f);
  ai_start_reaction(info, action, ACTION_STAGGER_GROUP, random_float_range(STAGGER_SPEED_MIN, STAGGER_SPEED_MAX), 0);
}

// Chooses between an animated fall and a physical push. A zero push can't be normalised and takes
// the second way.
void ai_hit_knockdown(npc* n, const vector3& push, const vector3& spin, bool push_only) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info) return;
  const int eligibility = ai_reaction_eligibility(info);
  if (eligibility == 0) return;
  const float length = vector3_length(push);
  const vector3 direction = length > 0.0f ? push * (1.0f / length) : vector3{0.0f, 0.0f, 0.0f};
  // Mostly vertical pushes aren't animated: (6, 3, 6) has length 9 and y 0.33, so it plays a fall,
  // while (0, 8, 6) has y 0.8 and goes to human_explosion_push.
  if (eligibility == 1 && !push_only && std::fabs(direction.y) <= DIAGONAL && length > 0.0f) {
    float forward;
    float right;
    in_frame(n, direction, &forward, &right);
    float turn = 0.0f;
    const int action = ai_knockdown_action(forward, right, &turn);
    turn_by(n, turn);
    ai_start_reaction(info, action, ACTION_KNOCKDOWN_GROUP,
                      random_float_range(KNOCKDOWN_SPEED_MIN, KNOCKDOWN_SPEED_MAX), 0);
    return;
  }
  // The behaviour is cleared before the push, so that its stopping of the movement doesn't come
  // after it. The push gets the full vector, not the unit one.
  ai_start_reaction_without_animation(info, -1);
  human_explosion_push(n, push, spin);
}

void ai_react_to_burning(npc* n) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info || ai_reaction_eligibility(info) != 1) return;
  ai_start_reaction(info, ACTION_CATCH_FIRE, ACTION_STAGGER_GROUP, 1.0f, 0);
}

// Turns the character to face the striker and then plays the reaction. Without a striker it keeps
// its facing.
void ai_react_to_strike(npc* n, human* striker) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info || ai_reaction_eligibility(info) != 1) return;
  if (striker) {
    const vector3 to = striker->position - n->position;
    float forward;
    float right;
    in_frame(n, to, &forward, &right);
    // The angle is exact, not in quarters: a striker 3 to the right and 0 ahead gives pi/2, and
    // one straight behind gives pi.
    turn_by(n, std::atan2(right, forward));
  }
  ai_start_reaction(info, ACTION_STRUCK, ACTION_STAGGER_GROUP, 1.0f, 0);
}

void ai_request_knockdown(npc* n) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info || human_is_immune_to_ragdoll(n)) return;
  // The request is noted even when the character can't fall at this moment; only immunity to
  // ragdoll keeps it from being set.
  timestamp_set(info->knockdown_timer, KNOCKDOWN_REQUEST_MS);
  if (ai_reaction_eligibility(info) == 1) ai_start_knockdown(info);
}

bool ai_startle_reaction(npc* n) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info) return false;
  // A touch during the 2000 ms reports success without restarting them, so constant contact
  // doesn't prolong the running startle.
  if (timestamp_valid(info->startle_timer) && !timestamp_elapsed(info->startle_timer)) return true;
  if (ai_reaction_eligibility(info) != 1) return false;
  timestamp_set(info->startle_timer, STARTLE_MS);
  ai_start_reaction_without_animation(info, -1);
  // Set after the start, which leaves the timer alone. With action -1 and no animation of its own,
  // this is what keeps the reaction going.
  timestamp_set(info->reaction_timer, STARTLE_MS);
  return true;
}

// ---- per frame ----

void ai_reaction_update(npc_ai_info* info) {
  npc* n = info ? info->owner : nullptr;
  if (!n) return;
  const bool down = incapacitated(n);
  // Runs before `held` is read, so a hold whose human is gone, or whose captive is ragdolled,
  // stops counting in this same update.
  if (info->reaction_handle != OBJECT_HANDLE_NONE && (object_handle_is_not_living_human(info->reaction_handle) || down))
    info->reaction_handle = OBJECT_HANDLE_NONE;
  const bool held = info->reaction_handle != OBJECT_HANDLE_NONE;
  if (!(info->flags & AI_INFO_REACTION)) {
    // A ragdoll or a hold starts a reaction here whatever caused it, without asking eligibility,
    // so the planner doesn't steer such a character.
    if (down || held) ai_start_reaction_without_animation(info, -1);
    return;
  }
  const bool timer_runs = timestamp_valid(info->reaction_timer) && !timestamp_elapsed(info->reaction_timer);
  // These actions are judged by the timer, not by what is playing, and leave the character with no
  // move direction when they end.
  if (info->reaction_action >= 0 && info->reaction_action < ACTIONS_VALID_MAX) {
    if (down || timer_runs || held) return;
    reaction_end(info);
    n->move_direction = vector3{0.0f, 0.0f, 0.0f};
    return;
  }
  const bool animating = plays(n, ACTION_STAGGER_GROUP) || plays(n, ACTION_KNOCKDOWN_GROUP);
  // Handles -1 and actions from 321 up. The get-up, 985, is waited for as well, so a character
  // back from its ragdoll isn't handed to the planner while still rising.
  if (!held && !down && !animating && !timer_runs && !plays(n, ACTION_GET_UP)) reaction_end(info);
}

namespace {

// A standing primary fire request keeps the trigger down until the burst has its rounds.
bool burst_wanted(const npc_ai_info* info, const human* h) {
  if (!(info->combat.fire_request & AI_FIRE_PRIMARY) || info->combat.burst_rounds <= 0) return false;
  const weapon* w = weapon_from_object(human_get_weapon(h));
  if (!w) return false;
  // Once the burst has pulled the trigger, finding it no longer held means that something released
  // it, and the burst isn't resumed.
  if (info->combat.burst_pulled && !(w->state_flags & WEAPON_TRIGGER_HELD)) return false;
  // With burst_rounds 3 the trigger is pulled at 0, 1 and 2 shots fired; at 3 this is false and
  // ai_trigger_update lets go, unless a single pull is requested.
  return w->shots_fired < info->combat.burst_rounds;
}

}  // namespace

void ai_trigger_update(npc_ai_info* info) {
  npc* n = info ? info->owner : nullptr;
  if (!n) return;
  // A gunner's burst goes through the same trigger: its weapon is the turret's primary one.
  if (human_has_ranged_weapon(n) || human_get_operated_turret(n)) {
    // A burst comes before the one-update pull request, and with neither of them a fire control
    // still held is released.
    if (burst_wanted(info, n)) {
      human_fire_weapon(n);
      info->combat.burst_pulled = true;
    } else if (info->flags & AI_INFO_PULL_TRIGGER)
      human_fire_weapon(n);
    else if (n->weapons.fire_control_held)
      human_release_trigger(n);
  }
  // The request lasts one update, even if there was no weapon to fire, so whoever wants continuous
  // fire must raise it again each time.
  info->flags &= ~AI_INFO_PULL_TRIGGER;
  // The turret is stopped only when this record set it firing, so that a turret fired by a script
  // keeps firing.
  if (turret* t = turret_from_object(human_get_operated_turret(n))) {
    if (info->flags & AI_INFO_FIRE_TURRET) {
      turret_start_autofire(t, 0);
      info->turret_firing = true;
    } else if (info->turret_firing) {
      turret_stop_autofire(t);
      info->turret_firing = false;
    }
  }
  info->flags &= ~AI_INFO_FIRE_TURRET;
}

void ai_fire_reaction_update(npc_ai_info* info) {
  npc* n = info ? info->owner : nullptr;
  if (!n || !(n->human_flags[1] & HUMAN_F1_BURNING)) return;
  const ai_world_state handled = ai_world_state_from_bit(WS_FIRE_HANDLED);
  bool plan_handles = false;
  for (int i = 0; i < ai_plan_length(&info->planner); ++i)
    if (ai_world_state_intersects(ai_plan_action_at(&info->planner, i)->effects, handled)) plan_handles = true;
  // missing: the animation state's switch to the on-fire set; burning characters keep the animation
  // set they have.
  (void)plan_handles;
}
