#pragma once
// The shared render-state objects, made once at start-up and named by small mode numbers: 176
// blend states (mode x 8 + variant), 80 depth-stencil states (mode x 5 + variant), 120 rasterizer
// states, the sampler pair (wrap, clamp) and the eight address samplers (4 U + 2 V + W, 0 wrap,
// 1 clamp). Entries that have no state (blend modes 3, 8, 11 and variant 0) stay null, which the
// device treats as nothing bound.

#include <cstdint>

#include "render/device/rl_device.h"

constexpr uint32_t RL_BLEND_MODE_COUNT = 22;
constexpr uint32_t RL_BLEND_VARIANT_COUNT = 8;
constexpr uint32_t RL_BLEND_STATE_COUNT = RL_BLEND_MODE_COUNT * RL_BLEND_VARIANT_COUNT;
constexpr uint32_t RL_DEPTH_MODE_COUNT = 16;
constexpr uint32_t RL_DEPTH_VARIANT_COUNT = 5;
constexpr uint32_t RL_DEPTH_STATE_COUNT = RL_DEPTH_MODE_COUNT * RL_DEPTH_VARIANT_COUNT;
constexpr uint32_t RL_DEPTH_BIAS_LEVEL_COUNT = 5;
constexpr uint32_t RL_RASTERIZER_STATE_COUNT = 120;
constexpr uint32_t RL_ADDRESS_SAMPLER_COUNT = 8;

struct rl_state_tables {
  rl_state blend[RL_BLEND_STATE_COUNT] = {};
  rl_state sampler_pair[2] = {};
  rl_state depth_stencil[RL_DEPTH_STATE_COUNT] = {};
  rl_state rasterizer[RL_RASTERIZER_STATE_COUNT] = {};
  rl_state address_sampler[RL_ADDRESS_SAMPLER_COUNT] = {};
};

// The description of a blend entry; false for entries without a state.
bool rl_blend_table_desc(uint32_t mode, uint32_t variant, rl_blend_desc* out);
rl_depth_stencil_desc rl_depth_table_desc(uint32_t mode, uint32_t variant);
// The stencil reference a depth mode draws with.
uint32_t rl_depth_mode_stencil_reference(uint32_t mode);
// Entry = 24 x depth-bias level + 12 x fill (0 solid, 1 wireframe) + 4 x cull + 2 x scissor + multisample.
rl_rasterizer_desc rl_rasterizer_table_desc(uint32_t index);
// 0 wraps on all axes, 1 clamps.
rl_sampler_desc rl_sampler_pair_desc(uint32_t index);
rl_sampler_desc rl_address_sampler_desc(uint32_t index);

// Builds every table through the device, in the fixed order of start-up.
void rl_state_tables_create(rl_state_tables* tables, rl_device* device);
// Releases every entry (unbinding it first) and clears the tables.
void rl_state_tables_release(rl_state_tables* tables, rl_device* device);
