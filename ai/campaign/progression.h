#pragma once
// The campaign's three progression levels: the allied fighters' tech level (the world's
// progression level, a float kept by the saved world), and the VIZ and vururedo levels 0..7 kept
// here. The district the player stands in can raise the VIZ level, a running mission imposes its
// own, and the max-technology cheat forces every level to its maximum. The squad tables choose
// their rows by these levels. The tech table names the five items of the tech steps. The levels
// are saved in the world state's section of the saved game (float, int32 vururedo, int32 VIZ).

#include <cstdint>

class cfile;
struct item_info;
struct table_problems;
struct xml_node;

constexpr int PROGRESSION_LEVEL_MAX = 7;
constexpr int TECH_LEVEL_ENTRIES = 5;
constexpr int PROGRESSION_SAVE_SECTION = 4;
constexpr const char* TECH_LEVEL_TABLE = "tech_level.xtbl";

struct tech_level_entry {
  float value = 0.0f;
  const item_info* item = nullptr;
};

// What the levels read of the world; the defaults ask the districts, the mission flow, the
// match state and the item table. Tests put fakes in.
struct progression_sources {
  // The progression of the district at the player's position (-1 for none).
  int (*district_progression)();
  bool (*mission_running)();
  // Single player or the party mode: where the cheat counts.
  bool (*cheat_allowed)();
  const item_info* (*item_find)(const char* name);
};
progression_sources& progression_sources_get();
void progression_sources_reset();

// Every level back to 0, the cheat off (a world load keeps them: they are the campaign's).
void progression_reset();

float allied_tech_level_get();
void viz_progression_set(int level);
int viz_progression_here();
int viz_progression_get();
// The mission start's VIZ level (clamped).
void viz_progression_mission_set(int level);
int viz_progression_mission_get();
// The script form: the VIZ level only rises (to `level` clamped) when the current answer is lower.
void viz_progression_raise(int level);
void vururedo_progression_set(int level);
int vururedo_progression_get();
// The script form: the vururedo level only rises (to `level` clamped) when the current answer is
// lower.
void vururedo_progression_raise(int level);
// The script forms of the tech level: a value above the current answer (the maximum under the
// cheat) is stored, and a change (finite) is added to the stored level; both clamped by
// world_set_progression_level.
void allied_tech_level_raise(float value);
void allied_tech_level_change(float change);
// The stored levels, without district, mission or cheat.
int viz_progression_stored();
int vururedo_progression_stored();
// "MENU_MAX_TECHNOLOGY".
void progression_max_technology_set(bool on);
bool progression_max_technology();

// The save stream: float tech level (its maximum under the cheat), int32 vururedo, int32 VIZ.
// Loading refuses a cut-short or non-finite record with a reason; the integers are clamped and
// the float goes through world_set_progression_level.
bool progression_save(cfile* file);
bool progression_load(cfile* file);
// The record as it is stored (integers unclamped), for the data tool; false with a reason for a
// record cut short or a tech level that is not a number.
struct progression_saved {
  float tech = 0.0f;
  int32_t vururedo = 0;
  int32_t viz = 0;
};
bool progression_read(cfile* file, progression_saved* out);
// Installs the pair as the saved world's section PROGRESSION_SAVE_SECTION.
void progression_save_install();

// The tech table: the first five "Tech_level" rows sorted by value. A row whose item is unknown
// keeps no item; fewer than five rows, or an unknown item, are noted in `problems` when given.
int tech_level_table_read(const xml_node* table, table_problems* problems = nullptr);
bool tech_level_table_load();
const tech_level_entry* tech_level_entry_at(int index);
int tech_level_count();
void tech_level_table_clear();
bool tech_level_table_check(const xml_node* table, const char* label);
// Registers the table checks of the tech level, loadout, squad progression and spawn resource
// tables (the data tool reads them as the game does).
bool progression_tables_check_register();
