/*
 * Gives idle pedestrians their small talk and street reactions as planner actions. For each action
 * base_cost answers -1 when it cannot run now, enter claims the shared state and starts the
 * animation or voice line, update keeps it running, and exit cleans up when the planner moves to
 * another action. Two globals hold the crowd back: g_timers, one per kind of chatter for all NPCs,
 * and g_speakers, the lists of recent speakers. What one NPC is doing is kept in its
 * info->pedestrian, so enter has to fill the fields that update and exit read.
 */
#include "ai/civilian/ambient_chatter.h"

#include <cmath>

#include "ai/ai_world_queries.h"
#include "ai/behaviour_hooks.h"
#include "ai/campaign/alert_level.h"
#include "ai/civilian/danger_reactions.h"
#include "ai/civilian/flee_on_foot.h"
#include "ai/civilian/pedestrians.h"
#include "ai/civilian/vehicle_driving.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/ai_questions.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/population/ambient_props.h"
#include "ai/vehicle_use_rules.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/character_table.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/human_pending_steps.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "world/spatial_index.h"

namespace {

constexpr float CHAT_PLAYER_SQUARED = 100.0f;  // 10 m
constexpr float GREET_NPC_PLAYER_SQUARED = 2500.0f;
constexpr float GREET_PARTNER_SQUARED = 100.0f;
// A cosine, so a larger value means a narrower angle; results have to be above it to count as
// facing.
constexpr float FACING_DOT = 0.5f;  // cos 60 degrees
constexpr float RUSH_HALF = 5.0f;
constexpr float RUSH_SPEED = 2.0f;
constexpr int32_t LINE_MIN_MS = 5000;
constexpr int32_t LINE_MAX_MS = 15000;
constexpr int32_t MUTTER_MS = 8000;
constexpr int32_t YELL_MS = 5000;
constexpr int32_t DROP_DELAY_MS = 250;
constexpr int ALERT_MODE_WATCHFUL = 2;
constexpr int VOICE_PRIORITY_CHATTER = 3;
constexpr int VOICE_PRIORITY_AMBIENT = 6;
constexpr int VOICE_PRIORITY_CUTTABLE = 4;
constexpr int ANIM_STOP_FRAMES = 5;  // 1/6 s
constexpr int STANCE_STANDING = 0;
constexpr int RUSH_QUERY_MAX = 32;
const char* const GREET_ANIMS[] = {"greet dismiss left", "greet dismiss right"};
const char* const YELL_ANIM = "react angry a";

// Shared by all NPCs: while one of them runs, that kind of chatter is held back for everybody and
// not only for the NPC that armed it.
timestamp g_timers[CHATTER_TIMERS];
object_handle g_speakers[SPEAKER_LISTS][CHATTER_SPEAKERS];

npc_ai_info* info_of(npc* n) { return n ? n->ai_info : nullptr; }
bool rides(const npc* n) { return n->vehicle_handle != OBJECT_HANDLE_NONE; }
bool holds_prop(const npc* n) { return ai_npc_holds_ambient_prop(n); }
bool running(int which) { return ai_timer_running(g_timers[which]); }
// Tells whether this action is already what the NPC is doing. It reads ai_info without a test, so
// callers check info_of first.
bool first_step_is(npc* n, const ai_action* a) {
  return n->ai_info->planner.plan && n->ai_info->planner.plan->action == a;
}
// Without a plan there is nothing to lock, and the call does nothing.
void lock_plan(npc_ai_info* info, bool on) {
  if (info->planner.plan) ai_planner_set_lock(&info->planner, on);
}
bool no_ambient_lines(const npc* n) { return n->ai_info->pedestrian.flags & AI_PED_NO_AMBIENT_LINES; }
// A team-3 NPC that follows the player keeps to the player instead of chatting.
bool player_follower(const npc* n) {
  return n->team == TEAM_VURUREDO && (n->ai_info->personality & AI_TRAIT_FOLLOWS_PLAYER);
}
// The cosine of the horizontal angle between where the NPC looks and the target. With forward
// along +z, a point 3 m ahead and 4 m to the side gives 3 / 5 = 0.6, which passes the 0.5 limit. A
// target at the same spot gives 0 and so counts as not faced.
float facing_dot(const npc* from, const vector3& to) {
  vector3 d = to - from->position;
  d.y = 0.0f;
  const float len = std::sqrt(d.x * d.x + d.z * d.z);
  if (len <= 0.0f) return 0.0f;
  const vector3& f = from->orientation.forward;
  return (f.x * d.x + f.z * d.z) / len;
}
int character_team(const npc* n) { return n->team; }
bool player_friendly(const npc* n, player* p) { return human_team_attitude_is_friendly(p, character_team(n)); }
void stop_anim(npc* n, int slot) {
  if (anim_controller* c = human_anim_controller(n)) anim_stop_action(slot, c, ANIM_STOP_FRAMES);
}
// The name is compared as well as the group, because another action may be running in the same
// animation group. A negative index means no greeting was started.
bool anim_playing(npc* n, int anim) {
  return anim >= 0 && human_anim_action_is(n, GREET_ANIMS[anim % 2]) &&
         human_anim_action_running(n, HUMAN_GROUP_HELD_ACTION);
}
// Returns the index of the chosen animation, which the caller stores so that anim_playing can
// recognise it later.
int play_greet_anim(npc* n) {
  const int which = random_int_range(0, 1);
  human_anim_play_action(n, GREET_ANIMS[which], HUMAN_GROUP_HELD_ACTION);
  return which;
}
// A stored line of -1 does not match, so an action that could not speak is treated as having
// finished its line.
bool plays_line(const npc* n, int line) { return line >= 0 && n->voice_line_id == line; }
// Returns the line's audio index, not the id passed in, because voice_line_id is compared with
// that index. Nothing is played when the id has none.
int say(npc* n, int id) {
  const int line = ambient_line_index(id);
  if (line < 0) return -1;
  human_play_voice_line(id, n, nullptr, nullptr, VOICE_PRIORITY_CHATTER, false, false);
  return line;
}

// The tests shared by the mutter and the ambient line, before the "60 while running" rule.
bool self_talk_possible(npc* n) {
  return alert_level_get() <= 0 && !audio_services_get().public_address_speaking() && !rides(n) && !holds_prop(n) &&
         !player_follower(n);
}
// The tests after it: not speaking, the timer free, the player friendly and near, not recent.
int self_talk_cost(npc* n, int timer, int cost) {
  player* p = local_player_get();
  if (ambient_speaking(n) || running(timer) || !p || !player_friendly(n, p)) return -1;
  if (!ambient_chatter_allowed() || recent_speaker(n)) return -1;
  return vector3_distance_squared(p->position, n->position) <= CHAT_PLAYER_SQUARED ? cost : -1;
}

}  // namespace

