/*
 * Decides when a character reacts to something it has noticed, and plays the reaction. The
 * reaction slot in the character's AI data holds the source object and a set of reason bits; goal
 * hooks turn pending bits or raid flags into a priority, and the actions' cost functions test the
 * finer conditions. An action's enter starts the look, line, gesture or timer, update polls it,
 * and the bits are cleared in exit or update so that the goal ends. All actions of one character
 * share a single timer and stage field, so enter must set what its update reads.
 */
#include "ai/reactions/reactions.h"

#include <cmath>

#include "ai/behaviour_hooks.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/alert_shouts.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/search/search_helpers.h"
#include "ai/vehicle_use_rules.h"
#include "base/random.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_queries.h"
#include "characters/human_services.h"
#include "characters/human_voice.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "physics/vehicle_contact.h"
#include "services/activity_services.h"
#include "world/object_hierarchy.h"

namespace {

// Every reason bit. As a mask it asks for or clears whatever is pending.
constexpr uint32_t REACT_ANY = 0xffffffffu;
constexpr int32_t ENEMY_REACT_MIN_MS = 1000;
constexpr int32_t ENEMY_REACT_MAX_MS = 1600;
// Compared with "less than", so the stage begins at 700 ms left or fewer.
constexpr int32_t ENEMY_REACT_STAGE_MS = 701;
constexpr int32_t WATCH_TURRET_MIN_MS = 800, WATCH_TURRET_MAX_MS = 1200;
constexpr int32_t WATCH_CIVILIAN_MIN_MS = 600, WATCH_CIVILIAN_MAX_MS = 1000;
constexpr int32_t WATCH_MIN_MS = 2000, WATCH_MAX_MS = 4000;
constexpr int32_t COMMANDEERED_MS = 2000;
constexpr int32_t COMMANDEERED_MARK_MS = 10000;
constexpr int32_t TAUNT_DELAY_MIN_MS = 500, TAUNT_DELAY_MAX_MS = 800;
constexpr int32_t CHEER_MIN_MS = 250, CHEER_MAX_MS = 3000;
constexpr int32_t ALERT_GUARD_MS = 1500;
// The costs the actions give the planner; an action that does not apply returns -1 instead.
constexpr int32_t CATCH_BREATH_COST = 100;
constexpr int32_t ENEMY_REACT_COST = 2000;
constexpr int32_t PROJECTILE_COST = 2500;
constexpr int32_t WATCH_COST = 3000;
constexpr int32_t COMMANDEERED_COST = 100;
constexpr int32_t DROVE_OFF_COST = 1500;
constexpr int32_t COWER_RULE_COST = 10000;
constexpr int32_t BOMB_RULE_COST = 1000;
constexpr int32_t POINT_OUT_COST = 1000;
constexpr int32_t BATTLE_CRY_COST = 900;
constexpr int32_t KILLED_ENEMY_COST = 500;
constexpr int32_t RETURN_TAUNT_COST = 2000;
constexpr int32_t FLEE_TAUNT_COST = 2050;
constexpr int32_t RAID_COST = 200;
constexpr float RAID_ARRIVAL_MARGIN = 10.0f;
// Both approach limits are squared metres: 1 m, and about 3.2 m for the square root of 10.
constexpr float RAID_APPROACH_NEAR_SQ = 1.0f;
constexpr float RAID_APPROACH_WALK_SQ = 10.0f;
// The cosine of 45 degrees, so "forward" covers 45 degrees to either side.
constexpr float POINT_FORWARD_COS = 0.70710677f;
constexpr float GESTURE_FADE_FRAMES = 5.0f;  // 1/6 s
constexpr int POSTURE_DOWN = 2;
constexpr int HUMAN_SEATED_STATE = 9;
constexpr uint32_t POINT_FLAGS = 0x4020;
constexpr uint32_t BATTLE_CRY_FLAGS = 0x4040;
constexpr uint32_t BATTLE_CRY_KILL_FLAGS = 0x10;
constexpr uint32_t CHEER_FLAGS = 0x10;
constexpr int GESTURE_KEY = 999;
constexpr int TAUNT_KEY = 1000;

// One timer per team, shared by all its members. The team number is the index, so it is
// range-checked before use.
timestamp g_battle_cry_cooldown[TEAM_COUNT];

npc_ai_info* info_of(npc* n) { return n ? n->ai_info : nullptr; }
// This and the helpers below that read ai_info do not test it, so callers check info_of first.
ai_awareness* awareness_of(npc* n) { return &n->ai_info->awareness; }
ai_reaction_state& state_of(npc* n) { return n->ai_info->reactions; }
bool rides(const npc* n) { return n->vehicle_handle != OBJECT_HANDLE_NONE; }
bool on_turret(const npc* n) { return human_get_operated_turret(n) != nullptr; }
bool pending(npc* n, uint32_t mask) { return ai_reaction_pending(n->ai_info, mask); }
void reset_slot(npc* n) { ai_reaction_clear(REACT_ANY, n->ai_info); }
// An action entered again while already running gets itself as the previous one. Enter then leaves
// timer, stage, line and gesture alone instead of restarting them.
bool new_step(const ai_action* self, const ai_action* previous) { return previous != self; }

reaction_counts g_reaction_counts;
void reaction_count_started(reaction_kind kind) { ++g_reaction_counts.started[kind]; }
object* source_of(npc* n) { return object_from_handle(n->ai_info->reaction.object); }
human* source_human(npc* n) { return human_from_handle(n->ai_info->reaction.object); }
bool living(human* h) { return h && !h->is_dead(); }
bool list_empty(npc* n, int kind) { return ai_awareness_head(awareness_of(n), kind) == nullptr; }

// Without a plan there is nothing to lock, and the call is skipped.
void lock_plan(npc* n) {
  if (n->ai_info->planner.plan) ai_planner_set_lock(&n->ai_info->planner, true);
}

// Keeps the human's alert timer at least 1500 ms ahead on foot; unset in a vehicle.
void alert_guard(npc* n) {
  if (rides(n)) {
    human_refresh_alert_timer(n, -1, false);
    return;
  }
  human_refresh_alert_timer(n, ALERT_GUARD_MS, true);
}

// Passes on the kind of fact that raised the reaction, where direct calls in the actions pass -1.
// A null object leaves the current look as it is.
void look_at(npc* n, object* o, int32_t state) {
  if (!o) return;
  ai_awareness_set_target(awareness_of(n), o->handle, n->ai_info->reaction.kind, state, AI_AIM_AUTOMATIC, -1);
}

// The line stays wanted only while the speaker keeps the goal it had when it asked.
bool keeps_goal(human* h, void* goal) {
  // The subtype is checked before the cast, as only an npc has a planner to ask.
  npc* n = h && h->subtype == OBJECT_SUBTYPE_NPC ? static_cast<npc*>(h) : nullptr;
  return n && n->ai_info && n->ai_info->planner.current_goal == goal;
}
void say(npc* n, int line) {
  // The goal serves only as an identity to compare later. The const is cast away because the
  // callback takes a plain void pointer, and keeps_goal does not write through it.
  void* goal = const_cast<ai_goal*>(n->ai_info->planner.current_goal);
  human_play_voice_line(line, n, keeps_goal, goal, REACTION_VOICE_PRIORITY, false, false);
}
bool saying(const npc* n, int line) { return human_is_speaking(n) && n->voice_line_id == line; }

// Returns -1 when there is no controller or the name is unknown. The actions ignore the result and
// ask plays() later, so a gesture that never started simply counts as over.
int play(npc* n, const char* name, int key, uint32_t flags, float speed = 1.0f) {
  anim_controller* c = human_anim_controller(n);
  const int action = anim_action_from_name(name);
  return c && action >= 0 ? anim_play_action(c, action, key, flags, speed, 1.0f) : -1;
}
bool plays(npc* n, const char* name) { return human_anim_action_is(n, name); }
void stop_anim(npc* n, const char* name, int frames) {
  anim_controller* c = human_anim_controller(n);
  const int action = anim_action_from_name(name);
  if (c && action >= 0) anim_stop_action(action, c, frames);
}

void mark_reacted_to(human* h) {
  if (h) timestamp_set(h->ai_marks.reacted_to_until, REACTED_TO_MS);
}
// A mark that was never set is not valid and counts as not reacted to.
bool reacted_to(const human* h) {
  return h && timestamp_valid(h->ai_marks.reacted_to_until) && !timestamp_elapsed(h->ai_marks.reacted_to_until);
}

// The shared plan test of point out enemy and battle cry: a spotted enemy at least 7 m away, in
// clear sight and not reacted to within 15 s.
human* spotted_target(npc* n, const ai_goal_context& goal) {
  // The cheap tests come first and the sight line last. The ally list must not be empty, so a
  // character with no ally in it neither points nor cries out.
  if (!pending(n, REACT_ENEMY_SPOTTED) || list_empty(n, AI_AW_CLOSEST_ALLY)) return nullptr;
  // The reaction's source must live, although the distance and sight tests below use the goal's
  // target. For the react goal both are the same object, set in react_before.
  if (!living(source_human(n))) return nullptr;
  human* target = goal.target && goal.target->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(goal.target) : nullptr;
  if (!target || reacted_to(target)) return nullptr;
  if (vector3_distance_squared(n->position, target->position) < REACT_MIN_TARGET_DISTANCE_SQ) return nullptr;
  vector3 eye;
  human_get_eye_point(target, &eye);
  return ai_clear_line_to_point(awareness_of(n), eye, true) ? target : nullptr;
}

// ---- the goals ----

int catch_breath_evaluate(npc* n, const ai_world_state&) {
  npc_ai_info* info = info_of(n);
  if (!info || rides(n)) return -1;
  // Armed members of these two teams do not stop for breath; unarmed ones may.
  if ((n->team == TEAM_VIZ || n->team == TEAM_VURUREDO) && human_has_usable_weapon(n)) return -1;
  const timestamp& t = info->flee.catch_breath_time;
  // The goal lasts exactly as long as this timer runs. An unset timer and an elapsed one both
  // refuse it.
  return timestamp_valid(t) && !timestamp_elapsed(t) ? CATCH_BREATH_PRIORITY : -1;
}

int react_evaluate(npc* n, const ai_world_state&) { return info_of(n) && pending(n, REACT_ANY) ? REACT_PRIORITY : -1; }
// Copies the slot into the goal context, which is where spotted_target finds its target.
bool react_before(ai_goal_context& c, npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return false;
  c.target = source_of(n);
  c.awareness_kind = info->reaction.kind;
  c.awareness_key = 0;
  // A reaction may have a kind without an object, such as a fact whose object is gone. It is
  // refused only when both are missing.
  return info->reaction.kind != -1 || c.target != nullptr;
}

// Wanted both while the raid runs and after it has ended. The cost functions then choose between
// watching and celebrating.
int raid_evaluate(npc* n, const ai_world_state&) {
  return info_of(n) && (state_of(n).raid_flags & (REACT_RAID_ENDED | REACT_RAID_RUNNING)) ? RAID_REACTION_PRIORITY : -1;
}

int taunt_evaluate(npc* n, const ai_world_state&) {
  return info_of(n) && !rides(n) && pending(n, REACT_TAUNTED) ? TAUNT_REACTION_PRIORITY : -1;
}

int salute_evaluate(npc* n, const ai_world_state&) {
  return info_of(n) && !rides(n) && pending(n, REACT_SALUTED) ? SALUTE_REACTION_PRIORITY : -1;
}
bool salute_before(ai_goal_context& c, npc* n) {
  human* source = info_of(n) ? source_human(n) : nullptr;
  // Only a living human other than the player is accepted as the one who saluted.
  if (!living(source) || source->is_player) return false;
  c.target = source;
  c.awareness_key = 2;
  return true;
}
void salute_found(npc* n, const ai_goal_context& c) {
  if (c.target) ai_apply_goal_target(n, c);
}

// ---- taunts ----

int taunt_enter(npc* n, const ai_action* self, const ai_action* previous) {
  // Shared by the two answering actions, which pass themselves in for the re-entry test. Stage 0
  // is the delay of 500 to 800 ms, stage 1 the animation.
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (new_step(self, previous)) {
    reaction_count_started(REACTION_TAUNT);
    timestamp_set_random(state_of(n).action_timer, TAUNT_DELAY_MIN_MS, TAUNT_DELAY_MAX_MS);
    state_of(n).stage = 0;
  }
  return AI_STATUS_DONE;
}

// The taunt answers: a delay, then the animation towards the source with line 41.
int taunt_update(npc* n, bool angry) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* source = source_human(n);
  // Tested on each update, so the answer also fails when the source dies or disappears halfway
  // through the animation.
  if (!living(source)) return AI_STATUS_FAILED;
  ai_reaction_state& s = state_of(n);
  if (s.stage == 0) {
    if (!timestamp_elapsed(s.action_timer)) return AI_STATUS_RUNNING;
    ai_stop_moving(n->ai_info);
    ai_awareness_set_target(awareness_of(n), source->handle, -1, AI_LOOK_OBJECT_AIMING, AI_AIM_WEAPON, 0);
    // A roll of 51 or more plays variant d, one of 50 or less variant a.
    if (angry)
      play(n, random_int_range(0, 99) > 50 ? "react angry d" : "react angry a", TAUNT_KEY, 0);
    else
      play(n, "reaction surprise", 0, 0);
    human_set_look_target(source->position, n, false, 0.0f);
    say(n, LINE_TAUNT_REPLY);
    // Locked only once the answer starts; during the delay this action leaves the plan unlocked.
    lock_plan(n);
    s.stage = 1;
    return AI_STATUS_RUNNING;
  }
  // The variant rolled is not stored, so both names are tested.
  const bool still = angry ? plays(n, "react angry a") || plays(n, "react angry d") : plays(n, "reaction surprise");
  return still ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

int taunt_exit(npc* n) {
  if (!info_of(n)) return AI_STATUS_DONE;
  // Clears the taunt alone, leaving other pending reasons in place for the react goal.
  ai_reaction_clear(REACT_TAUNTED, n->ai_info);
  // One exit serves both actions, so it looks for the animations of both and stops the one
  // playing.
  for (const char* name : {"react angry a", "react angry d", "reaction surprise"})
    if (plays(n, name)) stop_anim(n, name, 0);
  return AI_STATUS_DONE;
}

// ---- raids ----

// MINIMAL: the activities subsystem: the raid area; it is the raid object's position with a radius
// of 0, and its approach point is that position.
bool raid_area(vector3* centre) { return activity_services_get().raid_get_object_position(centre); }
constexpr float RAID_AREA_RADIUS = 0.0f;

// Leaves out height, so a character on a roof above the raid counts as being at it.
float horizontal_sq(const vector3& a, const vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

}  // namespace

// ---- shared queries ----

int point_out_line(const human* enemy, const object* ridden) {
  if (!enemy) return -1;
  // What the enemy rides is decided first. Anything other than an automobile gives -1, even for a
  // team that has a line of its own on foot.
  if (ridden)
    return ridden->type == OBJECT_TYPE_VEHICLE && ridden->subtype == VEHICLE_SUBTYPE_AUTOMOBILE ? LINE_SPOT_VEHICLE
                                                                                                : -1;
  // Matched by attitude, so teams allied with TEAM_VIZ get its line too. A team allied with both
  // gets this one, as it is tested first.
  if (team_get_attitude(enemy->team, TEAM_VIZ) == ATTITUDE_ALLIED) return LINE_SPOT_VIZ;
  if (team_get_attitude(enemy->team, TEAM_VURUREDO) == ATTITUDE_ALLIED) return LINE_SPOT_MARAUDER;
  return -1;
}

// The roll counts only for teams other than TEAM_VURUREDO: 41 gives the raid cheer, 40 the plain
// one. -1 means no line.
int celebrate_line(bool raid_ended, int team, int roll) {
  if (!raid_ended) return -1;
  if (team == TEAM_VURUREDO) return LINE_CHEER;
  return roll > 40 ? LINE_RAID_CHEER : LINE_CHEER;
}

bool battle_cry_cooling(int team) {
  // A team outside the table is never cooling down, which also guards the index.
  if (team < 0 || team >= TEAM_COUNT) return false;
  const timestamp& t = g_battle_cry_cooldown[team];
  return timestamp_valid(t) && !timestamp_elapsed(t);
}

void battle_cry_cooldowns_reset() {
  // Back to the unset state, which battle_cry_cooling reads as not cooling.
  for (timestamp& t : g_battle_cry_cooldown) t = timestamp{};
}

bool reaction_goals_install() {
  struct entry {
    const char* class_name;
    ai_goal_hooks hooks;
  };
  const entry goals[] = {
      {"catch_breath_goal", {catch_breath_evaluate, nullptr, ai_apply_goal_target}},
      {"react_goal", {react_evaluate, react_before, ai_apply_goal_target}},
      {"raid_reaction_goal", {raid_evaluate, nullptr, ai_apply_goal_target}},
      {"taunt_reaction_goal", {taunt_evaluate, nullptr, ai_apply_goal_target}},
      {"salute_reaction_goal", {salute_evaluate, salute_before, salute_found}},
  };
  bool all = true;
  // The hooks are set before "all" is looked at. With the operands swapped, the first failure
  // would skip the goals after it.
  for (const entry& g : goals) all = ai_goal_hooks_set(ai_goal_row_find(g.class_name), g.hooks) && all;
  return all;
}

// ---- catch breath ----

int catch_breath_action::base_cost(npc* n, const ai_goal_context&) {
  // A character in posture 2 is refused.
  return info_of(n) && n->posture != POSTURE_DOWN ? CATCH_BREATH_COST : -1;
}

int catch_breath_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  reaction_count_started(REACTION_CATCH_BREATH);
  ai_awareness* a = awareness_of(n);
  if (ai_awareness_current_entry(a)) ai_set_look_state(a, AI_LOOK_FACT, AI_AIM_LOOK, -1);
  ai_stop_moving(n->ai_info);
  // Turn towards what it watches, or about without anything: left or right by the right vector.
  const object* watched = ai_awareness_current_target(a);
  vector3 turn = watched ? watched->position - n->position : n->orientation.forward * -1.0f;
  turn.y = 0.0f;
  // Zero or less along the right vector means left. With right at (1, 0, 0) and the watched object
  // at offset (-3, 1, 2), the flattened turn is (-3, 0, 2), the product -3 and the shuffle goes
  // left.
  const bool left = vector3_dot(turn, n->orientation.right) <= 0.0f;
  anim_controller* c = human_anim_controller(n);
  const int state = anim_state_from_name(left ? "stand shuffle left" : "stand shuffle right");
  if (c && state >= 0) anim_controller_set_base_state(c, 0.3f, state, left ? 1002 : 1003, -1, -1);
  return AI_STATUS_DONE;
}

