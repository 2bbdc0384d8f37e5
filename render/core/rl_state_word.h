#pragma once
// The state word: the 32-bit packed render state of primitives and materials, the two-word
// description callers build it from, and the predefined descriptions, words and colours.
//
//   bits  0-4   blend mode 0..21 (row of the blend table; 21 also alpha-tests against bits 23-30)
//   bit   5     sampler set (samplers 0..2 wrap or clamp)
//   bits  6-8   depth variant 0..4 (column of the depth-stencil table)
//   bits  9-12  depth mode 0..15 (row; modes 1, 7 and 8 alpha-test against 1)
//   bits 13-14  cull selector: 0 none, 1 the thread's default, 2 front faces, 3 back faces
//   bits 15-17  blend variant 0..7 (0: variant 5, or 1 with depth mode 7 or 8)
//   bit  18     scissor test      bit 19  multisample
//   bits 20-22  depth-bias level 0..4
//   bits 23-30  alpha reference   bit 31  not read
// A word whose blend mode, depth variant or depth-bias level lies outside its table is refused.

#include <cstdint>

struct rl_renderer;

using rl_state_word = uint32_t;

constexpr uint32_t rl_word_blend_mode(rl_state_word w) { return w & 0x1F; }
constexpr uint32_t rl_word_sampler_set(rl_state_word w) { return (w >> 5) & 1; }
constexpr uint32_t rl_word_depth_variant(rl_state_word w) { return (w >> 6) & 7; }
constexpr uint32_t rl_word_depth_mode(rl_state_word w) { return (w >> 9) & 0xF; }
constexpr uint32_t rl_word_cull_selector(rl_state_word w) { return (w >> 13) & 3; }
constexpr uint32_t rl_word_blend_variant(rl_state_word w) { return (w >> 15) & 7; }
constexpr uint32_t rl_word_scissor(rl_state_word w) { return (w >> 18) & 1; }
constexpr uint32_t rl_word_multisample(rl_state_word w) { return (w >> 19) & 1; }
constexpr uint32_t rl_word_depth_bias(rl_state_word w) { return (w >> 20) & 7; }
constexpr uint32_t rl_word_alpha_reference(rl_state_word w) { return (w >> 23) & 0xFF; }

// Word 0: bits 0-3 blend mode, 4 sampler set, 8-10 depth variant, 12-15 depth mode, 20-27 alpha
// reference. Word 1: bits 0-1 cull selector. Other bits are not packed.
struct rl_render_state_desc {
  uint32_t word0;
  uint32_t word1;
};

constexpr int RL_STATE_DESC_COUNT = 29;
constexpr int RL_STATE_DESC_2D_DEFAULT = 3;
constexpr int RL_STATE_DESC_3D_DEFAULT = 6;
extern const rl_render_state_desc RL_STATE_DESCS[RL_STATE_DESC_COUNT];

constexpr int RL_STATE_WORD_COUNT = 13;
extern const rl_state_word RL_STATE_WORDS[RL_STATE_WORD_COUNT];
constexpr rl_state_word RL_STATE_WORD_3D_LINES = 0xFF800105u;

// Predefined colours, 0xAARRGGBB.
enum rl_color_name {
  RL_TRANSPARENT,
  RL_BLACK,
  RL_WHITE,
  RL_RED,
  RL_GREEN,
  RL_BLUE,
  RL_YELLOW,
  RL_CYAN,
  RL_MAGENTA,
  RL_ORANGE,
  RL_GREY,
  RL_DARK_RED,
  RL_DARK_GREEN,
  RL_NAVY,
  RL_OLIVE,
  RL_TEAL,
  RL_BROWN,
  RL_VIOLET,
  RL_TURQUOISE,
  RL_SILVER,
  RL_PINK,
  RL_COLOR_COUNT
};
extern const uint32_t RL_COLORS[RL_COLOR_COUNT];

rl_state_word rl_render_state_pack(const rl_render_state_desc& desc);
// False, with a reason naming the field, when the word lies outside the state tables.
bool rl_state_word_check(rl_state_word word);

// Stores the word in the thread's draw state with its in-force flag, and derives cull, scissor,
// multisample and depth-bias level. A word outside the tables is refused and changes nothing.
bool rl_draw_set_state(const rl_state_word* word, bool in_force);
// Makes the word's alpha test, depth-stencil state and blend state (and, when asked, the sampler
// pair of slots 0..2) pending in the thread's device. Refused, changing nothing, for a word outside
// the tables or a thread without a context.
bool rl_state_apply(const rl_state_word* word, rl_renderer* renderer, bool set_samplers);
// Makes the rasterizer of the thread's cull, depth-bias level, scissor and multisample flags pending.
bool rl_state_select_rasterizer(rl_renderer* renderer);
