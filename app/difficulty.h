#pragma once
// Difficulty: the level of the game (0 casual, 1 normal, 2 hard, 3 insane, 4 custom) and the
// 27 items of "difficulty.xtbl", each a multiplier per level. The custom level reads the fifth
// column, which the player sets and the progress save keeps.

class cfile;

constexpr int DIFFICULTY_ITEM_COUNT = 27;
constexpr int DIFFICULTY_LEVEL_COUNT = 5;
constexpr int DIFFICULTY_CUSTOM = 4;
constexpr int DIFFICULTY_NAME_SIZE = 64;

// Items the game reads by number.
enum difficulty_item {
  DIFFICULTY_ENEMY_DAMAGE_TAKEN = 0,
  DIFFICULTY_ENEMY_SPREAD = 2,  // widens the spread of those who are not the player's friends
  DIFFICULTY_ENEMY_BURST_SIZE = 4,
  DIFFICULTY_ENEMY_ALERT_LEVEL_EVENTS = 6,
  DIFFICULTY_PLAYER_DAMAGE_TAKEN = 7,
  DIFFICULTY_PLAYER_REGEN_DELAY = 8,
  DIFFICULTY_PLAYER_EXPLOSION_DAMAGE = 10,
  DIFFICULTY_PLAYER_DEATH_BUFFER = 14,
  DIFFICULTY_FALL_DAMAGE_TAKEN = 17,
  DIFFICULTY_UPGRADE_COST_MULTIPLIER = 18,
  DIFFICULTY_MORALE_PLAYER_DEATH = 21,
};

// Reads the "Difficulty" records ("Name", "Easy", "Medium", "Hard", "Insane") of a parsed
// "difficulty.xtbl" (the gameplay-table hub hands it over, or a package's variant); `label` names
// it in messages. A table without exactly 27 records, or with a bad value, is refused and the
// loaded values stay. The custom column starts as the "Medium" values.
bool difficulty_table_read(const struct xml_node* table, const char* label);
// Registers that reader as the gameplay table and the table check of "difficulty.xtbl" (app's
// registry).
bool difficulty_register();

// The value of an item for the level in force; 1.0 in a multiplayer match, in the party mode
// and for an item out of range.
float difficulty_value(int item);
// Index of an item by its "Name" (any case), -1 when unknown.
int difficulty_item_find(const char* name);
const char* difficulty_item_name(int item);
bool difficulty_set_custom_value(int item, float value);

// The level in force: the forced level when one is set, else the current one.
int difficulty_level();
// The current and the requested level (0..4); false for a level out of range.
bool difficulty_set_level(int level);
int difficulty_requested_level();
bool difficulty_request_level(int level);
// A level forced by the shell (-1 none); it wins over the one a save stores.
void difficulty_force_level(int level);
int difficulty_forced_level();

// The difficulty block of the progress save: the level (s32), the count 27 (s32) and the 27
// custom values (f32).
bool difficulty_settings_save(cfile* file);
// Takes the level when it is 0..4 and no level is forced; reads the values when the stored
// count is 27, else skips the stored count of values and keeps the current ones. False on a
// short or damaged block.
bool difficulty_settings_load(cfile* file);

// An empty table (every value 1.0), level 1, nothing forced.
void difficulty_reset();
