#pragma once
// `rl_layered_material`: one surface drawn as a stack of ordinary materials (layers), one after
// the other, each with its passes, the render state of each pass adjusted so that the layers blend
// over a base layer. It registers in the material library through its `face` (an `rl_material`
// whose `layered` points back here) and is bound by handle like any material, so instances draw
// layered surfaces without knowing it.
//
// Passes are numbered over the layers in order. Outside the depth-only pass every layer takes
// part; in it a layer takes part when (no overlay layer exists and it is the base) or (overlay
// layers exist and it is one, or some base pass has material flag bit 1 and it is the base).

#include <cstdint>

#include "render/core/rl_base_object.h"
#include "render/resources/material.h"

class rl_object_pool;

constexpr uint32_t RL_LAYERED_MATERIAL_TAG = 0x5CA1AB1E;
constexpr int RL_LAYERED_MATERIAL_POOL_SIZE = 256;

// Layer flags.
constexpr uint32_t RL_LAYER_OVERLAY = 0x01;  // drawn in the depth-only pass
constexpr uint32_t RL_LAYER_BLEND_2 = 0x08;  // blend mode 2 instead of 5
constexpr uint32_t RL_LAYER_BASE = 0x10;

// Summary bits.
constexpr uint32_t RL_LAYERED_STATE_FLAG = 0x1;
constexpr uint32_t RL_LAYERED_BASE_ALPHA = 0x2;  // a base pass has material flag bit 1
constexpr uint32_t RL_LAYERED_HAS_OVERLAY = 0x4;

struct rl_material_layer {
  uint32_t material = 0;  // handle
  uint32_t flags = 0;
  uint32_t state = 0;  // the state word in force when the layer was last bound
};

class rl_layered_material final : public rl_base_object {
 public:
  // Back to its pool (out of the library first).
  void release() override;
  ~rl_layered_material() override;

  uint32_t tag = RL_LAYERED_MATERIAL_TAG;
  rl_material face;  // key, key-cached and registered flags live here
  uint32_t name_crc = 0;
  int16_t pass_count = 0;
  int16_t depth_pass_count = 0;
  int16_t base_layer = 0;
  int16_t layer_count = 0;
  uint32_t summary = 0;
  rl_material_layer* layers = nullptr;
  uint32_t last_state = 0;
  rl_material_layer* owned_layers = nullptr;  // a clone's copy
};

rl_object_pool& rl_layered_material_pool();
// From the pool; null with a reason when it is empty.
rl_layered_material* rl_layered_material_new();
// Counts the passes and the summary from the layers (the array must outlive the material). The
// caller then registers `face` with `rl_material_library_add`.
void rl_layered_material_setup(rl_layered_material* material, rl_material_layer* layers, int16_t count);
// A new material with its own copy of the layers, set up again; null when the pool is empty.
rl_layered_material* rl_layered_material_clone(const rl_layered_material* material);

// The slots the library dispatches to for a face whose `layered` is set.
bool rl_layered_material_equals(const rl_layered_material* material, const rl_material* other, bool strict);
// CRC-32 over the layers' material keys; -1 when a layer's handle does not resolve.
uint32_t rl_layered_material_compute_key(rl_layered_material* material);
void rl_layered_material_bind(rl_layered_material* material, int32_t pass);
void rl_layered_material_unbind(rl_layered_material* material, int32_t pass);
bool rl_layered_material_has_flags(const rl_layered_material* material, int32_t pass, uint32_t mask);
int32_t rl_layered_material_get_pass_count(const rl_layered_material* material);
bool rl_layered_material_uses_compiled_groups(const rl_layered_material* material);
// The layer owning the pass in the calling thread's current pass kind (local pass in *local);
// -1 when none does.
int32_t rl_layered_material_pass_owner(const rl_layered_material* material, int32_t pass, int32_t* local);
