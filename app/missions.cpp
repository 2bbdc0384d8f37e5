/*
 * Stores the mission table in a fixed array and answers queries on it, next to the requests,
 * unique data and flags that belong to the running mission. Which mission runs is not kept here:
 * mission_current looks up mission_flow.running_mission on each call, and -1 or an index outside
 * the table gives null. Row pointers point into the array, so replacing the table changes what
 * they show.
 */
#include "app/missions.h"

#include <strings.h>

#include "app/mission_flow.h"
#include "base/message.h"
#include "base/text.h"

namespace {

mission_record g_missions[MISSIONS_MAX];
int g_mission_count = 0;
mission_requests_state g_requests;
mission_unique_data_state g_unique;

}  // namespace

void (*mission_unlock_listener)() = nullptr;
bool mission_story_complete = false;
bool mission_unlock_all = false;
uint32_t mission_end_warp_object = 0xffffffffu;
bool mission_dialogue_disabled = false;
int32_t mission_game_pause_count = 0;
bool mission_kiosks_shut_down = false;
bool mission_player_died = false;

int mission_add(const char* name, uint8_t flags) {
  if (!name || !*name) {
    msg_set("missions: a mission needs a name");
    return -1;
  }
  int index = mission_index_from_name(name);
  if (index < 0) {
    if (g_mission_count >= MISSIONS_MAX) {
      msg_set("missions: the table holds %d missions", MISSIONS_MAX);
      return -1;
    }
    index = g_mission_count++;
    // missions_clear only zeroes the count, so the slot may still hold an old row.
    g_missions[index] = mission_record{};
    str_ncopy(g_missions[index].name, name, sizeof g_missions[index].name);
  }
  // Overwrites the flags rather than merging them: adding an existing name with 0 also drops its
  // completed and unlocked bits, while its other fields stay.
  g_missions[index].flags = flags;
  return index;
}

void missions_clear() {
  g_mission_count = 0;
  mission_story_complete = false;
  mission_unlock_all = false;
  mission_flow.running_mission = -1;
  mission_runtime_reset();
}

void missions_replace(const mission_record* rows, int count) {
  missions_clear();
  // Null rows leave the table empty, and a count of 40 keeps the first 32.
  for (int i = 0; rows && i < count && i < MISSIONS_MAX; ++i) g_missions[i] = rows[i];
  g_mission_count = rows ? (count < MISSIONS_MAX ? count : MISSIONS_MAX) : 0;
}

int mission_count() { return g_mission_count; }

mission_record* mission_at(int index) { return index >= 0 && index < g_mission_count ? &g_missions[index] : nullptr; }

int mission_index_from_name(const char* name) {
  for (int i = 0; name && i < g_mission_count; ++i)
    if (strcasecmp(g_missions[i].name, name) == 0) return i;
  return -1;
}

mission_record* mission_from_name(const char* name) { return mission_at(mission_index_from_name(name)); }

bool mission_is_completed(int index) {
  const mission_record* m = mission_at(index);
  return m && (m->flags & MISSION_FLAG_DONE);
}

int missions_completed_count() {
  int count = 0;
  for (int i = 0; i < g_mission_count; ++i) count += (g_missions[i].flags & MISSION_FLAG_DONE) ? 1 : 0;
  return count;
}

void mission_unlock(int index) {
  mission_record* m = mission_at(index);
  if (!m) return;
  m->flags |= MISSION_FLAG_UNLOCKED;
  // Called even when the mission was already unlocked, so a listener must cope with repeats.
  if (mission_unlock_listener) mission_unlock_listener();
}

bool missions_campaign_completed() {
  int with_node = 0;
  for (int i = 0; i < g_mission_count; ++i) {
    // Rows without a start node are ignored: two finished rows with nodes and one unfinished row
    // without still count as complete.
    if (g_missions[i].start_node == 0xffffffffu) continue;
    if (!(g_missions[i].flags & MISSION_FLAG_DONE)) return false;
    ++with_node;
  }
  return with_node > 0;
}

mission_record* mission_current() { return mission_at(mission_flow.running_mission); }

int32_t current_mission_flags() {
  const mission_record* m = mission_current();
  return m ? m->flags_word : 0;
}

bool mission_current_is_started() {
  const mission_record* m = mission_current();
  return m && (m->started & MISSION_STARTED);
}

campaign_state_info campaign_state() {
  campaign_state_info state;
  // True from selection on, before the mission has passed its start; mission_current_is_started
  // tells the two apart.
  state.mission_running = mission_flow.running_mission != -1;
  return state;
}

mission_requests_state& mission_requests() { return g_requests; }

mission_unique_data_state& mission_unique_data() { return g_unique; }

void mission_unique_data_clear() {
  if (mission_flow.running_mission == -1) return;
  g_unique = mission_unique_data_state{};
}

void mission_runtime_reset() {
  g_requests = mission_requests_state{};
  // Assigned directly because mission_unique_data_clear does nothing when no mission is selected,
  // and mission_state_on_world_load and missions_clear deselect it before calling here.
  g_unique = mission_unique_data_state{};
  mission_end_warp_object = 0xffffffffu;
  mission_dialogue_disabled = false;
  mission_game_pause_count = 0;
  mission_kiosks_shut_down = false;
  mission_player_died = false;
  // The running index is left alone, so a mission still selected now reads as not started.
  for (int i = 0; i < g_mission_count; ++i) g_missions[i].started = 0;
}
