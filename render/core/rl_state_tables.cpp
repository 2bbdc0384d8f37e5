/*
 * Turns small mode and variant numbers into device state descriptions, and keeps the device
 * objects made from them in flat arrays. Constant rows supply the blend and depth-stencil
 * settings, while rasterizer and sampler settings are computed from the index itself. Creation
 * walks the numbers, asks the description functions for each entry and stores the resulting handle
 * at row times column count plus column. Code that looks up a state must use the same index
 * arithmetic, since a handle carries no record of its mode. Release visits the same arrays and
 * then clears them.
 */
#include "render/core/rl_state_tables.h"

namespace {

// Factors: 0 zero, 1 one, 2 source alpha, 3 destination alpha, 4 inverse source alpha,
// 5 inverse destination alpha, 7 destination colour. Operations: 0 add, 2 reverse subtract.
struct blend_mode_row {
  // False marks a mode number that has no state. Its row must stay, because the position in the
  // table is the mode number.
  bool has_states;
  uint8_t enable, source, destination, operation, alpha_source, alpha_destination, alpha_operation;
};

constexpr blend_mode_row BLEND_MODES[RL_BLEND_MODE_COUNT] = {
    {true, 0, 1, 0, 0, 1, 0, 0},                                // 0 opaque
    {true, 1, 1, 1, 0, 1, 1, 0},                                // 1 additive
    {true, 1, 2, 1, 0, 2, 1, 0},                                // 2
    {false, 0, 0, 0, 0, 0, 0, 0}, {true, 1, 3, 1, 0, 3, 1, 0},  // 4
    {true, 1, 2, 4, 0, 2, 4, 0},                                // 5 alpha blend
    {true, 1, 3, 5, 0, 3, 5, 0},                                // 6
    {true, 1, 5, 3, 0, 5, 3, 0},                                // 7
    {false, 0, 0, 0, 0, 0, 0, 0}, {true, 1, 1, 1, 2, 1, 1, 2},  // 9
    {true, 1, 2, 1, 2, 2, 1, 2},                                // 10
    {false, 0, 0, 0, 0, 0, 0, 0}, {true, 1, 7, 0, 0, 3, 0, 0},  // 12
    {true, 1, 1, 4, 0, 1, 4, 0},                                // 13 premultiplied
    {true, 1, 1, 0, 0, 0, 4, 0},                                // 14
    {true, 1, 7, 0, 0, 0, 4, 0},                                // 15
    {true, 1, 2, 4, 0, 0, 4, 0},                                // 16
    {true, 1, 1, 4, 0, 0, 4, 0},                                // 17
    {true, 1, 1, 2, 0, 3, 0, 0},                                // 18
    {true, 1, 2, 1, 0, 0, 4, 0},                                // 19
    {true, 1, 2, 1, 2, 0, 4, 2},                                // 20
    {true, 0, 1, 0, 0, 1, 0, 0},                                // 21 alpha tested
};

// Write masks of the variants (bits 1 red, 2 blue, 4 green, 8 alpha); variant 0 has no state.
constexpr uint8_t BLEND_VARIANT_MASKS[RL_BLEND_VARIANT_COUNT] = {0, 0, 1, 4, 7, 0xF, 3, 0xC};

struct depth_variant_row {
  uint8_t enable, write, compare;  // compare: 1 equal, 2 less-equal, 6 always
};
// Variant 0 neither tests nor writes, 1 and 2 test without writing, 3 writes whatever the old
// depth was, and 4 tests and writes.
constexpr depth_variant_row DEPTH_VARIANTS[RL_DEPTH_VARIANT_COUNT] = {
    {0, 0, 6}, {1, 0, 2}, {1, 0, 1}, {1, 1, 6}, {1, 1, 2}};

// Stencil of each depth mode, the same on both faces. Operations: 0 keep, 1 replace,
// 3 decrement, 4 zero; compare 1 equal, 6 always.
struct depth_mode_row {
  uint8_t enable, read_mask, write_mask, fail, depth_fail, pass, compare, reference;
};
// Modes 1 and 7 replace the stencil value with 1, modes 3 and 8 with 0. Modes 10 to 14 work on
// bits 0x10 and 0x20 alone, through the masks. Mode 10, for example, compares only bit 0x10 of its
// reference 0x30 and writes only bit 0x20, so a stencil value of 0x10 becomes 0x30 and a value of
// 0 fails. Mode 13 clears both bits where 0x10 is set, turning 0x31 into 0x01.
constexpr depth_mode_row DEPTH_MODES[RL_DEPTH_MODE_COUNT] = {
    {0, 0, 0, 0, 0, 0, 6, 0},          {1, 0xFF, 0xFF, 0, 0, 1, 6, 1},  // 1 mark
    {1, 0xFF, 0, 0, 0, 0, 1, 1},                                        // 2 test
    {1, 0xFF, 0xFF, 0, 0, 1, 6, 0},                                     // 3 as 1
    {1, 0xFF, 0xFF, 0, 0, 3, 6, 0},                                     // 4
    {1, 0xFF, 0xFF, 0, 3, 0, 6, 0},                                     // 5
    {1, 0xFF, 0, 0, 0, 0, 1, 1},                                        // 6 as 2
    {1, 0xFF, 0xFF, 0, 0, 1, 6, 1},                                     // 7 as 1
    {1, 0xFF, 0xFF, 0, 0, 1, 6, 0},                                     // 8 as 1
    {1, 0xFF, 0x10, 0, 0, 1, 6, 0x10},                                  // 9
    {1, 0x10, 0x20, 0, 0, 1, 1, 0x30},                                  // 10
    {1, 0x30, 0x30, 0, 0, 4, 1, 0x30},                                  // 11
    {1, 0x30, 0, 0, 0, 0, 1, 0x30},                                     // 12
    {1, 0x10, 0x30, 0, 0, 4, 1, 0x10},                                  // 13
    {1, 0x10, 0, 0, 0, 0, 1, 0x10},                                     // 14
    {1, 0xFF, 0x30, 0, 0, 4, 6, 0},                                     // 15
};

// Variants in the order the tables are built.
constexpr uint32_t BLEND_VARIANT_ORDER[] = {1, 2, 3, 6, 7, 4, 5};
// The order affects only when a state is made, not where it is stored. Each of the five variants
// must appear, or its 16 entries would stay null.
constexpr uint32_t DEPTH_VARIANT_ORDER[] = {0, 3, 1, 2, 4};

void rl_blend_table_add_variant(rl_state_tables* tables, rl_device* device, uint32_t variant) {
  for (uint32_t mode = 0; mode < RL_BLEND_MODE_COUNT; ++mode) {
    rl_blend_desc desc;
    // A refused pair leaves its slot null. With 19 usable modes and 7 variants, 133 of the 176
    // slots are filled; mode 5 with variant 4 lands in slot 44.
    if (rl_blend_table_desc(mode, variant, &desc)) {
      tables->blend[mode * RL_BLEND_VARIANT_COUNT + variant] = device->create_blend_state(desc);
    }
  }
}

void rl_depth_table_add_variant(rl_state_tables* tables, rl_device* device, uint32_t variant) {
  for (uint32_t mode = 0; mode < RL_DEPTH_MODE_COUNT; ++mode) {
    tables->depth_stencil[mode * RL_DEPTH_VARIANT_COUNT + variant] =
        device->create_depth_stencil_state(rl_depth_table_desc(mode, variant));
  }
}

rl_sampler_desc linear_sampler(uint8_t u, uint8_t v, uint8_t w) {
  rl_sampler_desc desc;
  desc.min_filter = desc.mag_filter = desc.mip_filter = 2;
  desc.address_u = u;
  desc.address_v = v;
  desc.address_w = w;
  desc.border_color = 0xFF000000u;
  return desc;
}

}  // namespace

