/*
 * Runs one frame of the world: the clock moves on, the installed passes run in slot order with the
 * physics step timed, and then at most one requested popup is queued. The pass list must stay
 * sorted by slot, because the physics range is found by slot; installing checks that order and
 * adding keeps it. The renderer's callbacks come from a hook table, and game_state_register_all
 * ties all this to the gameplay state.
 */
#include "app/gameplay.h"

#include <cstring>

#include "app/calendar.h"
#include "app/game_state.h"
#include "app/pause.h"
#include "base/clock.h"
#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/profile_zone.h"

int32_t physics_step_duration_us = 0;

namespace {

// Kept sorted by slot: the installed list, then the passes added after it, each after every pass of
// its slot.
world_pass g_passes[WORLD_PASSES_MAX];
int g_pass_count = 0;
world_pass_watch_fn g_watch = nullptr;
gameplay_paused_fn g_paused_step = nullptr;

// Popup states in the order of their priority.
constexpr int POPUP_ORDER[] = {44, 41, 46, 42, 40};
constexpr int POPUP_COUNT = sizeof POPUP_ORDER / sizeof POPUP_ORDER[0];
// Runs parallel to POPUP_ORDER: flag 0 belongs to state 44, flag 4 to state 40.
bool g_popup_pending[POPUP_COUNT] = {};

void run_range(int from, int to, float frame_time) {
  for (int i = from; i < to; ++i) {
    if (g_watch) g_watch(g_passes[i].slot, g_passes[i].name);
    const profile_zone zone(g_passes[i].name);
    g_passes[i].run(frame_time);
  }
}

// Relies on the sorted list, and gives g_pass_count when every pass comes before the slot.
int first_pass_at(world_pass_slot slot) {
  int i = 0;
  while (i < g_pass_count && g_passes[i].slot < slot) ++i;
  return i;
}

void run_passes(float frame_time) {
  // Both bounds are found before anything runs, so a pass must not change the list. With passes in
  // the slots WEAPONS, PHYSICS_STEP and CAMERA they are 1 and 2, and each of the three ranges
  // holds one pass. Without a physics pass they are equal and the timed range is empty.
  int step_begin = first_pass_at(WORLD_PASS_PHYSICS_STEP);
  int step_end = first_pass_at(WORLD_PASS_CHARACTER_CONTROLLERS);
  run_range(0, step_begin, frame_time);
  int64_t step_start = timer_get_time(1000000);
  run_range(step_begin, step_end, frame_time);
  physics_step_duration_us = static_cast<int32_t>(timer_elapsed(step_start, 1000000));
  run_range(step_end, g_pass_count, frame_time);
}

bool popup_push_allowed() {
  if (game_pause_count() > 0) return false;
  int kind = -1;
  // An empty queue gives a negative state and leaves kind at -1. Otherwise the last request must
  // be a pop, so a popup is not queued right behind a switch or push.
  return game_state_last_request(&kind) < 0 || kind == GAME_STATE_REQUEST_POP;
}

void push_requested_popup() {
  if (!popup_push_allowed()) return;
  for (int i = 0; i < POPUP_COUNT; ++i) {
    if (!g_popup_pending[i]) continue;
    // A refused push keeps its flag for a later frame.
    if (game_state_push(POPUP_ORDER[i], true, false)) g_popup_pending[i] = false;
    // Leaves after the first pending popup, pushed or refused, so a lower one cannot overtake it:
    // with 41 and 40 pending, 40 waits for a later frame.
    return;
  }
}

int pass_named(const char* name) {
  for (int i = 0; name && i < g_pass_count; ++i)
    if (std::strcmp(g_passes[i].name, name) == 0) return i;
  return -1;
}

// Why the pass cannot join the first `count` passes of `list` (null: it can).
const char* pass_refusal(const world_pass& pass, const world_pass* list, int count) {
  if (pass.slot < 0 || pass.slot >= WORLD_PASS_SLOT_COUNT) return "its place is not one of the frame's";
  if (!pass.name || !pass.name[0]) return "it has no name";
  if (!pass.run) return "it has no function";
  if (count >= WORLD_PASSES_MAX) return "the list is full";
  for (int i = 0; i < count; ++i)
    if (std::strcmp(list[i].name, pass.name) == 0) return "the name is there already";
  return nullptr;
}

// Registers a record without callbacks, which holds the number until a later registration replaces
// it.
void placeholder_state(int state) {
  game_state_desc desc;
  game_state_register(state, desc);
}

}  // namespace