// ---- the global state ----

void ambient_chatter_reset() {
  for (timestamp& t : g_timers) t = timestamp{};
  for (auto& list : g_speakers)
    for (object_handle& h : list) h = OBJECT_HANDLE_NONE;
}

timestamp& ambient_chatter_timer(int which) { return g_timers[which]; }

// Overwrites a random slot, so the lists have no order of age: a new speaker may push out the
// latest one while an older one stays.
void ambient_speaker_add(int list, object_handle handle) {
  g_speakers[list][random_uint() % CHATTER_SPEAKERS] = handle;
}

bool recent_speaker(const npc* n) {
  if (!n) return false;
  // The loops do not stop at a match, so each call also clears the entries of dead or vanished
  // NPCs from all lists.
  bool found = false;
  for (auto& list : g_speakers)
    for (object_handle& h : list) {
      if (h == OBJECT_HANDLE_NONE) continue;
      npc* s = npc_from_handle(h);
      if (!s || s->is_dead()) {
        h = OBJECT_HANDLE_NONE;
        continue;
      }
      found = found || h == n->handle;
    }
  return found;
}

// MINIMAL: the activities subsystem: the squads of the house-arrest and raid activities; no escort
// silences anybody.
bool ambient_chatter_allowed() { return true; }

// Having a line id is not enough: once the voice's idle time is a valid timestamp, the NPC no
// longer counts as speaking.
bool ambient_speaking(const npc* n) { return n && n->voice_line_id >= 0 && !timestamp_valid(n->voice.idle_time); }

