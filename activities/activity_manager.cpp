/*
 * Drives the activities of the table through their state machines once a frame and answers
 * questions about them from one shared state. The update delivers waiting notices, starts a
 * pending node, cancels modal activities at a high alert, lets the ambient spawner try, then steps
 * each activity and at last asks for the checkpoint of a success. activity_world_init has to run
 * before activity_world_loaded, since the first clears the cooldown hold that the second sets. The
 * queries walk the table in type order or look one type up, and in a multiplayer match they find
 * no activity.
 */
#include "activities/activity_manager.h"

#include "activities/activity_events.h"
#include "activities/activity_relevance.h"
#include "activities/activity_result.h"
#include "activities/activity_spawning.h"
#include "activities/activity_table.h"
#include "activities/audio_services.h"
#include "activities/ui_services.h"
#include "ai/campaign/alert_level.h"
#include "app/level_flow.h"
#include "app/match_state.h"
#include "app/mission_flow.h"
#include "app/tweak.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "camera/camera_modes.h"
#include "characters/player.h"
#include "world/districts.h"
#include "world/level/saved_world.h"
#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/activity_nodes.h"
#include "world/world.h"

namespace {

activity_manager_state g_manager;
mt_random_generator g_random;
activity_totals g_totals;

int32_t g_cooldown_base_ms = 180000;
int32_t g_cooldown_per_ready_ms = 60000;

// The object types of the activity nodes whose records are the node tables' own.
constexpr uint8_t NODE_DELIVERY = 43;
constexpr uint8_t NODE_AIR_STRIKE_DEFENSE = 50;
constexpr uint8_t NODE_AREA_DEFENSE = 52;

// How long the spawner waits after a world load.
constexpr int32_t WORLD_LOADED_SPAWN_MS = 15000;

// Every activity of the table, none in a multiplayer match.
template <typename visit>
void each_activity(visit&& f) {
  // This one check turns the loads, updates, cancels and looped queries into no-ops in a
  // multiplayer match. Type 0 is no activity, so the walk starts at 1, and a type without a table
  // entry is passed over.
  if (multi_match_active()) return;
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type)
    if (activity_base* a = activity_table_entry(type)) f(a);
}

// A camera mode of the normal kind runs (no satellite, cut-scene or death camera).
bool camera_normal() {
  return !camera_mode_is_active(CAMERA_MODE_SATELLITE) && !camera_mode_is_active(CAMERA_MODE_ANIMATED) &&
         !camera_mode_is_active(CAMERA_MODE_DEATH);
}

// The checkpoint that a success asks for, once nothing else holds the screen.
void checkpoint_after_success() {
  activity_manager_state& m = g_manager;
  // The flag stays set while a popup, a special camera, a pending reward or a radio line is in the
  // way, so the question comes back each frame. It is cleared after the request, so one success
  // asks for one checkpoint at most.
  if (!m.completed) return;
  const activities_ui_services& ui = activities_ui_services_get();
  if (ui.popup_open() || !camera_normal() || ui.reward_popup_pending()) return;
  // MINIMAL: the activities subsystem: the upgrade check's unlock of this frame; the upgrade
  // popup's flag is not kept, so no upgrade holds the checkpoint back.
  if (activities_audio_services_get().radio_line_pending()) return;
  world_checkpoint_request();
  m.completed = false;
}

bool checkpoint_reload_asked() {
  return (level_flags() & LEVEL_FLAG_CHECKPOINT_PENDING) || (level_second_flags() & LEVEL_FLAG2_RELOAD);
}

// A cached answer that is asked again once a second.
template <typename ask>
bool cached(timestamp& timer, bool& answer, ask&& question) {
  // An unset timer asks at once, as an elapsed one does; in between the stored answer is given, so
  // it can be up to ACTIVITY_CACHE_MS old.
  if (!timestamp_valid(timer) || timestamp_elapsed(timer)) {
    answer = question();
    timestamp_set(timer, ACTIVITY_CACHE_MS);
  }
  return answer;
}

}  // namespace

activity_manager_state& activity_manager() { return g_manager; }

void activity_random_seed(uint32_t seed) { g_random.seed_with(seed); }

void activity_timestamp_set_random(timestamp& t, int32_t min_ms, int32_t max_ms) {
  timestamp_set(t, activity_random_int(min_ms, max_ms));
}
int32_t activity_random_int(int32_t min, int32_t max) { return mt_random_int_range(g_random, min, max); }
activity_totals& activity_totals_get() { return g_totals; }
void activity_totals_clear() { g_totals = {}; }

