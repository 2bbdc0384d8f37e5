#pragma once
// Material effects on render instances: an effect swaps the instance's material map for an effect
// map of the material effect table (effects/matfx_table.h) and drives a tint colour and an alpha
// over time. Each instance with effects has a tracker holding its own map and a ring of its
// effects, newest first; only the newest is shown and the others wait underneath. Callers hold a
// handle (pool index in the low 16 bits, a serial in the high 16 bits) and may remove the effect
// early; otherwise it ends when its duration runs out or its instance is destroyed. Main thread.

#include <cstdint>

#include "render/resources/renderable_instance.h"

struct material_map_library_entry;
struct material_effect_info;

constexpr int MATERIAL_EFFECT_NODES = 255;
constexpr int MATERIAL_EFFECT_TRACKERS = 255;

// Flags of matfx_params.
constexpr uint32_t MATFX_FADE_OUT = 0x1;        // alpha runs from 1 to 0 over the duration
constexpr uint32_t MATFX_PULSE = 0x2;           // alpha rises to 0.25 at half the duration and falls
constexpr uint32_t MATFX_REMOVE_PENDING = 0x4;  // freed at the next update

using matfx_finish_fn = void (*)(void* user_data, rl_renderable_instance* instance);

// What the caller asks of one effect (copied when it is added).
struct matfx_params {
  int32_t duration = -1;     // milliseconds; -1 until removed
  int32_t start_offset = 0;  // milliseconds already run at the start
  uint32_t flags = 0;
  void* user_data = nullptr;
  matfx_finish_fn on_finish = nullptr;  // told with a null instance when the instance died first
  float color[3] = {0.0f, 0.0f, 0.0f};
  uint8_t color_pending = 0;  // 1: the colour is written to the instance once
  uint8_t fade_enabled = 1;   // 0: the instance's alpha is left alone
};
void matfx_params_init(matfx_params* params, uint32_t flags, int32_t duration);
void matfx_params_default(matfx_params* params);

// Once at start-up: the material effect table is read and its materials streamed, the pools are
// emptied, and the update and the pending registration join the render world's lists.
bool material_effect_init();

// The effect of table row `index` on the instance; its handle, or -1 with a reason (no instance,
// a full pool, no effect map for the row).
int32_t material_effect_add(rl_renderable_instance* instance, int index, const matfx_params& params);
// Ends the effect; a stale or unknown handle does nothing. Deferred to the next update while the
// render thread draws.
void material_effect_remove(int32_t handle);
// Ends every effect (level teardown).
void material_effect_remove_all();
// Once a frame: ends effects whose time is over or that are marked, shows each instance's newest
// effect map, and writes each instance's colour and alpha.
void material_effect_update();
// Effects in use; instances tracked.
int material_effect_node_count();
int material_effect_tracker_count();
// The effect map the instance shows, or null when it shows its own map or has no effect. The
// address is only compared.
rl_material_map* material_effect_shown_map(const void* instance);

// The effect tint the effects drive for an instance: colour and alpha.
// missing: the renderer's effect tint constant (its instances carry only their own tint and
// opacity); the tint is kept here until the scene renderer reads it.
struct material_effect_tint {
  float color[3];
  float alpha;
};
bool material_effect_instance_tint(const rl_renderable_instance* instance, material_effect_tint* out);
