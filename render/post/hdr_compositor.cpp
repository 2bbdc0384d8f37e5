/*
 * Runs the HDR part of a frame: it measures the scene's brightness, adapts it over time, builds
 * bloom and light shafts and composites the result into the destination. The measurement runs once
 * per frame number, from whichever of the prepare and render calls comes first. Light shafts and
 * bloom meet in one target, which the composite samples along with the scene and the adapted
 * value. The adapted targets, their alternating index and the last measured frame carry over
 * between frames. Init must come first, since it sets the sizes, targets and shader lookups that
 * the passes read.
 */
#include "render/post/hdr_compositor.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "base/frame_timer.h"
#include "base/message.h"
#include "render/core/camera.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"

// Init stores each lookup under the same index, so the order must match the RL_HDR_ technique
// constants that pass and render_bloom index with.
const char* const RL_HDR_TECHNIQUE_NAMES[RL_HDR_TECHNIQUES] = {
    "compute_luminance_stage_0",
    "compute_luminance_stage_1",
    "compute_luminance_adaptive",
    "brightpass_filter",
    "brightpass_filter_alternate",
    "brightpass_filter_alternate2",
    "bloom_composite",
    "bloom_composite_3",
    "composite_tonemapped_bloom",
    "composite_bloom_after_tonemapping",
    "composite_no_tonemapping",
    "composite_tonemapping_no_bloom",
    "composite_debug",
    "compute_particle_fog",
    "light_shafts_render",
    "light_shafts_mask",
};