int catch_breath_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  // Reads the same flee timer as the goal's evaluation, so action and goal end together. The
  // shared action timer is not used.
  const timestamp& t = n->ai_info->flee.catch_breath_time;
  return timestamp_valid(t) && !timestamp_elapsed(t) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

// Nothing to clear: this action takes no reason from the reaction slot, and its timer runs out by
// itself.
int catch_breath_action::exit(npc*, const ai_action*) { return AI_STATUS_DONE; }

// ---- react to enemy ----

int react_to_enemy_action::base_cost(npc* n, const ai_goal_context&) {
  // Turret operators are refused here; react_watch_action accepts the same REACT_TO_ENEMY reason
  // for them.
  if (!info_of(n) || rides(n) || on_turret(n)) return -1;
  // During either kind of raid this reaction is not offered.
  if (activity_services_get().activity_is_current(ACTIVITY_RAID_DEFENSIVE) ||
      activity_services_get().activity_is_current(ACTIVITY_RAID_OFFENSIVE))
    return -1;
  return pending(n, REACT_ENEMY_SPOTTED | REACT_TO_ENEMY | REACT_FIRST_SIGHT) ? ENEMY_REACT_COST : -1;
}

int react_to_enemy_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  reaction_count_started(REACTION_ENEMY);
  ai_stop_moving(n->ai_info);
  look_at(n, source_of(n), AI_LOOK_OBJECT);
  timestamp_set_random(state_of(n).action_timer, ENEMY_REACT_MIN_MS, ENEMY_REACT_MAX_MS);
  state_of(n).stage = 0;
  lock_plan(n);
  return AI_STATUS_DONE;
}

