/*
 * Counts the finds of broken pieces and adds up the local player's time and distance, both in
 * plain single player alone. A find raises a count in the progress block up to a limit, then goes
 * to the HUD, the statistics and, through record_find, to a metrics record with the piece's
 * position. The statistics update keeps the last player handle and position between calls and
 * credits the movement since then, so it has to run once per frame for its times to add up.
 */
#include "characters/player_finds.h"

#include <cmath>

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "app/metrics.h"
#include "app/statistics.h"
#include "app/telemetry.h"
#include "base/clock.h"
#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "characters/player.h"
#include "characters/player_metrics.h"
#include "services/interface_services.h"
#include "services/script_services.h"

namespace {

bool no(void) { return false; }
bool no_position(object_handle, float*) { return false; }

constexpr finds_hooks HOOK_DEFAULTS{no, no_position};
finds_hooks g_hooks = HOOK_DEFAULTS;

// The local player (and its position) at the last statistics update.
object_handle g_last_player = OBJECT_HANDLE_NONE;
vector3 g_last_position;

void record_find(uint32_t kind, object_handle piece) {
  float xyz[3] = {0.0f, 0.0f, 0.0f};
  // A piece that no longer resolves is recorded at the origin; zeroing again removes whatever a
  // failing hook may have written.
  if (!g_hooks.piece_position(piece, xyz)) xyz[0] = xyz[1] = xyz[2] = 0.0f;
  destruction_metrics_record(kind, xyz);
}

}  // namespace

HOOK_TABLE_DEFINE(finds_hooks, g_hooks, HOOK_DEFAULTS);

finds_hooks& finds_hooks_get() { return g_hooks; }
void finds_hooks_reset() { g_hooks = HOOK_DEFAULTS; }

int destruction_metrics_record(uint32_t kind, const float xyz[3]) {
  const metrics_run_state& run = metrics_run_state_current;
  const uint32_t run_id = run.run_id;
  const uint32_t elapsed = static_cast<uint32_t>(timer_get_time(1000) - run.run_start_ms);
  const uint32_t context = telemetry_player_context(), locale = run.locale_id;
  const uint8_t liberation = telemetry_liberation_percent(), territory = telemetry_territory_difficulty();
  metrics_values r;
  r.add(&run_id, 4);
  r.add(&elapsed, 4);
  r.add(&kind, 4);
  r.add(&context, 4);
  r.add(&liberation, 1);
  r.add(&locale, 4);
  r.add(&territory, 1);
  r.add(&context, 4);
  r.add_position(xyz);
  return r.log(FINDS_METRICS_EVENT);
}

void player_on_mining_find(player_meta_data* block, object_handle piece) {
  if (!block || !game_is_plain_single_player()) return;
  // The test comes before the count, so find 300 still passes with 299 stored, and later ones
  // leave no message, statistic or record.
  if (block->mining_finds >= FINDS_MINING_MAX) return;
  ++block->mining_finds;
  interface_services_get().hud_count_message("HM_MINING_FOUND", block->mining_finds);
  stat_increment(STAT_MINING_FINDS);
  record_find(FINDS_KIND_MINING, piece);
  interface_services_get().character_tool_tip_show("Mining");
}

void player_on_supply_crate_find(player_meta_data* block, object_handle piece) {
  if (!block || !game_is_plain_single_player()) return;
  // Asked once, so that the limit and the message agree. Both kinds share one counter, which stops
  // at 4 for totems and at 250 for crates.
  const bool totems = g_hooks.crates_are_totems();
  if (block->crate_finds >= (totems ? FINDS_TOTEMS_MAX : FINDS_CRATES_MAX)) return;
  ++block->crate_finds;
  interface_services_get().hud_count_message(totems ? "HM_WAR_TOTEMS_DESTROYED" : "HM_SUPPLY_CRATE_FOUND",
                                             block->crate_finds);
  record_find(FINDS_KIND_CRATE, piece);
  stat_increment(STAT_CRATE_FINDS);
}

void player_update_play_statistics(player* p) {
  if (!p || !game_is_plain_single_player() || p != local_player_get()) return;
  // Another player handle than last time means there is no earlier position to measure from, so
  // the jump to a new player's place adds no distance.
  const vector3 moved = g_last_player == p->handle ? p->position - g_last_position : vector3{};
  g_last_position = p->position;
  g_last_player = p->handle;
  const float squared = vector3_length_squared(moved);
  // A step of 0.1 m squares to 0.01 and adds 0.0001 km; one of 0.03 m squares to 0.0009 and counts
  // as standing still.
  const float km = squared > 0.001f ? std::sqrt(squared) / 1000.0f : 0.0f;
  const float dt = frame_time_step();
  const bool seated = p->vehicle_handle != OBJECT_HANDLE_NONE;
  stat_update(seated ? STAT_DISTANCE_IN_VEHICLE : STAT_DISTANCE_ON_FOOT, km);
  stat_update(seated ? STAT_TIME_IN_VEHICLE : STAT_TIME_ON_FOOT, dt);
  stat_update(STAT_PLAY_TIME, dt);
  int level = difficulty_level();
  level = level < 0 ? 0 : level > 3 ? 3 : level;
  // Level 2 goes to row 90. Level 0 has no row of its own and adds to the total play time alone.
  if (level > 0) stat_update(STAT_PLAY_TIME_DIFFICULTY_1 + level - 1, dt);
  if (script_services_get().mission_running()) {
    stat_update(STAT_TIME_IN_MISSION, dt);
  } else if (game_activity_running()) {
    stat_update(STAT_TIME_IN_ACTIVITY, dt);
  }
}
