/*
 * Draws a frame of a scene and owns the render targets and draw lists this needs. render() runs
 * the passes in a fixed order: culling fills the entity lists, build_lists turns them into draw
 * items, and the depth, shadow, opaque, sky, translucent, glow and post passes follow, handing
 * results on through the targets and the rl_scene_frame record. Many passes are hooks; a null hook
 * leaves its step out or selects a plain fallback. Static initialisers at file scope connect the
 * renderer to scene creation, to the device-reset steps and to the factory's start and stop.
 */
#include "render/scene/scene_renderer.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "base/hook_table.h"
#include "base/message.h"
#include "platform/os_time.h"
#include "render/core/camera.h"
#include "render/core/draw.h"
#include "render/core/frustum.h"
#include "render/core/frustum_tests.h"
#include "render/core/rl_context.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "render/resources/compound_mesh_instance.h"
#include "render/resources/deformable_mesh_instance.h"
#include "render/resources/dyn_texture.h"
#include "render/resources/light.h"
#include "render/resources/material.h"
#include "render/resources/renderable_instance.h"
#include "render/scene/batched_pass.h"
#include "render/scene/hdr_settings.h"
#include "render/scene/local_lights.h"
#include "render/scene/pointer_sort.h"
#include "render/scene/quadtree.h"
#include "render/scene/scene.h"
#include "render/scene/scene_renderer_post.h"
#include "render/scene/sky_draw.h"
#include "render/scene/visibility.h"
#include "render/scene/visibility_queries.h"
#include "services/interface_services.h"

uint32_t rl_outline_colours[RL_OUTLINE_COLOUR_COUNT];
int32_t rl_outline_colour_count = 0;