namespace {

std::atomic<int32_t> g_live{0};

// Indexed by the RL_HDR_P_ constants; a change of order has to be made in PARAM_IS_BOOL as well.
const char* const PARAM_NAMES[RL_HDR_PARAMS] = {
    "Sampling_offsets",  "Adapt_time",    "HDR_level",          "Luminance_conversion",
    "Luminance_max",     "Luminance_min", "Luminance_mask_max", "Brightpass_threshold",
    "Brightpass_offset", "Use_hdr_level", "Eye_adaption_base",  "Eye_adaption_amount",
    "Eye_fade_min",      "Eye_fade_max",  "Bloom_amount",       "Bloom_curve_values",
    "Lum_range",         "Lum_offset",    "Debug_bloom_buffer", "Debug_lummap",
    "Debug_avg_lum",     "Particle_glow"};
// True for Use_hdr_level (9) and the three Debug_ entries (18 to 20). These are looked up as bool
// parameters, whose registers set_bool writes; the others go through the float constants.
constexpr bool PARAM_IS_BOOL[RL_HDR_PARAMS] = {false, false, false, false, false, false, false, false,
                                               false, true,  false, false, false, false, false, false,
                                               false, false, true,  true,  true,  false};

// The bloom_stage entries must stay adjacent and in order, because render_bloom reaches them as
// RL_HDR_S_BLOOM_0 + k.
const char* const SAMPLER_NAMES[RL_HDR_SAMPLERS] = {
    "base_sampler",          "mask_sampler",          "sun_sampler",           "Particle_brightpass_sampler",
    "Particle_sampler",      "lum_adapt_sampler",     "bloom_stage_0_sampler", "bloom_stage_1_sampler",
    "bloom_stage_2_sampler", "bloom_stage_3_sampler", "bloom_stage_4_sampler", "Light_shafts_brightpass_sampler"};

constexpr uint32_t FALLOFF_SIZE = 64;

// Level 0 is the largest, but the sizes are stored smallest first, so the index is turned round
// here.
const uint32_t* level(const rl_hdr_compositor* c, int32_t k) { return c->level_size[RL_HDR_LEVELS - 1 - k]; }

rl_renderer* renderer_of(const rl_compositor* post) { return post ? post->renderer : nullptr; }

int32_t frame_number(const rl_compositor* post) {
  const rl_renderer* r = renderer_of(post);
  return r ? int32_t(r->frame_count) : 0;
}

// First index of the pair of adapted targets that belongs to this frame's processor. With 2
// processors, frame 5 gives 2 * (5 % 2) = 2, so the pair is 2 and 3. A count of 0 is taken as 1 to
// keep the modulo valid.
int32_t adapted_base(const rl_hdr_compositor* c, int32_t frame) {
  const int32_t gpus = c->gpu_count > 0 ? int32_t(c->gpu_count) : 1;
  return 2 * (frame % gpus);
}

// The adapted value written by this frame's measurement (after the index flipped).
const rl_post_target* adapted_written(const rl_hdr_compositor* c, int32_t frame) {
  if (!c->adapted) return nullptr;
  // last_adapted already names the next target to write, so the one just written is the other of
  // the pair. Before the flip in measure the same expression names the previous value instead.
  const int32_t index = adapted_base(c, frame) + (c->last_adapted ^ 1);
  return index < c->adapted_count ? &c->adapted[index] : nullptr;
}

void set_float(const rl_hdr_compositor* c, int32_t param, float x, float y = 0, float z = 0, float w = 0) {
  rl_post_set_param4(c->params[param], x, y, z, w);
}

void set_bool(const rl_hdr_compositor* c, int32_t param, bool on) {
  rl_device* device = nullptr;
  if (c->params[param] < 0 || !rl_context_get_device(&device)) return;
  const int32_t flag[4] = {on ? 1 : 0, 0, 0, 0};
  // Bool constants have registers of their own, numbered by the low four bits of the handle. The
  // value travels as a vector of four ints with the flag in the first.
  device->set_ps_bool_constants(uint32_t(c->params[param]) & 0xF, flag, 1);
}

// Uploads the settings as shader constants. Other passes may overwrite some of them, so render
// calls this again right before the composite.
void set_params(const rl_hdr_compositor* c, const hdr_settings& s, const rl_color_correction& cc) {
  set_float(c, RL_HDR_P_HDR_LEVEL, s.hdr_level);
  const vector4& lc = s.luminance_conversion;
  set_float(c, RL_HDR_P_LUMINANCE_CONVERSION, lc.x, lc.y, lc.z, lc.w);
  set_float(c, RL_HDR_P_LUMINANCE_MAX, s.luminance_max);
  set_float(c, RL_HDR_P_LUMINANCE_MIN, s.luminance_min);
  set_float(c, RL_HDR_P_LUMINANCE_MASK_MAX, s.luminance_mask_max);
  set_bool(c, RL_HDR_P_USE_HDR_LEVEL, s.use_hdr_level);
  set_float(c, RL_HDR_P_BRIGHTPASS_THRESHOLD, s.brightpass_threshold);
  set_float(c, RL_HDR_P_BRIGHTPASS_OFFSET, s.brightpass_offset);
  set_float(c, RL_HDR_P_EYE_ADAPTION_BASE, s.eye_adaption_base);
  set_float(c, RL_HDR_P_EYE_ADAPTION_AMOUNT, s.eye_adaption_amount);
  set_float(c, RL_HDR_P_EYE_FADE_MIN, s.eye_fade_min);
  set_float(c, RL_HDR_P_EYE_FADE_MAX, s.eye_fade_max);
  set_float(c, RL_HDR_P_BLOOM_AMOUNT, s.bloom_amount);
  set_float(c, RL_HDR_P_LUM_RANGE, s.lum_range);
  set_float(c, RL_HDR_P_LUM_OFFSET, s.lum_offset);
  const float* curve = s.bloom_curve;
  // The fourth component is the product of the first two: a curve of 2, 3, 4 is sent as 2, 3, 4,
  // 6.
  set_float(c, RL_HDR_P_BLOOM_CURVE_VALUES, curve[0], curve[1], curve[2], curve[0] * curve[1]);
  rl_device* device = nullptr;
  if (rl_context_get_device(&device)) {
    const float color[4] = {cc.color[0], cc.color[1], cc.color[2], 1.0f};
    const float intensity[4] = {cc.intensity, 1.0f, 0.0f, 0.0f};
    // The correction goes to fixed registers 1 and 0, not through a named parameter. Each
    // rl_compositor_downsample writes ones to register 1 and so replaces the colour.
    device->set_ps_float_constants(1, color, 1);
    device->set_ps_float_constants(0, intensity, 1);
  }
}

void sample(const rl_hdr_compositor* c, int32_t sampler, const rl_texture_handle& texture) {
  rl_post_set_sampler(c->samplers[sampler], texture);
}

void sample(const rl_hdr_compositor* c, int32_t sampler, const rl_post_target* target) {
  // A null target binds the null handle, so callers can pass on a missing adapted target without a
  // test.
  sample(c, sampler, rl_post_target_texture(target));
}

// Binds a technique of the HDR shader and draws it. Parameters and samplers must be set before the
// call, because the draw happens inside it.
void pass(rl_hdr_compositor* c, rl_compositor* post, int32_t technique, const rl_post_target* target) {
  rl_compositor_select(post, c->shader, c->techniques[technique]);
  rl_compositor_pass_into(post, target);
}

void build_tables(rl_hdr_compositor* c) {
  // Nine offsets one texel of a 64-wide texture apart: -1/64, 0 and 1/64 on each axis.
  rl_box_offsets_build(c->luminance_offsets_0, 3, 64.0f, 64.0f);
  // Sixteen offsets for the 4 x 4 luminance target: -0.375, -0.125, 0.125 and 0.375 on each axis.
  rl_box_offsets_build(c->luminance_offsets_1, 4, 4.0f, 4.0f);
  for (int32_t k = 0; k < RL_HDR_LEVELS; ++k) {
    const uint32_t* size = level(c, k);
    const float sigma = k == 0 ? 2.0f : 3.0f;
    // Level 0 fills kernels 0 and 1 with the same table, and level k from 1 up uses kernel k + 1,
    // which is the index render_bloom reads. Level 0 has the narrower sigma of 2.
    rl_blur_kernel_build(&c->kernels[k == 0 ? 0 : k + 1], int32_t(size[0]), int32_t(size[1]), sigma);
    if (k == 0) c->kernels[1] = c->kernels[0];
  }
}

// Steps 1 and 2 of the frame: the downsample once per frame, then (HDR on) the measurement.
void measure(rl_hdr_compositor* c, rl_compositor* post, const rl_texture_handle& scene_color,
             const rl_post_target* particle_fog, const float fog_color[4], const hdr_settings& s,
             const rl_color_correction& cc) {
  const int32_t frame = frame_number(post);
  // A second call in the same frame must not adapt again or flip the index. It also skips the
  // particle fog, which is therefore drawn only when the prepare call measures first.
  if (c->last_measured_frame == frame) return;
  rl_compositor_downsample(post, scene_color, &c->source_downsampled, RL_DOWNSAMPLE_BOX, {});
  if (!s.hdr_enabled) {
    // The frame counts as measured with HDR off too, but neither the adapted index nor a pending
    // adapt_reset is touched.
    c->last_measured_frame = frame;
    return;
  }
  set_params(c, s, cc);
  build_tables(c);
  rl_post_set_param(c->params[RL_HDR_P_SAMPLING_OFFSETS], c->luminance_offsets_0, 9);
  sample(c, RL_HDR_S_BASE, &c->source_downsampled);
  // The luminance goes from the quarter-size scene to 64 x 64, then 16 x 16, 4 x 4, 4 x 4 again in
  // stage 1, and at last to the 1 x 1 adapted target.
  pass(c, post, RL_HDR_LUMINANCE_STAGE_0, &c->luminance_stage_0);
  rl_compositor_downsample(post, rl_post_target_texture(&c->luminance_stage_0), &c->luminance_downsampled_0,
                           RL_DOWNSAMPLE_BOX, {});
  rl_compositor_downsample(post, rl_post_target_texture(&c->luminance_downsampled_0), &c->luminance_downsampled_1,
                           RL_DOWNSAMPLE_BOX, {});
  // Stage 1 uses the same parameter as stage 0 with a different table, so this upload has to stand
  // between the two passes.
  rl_post_set_param(c->params[RL_HDR_P_SAMPLING_OFFSETS], c->luminance_offsets_1, 16);
  sample(c, RL_HDR_S_BASE, &c->luminance_downsampled_1);
  pass(c, post, RL_HDR_LUMINANCE_STAGE_1, &c->luminance_stage_1);

  // Adaptation: each processor alternates between its own two targets.
  const int32_t base = adapted_base(c, frame);
  // The first measurement after init has no earlier value to ease from and takes a fixed time.
  // Later ones scale the frame step by the w of the luminance conversion: w = 2 and a step of
  // 0.016 give 0.032.
  const float adapt_time = c->adapt_reset ? RL_HDR_FIRST_ADAPT_TIME : s.luminance_conversion.w * frame_time_step();
  c->adapt_reset = false;
  c->last_adapt_time = adapt_time;
  set_float(c, RL_HDR_P_ADAPT_TIME, adapt_time);
  // The pass reads one target of the pair and writes the other, because a target cannot be sampled
  // while it is drawn to. On one processor with last_adapted 0 it reads adapted[1] and writes
  // adapted[0]; the next measurement swaps them.
  const rl_post_target* previous = c->adapted && base + (c->last_adapted ^ 1) < c->adapted_count
                                       ? &c->adapted[base + (c->last_adapted ^ 1)]
                                       : nullptr;
  rl_post_target* written =
      c->adapted && base + c->last_adapted < c->adapted_count ? &c->adapted[base + c->last_adapted] : nullptr;
  sample(c, RL_HDR_S_BASE, &c->luminance_stage_1);
  sample(c, RL_HDR_S_LUM_ADAPT, previous);
  if (written) pass(c, post, RL_HDR_LUMINANCE_ADAPTIVE, written);
  // From here on adapted_written finds the new value, so the particle fog below must come after
  // the flip.
  c->last_adapted ^= 1;

  if (particle_fog) {
    rl_state_manager* state = rl_context_state_manager();
    float saved[4] = {0, 0, 0, 0};
    // caller_state does not cover the fog colour, so it is saved and put back here.
    if (state) memcpy(saved, state->fog_color, sizeof(saved));
    rl_state_set_fog_color(fog_color[0], fog_color[1], fog_color[2], fog_color[3]);
    sample(c, RL_HDR_S_LUM_ADAPT, adapted_written(c, frame));
    pass(c, post, RL_HDR_PARTICLE_FOG, particle_fog);
    rl_state_set_fog_color(saved[0], saved[1], saved[2], saved[3]);
  }
  c->last_measured_frame = frame;
}

// The tint, pixel scalar, base colour and viewport of the caller, put back on leaving.
struct caller_state {
  float tint[4] = {1, 1, 1, 1};
  float base[4] = {1, 1, 1, 1};
  float scalar = 0.0f;
  rl_state_word word = 0;
  bool in_force = false;
  rl_rect viewport;
  // Reads the state on entry. Without a state manager or device the defaults stay, and the
  // destructor has the same test before it writes anything back.
  caller_state() {
    rl_state_manager* s = rl_context_state_manager();
    rl_device* device = rl_context_device();
    if (!s || !device) return;
    memcpy(tint, s->tint, sizeof(tint));
    memcpy(base, s->base_color, sizeof(base));
    scalar = s->pixel_scalar;
    word = s->state_word;
    in_force = (s->flags & RL_STATE_IN_FORCE) != 0;
    viewport = device->data().pending.viewport;
  }
  // Runs when prepare or render leaves its scope, after the last pass. Shader constants, textures
  // and the fog colour are not restored by it.
  ~caller_state() {
    rl_state_manager* s = rl_context_state_manager();
    rl_device* device = rl_context_device();
    if (!s || !device) return;
    rl_state_set_base_color(base[0], base[1], base[2], base[3]);
    rl_state_set_tint(tint[0], tint[1], tint[2], tint[3]);
    rl_state_set_pixel_scalar(scalar);
    rl_draw_set_state(&word, in_force);
    rl_device_set_viewport(device, viewport);
  }
};

void render_light_shafts(rl_hdr_compositor* c, rl_compositor* post, const rl_hdr_frame_inputs& in,
                         const hdr_settings& s, const rl_post_target* final_bloom) {
  rl_device* device = nullptr;
  rl_state_manager* state = nullptr;
  if (!rl_context_get(&device, &state)) return;
  rl_state_set_world(matrix43{});
  if (in.camera) rl_camera_set(in.camera);
  // One commit covers both the world matrix and the camera, so it comes after the two and before
  // the pass that needs them.
  rl_state_commit_transforms();
  const float sun[4] = {s.sun_position.x, s.sun_position.y, s.sun_position.z, 1.0f};
  device->set_vs_float_constants(5, sun, 1);
  const float spread[4] = {300.0f, 300.0f, 0.0f, 0.0f};
  device->set_vs_float_constants(12, spread, 1);
  // Offsets scaled to the full scene size, as the scene itself is sampled here and not its
  // downsampled copy.
  rl_post_set_param(c->params[RL_HDR_P_SAMPLING_OFFSETS], c->sun_mask_offsets, 16);
  sample(c, RL_HDR_S_BASE, in.scene_color);
  sample(c, RL_HDR_S_MASK, in.light_shaft_mask);
  sample(c, RL_HDR_S_SUN, c->radial_falloff);
  pass(c, post, RL_HDR_LIGHT_SHAFTS_MASK, &c->light_shafts);

  rl_blur_kernel_build(&c->shaft_kernel, int32_t(c->quarter_size[0]), int32_t(c->quarter_size[1]), 0.75f);
  // Blurs light_shafts in place with light_shafts_bloom as the scratch target. The scratch is free
  // again afterwards, which matters because with HDR on it is also final_bloom, the target of the
  // render pass below.
  rl_compositor_blur(&c->light_shafts, &c->light_shafts_bloom, post, rl_post_target_texture(&c->light_shafts),
                     c->shaft_kernel);

  float saved_tint[4], saved_fog[4];
  memcpy(saved_tint, state->tint, sizeof(saved_tint));
  memcpy(saved_fog, state->fog_color, sizeof(saved_fog));
  // Tint and fog colour carry this pass's own values and are put back right after it. The fog
  // colour would otherwise reach the caller changed.
  rl_state_set_tint(0.15625f, 1.0f, 1.0f, 1.0f);
  rl_state_set_fog_color(5.0f, -4.0f, 1.6f, -0.02f);
  sample(c, RL_HDR_S_LIGHT_SHAFTS_BRIGHTPASS, &c->light_shafts);
  pass(c, post, RL_HDR_LIGHT_SHAFTS_RENDER, final_bloom);
  rl_state_set_fog_color(saved_fog[0], saved_fog[1], saved_fog[2], saved_fog[3]);
  rl_state_set_tint(saved_tint[0], saved_tint[1], saved_tint[2], saved_tint[3]);
}

void render_bloom(rl_hdr_compositor* c, rl_compositor* post, const rl_hdr_frame_inputs& in, const hdr_settings& s,
                  const rl_post_target* final_bloom, bool shafts) {
  const int32_t frame = frame_number(post);
  int32_t technique = RL_HDR_BRIGHTPASS;
  if (s.alternate_brightpass) technique = RL_HDR_BRIGHTPASS_ALTERNATE;
  // Tested last, so the second alternate wins when both settings are on.
  if (s.second_alternate_brightpass) technique = RL_HDR_BRIGHTPASS_ALTERNATE2;
  // Filled by measure, which therefore has to run earlier in the frame.
  sample(c, RL_HDR_S_BASE, &c->source_downsampled);
  sample(c, RL_HDR_S_PARTICLE_BRIGHTPASS, in.particle_brightpass);
  sample(c, RL_HDR_S_LUM_ADAPT, adapted_written(c, frame));
  pass(c, post, technique, &c->bloom[0][0]);

  build_tables(c);
  // Blurs bloom[0][0] in place and leaves bloom[0][1] as scratch. Without light shafts that
  // scratch is final_bloom, and the composite below can write it because it samples just the first
  // target of each pair.
  rl_compositor_blur(&c->bloom[0][0], &c->bloom[0][1], post, rl_post_target_texture(&c->bloom[0][0]), c->kernels[0]);
  if (s.bloom_chain_enabled) {
    for (int32_t k = 1; k < RL_HDR_LEVELS; ++k) {
      // Each level starts from the blurred level above it, so the blur widens down the chain and
      // the levels must be done in order.
      rl_compositor_downsample(post, rl_post_target_texture(&c->bloom[k - 1][0]), &c->bloom[k][0], RL_DOWNSAMPLE_BOX,
                               {});
      rl_compositor_blur(&c->bloom[k][0], &c->bloom[k][1], post, rl_post_target_texture(&c->bloom[k][0]),
                         c->kernels[k + 1]);
    }
  }
  for (int32_t k = 0; k < RL_HDR_LEVELS; ++k) sample(c, RL_HDR_S_BLOOM_0 + k, &c->bloom[k][0]);
  rl_compositor_select(post, c->shader, c->techniques[RL_HDR_BLOOM_COMPOSITE_3]);
  // Kind 2 draws over the light shafts already in the target, and kind 0 replaces what an earlier
  // frame left there. The size and view are read directly, so final_bloom must not be null.
  rl_compositor_draw(shafts ? 2 : 0, final_bloom->view, post, final_bloom->width, final_bloom->height, {});
}

}  // namespace

