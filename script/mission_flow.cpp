/*
 * Carries one mission at a time from its start to its result, with the run's state in one record
 * that the whole file shares. A start locks the spawn types and adds two listeners; the frame
 * update completes it once the types are ready. A listener only stores the outcome, and a later
 * update passes it to the end, which undoes the start and offers the result to the interface. The
 * clean-up that warps the player runs at once or when the result screen is done. A loaded save
 * re-enters the flow without the script pass or the music restart.
 */
#include "script/mission_flow.h"

#include <cstring>

#include "ai/campaign/allied_reinforcements.h"
#include "ai/campaign/civilians_join.h"
#include "ai/campaign/progression.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/population/ambient_manager.h"
#include "ai/population/spawn_policies.h"
#include "ai/population/spawn_resources.h"
#include "app/mission_flow.h"
#include "app/missions.h"
#include "base/console.h"
#include "base/message.h"
#include "base/text.h"
#include "characters/human_services.h"
#include "characters/player.h"
#include "script/activity_services.h"
#include "script/audio_services.h"
#include "script/script_listeners.h"
#include "script/script_managed_groups.h"
#include "script/script_runtime.h"
#include "script/ui_services.h"
#include "services/activity_services.h"
#include "world/level/saved_world.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/object.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr float WARP_RADIUS = 2.0f;

// Starting and clearing replace the whole record, so a new field falls back to its initializer by
// itself. Only the figures outlast a run, and both places copy them across by hand.
struct flow_state {
  bool starting = false;  // waiting for the spawn types
  bool from_checkpoint = false;
  int outcome = MISSION_OUTCOME_NONE;
  // Stays readable after the mission has ended, since the end resets the outcome but not this
  // text; the next start empties it.
  char failure_text[MISSION_TEXT_SIZE] = {};
  bool draft_started = false;
  // The groups this run activated, to deactivate at the end.
  int32_t groups[MISSION_GROUP_LIST_MAX + 2] = {};
  // Entries of the list in use. They are the groups that the end deactivates.
  int group_count = 0;
  script_listener* listeners[2] = {};
  // Set by the end and dropped by the first clean-up, so a repeated clean-up call does nothing.
  bool cleanup_due = false;
  mission_flow_figures figures;
};
flow_state g_flow;

// Success and failure of the running mission, heard from its scripts; the flow ends the mission in
// its next frame.
int outcome_heard(const script_event_record* record, script_listener*) {
  // The first outcome stands: a failure raised after a success in the same pass is ignored. Ending
  // the mission from here would remove the very listener being called.
  if (!record || mission_flow.running_mission == -1 || g_flow.outcome != MISSION_OUTCOME_NONE) return 0;
  if (record->id == SCRIPT_EVENT_MISSION_SUCCESS) {
    g_flow.outcome = MISSION_OUTCOME_SUCCESS;
  } else {
    g_flow.outcome = MISSION_OUTCOME_FAILURE;
    // The event's pointer is read as the explanation, and null becomes "". The text is copied
    // because it is asked for after the event is over.
    const char* text = static_cast<const char*>(record->pointer);
    str_ncopy(g_flow.failure_text, text ? text : "", sizeof g_flow.failure_text);
  }
  return 0;
}

// A slot that already holds a listener is skipped, so a second call does not hear the events
// twice.
void listeners_add() {
  const int ids[2] = {SCRIPT_EVENT_MISSION_SUCCESS, SCRIPT_EVENT_MISSION_FAILURE};
  for (int i = 0; i < 2; ++i) {
    if (g_flow.listeners[i]) continue;
    script_listener filled;
    filled.event_id = ids[i];
    filled.callback = outcome_heard;
    g_flow.listeners[i] = script_add_listener(filled);
  }
}

// The slots are nulled so that the end and the clear can both call this. Resuming a save also
// reads an empty first slot as "not taken up yet".
void listeners_remove() {
  for (script_listener*& listener : g_flow.listeners) {
    if (listener) script_remove_listener(listener);
    listener = nullptr;
  }
}