int react_to_enemy_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  ai_reaction_state& s = state_of(n);
  ai_awareness* a = awareness_of(n);
  // A timer of 1000 ms reaches this after about 300 ms, one of 1600 ms after about 900 ms. Until a
  // target with a first-contact fact is found, stage stays 0 and each update tries again.
  if (s.stage == 0 && timestamp_time_left(s.action_timer) < ENEMY_REACT_STAGE_MS) {
    const object* target = ai_awareness_current_target(a);
    if (target && ai_awareness_find_entry(a, target->handle, AI_AW_FIRST_CONTACT)) {
      // Set before the sight test, so the aiming look is tried once: if the eye is hidden at that
      // moment, the plain look remains until the timer ends.
      s.stage = 1;
      alert_guard(n);
      // missing: the held weapon's combat target record; the aiming look follows a target in clear
      // sight.
      vector3 eye;
      if (target->type == OBJECT_TYPE_HUMAN) {
        human_get_eye_point(static_cast<human*>(const_cast<object*>(target)), &eye);
        if (ai_clear_line_to_point(a, eye, true)) look_at(n, source_of(n), AI_LOOK_OBJECT_AIMING);
      }
    }
  }
  return timestamp_elapsed(s.action_timer) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

int react_to_enemy_action::exit(npc* n, const ai_action*) {
  // Clears every reason, not just the three that start this action, so whatever else was pending
  // is dropped with it.
  if (info_of(n)) reset_slot(n);
  return AI_STATUS_DONE;
}

