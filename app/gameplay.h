#pragma once
// The gameplay state (1): its per-frame world update runs the passes the game installed (its list
// in game/frame_passes.cpp) at the places below, then the popup screens requested during the update.

#include <cstdint>

// The places of the world update, in the order they run.
enum world_pass_slot {
  // Before the physics step.
  WORLD_PASS_CONTROL_CONTEXT,
  WORLD_PASS_WEAPONS,
  WORLD_PASS_EXPLOSIONS,
  WORLD_PASS_CINEMATIC_CAMERA,
  WORLD_PASS_AI_HOUSEKEEPING,
  WORLD_PASS_CONVOYS,
  WORLD_PASS_DESTRUCTION,
  WORLD_PASS_CAMERA_BEFORE,
  WORLD_PASS_HUB,
  WORLD_PASS_ANIMATION_LIBRARY,
  WORLD_PASS_TURRETS_BEFORE,
  WORLD_PASS_VEHICLE_INTERACTION,
  WORLD_PASS_PLAYERS,
  WORLD_PASS_NPC_THINKING,
  WORLD_PASS_HAZARDS,
  WORLD_PASS_ITEMS,
  WORLD_PASS_DEBRIS,
  WORLD_PASS_VOICE,
  WORLD_PASS_CHARACTER_RIGS,
  WORLD_PASS_VEHICLES_BEFORE,
  WORLD_PASS_MOVERS_LADDERS,
  WORLD_PASS_HUMAN_LOCOMOTION,
  WORLD_PASS_HUMAN_ANIMATION,
  // The physics step (timed).
  WORLD_PASS_PHYSICS_STEP,
  // After the physics step.
  WORLD_PASS_CHARACTER_CONTROLLERS,
  WORLD_PASS_VEHICLES_AFTER,
  WORLD_PASS_DESTRUCTION_AFTER_STEP,
  WORLD_PASS_HUMANS_AFTER,
  WORLD_PASS_AIR_STRIKES,
  WORLD_PASS_PROJECTILES,
  WORLD_PASS_TURRETS_AFTER,
  WORLD_PASS_CAMERA,
  WORLD_PASS_PLAYER_WEAPONS,
  WORLD_PASS_ATTACHMENTS,
  WORLD_PASS_ITEMS_AFTER,
  WORLD_PASS_MOVERS_TRIGGERS,
  WORLD_PASS_SCRIPTS_RADIO,
  WORLD_PASS_DESTRUCTION_AGAIN,
  WORLD_PASS_HIGHLIGHTS,
  WORLD_PASS_EFFECTS,
  WORLD_PASS_ZONES,
  WORLD_PASS_AUDIO,
  WORLD_PASS_RESTRICTED_AREAS,
  WORLD_PASS_ACTIVITIES,
  WORLD_PASS_RENDER_GLUE,
  // The state callback's own calls after the passes (world update, checkpoint step).
  WORLD_PASS_WORLD_UPDATE,
  WORLD_PASS_CHECKPOINT,
  WORLD_PASS_SLOT_COUNT
};

constexpr int WORLD_PASSES_MAX = 256;

using world_pass_fn = void (*)(float frame_time);

// A pass of the world update: its place, its name (unique in the frame, a literal: it labels the
// pass's profile zone) and its function.
struct world_pass {
  world_pass_slot slot;
  const char* name;
  world_pass_fn run;
};

// Puts the frame's passes in place of every pass there was; they run in the list's order, each in
// a profile zone of its name. A list whose places go back, with a name twice, a pass without a name
// or a function, or longer than WORLD_PASSES_MAX is refused with a reason and the frame keeps its
// passes. The game installs its whole list with it; nothing else adds the game's passes.
bool world_passes_install(const world_pass* passes, int count);
// Adds one more pass after every pass of its place: a test's or a benchmark's observer, or a test's
// stand-in. False with a reason for a bad place, no function, a name already there or a full list.
bool world_pass_add(world_pass_slot slot, const char* name, world_pass_fn pass);
int world_pass_count();
// The slot of the pass of that name, -1 when none.
int world_pass_slot_of(const char* name);
void world_passes_clear();
// Called with each pass's place and name just before it runs (null: nothing); tests record a
// frame's order with it.
using world_pass_watch_fn = void (*)(world_pass_slot slot, const char* name);
void world_pass_watch_set(world_pass_watch_fn watch);

// The gameplay state's process callback: the in-game clock and the world update (both skipped
// while the gameplay pause count is above 0, when the paused step runs instead), then at most one
// requested popup screen.
void gameplay_frame();
// What a paused frame runs (null: nothing); the game puts it in place with its frame list, and
// world_passes_clear takes it away with the passes.
using gameplay_paused_fn = void (*)();
void gameplay_paused_step_set(gameplay_paused_fn step);
// The gameplay state's render-side callbacks, filled by the renderer's wiring (none: nothing):
// the hand-off hook on the main thread and the draw callback on the render thread.
struct gameplay_render_hooks {
  void (*render_setup)() = nullptr;
  void (*draw)() = nullptr;
};
gameplay_render_hooks& gameplay_render_hooks_get();

// Microseconds the last physics step took.
extern int32_t physics_step_duration_us;

// Popup screens the gameplay frame pushes after the world update, one a frame, in the order
// 44, 41, 46, 42, 40, only while the game is not paused and no request other than a pop waits.
bool gameplay_popup_request(int state);
void gameplay_popups_clear();

// Registers the states the shell owns: 1 gameplay, 56 load a saved game, 57 quit, 63 window
// inactive, and a placeholder front end (0) until the menus register their own.
bool game_state_register_all();
