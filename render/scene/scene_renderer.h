#pragma once
// `rl_scene_renderer`: draws one frame of the scene. It owns the frame's render targets, the
// per-frame draw lists and the settings that switch the optional passes, and runs the frame's
// steps in a fixed order: culling, list building, depth pre-pass, shadows, ambient occlusion, the
// opaque pass, the sky, the sun-shaft mask, the sorted translucent lists, glow and outlines, the
// high-dynamic-range composite with the post chain, and the HUD overlay pass. The scene holds one,
// made at the scene's set-up; the device-reset road releases and re-creates its targets.
//
// The passes of systems built elsewhere (visibility, batched pass, terrain, shadows, sky,
// particles, compositors, post effects) are hooks called at their place in the frame; each is
// null until its system installs it, and the frame then skips the step, except culling and the
// composite, whose stand-ins below keep the frame drawing. Batchable instances are drawn through
// the frame's batched pass.

#include <cstdint>

#include "render/scene/scene_renderer_state.h"

const char* rl_frame_step_name(rl_frame_step step);

// The passes of other systems, each null until its system installs it.
struct rl_scene_renderer_hooks {
  // Step 6, before culling: hands the visibility manager the shadow views' caster volumes of the
  // frame.
  void (*shadow_views)(rl_scene_renderer* renderer, rl_scene_frame& frame);
  // Step 6: fills the visible list (and the second list) and sets the entities' layer masks; null
  // runs the scene's visibility manager.
  void (*cull)(rl_scene_renderer* renderer, rl_scene_frame& frame);
  // The terrain renderer's frame steps (begin, cull, draw of a kind, the two advanced passes).
  void (*terrain_begin)(rl_scene_renderer* renderer, rl_scene_frame& frame);
  void (*terrain_cull)(rl_scene_renderer* renderer, rl_scene_frame& frame);
  // `without_d3d10`: the opaque pass's flag for a device without the Direct3D 10 features.
  void (*terrain_draw)(rl_scene_renderer* renderer, rl_scene_frame& frame, int32_t kind, bool without_d3d10);
  void (*terrain_advanced)(rl_scene_renderer* renderer, rl_scene_frame& frame, int32_t slot);
  // Step 11.
  void (*shadows)(rl_scene_renderer* renderer, rl_scene_frame& frame);
  // Step 12: computes the ambient occlusion target; null leaves it white.
  void (*ambient_occlusion)(rl_scene_renderer* renderer, rl_scene_frame& frame);
  // Step 16: the scene's sky at the far plane (stencil marked when the sun is in front).
  void (*sky)(rl_scene_renderer* renderer, rl_scene_frame& frame, bool mark_stencil);
  // Step 19.
  void (*sun_shaft_mask)(rl_scene_renderer* renderer, rl_scene_frame& frame);
  // The particle renderer's frame preparation (step 20) and glow (step 21).
  void (*particles_prepare)(rl_scene_renderer* renderer, rl_scene_frame& frame);
  void (*particles_glow)(rl_scene_renderer* renderer, rl_scene_frame& frame);
  // Step 21: the outline compositor's mask.
  void (*outline_mask)(rl_scene_renderer* renderer, rl_scene_frame& frame);
  // Step 21: the HDR compositor's luminance of the frame.
  void (*hdr_prepare)(rl_scene_renderer* renderer, rl_scene_frame& frame);
  // Step 22: the tone-mapped image into `target` (null copies the scene colour target with
  // "rl_blit").
  void (*hdr_composite)(rl_scene_renderer* renderer, rl_scene_frame& frame, const rl_color_target& target);
  // Step 22: one post stage (RL_FRAME_DEPTH_OF_FIELD, _DISTORTION, _MOTION_BLUR) from a texture
  // into a target; the quarter-size downsample and blur come first.
  void (*post_downsample)(rl_scene_renderer* renderer, rl_scene_frame& frame);
  void (*post_stage)(rl_scene_renderer* renderer, rl_scene_frame& frame, rl_frame_step stage,
                     const rl_texture_handle& source, const rl_color_target& target);
  // Step 22: false when a switched-on post stage would leave the image as it is this frame (no
  // distortion particle drawn, a camera that did not move): the chain then leaves it out. Null
  // runs every switched-on stage.
  bool (*post_stage_has_work)(rl_scene_renderer* renderer, rl_scene_frame& frame, rl_frame_step stage);
};
rl_scene_renderer_hooks& rl_scene_renderer_hooks_get();