namespace {

const rl_scene_renderer_hooks DEFAULT_HOOKS{};
rl_scene_renderer_hooks g_hooks = DEFAULT_HOOKS;
int32_t g_live = 0;
int32_t g_peak = 0;
// Read by init when it allocates the visible list, so a change affects only renderers initialised
// afterwards.
int32_t g_visible_capacity = RL_VISIBLE_LIST_DEFAULT;
// The program-wide entry buffer through which instances hand in their draws.
rl_draw_entry g_entries[RL_ENTRY_BUFFER_CAPACITY];

// Indexed by rl_frame_step, so the order here has to follow that enumeration exactly.
constexpr const char* STEP_NAMES[RL_FRAME_STEP_COUNT] = {
    "cull",      "lists",          "depth prepass", "shadows",     "ambient occlusion", "opaque",  "sky",
    "terrain 2", "sun shafts",     "first extra",   "main list",   "second extra",      "glow",    "hdr prepare",
    "composite", "depth of field", "distortion",    "motion blur", "overlay",           "capture", "frozen"};

// Depths closer together than this count as equal in rl_draw_item_compare, and the sort key
// decides.
constexpr float DEPTH_EPSILON = 0.0001f;
// Distance along the view direction at which the item fade begins; the same number as the default
// far_fade_near of a scene.
constexpr float FADE_START = 65.0f;
// The depth range of the advanced terrain passes, and the far plane the sky is drawn at.
constexpr float TERRAIN_DEPTH_MAX = 0.9921875f;
// The device format of the frozen and restore textures.
constexpr uint32_t COPY_FORMAT = 23;
// The draw-state description of full-target copies (blend mode 0, no depth).
constexpr int BLIT_STATE_DESC = 0;

// The advanced terrain passes (cleared on a device without the Direct3D 10 features).
bool g_advanced_terrain = true;

// Closes the running step's timer (the last noted one) at `now`.
void close_step(rl_scene_renderer* r, int64_t now) {
  // The time since the last mark belongs to the last step in the trace: with a mark at 100 and now
  // at 140, that step gains 40 ticks. Before the first step there is nothing to charge, so the
  // time is only skipped by moving the mark.
  if (r->trace_count > 0) r->step_ticks[r->trace[r->trace_count - 1]] += now - r->step_mark;
  r->step_mark = now;
}

rl_frame_step_observer g_step_observer = nullptr;

// The running step must be closed before the new one joins the trace, because close_step charges
// whichever step is last there. Once the trace is full a step still sets its bit in steps_run, but
// its time goes to the last step that was stored.
void note_step(rl_scene_renderer* r, rl_frame_step step) {
  if (g_step_observer != nullptr) g_step_observer(step);
  close_step(r, os_performance_counter());
  r->steps_run |= 1u << step;
  if (r->trace_count < RL_FRAME_TRACE_CAPACITY) r->trace[r->trace_count++] = step;
}

// Gives null on a thread that holds no drawing context; the callers test for this and leave out
// their device work.
rl_device* device_of_thread() {
  rl_device* device = nullptr;
  return rl_context_get_device(&device) ? device : nullptr;
}

rl_renderer* renderer_instance() { return rl_renderer::instance(); }

// Targets are made and released by the thread that checks the device: the render thread's
// context, or the main thread at the hand-off while the render thread waits (the renderer's
// device then, whose back end makes resources from any thread).
rl_device* creation_device() {
  rl_device* device = device_of_thread();
  if (device == nullptr && renderer_instance() != nullptr) device = renderer_instance()->main_device;
  return device;
}

// Allocates a zeroed array and marks it as owned, which is what lets list_free free it. On failure
// the list is left as it was and the message is set.
bool list_alloc(rl_entity_list& list, int32_t capacity) {
  list.entities = static_cast<rl_scene_entity**>(std::calloc(size_t(capacity), sizeof(rl_scene_entity*)));
  if (list.entities == nullptr) return msg_set("No memory for a scene renderer list of %d.", capacity), false;
  list.capacity = capacity;
  list.count = 0;
  list.owned = true;
  return true;
}

void list_free(rl_entity_list& list) {
  if (list.owned) std::free(list.entities);
  list = rl_entity_list{};
}

// Every kind other than the two extra ones lands in the main list, kind 0 included.
rl_draw_list& list_of_kind(rl_scene_renderer* r, int32_t kind) {
  if (kind == RL_LIST_KIND_FIRST_EXTRA) return r->first_extra;
  if (kind == RL_LIST_KIND_SECOND_EXTRA) return r->second_extra;
  return r->main_list;
}

// Only the counts go back to 0; the item arrays are kept for the renderer's whole life.
void empty_lists(rl_scene_renderer* r) {
  r->main_list.count = 0;
  r->first_extra.count = 0;
  r->second_extra.count = 0;
  r->outline_count = 0;
}

// ---- the target table ----

struct target_row {
  uint32_t width, height, format, multisample;
};

// Gives size, format and sample count of each target from the current sizes and settings.
// rl_scene_renderer_create_targets reads it, so a changed setting reaches a target only when the
// targets are made again.
target_row row_of(const rl_scene_renderer* r, rl_scene_target t) {
  const uint32_t fw = r->full_size[0], fh = r->full_size[1];
  const uint32_t hw = r->half_size[0], hh = r->half_size[1];
  const uint32_t qw = r->quarter_size[0], qh = r->quarter_size[1];
  // A negative level counts as no multisampling, which also keeps the conversion to unsigned from
  // giving a huge number.
  const uint32_t ms = uint32_t(r->settings.multisample_level > 0 ? r->settings.multisample_level : 0);
  const bool ao = r->settings.switches[RL_SWITCH_AMBIENT_OCCLUSION];
  switch (t) {
    case RL_TARGET_SCENE_COLOUR: return {fw, fh, 22, ms};
    case RL_TARGET_LINEAR_DEPTH: return {fw, fh, 27, 0};
    case RL_TARGET_FULL_COLOUR: return {fw, fh, 24, 0};
    case RL_TARGET_HALF_COLOUR: return {hw, hh, 24, 0};
    case RL_TARGET_HALF_DEPTH: return {hw, hh, 27, 0};
    case RL_TARGET_QUARTER_GLOW: return {qw, qh, 22, 0};
    case RL_TARGET_QUARTER_OUTLINE: return {qw, qh, 23, 0};
    case RL_TARGET_LUMINANCE: return {1, 1, 16, 0};
    case RL_TARGET_DISTORTION: return {r->distortion_size[0], r->distortion_size[1], 8, 0};
    case RL_TARGET_POST_A:
    case RL_TARGET_POST_B: return {fw, fh, 23, 0};
    case RL_TARGET_POST_QUARTER_A:
    case RL_TARGET_POST_QUARTER_B: return {qw, qh, 23, 0};
    case RL_TARGET_SCREEN_SHADOW_MASK:
      // With shadows off the mask shrinks to one pixel instead of disappearing, so there is still
      // a texture behind the name.
      return r->settings.shadow_quality != 0 ? target_row{fw, fh, 8, 0} : target_row{1, 1, 8, 0};
    case RL_TARGET_SHADOW_MAP: {
      // Quality 1 gives a 512 square map, 2 gives 1024, and 3 or more gives 2048.
      const uint32_t side = r->settings.shadow_quality >= 3 ? 2048 : r->settings.shadow_quality == 2 ? 1024 : 512;
      return {side, side, 25, 0};
    }
    case RL_TARGET_SUN_SHAFT_MASK: return {fw, fh, 8, ms};
    case RL_TARGET_AMBIENT_OCCLUSION:
    // Must agree with the viewport that ambient_occlusion chooses from the same switch: half size
    // when it is on, one pixel when it is off.
    case RL_TARGET_AMBIENT_OCCLUSION_WORK: return ao ? target_row{hw, hh, 8, 0} : target_row{1, 1, 8, 0};
    default: return {1, 1, 8, 0};
  }
}

// Draws a full-target quad with the blit shader's plain copy (technique 3) from the texture on
// slot 0 into the bound target.
void blit_quad(rl_scene_renderer* r, const rl_texture_handle& source) {
  rl_renderer* renderer = renderer_instance();
  rl_device* device = device_of_thread();
  rl_shader_library* library = rl_shader_library::instance();
  // Without a renderer, a device or the blit shader nothing is drawn, and the bound target keeps
  // what it held.
  if (renderer == nullptr || device == nullptr || library == nullptr || r->blit_shader < 0 ||
      r->blit_shader >= library->entry_count)
    return;
  const rl_shader_library_entry& e = library->entries[r->blit_shader];
  const rl_shader* shader = e.shaders[e.type][e.variant];
  if (shader == nullptr) return;
  // A plain copy: no blending, no depth test.
  const rl_state_word word = rl_render_state_pack(RL_STATE_DESCS[BLIT_STATE_DESC]);
  rl_draw_set_state(&word, true);
  rl_device_set_texture_cached(device, 0, source);
  rl_shader_bind(3, shader);
  // Each corner is a clip position x, y, z, w followed by texture u, v. Clip y of +1 goes with v
  // of 0, so the top of the image lands at the top of the target.
  float quad[4][6] = {{-1, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 1, 0}, {-1, -1, 0, 1, 0, 1}, {1, -1, 0, 1, 1, 1}};
  rl_draw_shader_user(-1, renderer, 4, 2, 17, sizeof(quad[0]), quad, 0, nullptr, 0, nullptr);
}

void bind_target(rl_device* device, const rl_color_target& colour, const rl_depth_target& depth, uint32_t w,
                 uint32_t h) {
  // Target and viewport are set together, so that a pass does not inherit the viewport of a target
  // with another size. The depth range is not set here.
  rl_device_set_render_targets_cached(device, colour, depth);
  rl_device_set_viewport(device, {0, 0, int32_t(w), int32_t(h)});
}

void clear_bound(const float* colour, uint32_t flags) {
  // A null colour stands for transparent black, for callers that clear only depth or stencil and
  // have no colour to give.
  const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (colour == nullptr) colour = none;
  rl_renderer* renderer = renderer_instance();
  rl_device* device = device_of_thread();
  if (renderer == nullptr || device == nullptr) return;
  // Target changes wait in the pending state until they are committed. Without this the clear
  // could still act on the targets of the pass before.
  rl_device_commit_state(device);
  device->clear(colour, flags, 1.0f, 0);
}

// The shadow record's switches, fade register and texture, and the ambient occlusion target.
void bind_shared_inputs(rl_scene_renderer* r, const rl_shadow_params& shadow, rl_device* device) {
  // At most one of the two shadow paths is on. With shadow_switch and screen_mask_switch both set,
  // the map switch is 0 and the mask switch 1; with only shadow_switch set it is the reverse. With
  // shadows off both are still written as 0, so that no earlier value stays in the registers.
  const bool on = shadow.shadow_switch != 0;
  const int32_t map_switch = on && shadow.screen_mask_switch == 0 ? 1 : 0;
  const int32_t mask_switch = on && shadow.screen_mask_switch != 0 ? 1 : 0;
  device->set_vs_bool_constants(3, &map_switch, 1);
  device->set_ps_bool_constants(3, &map_switch, 1);
  device->set_vs_bool_constants(5, &mask_switch, 1);
  device->set_ps_bool_constants(5, &mask_switch, 1);
  if (on) {
    // The fade runs from split * scale up to split. A split of 100 and a scale of 0.8 give start
    // 80 and the register (80, 100, 0.05, 0.008), where 0.05 is 1 / 20. The scale must not be 1,
    // as the divisor would be 0.
    const float start = shadow.split * shadow.scale;
    const float fade[4] = {start, shadow.split, 1.0f / (shadow.split - start), 0.008f};
    device->set_ps_float_constants(4, fade, 1);
    if (mask_switch != 0) {
      rl_device_set_texture_cached(device, 15,
                                   rl_render_target_device_texture(&r->targets[RL_TARGET_SCREEN_SHADOW_MASK]));
    } else {
      // The map path: the receiver matrix on pixel registers 16..19 (rows).
      rl_device_set_texture_cached(device, 14, rl_render_target_device_texture(&r->targets[RL_TARGET_SHADOW_MAP]));
      device->set_ps_float_constants(16, shadow.matrix.m[0], 4);
    }
  }
  // Bound whether or not the effect runs; ambient_occlusion clears the target to white when it
  // does not.
  rl_device_set_texture_cached(device, 13, rl_render_target_device_texture(&r->targets[RL_TARGET_AMBIENT_OCCLUSION]));
}

// ---- culling (step 6) and the composite without the HDR compositor ----

// The visibility manager culls the scene into the frame's lists by `visibility_list`: 1 the
// visible list, 2 the second list (also its light list); the terrain's height-mesh (0),
// low-detail (3) and landmark (4) pieces go to the visible list too, where the terrain's cull
// step takes them out into its inputs.
void cull_visibility(rl_scene_renderer* r, rl_scene_frame& frame) {
  // Emptied before the early return, so that a frame without a manager or camera draws nothing
  // instead of repeating the last lists.
  r->visible.count = 0;
  r->second.count = 0;
  rl_visibility_manager* manager = rl_visibility_manager_of(frame.scene);
  if (manager == nullptr || frame.camera == nullptr) return;
  // Outputs that are not assigned below must be null, or the manager would keep filling lists
  // given to it for an earlier use.
  for (rl_entity_list*& output : manager->outputs) output = nullptr;
  manager->outputs[RL_LIST_HEIGHT_MESH] = &r->visible;
  manager->outputs[RL_LIST_INSTANCES] = &r->visible;
  manager->outputs[RL_LIST_LOW_LOD] = &r->visible;
  manager->outputs[RL_LIST_LANDMARKS] = &r->visible;
  manager->outputs[RL_LIST_LIGHTS] = &r->second;
  manager->light_list = &r->second;
  rl_visibility_set_frustums(manager, frame.camera);
  manager->compute(frame.scene, frame.camera);
  // When the main view is absent the bit keeps its earlier value. build_lists and the draw loops
  // test layer masks against it, so this has to happen before them.
  if (manager->main_view != RL_VIEW_ABSENT) r->main_view_bit = manager->views[manager->main_view].bit;
}

// Without a composite hook the scene colour is copied as it is.
void composite_copy(rl_scene_renderer* r, rl_scene_frame&, const rl_color_target& target) {
  rl_device* device = device_of_thread();
  if (device == nullptr) return;
  rl_texture_handle source = rl_render_target_device_texture(&r->targets[RL_TARGET_SCENE_COLOUR]);
  bind_target(device, target, {}, r->full_size[0], r->full_size[1]);
  blit_quad(r, source);
}

// ---- list building (step 7) ----

// The frame's batched pass, taken before culling with the camera inputs of the instances' batch
// counts; null (nothing batched this frame) when its pool or the stream pool is empty.
void take_batched_pass(rl_scene_renderer* r, rl_scene_frame& frame) {
  r->batched_pass = rl_batched_pass::create();
  if (r->batched_pass == nullptr) return;
  // The view is filled before anything is submitted, as the instances choose their batches from
  // it. Without a camera or scene the matching fields keep the values they have from creation.
  rl_batch_view& view = r->batched_pass->view;
  if (frame.camera != nullptr) {
    view.camera_position = frame.camera->transform.position;
    view.camera_forward = frame.camera->transform.orientation.forward;
  }
  if (frame.scene != nullptr) {
    view.origin = frame.scene->render_origin;
    view.near_distance = frame.scene->far_fade_near;
  }
  const rl_compound_render_hooks& compound = rl_compound_render_hooks_get();
  view.far_batching_distance = compound.far_batching_distance;
  view.active_layers = compound.active_layers;
}

// May be called twice: the pointer is cleared, so the destructor finds nothing left after a
// completed frame.
void release_batched_pass(rl_scene_renderer* r) {
  if (r->batched_pass != nullptr) r->batched_pass->release();
  r->batched_pass = nullptr;
}

// Turns the visible list into draw items and collects the shadow casters. Instances with list
// selector 0 hand in their draws through the entry buffer or the batched pass; the others become
// one item in the list they select. prepare must come before the first submission and build after
// the last one.
void build_lists(rl_scene_renderer* r, rl_scene_frame& frame) {
  r->entry_buffer.count = 0;
  empty_lists(r);
  r->shadow_list.count = 0;
  rl_batched_pass* pass = r->batched_pass;
  if (pass != nullptr) pass->prepare();
  // Without a camera the depths are measured along +z, so the items still get an order.
  const vector3 forward = frame.camera != nullptr ? frame.camera->transform.orientation.forward : vector3{0, 0, 1};
  for (int32_t i = 0; i < r->visible.count; ++i) {
    rl_scene_entity* e = r->visible.entities[i];
    // The visible list also receives lights' neighbours such as terrain pieces; the cast below is
    // valid for instances only.
    if (e->kind != RL_KIND_INSTANCE) continue;
    auto* instance = static_cast<rl_renderable_instance*>(e);
    // Flag bit 5 keeps an instance off the visible list's drawing (hidden skins, items, terrain
    // instances), whichever list it selects; taking it whole into the main list would show it.
    const bool hidden = (e->flags & RL_ENTITY_NOT_DRAWN) != 0;
    if (!hidden && instance->list_selector == 0) {
      // The buffer holds the draws of one instance at a time: it is emptied, filled and copied
      // into the main list before the next instance, so its capacity limits a single instance and
      // not the frame.
      r->entry_buffer.count = 0;
      if ((e->flags & RL_ENTITY_BATCHABLE) != 0) {
        // pass may be null here, when no batched pass could be taken for this frame.
        instance->submit_batched(pass, &r->entry_buffer);
      } else {
        instance->collect_individual_draws(&r->entry_buffer);
        rl_batched_pass_add_extra(pass, instance);
      }
      // Tests the capacity as well, so a count that runs beyond it reads nothing past the end of
      // the array.
      for (int32_t k = 0; k < r->entry_buffer.count && k < r->entry_buffer.capacity; ++k) {
        const rl_draw_entry& entry = r->entry_buffer.entries[k];
        rl_scene_renderer_add_item(r, RL_LIST_KIND_MAIN, instance, entry.depth, entry.argument, entry.fade != 0);
      }
      r->entry_buffer.count = 0;
    } else if (!hidden && (e->layer_mask & r->main_view_bit) != 0) {
      // Depth from the world origin along the view direction, not from the camera. That is enough
      // for sorting; rl_scene_renderer_draw_items subtracts the camera's own depth when it needs a
      // distance.
      e->depth = vector3_dot(e->transform.position, forward);
      rl_scene_renderer_add_item(r, int32_t(instance->list_selector), instance, e->depth, -1, false);
    }
    // Tested apart from the drawing above, so an instance that is not drawn itself can still cast
    // a shadow. Casters beyond the capacity are left out.
    if ((e->flags & RL_ENTITY_CASTS_SHADOW) != 0 && r->shadow_list.count < RL_SHADOW_LIST_CAPACITY)
      r->shadow_list.entities[r->shadow_list.count++] = e;
  }
  if (pass != nullptr) pass->build();
}

// The batched pass's items of the main view (own-draw flag 1 in the depth pre-pass, 0 in the
// opaque pass, which then draws the part records too).
void draw_batched(rl_scene_renderer* r, rl_scene_frame& frame, int32_t own_draw) {
  if (r->batched_pass == nullptr) return;
  r->batched_pass->render(nullptr, frame.camera, r->main_view_bit, own_draw != 0);
  if (own_draw == 0) r->batched_pass->render_parts(nullptr);
}

// The frame passes kind 0 in the depth pre-pass, 1 in the opaque pass and 2 in the second terrain
// pass, which runs only without the Direct3D 10 features.
void terrain_draw(rl_scene_renderer* r, rl_scene_frame& frame, int32_t kind, bool without_d3d10 = false) {
  if (g_hooks.terrain_draw != nullptr) g_hooks.terrain_draw(r, frame, kind, without_d3d10);
}

// ---- the frame's passes ----

void depth_prepass(rl_scene_renderer* r, rl_scene_frame& frame, rl_device* device) {
  note_step(r, RL_FRAME_DEPTH_PREPASS);
  bind_target(device, r->targets[RL_TARGET_LINEAR_DEPTH].colour_view, r->depth_full, r->full_size[0], r->full_size[1]);
  // Colour and depth both start at 1, so a pixel that no geometry covers keeps 1 in the linear
  // depth target.
  const float white[4] = {1, 1, 1, 1};
  clear_bound(white, RL_CLEAR_COLOR | RL_CLEAR_DEPTH | RL_CLEAR_STENCIL);
  rl_state_manager* s = rl_context_state_manager();
  // The flag sits in the state manager of the thread's context, shared by all passes. It has to be
  // cleared again below, or the opaque pass would still draw as depth only.
  if (s != nullptr) s->flags |= RL_STATE_DEPTH_ONLY;
  rl_scene_renderer_begin_pass(r, frame, 0, false);
  terrain_draw(r, frame, 0);
  draw_batched(r, frame, 1);
  if (s != nullptr) s->flags &= ~RL_STATE_DEPTH_ONLY;
}

void ambient_occlusion(rl_scene_renderer* r, rl_scene_frame& frame, rl_device* device) {
  // Needs the switch, the Direct3D 10 features and the hook together. If one is missing the target
  // is cleared to white below, so that later passes do not sample the occlusion of an old frame.
  if (r->settings.switches[RL_SWITCH_AMBIENT_OCCLUSION] && frame.d3d10 && g_hooks.ambient_occlusion != nullptr) {
    note_step(r, RL_FRAME_AMBIENT_OCCLUSION);
    g_hooks.ambient_occlusion(r, frame);
    return;
  }
  const rl_render_target& ao = r->targets[RL_TARGET_AMBIENT_OCCLUSION];
  // With the switch on but the hook or the device features missing, the target still has half
  // size: at 1280 by 720 the clear covers 640 by 360. With the switch off it covers the single
  // pixel.
  const uint32_t w = r->settings.switches[RL_SWITCH_AMBIENT_OCCLUSION] ? r->half_size[0] : 1;
  const uint32_t h = r->settings.switches[RL_SWITCH_AMBIENT_OCCLUSION] ? r->half_size[1] : 1;
  bind_target(device, ao.colour_view, {}, w, h);
  const float white[4] = {1, 1, 1, 1};
  clear_bound(white, RL_CLEAR_COLOR);
}

void opaque_pass(rl_scene_renderer* r, rl_scene_frame& frame, rl_device* device) {
  rl_render_target& colour = r->targets[RL_TARGET_SCENE_COLOUR];
  // Colour and depth bound together must have the same sample count, so the multisampled depth
  // goes with a multisampled scene colour. It is used only if it was really created.
  const bool multisampled = r->settings.multisample_level != 0 && r->depth_multisampled.view != 0;
  bind_target(device, colour.colour_view, multisampled ? r->depth_multisampled : r->depth_full, r->full_size[0],
              r->full_size[1]);
  const float* fog = frame.scene != nullptr ? frame.scene->fog : nullptr;
  // Elements 4 to 6 of the fog record are its colour, so empty background matches distant fogged
  // geometry. Without a scene the clear is black; alpha is 0 either way.
  const float clear[4] = {fog ? fog[4] : 0.0f, fog ? fog[5] : 0.0f, fog ? fog[6] : 0.0f, 0.0f};
  clear_bound(clear, RL_CLEAR_COLOR | RL_CLEAR_DEPTH | RL_CLEAR_STENCIL);
  // Records that the scene colour has been drawn into; translucent_lists sets it again for its own
  // draws.
  colour.flags |= RL_TARGET_UNRESOLVED;
  note_step(r, RL_FRAME_OPAQUE);
  rl_scene_renderer_begin_pass(r, frame, RL_LIST_KIND_OPAQUE, false);
  terrain_draw(r, frame, 1, !frame.d3d10);
  draw_batched(r, frame, 0);
}

bool sun_in_front(const rl_scene_renderer* r, const rl_scene_frame& frame) {
  if (frame.hdr == nullptr || frame.camera == nullptr || !r->settings.switches[RL_SWITCH_SUN_SHAFTS]) return false;
  vector3 d = frame.hdr->sun_position - frame.camera->transform.position;
  float length = vector3_length(d);
  // Rejects a camera exactly at the sun's position before the division by the length, and also a
  // length that is not a number.
  if (!(length > 0.0f)) return false;
  // Only the sign matters: positive means the sun is less than 90 degrees from the view direction,
  // so it may still be outside the picture.
  return vector3_dot(d * (1.0f / length), frame.camera->transform.orientation.forward) > 0.0f;
}

// Restores whatever frame.output names. render() must therefore set it back to the saved target
// first when a capture has pointed it at post A.
void restore_targets(rl_device* device, const rl_scene_frame& frame) {
  rl_device_set_render_targets_cached(device, frame.output, frame.output_depth);
  rl_device_set_viewport(device, frame.saved_viewport);
  rl_device_set_depth_range(device, frame.saved_depth_min, frame.saved_depth_max);
}

void sky_and_extras(rl_scene_renderer* r, rl_scene_frame& frame, rl_device* device) {
  frame.sun_in_front = sun_in_front(r, frame);
  note_step(r, RL_FRAME_SKY);
  // The renderer's own hook wins; the sky module's hook is asked only when that one is null.
  auto* sky = g_hooks.sky != nullptr ? g_hooks.sky : sky_draw_hook();
  if (sky != nullptr) {
    if (frame.sun_in_front) clear_bound(nullptr, RL_CLEAR_STENCIL);
    // The sky sits at the far plane; the frame's own range (narrowed while the advanced terrain
    // passes run) comes back after it, so that what is drawn later compares with the same depths.
    const float kept_min = device->data().pending.depth_min, kept_max = device->data().pending.depth_max;
    // With minimum and maximum both 1, every sky pixel gets depth 1.0 whatever its z. That equals
    // the cleared depth, so the sky shows only where nothing nearer was drawn.
    rl_device_set_depth_range(device, 1.0f, 1.0f);
    sky(r, frame, frame.sun_in_front);
    rl_device_set_depth_range(device, kept_min, kept_max);
  }
  // Devices without the Direct3D 10 features draw their terrain in two passes; the opaque pass has
  // told the hook so through its last argument.
  if (!frame.d3d10) {
    note_step(r, RL_FRAME_TERRAIN_SECOND_PASS);
    rl_scene_renderer_begin_pass(r, frame, RL_LIST_KIND_OPAQUE, false);
    terrain_draw(r, frame, 2);
  }
  if (g_advanced_terrain && g_hooks.terrain_advanced != nullptr) g_hooks.terrain_advanced(r, frame, 12);
  if (frame.sun_in_front && g_hooks.sun_shaft_mask != nullptr) {
    note_step(r, RL_FRAME_SUN_SHAFT_MASK);
    // Leaves the mask target bound, which is why translucent_lists binds the scene colour again
    // before it draws.
    bind_target(device, r->targets[RL_TARGET_SUN_SHAFT_MASK].colour_view, r->depth_full, r->full_size[0],
                r->full_size[1]);
    const float none[4] = {0, 0, 0, 0};
    clear_bound(none, RL_CLEAR_COLOR);
    g_hooks.sun_shaft_mask(r, frame);
    // Stencil marks are removed after use, so the translucent draws do not meet them.
    clear_bound(nullptr, RL_CLEAR_STENCIL);
  }
}

void translucent_lists(rl_scene_renderer* r, rl_scene_frame& frame, rl_device* device) {
  rl_render_target& colour = r->targets[RL_TARGET_SCENE_COLOUR];
  const bool multisampled = r->settings.multisample_level != 0 && r->depth_multisampled.view != 0;
  bind_target(device, colour.colour_view, multisampled ? r->depth_multisampled : r->depth_full, r->full_size[0],
              r->full_size[1]);
  // Width of the fade: the scene defaults give 75 - 65 = 10, the same as the value used without a
  // scene.
  const float band = frame.scene != nullptr ? frame.scene->far_fade_far - frame.scene->far_fade_near : 10.0f;
  // Comes before the sort, so that items the particle hook adds to the main list are ordered with
  // the rest. The two extra lists are not sorted and keep the order of adding.
  if (g_hooks.particles_prepare != nullptr) g_hooks.particles_prepare(r, frame);
  rl_scene_renderer_sort_main_list(r);
  note_step(r, RL_FRAME_FIRST_EXTRA_LIST);
  rl_scene_renderer_draw_items(r, frame, r->first_extra, band, true);
  note_step(r, RL_FRAME_MAIN_LIST);
  rl_scene_renderer_draw_items(r, frame, r->main_list, band, true);
  note_step(r, RL_FRAME_SECOND_EXTRA_LIST);
  rl_scene_renderer_draw_items(r, frame, r->second_extra, band, true);
  colour.flags |= RL_TARGET_UNRESOLVED;
}

void glow_and_outlines(rl_scene_renderer* r, rl_scene_frame& frame) {
  bool any_layer = false;
  if (frame.scene != nullptr) {
    for (uint32_t layer : frame.scene->outline_layers) any_layer = any_layer || layer != 0;
  }
  const bool outlines = r->settings.switches[RL_SWITCH_OUTLINES];
  // At quality level 3 the glow runs only when outlines are on and some outline layer is set; at
  // other levels it runs regardless. A glow without its hook does not count as a step.
  const bool glow = r->settings.quality_level != 3 || (outlines && any_layer);
  if ((glow && g_hooks.particles_glow != nullptr) || (outlines && g_hooks.outline_mask != nullptr)) {
    note_step(r, RL_FRAME_GLOW_AND_OUTLINES);
    if (glow && g_hooks.particles_glow != nullptr) g_hooks.particles_glow(r, frame);
    if (outlines && g_hooks.outline_mask != nullptr) g_hooks.outline_mask(r, frame);
  }
  if (g_hooks.hdr_prepare != nullptr) {
    note_step(r, RL_FRAME_HDR_PREPARE);
    g_hooks.hdr_prepare(r, frame);
  }
}

// The composite and the enabled post stages, ping-ponging between post A and post B, the last
// one writing the output.
void composite_and_post(rl_scene_renderer* r, rl_scene_frame& frame) {
  const rl_camera* camera = frame.camera;
  // Order of the stages is fixed: depth of field, distortion, motion blur. The first and last also
  // need a camera that asks for them.
  bool stages[3] = {
      r->settings.switches[RL_SWITCH_DEPTH_OF_FIELD] && camera != nullptr &&
          (camera->effects.dof_enabled != 0 || camera->effects.blur_override != 0.0f),
      r->settings.switches[RL_SWITCH_DISTORTION],
      r->settings.switches[RL_SWITCH_MOTION_BLUR] && camera != nullptr && camera->effects.motion_blur_enabled != 0,
  };
  if (g_hooks.post_stage == nullptr) stages[0] = stages[1] = stages[2] = false;
  const rl_frame_step names[3] = {RL_FRAME_DEPTH_OF_FIELD, RL_FRAME_DISTORTION, RL_FRAME_MOTION_BLUR};
  int32_t last = -1;
  for (int32_t i = 0; i < 3; ++i) {
    // Asked before the last stage is settled. That stage has to write the output, so one that
    // found out later that it had nothing to do would leave the output unwritten.
    if (stages[i] && g_hooks.post_stage_has_work != nullptr)
      stages[i] = g_hooks.post_stage_has_work(r, frame, names[i]);
    if (stages[i]) last = i;
  }
  note_step(r, RL_FRAME_COMPOSITE);
  rl_render_target* ping[2] = {&r->targets[RL_TARGET_POST_A], &r->targets[RL_TARGET_POST_B]};
  // With no stage to follow, the composite writes the output itself and post A is not needed as a
  // stop on the way.
  const rl_color_target& first = last >= 0 ? ping[0]->colour_view : frame.output;
  if (g_hooks.hdr_composite != nullptr)
    g_hooks.hdr_composite(r, frame, first);
  else
    composite_copy(r, frame, first);
  if (last < 0) return;
  // The quarter-size blurred image is read by depth of field and distortion only.
  if ((stages[0] || stages[1]) && g_hooks.post_downsample != nullptr) g_hooks.post_downsample(r, frame);
  // With depth of field and motion blur on, the composite writes post A, depth of field reads A
  // and writes B, and motion blur reads B and writes the output. A disabled stage is skipped
  // without turning the pair round, so the next one still reads the newest image.
  int32_t from = 0;
  for (int32_t i = 0; i <= last; ++i) {
    if (!stages[i]) continue;
    note_step(r, names[i]);
    const rl_texture_handle source = rl_render_target_device_texture(ping[from]);
    const rl_color_target& into = i == last ? frame.output : ping[1 - from]->colour_view;
    g_hooks.post_stage(r, frame, names[i], source, into);
    from = 1 - from;
  }
}

void overlay_pass(rl_scene_renderer* r, rl_scene_frame& frame, rl_device* device) {
  note_step(r, RL_FRAME_OVERLAY);
  // The step is noted even when the overlay is off, so the trace lists it in each frame that
  // reaches this pass.
  if (frame.scene == nullptr || frame.scene->overlay.enabled == 0) return;
  bind_target(device, frame.output, frame.output_depth, r->full_size[0], r->full_size[1]);
  // The world's depth is dropped first, so overlay entities are not hidden behind it. The clear at
  // the end does the same for whatever is drawn to this output next.
  clear_bound(nullptr, RL_CLEAR_DEPTH | RL_CLEAR_STENCIL);
  if (frame.scene->overlay.flag != 0 && interface_services_get().overlay_entities != nullptr)
    interface_services_get().overlay_entities(r, frame);
  clear_bound(nullptr, RL_CLEAR_DEPTH | RL_CLEAR_STENCIL);
}

void frozen_image(rl_scene_renderer* r, rl_scene_frame& frame, rl_device* device) {
  note_step(r, RL_FRAME_FROZEN_IMAGE);
  bind_target(device, frame.output, frame.output_depth, r->full_size[0], r->full_size[1]);
  // Opaque black stays visible if blit_quad cannot draw, for example because the blit shader was
  // not found.
  const float black[4] = {0, 0, 0, 1};
  clear_bound(black, RL_CLEAR_COLOR | RL_CLEAR_DEPTH | RL_CLEAR_STENCIL);
  blit_quad(r, r->frozen_texture);
}

// ---- the hooks of the scene and the device-reset road ----

rl_scene_renderer* world_renderer() {
  // Looked up again on each call, because the reset hooks can run before a scene exists or after
  // it is gone; they then do nothing.
  rl_scene* scene = rl_scene_default();
  return scene != nullptr ? rl_scene_renderer_of(scene) : nullptr;
}

rl_base_object* create_for_scene(rl_scene* scene) {
  rl_scene_renderer* r = rl_scene_renderer_new();
  if (r == nullptr) return nullptr;
  r->scene = scene;
  rl_renderer* renderer = renderer_instance();
  // Used only when there is no renderer or main device to ask for the real size.
  uint32_t width = 1280, height = 720;
  rl_scene_renderer_settings settings;
  if (renderer != nullptr) {
    if (renderer->main_device != nullptr) {
      width = renderer->main_device->width();
      height = renderer->main_device->height();
    }
    // Shadow quality is not among the copied values, so it keeps the default of the settings
    // record.
    const rl_quality_settings& q = renderer->applied;
    settings.quality_level = int32_t(q.level);
    settings.multisample_level = int32_t(q.multisample);
    for (int i = 0; i < RL_SCENE_SWITCH_COUNT; ++i) settings.switches[i] = q.switches[i] != 0;
  }
  if (!r->init(width, height, settings)) {
    // The destructor frees the lists that init managed to allocate before it failed.
    r->release();
    return nullptr;
  }
  return r;
}

void apply_quality(const rl_quality_settings& q) {
  rl_scene_renderer* r = world_renderer();
  if (r == nullptr) return;
  // Starts from the current settings, so that the shadow quality, which is not copied from the
  // quality record, survives the change.
  rl_scene_renderer_settings settings = r->settings;
  settings.quality_level = int32_t(q.level);
  settings.multisample_level = int32_t(q.multisample);
  for (int i = 0; i < RL_SCENE_SWITCH_COUNT; ++i) settings.switches[i] = q.switches[i] != 0;
  rl_scene_renderer_set_settings(r, settings);
}

// Runs at static initialisation. The constant exists only to trigger the lambda, so no function
// has to be called for the hooks to be in place.
[[maybe_unused]] const bool HOOKS_INSTALLED = [] {
  rl_scene_hooks_get().create_scene_renderer = create_for_scene;
  rl_reset_hooks& reset = rl_reset_hooks_get();
  reset.apply_quality = apply_quality;
  reset.release_scene_targets = [] {
    if (rl_scene_renderer* r = world_renderer()) rl_scene_renderer_release_targets(r);
  };
  reset.release_dynamic_textures = rl_dyn_textures_release_all;
  reset.resize = [](uint32_t width, uint32_t height) {
    if (rl_scene_renderer* r = world_renderer()) rl_scene_renderer_resize(r, width, height);
  };
  reset.recreate_dynamic_textures = rl_dyn_textures_recreate_all;
  reset.create_scene_targets = [] {
    if (rl_scene_renderer* r = world_renderer()) rl_scene_renderer_create_targets(r);
  };
  reset.restore_images = [] {
    if (rl_scene_renderer* r = world_renderer()) rl_scene_renderer_restore_images(r);
  };
  reset.scene_end_frame = [] {
    if (rl_scene_renderer* r = world_renderer()) rl_scene_renderer_end_frame(r);
  };
  return true;
}();

}  // namespace

