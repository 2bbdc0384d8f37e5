/*
 * Keeps the time of day in three bytes plus a hidden fraction of a second. Each advance scales
 * game time, adds it to the fraction and carries whole seconds into the bytes, wrapping at
 * midnight. Setting, restoring and resetting the time clear the fraction, so no leftover part of
 * the old time carries over.
 */
#include "app/calendar.h"

#include <cmath>

#include "app/tweak.h"
#include "base/cfile.h"
#include "base/message.h"

uint8_t clock_hour = 11;
uint8_t clock_minute = 0;
uint8_t clock_second = 0;
uint8_t clock_running = 1;
uint8_t clock_pause_switch = 0;
float clock_time_scale = CLOCK_TIME_SCALE_DEFAULT;

namespace {

constexpr int SECONDS_PER_DAY = 24 * 60 * 60;
constexpr int NIGHT_FROM = 18;
constexpr int NIGHT_UNTIL = 6;

const tweak_variable TWEAKS[] = {tweak_of("Clock_time_scale", &clock_time_scale)};

// In-game seconds not yet added to the second byte.
double g_fraction = 0.0;

bool valid_time(int hour, int minute, int second) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

void set_from_seconds(int64_t seconds) {
  // Wraps past midnight: 23:59:30 plus 60 seconds is 86430, which leaves 30, or 00:00:30.
  seconds %= SECONDS_PER_DAY;
  clock_hour = static_cast<uint8_t>(seconds / 3600);
  clock_minute = static_cast<uint8_t>(seconds / 60 % 60);
  clock_second = static_cast<uint8_t>(seconds % 60);
}

}  // namespace

bool clock_set_time(int hour, int minute) {
  if (!valid_time(hour, minute, 0)) {
    msg_set("clock_set_time: %d:%d is not a time of day", hour, minute);
    return false;
  }
  clock_hour = static_cast<uint8_t>(hour);
  clock_minute = static_cast<uint8_t>(minute);
  clock_second = 0;
  g_fraction = 0.0;
  return true;
}

// The night spans midnight, so the two tests are joined by "or": 23 passes the first, 3 the
// second.
bool clock_is_night() { return clock_hour >= NIGHT_FROM || clock_hour < NIGHT_UNTIL; }

float clock_hours() { return clock_hour + (clock_minute * 60 + clock_second) / 3600.0f; }

void clock_advance(float game_seconds) {
  if (!clock_running || clock_pause_switch) return;
  double step = static_cast<double>(game_seconds) * clock_time_scale;
  // A zero or negative step is dropped too, so the clock never runs backwards whatever the scale.
  if (!std::isfinite(step) || step <= 0.0) return;
  // Whole days drop out before the sum, so no step can overflow the seconds.
  g_fraction += std::fmod(step, SECONDS_PER_DAY);
  // Steps under a second add up here: two of 0.6 give 1.2, so one second moves on and 0.2 waits.
  double whole = std::floor(g_fraction);
  g_fraction -= whole;
  int64_t now = clock_hour * 3600 + clock_minute * 60 + clock_second;
  set_from_seconds(now + static_cast<int64_t>(whole));
}

// The time scale is a tweak and keeps its value.
void clock_reset() {
  clock_hour = 11;
  clock_minute = 0;
  clock_second = 0;
  clock_running = 1;
  clock_pause_switch = 0;
  g_fraction = 0.0;
}

bool calendar_save(cfile* file) {
  return cf_write_byte(clock_hour, file) && cf_write_byte(clock_minute, file) && cf_write_byte(clock_second, file);
}

bool calendar_restore(cfile* file) {
  uint8_t hour = cf_read_byte(file);
  uint8_t minute = cf_read_byte(file);
  uint8_t second = cf_read_byte(file);
  // One check after the three reads covers them all; the bytes stay in locals until the range
  // check has passed as well.
  if (cf_get_error(file) != CF_ERROR_NONE) {
    msg_set("calendar: the saved time is cut short");
    return false;
  }
  if (!valid_time(hour, minute, second)) {
    msg_set("calendar: %u:%u:%u is not a time of day", hour, minute, second);
    return false;
  }
  clock_hour = hour;
  clock_minute = minute;
  clock_second = second;
  g_fraction = 0.0;
  return true;
}

void calendar_tweaks_register() { tweaks_register(TWEAKS); }