// ---- object ----

rl_hdr_compositor::rl_hdr_compositor() {
  // -1 marks a missing entry, which the parameter and sampler setters skip, so an object without a
  // successful lookup does not write to register 0.
  for (int32_t& t : techniques) t = -1;
  for (int32_t& p : params) p = -1;
  for (int32_t& s : samplers) s = -1;
}

rl_hdr_compositor::~rl_hdr_compositor() {
  // Both calls are needed: the first empties the targets, the second frees the adapted array and
  // the falloff texture. The adapted targets are visited twice, but a released one is empty and is
  // left alone.
  rl_hdr_compositor_release_targets(this);
  rl_hdr_compositor_shutdown(this);
}

rl_hdr_compositor* rl_hdr_compositor::create() {
  auto* c = new (std::align_val_t(16), std::nothrow) rl_hdr_compositor();
  if (c) g_live.fetch_add(1);
  return c;
}

// The destructor releases device objects, so this belongs on a thread that has the device. The
// aligned delete matches the aligned new in create.
void rl_hdr_compositor::release() {
  g_live.fetch_sub(1);
  this->~rl_hdr_compositor();
  ::operator delete(this, std::align_val_t(16));
}

int32_t rl_hdr_compositor_live_count() { return g_live.load(); }

// ---- set-up ----

