/*
 * Draws the frame's particle lists through a chain of passes: an optional half-size image, the
 * scene colour target, the distortion target, a copy into a second target with the glow particles
 * over it, and a bright pass. `rl_particle_render_passes` sets the order and puts back the device
 * and state it changed; each system ends in `rl_particle_renderer_draw_instance`, which builds
 * vertices in a shared staging buffer, joins them into one strip and draws it. File-level
 * variables carry the distortion flag and the depth mapping from the pass down to that draw, so
 * passes must run one after another. The scene renderer enters through hooks: prepare empties the
 * lists before groups file into them, and the glow step then draws them.
 */
#include "render/scene/particle_passes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/bitmap.h"
#include "base/message.h"
#include "base/say_once.h"
#include "render/core/bitmap_texture.h"
#include "render/core/camera.h"
#include "render/core/draw.h"
#include "render/core/rl_context.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_query_pool.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/device/rl_device.h"
#include "render/resources/render_target.h"
#include "render/scene/particle_vertices.h"
#include "render/scene/scene_renderer.h"
#include "render/scene/scene_renderer_post.h"

namespace {

// ---- fixed parameters ----
constexpr uint32_t PASS_WORD = 0x71;                      // blend 17 (premultiplied), sampler set, depth test
constexpr uint32_t PASS_WORD_MASK = 0x7FFFu | 0x780000u;  // bits 0-14 and 19-22
constexpr uint32_t DISTORTION_CLEAR_MASK = 0x418F, DISTORTION_SET = 0x2050;
constexpr uint32_t PASS_CONSTANT = 52;  // 52..55 inverse view-projection, 56 pixel size
constexpr uint32_t REG_PIXEL_3 = 3, REG_VERTEX_12 = 12;
constexpr float BRIGHTPASS_CONSTANT[4] = {0.85f, 0.3f, 2.0f, 3.0f};
constexpr uint32_t OPAQUE_BLACK = 0xFF000000u;
constexpr uint32_t DISTORTION_NEUTRAL = 0xFF808000u;  // bytes blue 0, green 128, red 128, alpha 255
constexpr int32_t COMPOSITE_BLEND_KIND = 3;

// Registers of the particle materials (vertex and pixel): camera right, up, position, switches.
constexpr uint32_t REG_RIGHT = 20, REG_UP = 21, REG_CAMERA = 22, REG_SWITCHES = 23;
// Pixel register 25: x 1 while a soft technique draws over the scene's depth, y and z the
// mapping of the depth texture's values (minimum, range) (particle.frag).
constexpr uint32_t REG_SOFT = 25;

// Vertex formats per render type (-1: none on this device).
int32_t format_of(int32_t type, bool live) {
  // Parametric quads do not get their format here: the instance draw uses PARAMETRIC_QUAD_FORMAT
  // for them and asks this function for prebuilt strips, which have a format of their own.
  switch (type) {
    case PARTICLE_TYPE_BILLBOARD: return live ? 6 : -1;
    case PARTICLE_TYPE_TWO_POINT: return live ? 7 : -1;
    case PARTICLE_TYPE_TRAIL: return live ? 8 : -1;
    case PARTICLE_TYPE_STRIP: return live ? 9 : 23;
    case PARTICLE_TYPE_DIRECTIONAL: return live ? 10 : -1;
    default: return -1;
  }
}

// Staging of one system: the builder's vertices, then the same joined into one triangle strip.
constexpr uint32_t BUILD_BYTES = 1u << 21;
// Each join adds two vertices, so quads of four grow to at most six per quad, half as much again;
// hence one and a half times the build size, plus some slack.
constexpr uint32_t STRIP_BYTES = BUILD_BYTES + BUILD_BYTES / 2 + 1024;
// Both buffers are shared by every draw and overwritten by the next one, so a system must be
// built, joined and handed to the device before another is started.
alignas(16) uint8_t g_build[BUILD_BYTES];
alignas(16) uint8_t g_strip[STRIP_BYTES];
// A running total of systems that produced vertices; it is not reset between frames.
int32_t g_systems_drawn = 0;
int32_t g_draw_flag = 0;  // 1 while the distortion list draws
rl_particle_trace g_trace;
bool g_soft_dots = true;
// The scene's depth is on sampler 1 for this pass: soft particles may fade by it. The half-size
// depth holds it mapped into the viewport's depth range (minimum, range), which they undo.
bool g_scene_depth = false;
// Minimum and range of the depth on sampler 1 for the current pass; `set_soft` passes them to the
// pixel shader. Full-size passes use 0 and 1, which changes nothing; half-size passes copy
// `g_half_depth_map`, filled by the depth downsample.
float g_depth_map[2] = {0.0f, 1.0f};
float g_half_depth_map[2] = {0.0f, 1.0f};

void trace_step(rl_particle_part part, const rl_color_target& target, const char* lists, bool cleared) {
  // A full trace drops further steps; the drawing itself goes on unchanged.
  if (g_trace.count >= RL_PARTICLE_TRACE_CAPACITY) return;
  rl_particle_trace_step& s = g_trace.steps[g_trace.count++];
  s.part = part;
  s.target = target.view;
  std::strncpy(s.lists, lists, sizeof(s.lists) - 1);
  s.cleared = cleared;
}

// Runs of `run` vertices joined into one strip by repeating the last vertex of a run and the
// first of the next. Answers the strip's vertex count (0 when it does not fit).
int32_t join_runs(const uint8_t* vertices, int32_t count, int32_t run, uint32_t size) {
  // The count is rounded up, so a short last run is still joined. Example: 12 vertices in runs of
  // 4 give 3 runs and 12 + 2 * 2 = 16 vertices, a strip of 14 triangles: 6 real ones and 4 of zero
  // area at each of the two joins. Expects a count and a run above zero.
  const int32_t runs = (count + run - 1) / run;
  const int64_t total = int64_t(count) + 2 * int64_t(runs - 1);
  // The total is 64-bit, so the size test cannot wrap for a large count.
  if (total * size > STRIP_BYTES) return 0;
  uint8_t* out = g_strip;
  for (int32_t r = 0; r < runs; ++r) {
    const uint8_t* first = vertices + size_t(r) * run * size;
    const int32_t n = std::min(run, count - r * run);
    if (r > 0) {
      // The repeated vertex is read back from the strip just written, which is why the first run
      // has no join. With runs of 4 each new run starts at a multiple of 6, an even index, so its
      // triangles keep their winding.
      std::memcpy(out, out - size, size);
      std::memcpy(out + size, first, size);
      out += 2 * size;
    }
    std::memcpy(out, first, size_t(n) * size);
    out += size_t(n) * size;
  }
  return int32_t(total);
}

rl_renderer* renderer() { return rl_renderer::instance(); }

// Taken from the device's pending state block, so it remembers what the caller last asked for, and
// put back once all passes are done.
struct saved_targets {
  rl_color_target colour;
  rl_depth_target depth;
  rl_rect viewport;
  explicit saved_targets(rl_device* device) {
    const rl_state_block& p = device->data().pending;
    colour = p.color_target;
    depth = p.depth_target;
    viewport = p.viewport;
  }
  void restore(rl_device* device) const {
    rl_device_set_render_targets_cached(device, colour, depth);
    rl_device_set_viewport(device, viewport);
  }
};

// The viewport covers the whole target, and the state is committed at once because a clear or a
// draw follows directly.
void bind(rl_device* device, const rl_color_target& colour, const rl_depth_target& depth, uint32_t w, uint32_t h) {
  rl_device_set_render_targets_cached(device, colour, depth);
  rl_device_set_viewport(device, {0, 0, int32_t(w), int32_t(h)});
  rl_device_commit_state(device);
}

void clear_colour(uint32_t colour) { rl_clear(&colour, renderer(), RL_CLEAR_COLOR, 1.0f, 0); }

// Draws the systems of the lists named by the letters, in order; the coronas follow list B.
void draw_lists(rl_particle_renderer* pr, const char* letters, const rl_camera* camera, int32_t flag) {
  // A letter's distance from 'A' is the list index, so "BCA" draws lists 1, 2 and 0 in that order,
  // and the empty string draws nothing. The letters are used unchecked; the callers here pass A to
  // E.
  for (const char* l = letters; *l != '\0'; ++l) {
    const particle_draw_list& list = pr->lists[*l - 'A'];
    for (int32_t i = 0; i < list.count; ++i) rl_particle_draw_system(list.items[i], camera, flag);
    // Coronas belong to list B even when it holds no systems. Each one runs its three passes in
    // order: the visible quad, then the two visibility queries.
    if (*l != 'B') continue;
    for (int32_t i = 0; i < pr->corona_count; ++i)
      for (int32_t pass = 0; pass < 3; ++pass) rl_particle_renderer_draw_coronas(pr, pass, pr->coronas[i]);
  }
}

void set_samplers(rl_device* device, const rl_texture_handle textures[2]) {
  // Without a depth texture here, the instance draw turns soft fading off for the whole pass. The
  // mapping is reset because an earlier half-size pass may have left its own.
  g_scene_depth = textures[0].texture != 0;
  g_depth_map[0] = 0.0f;
  g_depth_map[1] = 1.0f;
  rl_device_set_texture_cached(device, 1, textures[0]);
  rl_device_set_texture_cached(device, 2, textures[1]);
}

// `rl_particle_draw_first` and `rl_particle_draw_second`.
void draw_into(rl_particle_part part, const rl_particle_target_record& target, bool clear, const char* lists,
               const rl_particle_pass_inputs& in, rl_particle_renderer* pr, rl_device* device) {
  // The target is bound before the clear so that the clear lands in it, and the pass constants are
  // redone for every target because they hold its pixel size.
  bind(device, target.view, target.depth, target.width, target.height);
  if (clear) clear_colour(OPAQUE_BLACK);
  rl_particle_set_pass_constants(in.camera, target.width, target.height);
  set_samplers(device, in.textures);
  draw_lists(pr, lists, in.camera, 0);
  trace_step(part, target.view, lists, clear);
}

// Used twice in a frame at most: for the half-size list and for the glow list. Both draw into the
// same colour target, which is cleared here, so the first image must be composited before the
// second call.
void draw_half_res(const rl_particle_pass_inputs& in, rl_particle_renderer* pr, rl_device* device, const char* lists) {
  const uint32_t w = pr->half_size[0], h = pr->half_size[1];
  bind(device, pr->half_colour.view, pr->half_depth_stencil, w, h);
  clear_colour(OPAQUE_BLACK);
  rl_particle_set_pass_constants(in.camera, w, h);
  rl_device_set_texture_cached(device, 1, pr->half_depth.texture);
  // Uses the half-size depth and its mapping in place of `set_samplers`. The mapping comes from
  // `rl_particle_downsample_depth`, so that must have run earlier in the frame.
  g_scene_depth = pr->half_depth.texture.texture != 0;
  g_depth_map[0] = g_half_depth_map[0];
  g_depth_map[1] = g_half_depth_map[1];
  rl_device_set_texture_cached(device, 2, in.textures[1]);
  draw_lists(pr, lists, in.camera, 0);
  trace_step(RL_PARTICLE_DRAW_HALF_RES, pr->half_colour.view, lists, true);
}

void draw_distortion(const rl_particle_pass_inputs& in, rl_particle_renderer* pr, rl_device* device,
                     rl_state_manager* state) {
  const rl_particle_distortion_record& d = in.distortion;
  float saved_tint[4];
  // Only the tint is put back at the end of this step. The state word, camera and targets it
  // changes are restored by `rl_particle_render_passes`.
  std::memcpy(saved_tint, state->tint, sizeof(saved_tint));
  if (in.camera != nullptr) rl_camera_set(const_cast<rl_camera*>(in.camera));
  rl_state_word word = (state->state_word & ~DISTORTION_CLEAR_MASK) | DISTORTION_SET;
  rl_draw_set_state(&word, true);
  const int32_t off[2] = {0, 0};
  device->set_vs_bool_constants(3, off, 1);
  device->set_vs_bool_constants(5, off, 1);
  device->set_ps_bool_constants(3, off, 1);
  device->set_ps_bool_constants(5, off, 1);
  rl_state_set_world(matrix43{});
  rl_state_commit_transforms();
  bind(device, d.target, d.depth, d.width, d.height);
  clear_colour(DISTORTION_NEUTRAL);
  rl_particle_set_pass_constants(in.camera, d.width, d.height);
  set_samplers(device, d.textures);
  // The flag 1 reaches the shaders as the third switch, which tells the particle materials that
  // they are drawing distortion.
  draw_lists(pr, "E", in.camera, 1);
  // An optional further draw into the distortion target: -1 or a null callback means none. It runs
  // after list E and before the tint is restored, with the target still bound.
  if (d.extra_draw != -1 && d.extra != nullptr) d.extra(d.extra_draw);
  // The trace records this step as "X", not under the letter E of the list it draws.
  trace_step(RL_PARTICLE_DRAW_DISTORTION, d.target, "X", true);
  rl_state_set_tint(saved_tint[0], saved_tint[1], saved_tint[2], saved_tint[3]);
}

}  // namespace

