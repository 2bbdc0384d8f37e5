/*
 * Holds the state behind the HUD's notices in one record, and the handbook in a second one, so
 * that clearing the HUD for a new world keeps the unlocked entries. Both message lists share the
 * same path: expired messages are dropped, the text is checked against those still listed, and an
 * entry is then taken and timed. Readers should ask for the count before the texts, because
 * counting also drops what has run out.
 */
#include "ui/hud_notices.h"

#include <strings.h>

#include "app/gameflow.h"
#include "app/mission_flow.h"
#include "app/missions.h"
#include "base/text.h"
#include "base/timestamp.h"
#include "base/wide_text.h"
#include "script/audio_services.h"

namespace {

struct hud_message {
  char16_t text[HUD_MESSAGE_TEXT_SIZE] = {};
  timestamp until;
  int32_t position = 0;
};

struct message_list {
  hud_message entries[HUD_MESSAGE_LIST_MAX];
  int count = 0;
};

struct handbook_entry {
  uint32_t entry = 0;
  int32_t number = -1;
  bool is_new = false;
};

struct hud_notices {
  message_list lists[2];  // primary, secondary
  char objective_text[HUD_OBJECTIVE_TEXT_SIZE] = {};
  hud_stamp_record stamp;
  hud_tool_tip_record tool_tip;
  int32_t hide_count = 0;
  hud_hostage_record hostages;
  hud_video_record video;
};
hud_notices g_hud;

struct handbook {
  handbook_entry entries[HANDBOOK_ENTRIES_MAX];
  int count = 0;
  int opened = 0;
};
handbook g_handbook;

// Drops the messages whose time is up, keeping the order of the rest.
void expire(message_list& list) {
  // Compacts in place: kept is at most i, so a copy cannot overwrite an entry that is still to be
  // read.
  int kept = 0;
  for (int i = 0; i < list.count; ++i)
    if (!timestamp_elapsed(list.entries[i].until)) list.entries[kept++] = list.entries[i];
  list.count = kept;
}

bool listed(const message_list& list, const char16_t* text) {
  for (int i = 0; i < list.count; ++i)
    if (wide_compare(list.entries[i].text, text) == 0) return true;
  return false;
}

// The entry a new message takes: a free one, else the one that ends first.
hud_message& free_entry(message_list& list) {
  if (list.count < HUD_MESSAGE_LIST_MAX) return list.entries[list.count++];
  // The new message reuses the slot of the one it replaces, so it takes over that place in the
  // order instead of going last. On a tie the lower index is given up.
  int first = 0;
  for (int i = 1; i < list.count; ++i)
    if (timestamp_time_left(list.entries[i].until) < timestamp_time_left(list.entries[first].until)) first = i;
  return list.entries[first];
}

bool show(message_list& list, const char16_t* text, float seconds, int32_t position) {
  // Expiring first lets a text be shown again once its earlier copy has run out, and frees slots
  // before a live message has to be given up.
  expire(list);
  if (!text || !*text || listed(list, text)) return false;
  hud_message& m = free_entry(list);
  wstring_copy_bounded(m.text, text, HUD_MESSAGE_TEXT_SIZE);
  m.position = position;
  // Any negative time takes the default, not just -1; a time of 0 is kept as 0. For example, 2.5
  // seconds becomes 2500 ms.
  const float shown = seconds < 0.0f ? HUD_MESSAGE_DEFAULT_SECONDS : seconds;
  timestamp_set(m.until, static_cast<int32_t>(shown * 1000.0f));
  return true;
}

void stamp_show(const char* title, const char* text, const char* icon, int32_t kind) {
  str_ncopy(g_hud.stamp.title, title, sizeof g_hud.stamp.title);
  // The title is copied, but text and icon are kept as pointers, so they must outlive the record;
  // the callers here pass string literals.
  g_hud.stamp.text = text;
  g_hud.stamp.icon = icon;
  g_hud.stamp.kind = kind;
  ++g_hud.stamp.shown;
  script_audio_services_get().interface_sound_play(HUD_STAMP_SOUND);
}

handbook_entry* handbook_find(uint32_t entry) {
  for (int i = 0; i < g_handbook.count; ++i)
    if (g_handbook.entries[i].entry == entry) return &g_handbook.entries[i];
  return nullptr;
}

}  // namespace

bool hud_notice_show(const char16_t* text, float seconds, int32_t position) {
  return show(g_hud.lists[0], text, seconds, position);
}

bool hud_notice_show_secondary(const char16_t* text, float seconds) { return show(g_hud.lists[1], text, seconds, 0); }

