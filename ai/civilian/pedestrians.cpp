/*
 * Drives townspeople on foot: they stroll along random routes with pauses, play idle gestures or
 * cough near the player, trail the player, sprint in panic, step off the road at a horn and walk
 * back to their squad's position. Evaluate functions rate three goals through hooks set by
 * pedestrian_goals_install, and action classes give costs and do the work in enter, update and
 * exit. Entering an action that was already the previous one keeps its timers and animation.
 * Progress lives in the NPC's behaviour record and pedestrian state, while one action timer and a
 * list of recent actors are shared by the whole program. Those two must be cleared with
 * pedestrian_state_reset.
 */
#include "ai/civilian/pedestrians.h"

#include <cmath>
#include <cstring>

#include "ai/campaign/alert_level.h"
#include "ai/civilian/ambient_chatter.h"
#include "ai/civilian/danger_reactions.h"
#include "ai/civilian/roaming.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/ai_questions.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/population/ambient_props.h"
#include "ai/population/ped_routes.h"
#include "base/frame_timer.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/script_services.h"
#include "world/districts.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/squad.h"
#include "world/world.h"

namespace {

// The stroll walks the ambient population's pedestrian routes as a random stroll.
constexpr int ROAM_ROUTE_STROLL = PED_ROUTE_RANDOM;

constexpr int STANCE_STANDING = 0;
constexpr int ORDERS_KIND_AMBIENT_WANDER = 8;  // squads whose members stroll like pedestrians
constexpr int MOVE_WALK = 1;
constexpr int MOVE_SPRINT = 3;
constexpr int MOVE_FAILED = 3;  // movement answers of 3 or more failed
constexpr int ALERT_STATE_ALERT = 6;
constexpr int ALERT_MODE_CALM = 1;
constexpr int ALERT_MODE_WATCHFUL = 2;
// Names ending in SQUARED hold squared metres and are compared with squared distances, which saves
// a square root. The height limits further down are plain metres, compared with an absolute
// difference, so the two kinds must not be mixed.
constexpr float PLAYER_NEAR_SQUARED = 225.0f;  // 15 m
constexpr float PLAYER_SEEN_SQUARED = 625.0f;  // 25 m
constexpr float FOLLOW_REACH_SQUARED = 1600.0f;
constexpr float FOLLOW_STAND_SQUARED = 36.0f;  // 6 m
constexpr float FOLLOW_STAND_HEIGHT = 5.0f;
constexpr float FOLLOW_WATCH_SQUARED = 144.0f;  // 12 m
constexpr float FOLLOW_WATCH_HEIGHT = 10.0f;
constexpr int32_t FOLLOW_STAND_MIN_MS = 3000;
constexpr int32_t FOLLOW_STAND_MAX_MS = 5000;
constexpr int32_t ACTION_TIMER_MIN_MS = 5000;
constexpr int32_t ACTION_TIMER_MAX_MS = 8000;
constexpr int32_t COOLDOWN_MIN_MS = 8000;
constexpr int32_t COOLDOWN_MAX_MS = 15000;
constexpr int32_t PAUSE_MIN_MS = 7000;
constexpr int32_t PAUSE_MAX_MS = 10000;
constexpr int32_t WALK_MIN_MS = 20000;
constexpr int32_t WALK_MAX_MS = 30000;
constexpr int ANIM_STOP_FRAMES = 5;  // 1/6 s
constexpr float HONK_SIDE_MARGIN = 1.0f;
constexpr float HONK_ARRIVED_SQUARED = 1.0f;
constexpr float HONK_DIRECT_SPEED = 3.0f;
constexpr float ORDERS_NEAR_SQUARED = 100.0f;
constexpr int VOICE_PRIORITY_CHATTER = 3;
const char* const IDLE_ANIMS[] = {"stand scan horizion", "check watch", "paranoid glances", "scratch head",
                                  "stand weight shift"};
// Must match the number of entries in IDLE_ANIMS: an index from 0 to 4 is drawn from it, and a
// larger count would read past the end of the array.
constexpr int IDLE_ANIM_COUNT = 5;

// ---- program-wide state ----
timestamp g_action_timer;
// Holds handles and not pointers, so an NPC that has gone is noticed when its handle is looked up
// again.
object_handle g_recent[PEDESTRIAN_RECENT_ACTORS];
int g_recent_count = 0;

npc_ai_info* info_of(npc* n) { return n ? n->ai_info : nullptr; }
ai_behaviour_record& stroll(npc_ai_info* info) { return info->behaviour; }
// The two timers of the behaviour record have fixed roles: the first spaces out one NPC's gestures
// and coughs, the second measures its present walk or pause. The record's flag tells which of
// these two it is, true meaning a pause.
timestamp& action_cooldown(npc_ai_info* info) { return info->behaviour.timers[0]; }
timestamp& stroll_timer(npc_ai_info* info) { return info->behaviour.timers[1]; }
bool rides(const npc* n) { return n->vehicle_handle != OBJECT_HANDLE_NONE; }
bool holds_prop(const npc* n) { return ai_npc_holds_ambient_prop(n); }
// Reads the NPC's AI info without a check, so the caller must have tested it. The cost functions
// use this to make an action already under way cheaper, which keeps a new plan from swapping it
// for another.
bool first_step_is(npc* n, const ai_action* a) {
  const ai_planner_state& p = n->ai_info->planner;
  return p.plan && p.plan->action == a;
}
void lock_plan(npc_ai_info* info, bool on) {
  if (info->planner.plan) ai_planner_set_lock(&info->planner, on);
}
void posture(npc_ai_info* info, int state, int mode) { ai_set_look_state(&info->awareness, state, mode, -1); }
void stand(npc* n) {
  n->crouch_state = STANCE_STANDING;
  human_set_crouch_request(n, false);
}
player* live_player() {
  player* p = local_player_get();
  return p && !p->is_dead() ? p : nullptr;
}
// Drops recent actors that no longer name a living NPC.
void prune_recent() {
  int kept = 0;
  for (int i = 0; i < g_recent_count; ++i) {
    npc* n = npc_from_handle(g_recent[i]);
    // Compacts in place: kept never passes i, so no entry is overwritten before it has been read,
    // and the order of the survivors stays.
    if (n && !n->is_dead()) g_recent[kept++] = g_recent[i];
  }
  g_recent_count = kept;
}

}  // namespace