// ---- surprised by projectile ----

int surprised_by_projectile_action::base_cost(npc* n, const ai_goal_context&) {
  npc_ai_info* info = info_of(n);
  if (!info || rides(n) || !pending(n, REACT_PROJECTILE)) return -1;
  // Holds a cover node but is not in the cover state yet, so it is still on its way there.
  if (human_has_cover_node(n) && n->movement_state != HUMAN_ACTION_STATE_COVER) {
    // A flight to defensive cover is only cut in its last quarter second.
    const ai_action* head = ai_plan_action_at(&info->planner, 0);
    // Compared by address with the registered action.
    const bool fleeing = head && head == ai_row_action("flee_to_defensive_cover_action");
    return fleeing && timestamp_time_left(info->combat.action_time) < PROJECTILE_FLEE_LEFT_MS ? PROJECTILE_COST : -1;
  }
  return PROJECTILE_COST;
}

int surprised_by_projectile_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  reaction_count_started(REACTION_ENEMY);
  // A character already in cover is not told to stop.
  if (!human_is_in_cover(n)) ai_stop_moving(n->ai_info);
  ai_awareness* a = awareness_of(n);
  if (ai_awareness_current_entry(a)) ai_set_look_state(a, AI_LOOK_FACT, AI_AIM_LOOK, -1);
  lock_plan(n);
  return AI_STATUS_DONE;
}