// Goes from id to name to audio index, and gives -1 when the id has no name.
int ambient_line_index(int id) {
  const char* name = voice_line_name(id);
  return name ? audio_services_get().voice_line_find(name) : -1;
}

// Needs three consecutive line ids, for morale levels 0, 1 and 2 in that order: level 2 gives
// base_id + 2. Other levels give -1, which callers take as a failure.
int ambient_morale_line(npc* n, int base_id) {
  const int level = ai_district_morale_level(n->ai_info);
  return level >= 0 && level <= 2 ? base_id + level : -1;
}

void voice_line_cut(npc* n, int line) {
  // Cuts only the line the action itself started, so a newer line is left alone. A line playing at
  // priority 3 can be cut, while one at 6 runs on to its end.
  if (!n || !plays_line(n, line) || n->voice_priority > VOICE_PRIORITY_CUTTABLE) return;
  // Characters with this flag finish their line as long as they live; once they are dead it may be
  // cut.
  if (n->info && (n->info->flags3 & CHARACTER3_TALKS_UNTIL_DEATH) && !n->is_dead()) return;
  interface_services_get().hud_message_end(n->handle);
  human_stop_voice_line(VOICE_PRIORITY_FORCE, n);
}

// Returns the first match of the box query, not the nearest. The box reaches 5 m to each side, and
// a crowded one is cut off at 32 objects.
object* find_rushing_vehicle(npc* n) {
  if (!n) return nullptr;
  object* found[RUSH_QUERY_MAX];
  const vector3 lo{n->position.x - RUSH_HALF, n->position.y - RUSH_HALF, n->position.z - RUSH_HALF};
  const vector3 hi{n->position.x + RUSH_HALF, n->position.y + RUSH_HALF, n->position.z + RUSH_HALF};
  const int count = spatial_index_objects_in_box(lo, hi, 0xffffffffu, found, RUSH_QUERY_MAX);
  for (int i = 0; i < count; ++i) {
    vehicle* v = vehicle_from_object(found[i]);
    human* driver = v ? vehicle_get_driver(v) : nullptr;
    // Parked vehicles without a driver and those at a speed of 2 or less do not count as rushing.
    if (!driver || v->speed <= RUSH_SPEED) continue;
    if (driver != n && !human_team_attitude_is_friendly(n, driver->team)) continue;
    return v;
  }
  return nullptr;
}

npc* find_greet_partner(npc* n) {
  // One timer serves all NPCs, so nobody opens a new greeting while another is going on or has
  // just ended. Answers do not come through here.
  if (!n || running(CHATTER_GREET_NPC)) return nullptr;
  npc* best = nullptr;
  float best_d = 0.0f;
  for (npc* o = npc_pool_next(nullptr); o; o = npc_pool_next(o)) {
    if (o == n || o->is_dead() || !pedestrian_is_ambient(o) || rides(o) || !objects_are_friendly(n, o)) continue;
    const float d = vector3_distance_squared(o->position, n->position);
    if (!best || d < best_d) best = o, best_d = d;
  }
  // Distance and facing are tested on the nearest candidate alone. If he is too far off or looks
  // away there is no greeting, even when the next one would do. Both have to face each other.
  if (!best || best_d > GREET_PARTNER_SQUARED) return nullptr;
  if (facing_dot(n, best->position) <= FACING_DOT || facing_dot(best, n->position) <= FACING_DOT) return nullptr;
  return best;
}

