/*
 * Holds the live activity_hooks table, starting from answers that decline or only count, and the
 * record of what was asked of them. Activity, interface and map requests go through the services
 * tables instead; activity_hooks_stand_ins pairs those slots with the recorders here, which write
 * into the same g_record. State is file-wide: the record, the unlocked handbook entries and the
 * marked objects. activity_hooks_reset puts all of it back, so hooks installed earlier are
 * replaced and have to be installed again afterwards.
 */
#include "world/level_objects/activity_hooks.h"

#include <cstdio>
#include <cstring>

#include "app/mission_flow.h"
#include "base/hook_table.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "world/level_objects/activity_stand_ins.h"
#include "world/world.h"

namespace {

activity_hooks_record g_record;

constexpr int HANDBOOK_ENTRIES = 256;
// Indexed by handbook id; an entry goes from false to true once and back only in
// activity_hooks_reset.
bool g_unlocked[HANDBOOK_ENTRIES] = {};
constexpr int MARKED_MAX = 64;
object_handle g_marked[MARKED_MAX];
int g_marked_count = 0;
// The defaults until the game installs the effects': markers and lights are counted, none is made.
object_handle count_marker(int32_t, const vector3&, const matrix33&, object_handle) {
  // Counts requests, not live markers. Because the answer is OBJECT_HANDLE_NONE, a node's marker
  // field stays empty, so calling area_defense_node_create_marker twice on one node adds 2 here.
  ++g_record.markers_made;
  return OBJECT_HANDLE_NONE;
}
void count_stop(object_handle) { ++g_record.markers_stopped; }
object_handle no_light(object_handle, const char*, const char*) { return OBJECT_HANDLE_NONE; }
// The defaults until the game installs the characters' and the vehicles' answers: no player, no
// pick-up and no car.
bool no_player(activity_player_view*) { return false; }
bool no_pick_up(object_handle, object_handle) { return false; }
int32_t unarmed(object_handle) { return 0; }
void no_arm(object_handle) {}
// Until the game installs the districts' liberated flag none is freed.
bool not_freed(const vector3&) { return false; }

// Filled by position, so the order must follow the struct's fields. effect_stop and car_arm have
// the same signature; exchanging count_stop and no_arm would still compile.
constexpr activity_hooks DEFAULT_HOOKS = {count_marker, count_stop, no_light, no_player,
                                          no_pick_up,   unarmed,    no_arm,   not_freed};
activity_hooks g_hooks = DEFAULT_HOOKS;

// Appends to a list that keeps the latest ACTIVITY_RECORD_TEXTS rows. With 16 held, rows 1 to 15
// move down to 0 to 14, the count drops to 15, the new text takes row 15 and the count is 16
// again. Texts over 63 characters are cut, and null is stored as an empty text.
void push(char (*texts)[64], int* count, const char* text) {
  if (*count == ACTIVITY_RECORD_TEXTS) {
    memmove(texts[0], texts[1], sizeof texts[0] * (ACTIVITY_RECORD_TEXTS - 1));
    --*count;
  }
  snprintf(texts[*count], sizeof texts[0], "%s", text ? text : "");
  ++*count;
}

// MINIMAL: the activities subsystem: the activities' registry and tables, stood in by the tables of
// activity_stand_ins.h; the delivery registrations are counted.
int32_t stand_in_activity(const char* name) { return activity_stand_in_find(name); }

const activity_record* stand_in_record(int32_t table, const char* name) {
  return activity_stand_in_record(table, name);
}

// A net figure: two registrations and one removal leave 1.
void count_delivery(object_handle, bool on) { g_record.delivery_registered += on ? 1 : -1; }

// Answers true only when this call did the unlocking; an id outside 0 to 255 or one already
// unlocked answers false.
bool unlock_entry(int32_t id) {
  if (id < 0 || id >= HANDBOOK_ENTRIES || g_unlocked[id]) return false;
  g_unlocked[id] = true;
  return true;
}

void count_handbook() { ++g_record.handbook_requests; }

// MINIMAL: the map subsystem: the map's icons and the minimap; icons are counted, and every object
// joins the marked set once.
void count_icon(object_handle, int32_t) { ++g_record.map_icons_added; }

bool mark_once(object_handle h) {
  for (int i = 0; i < g_marked_count; ++i)
    if (g_marked[i] == h) return false;
  if (g_marked_count < MARKED_MAX) g_marked[g_marked_count++] = h;
  return true;
}

void count_icon_removal(object_handle) { ++g_record.map_icons_removed; }

void record_message(const char* text, float) { activity_record_message(text); }

void record_tool_tip(const char* name) { activity_record_tool_tip(name); }

}  // namespace

HOOK_TABLE_DEFINE(activity_hooks, g_hooks, DEFAULT_HOOKS);

activity_hooks& activity_hooks_get() { return g_hooks; }
void activity_hooks_reset() {
  activity_hooks_stand_ins(true);
  g_hooks = DEFAULT_HOOKS;
  g_record = activity_hooks_record{};
  for (bool& u : g_unlocked) u = false;
  // Dropping the count is enough, since mark_once looks only at handles below it.
  g_marked_count = 0;
}
activity_hooks_record& activity_hooks_record_get() { return g_record; }

object_handle activity_marker_create(int32_t kind, const vector3& position, const matrix33& orientation,
                                     object_handle parent) {
  const object_handle made = g_hooks.marker_create(kind, position, orientation, parent);
  // The flag can be set only on a live object, so a refused marker passes through as the handle it
  // came with.
  if (object* marker = object_from_handle(made)) marker->flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
  return made;
}

void activity_record_message(const char* text) { push(g_record.messages, &g_record.message_count, text); }

void activity_record_tool_tip(const char* name) {
  // Same shifting as push, written out because these rows are 32 bytes and push takes rows of 64;
  // a name keeps at most 31 characters.
  if (g_record.tool_tip_count == ACTIVITY_RECORD_TEXTS) {
    memmove(g_record.tool_tips[0], g_record.tool_tips[1], sizeof g_record.tool_tips[0] * (ACTIVITY_RECORD_TEXTS - 1));
    --g_record.tool_tip_count;
  }
  snprintf(g_record.tool_tips[g_record.tool_tip_count++], sizeof g_record.tool_tips[0], "%s", name ? name : "");
}

void activity_hooks_stand_ins(bool reset) {
  HOOK_STAND_IN(interface_services, secondary_message, record_message, reset);
  HOOK_STAND_IN(interface_services, activity_tool_tip, record_tool_tip, reset);
  HOOK_STAND_IN(interface_services, activity_map_icon_remove, count_icon_removal, reset);
  HOOK_STAND_IN(activity_services, activity_find, stand_in_activity, reset);
  HOOK_STAND_IN(activity_services, record_find, stand_in_record, reset);
  HOOK_STAND_IN(activity_services, delivery_register, count_delivery, reset);
  HOOK_STAND_IN(interface_services, handbook_unlock, unlock_entry, reset);
  HOOK_STAND_IN(interface_services, handbook_request, count_handbook, reset);
  HOOK_STAND_IN(interface_services, activity_map_icon_add, count_icon, reset);
  HOOK_STAND_IN(interface_services, minimap_mark, mark_once, reset);
}