// A negative group means none. A full list refuses before activating, because a group that could
// not be recorded would stay active after the mission's end.
void group_activate(int32_t group, uint8_t flags) {
  if (group < 0 || g_flow.group_count >= static_cast<int>(sizeof g_flow.groups / sizeof g_flow.groups[0])) return;
  for (int i = 0; i < g_flow.group_count; ++i)
    if (g_flow.groups[i] == group) return;  // each group once a run
  if (script_group_activate(group, flags)) g_flow.groups[g_flow.group_count++] = group;
}

// The row's groups by its start mode: the start group (or, resuming, the checkpoint group) with
// flags 1, or every group of its list with flags 0.
void groups_activate(const mission_record& row) {
  if (row.start_mode == MISSION_START_GROUP_LIST) {
    for (int i = 0; i < row.group_count; ++i) group_activate(row.group_list[i], 0);
    return;
  }
  // With start group 5 and checkpoint group 9, a resumed mission activates 9 and a fresh one 5.
  // With checkpoint group -1 both activate 5.
  group_activate(g_flow.from_checkpoint && row.checkpoint_group >= 0 ? row.checkpoint_group : row.start_group,
                 SCRIPT_GROUP_TRANSIENT);
}

// The start once the spawn types are in: the groups, the started bit, one pass of the scripts and
// the music's restart.
void start_complete(mission_record& row) {
  // Cleared first, or the next frame update would complete the start a second time.
  g_flow.starting = false;
  groups_activate(row);
  row.started |= MISSION_STARTED;
  ++g_flow.figures.started;
  // The groups must be active before this pass. An outcome raised in it is acted on later in the
  // same frame update, or by the next update when the start completed directly.
  script_process();
  script_audio_services_get().music_progression_restart();
}

// A row without a reservation name is looked up under its mission name.
const spawn_resource_entry* resource_of(const mission_record& row) {
  return spawn_resource_find_or_default(row.resource_reservation[0] ? row.resource_reservation : row.name);
}

// The player to the end warp object, when it is loaded.
void warp_player() { mission_player_warp_to(mission_end_warp_object); }

// The four kinds of node lose their mission disable first, so that the processing pass finds them
// already enabled.
void spawn_nodes_release() {
  vehicle_spawn_nodes_clear_mission_disable();
  npc_spawn_nodes_clear_mission_disable();
  turret_spawn_nodes_clear_mission_disable();
  squad_spawn_nodes_clear_mission_disable();
  spawn_nodes_process_now();
}

// A success is booked on the row and reaches the activities and the music.
void success_book(mission_record& row) {
  row.flags |= MISSION_FLAG_DONE;
  script_activity_services_get().mission_completed();
  script_audio_services_get().music_mission_complete(row.name);
}

}  // namespace

// True means the start was accepted, not that it is complete: with types still loading, the frame
// update finishes it. Both refusals come before any state is changed.
bool mission_start_by_name(const char* name, bool from_checkpoint) {
  const int index = mission_index_from_name(name);
  mission_record* row = mission_at(index);
  if (!row) return msg_set("mission_start: no mission \"%s\" in %s", name ? name : "", MISSIONS_TABLE_FILE), false;
  if (mission_flow.running_mission != -1) {
    const mission_record* running = mission_current();
    return msg_set("mission_start: the mission \"%s\" runs", running ? running->name : "?"), false;
  }
  const mission_flow_figures figures = g_flow.figures;
  g_flow = flow_state{};
  g_flow.figures = figures;
  g_flow.from_checkpoint = from_checkpoint;
  mission_requests() = mission_requests_state{};
  mission_player_died = false;
  // Must be set before the scripts run, since events heard while the index is -1 are dropped.
  mission_flow.running_mission = index;
  row->started = 0;
  activity_services_get().mission_started();
  viz_progression_mission_set(viz_progression_here());
  spawn_types_lock(resource_of(*row));
  // A mission brings its own help: the allied fighters stay away until it ends.
  korrid_reinforcements_set_disabled(true);
  // The listeners go in before the start can complete, because its script pass may already raise
  // success or failure.
  listeners_add();
  g_flow.starting = true;
  if (spawn_types_ready()) start_complete(*row);
  return true;
}