const char* rl_particle_material_name(int32_t type, bool live) {
  // Strips have two materials because live and prebuilt ones differ in vertex format; the other
  // types share one name and choose between live and parametric by technique.
  switch (type) {
    case PARTICLE_TYPE_BILLBOARD: return "rl_particle_billboard";
    case PARTICLE_TYPE_TWO_POINT: return "rl_particle_two_point";
    case PARTICLE_TYPE_TRAIL: return "rl_particle_trail";
    case PARTICLE_TYPE_STRIP: return live ? "rl_particle_strip" : "rl_particle_strip_prebuilt";
    case PARTICLE_TYPE_DIRECTIONAL: return "rl_particle_directional";
    default: return nullptr;
  }
}

// ---- modes ----

rl_particle_mode_lists rl_particle_lists_of_mode(int32_t mode) {
  // The three strings are the lists for the half-size target, the first target and the second
  // target. Every row names A, B, C and D exactly once, so no system is lost or drawn twice; list
  // E is left to the distortion step. The default row serves the second-only mode.
  switch (mode) {
    case PARTICLE_MODE_HALF_RES: return {"A", "BC", "D"};
    case PARTICLE_MODE_FULL_RES: return {"", "BCA", "D"};
    case PARTICLE_MODE_SECOND_ONLY_BCD: return {"", "A", "BCD"};
    default: return {"", "", "BCAD"};
  }
}

const rl_particle_trace& rl_particle_last_trace() { return g_trace; }

// ---- the parts ----

void rl_particle_set_pass_constants(const rl_camera*, uint32_t width, uint32_t height) {
  rl_device* device = nullptr;
  rl_state_manager* s = nullptr;
  if (!rl_context_get(&device, &s)) return;
  // Bits outside the mask keep their present value, so the result depends on the state in force at
  // the call.
  rl_state_word word = (s->state_word & ~PASS_WORD_MASK) | PASS_WORD;
  rl_draw_set_state(&word, true);
  matrix44 inverse;
  // The matrix is taken from the state manager as it stands, so the view must be set up before
  // this runs. One that cannot be inverted is replaced by the identity, so the registers never
  // hold undefined values.
  if (!matrix44_inverse(inverse, s->view_projection)) matrix44_identity(inverse);
  float rows[4][4];
  // Writes the transpose: register 52 receives the first column of the inverse, 53 the second, and
  // so on.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) rows[r][c] = inverse.m[c][r];
  device->set_vs_float_constants(PASS_CONSTANT, &rows[0][0], 4);
  device->set_ps_float_constants(PASS_CONSTANT, &rows[0][0], 4);
  // A zero size counts as 1, which keeps the divisions below defined. With a half pixel offset of
  // 0.5 and a 1280 by 720 target, the register holds about 0.00039, 0.00069, 1280, 720.
  const float w = float(std::max(width, 1u)), h = float(std::max(height, 1u));
  const float half = device->half_pixel_offset();
  const float size[4] = {half / w, half / h, w, h};
  device->set_vs_float_constants(PASS_CONSTANT + 4, size, 1);
  device->set_ps_float_constants(PASS_CONSTANT + 4, size, 1);
}