void rl_hdr_level_sizes(uint32_t width, uint32_t height, uint32_t out[RL_HDR_LEVELS][2]) {
  // A quarter of the scene, rounded down; a side below 4 gives 0, which rl_post_target_create
  // refuses.
  uint32_t w = width >> 2, h = height >> 2;
  for (int32_t k = 0; k < RL_HDR_LEVELS; ++k) {
    out[RL_HDR_LEVELS - 1 - k][0] = w;
    out[RL_HDR_LEVELS - 1 - k][1] = h;
    // Halves with .5 rounded up, so a side of 1 stays 1. A 1920 x 1080 scene gives 480 x 270, 240
    // x 135, 120 x 68, 60 x 34 and so on.
    w = uint32_t(float(w) * 0.5f + 0.5f);
    h = uint32_t(float(h) * 0.5f + 0.5f);
  }
}

namespace {

// Must run before the targets and tables are built, since both read the sizes stored here.
void set_sizes(rl_hdr_compositor* c, uint32_t width, uint32_t height) {
  rl_hdr_level_sizes(width, height, c->level_size);
  c->quarter_size[0] = c->level_size[RL_HDR_LEVELS - 1][0];
  c->quarter_size[1] = c->level_size[RL_HDR_LEVELS - 1][1];
  rl_box_offsets_build(c->sun_mask_offsets, 4, float(width), float(height));
}

bool make_falloff(rl_hdr_compositor* c) {
  rl_device* device = nullptr;
  // An existing texture is kept: its content does not depend on the scene size.
  if (c->radial_falloff.texture != 0) return true;
  if (!rl_context_get_device(&device)) return false;
  static uint8_t texels[FALLOFF_SIZE * FALLOFF_SIZE * 4];
  for (uint32_t y = 0; y < FALLOFF_SIZE; ++y) {
    for (uint32_t x = 0; x < FALLOFF_SIZE; ++x) {
      const float dx = float(x) + 0.5f - 32.0f, dy = float(y) + 0.5f - 32.0f;
      // Brightness falls linearly from the middle to 0 at a distance of 31.5 texels. Texel (32,
      // 32) is 0.707 away, giving 0.978 and the byte 249; a corner is 44.5 away, goes negative and
      // is clamped to 0.
      float v = (31.5f - std::sqrt(dx * dx + dy * dy)) / 31.5f;
      v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
      // Writes the same byte to all four channels of the texel.
      memset(&texels[(y * FALLOFF_SIZE + x) * 4], int(v * 255.0f), 4);
    }
  }
  c->radial_falloff = device->create_texture(FALLOFF_SIZE, FALLOFF_SIZE, 1, 8, 1, 0, texels);
  return c->radial_falloff.texture != 0;
}

}  // namespace