// On false *out is left untouched. Variant 0 is refused because it is no column of its own:
// rl_state_apply replaces it with 1 or 5 before the lookup.
bool rl_blend_table_desc(uint32_t mode, uint32_t variant, rl_blend_desc* out) {
  if (mode >= RL_BLEND_MODE_COUNT || variant == 0 || variant >= RL_BLEND_VARIANT_COUNT) return false;
  const blend_mode_row& row = BLEND_MODES[mode];
  if (!row.has_states) return false;
  *out = {row.enable,          row.source,
          row.destination,     row.operation,
          row.alpha_source,    row.alpha_destination,
          row.alpha_operation, BLEND_VARIANT_MASKS[variant]};
  return true;
}

rl_depth_stencil_desc rl_depth_table_desc(uint32_t mode, uint32_t variant) {
  rl_depth_stencil_desc desc;
  // Numbers outside the tables yield the default description rather than an error.
  if (mode >= RL_DEPTH_MODE_COUNT || variant >= RL_DEPTH_VARIANT_COUNT) return desc;
  const depth_variant_row& depth = DEPTH_VARIANTS[variant];
  const depth_mode_row& stencil = DEPTH_MODES[mode];
  desc.depth_enable = depth.enable;
  desc.depth_write = depth.write;
  desc.depth_compare = depth.compare;
  desc.stencil_enable = stencil.enable;
  desc.read_mask = stencil.read_mask;
  desc.write_mask = stencil.write_mask;
  desc.front = {stencil.fail, stencil.depth_fail, stencil.pass, stencil.compare};
  desc.back = desc.front;
  return desc;
}

