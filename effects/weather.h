#pragma once
// The world's one wind: a speed in miles per hour and a direction in degrees, both easing toward
// targets every frame. During play the speed wanders inside the limits of the player's zone with a
// new target every 20 seconds; the main menu and multiplayer modes set targets of their own.
// "weather.xtbl" holds the wind's range table and the dust settings of the ambient weather.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"

struct xml_node;

constexpr int WIND_RANGES_MAX = 8;
constexpr float MPH_TO_METRES_PER_SECOND = 0.44704f;
constexpr float WIND_RATE_DEFAULT = 30.0f;
constexpr float WIND_ZONE_MIN_DEFAULT = 75.0f;
constexpr float WIND_ZONE_MAX_DEFAULT = 85.0f;
constexpr int32_t WIND_PERIOD_MS = 20000;
constexpr int32_t WIND_RAMP_MS = 10000;
// The farthest a period's target moves from the speed it starts at.
constexpr float WIND_PERIOD_ROOM = 40.0f;

struct wind_range {
  float min_speed = 0.0f;
  float max_speed = 0.0f;
  int32_t min_time_in_range = 0;
  int32_t max_time_in_range = 0;
  float skip_up_percentage = 0.0f;
  float skip_down_percentage = 0.0f;
  float direction_percentage = 0.0f;
  float drop_to_zero_percentage = 0.0f;
};

struct wind_table {
  int32_t min_ramp_time = 0;
  int32_t max_ramp_time = 0;
  wind_range ranges[WIND_RANGES_MAX];
  int range_count = 0;
};

struct wind_state {
  uint8_t wind_active = 0;
  float wind_speed = 0.0f;  // mph
  float wind_target_speed = 0.0f;
  float wind_direction = 0.0f;  // degrees
  float wind_target_direction = 0.0f;
  float wind_rate = WIND_RATE_DEFAULT;  // per second; 0 or less jumps
  float wind_damping = 0.0f;            // how much the weather holds the wind back (0..1)
  float wind_zone_min = WIND_ZONE_MIN_DEFAULT;
  float wind_zone_max = WIND_ZONE_MAX_DEFAULT;
  float wind_period_base = 0.0f;
  float wind_period_target = 0.0f;
  timestamp wind_period_timer;
};

// Where the wind looks for the player and the limits of the player's zone. The defaults ask the
// world (the local player's object and the zone covering a point); tests put their own.
struct wind_sources {
  bool (*player_position)(vector3* out);
  bool (*zone_limits)(const vector3& position, float* min_mph, float* max_mph);
};
void wind_sources_set(const wind_sources& sources);
// The player's position as the wind's sources give it (false without a player).
bool wind_player_position(vector3* out);
void wind_sources_reset();

wind_state& wind_record();
const wind_table& wind_ranges();
// Back to the start-up values (no ranges, the default rate and limits, inactive).
void wind_reset();

// Reads "weather.xtbl"; a missing file is accepted, one that does not parse is false with the file
// and reason. Damaged rows are reported and the rest read.
bool weather_table_load();
// Reads a parsed table (its "Weather" element, or the table itself holding "Wind" and "Dust"):
// the ranges, sorted by "Min_Speed", and the dust settings. More than WIND_RANGES_MAX ranges keep
// the first ones and report the rest. False when something was skipped or defaulted.
bool weather_table_read(const xml_node* table, const char* label);

// Sets the target speed; a direction of 0 or more sets the target direction (limited to 0..360)
// and a rate of 0 or more the approach rate.
void wind_set_target(float speed, float direction, float rate);
// Level start: the model runs with the player's zone's middle speed (75..85 without a zone) and
// direction 90.
void wind_level_start();
// Once a frame: the 20-second periods and the approach to the targets.
void wind_update(float frame_seconds);

// The current wind as the other subsystems read it: speed in miles per hour, direction in radians.
float weather_wind_speed();
void weather_wind(float* direction_radians, float* speed_mph);
float weather_wind_direction();
// Puts the current speed and its target at once (tools and tests).
void weather_set_wind_speed(float speed);

// Registers the table check of the weather table (effects' registry).
bool weather_check_register();