bool activity_tweaks_register() {
  static const tweak_variable variables[] = {
      tweak_of("Activity_cooldown_base_period_ms", &g_cooldown_base_ms),
      tweak_of("Activity_cooldown_per_ready_ms", &g_cooldown_per_ready_ms),
  };
  tweaks_register(variables);
  return activity_value_tweaks_register();
}

int32_t activity_cooldown_period_ms() {
  // With the default values three open activities give 180000 + 3 x 60000 = 360000 ms; eight would
  // give 660000 and are held to 600000. The sum is made in 64 bits because tweaked values could
  // overflow 32, and a negative sum becomes 0.
  const int64_t ms = static_cast<int64_t>(g_cooldown_base_ms) +
                     static_cast<int64_t>(g_cooldown_per_ready_ms) * g_manager.open_activities;
  if (ms < 0) return 0;
  return ms > ACTIVITY_COOLDOWN_MAX_MS ? ACTIVITY_COOLDOWN_MAX_MS : static_cast<int32_t>(ms);
}

bool activity_all_districts_liberated() {
  const int count = district_count();
  for (int i = 0; i < count; ++i)
    if (!district_is_liberated(district_at(i))) return false;
  return count > 0;
}

const activity_record* activity_record_of_node(object* node) {
  if (!node) return nullptr;
  switch (node->type) {
    case NODE_DELIVERY: {
      const object_delivery_node* n = delivery_node_from_object(node);
      return n ? n->record : nullptr;
    }
    case NODE_AIR_STRIKE_DEFENSE: {
      const object_air_strike_defense_node* n = air_strike_defense_node_from_object(node);
      return n ? n->record : nullptr;
    }
    case NODE_AREA_DEFENSE: {
      const object_area_defense_node* n = area_defense_node_from_object(node);
      return n ? n->record : nullptr;
    }
    // MINIMAL: the activities subsystem: the convoy, raid, house arrest, demolitions master,
    // riding shotgun and courier records; their nodes carry other records until their types land,
    // so they give none.
    default: return nullptr;
  }
}

// ---- operations ----

bool activity_tables_load() {
  g_manager.current_modal = ACTIVITY_NONE;
  each_activity([](activity_base* a) { a->load_tables(); });
  return true;
}

void activity_world_init() {
  activity_manager_state& m = g_manager;
  m.pending_node = OBJECT_HANDLE_NONE;
  // The hooks run before current_modal is cleared, so they can still see which modal activity the
  // old world had.
  each_activity([](activity_base* a) { a->on_world_unload(); });
  m.last_modal_node = OBJECT_HANDLE_NONE;
  m.last_modal_type = ACTIVITY_NONE;
  m.current_modal = ACTIVITY_NONE;
  timestamp_set(m.hold_mission, 0);
  timestamp_set(m.hold_cooldown, 0);
  timestamp_set(m.hold_safehouse, 0);
  timestamp_set(m.player_check, 0);
  m.player_check_answer = false;
  m.alert_freeze.value = -1;
  m.alert_freeze_answer = false;
  m.completed = false;
  m.ratchet_alert = false;
  activity_result_reset();
  activity_listeners_register();
}

void activity_world_loaded() {
  activity_manager_state& m = g_manager;
  timestamp_set(m.ambient_spawn, WORLD_LOADED_SPAWN_MS);
  // This hold lasts 90 to 120 s and the first spawn attempt comes after 15 s, so the first
  // attempts are made with the cooldown hold still on.
  activity_timestamp_set_random(m.hold_cooldown, ACTIVITY_HOLD_MIN_MS, ACTIVITY_HOLD_MAX_MS);
  activity_relevant_reset();
  // MINIMAL: the activities subsystem: the menu lists, the offensive raid's intro squad and the
  // house arrest's giver; none of them is built yet (the spawn table is read at each level start).
}