bool world_passes_install(const world_pass* passes, int count) {
  if (count < 0 || count > WORLD_PASSES_MAX || (count > 0 && !passes)) {
    msg_set("Bad world pass list of %d passes (at most %d)", count, WORLD_PASSES_MAX);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const char* why = pass_refusal(passes[i], passes, i);
    if (!why && i > 0 && passes[i].slot < passes[i - 1].slot) why = "its place comes before the pass above";
    if (why) {
      msg_set("World pass %d \"%s\" refused: %s", i, passes[i].name ? passes[i].name : "", why);
      return false;
    }
  }
  // Copied only after the whole list has passed, so a refusal leaves the current passes untouched.
  for (int i = 0; i < count; ++i) g_passes[i] = passes[i];
  g_pass_count = count;
  return true;
}

bool world_pass_add(world_pass_slot slot, const char* name, world_pass_fn pass) {
  const world_pass added{slot, name, pass};
  if (const char* why = pass_refusal(added, g_passes, g_pass_count)) {
    msg_set("World pass \"%s\" refused: %s", name ? name : "", why);
    return false;
  }
  int at = g_pass_count;
  // Shifts the passes of later slots up by one and stops at an equal slot, so the new pass goes
  // after its equals: adding slot 5 to 3, 5, 5, 8 moves 8 to index 4 and puts the new pass at 3.
  while (at > 0 && g_passes[at - 1].slot > slot) {
    g_passes[at] = g_passes[at - 1];
    at--;
  }
  g_passes[at] = added;
  g_pass_count++;
  return true;
}

int world_pass_count() { return g_pass_count; }

int world_pass_slot_of(const char* name) {
  const int at = pass_named(name);
  return at < 0 ? -1 : g_passes[at].slot;
}

void world_passes_clear() {
  // The watch and the pending popups stay as they are.
  g_pass_count = 0;
  g_paused_step = nullptr;
}

void world_pass_watch_set(world_pass_watch_fn watch) { g_watch = watch; }

void gameplay_paused_step_set(gameplay_paused_fn step) { g_paused_step = step; }

void gameplay_frame() {
  // A paused frame leaves the clock and the popup flags alone, so popups asked for meanwhile wait
  // until play goes on.
  if (gameplay_pause_count() > 0) {
    if (g_paused_step) g_paused_step();
    return;
  }
  clock_advance(frame_time_step());
  run_passes(frame_time_step());
  push_requested_popup();
}

bool gameplay_popup_request(int state) {
  for (int i = 0; i < POPUP_COUNT; ++i) {
    if (POPUP_ORDER[i] == state) {
      // A second request before the push changes nothing, so both give one popup.
      g_popup_pending[i] = true;
      return true;
    }
  }
  msg_set("game state %d is not a popup screen", state);
  return false;
}

void gameplay_popups_clear() {
  for (bool& pending : g_popup_pending) pending = false;
}

namespace {

const gameplay_render_hooks DEFAULT_RENDER_HOOKS{};
gameplay_render_hooks g_render_hooks = DEFAULT_RENDER_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(gameplay_render_hooks, g_render_hooks, DEFAULT_RENDER_HOOKS);

gameplay_render_hooks& gameplay_render_hooks_get() { return g_render_hooks; }

namespace {

void gameplay_render_setup_step() {
  if (gameplay_render_hooks_get().render_setup != nullptr) gameplay_render_hooks_get().render_setup();
}

void gameplay_draw_step() {
  if (gameplay_render_hooks_get().draw != nullptr) gameplay_render_hooks_get().draw();
}

}  // namespace

bool game_state_register_all() {
  // MINIMAL: the user-interface subsystem: 63 (window inactive), the interface's overlay, stays an
  // empty state. 0 (front end) and 56 (load a saved game) start empty until the front end's start
  // and the saved-game flow register theirs.
  placeholder_state(GAME_STATE_FRONT_END);
  placeholder_state(GAME_STATE_LOAD_GAME);
  placeholder_state(GAME_STATE_QUIT);
  placeholder_state(GAME_STATE_WINDOW_INACTIVE);
  game_state_desc gameplay;
  gameplay.process = gameplay_frame;
  gameplay.render_setup = gameplay_render_setup_step;
  gameplay.draw = gameplay_draw_step;
  return game_state_register(GAME_STATE_GAMEPLAY, gameplay);
}
