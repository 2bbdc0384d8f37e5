#pragma once
// The music tables. A ".mtbl" table holds one score: musical clips (each a foley of the audio data)
// grouped by the music's intensity states, with the rules of what may follow what. It is read into
// one block of the caller's pool, sized from the counts of its elements before anything is kept, so a
// refused table costs no memory. "zvk_music.xtbl" names the scores the library opens at its start.
//
// A state code is one byte: the high nibble is the level the music comes from, the low nibble the
// level it goes to; equal nibbles are a steady state. Levels: 1 silence, 2 ambience, 4 light combat,
// 5 its lull, 6 heavy combat, 7 its lull. A lull plays from its base level's state record.
//
// The ".mtbl" layout (element names in any case; docs/formats.md, "Music tables"): Table / MUSIC /
// SCORE with "NAME" (required), "FIRST_STATE" (a state name), "CLIP" and "STATE" elements. A CLIP:
// "NAME" and "STATE" (required), "CUE_NAME" (its foley), "TEMPO" and "INTEGRAL_BEATS" (1..255;
// 120 and 4 by default), "LULL_NAME" (clip references), "LOOP" ("MIN" or "MIN:MAX"), "WEIGHTED"
// ("WEIGHT:CLIP") and "ALWAYS" (a clip). A STATE: "NAME" (required), "FIRST_CLIP" (clip
// references), "TRANSITION" ("FROM", a state name, required; "CLIP" references), "TRANSITION_CLIP"
// ("FROM_CLIP" required; "CLIP" references) and one "EXIT_TRACKS" of "WEIGHTED" entries. A clip
// reference is a clip's name, optionally after a prefix and a colon ("score:MUS_X"); names are
// matched by their CRC, and one that names no clip stays empty (a lull list drops it).

#include <cstddef>
#include <cstdint>

#include "audio/audiolib/audiolib_types.h"

class mempool_base;
struct table_problems;
struct xml_node;

// The state codes the tables name.
constexpr uint8_t MUSIC_UNKNOWN = 0x00;
constexpr uint8_t MUSIC_CODE_SILENCE = 0x11;
constexpr uint8_t MUSIC_CODE_AMBIENCE = 0x22;
constexpr uint8_t MUSIC_COMBAT_LIGHT = 0x44;
constexpr uint8_t MUSIC_COMBAT_LIGHT_LULL = 0x55;
constexpr uint8_t MUSIC_COMBAT_HEAVY = 0x66;
constexpr uint8_t MUSIC_COMBAT_HEAVY_LULL = 0x77;

constexpr int MUSIC_SCORE_NAME_SIZE = 64;
// The scores "zvk_music.xtbl" may name (the library's music instances).
constexpr int MUSIC_TABLES_MAX = 20;
constexpr int MUSIC_FADING_SLOTS = 4;
constexpr uint8_t MUSIC_DEFAULT_TEMPO = 120;
constexpr uint8_t MUSIC_DEFAULT_BEATS = 4;
constexpr uint16_t MUSIC_ALWAYS_WEIGHT = 10;

// Load codes besides 0.
constexpr int MUSIC_TABLE_NO_MEMORY = -2;
constexpr int MUSIC_TABLE_REFUSED = -5;  // a required element is missing or a value does not read

// The code of a state name: the last row of the name list (from "COMBAT_HEAVY_LULL_TO_COMBAT_HEAVY"
// back to "UNKNOWN") whose name occurs anywhere in the text, case-sensitive; 0 for none or null.
int music_state_code(const char* name);
// The name of a listed code; null for another.
const char* music_state_name(int code);
// The steady code of the state record a code plays from: its high nibble, a lull read as its base
// level (7 as 6, 5 as 4).
int music_state_record_code(int code);

struct music_clip;

enum music_rule_kind : uint8_t { MUSIC_RULE_LOOP, MUSIC_RULE_WEIGHTED };