bool rl_hdr_compositor_init(rl_renderer* renderer, rl_hdr_compositor* c, uint32_t width, uint32_t height,
                            const rl_hdr_switches& switches, uint32_t gpu_count) {
  (void)renderer;
  c->gpu_count = gpu_count > 0 ? gpu_count : 1;
  delete[] c->adapted;
  // Two targets for each processor, one to read and one to write.
  c->adapted_count = int32_t(2 * c->gpu_count);
  c->adapted = new (std::nothrow) rl_post_target[size_t(c->adapted_count)];
  if (!c->adapted) {
    // The loops over the adapted targets run to this count, so it must be 0 when there is no
    // array.
    c->adapted_count = 0;
    return msg_set("Out of memory for the adapted-luminance targets"), false;
  }
  set_sizes(c, width, height);
  c->switches = switches;
  // Differs from frame number 0, so the first frame is measured.
  c->last_measured_frame = -1;
  c->last_adapted = 0;
  c->adapt_reset = true;
  // The result is kept for the end, so the lookups and tables are filled even when a target was
  // refused.
  const bool targets = rl_hdr_compositor_create_targets(c);
  c->shader = rl_shader_find("rl_hdr");
  for (int32_t i = 0; i < RL_HDR_TECHNIQUES; ++i)
    c->techniques[i] = rl_post_find_technique(c->shader, RL_HDR_TECHNIQUE_NAMES[i]);
  for (int32_t i = 0; i < RL_HDR_PARAMS; ++i) {
    c->params[i] = PARAM_IS_BOOL[i] ? rl_shader_find_bool_param(c->shader, name_crc(PARAM_NAMES[i]))
                                    : rl_post_find_param(c->shader, PARAM_NAMES[i]);
  }
  for (int32_t i = 0; i < RL_HDR_SAMPLERS; ++i) c->samplers[i] = rl_post_find_sampler(c->shader, SAMPLER_NAMES[i]);
  build_tables(c);
  if (!make_falloff(c)) return msg_set("The device refused the radial falloff texture"), false;
  return targets;
}