void rl_particle_downsample_depth(rl_compositor* post, const rl_texture_handle& depth, const rl_post_target* half_depth,
                                  const rl_depth_target& depth_stencil, uint32_t width, uint32_t height) {
  rl_particle_renderer* pr = rl_particle_renderer::instance();
  rl_device* device = nullptr;
  rl_state_manager* s = nullptr;
  if (pr == nullptr || half_depth == nullptr || !rl_context_get(&device, &s) || pr->downsample_shader < 0) return;
  const float w = float(std::max(width, 1u)), h = float(std::max(height, 1u));
  // Four samples, each half a destination pixel apart. For a 640 wide target the step is 0.5 /
  // 640, which is one texel of a depth texture 1280 wide, so the four cover the two by two block
  // behind one half-size pixel.
  const float offsets[4][4] = {{0, 0, 0, 0}, {0.5f / w, 0, 0, 0}, {0, 0.5f / h, 0, 0}, {0.5f / w, 0.5f / h, 0, 0}};
  rl_post_set_param(pr->sampling_offsets, offsets, 4);
  const rl_state_block& pending = device->data().pending;
  // Read before the compositor pass changes any state, and kept for the soft particles of the
  // half-size passes. A viewport depth range of 0.1 to 0.9 is stored as minimum 0.1 and range 0.8.
  g_half_depth_map[0] = pending.depth_min;
  g_half_depth_map[1] = pending.depth_max - pending.depth_min;
  rl_post_set_param4(pr->z_min_and_range, g_half_depth_map[0], g_half_depth_map[1], 0.0f, 0.0f);
  rl_compositor_select(post, pr->downsample_shader, 0);
  rl_post_set_sampler(pr->depth_sampler, depth);
  // Without a depth stencil target, the extra state bits and the extra clear flags are both left
  // out, and the pass fills the colour image alone.
  const bool has_ds = depth_stencil.view != 0 || depth_stencil.texture != 0;
  const rl_state_word word = (s->state_word & 0xFFFF8000u) | 0x20u | (has_ds ? 0xC0u : 0u);
  rl_compositor_pass(post, half_depth->view, depth_stencil, half_depth->width, half_depth->height, word,
                     RL_POST_CLEAR_DEFAULT | (has_ds ? 6u : 0u));
  trace_step(RL_PARTICLE_DOWNSAMPLE_DEPTH, half_depth->view, "", has_ds);
}

// Blends the half-size colour image over the given target. That is the first target for list A and
// the second one for the glow list, whatever the parameter is called.
void rl_particle_composite_half_res(rl_compositor* post, const rl_particle_target_record& first) {
  rl_particle_renderer* pr = rl_particle_renderer::instance();
  if (pr == nullptr || pr->composite_shader < 0) return;
  // A neutral tint, so the image is composited unchanged. It is not restored here; the caller puts
  // the saved tint back after the last pass.
  rl_state_set_tint(1.0f, 1.0f, 1.0f, 1.0f);
  rl_compositor_select(post, pr->composite_shader, 0);
  rl_post_set_sampler(pr->backbuffer_sampler, pr->half_colour.texture);
  rl_compositor_draw(COMPOSITE_BLEND_KIND, first.view, post, first.width, first.height, {});
  trace_step(RL_PARTICLE_COMPOSITE_HALF_RES, first.view, "", false);
}

void rl_particle_copy_first(rl_compositor* post, const rl_particle_target_record& first,
                            const rl_particle_target_record& second) {
  rl_particle_renderer* pr = rl_particle_renderer::instance();
  if (pr == nullptr || pr->composite_shader < 0) return;
  // The copy's alpha is 1: the glow list's particles leave in it how much of the copy shows.
  const int32_t copy = rl_post_find_technique(pr->composite_shader, "copy");
  // A shader without the "copy" technique falls back to its technique 0, so the second target is
  // still filled.
  rl_compositor_select(post, pr->composite_shader, copy < 0 ? 0 : copy);
  // When a render target is given, its texture is asked for here, after the draws into it, so that
  // a multisampled target is resolved with the particles in it. A fixed handle is used when there
  // is no such target.
  const rl_texture_handle source =
      first.source != nullptr ? rl_render_target_device_texture(first.source) : first.texture;
  rl_post_set_sampler(pr->backbuffer_sampler, source);
  rl_post_target into;
  into.view = second.view;
  into.width = second.width;
  into.height = second.height;
  rl_compositor_pass_into(post, &into);
  trace_step(RL_PARTICLE_COPY_FIRST, second.view, "", false);
}

void rl_particle_brightpass(rl_compositor* post, const rl_texture_handle& source, const rl_color_target& target,
                            uint32_t width, uint32_t height) {
  rl_particle_renderer* pr = rl_particle_renderer::instance();
  rl_state_manager* s = rl_context_state_manager();
  rl_device* device = rl_context_device();
  if (pr == nullptr || s == nullptr || device == nullptr || pr->brightpass_shader < 0) return;
  float saved_tint[4];
  // The tint serves as a parameter channel below, so the scene's own has to be kept and put back
  // after the pass.
  std::memcpy(saved_tint, s->tint, sizeof(saved_tint));
  // Pixel register 1 (base colour times tint) carries the threshold, knee and scale.
  rl_state_set_tint(BRIGHTPASS_CONSTANT[0], BRIGHTPASS_CONSTANT[1], BRIGHTPASS_CONSTANT[2], BRIGHTPASS_CONSTANT[3]);
  rl_post_set_param(pr->brightpass_offsets, pr->offset_table, PARTICLE_BRIGHTPASS_OFFSETS);
  rl_compositor_select(post, pr->brightpass_shader, 0);
  rl_post_set_sampler(pr->base_sampler, source);
  rl_post_target into;
  into.view = target;
  into.width = width;
  into.height = height;
  rl_compositor_pass_into(post, &into);
  rl_state_set_tint(saved_tint[0], saved_tint[1], saved_tint[2], saved_tint[3]);
  trace_step(RL_PARTICLE_BRIGHTPASS, target, "", false);
}

void rl_particle_render_passes(rl_compositor* post, const rl_particle_pass_inputs& in) {
  // Cleared ahead of the early return, so a frame that draws nothing leaves an empty trace and not
  // the one before it.
  g_trace = rl_particle_trace{};
  rl_particle_renderer* pr = rl_particle_renderer::get();
  rl_device* device = nullptr;
  rl_state_manager* s = nullptr;
  if (pr == nullptr || post == nullptr || !rl_context_get(&device, &s)) return;
  // A second chance for the lookup, for callers that did not go through the prepare step.
  if (pr->downsample_shader < 0) rl_particle_renderer_find_shaders(pr);
  // All saving happens before the first pass touches anything; the block at the end puts back the
  // same set.
  const saved_targets saved(device);
  const rl_state_word saved_word = s->state_word;
  const bool saved_in_force = (s->flags & RL_STATE_IN_FORCE) != 0;
  float saved_tint[4], saved_pixel_3[4];
  std::memcpy(saved_tint, s->tint, sizeof(saved_tint));
  std::memcpy(saved_pixel_3, s->fog_color, sizeof(saved_pixel_3));
  // Vertex register 12 holds the vs parameters with x and y swapped.
  const float saved_vertex_12[4] = {s->vs_params[1], s->vs_params[0], s->vs_params[2], s->vs_params[3]};
  rl_camera* saved_camera = rl_camera_current();

  // Keeps an out-of-range setting within the four modes that the list table knows.
  const int32_t mode = std::clamp(pr->render_mode, 0, 3);
  // Half resolution needs its targets; without them the mode draws at full resolution. Without
  // systems in list A the half-size passes would composite nothing: the frame goes without them.
  const bool half_targets = mode == PARTICLE_MODE_HALF_RES && pr->half_colour.view.view != 0;
  // Example: with half targets, four systems in list A and none in list D, `half` is true and
  // `glow_half` false. Depth is downsampled, A is drawn small, B and C go to the first target, A
  // is composited over them, the copy is made, and nothing more is drawn into the second target.
  const bool half = half_targets && pr->lists[PARTICLE_LIST_A].count > 0;
  // The glow list (list D) of this mode is drawn at half size too, into the half-size colour target
  // once the first list's half-size image has been composited, and composited over the copy in the
  // second target: the same premultiplied image at a quarter of the pixels (the fire fills the view).
  const bool glow_half = half_targets && pr->lists[PARTICLE_LIST_D].count > 0;
  // Mode 0 without the half-size image takes the full-resolution lists, so systems of list A are
  // drawn at full size with B and C when the targets are missing. List D is the second target's
  // list in either row, so the glow step below may use `lists.second` whichever row was chosen.
  const rl_particle_mode_lists lists = rl_particle_lists_of_mode(half || mode != 0 ? mode : PARTICLE_MODE_FULL_RES);
  if (in.camera != nullptr) rl_camera_set(in.camera);
  rl_state_set_world(matrix43{});
  rl_state_commit_transforms();

  if (half || glow_half)
    rl_particle_downsample_depth(post, in.depth_texture, &pr->half_depth, pr->half_depth_stencil, pr->half_size[0],
                                 pr->half_size[1]);
  // Drawn before the first target's lists but composited after them, so list A ends up over B and
  // C, as it does in the full-resolution order "BCA".
  if (half) draw_half_res(in, pr, device, lists.half);
  if (mode != PARTICLE_MODE_SECOND_ONLY)
    draw_into(RL_PARTICLE_DRAW_FIRST, in.first, false, lists.first, in, pr, device);
  if (in.distortion.enabled) draw_distortion(in, pr, device, s);
  // Has to come before the copy, which should contain list A, and before the glow step, which
  // clears the same half-size target.
  if (half) rl_particle_composite_half_res(post, in.first);
  // Must precede the second target's lists, since they draw over the copy. The second-only mode
  // has no copy; there the second target is cleared instead.
  if (mode != PARTICLE_MODE_SECOND_ONLY) rl_particle_copy_first(post, in.first, in.second);
  // The half-size depth made above still holds, so the glow list needs no second downsample; its
  // image is composited over the copy.
  if (glow_half) {
    draw_half_res(in, pr, device, lists.second);
    rl_particle_composite_half_res(post, in.second);
  } else if (!half_targets) {
    // (With the half-size targets and an empty glow list there is nothing to draw into the second.)
    draw_into(RL_PARTICLE_DRAW_SECOND, in.second, mode == PARTICLE_MODE_SECOND_ONLY, lists.second, in, pr, device);
  }
  // Last of the passes, because it reads the second target with everything already in it.
  if (in.brightpass.enabled)
    rl_particle_brightpass(post, in.second.texture, in.brightpass.target, in.brightpass.width, in.brightpass.height);

  // Puts back tint, the two shader registers, state word, targets and camera. The registers are
  // written straight to the device because the draws may have set them there directly, behind the
  // state manager.
  rl_state_set_tint(saved_tint[0], saved_tint[1], saved_tint[2], saved_tint[3]);
  device->set_ps_float_constants(REG_PIXEL_3, saved_pixel_3, 1);
  device->set_vs_float_constants(REG_VERTEX_12, saved_vertex_12, 1);
  rl_draw_set_state(&saved_word, saved_in_force);
  saved.restore(device);
  if (saved_camera != nullptr) rl_camera_set(saved_camera);
}

