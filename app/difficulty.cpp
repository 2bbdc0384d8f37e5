/*
 * Keeps one table of multipliers, a row per item and a column per level, and answers lookups with
 * the column of the level in force. The table reader fills it through the gameplay-table registry,
 * and the settings functions store and restore the level and the custom column. All of it lives in
 * one state object, which also holds the requested and the forced level. The table has to be read
 * before saved settings are loaded, because reading it rewrites the custom column.
 */
#include "app/difficulty.h"

#include <strings.h>

#include <cstring>

#include "app/gameflow.h"
#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/xtbl.h"

namespace {

// The position is the level number and the index into a row of values; the custom level has no
// column in the file.
constexpr const char* COLUMNS[DIFFICULTY_CUSTOM] = {"Easy", "Medium", "Hard", "Insane"};
constexpr int DEFAULT_LEVEL = 1;

struct difficulty_state {
  char names[DIFFICULTY_ITEM_COUNT][DIFFICULTY_NAME_SIZE] = {};
  float values[DIFFICULTY_ITEM_COUNT][DIFFICULTY_LEVEL_COUNT] = {};
  int level = DEFAULT_LEVEL;
  int requested = DEFAULT_LEVEL;
  int forced = -1;

  difficulty_state() {
    // With 1.0 everywhere, a lookup before any table is read leaves the caller's number unchanged.
    for (auto& row : values)
      for (float& value : row) value = 1.0f;
  }
};

difficulty_state& state() {
  static difficulty_state s;
  return s;
}

bool level_valid(int level) { return level >= 0 && level < DIFFICULTY_LEVEL_COUNT; }

bool read_record(const xml_node* record, char* name, float* values) {
  if (!xtbl_read_string(name, DIFFICULTY_NAME_SIZE, record, "Name")) return false;
  for (int column = 0; column < DIFFICULTY_CUSTOM; ++column) {
    if (!xtbl_read_float(&values[column], record, COLUMNS[column])) return false;
  }
  // Index 1 is "Medium": a record with 0.5, 1, 2, 3 gets 1 as its custom value.
  values[DIFFICULTY_CUSTOM] = values[1];
  return true;
}

}  // namespace

bool difficulty_table_read(const xml_node* table, const char* label) {
  int count = xml_count_children(table, "Difficulty");
  // The exact count also bounds the loop below, since the local arrays have one row per item.
  if (count != DIFFICULTY_ITEM_COUNT) {
    msg_set("The difficulty table \"%s\" has %d items; it must have %d.", label, count, DIFFICULTY_ITEM_COUNT);
    return false;
  }
  // Records are parsed into locals and copied only once the last one has been read, so a bad
  // record leaves the loaded table whole.
  char names[DIFFICULTY_ITEM_COUNT][DIFFICULTY_NAME_SIZE];
  float values[DIFFICULTY_ITEM_COUNT][DIFFICULTY_LEVEL_COUNT];
  int item = 0;
  for (const xml_node* record = xml_find_child(table, "Difficulty"); record;
       record = xml_find_next(table, record, "Difficulty"), ++item) {
    if (!read_record(record, names[item], values[item])) {
      return table_record_refused("difficulty table", label, "item", item, record);
    }
  }
  difficulty_state& s = state();
  memcpy(s.names, names, sizeof(names));
  // This copies all five columns, so custom values set earlier give way to the "Medium" ones.
  memcpy(s.values, values, sizeof(values));
  return true;
}

bool difficulty_register() {
  return gameplay_table_add("difficulty.xtbl", difficulty_table_read) &&
         table_check_register("difficulty.xtbl", difficulty_table_read);
}

float difficulty_value(int item) {
  if (item < 0 || item >= DIFFICULTY_ITEM_COUNT) return 1.0f;
  if (!game_is_plain_single_player()) return 1.0f;
  return state().values[item][difficulty_level()];
}

int difficulty_item_find(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < DIFFICULTY_ITEM_COUNT; ++i) {
    if (strcasecmp(state().names[i], name) == 0) return i;
  }
  return -1;
}

const char* difficulty_item_name(int item) {
  return item >= 0 && item < DIFFICULTY_ITEM_COUNT ? state().names[item] : nullptr;
}

bool difficulty_set_custom_value(int item, float value) {
  if (item < 0 || item >= DIFFICULTY_ITEM_COUNT) return false;
  state().values[item][DIFFICULTY_CUSTOM] = value;
  return true;
}

int difficulty_level() {
  const difficulty_state& s = state();
  return s.forced >= 0 ? s.forced : s.level;
}

bool difficulty_set_level(int level) {
  if (!level_valid(level)) return false;
  state().level = level;
  return true;
}

// The requested level is only stored here; lookups do not use it until a caller passes it to
// difficulty_set_level.
int difficulty_requested_level() { return state().requested; }

bool difficulty_request_level(int level) {
  if (!level_valid(level)) return false;
  state().requested = level;
  return true;
}

// Any level out of range, not just -1, removes the force, and the current level applies again.
void difficulty_force_level(int level) { state().forced = level_valid(level) ? level : -1; }
int difficulty_forced_level() { return state().forced; }

bool difficulty_settings_save(cfile* file) {
  const difficulty_state& s = state();
  // Writes the current level rather than the one in force, so a forced run does not change what
  // the save holds.
  bool ok = cf_write_int(s.level, file) && cf_write_int(DIFFICULTY_ITEM_COUNT, file);
  for (int item = 0; ok && item < DIFFICULTY_ITEM_COUNT; ++item)
    ok = cf_write_float(s.values[item][DIFFICULTY_CUSTOM], file);
  if (!ok) msg_set("Could not write the difficulty settings");
  return ok;
}

bool difficulty_settings_load(cfile* file) {
  int32_t level = cf_read_int(file);
  int32_t count = cf_read_int(file);
  if (cf_get_error(file) != CF_ERROR_NONE) {
    msg_set("The difficulty settings are cut short");
    return false;
  }
  difficulty_state& s = state();
  if (count != DIFFICULTY_ITEM_COUNT) {
    // Another count: those values belong to another table; step over them.
    if (count < 0 || !cf_seek(file, static_cast<int64_t>(count) * 4, SEEK_CUR)) {
      msg_set("The difficulty settings hold a bad value count (%d)", count);
      return false;
    }
  } else {
    // The values wait in a local array, so a block that ends early leaves the custom column as it
    // was.
    float custom[DIFFICULTY_ITEM_COUNT];
    for (float& value : custom) value = cf_read_float(file);
    if (cf_get_error(file) != CF_ERROR_NONE) {
      msg_set("The difficulty settings are cut short");
      return false;
    }
    for (int item = 0; item < DIFFICULTY_ITEM_COUNT; ++item) s.values[item][DIFFICULTY_CUSTOM] = custom[item];
  }
  // Also reached after values were skipped, so the level is still taken from a block with another
  // count. A level out of range is ignored without failing the load.
  if (level_valid(level) && s.forced < 0) s.level = level;
  return true;
}

void difficulty_reset() { state() = difficulty_state(); }