int surprised_by_projectile_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  // Renewed on each update while any reason is pending, so the alert timer cannot run out during
  // the reaction.
  if (pending(n, REACT_ANY)) alert_guard(n);
  if (timestamp_elapsed(info->reaction.expiry)) return AI_STATUS_DONE;
  // Runs on the slot's own expiry instead of the action timer, and also ends early when the
  // projectile reason is cleared or replaced.
  return (info->reaction.reasons & REACT_PROJECTILE) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

int surprised_by_projectile_action::exit(npc* n, const ai_action*) {
  if (info_of(n)) reset_slot(n);
  return AI_STATUS_DONE;
}

// ---- react - watch ----

int react_watch_action::base_cost(npc* n, const ai_goal_context& goal) {
  if (!info_of(n) || rides(n)) return -1;
  // Goals other than the react goal may use this action without a pending reason. The goal is
  // recognised by its address in the goal table, with the row index checked first.
  const int react_row = ai_goal_row_find("react_goal");
  const bool for_react =
      goal.goal && react_row >= 0 && react_row < ai_goals().count && ai_goals().goals[react_row] == goal.goal;
  // On a turret the enemy reaction counts as well, since react_to_enemy_action refuses turret
  // operators.
  if (for_react && !pending(n, on_turret(n) ? (REACT_TO_ENEMY | REACT_WATCH) : REACT_WATCH)) return -1;
  return WATCH_COST;
}

int react_watch_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  reaction_count_started(REACTION_WATCH);
  ai_stop_moving(n->ai_info);
  ai_awareness* a = awareness_of(n);
  object* source = source_of(n);
  // Read before the look changes below, because look_at sets a new awareness target.
  const ai_awareness_entry* e = ai_awareness_current_entry(a);
  // The range test relies on the sound kinds having consecutive values from combat sound to
  // explosion.
  const bool sound_like =
      e && (e->kind == AI_AW_FIRST_CONTACT || (e->kind >= AI_AW_COMBAT_SOUND && e->kind <= AI_AW_EXPLOSION));
  int32_t state = AI_LOOK_NOTHING;
  // A sound with a source, or any fact without one, is watched as the fact. A source without a
  // sound-like fact is watched as an object, and with neither the look is set to nothing.
  if ((source && sound_like) || (!source && e))
    state = AI_LOOK_FACT;
  else if (source)
    state = AI_LOOK_OBJECT;
  if (source)
    look_at(n, source, state);
  else
    ai_set_look_state(a, state, AI_AIM_LOOK, -1);
  timestamp& t = state_of(n).action_timer;
  // The turret is tested first, so a civilian on one gets 800 to 1200 ms, not the 600 to 1000 ms
  // of civilians on foot.
  if (on_turret(n))
    timestamp_set_random(t, WATCH_TURRET_MIN_MS, WATCH_TURRET_MAX_MS);
  else if (n->team == TEAM_CIVILIAN)
    timestamp_set_random(t, WATCH_CIVILIAN_MIN_MS, WATCH_CIVILIAN_MAX_MS);
  else
    timestamp_set_random(t, WATCH_MIN_MS, WATCH_MAX_MS);
  lock_plan(n);
  return AI_STATUS_DONE;
}

int react_watch_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  return timestamp_elapsed(state_of(n).action_timer) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

int react_watch_action::exit(npc* n, const ai_action*) {
  if (info_of(n)) reset_slot(n);
  return AI_STATUS_DONE;
}

// ---- react - commandeered ----

int react_vehicle_commandeered::base_cost(npc* n, const ai_goal_context&) {
  return info_of(n) && pending(n, REACT_COMMANDEERED) ? COMMANDEERED_COST : -1;
}

int react_vehicle_commandeered::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  reaction_count_started(REACTION_VEHICLE);
  human* source = source_human(n);
  // The car is found through the one who took it, so it must still be riding it when the reaction
  // starts.
  object* car = source ? object_from_handle(source->vehicle_handle) : nullptr;
  if (!car || car->type != OBJECT_TYPE_VEHICLE) {
    // Cleared at once, because base_cost would go on offering this action while the reason is
    // pending.
    ai_reaction_clear(REACT_COMMANDEERED, n->ai_info);
    return AI_STATUS_FAILED;
  }
  look_at(n, source, AI_LOOK_OBJECT);
  // Back away from both the car and the one who took it.
  vector3 away =
      vector3_normalized_safe(car->position - n->position) + vector3_normalized_safe(source->position - n->position);
  away = away * -1.0f;
  away.y = 0.0f;
  ai_move_direct(vector3_normalized_safe(away), n->ai_info, 2, -1, -1.0f);
  ai_reaction_state& s = state_of(n);
  timestamp_set(s.action_timer, COMMANDEERED_MS);
  lock_plan(n);
  // This mark outlives the action: the movement lasts 2 s, the mark 10 s, and exit leaves it set.
  s.commandeered = true;
  timestamp_set(s.commandeered_since, 0);
  timestamp_set(s.commandeered_until, COMMANDEERED_MARK_MS);
  return AI_STATUS_DONE;
}

int react_vehicle_commandeered::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  return timestamp_elapsed(state_of(n).action_timer) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

int react_vehicle_commandeered::exit(npc* n, const ai_action*) {
  if (info_of(n)) ai_reaction_clear(REACT_COMMANDEERED, n->ai_info);
  return AI_STATUS_DONE;
}

// ---- drove off civilian ----

int drove_off_civilian_action::base_cost(npc* n, const ai_goal_context&) {
  return info_of(n) && !rides(n) && pending(n, REACT_DROVE_OFF) ? DROVE_OFF_COST : -1;
}