void activity_process(activity_base* a, bool paused) {
  if (!a) return;
  if (paused) {
    a->update_paused();
    return;
  }
  // A blocked activity is cancelled in every state but Wait and Shutdown: one left in Load would
  // hold its node and keep every other activity from loading, and its Load limit is never asked.
  if (!a->unblocked()) {
    if (a->s.state != ACTIVITY_STATE_WAIT && a->s.state != ACTIVITY_STATE_SHUTDOWN) a->cancel();
    // Shutdown goes on even when blocked, and so does an activity that the cancel has just put
    // there; otherwise it would not reach its release while the block lasts.
    if (a->s.state != ACTIVITY_STATE_SHUTDOWN) return;
  }
  switch (a->s.state) {
    case ACTIVITY_STATE_WAIT:
      a->update_wait();
      if (timestamp_time_since(a->s.phase_time) > ACTIVITY_PHASE_CLEAR_MS) a->set_phase(ACTIVITY_PHASE_NONE);
      break;
    case ACTIVITY_STATE_LOAD:
      // 0 means loaded: the activity is made ready at its node, or cancelled if that fails. 2
      // gives the load up, and any other value leaves the activity in Load to be asked again next
      // frame.
      switch (a->evaluate_load()) {
        case 0:
          if (!a->make_ready(object_from_handle(a->s.node), a->s.district)) a->cancel();
          break;
        case 2: a->cancel(); break;
        default: break;
      }
      break;
    case ACTIVITY_STATE_READY: a->update_ready(); break;
    case ACTIVITY_STATE_STARTING:
      // Starting lasts until can_run agrees; a run that then fails cancels the activity instead of
      // trying again.
      a->update_starting();
      if (a->can_run() && !a->run()) a->cancel();
      break;
    case ACTIVITY_STATE_RUNNING: a->update_running(); break;
    case ACTIVITY_STATE_SHUTDOWN:
      a->update_shutdown();
      if (a->is_end_requested()) a->release();
      break;
    default: a->cancel(); break;
  }
  // The state is read again because the switch may have changed it: an activity that make_ready
  // has just taken from Load to Ready gets its first update_active in the same frame. Starting is
  // updated but draws no area.
  const int32_t state = a->s.state;
  if (state == ACTIVITY_STATE_READY || state == ACTIVITY_STATE_STARTING || state == ACTIVITY_STATE_RUNNING)
    a->update_active();
  if (state == ACTIVITY_STATE_READY || state == ACTIVITY_STATE_RUNNING) a->draw_area();
}

void activity_manager_update(bool paused) {
  if (multi_match_active()) return;
  activity_manager_state& m = g_manager;
  // What the damage code raised off the main thread (the physics step) is heard first.
  activity_notices_deliver();
  // Notices and the checkpoint request are handled while paused too; the pending start, the alert
  // check, the spawner and the relevance cleanup are not.
  if (!paused) {
    // A retry's node waits while its checkpoint and the reload from it are still asked for.
    if (m.pending_node != OBJECT_HANDLE_NONE && !checkpoint_reload_asked()) {
      // The node is forgotten even if its handle no longer resolves or the start is refused, so a
      // retry is tried once.
      if (object* node = object_from_handle(m.pending_node)) activity_start_at_node(node, false);
      m.pending_node = OBJECT_HANDLE_NONE;
    }
    if (alert_level_get() >= 2 && m.current_modal == ACTIVITY_NONE) {
      // With no modal activity current, alert level 2 or more takes away the modal ones that are
      // active without being current. Delivery stays, and so does one that is already in Starting.
      each_activity([](activity_base* a) {
        if (a->modal() && a->type() != ACTIVITY_DELIVERY && a->s.state != ACTIVITY_STATE_STARTING && a->is_active() &&
            !a->is_current())
          a->cancel();
      });
    }
    if (timestamp_elapsed(m.ambient_spawn)) {
      ambient_activity_spawn();
      activity_timestamp_set_random(m.ambient_spawn, ACTIVITY_SPAWN_MIN_MS, ACTIVITY_SPAWN_MAX_MS);
    }
  }
  each_activity([paused](activity_base* a) { activity_process(a, paused); });
  if (!paused) activity_relevant_cleanup();
  checkpoint_after_success();
}

void activity_cancel_all() {
  // Two passes: the cancels are done before the first on_level_end runs, so no level-end hook
  // meets another activity that has not yet been asked to stop.
  each_activity([](activity_base* a) {
    if (a->is_active() || a->is_current()) a->cancel();
  });
  each_activity([](activity_base* a) { a->on_level_end(); });
}

// ---- queries ----

activity_base* activity_get(int type) {
  if (multi_match_active()) return nullptr;
  return activity_table_entry(type);
}

bool activity_exclusive_group_clear(int type) {
  // A type outside the group is not limited by it and gets true at once. For a member, another
  // member that is active or current makes the answer false; its own state does not count.
  bool member = false;
  for (int t : ACTIVITY_EXCLUSIVE_GROUP) member |= t == type;
  if (!member) return true;
  for (int t : ACTIVITY_EXCLUSIVE_GROUP) {
    if (t == type) continue;
    activity_base* a = activity_get(t);
    if (a && (a->is_active() || a->is_current())) return false;
  }
  return true;
}