// ---- greeting another NPC ----

int greet_npc_action::base_cost(npc* n, const ai_goal_context&) {
  npc_ai_info* info = info_of(n);
  player* p = local_player_get();
  if (!info || no_ambient_lines(n) || rides(n) || holds_prop(n) || !p) return -1;
  if (vector3_distance_squared(p->position, n->position) > GREET_NPC_PLAYER_SQUARED) return -1;
  if (n->is_off_screen() || !ambient_chatter_allowed()) return -1;
  // While timers[2] runs this NPC has just been greeted, so the partner is already known and no
  // search is made. The shared greeting timer is not asked either, since the first greeting has
  // armed it and would block the answer.
  if (!ai_timer_elapsed(info->behaviour.timers[2])) return npc_from_handle(info->pedestrian.greet_partner) ? 100 : -1;
  return find_greet_partner(n) ? 100 : -1;
}

int greet_npc_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  // The planner can enter the action again while it is running; leaving here keeps the animation
  // and the timers from starting over.
  if (previous == this) return AI_STATUS_DONE;
  ai_pedestrian_state& s = info->pedestrian;
  npc* partner = nullptr;
  if (!ai_timer_elapsed(info->behaviour.timers[2])) {
    partner = npc_from_handle(s.greet_partner);
    // Marks this as an answer. Without it update would invite the first greeter again, and the two
    // would go on greeting each other.
    s.flags &= ~AI_PED_INITIATOR;
  } else {
    partner = find_greet_partner(n);
    // The one who starts the exchange carries this flag, which makes update pass the greeting on
    // to the partner.
    s.flags |= AI_PED_INITIATOR;
  }
  if (!partner) return AI_STATUS_FAILED;
  ambient_speaker_add(SPEAKERS_GREET_NPC, n->handle);
  timestamp_set(g_timers[CHATTER_GREET_NPC], CHATTER_GREET_MS);
  ai_awareness_set_target(&info->awareness, partner->handle, -1, AI_LOOK_OBJECT, ALERT_MODE_WATCHFUL, -1);
  s.partner = partner->handle;
  // This greeting has no words. Setting -1 keeps exit from cutting a line left over from an
  // earlier action.
  s.line = -1;
  s.anim = play_greet_anim(n);
  return AI_STATUS_DONE;
}

int greet_npc_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  // Armed again on each update, so the pause is counted from the end of the greeting and not from
  // its start.
  timestamp_set(g_timers[CHATTER_GREET_NPC], CHATTER_GREET_MS);
  ai_pedestrian_state& s = info->pedestrian;
  if (anim_playing(n, s.anim)) return AI_STATUS_RUNNING;
  npc* partner = npc_from_handle(s.partner);
  // Once the wave is over the partner is invited to answer: he gets this NPC as greet_partner and
  // CHATTER_ANSWER_MS to react, which his own base_cost and enter then pick up.
  if ((s.flags & AI_PED_INITIATOR) && partner && partner->ai_info) {
    partner->ai_info->pedestrian.greet_partner = n->handle;
    timestamp_set(partner->ai_info->behaviour.timers[2], CHATTER_ANSWER_MS);
  }
  return AI_STATUS_DONE;
}

namespace {

// The exit shared by the greeting and the yell: the animation stops, the line is cut.
int talk_exit(npc* n, const ai_action* self, const ai_action* next) {
  npc_ai_info* info = info_of(n);
  // When the same action follows, it is simply going on, and nothing may be stopped.
  if (!info || next == self) return AI_STATUS_DONE;
  // Tests only that something was started and that the group is busy, not which animation it is,
  // so it serves both the greeting and the yell.
  if (info->pedestrian.anim >= 0 && human_anim_action_running(n, HUMAN_GROUP_HELD_ACTION))
    stop_anim(n, HUMAN_GROUP_HELD_ACTION);
  voice_line_cut(n, info->pedestrian.line);
  return AI_STATUS_DONE;
}

}  // namespace