bool rl_hdr_compositor_create_targets(rl_hdr_compositor* c) {
  const uint32_t qw = c->quarter_size[0], qh = c->quarter_size[1];
  bool ok = rl_post_target_create(&c->source_downsampled, qw, qh, RL_HDR_COLOR_FORMAT);
  // &= does not short-circuit, so each target is attempted even after one has failed. The
  // luminance targets have fixed sizes whatever the scene size.
  ok &= rl_post_target_create(&c->luminance_stage_0, 64, 64, RL_HDR_LUMINANCE_FORMAT);
  ok &= rl_post_target_create(&c->luminance_downsampled_0, 16, 16, RL_HDR_LUMINANCE_FORMAT);
  ok &= rl_post_target_create(&c->luminance_downsampled_1, 4, 4, RL_HDR_LUMINANCE_FORMAT);
  ok &= rl_post_target_create(&c->luminance_stage_1, 4, 4, RL_HDR_LUMINANCE_FORMAT);
  for (int32_t i = 0; i < c->adapted_count; ++i)
    ok &= rl_post_target_create(&c->adapted[i], 1, 1, RL_HDR_LUMINANCE_FORMAT);
  for (int32_t k = 0; k < RL_HDR_LEVELS; ++k) {
    const uint32_t* size = level(c, k);
    for (rl_post_target& t : c->bloom[k]) ok &= rl_post_target_create(&t, size[0], size[1], RL_HDR_COLOR_FORMAT);
  }
  ok &= rl_post_target_create(&c->light_shafts, qw, qh, RL_HDR_COLOR_FORMAT);
  ok &= rl_post_target_create(&c->light_shafts_bloom, qw, qh, RL_HDR_COLOR_FORMAT);
  return ok;
}

