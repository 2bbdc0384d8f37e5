/*
 * Packs render-state descriptions into 32-bit words, checks them against the state tables and
 * carries them into the thread's state manager and device. rl_draw_set_state only records a word
 * and the fields derived from it. rl_state_apply looks up the blend, depth-stencil and sampler
 * objects for the word it is given, and rl_state_select_rasterizer builds its index from the
 * recorded fields. A word must therefore have been recorded before the rasterizer can follow it.
 */
#include "render/core/rl_state_word.h"

#include "base/message.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_manager.h"

namespace {

// Word 0 of a description with alpha reference 255.
constexpr rl_render_state_desc desc(uint32_t blend, uint32_t sampler_set, uint32_t depth_variant, uint32_t depth_mode,
                                    uint32_t word1) {
  return {blend | sampler_set << 4 | depth_variant << 8 | depth_mode << 12 | 0xFFu << 20, word1};
}

// Cull selector of the word to the thread's cull value: none, default, front, back.
constexpr uint32_t CULL_OF_SELECTOR[4] = {RL_CULL_NONE, RL_CULL_DEFAULT, RL_CULL_FRONT, RL_CULL_BACK};

// These modes use a fixed reference of 1, whatever alpha reference the word holds.
bool alpha_tests_against_one(uint32_t depth_mode) { return depth_mode == 1 || depth_mode == 7 || depth_mode == 8; }

}  // namespace

// The second words used here have their low two bits clear, so each entry packs to cull selector
// 0; the bits 0x20 and 0x100 are dropped by packing.
const rl_render_state_desc RL_STATE_DESCS[RL_STATE_DESC_COUNT] = {
    desc(0, 0, 0, 0, 0x20),  desc(0, 0, 0, 0, 0x20),  desc(0, 0, 4, 0, 0x20),  desc(5, 0, 0, 0, 0x20),
    desc(5, 0, 0, 0, 0x20),  desc(5, 1, 0, 0, 0x20),  desc(5, 0, 4, 0, 0x20),  desc(5, 0, 4, 0, 0x120),
    desc(5, 0, 1, 0, 0x20),  desc(5, 0, 1, 0, 0x120), desc(5, 0, 0, 1, 0x20),  desc(1, 0, 0, 0, 0x20),
    desc(2, 0, 0, 0, 0x20),  desc(1, 0, 4, 0, 0x20),  desc(6, 0, 0, 0, 0),     desc(0, 0, 0, 1, 0),
    desc(0, 0, 0, 2, 0),     desc(5, 0, 0, 2, 0),     desc(0, 0, 0, 0, 0),     desc(0, 0, 4, 0, 0),
    desc(5, 0, 0, 0, 0),     desc(5, 0, 4, 0, 0),     desc(5, 0, 4, 0, 0x100), desc(5, 0, 1, 0, 0),
    desc(5, 0, 1, 0, 0x100), desc(1, 0, 0, 0, 0),     desc(2, 0, 0, 0, 0),     desc(2, 0, 1, 0, 0),
    desc(1, 0, 4, 0, 0),
};

// The last two words have blend mode 21 with alpha reference 128, and the final one adds depth
// variant 4. The others carry reference 255.
const rl_state_word RL_STATE_WORDS[RL_STATE_WORD_COUNT] = {
    0xFF800000u, 0xFF800100u, 0xFF800005u, 0xFF800105u, 0xFF800045u, 0xFF800001u, 0xFF800002u,
    0xFF800101u, 0xFF800006u, 0xFF800200u, 0xFF800400u, 0xC0000015u, 0xC0000115u,
};

const uint32_t RL_COLORS[RL_COLOR_COUNT] = {
    0x00000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u,
    0xFF00FFFFu, 0xFFFF00FFu, 0xFFFF8000u, 0xFF808080u, 0xFF800000u, 0xFF008000u, 0xFF000080u,
    0xFF808000u, 0xFF008080u, 0xFFA52A2Au, 0xFFEE82EEu, 0xFF40E0D0u, 0xFFC0C0C0u, 0xFFFFC0CBu,
};

// Moves each field to its place in the word without checking its range. Description 6, blend mode
// 5 with depth variant 4, becomes 0x7F800105. Only four bits of blend mode are taken, so modes 16
// to 21 need a word written directly. Blend variant, scissor, multisample and depth bias stay 0.
rl_state_word rl_render_state_pack(const rl_render_state_desc& d) {
  rl_state_word word = d.word0 & 0xF;
  word |= ((d.word0 >> 4) & 1) << 5;
  word |= (d.word1 & 3) << 13;
  word |= ((d.word0 >> 12) & 0xF) << 9;
  word |= ((d.word0 >> 8) & 7) << 6;
  word |= ((d.word0 >> 20) & 0xFF) << 23;
  return word;
}