int greet_npc_action::exit(npc* n, const ai_action* next) { return talk_exit(n, this, next); }

// ---- greeting the player ----

int greet_player_action::base_cost(npc* n, const ai_goal_context&) {
  npc_ai_info* info = info_of(n);
  player* p = local_player_get();
  if (!info || !p || no_ambient_lines(n) || alert_level_get() > 0 || rides(n) || holds_prop(n)) return -1;
  if (player_follower(n) || running(CHATTER_GREET_PLAYER) || !player_friendly(n, p) || recent_speaker(n)) return -1;
  if (vector3_distance_squared(p->position, n->position) > CHAT_PLAYER_SQUARED) return -1;
  // Only the NPC has to face the player; which way the player looks does not matter, unlike
  // between two NPCs.
  if (facing_dot(n, p->position) <= FACING_DOT || n->is_off_screen() || !ambient_chatter_allowed()) return -1;
  return ai_clear_line_to_point(&info->awareness, p->position, true) ? 110 : -1;
}

int greet_player_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  player* p = local_player_get();
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  // Asked again although base_cost did so, because another NPC may have begun to greet between
  // planning and this step.
  if (!p || running(CHATTER_GREET_PLAYER)) return AI_STATUS_FAILED;
  timestamp_set(g_timers[CHATTER_GREET_PLAYER], CHATTER_GREET_MS);
  ambient_speaker_add(SPEAKERS_GREET_PLAYER, n->handle);
  ai_awareness_set_target(&info->awareness, p->handle, -1, AI_LOOK_OBJECT, ALERT_MODE_WATCHFUL, -1);
  info->pedestrian.anim = play_greet_anim(n);
  // missing: the player's fame; the plain greetings are said.
  const int id = ambient_morale_line(n, VOICE_LINE_GREET_LOW);
  if (id < 0) return AI_STATUS_FAILED;  // the animation has started: the greeting fails as stated
  info->pedestrian.line = say(n, id);
  return AI_STATUS_DONE;
}

int greet_player_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  timestamp_set(g_timers[CHATTER_GREET_PLAYER], CHATTER_GREET_MS);
  // Only the animation keeps the greeting running; a line that is still being spoken does not hold
  // it up.
  if (anim_playing(n, info->pedestrian.anim)) return AI_STATUS_RUNNING;
  lock_plan(info, false);
  return AI_STATUS_DONE;
}

int greet_player_action::exit(npc* n, const ai_action* next) {
  npc_ai_info* info = info_of(n);
  if (!info || next == this) return AI_STATUS_DONE;
  // Stops the greeting animation only. The spoken line is not cut here, so it can finish while the
  // NPC does something else.
  if (anim_playing(n, info->pedestrian.anim)) stop_anim(n, HUMAN_GROUP_HELD_ACTION);
  lock_plan(info, false);
  return AI_STATUS_DONE;
}

// ---- muttering and ambient lines ----

int mutter_player_action::base_cost(npc* n, const ai_goal_context&) {
  if (!info_of(n) || !self_talk_possible(n)) return -1;
  // Answered before self_talk_cost, which would refuse a mutter in progress because of its own
  // timer and voice. The plan would then drop the action in the middle of the line.
  if (first_step_is(n, this)) return 60;
  return self_talk_cost(n, CHATTER_MUTTER, 130);
}

