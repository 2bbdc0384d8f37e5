/*
 * Takes the terrain pieces out of a frame's visible list, sorts the detailed ones into near,
 * middle and far bands, and draws them in the passes the scene renderer asks for. Startup installs
 * four hooks that work on the single shared renderer. In a frame the begin step empties the
 * inputs, the cull step fills and classifies them, and the draw steps read the resulting lists, so
 * culling has to come before drawing.
 */
#include "render/scene/terrain_renderer.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "base/message.h"
#include "render/core/camera.h"
#include "render/core/frustum.h"
#include "render/core/frustum_tests.h"
#include "render/core/rl_context.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "render/scene/scene.h"
#include "render/scene/scene_renderer.h"
#include "render/scene/terrain_meshes.h"
#include "render/scene/terrain_occluder.h"

// A detailed piece whose box comes within this distance of the eye gets selector 0, unless the far
// limit has already claimed it.
float rl_terrain_near_radius = 140.0f;
// While this is 0, `draw` leaves out the low-detail pieces; startup sets it and shutdown clears
// it.
uint8_t rl_render_world_ready = 0;

namespace {

int32_t g_live = 0;
// Null before startup and after shutdown, so each hook step checks it.
rl_terrain_renderer* g_terrain = nullptr;

bool is_low_detail(const rl_scene_entity* e) { return e->tag == RL_LOW_LOD_MESH_TAG; }
bool is_landmark(const rl_scene_entity* e) { return e->tag == RL_LANDMARK_LOD_MESH_TAG; }

// Every list entry draws itself through its class's draw.
void draw_entity(rl_scene_entity* e, uint32_t draw_flags) {
  // The tags are tested before the kind because the low-detail and landmark classes are not
  // renderable instances and need their own casts. An entity that matches none of the three is
  // skipped.
  if (is_low_detail(e))
    static_cast<rl_low_lod_mesh_instance*>(e)->draw(nullptr, nullptr, draw_flags);
  else if (is_landmark(e))
    static_cast<rl_landmark_lod_mesh_instance*>(e)->draw(nullptr, nullptr, draw_flags);
  else if (e->kind == RL_KIND_INSTANCE)
    static_cast<rl_renderable_instance*>(e)->draw(nullptr, nullptr, draw_flags);
}

void set_shader(uint32_t type, uint32_t variant) {
  if (rl_state_manager* s = rl_context_state_manager()) {
    s->shader_type = type;
    s->shader_variant = variant;
  }
}

// Valid only for entities of kind `RL_KIND_INSTANCE`; the cast is unchecked, so callers test the
// kind first.
int16_t& selector_of(rl_scene_entity* e) { return static_cast<rl_renderable_instance*>(e)->material_variant; }

// Nearest first; distances within a relative 0.0001 are not ordered.
int compare_depth(const void* a, const void* b) {
  // `classify` stores squared distances here, so the tolerance applies to squares: 10000 and
  // 10000.5 differ by less than 1 and compare equal.
  const float da = (*static_cast<rl_scene_entity* const*>(a))->depth;
  const float db = (*static_cast<rl_scene_entity* const*>(b))->depth;
  if (std::fabs(da - db) <= 0.0001f * std::fmax(std::fabs(da), std::fabs(db))) return 0;
  return da < db ? -1 : 1;
}

bool box_reaches_sphere(const rl_scene_entity* e, const vector3& centre, float radius) {
  vector3 min, max;
  bounding_volume_to_bbox(e->world_bounds, min, max);
  return bbox_distance_squared(min, max, centre) <= radius * radius;
}

// ---- the scene renderer's terrain steps ----

void step_begin(rl_scene_renderer*, rl_scene_frame&) {
  if (g_terrain != nullptr) g_terrain->begin_frame();
}

// The visibility manager's height-mesh (0), low-detail (3) and landmark (4) output lists arrive
// in the visible list; the terrain takes them out into its three inputs.
void step_cull(rl_scene_renderer* r, rl_scene_frame& frame) {
  if (g_terrain == nullptr || frame.camera == nullptr || frame.scene == nullptr) return;
  const vector3 eye = frame.camera->transform.position;
  // The list is compacted in place. `kept` never passes `i`, so no unread entry is overwritten:
  // tree, height mesh, rock becomes tree, rock with `kept` 2.
  int32_t kept = 0;
  for (int32_t i = 0; i < r->visible.count; ++i) {
    rl_scene_entity* e = r->visible.entities[i];
    rl_terrain_list* input = nullptr;
    if (e->visibility_list == RL_LIST_HEIGHT_MESH)
      input = &g_terrain->height_input;
    else if (e->visibility_list == RL_LIST_LOW_LOD)
      input = &g_terrain->low_detail_input;
    else if (e->visibility_list == RL_LIST_LANDMARKS)
      input = &g_terrain->landmark_input;
    if (input == nullptr) {
      r->visible.entities[kept++] = e;
      continue;
    }
    // A terrain piece marked as not drawn still leaves the visible list but enters no input.
    if ((e->flags & RL_ENTITY_NOT_DRAWN) == 0) input->add(e);
  }
  r->visible.count = kept;
  g_terrain->classify(eye);
}

void step_draw(rl_scene_renderer* r, rl_scene_frame&, int32_t kind, bool without_d3d10) {
  if (g_terrain == nullptr) return;
  // The opaque pass draws kind 0 on devices with the Direct3D 10 features and 1 without.
  const int32_t pass_kind = kind == 1 && !without_d3d10 ? 0 : kind;
  g_terrain->draw(r->main_view_bit, pass_kind, false);
}

void step_advanced(rl_scene_renderer*, rl_scene_frame& frame, int32_t slot) {
  if (g_terrain != nullptr && slot == 12) g_terrain->draw_far_landmarks(frame.camera);
}

}  // namespace

