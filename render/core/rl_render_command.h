#pragma once
// Render commands: while the render thread draws, changes to the scene and releases of renderer
// objects are queued as {kind, argument} records and run on the main thread at the next hand-off,
// in the order they were issued. Records come from a pool of 128 under its own lock; the queue is
// the base library's first-in first-out queue over its 256 program-wide nodes.

#include <cstdint>

constexpr int RL_RENDER_COMMAND_POOL_SIZE = 128;

enum rl_render_command_kind : uint32_t {
  RL_CMD_SCENE_ADD_ENTITY = 0,
  RL_CMD_SCENE_ADD_LIGHT = 1,
  RL_CMD_SCENE_REMOVE_ENTITY = 2,
  RL_CMD_SCENE_DETACH_LIGHT = 3,
  RL_CMD_DECAL_APPLY = 4,
  RL_CMD_DECAL_GROUP_DESTROY = 5,
  RL_CMD_RELEASE_OBJECT = 6,  // the argument is an rl_base_object
  RL_CMD_NOTHING = 7,
  RL_CMD_ADD_LOW_LOD = 8,
  RL_CMD_REMOVE_LOW_LOD = 9,
  RL_CMD_ADD_LANDMARK = 10,
  RL_CMD_REMOVE_LANDMARK = 11,
  RL_CMD_MATERIAL_OVERRIDE = 12,
  RL_CMD_KIND_COUNT = 13,  // this kind and above do nothing
};

// The argument holds a pointer or a handle, so it is pointer-sized.
struct render_command {
  uint32_t kind = UINT32_MAX;
  uintptr_t argument = 0;
};

// What a kind runs: the scene, the decals, the terrain's low-detail and landmark lists and the
// material library install the handlers of their kinds (none installed: nothing happens).
using rl_render_command_handler = void (*)(uintptr_t argument);
void rl_render_command_set_handler(uint32_t kind, rl_render_command_handler handler);

// The deferral switch: while set, producers queue their changes instead of making them.
bool rl_render_commands_deferred();
void rl_render_commands_set_deferred(bool deferred);

// Called when a record or node cannot be had on the main thread: runs every queued command.
using rl_exhaustion_hook = void (*)();
void rl_render_commands_set_exhaustion_hook(rl_exhaustion_hook hook);
// How the exhaustion hook waits for the render thread's frame before running the queue.
using rl_frame_wait_fn = void (*)();
void rl_render_commands_set_frame_wait(rl_frame_wait_fn wait);
// While deferred and a render thread runs, waits until it has drawn its frame (through the frame
// wait; nothing when none is registered).
void rl_render_frame_wait();
// The exhaustion hook: while deferred, waits for the render thread (not when none is registered);
// then runs the queue, so that what was queued first runs first.
void render_commands_flush();

// Queues one command (any thread). On the main thread an exhausted pool flushes the queue and runs
// this command at once; another thread yields until records and nodes come back.
void rl_queue_render_command(uint32_t kind, uintptr_t argument);
// Clears the deferral switch and runs every queued command in order (main thread).
void rl_run_render_commands();
// Runs one command now.
void rl_run_render_command(uint32_t kind, uintptr_t argument);
// Records in use (tests and diagnostics).
int rl_render_commands_queued();