HOOK_TABLE_DEFINE(rl_scene_renderer_hooks, g_hooks, DEFAULT_HOOKS);

void rl_scene_renderer_set_step_observer(rl_frame_step_observer observer) { g_step_observer = observer; }

// A step outside the table gives "?" instead of reading past its end.
const char* rl_frame_step_name(rl_frame_step step) { return step < RL_FRAME_STEP_COUNT ? STEP_NAMES[step] : "?"; }

double rl_scene_renderer_step_ms(const rl_scene_renderer* renderer, rl_frame_step step) {
  if (renderer == nullptr || step >= RL_FRAME_STEP_COUNT) return 0.0;
  // Ticks divided by ticks per second, times 1000: 20000 ticks at 10000000 per second are 2 ms.
  return 1000.0 * static_cast<double>(renderer->step_ticks[step]) / static_cast<double>(os_performance_frequency());
}

rl_scene_renderer_hooks& rl_scene_renderer_hooks_get() { return g_hooks; }

// ---- life ----

rl_scene_renderer::rl_scene_renderer() {
  // A failed allocation leaves the capacity at 0, so the list would drop every item.
  // rl_scene_renderer_new checks the pointers afterwards and gives the renderer up.
  main_list.items = new (std::nothrow) rl_draw_item[RL_MAIN_LIST_CAPACITY];
  main_list.capacity = main_list.items != nullptr ? RL_MAIN_LIST_CAPACITY : 0;
  first_extra.items = new (std::nothrow) rl_draw_item[RL_EXTRA_LIST_CAPACITY];
  first_extra.capacity = first_extra.items != nullptr ? RL_EXTRA_LIST_CAPACITY : 0;
  second_extra.items = new (std::nothrow) rl_draw_item[RL_EXTRA_LIST_CAPACITY];
  second_extra.capacity = second_extra.items != nullptr ? RL_EXTRA_LIST_CAPACITY : 0;
  sort_copy = new (std::nothrow) rl_draw_item[RL_MAIN_LIST_CAPACITY];
  sort_order = new (std::nothrow) rl_draw_item*[RL_MAIN_LIST_CAPACITY];
  // The array is shared by the whole program, so two renderers must not build their lists at the
  // same time.
  entry_buffer = {g_entries, RL_ENTRY_BUFFER_CAPACITY, 0};
  for (rl_render_target& target : targets) rl_render_target_init(&target);
}

