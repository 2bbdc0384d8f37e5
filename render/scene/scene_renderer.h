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

#include <atomic>
#include <cstdint>

#include "render/resources/render_target.h"
#include "render/shadows/shadow_params.h"

class rl_batched_pass;
class rl_camera;
class rl_renderable_instance;
class rl_scene;
class rl_scene_entity;
struct hdr_settings;
struct rl_scene_post;

constexpr int RL_SCENE_SWITCH_COUNT = 7;
// Switch 0 is not read.
constexpr int RL_SWITCH_OUTLINES = 1, RL_SWITCH_MOTION_BLUR = 2, RL_SWITCH_DEPTH_OF_FIELD = 3, RL_SWITCH_DISTORTION = 4,
              RL_SWITCH_AMBIENT_OCCLUSION = 5, RL_SWITCH_SUN_SHAFTS = 6;

struct rl_scene_renderer_settings {
  int32_t shadow_quality = 2;  // 0 none, 1..3
  int32_t multisample_level = 1;
  int32_t quality_level = 0;
  bool switches[RL_SCENE_SWITCH_COUNT] = {true, true, true, true, true, true, true};
};

// The frame's targets, in the order they are made.
enum rl_scene_target : int32_t {
  RL_TARGET_SCENE_COLOUR,
  RL_TARGET_LINEAR_DEPTH,
  RL_TARGET_FULL_COLOUR,
  RL_TARGET_HALF_COLOUR,
  RL_TARGET_HALF_DEPTH,
  RL_TARGET_QUARTER_GLOW,
  RL_TARGET_QUARTER_OUTLINE,
  RL_TARGET_LUMINANCE,
  RL_TARGET_DISTORTION,
  RL_TARGET_POST_A,
  RL_TARGET_POST_B,
  RL_TARGET_POST_QUARTER_A,
  RL_TARGET_POST_QUARTER_B,
  RL_TARGET_SCREEN_SHADOW_MASK,
  RL_TARGET_SHADOW_MAP,
  RL_TARGET_SUN_SHAFT_MASK,
  RL_TARGET_AMBIENT_OCCLUSION,
  RL_TARGET_AMBIENT_OCCLUSION_WORK,
  RL_TARGET_COUNT
};

// Mode bits (set by the pause and front-end screens).
constexpr uint32_t RL_MODE_CAPTURE = 0x1;  // capture the next finished frame and freeze it
constexpr uint32_t RL_MODE_FROZEN = 0x2;   // draw only the captured image
constexpr uint32_t RL_MODE_KEEP = 0x4;     // keep a copy of the scene image across a device reset

// List kinds: 0 (taken as 1) and 1, 2 the main list; 3 the first extra list; 4 the second; 5 the
// opaque pass's draw state.
constexpr int32_t RL_LIST_KIND_MAIN = 1, RL_LIST_KIND_FIRST_EXTRA = 3, RL_LIST_KIND_SECOND_EXTRA = 4,
                  RL_LIST_KIND_OPAQUE = 5;

constexpr int32_t RL_MAIN_LIST_CAPACITY = 9216;
constexpr int32_t RL_EXTRA_LIST_CAPACITY = 200;
constexpr int32_t RL_OUTLINE_LIST_CAPACITY = 50;
constexpr int32_t RL_SHADOW_LIST_CAPACITY = 100;
constexpr int32_t RL_ENTRY_BUFFER_CAPACITY = 1024;
constexpr int32_t RL_IMAGE_COPY_CAPACITY = 16;
constexpr int32_t RL_SECOND_LIST_CAPACITY = 100;
constexpr int32_t RL_BATCH_EXTRAS_CAPACITY = 4096;
constexpr int32_t RL_VISIBLE_LIST_DEFAULT = 10000;
constexpr int32_t RL_OUTLINE_COLOUR_COUNT = 32;

// Render flag bits read by the lists.
constexpr uint16_t RL_RENDER_OVERLAY_STATE = 0x200;  // bit 9: the overlay variant of the draw state
constexpr uint16_t RL_RENDER_OUTLINE_ONLY = 0x400;   // bit 10: held back for the overlay pass
constexpr uint16_t RL_ENTITY_CASTS_SHADOW = 0x200;   // entity flag bit 9: also on the shadow list

// What an instance hands the renderer for each individual draw.
struct rl_draw_entry {
  int32_t argument = 0;
  float depth = 0.0f;
  uint8_t fade = 0;
};
struct rl_draw_entry_buffer {
  rl_draw_entry* entries = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};
// Appends an entry; false when the buffer is full.
bool rl_draw_entry_add(rl_draw_entry_buffer* buffer, int32_t argument, float depth, bool fade);

struct rl_draw_item {
  rl_renderable_instance* instance = nullptr;
  int32_t kind = 0;
  int32_t argument = 0;
  int32_t sort_key = 0;
  float depth = 0.0f;
  int32_t zero = 0;
  int32_t minus_one = -1;
  uint8_t fade = 0;
};

struct rl_draw_list {
  rl_draw_item* items = nullptr;
  int32_t capacity = 0;
  std::atomic<int32_t> count{0};
  // The items actually written (count may run past the capacity while items are dropped).
  int32_t size() const;
};

struct rl_image_copy {
  rl_render_target* source = nullptr;
  rl_texture_handle destination;
  uint32_t width = 0;
  uint32_t height = 0;
};

// An entity list of the frame (visible list, second visibility list, shadow list).
struct rl_entity_list {
  rl_scene_entity** entities = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  bool owned = false;
};