// ---- the per-instance draw ----

namespace {

constexpr uint32_t INSTANCE_WORD = 0xFF800071u;
constexpr uint32_t REG_POSITION = 4, REG_ORIENTATION = 13, REG_PARAMETERS = 20, REG_FRAMES = 60, REG_FADE = 61,
                   REG_COLOUR_A = 62, REG_COLOUR_B = 64, REG_INSTANCE_COLOUR = 65, REG_VECTOR = 66,
                   REG_SHADER_MATRIX = 57, REG_PASS_FACTOR = 1;
constexpr uint32_t PARAMETRIC_QUAD_FORMAT = 13;
// Describes the latest instance draw and is reset at the start of each, so a caller must read it
// before the next system is drawn.
particle_draw_trace g_draw_trace;

void set_vs(rl_device* device, uint32_t reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  device->set_vs_float_constants(reg, v, 1);
}
void set_both(rl_device* device, uint32_t reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  device->set_vs_float_constants(reg, v, 1);
  device->set_ps_float_constants(reg, v, 1);
}

// A copy of the system cut to at most PARTICLE_DRAW_MAX particles (tail quads counted where the
// type draws them).
particle_system_record capped(const particle_system_record* system, int32_t type, bool simulated, int32_t* drawn) {
  // Only the counts of the copy change; its pointers still lead to the caller's particles, which
  // must outlive the build.
  particle_system_record c = *system;
  if (!simulated) {
    c.prebuilt_count = std::clamp(system->prebuilt_count, 0, PARTICLE_DRAW_MAX);
    *drawn = c.prebuilt_count;
    return c;
  }
  // Tail quads count where the type draws them and the template asks for a trail, so a billboard
  // with three tails uses four places of the limit.
  const bool tails = (type == PARTICLE_TYPE_BILLBOARD || type == PARTICLE_TYPE_DIRECTIONAL) &&
                     system->templ != nullptr && system->templ->trail > 0;
  int32_t used = 0, n = 0;
  for (; n < std::max(system->particle_count, 0) && system->particles != nullptr; ++n) {
    const particle_live& p = system->particles[n];
    const int32_t quads = 1 + (tails && p.tails != nullptr ? std::max(p.tail_count, 0) : 0);
    // A particle whose quads do not all fit is dropped whole, and so are those after it; the
    // earlier ones in the array are kept.
    if (used + quads > PARTICLE_DRAW_MAX) break;
    used += quads;
  }
  c.particle_count = n;
  *drawn = used;
  return c;
}

// Frame and material constants of the instance (vertex and pixel registers). True when the
// emitter's texture is bound to sampler 0, where the particle shaders read it.
bool set_instance_constants(rl_device* device, const rl_state_manager* s, const particle_draw_view& view,
                            const particle_system_record* system, const particle_colour_record& record, bool depth_pass,
                            const float pass_factor[4]) {
  // A system with its own local frame uses that; any other takes the transform of the view it is
  // drawn with.
  const matrix43& frame = system->has_local ? system->local : view.transform;
  const matrix33& o = frame.orientation;
  const float rows[3][4] = {{o.right.x, o.right.y, o.right.z, 0.0f},
                            {o.up.x, o.up.y, o.up.z, 0.0f},
                            {o.forward.x, o.forward.y, o.forward.z, 0.0f}};
  device->set_vs_float_constants(REG_ORIENTATION, &rows[0][0], 3);
  const vector3 camera = s->render_origin + s->camera_vector;
  // Sent relative to the camera, with the render origin added back first because the camera vector
  // is measured from it.
  const vector3 offset = frame.position - camera;
  set_vs(device, REG_POSITION, offset.x, offset.y, offset.z, 0.0f);
  const float factor[4] = {
      s->base_color[0] * s->tint[0] * pass_factor[0], s->base_color[1] * s->tint[1] * pass_factor[1],
      s->base_color[2] * s->tint[2] * pass_factor[2], s->base_color[3] * s->tint[3] * pass_factor[3]};
  device->set_ps_float_constants(REG_PASS_FACTOR, factor, 1);
  const particle_material& m = system->material;
  // The clamp keeps a bad count within the material's table. Entries without a register are
  // skipped.
  for (int32_t i = 0; i < std::clamp(m.constant_count, 0, PARTICLE_MATERIAL_CONSTANTS); ++i) {
    const particle_material_constant& c = m.constants[i];
    if (c.reg == PARTICLE_NO_REGISTER) continue;
    if (c.pixel) {
      device->set_ps_float_constants(c.reg, c.value, 1);
    } else {
      device->set_vs_float_constants(c.reg, c.value, 1);
    }
  }
  // The depth pass uses sampler 0 whatever the material says; otherwise 0xffff stands for no
  // sampler.
  const uint16_t slot = depth_pass ? 0 : m.sampler_slot;
  // A bitmap not loaded (a placeholder) leaves the particles their colour alone.
  const rl_texture_handle texture =
      slot != 0xffff && bitmap_is_loaded(m.bitmap) ? rl_bitmap_texture_handle(m.bitmap) : rl_texture_handle{};
  // When there is no texture, the sampler keeps what an earlier draw bound. The shaders must
  // therefore obey the "textured" switch, which comes from this function's result.
  if (texture.texture != 0) rl_device_set_texture_cached(device, slot, texture);
  // The frame sheet of the bound bitmap (its entry's counts when it is an animation), else the
  // material's.
  const bitmap_entry* sheet = texture.texture != 0 ? bitmap_get_entry(m.bitmap) : nullptr;
  const int32_t across = sheet != nullptr ? sheet->frames_across : m.frames[0];
  const int32_t down = sheet != nullptr ? sheet->frames_down : m.frames[1];
  // A missing sheet counts as one frame by one, so a shader that divides by these never meets
  // zero. A sheet of four across and two down gives 4, 2.
  set_both(device, REG_FRAMES, float(std::max(across, 1)), float(std::max(down, 1)), 0.0f, 0.0f);
  static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float* q = system->shader_matrix != nullptr ? system->shader_matrix : identity;
  for (int r = 0; r < 3; ++r) {
    const float row[4] = {q[r], q[3 + r], q[6 + r], 0.0f};  // the transpose
    device->set_ps_float_constants(REG_SHADER_MATRIX + uint32_t(r), row, 1);
  }
  set_vs(device, REG_FADE, system->fade, system->render_params[0], system->render_params[1], 0.0f);
  // The depth pass replaces the instance's colours with zeros and a first alpha of 1; the system's
  // `last` value is sent in both cases.
  if (depth_pass) {
    set_vs(device, REG_INSTANCE_COLOUR, 0, 0, 0, 0);
    set_vs(device, REG_COLOUR_A, 0, 0, 0, 1);
    set_both(device, REG_COLOUR_B, 0, 0, 0, system->last);
  } else {
    const float f = system->blend;
    const float* c = system->colour;
    set_vs(device, REG_INSTANCE_COLOUR, c[0], c[1], c[2], f);
    const float* a = system->colours[0];
    const float* ra = record.colours[0];
    set_vs(device, REG_COLOUR_A, a[0] * ra[0], a[1] * ra[1], a[2] * ra[2], a[3] * ra[3]);
    float b[3];
    for (int k = 0; k < 3; ++k) b[k] = system->colours[1][k] * record.colours[1][k];
    // Moves each channel from the plain colour towards the colour times the instance colour, by f.
    // With b 0.8, c 0.5 and f 0.25 it is 0.8 * 0.75 + 0.8 * 0.5 * 0.25 = 0.7.
    set_both(device, REG_COLOUR_B, b[0] * (1.0f - f) + b[0] * c[0] * f, b[1] * (1.0f - f) + b[1] * c[1] * f,
             b[2] * (1.0f - f) + b[2] * c[2] * f, system->last);
  }
  set_both(device, REG_VECTOR, record.vector.x, record.vector.y, record.vector.z, 0.0f);
  // A texture on any other sampler does not count, because the particle shaders read sampler 0.
  return texture.texture != 0 && slot == 0;
}

// Always written, also when fading is off, since the register would otherwise keep the previous
// system's value.
void set_soft(rl_device* device, bool soft) {
  const float v[4] = {soft ? 1.0f : 0.0f, g_depth_map[0], g_depth_map[1], 0.0f};
  device->set_ps_float_constants(REG_SOFT, v, 1);
}

// Binds the technique of the instance's shader; false when it cannot be begun.
bool begin_technique(int32_t entry, const char* technique) {
  rl_shader_library* library = rl_shader_library::instance();
  // Checked here because the entry may come from a material and need not fit the loaded library.
  // Each failure leaves the bound shader as it was, and the caller skips its draw.
  if (library == nullptr || entry < 0 || entry >= library->entry_count) return false;
  const int32_t offset = rl_shader_find_technique(technique, entry);
  if (offset < 0) return false;
  const rl_shader_library_entry& e = library->entries[entry];
  const rl_shader* shader = e.shaders[e.type][e.variant];
  if (shader == nullptr) return false;
  rl_shader_bind(rl_shader_technique_index(shader, 3, offset), shader);
  return true;
}

// The corner codes of the parametric quads go into words 13 and 14 of each staged vertex.
void put_corners(uint8_t* vertices, int32_t count, uint32_t size) {
  // Corners in strip order, repeated every four vertices: vertex 6 is corner 2 and gets 1, 0.
  // Bytes 52 and 56 are words 13 and 14, so each vertex must be at least 60 bytes long.
  static const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int32_t i = 0; i < count; ++i) {
    std::memcpy(vertices + size_t(i) * size + 52, &corners[i % 4][0], 4);
    std::memcpy(vertices + size_t(i) * size + 56, &corners[i % 4][1], 4);
  }
}

}  // namespace