// ---- program-wide state ----

void pedestrian_state_reset() {
  g_action_timer = timestamp{};
  g_recent_count = 0;
}

bool pedestrian_recent_actor(object_handle handle) {
  prune_recent();
  for (int i = 0; i < g_recent_count; ++i)
    if (g_recent[i] == handle) return true;
  return false;
}

void pedestrian_recent_actor_add(object_handle handle) {
  if (pedestrian_recent_actor(handle)) return;
  // The lookup above has already dropped the dead, so a full list here holds living NPCs only. The
  // last slot is then overwritten, which keeps the index in range and leaves the earlier entries
  // alone.
  if (g_recent_count == PEDESTRIAN_RECENT_ACTORS) --g_recent_count;
  g_recent[g_recent_count++] = handle;
}

bool pedestrian_action_timer_running() { return ai_timer_running(g_action_timer); }

// ---- shared tests ----

bool pedestrian_on_road(const npc* n) { return n && path_road_find_under(n->position) != nullptr; }

// Says whether the NPC should be standing still now, for both halves of the cycle. While walking,
// a pause is due once the walk time has run out; while pausing, it stays due until the pause time
// has run out. With a 7 s pause the answer is true up to the seventh second and then false, which
// makes walking available again. On a road it is false, so nobody pauses there.
bool pedestrian_pause_due(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info || pedestrian_on_road(n)) return false;
  // A timer that was never set counts as not elapsed.
  const bool elapsed = timestamp_valid(stroll_timer(info)) && timestamp_elapsed(stroll_timer(info));
  return stroll(info).flag ? !elapsed : elapsed;
}

bool ambient_panic_conditions() {
  const bool strike = activity_services_get().air_strike_run_active();
  const int level = alert_level_get();
  const int flags = script_services_get().current_mission_flags();
  // Level 3 or an air strike is enough alone; levels 1 and 2 also need the mission flags to equal
  // the panic value exactly, since this is no bit test. Level 2 with other flags gives false, and
  // so does level 0 with the panic value.
  return strike || level >= 3 || (level >= 1 && flags == MISSION_FLAGS_PANIC);
}