// Needs an earlier init for the adapted array. Shader lookups and the falloff texture do not
// depend on the size and stay as they are.
bool rl_hdr_compositor_resize(rl_hdr_compositor* c, uint32_t width, uint32_t height) {
  set_sizes(c, width, height);
  build_tables(c);
  return rl_hdr_compositor_create_targets(c);
}

void rl_hdr_compositor_release_targets(rl_hdr_compositor* c) {
  rl_post_target_release(&c->source_downsampled);
  rl_post_target_release(&c->luminance_stage_0);
  rl_post_target_release(&c->luminance_downsampled_0);
  rl_post_target_release(&c->luminance_downsampled_1);
  rl_post_target_release(&c->luminance_stage_1);
  // Only the device objects go; the array stays, so that rl_hdr_compositor_create_targets can fill
  // it again.
  for (int32_t i = 0; i < c->adapted_count; ++i) rl_post_target_release(&c->adapted[i]);
  for (auto& pair : c->bloom)
    for (rl_post_target& t : pair) rl_post_target_release(&t);
  rl_post_target_release(&c->light_shafts);
  rl_post_target_release(&c->light_shafts_bloom);
}

void rl_hdr_compositor_shutdown(rl_hdr_compositor* c) {
  rl_device* device = nullptr;
  if (c->radial_falloff.texture != 0 && rl_context_get_device(&device))
    rl_device_release_texture(device, c->radial_falloff);
  c->radial_falloff = {};
  if (c->adapted) {
    for (int32_t i = 0; i < c->adapted_count; ++i) rl_post_target_release(&c->adapted[i]);
    delete[] c->adapted;
  }
  c->adapted = nullptr;
  // With the pointer null and the count 0, a later release or second shutdown finds nothing to do.
  c->adapted_count = 0;
}