rl_scene_renderer::~rl_scene_renderer() {
  // Falls back to the renderer's main device, so the textures can also be released on a thread
  // without a drawing context.
  rl_device* device = creation_device();
  if (device != nullptr) {
    if (frozen_texture.texture != 0) rl_device_release_texture(device, frozen_texture);
    if (restore_texture.texture != 0) rl_device_release_texture(device, restore_texture);
  }
  rl_scene_post_release(this);
  rl_scene_renderer_release_targets(this);
  for (rl_render_target& target : targets) rl_render_target_destroy(&target);
  delete[] main_list.items;
  delete[] first_extra.items;
  delete[] second_extra.items;
  delete[] sort_copy;
  delete[] sort_order;
  list_free(visible);
  list_free(second);
  list_free(shadow_list);
  release_batched_pass(this);
}

void rl_scene_renderer::release() {
  --g_live;
  // The memory came from the aligned operator new in rl_scene_renderer_new and must go back
  // through the matching aligned delete. A plain delete may choose the unaligned form where 16
  // bytes is already the default alignment.
  this->~rl_scene_renderer();
  ::operator delete(this, std::align_val_t(16));
}

rl_scene_renderer* rl_scene_renderer_new() {
  void* memory = ::operator new(sizeof(rl_scene_renderer), std::align_val_t(16), std::nothrow);
  if (memory == nullptr) return msg_set("No memory for the scene renderer."), nullptr;
  auto* r = new (memory) rl_scene_renderer;
  // Counted before the check below, because release() on the failure path takes one off again.
  if (++g_live > g_peak) g_peak = g_live;
  if (r->main_list.items == nullptr || r->first_extra.items == nullptr || r->second_extra.items == nullptr ||
      r->sort_copy == nullptr || r->sort_order == nullptr) {
    msg_set("No memory for the scene renderer's draw lists.");
    r->release();
    return nullptr;
  }
  return r;
}

