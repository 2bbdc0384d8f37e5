#pragma once
// Every question the rest of the game asks of the mission scripts: one table, filled by that
// subsystem and installed by the game in one place. Each slot has a default that stands in until
// the subsystem lands. The parameters are base types, handles and records declared here only, so
// any folder above the base library may include this header.

#include <cstdint>

#include "base/object_handle.h"
#include "base/vector.h"

class general_mover;
struct inventory_entry;
class npc;
class object;
class zvk_mover;
class cfile;
class item;

// What a raiser tells the mission scripts of a happening: the event id (0..61) and up to three
// 32-bit words (handles, indices, or floats kept as their bits), plus a pointer for the ids whose
// record carries one (5 a weapon's table row, 6 an item, 49 a patrol node record, 61 a text) and
// for the explanation text of id 26. The raiser keeps the record alive for the call.
constexpr int SCRIPT_EVENT_IDS = 62;
constexpr int SCRIPT_EVENT_WORDS = 3;
struct script_event_record {
  int32_t id = -1;
  uint32_t words[SCRIPT_EVENT_WORDS] = {0xffffffffu, 0xffffffffu, 0xffffffffu};
  const void* pointer = nullptr;
};
// A record of up to three handles or indices.
script_event_record script_event_of(int id, uint32_t a = 0xffffffffu, uint32_t b = 0xffffffffu,
                                    uint32_t c = 0xffffffffu);
// A word of the record as a float, and a float stored into a word.
float script_event_float(const script_event_record& record, int word);
uint32_t script_event_word_of(float value);

// A listener of the mission scripts' event pool: the event id it hears (-1 while free), the call,
// and its own data. `object` and `word` are free for a listener that is not an event node (the
// world's listeners keep their object filter and data there). A call that answers 1 loses its
// listener.
struct script_listener;
using script_listener_callback = int (*)(const script_event_record* record, script_listener* listener);
struct script_listener {
  int32_t event_id = -1;
  script_listener_callback callback = nullptr;
  void* data = nullptr;
  uint32_t object = 0xffffffffu;
  uint32_t word = 0;
};

struct script_services {
  // ---- asked by the AI ----
  // The running mission counts the character as one of its own.
  bool (*mission_character)(const npc* n);
  // The current mission index, -1 outside a mission.
  int32_t (*current_mission)();
  // Script event 5 with a restocked weapon's row, and event 31 with a character that joined the
  // player's squad.
  void (*script_event_5)(const inventory_entry* e);
  void (*script_event_joined)(object_handle member);
  // A mission runs (the world's start nodes ask too), a mission or an activity runs, the alert
  // blocks the missions' starts, and the running mission's flags word (0 outside a mission).
  bool (*mission_running)();
  bool (*mission_or_activity_running)();
  bool (*missions_blocked)();
  int32_t (*current_mission_flags)();
  // The non-player characters' combat damage is on (a mission's scripts may switch it off).
  bool (*npc_combat_damage_enabled)();
  // The player starts the mission of a start node (its briefing first).
  void (*mission_start)(object* marker);
  // Whether the mission of a district has become available.
  bool (*district_mission_available)(const char* district);
  // ---- asked by destruction ----
  // Shown objectives name the building.
  bool (*objective_member)(zvk_mover* mover);
  // The mover's script points take the hit of the attacker (true: they did, the mover's own state
  // keeps its points).
  bool (*script_point_damage)(general_mover* mover, object_handle attacker, float damage, int kind, int piece);
  // ---- asked by the vehicles ----
  // Whether "vehicle_avoid_despawning_player_vehicles" asked to keep the player's vehicles.
  bool (*avoid_despawning_requested)();
  // ---- asked by the AI, answered today by a stand-in ----
  // A mission-script event with two values (the old and new fractions).
  void (*script_event_values)(int event, float a, float b);
  // ---- asked by the vehicles, answered today by a stand-in ----
  // A vehicle's event record (its destruction, damage and kills by the player).
  void (*vehicle_script_event)(const script_event_record* record);
  // An event about one object with a value (a mover's damage fraction).
  void (*raise_event_value)(int event, uint32_t handle, float value);
  // Loads every script of the territory; false with a reason when it cannot.
  bool (*load_file)(const char* territory);
  bool (*state_save)(cfile* file);
  bool (*state_load)(cfile* file);
  // ---- raised by every folder ----
  // Every event reaches the scripts as one record through this slot; the slots below build the
  // record for their callers. Nothing by default.
  void (*raise_record)(const script_event_record* record);
  // A listener on the scripts' pool (a copy of the filled record), null when the pool is full, the
  // call is null or the id is -1; removing one gives it back (null is ignored). None by default.
  script_listener* (*listener_add)(const script_listener* filled);
  void (*listener_remove)(script_listener* listener);
  // A mission-script event with up to two objects (the characters, the weapons, the world's level
  // objects, destruction, physics and the AI raise them); nothing by default.
  void (*raise_event)(int event, uint32_t handle_a, uint32_t handle_b);
  // A mission-script event with one object (the camera, the weapons and their pick-ups); nothing
  // by default.
  void (*raise_object_event)(int event, object_handle object);
};
script_services& script_services_get();
// The defaults the live table returns to: the waiting answers, and the stand-ins the lower folders
// keep for some of them (HOOK_STAND_IN, base/hook_table.h).
script_services& script_services_defaults();
void script_services_reset();