int drove_off_civilian_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  reaction_count_started(REACTION_VEHICLE);
  ai_stop_moving(n->ai_info);
  object* source = source_of(n);
  if (!source) return AI_STATUS_FAILED;
  // Only a character with a voice persona speaks the line.
  if (n->voice.persona) ai_say(n, "ext_res_intruder_retreat");
  ai_reaction_state& s = state_of(n);
  if (!on_turret(n)) {
    // Unset on purpose, as update takes a valid timer to mean the turret case. A time left by an
    // earlier reaction would otherwise decide when the gesture ends.
    s.action_timer = timestamp{};
    ai_awareness_set_target(awareness_of(n), source->handle, -1, AI_LOOK_OBJECT_AIMING, AI_AIM_AUTOMATIC, 0);
    play(n, "point forward", GESTURE_KEY, 0);
  } else {
    // A turret operator makes no gesture, so a fixed 2 s stands in for its length.
    timestamp_set(s.action_timer, COMMANDEERED_MS);
    ai_awareness_set_target(awareness_of(n), source->handle, -1, AI_LOOK_OBJECT, AI_AIM_AUTOMATIC, 0);
  }
  lock_plan(n);
  return AI_STATUS_DONE;
}

int drove_off_civilian_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  const timestamp& t = state_of(n).action_timer;
  // A valid timer decides alone; without one the animation does. A gesture that could not start
  // ends the action on the first update.
  if (timestamp_valid(t)) return timestamp_elapsed(t) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
  return plays(n, "point forward") ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

int drove_off_civilian_action::exit(npc* n, const ai_action*) {
  if (info_of(n)) ai_reaction_clear(REACT_DROVE_OFF, n->ai_info);
  return AI_STATUS_DONE;
}

// ---- the two rules ----

react_cower_rule::react_cower_rule()
    : ai_production_rule(civilian_row_display_name("react_cower_rule"), civilian_row_state("react_cower_rule", false),
                         civilian_row_state("react_cower_rule", true)) {}
// The highest cost in this file. The rule itself only states a cost and has no steps to run here.
int react_cower_rule::base_cost(npc* n, const ai_goal_context&) {
  return info_of(n) && !rides(n) && pending(n, REACT_COWER) ? COWER_RULE_COST : -1;
}

react_bomb_rule::react_bomb_rule()
    : ai_production_rule(civilian_row_display_name("react_bomb_rule"), civilian_row_state("react_bomb_rule", false),
                         civilian_row_state("react_bomb_rule", true)) {}
int react_bomb_rule::base_cost(npc* n, const ai_goal_context&) {
  // Unlike the cower rule, this one also applies in a vehicle.
  return info_of(n) && pending(n, REACT_BOMB) ? BOMB_RULE_COST : -1;
}

// ---- point out enemy ----

int point_out_enemy_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                      const ai_plan_node*) {
  // TEAM_VURUREDO is left out because its members have the battle cry for the same situation.
  if (!info_of(n) || n->team == TEAM_VURUREDO || rides(n) || on_turret(n)) return -1;
  // missing: a "no pointing" bit in the human's state flags; every character may point.
  human* target = spotted_target(n, goal);
  if (!target) return -1;
  // Kept in the step so that the enemy is marked only if the plan is adopted. Marking it while
  // costing would make spotted_target refuse it at the next costing, even when no plan came of
  // this one.
  step.objects[0] = target->handle;
  return POINT_OUT_COST;
}

void point_out_enemy_action::on_plan_adopted(npc*, const ai_step_context& step) {
  mark_reacted_to(human_from_handle(step.objects[0]));
}

int point_out_enemy_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* enemy = source_human(n);
  // Comes before the re-entry test, so entering again also fails once the enemy is gone.
  if (!enemy) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  reaction_count_started(REACTION_POINT_OUT);
  ai_awareness_set_target(awareness_of(n), enemy->handle, -1, AI_LOOK_OBJECT_AIMING, AI_AIM_WEAPON, 0);
  lock_plan(n);
  ai_stop_moving(n->ai_info);
  // A spotting line already being spoken is not started again, whichever of the three it is.
  if (!saying(n, LINE_SPOT_VEHICLE) && !saying(n, LINE_SPOT_MARAUDER) && !saying(n, LINE_SPOT_VIZ)) {
    const int line = point_out_line(enemy, object_from_handle(enemy->vehicle_handle));
    if (line >= 0) say(n, line);
  }
  // Dropped silently when the shout pool is exhausted; the gesture goes on.
  alert_shout_enemy_post(n, enemy->handle);
  const vector3 d = vector3_normalized_safe(enemy->position - n->position);
  const char* gesture = "point forward";
  // An enemy 30 degrees off gives about 0.87 and the forward gesture with a look target. One 60
  // degrees off gives 0.5, and the sign along the right vector picks the side.
  if (vector3_dot(d, n->orientation.forward) > POINT_FORWARD_COS)
    human_set_look_target(enemy->position, n, false, 0.0f);
  else
    gesture = vector3_dot(d, n->orientation.right) <= 0.0f ? "point left" : "point right";
  play(n, gesture, GESTURE_KEY, POINT_FLAGS);
  alert_guard(n);
  return AI_STATUS_DONE;
}

int point_out_enemy_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  alert_guard(n);
  human* enemy = source_human(n);
  if (!enemy) return AI_STATUS_FAILED;
  // Marked again on every update, so the 15 s count from the end of the gesture.
  mark_reacted_to(enemy);
  const bool pointing = plays(n, "point forward") || plays(n, "point left") || plays(n, "point right");
  if (!pointing) {
    // The slot is cleared here on the normal end, which stops the react goal from asking for this
    // reaction again.
    reset_slot(n);
    return AI_STATUS_DONE;
  }
  if (list_empty(n, AI_AW_DAMAGE_TAKEN)) return AI_STATUS_RUNNING;
  // Hit while pointing: the gesture is cut short and the hit becomes the reaction.
  if (n->voice_priority < 5) human_stop_voice_line(VOICE_PRIORITY_FORCE, n);
  for (const char* name : {"point forward", "point left", "point right"})
    if (plays(n, name)) stop_anim(n, name, static_cast<int>(GESTURE_FADE_FRAMES));
  // Must come before the new request, which it would otherwise wipe out along with the old
  // reasons.
  reset_slot(n);
  const object* current = ai_awareness_current_target(awareness_of(n));
  if (current) ai_request_reaction(current->handle, 0, n->ai_info, REACT_TO_ENEMY);
  return AI_STATUS_FAILED;
}