int32_t rl_scene_renderer_live_count() { return g_live; }

void rl_scene_renderer_set_visible_capacity(int32_t capacity) { g_visible_capacity = capacity; }

// The order matters: the distortion size in resize depends on the quality level, and the targets
// depend on the sizes. On false some lists may already be allocated, and the caller is expected to
// release the renderer.
bool rl_scene_renderer::init(uint32_t width, uint32_t height, const rl_scene_renderer_settings& new_settings) {
  if (!list_alloc(visible, g_visible_capacity) || !list_alloc(second, RL_SECOND_LIST_CAPACITY) ||
      !list_alloc(shadow_list, RL_SHADOW_LIST_CAPACITY))
    return false;
  settings = new_settings;
  rl_scene_renderer_resize(this, width, height);
  rl_scene_renderer_create_targets(this);
  rl_device* device = creation_device();
  // Cleared for the rest of the program: nothing turns it on again, and it holds for every
  // renderer.
  if (device != nullptr && !device->supports_d3d10_features()) g_advanced_terrain = false;
  blit_shader = rl_shader_find("rl_blit");
  // The compositors make their resources through the thread's context: here when the thread has
  // one, else at the first frame on the render thread.
  if (rl_context_device() != nullptr) rl_scene_post_frame_begin(this);
  return true;
}

