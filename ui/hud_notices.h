#pragma once
// What the HUD shows for the mission scripts: the primary and secondary (centre) message lists,
// the current objective's line, the stamps (an objective completed, a building destroyed), the
// tool tip asked for, the handbook's unlocked entries, the HUD's hide count, the hostage icons and
// the full-screen video asked for.

#include <cstdint>

#include "base/object_handle.h"

// MINIMAL: the HUD subsystem: the HUD's elements are these records; hud_core_draw draws the
// objective line and the secondary messages as plain text, the primary messages, stamps, tool tips,
// hostage icons and the handbook screen are kept and not drawn.

constexpr int HUD_MESSAGE_LIST_MAX = 8;
constexpr int HUD_MESSAGE_TEXT_SIZE = 128;
constexpr int HUD_OBJECTIVE_TEXT_SIZE = 64;
// A message shown for -1 seconds stays this long.
constexpr float HUD_MESSAGE_DEFAULT_SECONDS = 3.0f;
constexpr int HUD_HOSTAGE_ICONS = 3;
constexpr int HANDBOOK_ENTRIES_MAX = 64;
constexpr int HUD_VIDEO_NAME_SIZE = 64;
// The interface sound the stamps play (the mission sounds' text hit).
constexpr int HUD_STAMP_SOUND = 85;

// A message on the primary list at a position, or on the secondary list, for a time (-1: the
// default 3 s). False, and nothing listed, for a null or empty text or one listed already; a full
// list gives up the message that ends first.
bool hud_notice_show(const char16_t* text, float seconds, int32_t position);
bool hud_notice_show_secondary(const char16_t* text, float seconds);
// The messages of a list that have not yet expired, in the order shown; null past the last.
int hud_notices_count(bool secondary);
const char16_t* hud_notice_text(bool secondary, int index);

// The objective line: the text is cut to 63 characters; null is the empty text.
void hud_objective_text_set(const char* text);
const char* hud_objective_text();

// The last stamp shown: its title and text ids, its icon ("" none) and how many were shown.
struct hud_stamp_record {
  char title[HUD_MESSAGE_TEXT_SIZE] = {};
  const char* text = "";
  const char* icon = "";
  int32_t kind = 0;
  int shown = 0;
};
const hud_stamp_record& hud_stamp();
// The completed-objective stamp: "HM_MAP_OBJECTIVE", "MISS_COMPLETE_MALE", "ui_map_icon_objective".
void hud_objective_complete_show();
// The building-destroyed stamp: the name text (empty or null: "MISS_DEFAULT_BUILDING_NAME"),
// "MISS_DESTROYED", the icon "ui_map_icon_pmedium" except during the mission "Tutorial".
void hud_building_destroyed_show(const char* name, int32_t kind);

// The tool tip asked for last: its name's checksum, its delay and how many were asked for.
struct hud_tool_tip_record {
  uint32_t checksum = 0;
  int32_t delay_ms = 0;
  int shown = 0;
};
const hud_tool_tip_record& hud_tool_tip_last();
void hud_tool_tip_show(uint32_t checksum, int32_t delay_ms);

// The handbook: an entry (name_crc of its name) unlocked outside multiplayer, outside the party
// mode and while no mission is to be resumed gets the next unlock number and is marked new; an
// entry unlocked already keeps its number. Its number, -1 while locked; whether it is new.
void handbook_unlock(uint32_t entry);
int32_t handbook_unlock_number(uint32_t entry);
bool handbook_entry_new(uint32_t entry);
void handbook_open();
int handbook_opened();
// Every entry locked again (a new profile, a test).
void handbook_clear();

// The HUD's hide count: true adds one, false takes one while above 0. Hidden while above 0.
void hud_hide(bool hide);
int32_t hud_hide_count();
bool hud_hidden();

// The hostage icons: the count of list entries and the first three handles (-1 none).
struct hud_hostage_record {
  int32_t count = 0;
  object_handle handles[HUD_HOSTAGE_ICONS] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
};
const hud_hostage_record& hud_hostage_icons();
void hud_hostage_icons_set(int32_t count, const object_handle* handles);

// The full-screen video asked for last, the object the player is warped to after it, how many were
// asked for, and whether the credits follow.
struct hud_video_record {
  char name[HUD_VIDEO_NAME_SIZE] = {};
  object_handle warp = OBJECT_HANDLE_NONE;
  int played = 0;
  bool credits = false;
};
const hud_video_record& hud_video();
void hud_video_play(const char* name, object_handle warp);
void hud_video_credits_set(bool credits);

// Everything back to nothing shown (a new world, a test).
void hud_notices_clear();