bool activity_type_in_states_1_to_3(int type) {
  const activity_base* a = activity_get(type);
  return a && a->s.state >= ACTIVITY_STATE_LOAD && a->s.state <= ACTIVITY_STATE_STARTING;
}

bool activity_none_active() {
  if (multi_match_active()) return true;
  return g_manager.current_modal == ACTIVITY_NONE && !activity_type_in_states_1_to_3(ACTIVITY_RAID_ATTACK) &&
         !activity_type_in_states_1_to_3(ACTIVITY_HOUSE_ARREST);
}

bool activity_any_claims(const npc* owner, const vector3& position, bool* answer, float margin) {
  bool claimed = false;
  each_activity([&](activity_base* a) {
    // The first activity in type order that claims the target decides, and later ones are not
    // asked. Blocked and non-current activities are asked here too, unlike in
    // activity_current_claims_object.
    if (!claimed) claimed = a->claims_target(owner, position, answer, margin);
  });
  return claimed;
}

bool activity_current_claims_object(const object* obj) {
  bool claimed = false;
  each_activity([&](activity_base* a) {
    if (!claimed && a->unblocked() && a->is_current()) claimed = a->claims_object(obj);
  });
  return claimed;
}

bool activity_current_is_raid() {
  if (multi_match_active()) return false;
  return g_manager.current_modal == ACTIVITY_RAID_DEFEND || g_manager.current_modal == ACTIVITY_RAID_ATTACK;
}

const char* activity_current_name() {
  activity_base* a = activity_get(g_manager.current_modal);
  if (!a) return nullptr;
  return a->s.record && a->s.record->name ? a->s.record->name : "unknown";
}

bool activity_all_allow_korrid_reinforcement() {
  bool allowed = true;
  each_activity([&](activity_base* a) {
    if (allowed && a->is_current()) allowed = a->allows_korrid_reinforcement();
  });
  return allowed;
}

object_handle activity_newest_ready_node() {
  return multi_match_active() ? OBJECT_HANDLE_NONE : g_manager.last_modal_node;
}

bool activity_alert_frozen() {
  if (multi_match_active()) return false;
  return cached(g_manager.alert_freeze, g_manager.alert_freeze_answer, [] {
    bool frozen = false;
    each_activity([&](activity_base* a) {
      if (!frozen && a->unblocked() && a->is_current()) frozen = a->freezes_alert();
    });
    return frozen;
  });
}

bool activity_player_check_vetoed() {
  if (multi_match_active()) return false;
  // Each unblocked activity may veto, current or not, while the alert freeze asks the current ones
  // alone.
  return cached(g_manager.player_check, g_manager.player_check_answer, [] {
    bool vetoed = false;
    each_activity([&](activity_base* a) {
      if (!vetoed && a->unblocked()) vetoed = a->vetoes_player_check();
    });
    return vetoed;
  });
}

bool demolitions_master_finishing() {
  const activity_base* a = activity_get(ACTIVITY_DEMOLITIONS_MASTER);
  return a && (a->s.state == ACTIVITY_STATE_RUNNING || a->s.state == ACTIVITY_STATE_SHUTDOWN);
}

bool activity_any_running() { return activity_running_type() != -1; }

int activity_running_type() {
  // The current modal activity goes first. If it is not Running, the table is searched for a
  // running activity that is not modal, lowest type first, so a modal one that is not current is
  // never reported.
  activity_base* current = activity_get(g_manager.current_modal);
  if (current && current->s.state == ACTIVITY_STATE_RUNNING) return current->type();
  int type = -1;
  each_activity([&](activity_base* a) {
    if (type == -1 && !a->modal() && a->s.state == ACTIVITY_STATE_RUNNING) type = a->type();
  });
  return type;
}

bool activity_is_current(int type) {
  activity_base* a = activity_get(type);
  return a && a->is_current();
}

uint32_t activity_get_objective_id(int type) {
  activity_base* a = activity_get(type);
  return a ? a->get_objective_id() : 0;
}

uint32_t activity_get_name_id(int type) {
  activity_base* a = activity_get(type);
  return a ? a->get_name_id() : 0;
}

int activity_phase_of(int type) {
  const activity_base* a = activity_get(type);
  return a ? a->s.phase : -1;
}

int32_t activity_ms_since_phase(int type) {
  const activity_base* a = activity_get(type);
  return a ? timestamp_time_since(a->s.phase_time) : -1;
}