// Does nothing for the handle 0xffffffff, for an object that is not loaded or without a local
// player.
void mission_player_warp_to(uint32_t object_id) {
  object* target = object_id == 0xffffffffu ? nullptr : object_from_handle(object_id);
  player* p = local_player_get();
  if (!target || !p) return;
  human_teleport(p, target->position, target->orientation, WARP_RADIUS, true);
}

// Any outcome but success is counted and reported as a failure. The row pointer is taken once at
// the top because the running index is reset halfway through.
bool mission_end(int outcome) {
  mission_record* row = mission_current();
  if (!row) return msg_set("mission_end: no mission runs"), false;
  // Listeners go first, so nothing the teardown sets off is heard as an outcome.
  listeners_remove();
  for (int i = 0; i < g_flow.group_count; ++i) script_group_deactivate(g_flow.groups[i], false);
  g_flow.group_count = 0;
  spawn_nodes_release();
  ambient_vehicles_set_disabled(false);
  korrid_reinforcements_set_disabled(false);
  reinforcements_set_disabled(false);
  korrid_mission_end();
  spawn_types_unlock();
  spawn_types_preload_nearest_nodes();
  script_activity_services_get().critical_area_disable();
  activity_services_get().mission_ended();
  const bool succeeded = outcome == MISSION_OUTCOME_SUCCESS;
  if (succeeded) {
    success_book(*row);
    ++g_flow.figures.succeeded;
  } else {
    ++g_flow.figures.failed;
  }
  row->started = 0;
  mission_flow.running_mission = -1;
  g_flow.starting = false;
  g_flow.outcome = MISSION_OUTCOME_NONE;
  mission_requests() = mission_requests_state{};
  mission_player_died = false;
  // The result screen runs the clean-up once it is done; without one it runs at once.
  g_flow.cleanup_due = true;
  mission_end_record record;
  record.mission = row->name;
  record.succeeded = succeeded;
  record.reward = row->reward;
  record.bonus_multiplier = row->bonus_multiplier;
  record.no_checkpoint = row->no_checkpoint;
  record.keep_fade = row->keep_fade;
  record.district = row->district;
  // The clean-up flag must be set before this request, as the clean-up returns at once without it.
  if (!script_ui_services_get().mission_complete_request(record)) mission_end_cleanup();
  return true;
}

void mission_end_cleanup() {
  if (!g_flow.cleanup_due) return;
  g_flow.cleanup_due = false;
  // The warp reads the handle that the next line resets, so it has to come first.
  warp_player();
  mission_end_warp_object = 0xffffffffu;
  mission_unique_data() = mission_unique_data_state{};
}

void mission_cancel() { mission_end(MISSION_OUTCOME_FAILURE); }

void mission_flow_update() {
  mission_record* row = mission_current();
  if (!row) return;
  // While the types load, nothing below runs: requests and a player's death wait until the start
  // is complete.
  if (g_flow.starting) {
    if (!spawn_types_ready()) return;
    start_complete(*row);
  }
  // A death fails the mission only when the scripts have raised no outcome, so a success already
  // heard survives it.
  if (mission_player_died && g_flow.outcome == MISSION_OUTCOME_NONE) g_flow.outcome = MISSION_OUTCOME_FAILURE;
  mission_requests_state& requests = mission_requests();
  // A draft start that returns false is tried again each frame until one succeeds.
  if (requests.draft_mode && !g_flow.draft_started) g_flow.draft_started = korrid_draft_mode_start();
  // The request is used up even when the row forbids checkpoints. Saving comes before the end
  // below, which would wipe the request.
  if (requests.checkpoint_save) {
    requests.checkpoint_save = false;
    if (!row->no_checkpoint) world_checkpoint(false, &world_main(), nullptr, true);
  }
  // A raised outcome outranks a plain end request: success and an end request in one frame end as
  // a success.
  if (g_flow.outcome != MISSION_OUTCOME_NONE) {
    mission_end(g_flow.outcome);
  } else if (requests.end) {
    mission_end(MISSION_OUTCOME_FAILURE);
  }
}