// ---- frames ----

void rl_hdr_compositor_prepare_luminance(rl_hdr_compositor* c, rl_compositor* post, const float fog_color[4],
                                         const rl_post_target* particle_fog, const rl_texture_handle& scene_color,
                                         const hdr_settings& settings, const rl_color_correction& correction) {
  if (!c || !post) return;
  caller_state saved;
  const float none[4] = {0, 0, 0, 0};
  // A null fog colour is replaced by zeros, because measure reads four floats from it when it
  // draws particle fog.
  measure(c, post, scene_color, particle_fog, fog_color ? fog_color : none, settings, correction);
}

int32_t rl_hdr_composite_technique(const rl_hdr_compositor* c, const hdr_settings& s, bool light_shafts) {
  if (!s.hdr_enabled) return RL_HDR_COMPOSITE_NO_TONEMAPPING;
  // Light shafts reach the composite through the bloom input, so they call for a bloom technique
  // even with bloom switched off.
  if (!c->switches.bloom && !light_shafts) return RL_HDR_COMPOSITE_TONEMAPPING_NO_BLOOM;
  return s.tonemapped_bloom_composite ? RL_HDR_COMPOSITE_TONEMAPPED_BLOOM : RL_HDR_COMPOSITE_BLOOM_AFTER_TONEMAPPING;
}

void rl_hdr_compositor_render(rl_hdr_compositor* c, rl_compositor* post, const rl_hdr_frame_inputs& in,
                              const hdr_settings& s) {
  if (!c || !post || !in.destination) return;
  caller_state saved;
  const float none[4] = {0, 0, 0, 0};
  // Does nothing when the prepare call has measured this frame already. No particle fog target is
  // passed from here.
  measure(c, post, in.scene_color, nullptr, none, s, in.correction);

  const bool shafts = in.light_shaft_mask.texture != 0;
  const int32_t composite = rl_hdr_composite_technique(c, s, shafts);
  const rl_post_target* final_bloom = &c->bloom[0][0];
  // Picks a target that is free when the final bloom is drawn: the scratch of the shaft blur with
  // light shafts, otherwise the scratch of the level 0 blur. With HDR off no bloom is rendered and
  // bloom[0][0] serves.
  if (s.hdr_enabled) final_bloom = shafts ? &c->light_shafts_bloom : &c->bloom[0][1];
  // Shafts come first because their pass replaces the target's content, while the bloom is then
  // drawn over them.
  if (shafts) render_light_shafts(c, post, in, s, final_bloom);
  if (s.hdr_enabled && c->switches.bloom) render_bloom(c, post, in, s, final_bloom, shafts);

  // Needed again: the downsamples have overwritten register 1, and with HDR off measure returned
  // before its own upload.
  set_params(c, s, in.correction);
  const int32_t frame = frame_number(post);
  sample(c, RL_HDR_S_BASE, in.scene_color);
  sample(c, RL_HDR_S_LUM_ADAPT, adapted_written(c, frame));
  sample(c, RL_HDR_S_BLOOM_0, final_bloom);
  sample(c, RL_HDR_S_PARTICLE, in.particle_glow);
  // x tells whether there is a glow texture, y whether it goes over the scene.
  set_float(c, RL_HDR_P_PARTICLE_GLOW, in.particle_glow.texture != 0 ? 1.0f : 0.0f,
            in.particle_glow_over_scene ? 1.0f : 0.0f);
  pass(c, post, composite, in.destination);
}