uint32_t rl_particle_state_word(uint32_t flags, int32_t type, bool depth_pass) {
  uint32_t word = INSTANCE_WORD;
  // The flags step the low blend value up from its base, and the first wins when both are set.
  // With only blend A, 0xFF800071 becomes 0xFF800073; adding the no-depth flag clears bits 6 to 8
  // and leaves 0xFF800033.
  if ((flags & PARTICLE_RENDER_BLEND_A) != 0) {
    word += 2;
  } else if ((flags & PARTICLE_RENDER_BLEND_B) != 0) {
    word += 3;
  }
  if ((flags & PARTICLE_RENDER_NO_DEPTH) != 0) word &= ~0x1C0u;
  if (depth_pass) word = (word & ~0x18000u) | 0x20000u;
  if (type == PARTICLE_TYPE_STRIP) word &= ~0x6000u;
  return word;
}

const char* rl_particle_technique(uint32_t flags, int32_t type, bool simulated, bool depth_pass) {
  // Strips, two-point particles and the depth pass stay with the base technique even when the soft
  // flag is set. A prebuilt billboard with that flag gets "Soft_parametric".
  const bool soft = (flags & PARTICLE_RENDER_SOFT) != 0 && !depth_pass && type != PARTICLE_TYPE_STRIP &&
                    type != PARTICLE_TYPE_TWO_POINT;
  if (soft) return simulated ? "Soft" : "Soft_parametric";
  return simulated ? "Base" : "Base_parametric";
}

float rl_particle_output_switch(uint32_t flags, int32_t template_blend) {
  // Either blend flag outranks the template's own setting. The value becomes the first component
  // of the switches register.
  if ((flags & (PARTICLE_RENDER_BLEND_A | PARTICLE_RENDER_BLEND_B)) != 0) return 2.0f;
  return template_blend != 0 ? 1.0f : 0.0f;
}

const particle_draw_trace& rl_particle_renderer_last_draw() { return g_draw_trace; }

