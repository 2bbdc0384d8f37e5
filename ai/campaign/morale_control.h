#pragma once
// Civilian morale and VIZ control of the districts: the getters the AI, HUD and map read, the
// changes with their difficulty scaling, clamping and rounding, the HUD meter's throttle, the
// mission-script events 15, 16 and 17 and the metrics records, the morale cost of killings, and
// the temporary morale and offset that mission scripts set. District values live in the district
// records (world/districts.h) and are written through their setters.

#include <cstdint>

#include "base/timestamp.h"

class human;

constexpr float TEMPORARY_MORALE_MAX = 1000.0f;
constexpr int32_t MORALE_METER_MS = 5000;
constexpr int METRICS_EVENT_MORALE = 19;
constexpr int METRICS_EVENT_CONTROL = 6;
constexpr int MORALE_METRICS_VALUES = 11;
// The raid activities' house-arrest betrayal value before their data is read.
constexpr float HOUSE_ARREST_BETRAYAL_MORALE = 5.0f;

struct morale_world_state {
  bool temporary_morale_active = false;
  float temporary_morale = 0.0f;
  float temporary_morale_max = TEMPORARY_MORALE_MAX;
  float morale_offset = 0.0f;
  timestamp meter_time;
  uint32_t meter_district = 0xffffffffu;
};

struct morale_tweaks {
  float player_killed_civilian = 0.0f;
  float player_killed_korid = 0.0f;
  float player_killed_korid_raid = 0.0f;
  float viz_killed_civilian = 0.0f;
  float viz_killed_korid = 0.0f;
  float propaganda_destroyed = 0.0f;
  float max_morale_lost_dist = 30.0f;
};

// Registers the seven tweak variables (the campaign's registration).
bool morale_tweaks_register();
morale_tweaks& morale_tweaks_get();

void morale_world_reset();
const morale_world_state& morale_world_state_get();

// A district of 0xffffffff (DISTRICT_NONE) means the player's current district.
float morale_base(uint32_t district);
float morale_get();
// What world/district_control.h's morale_get_fraction answers once the game installs it.
float morale_current_fraction();
float district_morale_fraction(uint32_t district);
void morale_change(float amount, uint32_t district, const char* message, const char* icon);
// The temporary morale's switch on (the value kept) and off; the value set, clamped to
// 0..the temporary maximum, only while the switch is on.
void temporary_morale_start();
void temporary_morale_end();
void temporary_morale_set(float value);
void morale_offset_set(float value);
float viz_control_get(uint32_t district);
float viz_control_max_get(uint32_t district);
int32_t viz_control_whole(uint32_t district);
float territory_viz_control_ratio();
void viz_control_change(float amount, uint32_t district, const char* message, const char* icon);
void morale_note_killing(human* victim, human* killer);
void morale_propaganda_destroyed();
// The player's death outside missions: the difficulty's "MENU_MORALE_PLAYER_DEATH" change, unless
// the current activity took the death as its failure.
void morale_player_died();
