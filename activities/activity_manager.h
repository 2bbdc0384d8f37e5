#pragma once
// The activity manager: the globals every activity shares (the current modal type, the pending
// node, the spawner's timers and holds, the caches of the per-frame questions), the per-frame
// update that runs each activity's state machine, the block and hold calls, and the queries the
// rest of the game asks. Nothing of it runs in a multiplayer match: every loop skips all
// activities, every lookup by type gives nothing and every notification returns at once.

#include <cstdint>

#include "activities/activity_base.h"
#include "base/timestamp.h"

// The manager's globals.
struct activity_manager_state {
  int32_t current_modal = ACTIVITY_NONE;
  // The modal activity that became Ready last.
  object_handle last_modal_node = OBJECT_HANDLE_NONE;
  int32_t last_modal_type = ACTIVITY_NONE;
  object_handle pending_node = OBJECT_HANDLE_NONE;  // saved with the game
  int32_t hint_message = -1;
  timestamp ambient_spawn;
  // The ambient spawner's holds: a mission ended, a modal activity ended, the player left a
  // safehouse.
  timestamp hold_mission;
  timestamp hold_cooldown;
  timestamp hold_safehouse;
  timestamp hint;
  timestamp player_check;
  bool player_check_answer = false;
  timestamp alert_freeze;
  bool alert_freeze_answer = false;
  // An activity succeeded: a checkpoint save is asked for once the screen is quiet.
  bool completed = false;
  // The alert-level ratchet that a running activity's record switches on.
  bool ratchet_alert = false;
  // The world's activity override (a test or the console sets it).
  bool override_on = false;
  // The open activities of the player's district, counted by the last ambient spawn attempt.
  int32_t open_activities = 0;
  // The direct starts at a node asked for, and the last node asked (the start path is the
  // activity tables').
  int32_t nodes_asked = 0;
  object_handle last_node_asked = OBJECT_HANDLE_NONE;
  // The checkpoints a direct start asked for at a node's spawn point.
  int32_t checkpoints_asked = 0;
  // Why the last activity failed (0 none), and whether the local player's last death was taken
  // by the current activity as its failure (activities/activity_result.h).
  int32_t fail_reason = 0;
  bool death_excused = false;
};
activity_manager_state& activity_manager();

// The tweak variables of the modal cooldown (ms): base + per open activity x count, limited to
// 0..600000.
constexpr int32_t ACTIVITY_COOLDOWN_MAX_MS = 600000;
int32_t activity_cooldown_period_ms();
// Registers the two tweak variables (the folder's registration does).
bool activity_tweaks_register();
// The ambient spawner's hold after a modal activity ends, and the ambient spawn interval.
constexpr int32_t ACTIVITY_HOLD_MIN_MS = 90000;
constexpr int32_t ACTIVITY_HOLD_MAX_MS = 120000;
constexpr int32_t ACTIVITY_SPAWN_MIN_MS = 4000;
constexpr int32_t ACTIVITY_SPAWN_MAX_MS = 6000;
constexpr int32_t ACTIVITY_CACHE_MS = 1000;

// The activities' own generator for their random waits, apart from the program-wide one, so that
// their draws leave the world's random stream as it was (tests seed it).
void activity_random_seed(uint32_t seed);
// t = game clock + a draw in min..max ms (both ends included).
void activity_timestamp_set_random(timestamp& t, int32_t min_ms, int32_t max_ms);
// A draw in min..max (both ends included) of the same generator.
int32_t activity_random_int(int32_t min, int32_t max);

// What the activities did since the last clear, by type, the mission critical area's warnings and
// failures, and the rewards paid (the exit line).
struct activity_totals {
  int started[ACTIVITY_TYPE_COUNT] = {};
  int succeeded[ACTIVITY_TYPE_COUNT] = {};
  int failed[ACTIVITY_TYPE_COUNT] = {};
  int cancelled[ACTIVITY_TYPE_COUNT] = {};
  // The activities the ambient spawner placed at a node.
  int offered[ACTIVITY_TYPE_COUNT] = {};
  int critical_area_warnings = 0;
  int critical_area_failures = 0;
  // Standard rewards paid (activities/standard_rewards.h).
  int rewards_paid = 0;
};
activity_totals& activity_totals_get();
void activity_totals_clear();

// ---- the manager's operations ----
// Table loading: the current modal type cleared, then every activity's load_tables.
bool activity_tables_load();
// A world starts loading: every activity back to Wait with clear masks, the manager's globals to
// their start, the world-event listeners in place (once: they survive level resets).
void activity_world_init();
// The world has loaded: the spawner's first attempt in 15 s and its cooldown hold restarted.
void activity_world_loaded();
// Once a frame; the paused form runs only each activity's paused hook.
void activity_manager_update(bool paused);
// One activity's frame.
void activity_process(activity_base* activity, bool paused);
// Level end: every active or current activity cancelled, then each one's on_level_end.
void activity_cancel_all();
// The activity record a node object carries (null for any other object).
const activity_record* activity_record_of_node(object* node);

// ---- queries ----
// The activity of a type; null outside 0..16 and in a multiplayer match.
activity_base* activity_get(int type);
bool activity_exclusive_group_clear(int type);
bool activity_none_active();
bool activity_any_claims(const npc* owner, const vector3& position, bool* answer, float margin);
bool activity_current_claims_object(const object* obj);
bool activity_current_is_raid();
const char* activity_current_name();
bool activity_all_allow_korrid_reinforcement();
object_handle activity_newest_ready_node();
bool activity_alert_frozen();
bool activity_player_check_vetoed();
bool demolitions_master_finishing();
// Some activity is Running; the type of the current modal activity, else of the first running
// free one (-1 none).
bool activity_any_running();
int activity_running_type();
// The type is in one of its states Load, Ready or Starting.
bool activity_type_in_states_1_to_3(int type);
// By type (false, 0 or -1 outside 1..16 and in multiplayer).
bool activity_is_current(int type);
uint32_t activity_get_objective_id(int type);
uint32_t activity_get_name_id(int type);
int activity_phase_of(int type);
int32_t activity_ms_since_phase(int type);

// ---- blocks and holds ----
void activity_block_modal_for_mission();
void activity_unblock_modal(int bit);
void activity_block_ambient_modal();
void activity_block_diversions(int bit);
void activity_unblock_diversions(int bit);
void mayhem_hold(int bit);
void mayhem_release_hold(int bit);
void activity_cancel_others(int type);
// A mission was completed: hold bit 1 of every activity cleared; every block bit of every modal
// activity too when every district is liberated.
void activity_mission_completed();
// The camera's reasons (0..6): every activity is suspended while its block mask holds one.
void activities_suspend(int reason);
void activities_resume(int reason);
// A squad node's spawned squad goes back to the activity that takes it.
void activity_release_squad(object_handle squad_node);

// ---- saved state ----
// The pending node, then every type's save_state in type order. A load that meets a short or bad
// record is refused with a reason and changes nothing.
bool activity_save(cfile* file);
bool activity_load(cfile* file);
// Makes the pair the saved world's section 5.
constexpr int ACTIVITY_SAVE_SECTION = 5;
void activity_save_install();

// Every district is liberated (none when there are no districts).
bool activity_all_districts_liberated();