// Returns false and changes nothing when the list is full or `init` has not allocated it yet.
bool rl_terrain_list::add(rl_scene_entity* entity) {
  if (entries == nullptr || count >= capacity) return false;
  entries[count++] = entity;
  return true;
}

rl_terrain_renderer* rl_terrain_renderer_new() {
  // `aligned_alloc` wants a size that is a multiple of the alignment, so it is rounded up: 100
  // bytes would become 112. The object is built in place, so it has to be ended with `release`,
  // not `delete`.
  void* memory = std::aligned_alloc(16, (sizeof(rl_terrain_renderer) + 15) & ~size_t(15));
  if (memory == nullptr) {
    msg_set("No memory for the terrain renderer.");
    return nullptr;
  }
  ++g_live;
  return new (memory) rl_terrain_renderer();
}

int32_t rl_terrain_renderer_live_count() { return g_live; }

rl_terrain_renderer::~rl_terrain_renderer() {
  std::free(height_input.entries);
  std::free(low_detail_input.entries);
  std::free(landmark_input.entries);
}

void rl_terrain_renderer::release() {
  --g_live;
  this->~rl_terrain_renderer();
  std::free(this);
}

// Can be called again: lists that already exist are kept, so a retry after a failed allocation
// continues with the missing ones. `ready` is set once all three exist.
bool rl_terrain_renderer::init() {
  rl_terrain_list* lists[3] = {&height_input, &low_detail_input, &landmark_input};
  const int32_t capacities[3] = {RL_TERRAIN_HEIGHT_INPUT_CAPACITY, RL_TERRAIN_LOW_DETAIL_CAPACITY,
                                 RL_TERRAIN_LANDMARK_CAPACITY};
  for (int i = 0; i < 3; ++i) {
    if (lists[i]->entries != nullptr) continue;
    lists[i]->entries = static_cast<rl_scene_entity**>(std::calloc(size_t(capacities[i]), sizeof(rl_scene_entity*)));
    if (lists[i]->entries == nullptr) {
      msg_set("No memory for the terrain renderer's input lists.");
      return false;
    }
    lists[i]->capacity = capacities[i];
    lists[i]->count = 0;
  }
  ready = true;
  return true;
}

// Empties only the inputs; `classify` resets the bands and the low-detail list itself.
void rl_terrain_renderer::begin_frame() {
  height_input.count = 0;
  low_detail_input.count = 0;
  landmark_input.count = 0;
}

