#include "world/level_objects/level_area_hooks.h"

#include "base/hook_table.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"

namespace {

level_area_record g_record;

// The defaults until the game installs the population, the characters and the AI: nobody is an
// ambient pedestrian, nobody knows an enemy (added targets are counted) and follow orders are kept
// in a small table of groups.
int no_ambient_humans(level_area_human*, int) { return 0; }
void no_npc_removal(object_handle, int) {}
bool no_character(object_handle, level_area_character*) { return false; }
// Characters keep no ambusher flag (nothing reads one); the mark is dropped.
void no_ambusher(object_handle) {}
// Without the characters every pair of teams is neutral; the game installs the attitude table.
int neutral(int, int) { return 2; }
bool no_vehicle(object_handle, level_area_vehicle*) { return false; }
// Without the vehicles (the level objects on their own) every vehicle may be entered and none
// is removed; the game installs the vehicles' entry test and removal.
bool can_enter(object_handle) { return true; }
void no_vehicle_removal(object_handle, int) {}
object_handle no_vehicle_made(const char*, const vector3&, const matrix33&) { return OBJECT_HANDLE_NONE; }
bool knows_nothing(object_handle, object_handle) { return false; }
void count_known_target(object_handle, object_handle) { ++g_record.known_targets; }

// The follow orders' table of groups (the lead and the squads that follow it), ids from 1.
constexpr int GROUPS = 16, GROUP_MEMBERS = 12;
struct order_group {
  int32_t id = -1;
  object_handle lead = OBJECT_HANDLE_NONE;
  object_handle squads[GROUP_MEMBERS] = {};
  int count = 0;
};
order_group g_groups[GROUPS];
int32_t g_next_order = 1;

order_group* group_of(int32_t id) {
  if (id < 0) return nullptr;
  for (order_group& g : g_groups)
    if (g.id == id) return &g;
  return nullptr;
}

int32_t record_follow(object_handle squad, object_handle lead, int32_t group) {
  ++g_record.follow_orders;
  g_record.last_follow_squad = squad;
  g_record.last_follow_lead = lead;
  const int32_t id = g_next_order++;
  order_group* g = group_of(group);
  if (!g) {
    for (order_group& free : g_groups)
      if (free.id < 0) {
        g = &free;
        break;
      }
    if (!g) return -1;
    *g = order_group{};
    g->id = id;
    g->lead = lead;
  }
  if (g->count < GROUP_MEMBERS) g->squads[g->count++] = squad;
  return id;
}

object_handle group_leader(int32_t id) {
  const order_group* g = group_of(id);
  return g ? g->lead : OBJECT_HANDLE_NONE;
}

bool group_contains(int32_t id, object_handle squad) {
  const order_group* g = group_of(id);
  if (!g) return false;
  for (int i = 0; i < g->count; ++i)
    if (g->squads[i] == squad) return true;
  return false;
}

void group_release(int32_t id) {
  if (order_group* g = group_of(id)) *g = order_group{};
}

// Without the population every reservation group has room and a release changes nothing.
int room_left(int, int) { return 1; }
bool make_room(int, int) { return true; }
void release_nothing(int, int) {}

constexpr level_area_hooks DEFAULT_HOOKS = {
    no_ambient_humans,  no_npc_removal,  no_character,  no_ambusher,        neutral,       no_vehicle,   can_enter,
    no_vehicle_removal, no_vehicle_made, knows_nothing, count_known_target, record_follow, group_leader, group_contains,
    group_release,      room_left,       make_room,     release_nothing};
level_area_hooks g_hooks = DEFAULT_HOOKS;

void count_arrival(object_handle) { ++g_record.convoys_arrived; }

void count_member_left(object_handle, object_handle) { ++g_record.members_left; }

// MINIMAL: the audio subsystem: the voice lines; the line is counted as started.
bool count_voice(object_handle, int, const vector3&) {
  ++g_record.voice_lines;
  return true;
}

// MINIMAL: the map subsystem: the map's icons; removals are counted.
void count_icon_removal(object_handle) { ++g_record.map_icons_removed; }

}  // namespace

HOOK_TABLE_DEFINE(level_area_hooks, g_hooks, DEFAULT_HOOKS);

level_area_hooks& level_area_hooks_get() { return g_hooks; }
void level_area_hooks_reset() {
  level_area_hooks_stand_ins(true);
  g_hooks = DEFAULT_HOOKS;
  g_record = level_area_record{};
  for (order_group& g : g_groups) g = order_group{};
  g_next_order = 1;
}
level_area_record& level_area_record_get() { return g_record; }

void level_area_hooks_stand_ins(bool reset) {
  HOOK_STAND_IN(interface_services, area_map_icon_remove, count_icon_removal, reset);
  HOOK_STAND_IN(activity_services, convoy_arrived, count_arrival, reset);
  HOOK_STAND_IN(activity_services, convoy_member_left, count_member_left, reset);
  HOOK_STAND_IN(audio_services, voice_line_play, count_voice, reset);
}
