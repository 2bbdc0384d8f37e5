/*
 * Packs gameplay events into metrics records. Each event function first gathers its values in
 * named variables, then adds them to a record_values in a set order, and log writes and closes the
 * record and returns its handle. The order of the add calls is the layout of the record, since
 * nothing in it names a value. The player's context comes through a replaceable hook, which gives
 * 0 by default.
 */
#include "app/telemetry.h"

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "app/metrics.h"
#include "base/frame_timer.h"
#include "base/hash.h"
#include "base/hook_table.h"

namespace {

uint32_t no_player() { return 0; }

const telemetry_hooks DEFAULT_HOOKS = {no_player};
telemetry_hooks g_hooks = DEFAULT_HOOKS;

// The values of one record, with their widths and flags.
struct record_values {
  const void* values[METRICS_MAX_VALUES];
  uint8_t widths[METRICS_MAX_VALUES];
  uint8_t flags[METRICS_MAX_VALUES];
  int count = 0;

  // Keeps the address, not the value. The caller has to stay within METRICS_MAX_VALUES; the
  // longest record here, that of telemetry_activity_end, adds 13 values.
  void add(const void* value, uint8_t width, uint8_t flag) {
    values[count] = value;
    widths[count] = width;
    flags[count] = flag;
    ++count;
  }
  // The argument's type picks the width, and its address is stored, so pass a variable that lives
  // until log. The result of an expression would bind to a temporary that is gone by then.
  void add(const uint8_t& value) { add(&value, 1, 0); }
  void add(const uint32_t& value) { add(&value, 4, 0); }
  void add(const float& value) { add(&value, 4, METRICS_VALUE_FLOAT); }
  void add_vector(const float* v) {
    for (int i = 0; i < 3; ++i) add(v[i]);
  }

  // Records and closes the event; its handle, or -1.
  int log(int event) const {
    int handle = log_record_event(event, count, values, widths, flags);
    if (handle >= 0) log_close_record(handle);
    return handle;
  }
};

}  // namespace

HOOK_TABLE_DEFINE(telemetry_hooks, g_hooks, DEFAULT_HOOKS);

telemetry_hooks& telemetry_hooks_get() { return g_hooks; }
void telemetry_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

uint32_t telemetry_player_context() { return g_hooks.player_context(); }

uint8_t telemetry_liberation_percent() { return 0; }

// The low three bits hold the difficulty and the territory sits above them: difficulty 2 gives 0 *
// 8 + 2 = 2. The mask keeps a larger level out of the territory bits. 0xff, for multiplayer and
// party mode, cannot come from that sum while TERRITORY is 0.
uint8_t telemetry_territory_difficulty() {
  if (game_is_multiplayer() || game_is_party_mode()) return 0xff;
  constexpr uint32_t TERRITORY = 0;
  return static_cast<uint8_t>(TERRITORY * 8 + (difficulty_level() & 7));
}

// missing: the look-up of a name index in the world's object name table; every index gives the
// default name.
const char* telemetry_object_name(uint32_t) { return TELEMETRY_DEFAULT_NAME; }

int telemetry_building_destroyed(const float position[3]) {
  uint8_t territory = telemetry_territory_difficulty();
  record_values r;
  r.add_vector(position);
  r.add(territory);
  return r.log(TELEMETRY_BUILDING_DESTROYED);
}

int telemetry_salvage(const char* object_name, const float* player_position) {
  // Without a player position the record still gets three floats, so its layout does not change.
  static const float k_nowhere[3] = {0.0f, 0.0f, 0.0f};
  // Whole seconds, rounded down: 61999 ms gives 61.
  uint32_t play_seconds = static_cast<uint32_t>(frame_timer_get().play_time_ms / 1000);
  uint8_t territory = telemetry_territory_difficulty();
  uint8_t liberation = telemetry_liberation_percent();
  uint32_t context = telemetry_player_context();
  uint32_t name = name_crc(object_name ? object_name : TELEMETRY_DEFAULT_NAME);
  record_values r;
  r.add(play_seconds);
  r.add(territory);
  r.add(liberation);
  r.add(context);
  r.add(name);
  r.add_vector(player_position ? player_position : k_nowhere);
  return r.log(TELEMETRY_SALVAGE);
}

int telemetry_vehicle_left(int32_t seat, uint32_t vehicle_name, const float position[3], uint8_t end_kind) {
  uint32_t play_seconds = static_cast<uint32_t>(frame_timer_get().play_time_ms / 1000);
  uint8_t territory = telemetry_territory_difficulty();
  uint8_t liberation = telemetry_liberation_percent();
  uint32_t context = telemetry_player_context();
  // add has no overload for a signed value; the cast keeps the bits, so a seat of -1 is stored as
  // 0xffffffff.
  uint32_t seat_value = static_cast<uint32_t>(seat);
  record_values r;
  r.add(play_seconds);
  r.add(territory);
  r.add(liberation);
  r.add(context);
  r.add(seat_value);
  r.add(vehicle_name);
  r.add_vector(position);
  r.add(end_kind);
  return r.log(TELEMETRY_VEHICLE_LEFT);
}

int telemetry_bomb_tag(uint8_t kind, const float position[3]) {
  // The record keeps pointers to its values until it is logged.
  const uint32_t context = telemetry_player_context();
  const uint8_t territory = telemetry_territory_difficulty();
  const uint8_t liberation = telemetry_liberation_percent();
  record_values r;
  r.add(kind);
  r.add(context);
  r.add(territory);
  r.add(liberation);
  r.add_vector(position);
  return r.log(TELEMETRY_BOMB_TAG);
}

// kind is the event number passed to log, while type is stored in the record.
int telemetry_activity_event(int kind, uint8_t type, bool modal) {
  const uint32_t play_seconds = static_cast<uint32_t>(frame_timer_get().play_time_ms / 1000);
  const uint8_t territory = telemetry_territory_difficulty();
  const uint8_t liberation = telemetry_liberation_percent();
  const uint32_t context = telemetry_player_context();
  const uint8_t modal_flag = modal ? 1 : 0;
  record_values r;
  r.add(play_seconds);
  r.add(territory);
  r.add(liberation);
  r.add(context);
  r.add(type);
  r.add(modal_flag);
  return r.log(kind);
}

// Begins with the same six values as telemetry_activity_event, in the same order. The later values
// are added straight from e, which the caller keeps alive through the call.
int telemetry_activity_end(const telemetry_activity_ending& e) {
  const uint32_t play_seconds = static_cast<uint32_t>(frame_timer_get().play_time_ms / 1000);
  const uint8_t territory = telemetry_territory_difficulty();
  const uint8_t liberation = telemetry_liberation_percent();
  const uint32_t context = telemetry_player_context();
  const uint8_t modal_flag = e.modal ? 1 : 0;
  record_values r;
  r.add(play_seconds);
  r.add(territory);
  r.add(liberation);
  r.add(context);
  r.add(e.type);
  r.add(modal_flag);
  r.add(e.outcome);
  r.add(e.phase);
  r.add(e.running_ms);
  r.add_vector(e.position);
  r.add(e.district);
  return r.log(TELEMETRY_ACTIVITY_END);
}