void pedestrian_think_halving(npc* n, uint32_t frame_count) {
  npc_ai_info* info = info_of(n);
  // Flags the NPC on frames whose parity matches its handle's: handle 7 is flagged on frames 1, 3
  // and 5, handle 8 on frames 2, 4 and 6. This spreads the load over two frames. The flag is only
  // set here, not cleared.
  if (info && (n->handle & 1u) == (frame_count & 1u)) info->flags |= AI_INFO_SKIP;
}

bool pedestrian_is_ambient(const npc* n) { return n && n->ai_info && (n->ai_info->pedestrian.flags & AI_PED_AMBIENT); }

bool pedestrian_has_leader(const npc* n) {
  return n && n->ai_info && ai_get_squad_leader_or_player(n->ai_info, true) != nullptr;
}

// ---- the goals ----

int pedestrian_wander_evaluate(npc* n) {
  if (!n || !n->ai_info) return AI_GOAL_NOT_APPLYING;
  if (!pedestrian_is_ambient(n) && !ai_squad_kind_is(n->ai_info, ORDERS_KIND_AMBIENT_WANDER))
    return AI_GOAL_NOT_APPLYING;
  return pedestrian_has_leader(n) ? AI_GOAL_NOT_APPLYING : PEDESTRIAN_WANDER_PRIORITY;
}

namespace {

// The goal is recognised by its display name, so renaming it in the goal table without changing
// the callers' text would make this false without any error.
bool is_current_goal(npc* n, const char* display_name) {
  const ai_goal* g = n->ai_info->planner.current_goal;
  return g && g->display_name && strcmp(g->display_name, display_name) == 0;
}

}  // namespace

int pedestrian_action_evaluate(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info || alert_level_get() > 0) return AI_GOAL_NOT_APPLYING;
  if (!pedestrian_is_ambient(n) || holds_prop(n) || rides(n)) return AI_GOAL_NOT_APPLYING;
  if (!ai_timer_elapsed(action_cooldown(info))) return AI_GOAL_NOT_APPLYING;
  // Must come before the recent-actor and shared-timer tests. Finding a plan puts this NPC in the
  // recent list and starts the timer, so without this early answer the goal would rule itself out
  // as soon as it began.
  if (is_current_goal(n, "ped action")) return PEDESTRIAN_ACTION_PRIORITY;
  if (pedestrian_recent_actor(n->handle) || pedestrian_has_leader(n)) return AI_GOAL_NOT_APPLYING;
  if (pedestrian_action_timer_running()) return AI_GOAL_NOT_APPLYING;
  // Without a player nobody notices the scene: no rating.
  player* p = local_player_get();
  if (!p) return AI_GOAL_NOT_APPLYING;
  const float d = vector3_distance_squared(p->position, n->position);
  if (d <= PLAYER_NEAR_SQUARED) return PEDESTRIAN_ACTION_PRIORITY;
  // Within 15 m the scene counts even off screen; from there to 25 m it counts only on screen. At
  // 20 m the squared distance is 400, above 225 and below 625, so visibility decides.
  if (n->is_off_screen()) return AI_GOAL_NOT_APPLYING;
  return d <= PLAYER_SEEN_SQUARED ? PEDESTRIAN_ACTION_PRIORITY : AI_GOAL_NOT_APPLYING;
}

bool pedestrian_action_before_planning(npc* n) {
  if (!n || !n->ai_info || rides(n)) return false;
  return !pedestrian_action_timer_running() || is_current_goal(n, "ped action");
}

void pedestrian_action_plan_found(npc* n) {
  if (!n || !n->ai_info) return;
  // The shared timer starts only when the goal is newly taken up. Planning again within the same
  // goal leaves it running, so one pedestrian does not keep pushing back the others' turn.
  if (!is_current_goal(n, "ped action")) timestamp_set_random(g_action_timer, ACTION_TIMER_MIN_MS, ACTION_TIMER_MAX_MS);
  pedestrian_recent_actor_add(n->handle);
}

int pedestrian_panicked_evaluate(npc* n) {
  if (!pedestrian_is_ambient(n) || !ambient_panic_conditions()) return AI_GOAL_NOT_APPLYING;
  if (pedestrian_has_leader(n)) return AI_GOAL_NOT_APPLYING;
  // The conditions above have already passed, so the panic flags count here only together with an
  // alert level of at least 1. What remains after this test is level 3 or higher without flags or
  // strike, where a held prop changes the priority.
  if (script_services_get().current_mission_flags() == MISSION_FLAGS_PANIC ||
      activity_services_get().air_strike_run_active())
    return PEDESTRIAN_PANIC_PRIORITY;
  return holds_prop(n) ? PEDESTRIAN_PANIC_PROP_PRIORITY : PEDESTRIAN_PANIC_CALM_PRIORITY;
}