// Does not resize or remake the scene targets. Sizes and sample counts taken from the old settings
// remain until resize and create_targets run.
void rl_scene_renderer_set_settings(rl_scene_renderer* r, const rl_scene_renderer_settings& settings) {
  r->settings = settings;
  rl_scene_post_apply_settings(r);
}

void rl_scene_renderer_resize(rl_scene_renderer* r, uint32_t width, uint32_t height) {
  r->full_size[0] = width;
  r->full_size[1] = height;
  // Halves and quarters round down: 1366 by 768 gives 683 by 384 and 341 by 192. A width of 1
  // gives 0, which rl_scene_renderer_create_targets has to handle.
  r->half_size[0] = uint32_t(int32_t(width) >> 1);
  r->half_size[1] = uint32_t(int32_t(height) >> 1);
  r->quarter_size[0] = uint32_t(int32_t(width) >> 2);
  r->quarter_size[1] = uint32_t(int32_t(height) >> 2);
  // From quality level 2 on the distortion target has full size, below that half. Only the numbers
  // change here; the targets themselves are made separately.
  const bool full = r->settings.quality_level >= 2;
  r->distortion_size[0] = full ? width : r->half_size[0];
  r->distortion_size[1] = full ? height : r->half_size[1];
  rl_scene_post_resize(r);
}

// Switches remove only targets whose passes cannot run without them. Post A stays in the default
// case because a capture needs it even with no post stage on, and the occlusion and screen shadow
// targets stay as small textures.
bool rl_scene_renderer_target_wanted(const rl_scene_renderer* r, rl_scene_target t) {
  const bool* sw = r->settings.switches;
  switch (t) {
    case RL_TARGET_QUARTER_GLOW:
    case RL_TARGET_QUARTER_OUTLINE: return sw[RL_SWITCH_OUTLINES];
    case RL_TARGET_DISTORTION: return sw[RL_SWITCH_DISTORTION];
    case RL_TARGET_POST_B:
    case RL_TARGET_POST_QUARTER_A:
    case RL_TARGET_POST_QUARTER_B:
      return sw[RL_SWITCH_MOTION_BLUR] || sw[RL_SWITCH_DEPTH_OF_FIELD] || sw[RL_SWITCH_DISTORTION];
    case RL_TARGET_SHADOW_MAP: return r->settings.shadow_quality != 0;
    case RL_TARGET_SUN_SHAFT_MASK: return sw[RL_SWITCH_SUN_SHAFTS];
    default: return true;
  }
}

void rl_scene_renderer_create_targets(rl_scene_renderer* r) {
  rl_device* device = creation_device();
  // A minimised window can report a size of 0; nothing is created then and targets_live stays
  // false.
  if (device == nullptr || r->full_size[0] == 0 || r->full_size[1] == 0) return;
  for (int32_t t = 0; t < RL_TARGET_COUNT; ++t) {
    if (!rl_scene_renderer_target_wanted(r, rl_scene_target(t))) continue;
    const target_row row = row_of(r, rl_scene_target(t));
    if (row.width == 0 || row.height == 0) continue;
    // A target that cannot be made is reported and the loop goes on with the others.
    if (!rl_render_target_create(&r->targets[t], row.width, row.height, row.format, row.multisample))
      debug_printf("scene renderer: %s\n", thread_scratch_text());
  }
  // The new handles are stored over the old ones, so rl_scene_renderer_release_targets must have
  // run before a second call. The half-size depth is at least one pixel each way.
  r->depth_full = device->create_depth_stencil_target(r->full_size[0], r->full_size[1], 0);
  r->depth_half = device->create_depth_stencil_target(r->half_size[0] > 0 ? r->half_size[0] : 1,
                                                      r->half_size[1] > 0 ? r->half_size[1] : 1, 0);
  // Left empty without multisampling, which makes the opaque and translucent passes fall back to
  // the full-size depth.
  if (r->settings.multisample_level > 0)
    r->depth_multisampled =
        device->create_depth_stencil_target(r->full_size[0], r->full_size[1], uint32_t(r->settings.multisample_level));
  rl_scene_post_create_targets(r);
  r->targets_live = true;
}

void rl_scene_renderer_release_targets(rl_scene_renderer* r) {
  rl_device* device = creation_device();
  rl_scene_post_release_targets(r);
  for (rl_render_target& target : r->targets) rl_render_target_release(&target);
  if (device != nullptr) {
    for (rl_depth_target* depth : {&r->depth_full, &r->depth_half, &r->depth_multisampled}) {
      if (depth->texture != 0 || depth->view != 0) rl_device_release_depth_stencil_view(device, *depth);
      *depth = {};
    }
  }
  // From here on render() leaves out all passes that need the targets, until create_targets sets
  // the flag again.
  r->targets_live = false;
}

// ---- lists ----

void rl_scene_renderer_add_item(rl_scene_renderer* r, int32_t kind, rl_renderable_instance* instance, float depth,
                                int32_t argument, bool fade) {
  rl_draw_list& list = list_of_kind(r, kind);
  // The atomic add gives each caller its own slot, so several threads may add at once. Relaxed
  // order publishes nothing about the item's contents, so the list may be read only after the
  // adding threads have finished. In a full list the count still rises, and readers go through
  // size().
  const int32_t slot = list.count.fetch_add(1, std::memory_order_relaxed);
  if (slot >= list.capacity) return;  // full: the item is dropped
  rl_draw_item& item = list.items[slot];
  item.instance = instance;
  // Kind 0 is stored as the main list's kind, in line with list_of_kind.
  item.kind = kind == 0 ? RL_LIST_KIND_MAIN : kind;
  item.argument = argument;
  item.sort_key = instance != nullptr ? int32_t(instance->sort_key) : 0;
  item.depth = depth;
  item.zero = 0;
  item.minus_one = -1;
  item.fade = fade ? 1 : 0;
}

// True when a is to be drawn before b: far items first, as blending needs. Depth 60 goes before 50
// whatever the keys. Depths 50 and 50.00005 count as equal, and then the larger sort key goes
// first, 7 before 3.
bool rl_draw_item_compare(const rl_draw_item& a, const rl_draw_item& b) {
  const float d = a.depth - b.depth;
  if (d < DEPTH_EPSILON && -d < DEPTH_EPSILON) return a.sort_key > b.sort_key;
  return a.depth > b.depth;
}

void rl_scene_renderer_sort_main_list(rl_scene_renderer* r) {
  const int32_t n = r->main_list.size();
  if (n < 2 || r->sort_order == nullptr || r->sort_copy == nullptr) return;
  // The pointer sort orders addresses; the items follow through the renderer's scratch copy.
  for (int32_t i = 0; i < n; ++i) {
    // Items are copied out first because the pointers must keep naming unchanged items while the
    // list is rewritten below.
    r->sort_copy[i] = r->main_list.items[i];
    r->sort_order[i] = &r->sort_copy[i];
  }
  // The operands are swapped on purpose: the callback answers whether its second argument is to be
  // drawn before its first.
  rl_ptr_array_sort(reinterpret_cast<void**>(r->sort_order), 0, n - 1, [](const void* x, const void* e) {
    return rl_draw_item_compare(*static_cast<const rl_draw_item*>(e), *static_cast<const rl_draw_item*>(x));
  });
  for (int32_t i = 0; i < n; ++i) r->main_list.items[i] = *r->sort_order[i];
}