int hud_notices_count(bool secondary) {
  expire(g_hud.lists[secondary ? 1 : 0]);
  return g_hud.lists[secondary ? 1 : 0].count;
}

// Does not expire anything, so indices stay steady between two counts. The pointer leads into the
// list's own entry, whose text may change at the next show or count.
const char16_t* hud_notice_text(bool secondary, int index) {
  const message_list& list = g_hud.lists[secondary ? 1 : 0];
  return index >= 0 && index < list.count ? list.entries[index].text : nullptr;
}

void hud_objective_text_set(const char* text) {
  str_ncopy(g_hud.objective_text, text ? text : "", sizeof g_hud.objective_text);
}
const char* hud_objective_text() { return g_hud.objective_text; }

const hud_stamp_record& hud_stamp() { return g_hud.stamp; }

void hud_objective_complete_show() { stamp_show("HM_MAP_OBJECTIVE", "MISS_COMPLETE_MALE", "ui_map_icon_objective", 0); }

void hud_building_destroyed_show(const char* name, int32_t kind) {
  const mission_record* mission = mission_current();
  // Without a current mission this is false and the icon is shown; the name is compared without
  // regard to case.
  const bool tutorial = mission && strcasecmp(mission->name, "Tutorial") == 0;
  stamp_show(name && *name ? name : "MISS_DEFAULT_BUILDING_NAME", "MISS_DESTROYED",
             tutorial ? "" : "ui_map_icon_pmedium", kind);
}

const hud_tool_tip_record& hud_tool_tip_last() { return g_hud.tool_tip; }

void hud_tool_tip_show(uint32_t checksum, int32_t delay_ms) {
  g_hud.tool_tip.checksum = checksum;
  g_hud.tool_tip.delay_ms = delay_ms;
  ++g_hud.tool_tip.shown;
}

void handbook_unlock(uint32_t entry) {
  if (game_is_multiplayer() || game_is_party_mode() || mission_flow.resume_mission != -1) return;
  if (handbook_find(entry) || g_handbook.count >= HANDBOOK_ENTRIES_MAX) return;
  handbook_entry& e = g_handbook.entries[g_handbook.count];
  e.entry = entry;
  // The number is also the entry's index: the first unlock gets 0, the next 1. Entries are not
  // removed singly, so the numbers have no gaps.
  e.number = g_handbook.count++;
  e.is_new = true;
}

int32_t handbook_unlock_number(uint32_t entry) {
  const handbook_entry* e = handbook_find(entry);
  return e ? e->number : -1;
}

bool handbook_entry_new(uint32_t entry) {
  const handbook_entry* e = handbook_find(entry);
  return e && e->is_new;
}

void handbook_open() { ++g_handbook.opened; }
int handbook_opened() { return g_handbook.opened; }

// Hides nest: after two hides, one show still leaves the HUD hidden. A surplus show at 0 is
// ignored, so it cannot cancel a later hide.
void hud_hide(bool hide) {
  if (hide)
    ++g_hud.hide_count;
  else if (g_hud.hide_count > 0)
    --g_hud.hide_count;
}
int32_t hud_hide_count() { return g_hud.hide_count; }
bool hud_hidden() { return g_hud.hide_count > 0; }

const hud_hostage_record& hud_hostage_icons() { return g_hud.hostages; }

void hud_hostage_icons_set(int32_t count, const object_handle* handles) {
  // Starting from a fresh record keeps handles of an earlier, longer list from lingering. The
  // count may exceed the stored handles: 5 is kept as 5 with the first three handles, and a null
  // list leaves them all at none.
  g_hud.hostages = hud_hostage_record{};
  g_hud.hostages.count = count < 0 ? 0 : count;
  for (int32_t i = 0; handles && i < HUD_HOSTAGE_ICONS && i < g_hud.hostages.count; ++i)
    g_hud.hostages.handles[i] = handles[i];
}

const hud_video_record& hud_video() { return g_hud.video; }

// Leaves the credits flag untouched, so a value set earlier carries over to the next video until
// it is set again or the notices are cleared.
void hud_video_play(const char* name, object_handle warp) {
  str_ncopy(g_hud.video.name, name ? name : "", sizeof g_hud.video.name);
  g_hud.video.warp = warp;
  ++g_hud.video.played;
}

void hud_video_credits_set(bool credits) { g_hud.video.credits = credits; }

// Also drops the hide count to 0, so the HUD is visible afterwards however many hides were
// pending.
void hud_notices_clear() { g_hud = hud_notices{}; }

void handbook_clear() { g_handbook = handbook{}; }