bool pedestrian_goals_install() {
  const ai_goal_hooks wander{[](npc* n, const ai_world_state&) { return pedestrian_wander_evaluate(n); }, nullptr,
                             nullptr};
  const ai_goal_hooks action{[](npc* n, const ai_world_state&) { return pedestrian_action_evaluate(n); },
                             [](ai_goal_context&, npc* n) { return pedestrian_action_before_planning(n); },
                             [](npc* n, const ai_goal_context&) { pedestrian_action_plan_found(n); }};
  const ai_goal_hooks panicked{[](npc* n, const ai_world_state&) { return pedestrian_panicked_evaluate(n); }, nullptr,
                               nullptr};
  bool all = ai_goal_hooks_set(ai_goal_row_find("pedestrian_wander_goal"), wander);
  // The call stands left of the && so that it runs even after an earlier failure; the other way
  // round, one missing row would leave the later goals without hooks.
  all = ai_goal_hooks_set(ai_goal_row_find("pedestrian_action_goal"), action) && all;
  return ai_goal_hooks_set(ai_goal_row_find("pedestrian_panicked_goal"), panicked) && all;
}

// ---- the stroll ----

int pedestrian_wander_action::base_cost(npc* n, const ai_goal_context&) {
  if (!info_of(n)) return -1;
  // Walking is ruled out exactly while a pause is due, so the stroll and the pause take turns
  // through their costs.
  if (!pedestrian_on_road(n) && pedestrian_pause_due(n)) return -1;
  return roam_region_near(n) ? 5000 : -1;
}

int pedestrian_wander_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  // Only the change from pause to walk draws a new walk time of 20 to 30 s. Coming back from some
  // other action continues the old one.
  if (stroll(info).flag) {
    stroll(info).flag = false;
    timestamp_set_random(stroll_timer(info), WALK_MIN_MS, WALK_MAX_MS);
  }
  posture(info, ALERT_STATE_ALERT, ALERT_MODE_CALM);
  return roam_route_begin(n, ROAM_ROUTE_STROLL) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int pedestrian_wander_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  pedestrian_think_halving(n, frame_timer_get().frame_count);
  return roam_on_foot_step(n, MOVE_WALK, ROAM_ROUTE_STROLL) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

int pedestrian_pause_action::base_cost(npc* n, const ai_goal_context&) {
  if (!info_of(n) || pedestrian_on_road(n)) return -1;
  return pedestrian_pause_due(n) ? 4000 : -1;
}

int pedestrian_pause_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  // Mirrors the walk: the flag and a time of 7 to 10 s are set once per pause, so an interruption
  // does not lengthen it.
  if (!stroll(info).flag) {
    stroll(info).flag = true;
    timestamp_set_random(stroll_timer(info), PAUSE_MIN_MS, PAUSE_MAX_MS);
  }
  ai_stop_moving(info);
  stand(n);
  posture(info, ALERT_STATE_ALERT, holds_prop(n) ? ALERT_MODE_WATCHFUL : ALERT_MODE_CALM);
  return AI_STATUS_DONE;
}

// Does not finish by itself; the pause ends when its cost turns to -1 and walking becomes possible
// again.
int pedestrian_pause_action::update(npc* n) { return info_of(n) ? AI_STATUS_RUNNING : AI_STATUS_FAILED; }

// ---- idle animation and cough ----

int pedestrian_anim_action::base_cost(npc* n, const ai_goal_context&) {
  if (!info_of(n)) return -1;
  // A fresh gesture costs 3000, which lies between the two prices a cough can draw, so the cough's
  // draw decides which is cheaper.
  return first_step_is(n, this) ? 1000 : 3000;
}

int pedestrian_anim_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  stand(n);
  ai_calm_posture(n);
  info->pedestrian.anim = random_int_range(0, IDLE_ANIM_COUNT - 1);
  human_anim_play_action(n, IDLE_ANIMS[info->pedestrian.anim], AMBIENT_IDLE_SLOT);
  return AI_STATUS_DONE;
}

int pedestrian_anim_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  return human_anim_action_running(n, AMBIENT_IDLE_SLOT) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

