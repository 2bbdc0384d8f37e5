#pragma once
// Level flow: the reset of every subsystem's level state on a reload, the end of a level, the
// steps after a level loaded, and the checkpoint step the frame runs. The world model is not
// built yet, so the calls go through a narrow interface whose defaults do nothing.

#include <cstdint>

// Each entry defaults to a no-op (or success) until the game installs the world's, the physics
// layer's, destruction's and the saved game's functions.
struct level_world {
  void (*object_hierarchy_init)();
  void (*destruction_queue_reset)();
  void (*material_effect_clear)();
  void (*physics_level_start)();
  void (*touch_pool_init)();
  void (*level_object_states_refill)();  // the free stack of level-object states: entry i = i, top 0
  void (*physics_level_end)();
  bool (*player_create)();
  void (*world_post_load_flush)();
  void (*world_checkpoint_execute)();
  bool (*save_slot_holds_save)();
  bool (*world_save_commit)(bool autosave);
  bool (*world_request_level_load)(const char* name, bool from_zone_name, bool without_scripts, int package_id);
};

// The installed interface; every null entry is filled with its default.
void level_world_install(const level_world& world);
const level_world& level_world_get();

// Level flag bits of the world.
constexpr uint32_t LEVEL_FLAG_CHECKPOINT_PENDING = 2;
// Second flag bits: commit the checkpoint's save, reload the level from it, the save is an autosave.
constexpr uint32_t LEVEL_FLAG2_COMMIT = 1;
constexpr uint32_t LEVEL_FLAG2_RELOAD = 2;
constexpr uint32_t LEVEL_FLAG2_AUTOSAVE = 4;

uint32_t& level_flags();
uint32_t& level_second_flags();

// Resets every subsystem's level state; the level counts as begun until `level_end`.
void level_reload();
// The hub's world-load hooks, once a level, before the level's objects and its player exist.
bool level_world_load();
// The hub's level-start hooks, once a level: play starts in the loaded world.
bool level_play_start();
// The hub's world-left hooks, once a loaded world, while its objects still exist.
bool level_world_left();
// Once a begun level, after its objects went: the world-left hooks if they have not run, the
// level-end hooks of the hub, then the physics level end.
void level_end();
// The hub's game-start hooks, once until the game ends; the game-end hooks, once a started game,
// after its level ended.
bool game_start();
bool game_end();
bool game_running();
// Creates the player and flushes what the load left pending; false when the player cannot be made.
bool level_post_load();
// When a checkpoint is pending: executes it, commits its save when asked (if the slot holds
// one), clears the pending flags, and whenever asked requests the reload of the level from
// the saved game. False when the checkpoint's save could not be committed (the reason is in the
// thread's message buffer): a failed commit is never reported as done.
bool checkpoint_step();

// Default interface, cleared flags, and no level or game running.
void level_flow_reset();