// Brings the thread's device to a known start for a pass: camera, main light, local lights,
// default draw state, shadow and occlusion inputs, world matrix. Passes call it after binding
// their targets, since it binds none itself.
void rl_scene_renderer_begin_pass(rl_scene_renderer* r, rl_scene_frame& frame, int32_t list_kind, bool fade) {
  rl_device* device = device_of_thread();
  if (device == nullptr) return;
  if (frame.camera != nullptr) rl_camera_make_current(frame.camera);
  // The light is held as a plain entity, and an override may be of another kind, so the kind is
  // checked before the cast.
  if (frame.light != nullptr && frame.light->kind == RL_KIND_LIGHT) static_cast<rl_light*>(frame.light)->apply();
  rl_local_lights_apply(rl_local_lights_frame(), device);
  // No draw state is given per list kind or fade flag: every pass starts from the 3D default
  // state and each material sets its own.
  (void)list_kind;
  (void)fade;
  const rl_state_word word = rl_render_state_pack(RL_STATE_DESCS[RL_STATE_DESC_3D_DEFAULT]);
  rl_draw_set_state(&word, true);
  bind_shared_inputs(r, frame.shadow, device);
  rl_state_set_world(matrix43{});
  if (frame.camera != nullptr) rl_camera_set(frame.camera);
}

void rl_scene_renderer_draw_items(rl_scene_renderer* r, rl_scene_frame& frame, rl_draw_list& list, float band,
                                  bool fade_switch) {
  rl_scene_renderer_begin_pass(r, frame, RL_LIST_KIND_OPAQUE, false);
  rl_state_manager* s = rl_context_state_manager();
  // Drawing an instance may change the shared tint. It is put back after the loop, so that the
  // list leaves no colour behind for the next pass.
  float saved_tint[4] = {1, 1, 1, 1};
  if (s != nullptr)
    for (int i = 0; i < 4; ++i) saved_tint[i] = s->tint[i];
  const float camera_depth = frame.camera != nullptr ? vector3_dot(frame.camera->transform.position,
                                                                   frame.camera->transform.orientation.forward)
                                                     : 0.0f;
  const int32_t n = list.size();
  for (int32_t i = 0; i < n; ++i) {
    rl_draw_item& item = list.items[i];
    rl_renderable_instance* instance = item.instance;
    if (instance == nullptr) continue;
    // Outline-only instances are collected for the outline mask instead of being drawn. This comes
    // before the layer test, so they are taken even when the main view does not show their layer;
    // those over the capacity are dropped.
    if ((instance->render_flags & RL_RENDER_OUTLINE_ONLY) != 0) {
      if (r->outline_count < RL_OUTLINE_LIST_CAPACITY) r->outline_list[r->outline_count++] = instance;
      continue;
    }
    if ((instance->layer_mask & r->main_view_bit) == 0) continue;
    const float opacity = instance->opacity;
    const uint16_t flags = instance->flags;
    if (item.fade != 0 && fade_switch) {
      // The camera's depth turns the item's depth into a distance. With a band of 10 and an
      // opacity of 1, distance 65 gives 1.0, 70 gives 1.5 and 75 gives 2.0, so values above 1 say
      // how far the fade has gone. At 60 the result is 0.5, and the next line marks the instance
      // as not drawn. The tiny addend avoids a division by 0 when the band is 0.
      const float f = (std::fabs(item.depth - camera_depth) - FADE_START) / (band + 0.0000001f);
      instance->opacity = opacity + f * (2.0f - opacity);
      if (instance->opacity < 1.0f) instance->set_flags(uint16_t(instance->flags | RL_ENTITY_NOT_DRAWN));
    }
    if ((instance->render_flags & RL_RENDER_OVERLAY_STATE) != 0) {
      // Starts such an instance from the default state again, whatever the previous item's
      // material has set.
      const rl_state_word word = rl_render_state_pack(RL_STATE_DESCS[RL_STATE_DESC_3D_DEFAULT]);
      rl_draw_set_state(&word, true);
    }
    // An argument of -1, given to items that stand for a whole instance, arrives as 0xFFFFFFFF.
    instance->draw_default(nullptr, nullptr, uint32_t(item.argument), 0);
    // One instance can have several items in the list, and culling reads its flags next frame, so
    // both changes must last for this draw only.
    instance->opacity = opacity;
    instance->set_flags(flags);
  }
  if (s != nullptr) {
    rl_state_set_tint(saved_tint[0], saved_tint[1], saved_tint[2], saved_tint[3]);
    rl_state_set_base_color(s->base_color[0], s->base_color[1], s->base_color[2], s->base_color[3]);
  }
  rl_material_handle_unbind();
  if (frame.camera != nullptr) rl_camera_set(frame.camera);
}

void rl_scene_renderer_set_frame_constants(rl_scene_renderer*, rl_scene* scene) {
  if (scene == nullptr) return;
  const float* fog = scene->fog;
  // The fog record is split: its first four values go to the vertex parameters, the last four are
  // the colour.
  rl_state_set_vs_params(fog[0], fog[1], fog[2], fog[3]);
  rl_state_set_fog_color(fog[4], fog[5], fog[6], fog[7]);
  // The alpha of both ambient colours is fixed at 1, whatever the scene holds there.
  rl_state_set_ps_vector2(scene->ambient.x, scene->ambient.y, scene->ambient.z, 1.0f);
  rl_state_set_ps_vector15(scene->back_ambient.x, scene->back_ambient.y, scene->back_ambient.z, 1.0f);
  if (rl_state_manager* s = rl_context_state_manager()) s->render_origin = scene->render_origin;
  const float t = scene->time_seconds;
  // At 2.25 seconds and night factor 0 the vector is (2.25, 0.25, 7.07, 0): the time, its fraction
  // of a second, the time times pi, and the night factor.
  rl_state_set_time_vector(t, std::fmod(t, 1.0f), t * 3.1415927f, scene->night_factor);
}

// ---- image copies and the frozen frame ----

void rl_scene_renderer_queue_image(rl_scene_renderer* r, rl_render_target* target, const rl_texture_handle& destination,
                                   uint32_t width, uint32_t height) {
  if (r->image_copy_count >= RL_IMAGE_COPY_CAPACITY) return;
  // The image is copied now, while the target still holds it; the record only remembers where to
  // put it back after a device reset.
  if (rl_device* device = device_of_thread()) device->read_back_target(target->colour_view, destination);
  r->image_copies[r->image_copy_count++] = {target, destination, width, height};
}

void rl_scene_renderer_restore_images(rl_scene_renderer* r) {
  rl_device* device = device_of_thread();
  rl_renderer* renderer = renderer_instance();
  if (renderer == nullptr || r->image_copy_count == 0) return;
  // The main thread checks the device at the hand-off without the drawing context: the render
  // thread draws the copies back at the start of its next frame.
  if (device == nullptr) {
    r->restore_pending = true;
    return;
  }
  r->restore_pending = false;
  device->begin_scene();
  // A texture still bound for reading cannot be drawn into at the same time, so all slots are
  // emptied before the targets are bound.
  for (uint32_t slot = 0; slot < RL_TEXTURE_SLOT_COUNT; ++slot) rl_device_set_texture_cached(device, slot, {});
  for (int32_t i = 0; i < r->image_copy_count; ++i) {
    const rl_image_copy& copy = r->image_copies[i];
    bind_target(device, copy.source->colour_view, {}, copy.width, copy.height);
    // The direction is reversed here: the copy's destination is read and its source target is
    // written. The records are kept, and rl_scene_renderer_end_frame drops them.
    blit_quad(r, copy.destination);
  }
  device->end_scene();
}

void rl_scene_renderer_end_frame(rl_scene_renderer* r) {
  // Last frame's copies are dropped before this frame's is queued, so a reset between two frames
  // finds the newest image only.
  r->image_copy_count = 0;
  if ((r->mode_flags & RL_MODE_KEEP) == 0) return;
  rl_device* device = device_of_thread();
  if (device == nullptr) return;
  // Made on first use and kept until the mode is switched off.
  if (r->restore_texture.texture == 0)
    r->restore_texture = device->create_texture(r->full_size[0], r->full_size[1], 1, COPY_FORMAT, 0, 0, nullptr);
  rl_scene_renderer_queue_image(r, &r->targets[RL_TARGET_SCENE_COLOUR], r->restore_texture, r->full_size[0],
                                r->full_size[1]);
}

void rl_scene_renderer_capture_frame(rl_scene_renderer* r) {
  // Set while the capturing frame is still running, so that render() already shows the captured
  // image at its end. Later frames skip the passes, so nothing is captured again until the mode is
  // switched off.
  r->mode_flags |= RL_MODE_FROZEN;
  rl_device* device = device_of_thread();
  if (device == nullptr) return;
  if (r->frozen_texture.texture == 0 && r->frozen_texture.view == 0)
    r->frozen_texture = device->create_texture(r->full_size[0], r->full_size[1], 1, COPY_FORMAT, 0, 0, nullptr);
  // Called for its effect on the target, as the result is not used. Post A holds the finished
  // frame because render() makes it the output while a capture is asked for.
  rl_render_target_texture(&r->targets[RL_TARGET_POST_A]);
  device->read_back_target(r->targets[RL_TARGET_POST_A].colour_view, r->frozen_texture);
}