namespace {

void rearm_cooldown(npc* n) { timestamp_set_random(action_cooldown(n->ai_info), COOLDOWN_MIN_MS, COOLDOWN_MAX_MS); }

}  // namespace

int pedestrian_anim_action::exit(npc* n, const ai_action* next) {
  if (!info_of(n) || next == this) return AI_STATUS_DONE;
  // The wait of 8 to 15 s starts at the end of the gesture, also when it was broken off, so the
  // NPC does not begin another one at once.
  rearm_cooldown(n);
  if (human_anim_action_running(n, AMBIENT_IDLE_SLOT))
    if (anim_controller* c = human_anim_controller(n)) anim_stop_action(AMBIENT_IDLE_SLOT, c, ANIM_STOP_FRAMES);
  return AI_STATUS_DONE;
}

namespace {

bool cough_allowed(const vector3& at) { return district_allows_ambient_cough(district_handle_at(at)); }

}  // namespace

int ambient_cough_action::base_cost(npc* n, const ai_goal_context&) {
  if (!info_of(n)) return -1;
  // Comes before the district test, so a cough under way is not ruled out by the NPC's position.
  if (first_step_is(n, this)) return 1000;
  if (!cough_allowed(n->position)) return -1;
  // The draw runs from 0 to 99, and 0 to 33 gives the low price: in about 34 of 100 cases the
  // cough undercuts a fresh idle gesture.
  return random_uint() % 100 <= 33 ? 2000 : 4000;
}

int ambient_cough_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  if (ambient_speaking(n)) return AI_STATUS_FAILED;
  ai_calm_posture(n);
  human_anim_play_action(n, "cough", HUMAN_GROUP_HELD_ACTION);
  lock_plan(info, true);
  return AI_STATUS_DONE;
}

int ambient_cough_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  // Both tests are needed because the group may be running a different action, which must not keep
  // the cough alive.
  return human_anim_action_is(n, "cough") && human_anim_action_running(n, HUMAN_GROUP_HELD_ACTION) ? AI_STATUS_RUNNING
                                                                                                   : AI_STATUS_DONE;
}

int ambient_cough_action::exit(npc* n, const ai_action* next) {
  if (info_of(n) && next != this) rearm_cooldown(n);
  return AI_STATUS_DONE;
}

// ---- following the player ----

int pedestrian_follow_player_action::base_cost(npc* n, const ai_goal_context&) {
  npc_ai_info* info = info_of(n);
  player* p = live_player();
  // Only living-player targets of another team are followed, only by NPCs of this one team that
  // also carry the trait, and only within 40 m.
  if (!info || !p || n->team == p->team || n->team != TEAM_VURUREDO) return -1;
  if (!(info->personality & AI_TRAIT_FOLLOWS_PLAYER)) return -1;
  return vector3_distance_squared(p->position, n->position) <= FOLLOW_REACH_SQUARED ? 3000 : -1;
}

int pedestrian_follow_player_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  player* p = live_player();
  if (!info || !p) return AI_STATUS_FAILED;
  if (previous != this) {
    ai_awareness_set_target(&info->awareness, p->handle, -1, AI_LOOK_OBJECT, ALERT_MODE_WATCHFUL, -1);
    // Zero gives a timer that is set but has no time left. The first update can therefore act at
    // once, and still sees a valid timer, which it needs to stop at a distance.
    timestamp_set(info->pedestrian.step_timer, 0);
  }
  return AI_STATUS_DONE;
}

namespace {

void follow_stand(npc* n) {
  ai_stop_moving(n->ai_info);
  stand(n);
  timestamp_set_random(n->ai_info->pedestrian.step_timer, FOLLOW_STAND_MIN_MS, FOLLOW_STAND_MAX_MS);
}

void follow_walk(npc* n, player* p) {
  const int r = ai_move_to_object(p, n->ai_info, MOVE_WALK, STANCE_STANDING, 1, nullptr);
  // An answer of 0 or a failure holds off the next decision for 3 to 5 s, so a blocked path is not
  // asked for on every update. Other answers leave the timer alone and the walk is steered again
  // next time.
  if (r == 0 || r >= MOVE_FAILED)
    timestamp_set_random(n->ai_info->pedestrian.step_timer, FOLLOW_STAND_MIN_MS, FOLLOW_STAND_MAX_MS);
}

}  // namespace