// Only these three fields can hold numbers beyond their tables; the widths of the others match
// their table sizes. Blend modes 3, 8 and 11 pass and lead to a null blend state.
bool rl_state_word_check(rl_state_word word) {
  if (rl_word_blend_mode(word) >= RL_BLEND_MODE_COUNT) {
    msg_set("State word 0x%08X: blend mode %u is outside the blend table (0..21).", word, rl_word_blend_mode(word));
    return false;
  }
  if (rl_word_depth_variant(word) >= RL_DEPTH_VARIANT_COUNT) {
    msg_set("State word 0x%08X: depth variant %u is outside the depth-stencil table (0..4).", word,
            rl_word_depth_variant(word));
    return false;
  }
  if (rl_word_depth_bias(word) >= RL_DEPTH_BIAS_LEVEL_COUNT) {
    msg_set("State word 0x%08X: depth-bias level %u is outside the rasterizer table (0..4).", word,
            rl_word_depth_bias(word));
    return false;
  }
  return true;
}

bool rl_draw_set_state(const rl_state_word* word, bool in_force) {
  rl_device* device;
  rl_state_manager* s;
  // The check runs before the first write, so a refused word leaves the earlier state whole.
  if (!rl_context_get(&device, &s) || !rl_state_word_check(*word)) return false;
  s->flags |= RL_STATE_DIRTY;
  s->state_word = *word;
  s->flags = in_force ? s->flags | RL_STATE_IN_FORCE : s->flags & ~RL_STATE_IN_FORCE;
  s->cull = CULL_OF_SELECTOR[rl_word_cull_selector(*word)];
  s->flags = rl_word_scissor(*word) ? s->flags | RL_STATE_SCISSOR : s->flags & ~RL_STATE_SCISSOR;
  s->flags = rl_word_multisample(*word) ? s->flags | RL_STATE_MULTISAMPLE : s->flags & ~RL_STATE_MULTISAMPLE;
  s->depth_bias = static_cast<int32_t>(rl_word_depth_bias(*word));
  return true;
}

bool rl_state_apply(const rl_state_word* word, rl_renderer* renderer, bool set_samplers) {
  rl_device* device;
  if (!rl_context_get_device(&device) || !rl_state_word_check(*word)) return false;
  uint32_t blend_mode = rl_word_blend_mode(*word);
  uint32_t depth_mode = rl_word_depth_mode(*word);
  // With this renderer flag set, the alpha test already in the device is left alone.
  if ((renderer->flags & RL_RENDERER_MATERIAL_ALPHA_TEST) == 0) {
    // The depth mode is asked first, so blend mode 21 with depth mode 1 tests against 1 and not
    // against the word's reference.
    if (alpha_tests_against_one(depth_mode)) {
      rl_device_set_alpha_test_cached(device, true, 1);
    } else if (blend_mode == 21) {
      rl_device_set_alpha_test_cached(device, true, rl_word_alpha_reference(*word));
    } else {
      rl_device_set_alpha_test_cached(device, false, 0);
    }
  }
  const rl_state_tables& tables = renderer->tables;
  rl_device_set_depth_stencil_cached(
      device, tables.depth_stencil[depth_mode * RL_DEPTH_VARIANT_COUNT + rl_word_depth_variant(*word)],
      rl_depth_mode_stencil_reference(depth_mode));
  uint32_t variant = rl_word_blend_variant(*word);
  // Variant 5 writes all four channels. Variant 1 has an empty mask, so depth modes 7 and 8 leave
  // colour untouched unless the word names a variant itself.
  if (variant == 0) variant = depth_mode == 7 || depth_mode == 8 ? 1 : 5;
  rl_device_set_blend_cached(device, tables.blend[blend_mode * RL_BLEND_VARIANT_COUNT + variant]);
  if (set_samplers) {
    rl_state sampler = tables.sampler_pair[rl_word_sampler_set(*word)];
    for (uint32_t slot = 0; slot < 3; ++slot) rl_device_set_sampler_cached(device, slot, sampler);
  }
  return true;
}

bool rl_state_select_rasterizer(rl_renderer* renderer) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  if (s->depth_bias < 0 || s->depth_bias >= static_cast<int32_t>(RL_DEPTH_BIAS_LEVEL_COUNT)) {
    msg_set("Depth-bias level %d is outside the rasterizer table (0..4).", s->depth_bias);
    return false;
  }
  // The default is resolved here and not when the word is stored, so a later change of
  // default_cull still takes effect.
  uint32_t cull = s->cull == RL_CULL_DEFAULT ? s->default_cull : s->cull;
  // These numbers must agree with the cull digit of the rasterizer table; anything other than back
  // or front counts as none.
  uint32_t cull_index = cull == RL_CULL_BACK ? 0 : cull == RL_CULL_FRONT ? 1 : 2;
  uint32_t scissor = (s->flags & RL_STATE_SCISSOR) ? 1 : 0;
  uint32_t multisample = (s->flags & RL_STATE_MULTISAMPLE) ? 1 : 0;
  // Equals 24 x bias + 4 x cull + 2 x scissor + multisample. Bias 2, front and scissor without
  // multisample give 54. The fill digit stays 0, so the choice is always a solid entry.
  uint32_t entry = ((cull_index + 6 * static_cast<uint32_t>(s->depth_bias)) * 2 + scissor) * 2 + multisample;
  rl_device_set_rasterizer_cached(device, renderer->tables.rasterizer[entry]);
  return true;
}