// A follow rule of a clip, or an exit track of a state.
struct music_clip_rule {
  uint8_t kind = MUSIC_RULE_WEIGHTED;
  uint16_t value = 0;   // LOOP: the most repeats; else the effective weight
  uint16_t weight = 0;  // LOOP: the fewest repeats; else the configured weight
  uint16_t counter = 0;
  music_clip* target = nullptr;  // none for LOOP
};

struct music_clip {
  uint32_t name_crc = 0;
  foley_id foley = -1;  // CUE_NAME's foley, replaced by the foley named like the clip
  uint8_t state = 0;
  music_clip** lulls = nullptr;
  uint8_t lull_count = 0;
  music_clip* lull_parent = nullptr;
  music_clip_rule* rules = nullptr;
  uint8_t rule_count = 0;
  uint32_t total_weight = 0;
  uint8_t tempo = MUSIC_DEFAULT_TEMPO;
  uint8_t integral_beats = MUSIC_DEFAULT_BEATS;
  uint8_t repeat_count = 0;
  uint8_t last_rule = 0xff;
  uint8_t handover_mark = 0;
};

enum music_transition_kind : uint8_t { MUSIC_TRANSITION_STATE, MUSIC_TRANSITION_CLIP };

struct music_transition {
  uint8_t owner = 0;  // the state's code
  uint8_t kind = MUSIC_TRANSITION_STATE;
  music_clip* from_clip = nullptr;  // TRANSITION_CLIP
  uint8_t from_state = 0;           // TRANSITION
  uint8_t clip_count = 0;
  music_clip** clips = nullptr;
};

struct music_state {
  uint8_t code = 0;
  uint8_t first_count = 0;
  bool* played = nullptr;
  music_clip** first_clips = nullptr;
  uint8_t exit_code = 0;  // the state's code when it has EXIT_TRACKS
  uint8_t exit_count = 0;
  music_clip_rule* exits = nullptr;
  uint8_t transition_count = 0;
  music_transition* transitions = nullptr;
};

struct music_score {
  uint32_t name_crc = 0;
  uint8_t first_state = MUSIC_CODE_SILENCE;
  music_state* states = nullptr;  // record 0 is SILENCE, then one per STATE element
  uint8_t state_count = 0;
  music_clip* clips = nullptr;
  uint16_t clip_count = 0;
  // While it plays: the state, the clip heard and its instance, the one prepared to follow, and
  // the instances fading out (0 free).
  uint8_t state = 0;
  music_clip* current = nullptr;
  foley_instance_handle current_handle = -1;
  music_clip* next = nullptr;
  foley_instance_handle next_handle = -1;
  foley_instance_handle fading[MUSIC_FADING_SLOTS] = {};
};

// The state record a code plays from (music_state_record_code), or null.
music_state* music_score_state(const music_score& score, int code);
// The clip of a name's CRC, or null.
music_clip* music_score_clip(const music_score& score, uint32_t name_crc);

// The foley id of a name, -1 when none.
using music_foley_find_fn = int (*)(const char* name);

// Reads the parsed table's score into one block of `pool` (`label` names the file in messages): 0
// with *out set; -5 when the MUSIC, SCORE or a required element is missing or a value does not read,
// naming the file, the element and its line; -2 when the pool cannot hold the block. A name that
// names no clip is noted in `problems` (may be null), a foley that can't be found is said.
int music_score_read(const xml_node* table, const char* label, mempool_base* pool, music_foley_find_fn find,
                     table_problems* problems, music_score** out);
// The reader's check for `zvktool xtbl check` (table_check_fn): the score read into a scratch pool
// with the audio services' foley names; a name that names no clip refuses it.
bool music_score_check(const xml_node* table, const char* label);

// The score names of "zvk_music.xtbl": each "MUSIC" element's "NAME" with ".mtbl" appended, in file
// order, into at most `capacity` names; the count. An element without a name, or one too long for
// a name, is skipped and said.
int music_table_names_read(const xml_node* table, const char* label, char (*names)[MUSIC_SCORE_NAME_SIZE],
                           int capacity);
