#pragma once
// Mover faders: a render instance of (part of) a mover's mesh shown for a short time after the
// mover has gone or changed, fading in or out, moving between two transforms or following its
// owner. Faders are keyed by the owner's handle and the caller's key, live in a pool of 255,
// advance every game frame and are drawn from a render callback.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

class object;
struct rl_mesh;
struct rl_destroyable_model_instance;
struct rl_destroyable_piece_instance;

constexpr int MOVER_FADER_CAPACITY = 255;
// Template flags.
constexpr uint32_t FADER_RELATIVE = 0x01;  // transforms relative to the owner, following it
constexpr uint32_t FADER_FADE_IN = 0x02;
constexpr uint32_t FADER_FADE_OUT = 0x04;
constexpr uint32_t FADER_MATERIAL_EFFECT = 0x08;  // a material effect on the instance, alpha untouched
constexpr uint32_t FADER_MOVE = 0x10;             // from the start to the end transform
constexpr uint32_t FADER_TO_MODEL = 0x20;         // the instance goes to the owner's render model
constexpr uint32_t FADER_STOPPED = 0x40;          // no completion callback

using mover_fader_done_fn = void (*)(object_handle owner, int32_t key);

struct mover_fader_template {
  const rl_mesh* mesh = nullptr;
  const void* material_map = nullptr;
  int32_t variant = 0;  // the sub-mesh
  float duration = 1.0f;
  vector3 start_position;
  matrix33 start_orientation;
  vector3 end_position;
  matrix33 end_orientation;
  int32_t material_effect_row = -1;
  uint32_t material_effect_flags = 0;
  uint32_t flags = 0;
  uint32_t extra = 0;
  mover_fader_done_fn done = nullptr;
};

struct mover_fader {
  int32_t id = -1;  // slot in the high 16 bits, serial in the low
  object_handle owner = OBJECT_HANDLE_NONE;
  int32_t key = 0;
  mover_fader_template settings;
  float progress = 0.0f;
  rl_destroyable_piece_instance* instance = nullptr;
  vector3 position;
  matrix33 orientation;
  int32_t material_effect = -1;
  uint16_t next = 0xffff;  // the owner's ring
  uint16_t previous = 0xffff;
  bool in_use = false;
};

// What the faders ask of other modules; defaults: the main world's objects and no render model.
struct mover_fader_hooks {
  object* (*owner_from_handle)(object_handle handle);
  rl_destroyable_model_instance* (*owner_model)(object_handle owner);
};
mover_fader_hooks& mover_fader_hooks_get();
void mover_fader_hooks_reset();

// Registers the render callback (once), empties the pool and the owner table.
void mover_fader_system_init();
// The fader's id, or -1 when its box is out of view or the pool is full.
int32_t mover_fader_create(object_handle owner, int32_t key, const mover_fader_template& settings);
// Stops every fader of the owner with the key: no callback; released at once outside the render
// pass, else by the render callback.
void mover_fader_stop(object_handle owner, int32_t key);
// The first such fader's current transform; false when there is none.
bool mover_fader_transform(object_handle owner, int32_t key, vector3* position, matrix33* orientation);
// Per game frame: advances every fader by the frame time (seconds).
void mover_fader_update(float frame_seconds);
// Per drawn frame (the render callback).
void mover_fader_render();
// Releases every fader without callbacks (world unload).
void mover_fader_clear_all();

int mover_fader_count();
// The live fader with the id, or null (tests read them).
const mover_fader* mover_fader_find(int32_t id);