// ---- battle cry ----

int battle_cry_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                 const ai_plan_node*) {
  // Only seated characters are refused. Others on a vehicle or turret may still cry out, and enter
  // then leaves out the gesture.
  if (!info_of(n) || n->team != TEAM_VURUREDO || n->movement_state == HUMAN_SEATED_STATE) return -1;
  human* target = spotted_target(n, goal);
  if (!target) return -1;
  step.objects[0] = target->handle;
  return BATTLE_CRY_COST;
}

void battle_cry_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  mark_reacted_to(human_from_handle(step.objects[0]));
  // The cooldown starts when the plan is adopted, not when the cry is heard. A random extra is
  // added to the base time, so its length varies.
  if (n && n->team >= 0 && n->team < TEAM_COUNT)
    timestamp_set(g_battle_cry_cooldown[n->team],
                  BATTLE_CRY_COOLDOWN_MS + random_int_range(0, BATTLE_CRY_COOLDOWN_EXTRA_MS));
}

int battle_cry_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* enemy = source_human(n);
  if (!enemy) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  reaction_count_started(REACTION_BATTLE_CRY);
  look_at(n, enemy, AI_LOOK_OBJECT_AIMING);
  lock_plan(n);
  ai_stop_moving(n->ai_info);
  if (!saying(n, LINE_BATTLE_CRY)) say(n, LINE_BATTLE_CRY);
  alert_shout_enemy_post(n, enemy->handle);
  // In a vehicle or on a turret the cry is voice only.
  if (!rides(n) && !on_turret(n)) {
    human_set_look_target(enemy->position, n, false, 0.0f);
    play(n, "battle cry", 0, BATTLE_CRY_FLAGS);
  }
  alert_guard(n);
  return AI_STATUS_DONE;
}

int battle_cry_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  alert_guard(n);
  // The source may have gone by now; mark_reacted_to ignores null, and the cry goes on where
  // pointing would fail.
  mark_reacted_to(source_human(n));
  // Lasts until both the animation and the line are over, whichever is longer.
  if (plays(n, "battle cry") || saying(n, LINE_BATTLE_CRY)) return AI_STATUS_RUNNING;
  reset_slot(n);
  return AI_STATUS_DONE;
}

// ---- react - killed enemy ----

int react_killed_enemy_action::base_cost(npc* n, const ai_goal_context&) {
  if (!info_of(n) || n->team != TEAM_VURUREDO || n->movement_state == HUMAN_SEATED_STATE) return -1;
  if (!pending(n, REACT_ENEMY_KILLED) || list_empty(n, AI_AW_CLOSEST_ALLY)) return -1;
  // The source must be alive and its eye point in clear sight, so the body of a killed enemy does
  // not qualify.
  human* source = source_human(n);
  if (!living(source)) return -1;
  vector3 eye;
  human_get_eye_point(source, &eye);
  return ai_clear_line_to_point(awareness_of(n), eye, true) ? KILLED_ENEMY_COST : -1;
}

int react_killed_enemy_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* source = source_human(n);
  if (!source) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  reaction_count_started(REACTION_KILL);
  lock_plan(n);
  ai_stop_moving(n->ai_info);
  ai_awareness_set_target(awareness_of(n), source->handle, -1, AI_LOOK_OBJECT, AI_AIM_WEAPON, 0);
  if (!saying(n, LINE_BATTLE_CRY)) say(n, LINE_BATTLE_CRY);
  if (!rides(n) && !on_turret(n)) play(n, "battle cry", 0, BATTLE_CRY_KILL_FLAGS);
  alert_guard(n);
  return AI_STATUS_DONE;
}

int react_killed_enemy_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  alert_guard(n);
  // The slot is cleared only after voice and animation have both ended.
  if (plays(n, "battle cry") || saying(n, LINE_BATTLE_CRY)) return AI_STATUS_RUNNING;
  reset_slot(n);
  return AI_STATUS_DONE;
}

// ---- taunts ----

int return_taunt_action::base_cost(npc* n, const ai_goal_context&) {
  // Offered by a flag in the reaction state, not by the pending taunt, which the goal has already
  // tested.
  return info_of(n) && (state_of(n).flags & AI_REACT_F_RETURNS_TAUNT) ? RETURN_TAUNT_COST : -1;
}
int return_taunt_action::enter(npc* n, const ai_action* previous) { return taunt_enter(n, this, previous); }
int return_taunt_action::update(npc* n) { return taunt_update(n, true); }
int return_taunt_action::exit(npc* n, const ai_action*) { return taunt_exit(n); }

int react_to_taunt_action::enter(npc* n, const ai_action* previous) { return taunt_enter(n, this, previous); }
int react_to_taunt_action::update(npc* n) { return taunt_update(n, false); }
int react_to_taunt_action::exit(npc* n, const ai_action*) { return taunt_exit(n); }

int flee_from_taunt_action::base_cost(npc* n, const ai_goal_context&) {
  // Rolled anew at every costing, so the same character may be refused once and accepted the next
  // time. Rolls of 0 to 50 accept, about half of them.
  return info_of(n) && random_int_range(0, 99) <= 50 ? FLEE_TAUNT_COST : -1;
}

int flee_from_taunt_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* source = source_human(n);
  // The taunter is marked only while it lives, but the taunt is cleared either way, and the action
  // is done in one update.
  if (living(source)) mark_reacted_to(source);
  ai_reaction_clear(REACT_TAUNTED, n->ai_info);
  return AI_STATUS_DONE;
}