int mission_flow_outcome() { return g_flow.outcome; }
const char* mission_flow_failure_text() { return g_flow.failure_text; }
bool mission_flow_starting() { return g_flow.starting; }

void mission_flow_resume_saved() {
  mission_record* row = mission_current();
  // An occupied first slot means the flow already follows this mission, so a second call changes
  // nothing.
  if (!row || g_flow.listeners[0]) return;
  // The saved game brought the running index, the started bit and the groups of the row's list
  // (they are kept in saved games); the start group is not, and the checkpoint group takes its place.
  mission_flow_clear();
  // Set after the clear, which would wipe it; it makes the group choice below prefer the
  // checkpoint group.
  g_flow.from_checkpoint = true;
  activity_services_get().mission_started();
  spawn_types_lock(resource_of(*row));
  korrid_reinforcements_set_disabled(true);
  listeners_add();
  // Groups of a list are already active from the save, so they are only recorded for the end to
  // deactivate.
  if (row->start_mode == MISSION_START_GROUP_LIST) {
    for (int i = 0; i < row->group_count; ++i)
      if (script_group_is_active(row->group_list[i])) g_flow.groups[g_flow.group_count++] = row->group_list[i];
  } else {
    groups_activate(*row);
  }
  row->started |= MISSION_STARTED;
}

// Leaves the running index alone, which resuming relies on: it clears and then carries on with the
// running row. The listeners are removed before the reset, which would lose their pointers.
void mission_flow_clear() {
  listeners_remove();
  const mission_flow_figures figures = g_flow.figures;
  g_flow = flow_state{};
  g_flow.figures = figures;
}

const mission_flow_figures& mission_flow_figures_get() { return g_flow.figures; }
void mission_flow_figures_clear() { g_flow.figures = mission_flow_figures{}; }

namespace {

void mission_start_command() {
  const char* name = console_arg(0);
  if (console_current_mode() != console_mode::run || !name) {
    msg_set("%s", "Usage: mission_start NAME\nStarts the mission of missions.xtbl at once.\n");
    return;
  }
  // A refused start has already left its reason as the message.
  if (!mission_start_by_name(name, false)) return;
  msg_set("mission_start: %s, types %s\n", name, spawn_types_ready() ? "ready" : "loading");
}

void mission_end_command() {
  const char* word = console_arg(0);
  const bool success = word && std::strcmp(word, "success") == 0;
  if (console_current_mode() != console_mode::run || !word || (!success && std::strcmp(word, "failure") != 0)) {
    msg_set("%s", "Usage: mission_end success|failure\nEnds the running mission.\n");
    return;
  }
  // The name is copied before the end, after which there is no current mission to ask.
  const mission_record* row = mission_current();
  char name[MISSION_NAME_SIZE];
  str_ncopy(name, row ? row->name : "", sizeof name);
  if (!mission_end(success ? MISSION_OUTCOME_SUCCESS : MISSION_OUTCOME_FAILURE)) return;
  msg_set("mission_end: %s %s\n", name, success ? "succeeded" : "failed");
}

}  // namespace

// A command that already exists counts as registered, so calling this again succeeds.
bool mission_flow_console_register() {
  return (console_find("mission_start") ||
          console_command_create("mission_start", "mission_start NAME", 0, mission_start_command)) &&
         (console_find("mission_end") ||
          console_command_create("mission_end", "mission_end success|failure", 0, mission_end_command));
}
