#pragma once
// The particle passes of a frame, after the translucent lists: at half resolution against a
// downsampled depth buffer (composited back), into the scene's full-size colour target (the
// first target) and into a second target, the distortion particles into the distortion target,
// and a bright pass of the second target that feeds the HDR bloom. The particle renderer's
// render mode chooses which of its lists A to D go where:
//
//   mode | half size | first target | second target
//   0    | A         | B, C         | D           (A composited onto the first)
//   1    |           | B, C, A      | D
//   2    |           | A            | B, C, D
//   3    |           | (skipped)    | cleared to black, then B, C, A, D
//
// In modes 0 to 2 the second target starts as a copy of the first. Also here: the particle
// renderer's per-system draw, its half-size targets (released and re-made around a device reset)
// and the scene renderer's particle steps.

#include <cstdint>

#include "render/post/compositor.h"
#include "render/scene/particle_renderer.h"

class rl_camera;
struct rl_render_target;

struct rl_particle_target_record {
  rl_color_target view;
  rl_depth_target depth;  // bound with the target when given (depth test of the particles)
  rl_texture_handle texture;
  // When given, the texture is taken from this target when it is read (resolved then).
  rl_render_target* source = nullptr;
  uint32_t width = 0, height = 0;
};

struct rl_particle_brightpass_record {
  rl_color_target target;
  uint32_t width = 0, height = 0;
  bool enabled = false;
};

struct rl_particle_distortion_record {
  rl_color_target target;
  rl_depth_target depth;
  uint32_t width = 0, height = 0;
  bool enabled = false;
  rl_texture_handle textures[2];
  // The extra draw run after the distortion list (-1: none).
  int32_t extra_draw = -1;
  void (*extra)(int32_t which) = nullptr;
};

struct rl_particle_pass_inputs {
  rl_camera* camera = nullptr;
  rl_texture_handle depth_texture;  // the scene's depth, downsampled for the half-size pass
  rl_texture_handle textures[2];    // samplers 1 and 2 of the particle draws
  rl_particle_target_record first;
  rl_particle_target_record second;
  rl_particle_brightpass_record brightpass;
  rl_particle_distortion_record distortion;
};

// ---- the trace of the last run (tests and debugging) ----
enum rl_particle_part : uint8_t {
  RL_PARTICLE_DOWNSAMPLE_DEPTH,
  RL_PARTICLE_DRAW_HALF_RES,
  RL_PARTICLE_DRAW_FIRST,
  RL_PARTICLE_DRAW_DISTORTION,
  RL_PARTICLE_COMPOSITE_HALF_RES,
  RL_PARTICLE_COPY_FIRST,
  RL_PARTICLE_DRAW_SECOND,
  RL_PARTICLE_BRIGHTPASS,
};
struct rl_particle_trace_step {
  rl_particle_part part;
  uint64_t target = 0;   // the colour view drawn into
  char lists[6] = {};    // the lists drawn, in order ("BCA"; "X" the distortion list)
  bool cleared = false;  // the target was cleared first
};
constexpr int32_t RL_PARTICLE_TRACE_CAPACITY = 12;
struct rl_particle_trace {
  rl_particle_trace_step steps[RL_PARTICLE_TRACE_CAPACITY];
  int32_t count = 0;
};
const rl_particle_trace& rl_particle_last_trace();

// The whole sequence (render thread). The caller's targets, viewport, state word, tint and
// camera are as they were afterwards.
void rl_particle_render_passes(rl_compositor* post, const rl_particle_pass_inputs& in);

// The parts, each usable alone.
void rl_particle_downsample_depth(rl_compositor* post, const rl_texture_handle& depth, const rl_post_target* half_depth,
                                  const rl_depth_target& depth_stencil, uint32_t width, uint32_t height);
void rl_particle_set_pass_constants(const rl_camera* camera, uint32_t width, uint32_t height);
void rl_particle_composite_half_res(rl_compositor* post, const rl_particle_target_record& first);
void rl_particle_copy_first(rl_compositor* post, const rl_particle_target_record& first,
                            const rl_particle_target_record& second);
void rl_particle_brightpass(rl_compositor* post, const rl_texture_handle& source, const rl_color_target& target,
                            uint32_t width, uint32_t height);

// The particle material a render type's vertices are drawn with (its vertex format's shader);
// null for a type that builds no vertices. An emitter naming its own shader must name this one.
const char* rl_particle_material_name(int32_t type, bool live);
// The particle renderer's per-system draw: builds the system's vertices for its render type and
// draws them with the type's particle material. `draw_flag` 1 is the distortion draw. Answers the
// vertices drawn (0: nothing to draw), or -1 when the system could not be built.
int32_t rl_particle_draw_system(const particle_system_record* system, const rl_camera* camera, int32_t draw_flag);
// The particle shader's output switch (pixel register 23 x): under the premultiplied state, 1
// alpha-blended or 0 additive as the template asks; 2, the colour as it is, under the blend states
// of render flag bits 1 and 2, which weight it by its alpha themselves (so the alpha counts once).
float rl_particle_output_switch(uint32_t render_flags, int32_t template_blend);
// Systems drawn since start-up (tests).
int32_t rl_particle_systems_drawn();
// Quads drawn as soft round dots (the default) or as solid squares.
void rl_particle_set_soft_dots(bool soft);

// The shaders and parameters looked up in the library; false when one is missing.
bool rl_particle_renderer_find_shaders(rl_particle_renderer* renderer);
// The half-size colour and depth targets and depth-stencil at that size (made again when the size
// changed); false with a reason when the device refuses one.
bool rl_particle_targets_create(rl_particle_renderer* renderer, uint32_t half_width, uint32_t half_height);
void rl_particle_targets_release(rl_particle_renderer* renderer);
// The render world's shut-down: the targets, then the particle renderer itself.
void rl_particle_renderer_shutdown();

// Whether the last frame's particle steps wrote the bright pass (the HDR bloom then reads the
// quarter glow target) and the distortion target (the post chain then keeps it).
bool rl_particle_passes_brightpass_written();
bool rl_particle_passes_distortion_written();
// Whether they wrote the second target (the scene with the glow list's particles over it, read by
// the HDR composite).
bool rl_particle_passes_glow_written();
// Whether that target started as a copy of the first (every mode but 3).
bool rl_particle_passes_glow_over_scene();

// The render modes' lists: which lists go into the half-size pass, the first and the second
// target ("" none), in drawing order.
struct rl_particle_mode_lists {
  const char* half;
  const char* first;
  const char* second;
};
rl_particle_mode_lists rl_particle_lists_of_mode(int32_t mode);