// Switching a mode on only sets its bits; the textures are made when first needed. Switching it
// off also releases the texture that belongs to each bit given, and the emptied handle makes the
// next use create a new one.
void rl_scene_renderer_set_mode(rl_scene_renderer* r, uint32_t bits, bool on) {
  if (on) {
    r->mode_flags |= bits;
    return;
  }
  r->mode_flags &= ~bits;
  rl_device* device = device_of_thread();
  if (device == nullptr && renderer_instance() != nullptr) device = renderer_instance()->main_device;
  if ((bits & RL_MODE_FROZEN) != 0 && r->frozen_texture.texture != 0) {
    if (device != nullptr) rl_device_release_texture(device, r->frozen_texture);
    r->frozen_texture = {};
  }
  if ((bits & RL_MODE_KEEP) != 0 && r->restore_texture.texture != 0) {
    if (device != nullptr) rl_device_release_texture(device, r->restore_texture);
    r->restore_texture = {};
  }
}

void rl_outline_colours_reset() {
  // All bits set marks an unused entry as far as this reset goes; the count, also reset, says how
  // many are in use.
  for (uint32_t& colour : rl_outline_colours) colour = 0xFFFFFFFFu;
  rl_outline_colour_count = 0;
}

namespace {

// The renderer's start-up and shut-down both leave the table empty.
[[maybe_unused]] const bool OUTLINE_STEP_INSTALLED = [] {
  rl_factory_step_hooks& step = rl_factory_step_get(RL_STEP_OUTLINE_COLOURS);
  step.start = [] {
    rl_outline_colours_reset();
    return true;
  };
  step.stop = rl_outline_colours_reset;
  return true;
}();

}  // namespace

// ---- the frame ----

namespace {

// The lights in view that light locally (the second list after culling), for every pass after.
void gather_local_lights(rl_scene_renderer* r, const rl_scene_frame& frame, rl_device* device) {
  const vector3 origin = frame.scene != nullptr ? frame.scene->render_origin : vector3{};
  // Without a camera the lights are gathered around the render origin.
  const vector3 camera = frame.camera != nullptr ? frame.camera->transform.position : origin;
  rl_local_light_set& set = rl_local_lights_frame();
  rl_local_lights_gather(set, r->second.entities, r->second.count, camera, origin);
  // Applied at once; rl_scene_renderer_begin_pass applies the same set again for each later pass.
  rl_local_lights_apply(set, device);
}

}  // namespace

// Draws one frame into the target that is bound on entry and leaves target, viewport and depth
// range as it found them. In frozen mode, or while the targets are released, the passes are
// skipped, but the constants, the partition update and the restoring still happen. It needs the
// thread's drawing context; without one it returns with all timers at 0.
void rl_scene_renderer::render(rl_scene* frame_scene, rl_camera* camera, const hdr_settings* hdr,
                               const float* colour_correction) {
  rl_device* device = device_of_thread();
  rl_renderer* renderer = renderer_instance();
  const int64_t frame_start = os_performance_counter();
  trace_count = 0;
  step_mark = frame_start;
  frame_ticks = 0;
  for (int64_t& ticks : step_ticks) ticks = 0;
  if (device == nullptr || renderer == nullptr) return;
  // An image restore that the main thread could not draw is done before anything else touches the
  // targets.
  if (restore_pending) rl_scene_renderer_restore_images(this);
  rl_scene_post_frame_begin(this);
  // 1: metrics and texture slots.
  if (renderer->metrics != nullptr) renderer->metrics->frame_begin();
  // Targets sampled in the last frame may still be bound as textures, and must be let go before
  // they are drawn into again.
  for (uint32_t slot = 0; slot < RL_TEXTURE_SLOT_COUNT; ++slot) rl_device_set_texture_cached(device, slot, {});

  rl_scene_frame frame;
  frame.scene = frame_scene;
  frame.camera = camera;
  frame.hdr = hdr;
  frame.colour_correction = colour_correction;
  frame.d3d10 = device->supports_d3d10_features();
  if (frame_scene != nullptr)
    frame.light =
        frame_scene->main_light_override != nullptr ? frame_scene->main_light_override : frame_scene->sun_light;
  // A copy, not a reference: the passes change the pending state, and these values are needed
  // again at the end.
  const rl_state_block saved = device->data().pending;
  frame.output = saved.color_target;
  frame.output_depth = saved.depth_target;
  frame.saved_viewport = saved.viewport;
  frame.saved_depth_min = saved.depth_min;
  frame.saved_depth_max = saved.depth_max;

  // 2, 3: frame constants, partition housekeeping.
  rl_scene_renderer_set_frame_constants(this, frame_scene);
  if (frame_scene != nullptr && frame_scene->partitions[0] != nullptr) frame_scene->partitions[0]->update();
  // The query records not read in the last frame go (all of them after a camera jump).
  if (camera != nullptr && (mode_flags & RL_MODE_FROZEN) == 0) rl_vis_query_end_frame(camera->transform.position);
  rl_deformable_mesh_instances_process_hits();
  // 4
  if (g_advanced_terrain) rl_device_set_depth_range(device, 0.0f, TERRAIN_DEPTH_MAX);

  // Read before the passes run; the same bit is read again after them, because a capture sets it
  // in between.
  if ((mode_flags & RL_MODE_FROZEN) == 0 && targets_live) {
    // 6: culling.
    note_step(this, RL_FRAME_CULL);
    // Taken before culling, so that its camera inputs are ready when instances are submitted.
    take_batched_pass(this, frame);
    if (g_hooks.terrain_begin != nullptr) g_hooks.terrain_begin(this, frame);
    if (g_hooks.shadow_views != nullptr) g_hooks.shadow_views(this, frame);
    if (g_hooks.cull != nullptr)
      g_hooks.cull(this, frame);
    else
      cull_visibility(this, frame);
    // Must run before build_lists, since it takes the terrain pieces out of the visible list.
    if (g_hooks.terrain_cull != nullptr) g_hooks.terrain_cull(this, frame);
    gather_local_lights(this, frame, device);
    // 7: the draw lists (compound instances hand in their draws through the entry buffer and
    // measure their parts from the frame's camera).
    note_step(this, RL_FRAME_BUILD_LISTS);
    rl_compound_render_hooks& compound = rl_compound_render_hooks_get();
    // The hook table is shared by the program, so entry function and camera are written again for
    // each frame that builds lists.
    compound.draw_entry_add = rl_draw_entry_add;
    if (camera != nullptr) {
      compound.camera_position = camera->transform.position;
      compound.camera_forward = camera->transform.orientation.forward;
    }
    build_lists(this, frame);
    // 8: from here the full-size viewport.
    if ((mode_flags & RL_MODE_CAPTURE) != 0) frame.output = targets[RL_TARGET_POST_A].colour_view;
    rl_device_set_viewport(device, {0, 0, int32_t(full_size[0]), int32_t(full_size[1])});
    depth_prepass(this, frame, device);                                                                        // 9
    if (g_advanced_terrain && g_hooks.terrain_advanced != nullptr) g_hooks.terrain_advanced(this, frame, 11);  // 10
    // Issued right after the depth passes, when the depth buffer already holds the nearest
    // surfaces.
    rl_vis_query_issue(camera);
    if (g_hooks.shadows != nullptr) {  // 11
      note_step(this, RL_FRAME_SHADOWS);
      g_hooks.shadows(this, frame);
    }
    ambient_occlusion(this, frame, device);  // 12
    opaque_pass(this, frame, device);        // 13, 14
    sky_and_extras(this, frame, device);     // 15 .. 19
    translucent_lists(this, frame, device);  // 20
    glow_and_outlines(this, frame);          // 21
    composite_and_post(this, frame);         // 22
    overlay_pass(this, frame, device);       // 23
    if ((mode_flags & RL_MODE_CAPTURE) != 0) {
      note_step(this, RL_FRAME_CAPTURE);
      rl_scene_renderer_capture_frame(this);
    }
    release_batched_pass(this);
  }
  // The saved target, viewport and depth range again.
  frame.output = saved.color_target;
  restore_targets(device, frame);
  // 24: a frozen frame shows the captured image (from the frame that captured it on).
  if ((mode_flags & RL_MODE_FROZEN) != 0) {
    frozen_image(this, frame, device);
    restore_targets(device, frame);
  }
  const int64_t frame_end = os_performance_counter();
  // The last step has no successor to close it, so its time is added here.
  close_step(this, frame_end);
  frame_ticks = frame_end - frame_start;
}
