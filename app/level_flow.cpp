/*
 * Keeps track of how far the game and its level have come, and runs the gameplay hooks and world
 * calls that belong to each step. The flags in g_flow make a repeated call return without running
 * its hooks again. World calls go through g_world, whose entries start as harmless defaults, while
 * the two flag words carry checkpoint and reload requests to checkpoint_step.
 */
#include "app/level_flow.h"

#include "app/content.h"
#include "app/gameplay_tables.h"
#include "base/hook_table.h"

namespace {

void do_nothing() {}
bool succeed() { return true; }
bool no_save() { return false; }
bool commit_nothing(bool) { return true; }
bool load_nothing(const char*, bool, bool, int) { return true; }

// The entries are matched by position, so they must follow the field order of level_world.
constexpr level_world DEFAULT_WORLD = {
    do_nothing, do_nothing, do_nothing, do_nothing, do_nothing,     do_nothing,   do_nothing,
    succeed,    do_nothing, do_nothing, no_save,    commit_nothing, load_nothing,
};

level_world g_world = DEFAULT_WORLD;
uint32_t g_level_flags = 0;
uint32_t g_second_flags = 0;

// Where the level and the game stand, so each of the hub's steps runs once in its turn.
struct flow_state {
  bool level_begun = false;
  bool world_loaded = false;
  bool playing = false;
  bool game = false;
};
flow_state g_flow;

template <typename T>
void fill(T& entry, T fallback) {
  if (!entry) entry = fallback;
}

}  // namespace

HOOK_TABLE_DEFINE(level_world, g_world, DEFAULT_WORLD);

// Gaps are filled in a copy before it replaces g_world, so the calls below need no null checks.
void level_world_install(const level_world& world) {
  level_world w = world;
  const level_world& d = DEFAULT_WORLD;
  fill(w.object_hierarchy_init, d.object_hierarchy_init);
  fill(w.destruction_queue_reset, d.destruction_queue_reset);
  fill(w.material_effect_clear, d.material_effect_clear);
  fill(w.physics_level_start, d.physics_level_start);
  fill(w.touch_pool_init, d.touch_pool_init);
  fill(w.level_object_states_refill, d.level_object_states_refill);
  fill(w.physics_level_end, d.physics_level_end);
  fill(w.player_create, d.player_create);
  fill(w.world_post_load_flush, d.world_post_load_flush);
  fill(w.world_checkpoint_execute, d.world_checkpoint_execute);
  fill(w.save_slot_holds_save, d.save_slot_holds_save);
  fill(w.world_save_commit, d.world_save_commit);
  fill(w.world_request_level_load, d.world_request_level_load);
  g_world = w;
}

const level_world& level_world_get() { return g_world; }

uint32_t& level_flags() { return g_level_flags; }
uint32_t& level_second_flags() { return g_second_flags; }

void level_reload() {
  g_world.object_hierarchy_init();
  g_world.destruction_queue_reset();
  g_world.material_effect_clear();
  g_world.physics_level_start();
  g_world.touch_pool_init();
  g_world.level_object_states_refill();
  g_flow.level_begun = true;
}

bool level_world_load() {
  if (g_flow.world_loaded) return true;
  // Set before the hooks run, so a failed run is not repeated by a second call; level_world_left
  // opens the way again.
  g_flow.world_loaded = true;
  return gameplay_hooks_run(GAMEPLAY_HOOK_WORLD_LOAD);
}

bool level_play_start() {
  if (g_flow.playing) return true;
  g_flow.playing = true;
  return gameplay_hooks_run(GAMEPLAY_HOOK_LEVEL_START);
}

bool level_world_left() {
  if (!g_flow.world_loaded) return true;
  g_flow.world_loaded = false;
  // Leaving the world also ends play, so the next world can run its level-start hooks.
  g_flow.playing = false;
  return gameplay_hooks_run(GAMEPLAY_HOOK_WORLD_LEFT);
}

void level_end() {
  // Comes before the level_begun test, so a loaded world is left even if level_reload never ran.
  level_world_left();
  if (!g_flow.level_begun) return;
  g_flow.level_begun = false;
  gameplay_hooks_run(GAMEPLAY_HOOK_LEVEL_END);
  g_world.physics_level_end();
}

bool game_start() {
  if (g_flow.game) return true;
  g_flow.game = true;
  return gameplay_hooks_run(GAMEPLAY_HOOK_GAME_START);
}

bool game_end() {
  if (!g_flow.game) return true;
  // The level ends while game_running is still true, and its hooks run before the game-end hooks.
  level_end();
  g_flow.game = false;
  return gameplay_hooks_run(GAMEPLAY_HOOK_GAME_END);
}

bool game_running() { return g_flow.game; }

bool level_post_load() {
  if (!g_world.player_create()) return false;
  g_world.world_post_load_flush();
  return true;
}

// With a checkpoint pending and second flags 7, the commit step clears 1 and 4, and the remaining
// 2 then requests the reload.
bool checkpoint_step() {
  bool committed = true;
  if (g_level_flags & LEVEL_FLAG_CHECKPOINT_PENDING) {
    g_world.world_checkpoint_execute();
    if (g_second_flags & LEVEL_FLAG2_COMMIT) {
      if (g_world.save_slot_holds_save())
        committed = g_world.world_save_commit((g_second_flags & LEVEL_FLAG2_AUTOSAVE) != 0);
      // Cleared even when the commit failed or the slot held no save, so it is not tried again
      // next frame.
      g_second_flags &= ~(LEVEL_FLAG2_COMMIT | LEVEL_FLAG2_AUTOSAVE);
    }
    g_level_flags &= ~LEVEL_FLAG_CHECKPOINT_PENDING;
  }
  // Stands outside the pending test, so a reload can be asked for alone; after a checkpoint it
  // follows the commit.
  if (g_second_flags & LEVEL_FLAG2_RELOAD) {
    g_world.world_request_level_load("", false, false, current_package_id());
    g_second_flags &= ~LEVEL_FLAG2_RELOAD;
  }
  return committed;
}

// Only sets the state back: no end hooks run, so a running game is to be closed with game_end
// first.
void level_flow_reset() {
  g_world = DEFAULT_WORLD;
  g_level_flags = 0;
  g_second_flags = 0;
  g_flow = flow_state{};
}
