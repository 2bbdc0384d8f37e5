/*
 * Keeps the local player, its start and its sound ids in globals, picks character-table entries
 * and logs the player's metrics events. player_set_local stores the pointer and publishes the
 * handle to the world, and player_forget_local undoes both. Each metrics function copies its
 * values into locals, adds their addresses to a metrics_values and logs last, so those locals must
 * live until log returns. The order of the add calls is the order of the values in the record.
 */
#include "characters/player.h"

#include <cstring>

#include "app/gameflow.h"
#include "app/metrics.h"
#include "app/telemetry.h"
#include "base/clock.h"
#include "base/hook_table.h"
#include "characters/character_table.h"
#include "characters/player_metrics.h"
#include "platform/online.h"
#include "services/audio_services.h"
#include "world/human_actor.h"
#include "world/level/saved_world.h"

namespace {

constexpr int32_t LOCK_STATE_FULL_MS = 2000;
constexpr int32_t LOCK_STATE_HALF_MS = 500;

// Not owned; null while there is no local player.
player* g_local = nullptr;
vector3 g_start{};
matrix33 g_start_orientation{};
bool g_first_stream_in_sent = false;
player_sound_ids g_sound_ids;

float full_move_speed(const human*) { return 1.0f; }
bool no_cheat() { return false; }
int no_camera_mode() { return 0; }
float no_pitch() { return 0.0f; }
vector3 no_forward() { return {0.0f, 0.0f, 1.0f}; }

// Each hook has a working default, so callers need no null test before the game installs its own.
constexpr player_hooks HOOK_DEFAULTS{full_move_speed, no_cheat, no_camera_mode, no_pitch, no_forward};
player_hooks g_hooks = HOOK_DEFAULTS;

uint32_t run_elapsed_ms() {
  // Counted from the run's start and narrowed to the four bytes that the record holds.
  return static_cast<uint32_t>(timer_get_time(1000) - metrics_run_state_current.run_start_ms);
}

}  // namespace

HOOK_TABLE_DEFINE(player_hooks, g_hooks, HOOK_DEFAULTS);

// ---- the progress block ----

void player_meta_count_play_time(player_meta_data* meta, uint32_t ms) {
  // Summed in 64 bits so that a large step cannot wrap past the limit: 1,799,999,000 plus 5,000
  // stops at 1,800,000,000.
  const uint64_t sum = static_cast<uint64_t>(meta->play_time_ms) + ms;
  meta->play_time_ms = sum > PLAYER_PLAY_TIME_MAX ? PLAYER_PLAY_TIME_MAX : static_cast<uint32_t>(sum);
}

// ---- the class ----

// ---- the class ----

player::~player() {
  // Only the local player's own end clears the pointer; another participant's leaves it alone.
  if (g_local == this) g_local = nullptr;
}

player_hooks& player_hooks_get() { return g_hooks; }
void player_hooks_reset() { g_hooks = HOOK_DEFAULTS; }

// ---- the local player ----

void player_set_start(const vector3& position, const matrix33& orientation) {
  g_start = position;
  g_start_orientation = orientation;
}
vector3 player_start_get() { return g_start; }
matrix33 player_start_orientation_get() { return g_start_orientation; }
void player_forget_local() {
  g_local = nullptr;
  local_player_set_handle(OBJECT_HANDLE_NONE);
}

void player_set_local(player* p) {
  // The world's local handle is reset along with the pointer.
  if (!p) return player_forget_local();
  g_local = p;
  p->is_player = p->is_local_player = true;
  local_player_set_handle(p->handle);
}

player* local_player_get() { return g_local; }

player* player_from_handle(object_handle handle) {
  human* h = human_from_handle(handle);
  // The subtype is tested first, so other humans and handles without a human give null.
  return h && h->subtype == OBJECT_SUBTYPE_PLAYER ? dynamic_cast<player*>(h) : nullptr;
}
// Points into the local player, so it is good only as long as that player lives.
player_meta_data* player_get_salvage_record() { return g_local ? &g_local->meta : nullptr; }

const character_info* player_character_info_get() {
  // The slot number makes no difference to the answer: the parameter is unnamed and unread.
  if (game_is_multiplayer()) return player_character_info_for_slot(-1);
  const character_info* dlc = character_info_find(PLAYER_ENTRY_DLC);
  return dlc ? dlc : character_info_find(PLAYER_ENTRY);
}

// MINIMAL: the multiplayer lobby subsystem: the match's participant slots; every slot plays
// "zvk_PC".
const character_info* player_character_info_for_slot(int32_t) {
  if (!game_is_multiplayer()) return nullptr;
  return character_info_find(PLAYER_ENTRY);
}

