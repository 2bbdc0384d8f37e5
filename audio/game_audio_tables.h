#pragma once
// The game audio table "game_audio.xtbl": the foleys of the interface and game events by a fixed
// kind number, the 2D and 3D counterparts of foleys, the low-health filter's settings and the radio
// distance.
//
// The table's layout: Table / NewEntity holds "Clear_or_Radio_distance" (1..20),
// "Low_Health_Settings" ("Adjustment_Below_Health" and "Adjustment_Above_Health" in percent, 10..90;
// "Max_Low_Pass" 0..1; "Min_Vol_Level" in percent, 10..100; "Fade_Rate" 0.01..100; "Categories" /
// "Category", at most 10) and "Crossover" / "two_d_three_d" / "Entry" ("Two", "Three"); the groups
// of "UI_Sounds" (inside NewEntity or beside it) name a foley per kind. A value out of its range is
// clamped into it.

#include <cstdint>

#include "audio/audiolib/audiolib_types.h"

class mempool_base;
struct xml_node;

constexpr int GAME_AUDIO_SOUND_KINDS = 130;
constexpr int GAME_AUDIO_FILTER_CATEGORIES = 10;

struct game_audio_low_health {
  float below = 0.65f;  // the health fraction under which the filter engages
  float above = 0.0f;   // the fraction at which it is strongest
  float max_low_pass = 0.4f;
  float min_volume = 0.2f;
  float fade_rate = 0.05f;  // how much of a rise of the health the filter follows each frame
  int category_count = 0;
  int categories[GAME_AUDIO_FILTER_CATEGORIES] = {};
};

struct game_audio_crossover {
  foley_id two_d = -1;
  foley_id three_d = -1;
};

struct game_audio_table {
  foley_id sounds[GAME_AUDIO_SOUND_KINDS] = {};  // 0: the file names none; -1: its name is unknown
  float radio_distance = 4.0f;
  game_audio_low_health low_health;
  game_audio_crossover* crossovers = nullptr;  // from the reader's pool
  int crossover_count = 0;
};

// How the reader resolves names: a foley's id (-1 when unknown) and a category's index (-1).
struct game_audio_names {
  int (*foley)(const char* name) = nullptr;
  int (*category)(const char* name) = nullptr;  // null: categories are not looked up
};

// The kind's group in "UI_Sounds" and its element name; null beyond the kinds.
const char* game_audio_kind_group(int kind);
const char* game_audio_kind_name(int kind);

// Reads a parsed table into `out` (the crossovers from `pool`; with a null pool they are counted
// only). Each unknown foley name is said once per read (a debug line: "can't be found") and leaves
// its kinds or crossover out. False with a reason when a number does not parse or the crossovers do
// not fit the pool.
bool game_audio_table_read(const xml_node* table, const char* label, const game_audio_names& names, mempool_base* pool,
                           game_audio_table* out);
// The reader's check for `zvktool xtbl check` (table_check_fn), over the audio services' foley
// look-up (which the data tool points at the checked folder's foley data).
bool game_audio_table_check(const xml_node* table, const char* label);
