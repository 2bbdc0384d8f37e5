/*
 * Packs script events into records of raw words and supplies the table through which the game
 * reaches the mission scripts. A float travels in a record as its bit pattern: one helper turns it
 * into a word before packing, and another turns it back on reading. Until a script layer installs
 * its functions, the table drops events, reports no mission and lets loads and saves succeed.
 * Callers use the live table, and a reset restores it from the separate defaults.
 */
#include "services/script_services.h"

#include <cstring>

#include "base/hook_table.h"

// Takes the words as raw bits, so a float argument must first go through script_event_word_of.
// Passing it directly would convert its value: 1.5 would arrive as the integer 1.
script_event_record script_event_of(int id, uint32_t a, uint32_t b, uint32_t c) {
  script_event_record record;
  record.id = id;
  record.words[0] = a;
  record.words[1] = b;
  record.words[2] = c;
  return record;
}

// Copies the bits instead of converting the number, so a word of 0x3f800000 reads as 1.0. An index
// outside the record gives 0.0, which a caller cannot tell from a stored zero.
float script_event_float(const script_event_record& record, int word) {
  float value = 0.0f;
  if (word >= 0 && word < SCRIPT_EVENT_WORDS) std::memcpy(&value, &record.words[word], sizeof value);
  return value;
}

// The inverse of script_event_float: 1.0 becomes 0x3f800000. Copying bytes avoids the undefined
// behaviour of reading a float through an integer pointer.
uint32_t script_event_word_of(float value) {
  uint32_t word = 0;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

namespace {

bool no_mission_character(const npc*) { return false; }

void no_event(int, object_handle) {}

// -1 stands for no mission, which leaves 0 free to be an ordinary number.
int32_t no_mission() { return -1; }

void no_restock_event(const inventory_entry*) {}

void no_joined_event(object_handle) {}

int32_t no_mission_flags() { return 0; }

// Defaults to true, unlike the mission questions around it, so characters' combat damage works
// when no script is there to switch it on.
bool combat_damage_on() { return true; }

void no_mission_start(object*) {}

bool no_district_mission(const char*) { return false; }

bool no_member(zvk_mover*) { return false; }

bool script_points_none(general_mover*, object_handle, float, int, int) { return false; }

// MINIMAL: the mission scripts subsystem: a script's request to keep the player's vehicles; none
// asks.
bool avoid_despawning_requested() { return false; }

void no_event_2(int, uint32_t, uint32_t) {}
void no_record(const script_event_record*) {}
// Keeps nothing and returns null, so a caller must accept a null listener. The matching remove
// ignores its argument and can be handed that null.
script_listener* no_listener(const script_listener*) { return nullptr; }
void no_listener_remove(script_listener*) {}
void no_event_value(int, uint32_t, float) {}
// Reports success although nothing is loaded, so the absence of scripts is not taken for a failed
// load.
bool no_scripts(const char*) { return true; }
// Serves both save and load and moves no bytes in either, so the two stay in step. Replace both
// slots together, or one side would expect data that the other never handled.
bool empty_state(cfile*) { return true; }
void waiting_vehicle_script_event(const script_event_record*) {}
void waiting_script_event_values(int, float, float) {}
// The single function avoid_despawning_requested also answers whether a mission or activity runs
// and whether missions are blocked. Changing its result for one question would change the others
// too.
constexpr script_services WAITING{.mission_character = no_mission_character,
                                  .current_mission = no_mission,
                                  .script_event_5 = no_restock_event,
                                  .script_event_joined = no_joined_event,
                                  .mission_running = avoid_despawning_requested,
                                  .mission_or_activity_running = avoid_despawning_requested,
                                  .missions_blocked = avoid_despawning_requested,
                                  .current_mission_flags = no_mission_flags,
                                  .npc_combat_damage_enabled = combat_damage_on,
                                  .mission_start = no_mission_start,
                                  .district_mission_available = no_district_mission,
                                  .objective_member = no_member,
                                  .script_point_damage = script_points_none,
                                  .avoid_despawning_requested = avoid_despawning_requested,
                                  .script_event_values = waiting_script_event_values,
                                  .vehicle_script_event = waiting_vehicle_script_event,
                                  .raise_event_value = no_event_value,
                                  .load_file = no_scripts,
                                  .state_save = empty_state,
                                  .state_load = empty_state,
                                  .raise_record = no_record,
                                  .listener_add = no_listener,
                                  .listener_remove = no_listener_remove,
                                  .raise_event = no_event_2,
                                  .raise_object_event = no_event};
// What a reset returns to; a function stored here stays in force after it, while one stored only
// in the live table is lost.
script_services g_defaults = WAITING;
script_services g_services = WAITING;

}  // namespace

HOOK_TABLE_DEFINE(script_services, g_services, g_defaults);

script_services& script_services_get() { return g_services; }
script_services& script_services_defaults() { return g_defaults; }
// Assigns the whole table in place, so references from script_services_get remain valid and see
// the defaults from then on.
void script_services_reset() { g_services = g_defaults; }