int mutter_player_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  if (ambient_speaking(n) || running(CHATTER_MUTTER)) return AI_STATUS_FAILED;
  // The timer and the speaker slot are taken before the line is looked up, so an NPC without a
  // fitting line still silences muttering for 8 s.
  timestamp_set(g_timers[CHATTER_MUTTER], MUTTER_MS);
  ambient_speaker_add(SPEAKERS_MUTTER, n->handle);
  const int id = ambient_morale_line(n, VOICE_LINE_MUTTER_LOW);
  if (id < 0) return AI_STATUS_FAILED;
  info->pedestrian.line = say(n, id);
  return AI_STATUS_DONE;
}

int mutter_player_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  // Also ends the action at once when no line could be played, since the stored -1 matches
  // nothing.
  if (!plays_line(n, info->pedestrian.line)) return AI_STATUS_DONE;
  timestamp_set(g_timers[CHATTER_MUTTER], MUTTER_MS);
  return AI_STATUS_RUNNING;
}

int mutter_player_action::exit(npc* n, const ai_action* next) {
  if (info_of(n) && next != this) voice_line_cut(n, n->ai_info->pedestrian.line);
  return AI_STATUS_DONE;
}

int say_ambient_line_action::base_cost(npc* n, const ai_goal_context&) {
  if (!info_of(n) || !self_talk_possible(n)) return -1;
  if (first_step_is(n, this)) return 60;
  // The speaker lists are read here as for the mutter, but this action does not add to them, so an
  // ambient line does not keep an NPC from greeting or muttering next.
  return self_talk_cost(n, CHATTER_AMBIENT_LINE, 120);
}

int say_ambient_line_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  if (ambient_speaking(n) || running(CHATTER_AMBIENT_LINE)) return AI_STATUS_FAILED;
  // Armed before a line is chosen, so a failed attempt also waits 5 to 15 s.
  timestamp_set_random(g_timers[CHATTER_AMBIENT_LINE], LINE_MIN_MS, LINE_MAX_MS);
  // Gives an audio index directly, with no line id to convert, which is why the line is played
  // without going through say.
  const int line = audio_services_get().voice_line_group_choose(VOICE_GROUP_AMBIENT);
  if (line < 0) return AI_STATUS_FAILED;
  if (human_play_voice_action(n, line, nullptr, nullptr, VOICE_PRIORITY_AMBIENT, false, false, false, false) <= 0)
    return AI_STATUS_FAILED;
  info->pedestrian.line = line;
  return AI_STATUS_DONE;
}

int say_ambient_line_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (!plays_line(n, info->pedestrian.line)) return AI_STATUS_DONE;
  // A new wait is drawn on each update, and the one drawn while the line was last heard is the one
  // that counts.
  timestamp_set_random(g_timers[CHATTER_AMBIENT_LINE], LINE_MIN_MS, LINE_MAX_MS);
  return AI_STATUS_RUNNING;
}

int say_ambient_line_action::exit(npc* n, const ai_action* next) {
  if (info_of(n) && next != this) voice_line_cut(n, n->ai_info->pedestrian.line);
  return AI_STATUS_DONE;
}

// ---- yelling at a vehicle ----

int yell_at_vehicle_action::base_cost(npc* n, const ai_goal_context&) {
  if (!info_of(n) || rides(n)) return -1;
  // Keeps a yell going after the vehicle has left the box; the search below would no longer find
  // it.
  if (first_step_is(n, this)) return 60;
  if (running(CHATTER_YELL) || n->is_off_screen() || !ambient_chatter_allowed()) return -1;
  return find_rushing_vehicle(n) ? 120 : -1;
}

