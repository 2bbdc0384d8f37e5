#pragma once
// Alert gain from what the player does to the VIZ side: kills of VIZ characters, damage to and
// destruction of VIZ vehicles, and damage to buildings. Each happening is an alert event naming
// the object, its kind and importance, with its damage fraction now and when it last counted; the
// gain goes to the pending gain of the alert level (ai/campaign/alert_level.h) for its next tick.
// Buildings keep their event in a pool of 512 records that a pass counts four times a second.

#include <cstdint>

#include "base/timestamp.h"
#include "world/object_handle.h"

class human;
class object;
class vehicle;
class zvk_mover;
struct xml_node;

constexpr int ALERT_KIND_HUMAN = 0;
constexpr int ALERT_KIND_STRUCTURE = 2;
constexpr int ALERT_KIND_VEHICLE = 3;
constexpr int ALERT_VALUE_KINDS = 3;
constexpr uint16_t ALERT_STRUCTURES_MAX = 512;
constexpr int32_t ALERT_STRUCTURE_PASS_MS = 250;
constexpr int32_t ALERT_EVENT_PACE_MS = 1000;
constexpr float ALERT_EVENT_RANGE = 200.0f;
constexpr const char* ALERT_VALUE_TABLE = "alert_value.xtbl";
// The human's "counted" flag: its kill was looked at by the alert.
constexpr uint32_t HUMAN_F0_ALERT_COUNTED = 0x400000;

struct alert_value_info {
  int32_t kind = 0;
  const char* name = "";
  float importance_mul[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float damage_multiplier = 1.0f;
  float death_value = 0.0f;
};

struct alert_event {
  object_handle handle = OBJECT_HANDLE_NONE;
  int32_t kind = -1;
  int32_t importance = -1;
  float now_fraction = 0.0f;
  float counted_fraction = 0.0f;
  timestamp_percent timer;
};

// What the events did since the world loaded, for the exit line and tests.
struct alert_event_counts {
  int kills = 0;
  int structure_damage = 0;
  int structure_destroyed = 0;
  int vehicle_damage = 0;
  int vehicle_destroyed = 0;
  int absorbed = 0;  // committed without gain (gone or too far)
};

// Reads a parsed "alert_value.xtbl"; elements with another name are skipped.
bool alert_value_table_read(const xml_node* table, const char* label);
// Reads the base game's table (a content package has none); a missing table keeps the built-in
// values, a damaged or refused one gives false.
bool alert_value_table_load();
// Registers the table check of the data tool.
bool alert_value_table_register();
void alert_value_reset_tables();
// The record of a kind number, null for another number.
const alert_value_info* alert_value_info_of(int kind);

// g(f) of a kind record and importance (0 outside 1..3), and the player's scaling s(x).
float alert_gain_of_fraction(const alert_value_info& info, int importance, float fraction);
float alert_player_scaling(float x);

void alert_note_human_killed(human* h);
// vehicle::alert_marks: damage to a tracked vehicle raises the alert; a counted destruction never
// counts again.
constexpr uint8_t VEHICLE_ALERT_TRACKED = 0x1;
constexpr uint8_t VEHICLE_ALERT_COUNTED = 0x2;
// Marks the vehicle as one whose damage raises the alert (a tracked squad's vehicle).
void alert_vehicle_track(vehicle* v, bool on);
// A team the VIZ count as their own side (friendly or allied to them).
bool alert_team_on_viz_side(int team);
void alert_note_vehicle_damaged(vehicle* v, human* attacker);
void alert_note_vehicle_destroyed(vehicle* v, human* attacker);

int32_t alert_structure_register(zvk_mover* mover, int32_t importance);
void alert_structure_damaged(zvk_mover* mover, float fraction);
void alert_structure_release(zvk_mover* mover);
void alert_structure_pass();
void alert_count_green_kills();
// Empties the structure pool and the counts (world load and tests).
void alert_structures_clear();
// The pool's record at an index (null when free or outside the pool).
alert_event* alert_structure_at(int32_t index);
int alert_structures_used();

// The two event steps, open for tests.
void alert_event_damage(alert_event& e);
void alert_event_destruction(alert_event& e);

const alert_event_counts& alert_event_counts_get();