// ---- raids ----

int watch_raid_end_action::base_cost(npc* n, const ai_goal_context&) {
  // Once the raid has ended, celebrate_raid_end_action applies instead; the same flag ends the
  // watching in update.
  if (!info_of(n) || (state_of(n).raid_flags & REACT_RAID_ENDED)) return -1;
  vector3 centre;
  return raid_area(&centre) ? RAID_COST : 0;
}

int watch_raid_end_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  vector3 centre;
  if (!raid_area(&centre)) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  reaction_count_started(REACTION_RAID_END);
  ai_set_look_state(awareness_of(n), AI_LOOK_OBJECT, AI_AIM_AUTOMATIC, 0);
  ai_stop_moving(n->ai_info);
  return AI_STATUS_DONE;
}

int watch_raid_end_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  return (state_of(n).raid_flags & REACT_RAID_ENDED) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

int celebrate_raid_end_action::base_cost(npc* n, const ai_goal_context&) {
  return info_of(n) && (state_of(n).raid_flags & REACT_RAID_ENDED) ? RAID_COST : -1;
}

int celebrate_raid_end_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  reaction_count_started(REACTION_RAID_END);
  ai_reaction_state& s = state_of(n);
  // A random delay of 250 to 3000 ms keeps characters that start together from cheering in the
  // same instant.
  timestamp_set_random(s.action_timer, CHEER_MIN_MS, CHEER_MAX_MS);
  ai_stop_moving(n->ai_info);
  vector3 centre;
  if (raid_area(&centre)) ai_set_look_state(awareness_of(n), AI_LOOK_OBJECT, AI_AIM_AUTOMATIC, 0);
  // Here stage holds the voice line to speak, not a step number, and -1 means none.
  s.stage = celebrate_line((s.raid_flags & REACT_RAID_ENDED) != 0, n->team, random_int_range(0, 99));
  return AI_STATUS_DONE;
}

int celebrate_raid_end_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  ai_reaction_state& s = state_of(n);
  // A valid timer means waiting for the next cheer, an unset one that a cheer was started.
  if (timestamp_valid(s.action_timer)) {
    if (!timestamp_elapsed(s.action_timer)) return AI_STATUS_RUNNING;
    // The line is skipped while the character is still speaking, but the cheer animation is played
    // anyway.
    if (s.stage >= 0 && !human_is_speaking(n)) say(n, s.stage);
    play(n, "cheer a", 0, CHEER_FLAGS);
    s.action_timer = timestamp{};
    return AI_STATUS_RUNNING;
  }
  if (plays(n, "cheer a")) return AI_STATUS_RUNNING;
  if (!(s.raid_flags & REACT_RAID_ENDED)) return AI_STATUS_DONE;
  // Due at once, so the next update speaks and cheers again. This repeats until the raid-ended
  // flag is cleared.
  timestamp_set(s.action_timer, 0);
  return AI_STATUS_RUNNING;
}

int celebrate_raid_end_action::exit(npc* n, const ai_action*) {
  if (info_of(n) && plays(n, "cheer a")) stop_anim(n, "cheer a", 0);
  return AI_STATUS_DONE;
}

int approach_raid_area_action::base_cost(npc* n, const ai_goal_context&) {
  npc_ai_info* info = info_of(n);
  if (!info) return -1;
  // While this action heads the plan it keeps its cost. Otherwise it would drop to 0 as soon as
  // the character came within 10 m, although its own arrival distance may differ.
  if (ai_plan_action_at(&info->planner, 0) == this) return RAID_COST;
  vector3 centre;
  if (!raid_area(&centre)) return -1;
  const float reach = RAID_AREA_RADIUS + RAID_ARRIVAL_MARGIN;
  // At 8 m the square is 64, under the limit of 100, so the approach costs nothing.
  return horizontal_sq(n->position, centre) <= reach * reach ? 0 : RAID_COST;
}

int approach_raid_area_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  reaction_count_started(REACTION_RAID_END);
  vector3 centre;
  if (!raid_area(&centre)) return AI_STATUS_FAILED;
  ai_reaction_state& s = state_of(n);
  s.raid_approach_point = centre;
  // Each character draws its own arrival distance of 10 to 20 m, so a group does not stop on one
  // ring. A draw of 4 gives 14 m, stored squared as 196.
  const float arrival = RAID_AREA_RADIUS + RAID_ARRIVAL_MARGIN + random_float_range(0.0f, 10.0f);
  s.raid_arrival_sq = arrival * arrival;
  return AI_STATUS_DONE;
}

int approach_raid_area_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  ai_reaction_state& s = state_of(n);
  vector3 centre;
  // Read afresh on each update, while the approach point stays as enter stored it. Reaching either
  // one ends the walk.
  if (!raid_area(&centre)) return AI_STATUS_FAILED;
  if (horizontal_sq(n->position, centre) <= s.raid_arrival_sq ||
      horizontal_sq(n->position, s.raid_approach_point) <= RAID_APPROACH_NEAR_SQ)
    return AI_STATUS_DONE;
  // Measured with height, unlike the arrival tests. As the arrival distance is at least 10 m, this
  // holds only after the raid object has moved away from the stored point.
  const bool near = vector3_distance_squared(n->position, s.raid_approach_point) <= RAID_APPROACH_WALK_SQ;
  const int result = ai_move_to(n->ai_info, s.raid_approach_point, near ? 1 : 2, -1, 1, nullptr);
  // Results above AI_MOVE_BUSY are failures. Any other keeps the action running, because arrival
  // is decided by the distances above and not by the move request.
  return result > AI_MOVE_BUSY ? AI_STATUS_FAILED : AI_STATUS_RUNNING;
}

const reaction_counts& reaction_counts_get() { return g_reaction_counts; }