int yell_at_vehicle_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  // The search is made again because the vehicle may have driven on since base_cost; the action
  // fails if none is left.
  object* v = find_rushing_vehicle(n);
  if (!v) return AI_STATUS_FAILED;
  timestamp_set(g_timers[CHATTER_YELL], YELL_MS);
  ai_pedestrian_state& s = info->pedestrian;
  s.partner = v->handle;
  human* driver = vehicle_get_driver(vehicle_from_object(v));
  const bool enemy = driver && human_team_attitude_is_unfriendly(n, driver->team);
  // Brings the NPC to a halt first, so that he yells standing and not on his way.
  ai_stop_moving(info);
  ai_awareness_set_target(&info->awareness, v->handle, -1, AI_LOOK_OBJECT, ALERT_MODE_WATCHFUL, -1);
  s.line = say(n, enemy ? VOICE_LINE_ENEMY_VEHICLE_DODGE : VOICE_LINE_ALLY_VEHICLE_DODGE);
  human_anim_play_action(n, YELL_ANIM, HUMAN_GROUP_HELD_ACTION);
  // Not an index here: any value from 0 up tells talk_exit that an animation was started. The yell
  // is recognised by its name in update.
  s.anim = 0;
  return AI_STATUS_DONE;
}

int yell_at_vehicle_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  timestamp_set(g_timers[CHATTER_YELL], YELL_MS);
  const bool anim = human_anim_action_is(n, YELL_ANIM) && human_anim_action_running(n, HUMAN_GROUP_HELD_ACTION);
  // Lasts until both the gesture and the line are over, whichever takes longer.
  return anim || plays_line(n, info->pedestrian.line) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

int yell_at_vehicle_action::exit(npc* n, const ai_action* next) { return talk_exit(n, this, next); }

// ---- gawking ----

int gawk_action::base_cost(npc* n, const ai_goal_context&) { return info_of(n) && !rides(n) ? 1000 : -1; }

int gawk_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  // Set on each update, together with the stop, so the NPC stays upright and in place. The action
  // does not end by itself; it runs until the planner replaces it.
  n->crouch_state = STANCE_STANDING;
  ai_stop_moving(n->ai_info);
  return AI_STATUS_RUNNING;
}

int gawk_vehicle_action::base_cost(npc* n, const ai_goal_context&) { return info_of(n) && rides(n) ? 1000 : -1; }

int gawk_vehicle_action::update(npc* n) {
  vehicle* v = vehicle_from_handle(n->vehicle_handle);
  // The handle can outlive the vehicle, in which case there is nothing left to stop and the action
  // fails.
  if (!info_of(n) || !v) return AI_STATUS_FAILED;
  // The vehicle is brought to a stop while its driver stares.
  vehicle_ai_release_controls(v);
  return AI_STATUS_RUNNING;
}

// ---- dropping the prop ----

int drop_ambient_prop_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  if (!holds_prop(n)) {
    // With nothing in hand the timer is set to run out at once, so update finishes without a wait,
    // and the plan is not locked.
    timestamp_set(info->pedestrian.step_timer, 0);
    return AI_STATUS_DONE;
  }
  timestamp_set(info->pedestrian.step_timer, DROP_DELAY_MS);
  ai_set_look_state(&info->awareness, AI_LOOK_NOTHING, ALERT_MODE_WATCHFUL, -1);
  ai_clear_look_target(n);
  // Holds the plan for the 250 ms before the drop, so that it is not changed in between. exit
  // takes the lock off again.
  lock_plan(info, true);
  return AI_STATUS_DONE;
}

namespace {

void drop_prop(npc* n, bool release) { human_drop_ambient_prop(n, release); }

}  // namespace

int drop_ambient_prop_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (!ai_timer_elapsed(info->pedestrian.step_timer)) return AI_STATUS_RUNNING;
  // Asked again because the prop may have been lost during the wait.
  if (holds_prop(n)) drop_prop(n, false);
  return AI_STATUS_DONE;
}

int drop_ambient_prop_action::exit(npc* n, const ai_action* next) {
  npc_ai_info* info = info_of(n);
  if (!info || next == this) return AI_STATUS_DONE;
  lock_plan(info, false);
  // Covers an action broken off before its timer ran out: the prop still falls, so the NPC does
  // not carry it into the next action. After a normal end nothing is held any more and this does
  // nothing.
  if (holds_prop(n)) drop_prop(n, false);
  return AI_STATUS_DONE;
}