int player_lock_state(const player* p) {
  if (!p || !timestamp_valid(p->lock_timer)) return 0;
  const int32_t since = timestamp_time_since(p->lock_timer);
  // Both limits are exclusive: exactly 2000 ms still gives 1, and exactly 500 ms gives 0.
  if (since > LOCK_STATE_FULL_MS) return 2;
  return since > LOCK_STATE_HALF_MS ? 1 : 0;
}

void player_load_sound_ids() {
  g_sound_ids.comm_range_in = audio_services_get().foley_find(PLAYER_FOLEY_COMM_RANGE_IN);
  g_sound_ids.comm_range_out = audio_services_get().foley_find(PLAYER_FOLEY_COMM_RANGE_OUT);
}

const player_sound_ids& player_sound_ids_get() { return g_sound_ids; }

bool player_save_transform(save_transform* out) {
  // On false, out is left untouched.
  if (!g_local || !out) return false;
  out->position = g_local->position;
  const matrix33& m = g_local->orientation;
  // Copies as many bytes as the saved field has, so matrix33 must be at least that large and share
  // its layout.
  std::memcpy(out->orientation, &m, sizeof out->orientation);
  return true;
}

// missing: the settling of a running interaction or action-node use; nothing is done.
void player_settle_action() {}

// ---- metrics ----

bool& player_first_stream_in_sent() { return g_first_stream_in_sent; }

namespace {

// The fields every player event starts with: run, elapsed time, context, liberation and locale.
struct run_head {
  // The field widths must match the sizes given in add_run_head.
  uint32_t run_id, elapsed, context;
  uint8_t liberation;
  uint32_t locale;
};

run_head run_head_now() {
  const metrics_run_state& run = metrics_run_state_current;
  return {run.run_id, run_elapsed_ms(), telemetry_player_context(), telemetry_liberation_percent(), run.locale_id};
}

// The values are read when the record is logged: `head` and `xyz` outlive it in the caller.
void add_run_head(metrics_values& r, const run_head& head) {
  // The sizes 4, 4, 4, 1 and 4 make 17 bytes of values. Since add takes an address, a size larger
  // than the field would read its neighbours.
  r.add(&head.run_id, 4);
  r.add(&head.elapsed, 4);
  r.add(&head.context, 4);
  r.add(&head.liberation, 1);
  r.add(&head.locale, 4);
}

void add_position(metrics_values& r, const float* xyz) { r.add_position(xyz); }

}  // namespace

int player_metrics_event_2(const player* p) {
  if (!p) return -1;
  const metrics_run_state& run = metrics_run_state_current;
  const run_head head = run_head_now();
  // Copied into locals, as are the position and the sign-in state below, to give each add a stable
  // address.
  const uint32_t run_word = run.run_words[0], build = run.run_words[1];
  const uint8_t territory = telemetry_territory_difficulty();
  const float xyz[3] = {p->position.x, p->position.y, p->position.z};
  const uint8_t signed_in = online_user_signed_in(0) ? 1 : 0;
  metrics_values r;
  add_run_head(r, head);
  r.add(&run_word, 4);
  r.add(&build, 4);
  r.add(&territory, 1);
  add_position(r, xyz);
  r.add(&signed_in, 1);
  return r.log(PLAYER_METRICS_FIRST_STREAM_IN);
}

int player_metrics_event_7(const player* p, uint8_t kind) {
  if (!p) return -1;
  const metrics_run_state& run = metrics_run_state_current;
  const run_head head = run_head_now();
  const uint8_t territory = telemetry_territory_difficulty();
  // Milliseconds since the game was loaded, unlike the elapsed time in the head, which counts from
  // the run's start.
  const uint32_t loaded = static_cast<uint32_t>(timer_get_time(1000) - run.game_loaded_ms);
  const float xyz[3] = {p->position.x, p->position.y, p->position.z};
  metrics_values r;
  add_run_head(r, head);
  r.add(&territory, 1);
  r.add(&loaded, 4);
  add_position(r, xyz);
  r.add(&kind, 1);
  return r.log(PLAYER_METRICS_RESUPPLY);
}

int player_metrics_event_31(const uint32_t values4[6], const uint8_t values1[3]) {
  if (!values4 || !values1) return -1;
  // Nine values: the 1-byte ones in places 3, 4 and 9.
  metrics_values r;
  // The 4-byte values fill places 1, 2 and 5 to 8 in index order, so the calls must not be grouped
  // by size.
  r.add(&values4[0], 4);
  r.add(&values4[1], 4);
  r.add(&values1[0], 1);
  r.add(&values1[1], 1);
  r.add(&values4[2], 4);
  r.add(&values4[3], 4);
  r.add(&values4[4], 4);
  r.add(&values4[5], 4);
  r.add(&values1[2], 1);
  return r.log(PLAYER_METRICS_JETPACK);
}