int pedestrian_follow_player_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  player* p = live_player();
  if (!info || !p) return AI_STATUS_FAILED;
  timestamp& t = info->pedestrian.step_timer;
  // While the timer runs, nothing is decided: the NPC goes on standing or walking as it was.
  if (ai_timer_running(t)) return AI_STATUS_RUNNING;
  const float h = vector3_distance_squared_xz(p->position, n->position);
  const float v = std::fabs(p->position.y - n->position.y);
  // Three bands by horizontal distance and height. Under 6 m the NPC stands; under 12 m it stands
  // if it can see the player's eyes; beyond that it walks. A player 10 m away gives 100, which is
  // over 36 and under 144, so the line of sight decides.
  if (h < FOLLOW_STAND_SQUARED && v < FOLLOW_STAND_HEIGHT) {
    follow_stand(n);
  } else if (h < FOLLOW_WATCH_SQUARED && v < FOLLOW_WATCH_HEIGHT) {
    vector3 eye;
    human_get_eye_point(p, &eye);
    // An unset timer marks an approach under way. Once the view was blocked, the NPC walks on
    // towards 6 m and does not halt at the first glimpse, until follow_walk sets the timer again.
    if (timestamp_valid(t) && ai_clear_line_to_point(&info->awareness, eye, true)) {
      follow_stand(n);
    } else {
      t = timestamp{};
      follow_walk(n, p);
    }
  } else if (ai_move_destination_near(info, p->position, FOLLOW_WATCH_SQUARED, FOLLOW_WATCH_HEIGHT)) {
    n->move_mode = MOVE_WALK;
    timestamp_set_random(t, FOLLOW_STAND_MIN_MS, FOLLOW_STAND_MAX_MS);
  } else {
    follow_walk(n, p);
  }
  return AI_STATUS_RUNNING;
}

int pedestrian_follow_player_action::exit(npc* n, const ai_action* next) {
  // The walk is stopped only when a pause comes next by the stroll's timer; otherwise the movement
  // carries over.
  if (info_of(n) && next != this && pedestrian_pause_due(n)) ai_stop_moving(n->ai_info);
  return AI_STATUS_DONE;
}

// ---- the panicked run ----

int wander_panicked_action::base_cost(npc* n, const ai_goal_context&) {
  return info_of(n) && roam_region_near(n) ? 2000 : -1;
}

int wander_panicked_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  if (n->voice.persona) {
    const int line = audio_services_get().voice_line_find("voc_panic");
    // A missing line gives a negative index, and the NPC then runs without a cry.
    if (line >= 0)
      human_play_voice_action(n, line, nullptr, nullptr, VOICE_PRIORITY_CHATTER, false, false, false, false);
  }
  ai_calm_posture(n);
  return roam_route_begin(n, ROAM_ROUTE_STROLL) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int wander_panicked_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  pedestrian_think_halving(n, frame_timer_get().frame_count);
  return roam_on_foot_step(n, MOVE_SPRINT, ROAM_ROUTE_STROLL) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

// ---- the horn ----

bool honk_side_choice(const vector3& nearest, const vector3& tangent, float half_width, const vector3& position,
                      const vector3& forward, vector3* out) {
  // The tangent turned by a right angle in the ground plane. A road direction with no horizontal
  // part has no side, so the function returns false and leaves the output untouched.
  vector3 side{tangent.z, 0.0f, -tangent.x};
  const float len = std::sqrt(side.x * side.x + side.z * side.z);
  if (len <= 0.0f) return false;
  side = side * (1.0f / len);
  const float w = half_width + HONK_SIDE_MARGIN;
  // Tries one side first, a metre beyond the edge. With the tangent along z, a half width of 3 and
  // the nearest point at the origin, the candidates are x = 4 and x = -4.
  const vector3 a = nearest + side * w;
  const float dx = a.x - position.x, dz = a.z - position.z;
  const float to_len = std::sqrt(dx * dx + dz * dz);
  // Takes the first side only if it lies ahead of the NPC, so it need not turn round. In the same
  // example, from x = 1 facing +x the choice is 4, facing -x it is -4. Facing straight along the
  // road gives 0 and also picks the second side.
  const bool ahead = to_len > 0.0f && (forward.x * dx + forward.z * dz) / to_len > 0.0f;
  *out = ahead ? a : nearest - side * w;
  return true;
}