// The reference is not part of the depth-stencil description. It has to be handed to the device
// along with the state each time the state is bound.
uint32_t rl_depth_mode_stencil_reference(uint32_t mode) {
  return mode < RL_DEPTH_MODE_COUNT ? DEPTH_MODES[mode].reference : 0;
}

// Undoes the mixed-radix index, whose digits have 5, 2, 3, 2 and 2 values. Entry 67 is 48 + 12 + 4
// + 2 + 1: bias level 2, wireframe, cull 1, scissor on and multisample on.
rl_rasterizer_desc rl_rasterizer_table_desc(uint32_t index) {
  rl_rasterizer_desc desc;
  if (index >= RL_RASTERIZER_STATE_COUNT) return desc;
  desc.depth_bias = static_cast<uint8_t>(index / 24);
  // The description uses 2 for solid and 1 for wireframe, unlike the 0 and 1 of the index digit.
  desc.fill = (index / 12) % 2 == 0 ? 2 : 1;
  desc.cull = static_cast<uint8_t>((index / 4) % 3);
  desc.scissor = (index / 2) % 2;
  desc.multisample = index % 2;
  return desc;
}

rl_sampler_desc rl_sampler_pair_desc(uint32_t index) {
  uint8_t address = index == 0 ? 0 : 1;
  return linear_sampler(address, address, address);
}

// Each bit is the address mode of one axis, so index 6 (binary 110) clamps U and V and wraps W.
rl_sampler_desc rl_address_sampler_desc(uint32_t index) {
  return linear_sampler((index >> 2) & 1, (index >> 1) & 1, index & 1);
}

// The tables are cleared without releasing what they held, so tables already filled must go
// through rl_state_tables_release first.
void rl_state_tables_create(rl_state_tables* tables, rl_device* device) {
  *tables = rl_state_tables{};
  for (uint32_t variant : BLEND_VARIANT_ORDER) rl_blend_table_add_variant(tables, device, variant);
  for (uint32_t i = 0; i < 2; ++i) tables->sampler_pair[i] = device->create_sampler_state(rl_sampler_pair_desc(i));
  for (uint32_t variant : DEPTH_VARIANT_ORDER) rl_depth_table_add_variant(tables, device, variant);
  // Nesting depth-bias level (outer), fill, cull, scissor, multisample (inner) is index order.
  for (uint32_t i = 0; i < RL_RASTERIZER_STATE_COUNT; ++i) {
    tables->rasterizer[i] = device->create_rasterizer_state(rl_rasterizer_table_desc(i));
  }
  for (uint32_t i = 0; i < RL_ADDRESS_SAMPLER_COUNT; ++i) {
    tables->address_sampler[i] = device->create_sampler_state(rl_address_sampler_desc(i));
  }
}

void rl_state_tables_release(rl_state_tables* tables, rl_device* device) {
  // One loop serves all five arrays; the release function passed in must match the kind of state
  // in the array.
  auto each = [device](rl_state* states, size_t count, void (*release)(rl_device*, rl_state)) {
    for (size_t i = 0; i < count; ++i) {
      // Null entries are normal in the blend table and have nothing to release.
      if (states[i] != 0) release(device, states[i]);
    }
  };
  each(tables->address_sampler, RL_ADDRESS_SAMPLER_COUNT, rl_device_release_sampler_state);
  each(tables->blend, RL_BLEND_STATE_COUNT, rl_device_release_blend_state);
  each(tables->sampler_pair, 2, rl_device_release_sampler_state);
  each(tables->depth_stencil, RL_DEPTH_STATE_COUNT, rl_device_release_depth_stencil_state);
  each(tables->rasterizer, RL_RASTERIZER_STATE_COUNT, rl_device_release_rasterizer_state);
  *tables = rl_state_tables{};
}