// The steps of a frame, recorded in the frame trace in the order they ran.
enum rl_frame_step : uint8_t {
  RL_FRAME_CULL,
  RL_FRAME_BUILD_LISTS,
  RL_FRAME_DEPTH_PREPASS,
  RL_FRAME_SHADOWS,
  RL_FRAME_AMBIENT_OCCLUSION,
  RL_FRAME_OPAQUE,
  RL_FRAME_SKY,
  RL_FRAME_TERRAIN_SECOND_PASS,
  RL_FRAME_SUN_SHAFT_MASK,
  RL_FRAME_FIRST_EXTRA_LIST,
  RL_FRAME_MAIN_LIST,
  RL_FRAME_SECOND_EXTRA_LIST,
  RL_FRAME_GLOW_AND_OUTLINES,
  RL_FRAME_HDR_PREPARE,
  RL_FRAME_COMPOSITE,
  RL_FRAME_DEPTH_OF_FIELD,
  RL_FRAME_DISTORTION,
  RL_FRAME_MOTION_BLUR,
  RL_FRAME_OVERLAY,
  RL_FRAME_CAPTURE,
  RL_FRAME_FROZEN_IMAGE,
  RL_FRAME_STEP_COUNT
};
static_assert(RL_FRAME_STEP_COUNT <= 32, "the steps-run word has a bit per step");
const char* rl_frame_step_name(rl_frame_step step);
constexpr int32_t RL_FRAME_TRACE_CAPACITY = 48;

class rl_scene_renderer;

// What the frame hands its passes.
struct rl_scene_frame {
  rl_scene* scene = nullptr;
  rl_camera* camera = nullptr;
  rl_scene_entity* light = nullptr;
  const hdr_settings* hdr = nullptr;
  const float* colour_correction = nullptr;
  rl_color_target output;  // the device's saved target, or post A while a capture is pending
  rl_depth_target output_depth;
  rl_rect saved_viewport;
  float saved_depth_min = 0.0f, saved_depth_max = 1.0f;
  bool sun_in_front = false;
  bool d3d10 = true;
  rl_shadow_params shadow;  // the frame's shadow record (step 11), read by the shared inputs
};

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
};
rl_scene_renderer_hooks& rl_scene_renderer_hooks_get();

class alignas(16) rl_scene_renderer final : public rl_base_object {
 public:
  // Counts it live; frees its lists, targets and textures when released.
  void release() override;
  // Visible list (capacity from the renderer setting) and second list, settings, sizes, targets.
  // False with a reason when a list cannot be had.
  bool init(uint32_t width, uint32_t height, const rl_scene_renderer_settings& new_settings);
  // One frame (render thread).
  void render(rl_scene* scene, rl_camera* camera, const hdr_settings* hdr, const float* colour_correction);

  // The compositors and post effects (render/scene/scene_renderer_post.h), made by `init`.
  rl_scene_post* post = nullptr;
  uint32_t mode_flags = 0;
  rl_scene* scene = nullptr;
  rl_entity_list visible;
  rl_entity_list second;
  rl_draw_entry_buffer entry_buffer;
  rl_entity_list shadow_list;
  uint32_t full_size[2] = {0, 0};
  uint32_t half_size[2] = {0, 0};
  uint32_t quarter_size[2] = {0, 0};
  uint32_t distortion_size[2] = {0, 0};
  rl_render_target targets[RL_TARGET_COUNT];
  rl_depth_target depth_full;
  rl_depth_target depth_half;
  rl_depth_target depth_multisampled;
  rl_scene_renderer_settings settings;
  rl_draw_list main_list;
  rl_draw_list first_extra;
  rl_draw_list second_extra;
  // Scratch of the main list's sort, made with the lists so that a frame allocates nothing.
  rl_draw_item* sort_copy = nullptr;
  rl_draw_item** sort_order = nullptr;
  rl_renderable_instance* outline_list[RL_OUTLINE_LIST_CAPACITY] = {};
  int32_t outline_count = 0;
  rl_image_copy image_copies[RL_IMAGE_COPY_CAPACITY];
  int32_t image_copy_count = 0;
  rl_texture_handle restore_texture;
  rl_texture_handle frozen_texture;
  int32_t blit_shader = -1;
  uint32_t main_view_bit = 1;  // the visibility manager's main view
  // The frame's batched pass: taken before culling, released at the end of the frame.
  rl_batched_pass* batched_pass = nullptr;
  bool targets_live = false;
  bool restore_pending = false;  // copies to draw back at the start of the next frame

  // The steps the last frame ran, in order.
  rl_frame_step trace[RL_FRAME_TRACE_CAPACITY] = {};
  int32_t trace_count = 0;
  // The CPU time of each step of the last frame in performance-counter ticks (the work up to the
  // next noted step counts to a step), and of the whole frame.
  int64_t step_ticks[RL_FRAME_STEP_COUNT] = {};
  int64_t frame_ticks = 0;
  int64_t step_mark = 0;
  // Every step any frame ran (bit 1 << step), kept for the renderer's life.
  uint32_t steps_run = 0;

  rl_scene_renderer();
  ~rl_scene_renderer() override;
};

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

// The scene renderer of the render world's scene (null before it exists).
rl_scene_renderer* rl_scene_renderer_of(rl_scene* scene);
// The batched pass of the frame the scene's renderer is drawing (null between frames), where the
// visible instances reserve their batched draws.
rl_batched_pass* rl_scene_renderer_batched_pass(rl_scene* scene);