// Allocates (16-byte aligned) and constructs; null when out of memory. Live and peak counts kept.
rl_scene_renderer* rl_scene_renderer_new();
// A step's CPU milliseconds in the last frame (0 for a step it did not run).
double rl_scene_renderer_step_ms(const rl_scene_renderer* renderer, rl_frame_step step);
// Called on the render thread as each step of a frame begins, when set (timing traces); null by
// default.
using rl_frame_step_observer = void (*)(rl_frame_step step);
void rl_scene_renderer_set_step_observer(rl_frame_step_observer observer);
int32_t rl_scene_renderer_live_count();
// The visible list's capacity for renderers made from now on (12000 after the render world's start).
void rl_scene_renderer_set_visible_capacity(int32_t capacity);

void rl_scene_renderer_set_settings(rl_scene_renderer* renderer, const rl_scene_renderer_settings& settings);
void rl_scene_renderer_resize(rl_scene_renderer* renderer, uint32_t width, uint32_t height);
void rl_scene_renderer_create_targets(rl_scene_renderer* renderer);
void rl_scene_renderer_release_targets(rl_scene_renderer* renderer);
// Whether the table makes the target under the renderer's settings.
bool rl_scene_renderer_target_wanted(const rl_scene_renderer* renderer, rl_scene_target target);

// Takes the next slot of the list of that kind (1 or 2 main, 3 first extra, 4 second extra; 0 is
// taken as 1); a full list drops the item. Safe from several threads.
void rl_scene_renderer_add_item(rl_scene_renderer* renderer, int32_t kind, rl_renderable_instance* instance,
                                float depth, int32_t argument, bool fade);
// True when a goes before b in the main list: back to front, near-equal depths (within 0.0001)
// by larger sort key. Not a strict ordering, so the sort that uses it is not stable.
bool rl_draw_item_compare(const rl_draw_item& a, const rl_draw_item& b);
// Sorts the main list back to front.
void rl_scene_renderer_sort_main_list(rl_scene_renderer* renderer);
// Draws a list in order (the outline-only instances go to the outline list instead).
void rl_scene_renderer_draw_items(rl_scene_renderer* renderer, rl_scene_frame& frame, rl_draw_list& list,
                                  float fade_band, bool fade_switch);
// Current camera, light, draw state of the list kind, shared inputs, identity world, camera applied.
void rl_scene_renderer_begin_pass(rl_scene_renderer* renderer, rl_scene_frame& frame, int32_t list_kind, bool fade);
// The fog, ambient, render origin and time registers from the scene's records.
void rl_scene_renderer_set_frame_constants(rl_scene_renderer* renderer, rl_scene* scene);

// Copies the target into the texture now and records it for a redraw after a device reset; a
// seventeenth copy is dropped.
void rl_scene_renderer_queue_image(rl_scene_renderer* renderer, rl_render_target* target,
                                   const rl_texture_handle& destination, uint32_t width, uint32_t height);
// After a device reset: draws every recorded copy back into its target.
void rl_scene_renderer_restore_images(rl_scene_renderer* renderer);
// The end-of-frame step: the copies are forgotten, and under mode bit 2 the scene colour target is
// recorded with the restore texture.
void rl_scene_renderer_end_frame(rl_scene_renderer* renderer);
// Freezes the frame: mode bit 1, the frozen texture made when missing, post A copied into it.
void rl_scene_renderer_capture_frame(rl_scene_renderer* renderer);
// The front end and pause screens: set or clear mode bits; clearing bit 1 releases the frozen
// texture and clearing bit 2 the restore texture.
void rl_scene_renderer_set_mode(rl_scene_renderer* renderer, uint32_t bits, bool on);

// The outline colour table (-1: no colour), filled by the effects code.
extern uint32_t rl_outline_colours[RL_OUTLINE_COLOUR_COUNT];
extern int32_t rl_outline_colour_count;
void rl_outline_colours_reset();