void rl_terrain_renderer::classify(const vector3& eye) {
  if (!ready) return;
  camera_position = eye;
  for (int32_t i = 0; i < height_input.count; ++i) {
    rl_scene_entity* e = height_input.entries[i];
    if ((e->flags & RL_ENTITY_BOUNDS_DIRTY) != 0) rl_scene_entity_refresh_world_bounds(e);
    vector3 min, max;
    bounding_volume_to_bbox(e->world_bounds, min, max);
    // The squared distance from the eye to the piece's box, used for both the sort and the far
    // limit.
    e->depth = bbox_distance_squared(min, max, eye);
    if (e->kind == RL_KIND_INSTANCE) selector_of(e) = 2;
  }
  // Sorting before the split fills each band nearest first, so when a band is full the more
  // distant pieces are the ones left out.
  std::qsort(height_input.entries, size_t(height_input.count), sizeof(rl_scene_entity*), compare_depth);
  near_band.count = middle_band.count = far_band.count = 0;
  for (int32_t i = 0; i < height_input.count; ++i) {
    rl_scene_entity* e = height_input.entries[i];
    if (is_low_detail(e) || e->kind != RL_KIND_INSTANCE) continue;
    int16_t selector = 0;
    rl_scene_entity** band = near_band.entries;
    int32_t* count = &near_band.count;
    // The far limit is tested first and wins over the near radius. Below that limit, with the
    // radius at 140 (19600 squared), a depth of 10000 gives selector 0 and 22500 gives 1.
    if (e->depth > RL_TERRAIN_FAR_BAND_SQUARED) {
      selector = 2, band = far_band.entries, count = &far_band.count;
    } else if (!box_reaches_sphere(e, eye, rl_terrain_near_radius)) {
      selector = 1, band = middle_band.entries, count = &middle_band.count;
    }
    // Written before the capacity test, so a piece that no longer fits its band still gets its
    // selector.
    selector_of(e) = selector;
    if (*count < band_capacity && *count < RL_TERRAIN_BAND_CAPACITY) band[(*count)++] = e;
  }
  low_detail.count = 0;
  for (int32_t i = 0; i < low_detail_input.count; ++i) {
    rl_scene_entity* e = low_detail_input.entries[i];
    if (is_low_detail(e) && low_detail.count < RL_TERRAIN_LOW_DETAIL_CAPACITY)
      low_detail.entries[low_detail.count++] = e;
  }
}

// An entry is drawn when its layer mask shares at least one bit with `mask`: layers 6 match mask 2
// but not mask 1.
void rl_terrain_renderer::draw_list(rl_scene_entity* const* entries, int32_t count, uint32_t mask, bool flag) {
  for (int32_t i = 0; i < count; ++i)
    if ((entries[i]->layer_mask & mask) != 0) draw_entity(entries[i], flag ? RL_DRAW_SHADOW_PASS : 0);
}

void rl_terrain_renderer::draw_low_detail_list(rl_scene_entity* const* entries, int32_t count, uint32_t mask) {
  for (int32_t i = 0; i < count; ++i)
    if (is_low_detail(entries[i]) && (entries[i]->layer_mask & mask) != 0) draw_entity(entries[i], 0);
}

// Kind 0 draws the bands and the low-detail pieces, 1 the bands only, 2 the low-detail pieces
// only. A depth-only pass also leaves out the low-detail pieces.
void rl_terrain_renderer::draw(uint32_t mask, int32_t pass_kind, bool flag) {
  if (!ready) return;
  set_shader(1, 0);
  if (pass_kind != 2) {
    draw_list(near_band.entries, near_band.count, mask, flag);
    draw_list(middle_band.entries, middle_band.count, mask, flag);
    draw_list(far_band.entries, far_band.count, mask, flag);
  }
  rl_state_manager* s = rl_context_state_manager();
  const bool depth_only = s != nullptr && (s->flags & RL_STATE_DEPTH_ONLY) != 0;
  if (rl_render_world_ready != 0 && pass_kind != 1 && !depth_only)
    draw_low_detail_list(low_detail.entries, low_detail.count, mask);
}