bool honk_side_point(const npc* n, vector3* out) {
  object_path_road* road = n ? path_road_find_under(n->position) : nullptr;
  if (!road) return false;
  vector3 nearest{};
  const float t = path_road_find_nearest_param(road, n->position, &nearest, false);
  // A negative parameter means no nearest point was found, so the width and tangent must not be
  // read with it.
  if (t < 0.0f) return false;
  return honk_side_choice(nearest, path_road_get_tangent_at(road, t), path_road_get_value_at(road, t), n->position,
                          n->orientation.forward, out);
}

int reaction_to_honk::base_cost(npc* n, const ai_goal_context&) {
  return n && ai_npc_flag_get(n, AI_NF_HONK_HEARD) ? 4000 : -1;
}

int reaction_to_honk::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  vector3 side;
  // Tested before the check for re-entry, so the reaction also ends once the NPC is off the road.
  // Clearing the flag makes the cost -1, or the same horn would call this action again.
  if (!honk_side_point(n, &side)) {
    ai_npc_flag_set(n, AI_NF_HONK_HEARD, false);
    return AI_STATUS_FAILED;
  }
  if (previous == this) return AI_STATUS_DONE;
  ai_pedestrian_state& s = info->pedestrian;
  s.destination = side;
  s.flags &= ~AI_PED_REPLY_PENDING;
  s.line = -1;
  // Reply A wins when both flags are set; with neither, the line stays -1 and nothing is said.
  if (s.flags & AI_PED_REPLY_A) {
    s.line = VOICE_LINE_HONK_REPLY_SUB;
  } else if (s.flags & AI_PED_REPLY_B) {
    s.line = VOICE_LINE_HONK_REPLY_DEFAULT;
  }
  if (s.line >= 0) s.flags |= AI_PED_REPLY_PENDING;
  return AI_STATUS_DONE;
}

int reaction_to_honk::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  ai_pedestrian_state& s = info->pedestrian;
  if (vector3_distance_squared(s.destination, n->position) < HONK_ARRIVED_SQUARED) return AI_STATUS_DONE;
  if (ai_move_to(info, s.destination, MOVE_WALK, STANCE_STANDING, 1, nullptr) >= MOVE_FAILED) return AI_STATUS_FAILED;
  n->desired_speed = HONK_DIRECT_SPEED;
  // The reply waits for the first step that did not fail, and clearing the flag keeps it from
  // being repeated on later updates.
  if (s.flags & AI_PED_REPLY_PENDING) {
    human_play_voice_line(s.line, n, nullptr, nullptr, VOICE_PRIORITY_CHATTER, false, false);
    s.flags &= ~AI_PED_REPLY_PENDING;
  }
  return AI_STATUS_RUNNING;
}

int reaction_to_honk::exit(npc* n, const ai_action* next) {
  npc_ai_info* info = info_of(n);
  if (!info || next == this) return AI_STATUS_DONE;
  // Cuts the reply short if it is still going, then clears the horn and reply flags so that the
  // next horn starts afresh.
  if (info->pedestrian.line >= 0) voice_line_cut(n, info->pedestrian.line);
  ai_npc_flag_set(n, AI_NF_HONK_HEARD, false);
  info->pedestrian.flags &= ~(AI_PED_REPLY_A | AI_PED_REPLY_B | AI_PED_REPLY_PENDING);
  return AI_STATUS_DONE;
}

// ---- back to the squad's orders ----

int return_to_orders_action::base_cost(npc* n, const ai_goal_context&) {
  return info_of(n) && ai_get_squad(n->ai_info) ? 100 : -1;
}

int return_to_orders_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (previous != this) ai_calm_posture(n);
  return AI_STATUS_DONE;
}

int return_to_orders_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  const orders* o = info && ai_get_squad(info) ? ai_get_squad_orders(info) : nullptr;
  if (!o) return AI_STATUS_FAILED;
  // Within 10 m of the orders' position no move is requested, yet the action keeps running, so the
  // NPC stays there and sets off again if it ends up farther away.
  if (vector3_distance_squared(o->position, n->position) < ORDERS_NEAR_SQUARED) return AI_STATUS_RUNNING;
  return ai_move_to(info, o->position, MOVE_WALK, STANCE_STANDING, 1, nullptr) >= MOVE_FAILED ? AI_STATUS_FAILED
                                                                                              : AI_STATUS_RUNNING;
}