// Answers 0 when there is nothing to draw, -1 when the vertices cannot be built, and otherwise the
// vertex count. That count is also returned when no device, technique or strip was available; the
// trace's `drawn` tells whether the draw was really issued.
int32_t rl_particle_renderer_draw_instance(rl_particle_renderer*, const particle_draw_view& view,
                                           const particle_system_record* system, const particle_colour_record& record,
                                           bool depth_pass, const float pass_factor[4]) {
  g_draw_trace = particle_draw_trace{};
  if (system == nullptr || system->templ == nullptr || !system->visible) return 0;
  const int32_t type = system->templ->render_type;
  const bool simulated = system->live != 0;
  const uint32_t size = particle_vertex_size(type, simulated);
  if (size == 0) return 0;  // types 1, 3, 4, 5 and 9 have no shader
  // A prebuilt system is placed entirely by its parameter block, which is read below, so it cannot
  // be drawn without one.
  if (!simulated && system->parameters == nullptr) return 0;
  int32_t drawn = 0;
  const particle_system_record c = capped(system, type, simulated, &drawn);
  particle_build_cursor cursor;
  cursor.write = g_build;
  // The buffer divided by the vertex size: 64-byte vertices, for instance, would leave room for
  // 32768. Indices are given no limit because the draw is a plain strip without them.
  cursor.vertex_capacity = int32_t(BUILD_BYTES / size);
  cursor.index_capacity = INT32_MAX;
  if (!particle_build(&c, type, simulated, &cursor, size)) return -1;
  if (cursor.vertex_count == 0) return 0;
  ++g_systems_drawn;
  g_draw_trace.particles = drawn;
  g_draw_trace.vertices = cursor.vertex_count;
  g_draw_trace.state_word = rl_particle_state_word(system->render_flags, type, depth_pass);
  g_draw_trace.technique = rl_particle_technique(system->render_flags, type, simulated, depth_pass);

  rl_device* device = nullptr;
  rl_state_manager* s = nullptr;
  // The trace is already filled here, so the chosen state word and technique can be read even
  // without a device.
  if (!rl_context_get(&device, &s)) return cursor.vertex_count;
  // Simulated records are in world space; a parametric instance of a local-space emitter is
  // drawn in its renderable's frame.
  matrix43 world;
  if (!simulated && (*system->parameters)[13][1] > 0.0f) {
    world.orientation = system->rotation;
    world.position = system->translation;
  }
  rl_state_set_world(world);
  rl_state_commit_transforms();
  if (!simulated)
    device->set_vs_float_constants(REG_PARAMETERS, &(*system->parameters)[0][0], PARTICLE_PARAMETER_REGISTERS);
  const bool textured = set_instance_constants(device, s, view, system, record, depth_pass, pass_factor);
  rl_state_word word = g_draw_trace.state_word;
  rl_draw_set_state(&word, true);

  const int32_t format = simulated                     ? format_of(type, true)
                         : type == PARTICLE_TYPE_STRIP ? format_of(type, false)
                                                       : int32_t(PARAMETRIC_QUAD_FORMAT);
  // A shader set on the material wins; otherwise the type's standard material is looked up by
  // name.
  const int32_t entry = system->material.shader >= 0 ? system->material.shader
                                                     : rl_shader_find(rl_particle_material_name(type, simulated));
  if (format < 0 || !begin_technique(entry, g_draw_trace.technique)) return cursor.vertex_count;
  // Written into the build buffer before the join copies it; afterwards the corners would be
  // missing from the strip that is drawn.
  if (!simulated && type != PARTICLE_TYPE_STRIP) put_corners(g_build, cursor.vertex_count, size);
  // A strip is already one run and needs no joins, a trail has a fixed number of vertices per
  // particle, and the remaining types are quads of four.
  const int32_t run = type == PARTICLE_TYPE_STRIP   ? cursor.vertex_count
                      : type == PARTICLE_TYPE_TRAIL ? PARTICLE_TRAIL_VERTICES
                                                    : 4;
  const int32_t total = join_runs(g_build, cursor.vertex_count, run, size);
  // Fewer than three vertices form no triangle. This also catches the 0 that `join_runs` answers
  // when the strip does not fit.
  if (total < 3) return cursor.vertex_count;
  const float blend = rl_particle_output_switch(system->render_flags, system->templ->blend);
  // In order: blend output, soft dots, drawing into the distortion target, and texture bound on
  // sampler 0.
  const float switches[4] = {blend, g_soft_dots ? 1.0f : 0.0f, g_draw_flag == 1 ? 1.0f : 0.0f, textured ? 1.0f : 0.0f};
  // Stays empty for parametric systems: in the vertex shader their parameter block starts at
  // register 20, so camera vectors or switches written to 20 to 23 would overwrite it. They
  // receive the switches through the pixel register alone.
  rl_constant_record constants[3] = {};
  int32_t constant_count = 0;
  if (simulated) {
    // The simulated materials read the view's right, up and position from registers 20 to 22.
    const matrix33& o = view.transform.orientation;
    const vector3& p = view.transform.position;
    constants[0] = {{o.right.x, o.right.y, o.right.z, 0.0f}, REG_RIGHT};
    constants[1] = {{o.up.x, o.up.y, o.up.z, 0.0f}, REG_UP};
    constants[2] = {{p.x, p.y, p.z, 1.0f}, REG_CAMERA};
    constant_count = 3;
    device->set_vs_float_constants(REG_SWITCHES, switches, 1);
  }
  device->set_ps_float_constants(REG_SWITCHES, switches, 1);
  // Soft fading needs both a scene depth bound for this pass and a soft technique; comparing four
  // letters accepts "Soft" and "Soft_parametric" alike.
  const bool soft = g_scene_depth && std::strncmp(g_draw_trace.technique, "Soft", 4) == 0;
  set_soft(device, soft);
  // A strip has two fewer triangles than vertices, so 16 vertices are drawn as 14.
  rl_draw_shader_user(-1, renderer(), 4, total - 2, uint32_t(format), size, g_strip, 0, nullptr, constant_count,
                      constants);
  g_draw_trace.drawn = true;
  return cursor.vertex_count;
}

void rl_particle_renderer_draw_material_pass(rl_particle_renderer* pr, float distance, particle_system_record* object,
                                             particle_list_id list, const rl_camera* camera) {
  rl_device* device = nullptr;
  rl_state_manager* s = nullptr;
  if (!rl_context_get(&device, &s)) return;
  const float pixel_3[4] = {128.0f / 255.0f, 128.0f / 255.0f, 0.0f, 0.0f};
  device->set_ps_float_constants(REG_PIXEL_3, pixel_3, 1);
  // The first component falls off with distance: about 0.0216 at 0 and about 0.0080 at 1000, where
  // the exponent is -1.
  const float vertex_12[4] = {std::exp(-0.001f * distance) * 0.0216404248f, 0.001f, 0.015f, 0.3f};
  device->set_vs_float_constants(REG_VERTEX_12, vertex_12, 1);
  particle_draw_view view;
  if (camera != nullptr) {
    view.transform.orientation = camera->transform.orientation;
    view.transform.position = camera->transform.position;
  }
  const particle_colour_record record;
  const float factor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // The object is drawn first, as a depth pass; the systems of the list follow with their normal
  // colours. A null object or an invalid list skips just its own half.
  if (object != nullptr) rl_particle_renderer_draw_instance(pr, view, object, record, true, factor);
  if (pr == nullptr || list < 0 || list >= PARTICLE_LIST_COUNT) return;
  const particle_draw_list& l = pr->lists[list];
  for (int32_t i = 0; i < l.count; ++i) rl_particle_renderer_draw_instance(pr, view, l.items[i], record, false, factor);
}

// ---- coronas ----