// Unlike `draw`, this does not select the terrain shader, so the caller's shader setting stays in
// force.
void rl_terrain_renderer::draw_near(uint32_t mask, bool flag) {
  if (ready) draw_list(near_band.entries, near_band.count, mask, flag);
}

void rl_terrain_renderer::draw_shadow_casters(uint32_t mask) {
  if (!ready) return;
  set_shader(1, 0);
  draw_list(near_band.entries, near_band.count, mask, true);
  draw_list(middle_band.entries, middle_band.count, mask, true);
  draw_list(far_band.entries, far_band.count, mask, true);
  // Takes the low-detail pieces straight from the input list and, unlike `draw`, tests neither
  // `rl_render_world_ready` nor the depth-only flag.
  draw_low_detail_list(low_detail_input.entries, low_detail_input.count, mask);
}

void rl_terrain_renderer::draw_far_landmarks(rl_camera* camera) {
  rl_device* device;
  rl_state_manager* s;
  if (!ready || camera == nullptr || !rl_context_get(&device, &s)) return;
  // Depth range, state word and camera distances are saved before anything changes, because the
  // pass alters shared state that later drawing relies on.
  const float kept_min = device->data().pending.depth_min, kept_max = device->data().pending.depth_max;
  const uint32_t kept_word = s->state_word;
  rl_device_set_depth_range(device, RL_TERRAIN_LANDMARK_DEPTH_MIN, 1.0f);
  set_shader(1, 0);
  const float near_distance = camera->near_distance, far_distance = camera->far_distance;
  // The landmark range starts at the normal far plane less the offset, worked out from the saved
  // far distance.
  camera->near_distance = far_distance - RL_TERRAIN_LANDMARK_NEAR_OFFSET;
  camera->far_distance = RL_TERRAIN_LANDMARK_FAR;
  rl_camera_set(camera);
  last_far_pass = {camera->near_distance, camera->far_distance, device->data().pending.depth_min,
                   device->data().pending.depth_max, 0};
  for (int32_t i = 0; i < landmark_input.count; ++i) {
    if (!is_landmark(landmark_input.entries[i])) continue;
    draw_entity(landmark_input.entries[i], 0);
    ++last_far_pass.drawn;
  }
  // Both distances go back before `rl_camera_set`, so that the call applies the normal view again;
  // the state word and depth range follow once the landmarks are drawn.
  camera->near_distance = near_distance;
  camera->far_distance = far_distance;
  rl_camera_set(camera);
  rl_draw_set_state(&kept_word, true);
  rl_device_set_depth_range(device, kept_min, kept_max);
}

// A renderer left by an earlier call is reused. The hooks are installed only after `init`
// succeeds, so after a failed first start no step runs, and the call can be repeated.
bool rl_terrain_renderer_startup() {
  if (g_terrain == nullptr) {
    g_terrain = rl_terrain_renderer_new();
    if (g_terrain == nullptr) return false;
  }
  if (!g_terrain->init()) return false;
  g_terrain->scene_renderer = rl_scene_renderer_of(rl_scene_default());
  rl_scene_renderer_hooks& hooks = rl_scene_renderer_hooks_get();
  hooks.terrain_begin = step_begin;
  hooks.terrain_cull = step_cull;
  hooks.terrain_draw = step_draw;
  hooks.terrain_advanced = step_advanced;
  rl_render_world_ready = 1;
  return true;
}

// The hooks are removed before the renderer is released, so they cannot lead to a freed object.
// Calling this without a startup does no harm.
void rl_terrain_renderer_shutdown() {
  rl_scene_renderer_hooks& hooks = rl_scene_renderer_hooks_get();
  hooks.terrain_begin = nullptr;
  hooks.terrain_cull = nullptr;
  hooks.terrain_draw = nullptr;
  hooks.terrain_advanced = nullptr;
  rl_render_world_ready = 0;
  if (g_terrain != nullptr) g_terrain->release();
  g_terrain = nullptr;
}

rl_terrain_renderer* rl_terrain_renderer_get() { return g_terrain; }