namespace {

constexpr float CORONA_BAND_LOW = 0.05f, CORONA_BAND_HIGH = 0.99f, CORONA_RATE = 0.6f;
constexpr float CORONA_QUERY_SIZE = 0.05f;  // the query square's half size, in world units

// One quad of the corona with a technique of the "rl_corona" shader; false when it cannot be
// drawn.
bool corona_quad(const particle_corona* c, float size, float alpha, const char* technique, uint32_t flags) {
  // Builds a single camera-facing particle from stack records through the normal billboard
  // builder. It writes to the shared build buffer, so it must not run between another system's
  // build and its draw.
  rl_device* device = nullptr;
  rl_state_manager* s = nullptr;
  const int32_t entry = rl_shader_find("rl_corona");
  if (!rl_context_get(&device, &s) || entry < 0) return false;
  particle_template templ;
  particle_live p;
  p.position = c->position;
  p.size = size;
  p.red = c->colour[0];
  p.green = c->colour[1];
  p.blue = c->colour[2];
  p.alpha = std::clamp(alpha, 0.0f, 1.0f);
  particle_system_record one;
  one.templ = &templ;
  one.particles = &p;
  one.particle_count = 1;
  particle_build_cursor cursor;
  cursor.write = g_build;
  // Room for exactly one quad; its four vertices already form a strip of two triangles, so the
  // build buffer is drawn without a join.
  cursor.vertex_capacity = 4;
  cursor.index_capacity = 6;
  if (!particle_build(&one, PARTICLE_TYPE_BILLBOARD, true, &cursor, PARTICLE_VERTEX_BILLBOARD)) return false;
  rl_state_set_world(matrix43{});
  rl_state_commit_transforms();
  rl_state_word word = rl_particle_state_word(flags, PARTICLE_TYPE_BILLBOARD, false);
  rl_draw_set_state(&word, true);
  if (!begin_technique(entry, technique)) return false;
  // Faces the current camera, not one handed in, so the camera must have been set before the lists
  // are drawn.
  const rl_camera* camera = rl_camera_current();
  matrix33 o;
  if (camera != nullptr) o = camera->transform.orientation;
  const rl_constant_record constants[2] = {{{o.right.x, o.right.y, o.right.z, 0.0f}, REG_RIGHT},
                                           {{o.up.x, o.up.y, o.up.z, 0.0f}, REG_UP}};
  const float switches[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  device->set_ps_float_constants(REG_SWITCHES, switches, 1);
  // Coronas do not fade by depth; how much of them shows comes from the visibility queries
  // instead.
  set_soft(device, false);
  rl_draw_shader_user(-1, renderer(), 4, 2, uint32_t(format_of(PARTICLE_TYPE_BILLBOARD, true)),
                      PARTICLE_VERTEX_BILLBOARD, g_build, 0, nullptr, 2, constants);
  return true;
}

// True for a query that was started and has no answer yet; a slot without a query is not pending.
bool pending(rl_renderer* r, const rl_query_handle& q) { return q.index >= 0 && rl_query_result(r, q) < 0; }

}  // namespace

void rl_particle_corona_update_visibility(particle_corona* c, uint32_t visible, uint32_t total) {
  // A total of 0 would mean a division by zero, so the last visibility is kept.
  if (c == nullptr || total == 0) return;
  const float seen = std::clamp(float(visible) / float(total), 0.0f, 1.0f);
  // Inside the band the value eases towards the measured share, with a step that grows with the
  // square of the distance. From 0.2 towards 0.7 it moves 0.5 * 0.5 * 0.6 = 0.15, to 0.35; from
  // 0.6 it moves just 0.006. Nearly hidden or fully visible coronas take the measured value at
  // once.
  if (seen >= CORONA_BAND_LOW && seen <= CORONA_BAND_HIGH) {
    const float moved = c->visibility + (seen - c->visibility) * std::fabs(c->visibility - seen) * CORONA_RATE;
    c->visibility = std::clamp(moved, 0.0f, 1.0f);
  } else {
    c->visibility = seen;
  }
}

void rl_particle_renderer_draw_coronas(rl_particle_renderer*, int32_t pass, particle_corona* c) {
  rl_renderer* r = renderer();
  if (c == nullptr || r == nullptr) return;
  if (pass == 0) {
    // The finished pair of queries: samples with depth test over samples without.
    const int32_t visible = c->queries[0].index >= 0 ? rl_query_result(r, c->queries[0]) : -1;
    // -1 stands for both no query and no answer yet, so one test below covers the two cases.
    const int32_t total = c->queries[1].index >= 0 ? rl_query_result(r, c->queries[1]) : -1;
    // Both answers must be there, because the share is meaningful only for two counts of the same
    // pair. Freeing them here lets passes 1 and 2 start a new pair in the same frame.
    if (visible >= 0 && total >= 0) {
      rl_particle_corona_update_visibility(c, uint32_t(visible), uint32_t(total));
      for (rl_query_handle& q : c->queries) {
        rl_query_free(r, q);
        q = rl_query_handle{};
      }
    }
    // Drawn with the visibility known so far, without a depth test; the share of the corona that
    // is covered dims the whole quad rather than cutting it.
    corona_quad(c, c->size, c->colour[3] * c->intensity * c->visibility, "Base", PARTICLE_RENDER_NO_DEPTH);
    return;
  }
  if (pass != 1 && pass != 2) return;
  // While a complete pair is waiting, neither half is restarted. After a fresh pass 1 the second
  // slot is still empty, so this test lets pass 2 start its partner.
  if (pending(r, c->queries[0]) && pending(r, c->queries[1])) return;
  rl_query_handle& q = c->queries[pass - 1];
  if (q.index >= 0) rl_query_free(r, q);
  q = rl_query_begin(r);
  // When no query can be had, nothing is drawn, and the slot keeps its negative index, which the
  // other passes read as empty.
  if (q.index < 0) return;
  // Pass 1 counts samples with the depth test and pass 2 without it, over the same small square,
  // so the share does not depend on the corona's own size.
  corona_quad(c, CORONA_QUERY_SIZE, 0.0f, "Visibility", pass == 2 ? PARTICLE_RENDER_NO_DEPTH : 0);
  rl_query_end(r, q);
}

int32_t rl_particle_draw_system(const particle_system_record* system, const rl_camera* camera, int32_t draw_flag) {
  rl_particle_renderer* pr = rl_particle_renderer::instance();
  particle_draw_view view;
  if (camera != nullptr) {
    view.transform.orientation = camera->transform.orientation;
    view.transform.position = camera->transform.position;
  }
  const particle_colour_record record;
  const float factor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // Set just around this one draw and then cleared, so a direct call of the instance draw never
  // looks like distortion.
  g_draw_flag = draw_flag;
  const int32_t built = rl_particle_renderer_draw_instance(pr, view, system, record, false, factor);
  g_draw_flag = 0;
  return built;
}

int32_t rl_particle_systems_drawn() { return g_systems_drawn; }

void rl_particle_set_soft_dots(bool soft) { g_soft_dots = soft; }

// ---- shaders and targets ----

bool rl_particle_renderer_find_shaders(rl_particle_renderer* pr) {
  // A negative downsample index also serves as the mark that the lookup has not succeeded, so the
  // prepare step and the pass chain try again while it is negative. Each pass tests its own
  // shader, so a missing one skips that pass and not the others.
  pr->downsample_shader = rl_shader_find("rl_particle_downsample_depth_pc");
  pr->composite_shader = rl_shader_find("rl_particle_composite_low_res");
  pr->brightpass_shader = rl_shader_find("rl_particle_brightpass");
  pr->sampling_offsets = rl_post_find_param(pr->downsample_shader, "Sampling_offsets");
  pr->z_min_and_range = rl_post_find_param(pr->downsample_shader, "Z_min_and_range");
  pr->depth_sampler = rl_post_find_sampler(pr->downsample_shader, "depth_sampler");
  pr->backbuffer_sampler = rl_post_find_sampler(pr->composite_shader, "backbuffer_sampler");
  pr->base_sampler = rl_post_find_sampler(pr->brightpass_shader, "base_sampler");
  pr->brightpass_offsets = rl_post_find_param(pr->brightpass_shader, "Sampling_offsets");
  if (pr->downsample_shader < 0 || pr->composite_shader < 0 || pr->brightpass_shader < 0)
    return msg_set("The particle pass shaders are missing from the shader library."), false;
  return true;
}

bool rl_particle_targets_create(rl_particle_renderer* pr, uint32_t w, uint32_t h) {
  rl_device* device = rl_context_device();
  if (pr == nullptr || device == nullptr || w == 0 || h == 0) {
    msg_set("no particle renderer, no device or an empty size");
    return false;
  }
  // Called every frame by the prepare step, so an unchanged size must cost nothing.
  if (pr->half_colour.view.view != 0 && pr->half_size[0] == w && pr->half_size[1] == h) return true;
  rl_particle_targets_release(pr);
  pr->half_size[0] = w;
  pr->half_size[1] = h;
  pr->quarter_size[0] = std::max(w / 2, 1u);
  pr->quarter_size[1] = std::max(h / 2, 1u);
  // Set before the targets are made and left set on failure, so the step after a device reset
  // tries again.
  pr->targets_wanted = true;
  // All or nothing: if the second target fails, the first is released too, and a later call starts
  // afresh.
  if (!rl_post_target_create(&pr->half_colour, w, h, 22) || !rl_post_target_create(&pr->half_depth, w, h, 27)) {
    rl_particle_targets_release(pr);
    return false;
  }
  pr->half_depth_stencil = device->create_depth_stencil_target(w, h, 0);
  return true;
}

void rl_particle_targets_release(rl_particle_renderer* pr) {
  rl_device* device = rl_context_device();
  if (pr == nullptr || device == nullptr) return;
  rl_post_target_release(&pr->half_colour);
  rl_post_target_release(&pr->half_depth);
  if (pr->half_depth_stencil.view != 0 || pr->half_depth_stencil.texture != 0)
    rl_device_release_depth_stencil_view(device, pr->half_depth_stencil);
  // Emptying the handle keeps a second release from freeing the same view. The sizes are left
  // alone, because the reset road reads them to make the targets again.
  pr->half_depth_stencil = rl_depth_target{};
}

void rl_particle_renderer_shutdown() {
  rl_particle_renderer* pr = rl_particle_renderer::instance();
  if (pr == nullptr) return;
  // The targets are reached through the renderer, so they go first.
  rl_particle_targets_release(pr);
  pr->release();
}

namespace {

// The reset road: the targets go before the reset and come back after it at their size.
[[maybe_unused]] const bool RESET_HOOKS = [] {
  rl_reset_hooks& reset = rl_reset_hooks_get();
  reset.release_particle_targets = [] { rl_particle_targets_release(rl_particle_renderer::instance()); };
  reset.create_particle_targets = [] {
    rl_particle_renderer* pr = rl_particle_renderer::instance();
    // Targets that were never asked for are not made by a reset.
    if (pr == nullptr || !pr->targets_wanted) return;
    const uint32_t w = pr->half_size[0], h = pr->half_size[1];
    // The size is copied out and then zeroed, so that the "same size already made" test cannot
    // skip the creation.
    pr->half_size[0] = pr->half_size[1] = 0;
    if (!rl_particle_targets_create(pr, w, h)) debug_printf("particle targets: %s\n", thread_scratch_text());
  };
  return true;
}();

}  // namespace

// ---- the scene renderer's particle steps ----

namespace {

// What the last glow step wrote, for the accessors at the end. Prepare clears these three, so a
// frame whose glow step returns early reports nothing written; `g_glow_over_scene` keeps its last
// value.
bool g_brightpass_written = false;
bool g_distortion_written = false;
bool g_glow_written = false;
bool g_glow_over_scene = true;

rl_texture_handle texture_of(rl_scene_renderer* r, rl_scene_target target) {
  return rl_render_target_device_texture(&r->targets[target]);
}

// Step 20: the particle renderer prepares its frame: made when missing, its lists emptied for the
// visible particle groups that the translucent lists file next, its shaders found, its half-size
// targets at the scene renderer's half size.
void particles_prepare(rl_scene_renderer* r, rl_scene_frame&) {
  g_brightpass_written = g_distortion_written = g_glow_written = false;
  rl_particle_renderer* pr = rl_particle_renderer::get();
  if (pr == nullptr) return;
  // Must happen before the visible groups are drawn, since they add their systems to these lists;
  // clearing any later would drop them.
  rl_particle_renderer_clear_lists(pr);
  if (pr->downsample_shader < 0) rl_particle_renderer_find_shaders(pr);
  // Tried again every frame: a failure is said once.
  if (pr->render_mode == PARTICLE_MODE_HALF_RES && !rl_particle_targets_create(pr, r->half_size[0], r->half_size[1]))
    say_once("particle targets", "particle targets: %ux%u not made: %s\n", r->half_size[0], r->half_size[1],
             thread_scratch_text());
}

// Step 21: the particle passes into the scene colour target (first) and the full colour target
// (second), the bright pass into the quarter glow target, the distortion list into the
// distortion target.
void particles_glow(rl_scene_renderer* r, rl_scene_frame& frame) {
  // Without the post chain there is no compositor for the passes, and the written flags stay false
  // from the prepare step.
  if (r->post == nullptr || r->post->post == nullptr) return;
  rl_particle_pass_inputs in;
  in.camera = frame.camera;
  in.depth_texture = texture_of(r, RL_TARGET_LINEAR_DEPTH);
  in.textures[0] = texture_of(r, RL_TARGET_LINEAR_DEPTH);
  in.textures[1] = texture_of(r, RL_TARGET_SCREEN_SHADOW_MASK);
  // Both the setting and the target are required; otherwise the first target is used with the
  // ordinary full-size depth.
  const bool multisampled = r->settings.multisample_level != 0 && r->depth_multisampled.view != 0;
  in.first.view = r->targets[RL_TARGET_SCENE_COLOUR].colour_view;
  in.first.depth = multisampled ? r->depth_multisampled : r->depth_full;
  in.first.width = r->full_size[0];
  in.first.height = r->full_size[1];
  in.second.view = r->targets[RL_TARGET_FULL_COLOUR].colour_view;
  in.second.depth = r->depth_full;  // the depth pre-pass's depth: the particles stay behind what stands
  in.second.width = r->full_size[0];
  in.second.height = r->full_size[1];
  in.brightpass.target = r->targets[RL_TARGET_QUARTER_GLOW].colour_view;
  in.brightpass.width = r->quarter_size[0];
  in.brightpass.height = r->quarter_size[1];
  in.brightpass.enabled = r->settings.switches[RL_SWITCH_OUTLINES] && in.brightpass.target.view != 0;
  in.distortion.target = r->targets[RL_TARGET_DISTORTION].colour_view;
  in.distortion.width = r->distortion_size[0];
  in.distortion.height = r->distortion_size[1];
  // The distortion target is drawn (and the post chain's distortion stage run) only for a frame
  // with distortion particles: without them it would hold no offset and the stage would copy the
  // image as it is. The scene's image (resolved from the multisampled target) is made for them then.
  const rl_particle_renderer* drawn = rl_particle_renderer::instance();
  // Read here, after the groups have filed their systems, so the count is that of this frame.
  const bool distorting = drawn != nullptr && drawn->lists[PARTICLE_LIST_DISTORTION].count > 0;
  in.distortion.enabled = r->settings.switches[RL_SWITCH_DISTORTION] && in.distortion.target.view != 0 && distorting;
  in.distortion.textures[0] = in.textures[0];
  if (distorting) in.distortion.textures[1] = texture_of(r, RL_TARGET_SCENE_COLOUR);
  // The first target's texture is read after the particles are drawn into it (resolved then).
  r->targets[RL_TARGET_SCENE_COLOUR].flags |= RL_TARGET_UNRESOLVED;
  // Passed as a render target, not as a texture, so that the copy asks for its texture after the
  // particles have been drawn.
  in.first.source = &r->targets[RL_TARGET_SCENE_COLOUR];
  in.second.texture = texture_of(r, RL_TARGET_FULL_COLOUR);
  // The copy into the second target resolved the first after the last draw into it (and without
  // the copy nothing drew into it): the flag set above says whether it is still unresolved.
  rl_particle_render_passes(r->post->post, in);
  // These follow the switches handed to the passes, not the outcome of each pass.
  g_brightpass_written = in.brightpass.enabled;
  g_distortion_written = in.distortion.enabled;
  g_glow_written = in.second.view.view != 0;
  const rl_particle_renderer* pr = rl_particle_renderer::instance();
  // False when everything went into a cleared second target, which then holds particles alone and
  // no copy of the scene.
  g_glow_over_scene = pr == nullptr || pr->render_mode != PARTICLE_MODE_SECOND_ONLY;
}

// The reset road's quality and size steps belong to the scene renderer too; the particle
// renderer's part runs after its own, chained when the renderer starts.
void (*g_scene_apply_quality)(const rl_quality_settings&) = nullptr;
// The hooks found in place at start-up. The replacements below call them first, so the scene
// renderer's own step still runs.
void (*g_scene_resize)(uint32_t, uint32_t) = nullptr;

void apply_quality(const rl_quality_settings& applied) {
  if (g_scene_apply_quality != nullptr) g_scene_apply_quality(applied);
  if (rl_particle_renderer* pr = rl_particle_renderer::get())
    rl_particle_renderer_apply_quality(pr, applied.particle_quality);
}

void resize(uint32_t width, uint32_t height) {
  if (g_scene_resize != nullptr) g_scene_resize(width, height);
  // Looks for an existing renderer and does not make one for a resize; the quality step above does
  // make it when missing.
  if (rl_particle_renderer* pr = rl_particle_renderer::instance()) rl_particle_renderer_resize(pr, width, height);
}

// Start-up: the particle renderer made when missing, with the requested quality and the device's
// size.
bool start_particle_renderer() {
  rl_particle_renderer* pr = rl_particle_renderer::get();
  if (pr == nullptr) return false;
  rl_reset_hooks& reset = rl_reset_hooks_get();
  // Guards against a second start: without it the saved hook would be `apply_quality` itself, and
  // the call would recurse without end. The resize hook has the same guard.
  if (reset.apply_quality != apply_quality) {
    g_scene_apply_quality = reset.apply_quality;
    reset.apply_quality = apply_quality;
  }
  if (reset.resize != resize) {
    g_scene_resize = reset.resize;
    reset.resize = resize;
  }
  if (rl_renderer* r = renderer()) {
    // The hooks only hear of later changes, so the settings already in force are applied here by
    // hand.
    rl_particle_renderer_apply_quality(pr, r->requested.particle_quality);
    if (r->main_device != nullptr) rl_particle_renderer_resize(pr, r->main_device->width(), r->main_device->height());
  }
  return true;
}

// Runs during static initialisation and merely stores function pointers; the particle renderer
// itself is made when the factory reaches its start step.
[[maybe_unused]] const bool SCENE_HOOKS = [] {
  rl_scene_renderer_hooks& hooks = rl_scene_renderer_hooks_get();
  hooks.particles_prepare = particles_prepare;
  hooks.particles_glow = particles_glow;
  rl_factory_step_get(RL_STEP_PARTICLE_RENDERER).start = start_particle_renderer;
  return true;
}();

}  // namespace

bool rl_particle_passes_brightpass_written() { return g_brightpass_written; }
bool rl_particle_passes_distortion_written() { return g_distortion_written; }
bool rl_particle_passes_glow_written() { return g_glow_written; }
bool rl_particle_passes_glow_over_scene() { return g_glow_over_scene; }
