// The GPU visibility query records: their pool, the box each one draws, the issue pass, the read
// with its smoothing and the end-of-frame pass.
#include "render/scene/visibility_queries.h"

#include <cmath>

#include "base/index_list.h"
#include "base/message.h"
#include "base/random.h"
#include "base/sync.h"
#include "render/core/camera.h"
#include "render/core/primitive_renderer.h"
#include "render/core/rl_context.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "render/device/rl_device.h"
#include "render/resources/scene_entity.h"

namespace {

// Additive blending of the shader's zero colour (nothing changes), depth tested less-equal without
// writing, no face culling.
constexpr rl_state_word QUERY_STATE_WORD = 1u | (1u << 6);
constexpr uint32_t BOX_FORMAT = 11;
constexpr float BOX_GROWTH = 1.1f, BOX_MARGIN = 0.1f, GUARD_GROWTH = 0.05f, GUARD_MARGIN = 1.0f + 0.1f;

// Each index sits in exactly one of the two lists, which share the one links array, and a record
// has an owner exactly while it is on the used list. Code that changes either list must hold the
// lock.
struct query_pool {
  critical_section lock;
  rl_vis_query records[RL_VIS_QUERY_CAPACITY];
  index_link links[RL_VIS_QUERY_CAPACITY];
  index_list free_list;
  index_list used_list;
  vector3 last_camera;
  // False until the first end-of-frame pass has stored a position, so that pass can't take an
  // unset last_camera for a jump.
  bool camera_known = false;
  // The countdown's jitter draws from the pool's own generator under its lock: the walk reads on
  // worker threads, and draws from the program-wide generator there would race the game's and
  // change what it draws from one run to the next.
  mt_random_generator jitter;

  query_pool() {
    critical_section_init(&lock);
    // Slots are handed out from the front and come back at the tail, so a freed slot is reused as
    // late as possible.
    for (int32_t i = 0; i < RL_VIS_QUERY_CAPACITY; ++i) index_list_append(&free_list, links, uint16_t(i));
  }
};

// Made by a static initialiser before the renderer starts and kept for the process.
query_pool& pool() {
  // The pool is not deleted, so an entity destructor that runs during static teardown still finds
  // a working lock and record array.
  static query_pool* p = new query_pool;
  return *p;
}
[[maybe_unused]] const bool POOL_MADE = (pool(), true);

// The drawing side, made at the renderer's start-up (and again on an issue with another device):
// the unit box and the shader handles.
struct box_drawing {
  rl_device* device = nullptr;
  rl_buffer_handle vertices;
  rl_buffer_handle indices;
  int32_t shader = -1;
  int32_t world_param = -1, scale_param = -1, offset_param = -1, velocity_param = -1;
};
box_drawing g_box;

rl_renderer* renderer() { return rl_renderer::instance(); }

// The record of an entity's slot when the entity still owns it.
rl_vis_query* record_of(query_pool& p, const rl_scene_entity* entity) {
  // The slot number alone proves nothing, because the record may since have gone to another
  // entity. The owner must match too. Call it with the lock held, or the owner can change between
  // the test and the use.
  const int32_t slot = entity->visibility_slot;
  if (slot < 0 || slot >= RL_VIS_QUERY_CAPACITY) return nullptr;
  rl_vis_query* r = &p.records[slot];
  return r->owner == entity ? r : nullptr;
}

void free_queries(rl_vis_query* r) {
  rl_renderer* rend = renderer();
  // With the renderer already gone there is nowhere to return the handles, so they are just
  // cleared. Otherwise each one goes back to the renderer's pool, which would run dry if handles
  // were dropped.
  for (int32_t i = 0; i < r->pending; ++i) {
    if (rend != nullptr) rl_query_free(rend, r->queries[i]);
    r->queries[i] = rl_query_handle{};
  }
  r->pending = 0;
}

// Under the lock: the record back on the free list, its queries freed, its owner's slot cleared.
void release_locked(query_pool& p, uint16_t index) {
  rl_vis_query* r = &p.records[index];
  // A record without an owner is already on the free list, and linking it a second time would
  // corrupt both lists.
  if (r->owner == nullptr) return;
  free_queries(r);
  // The entity is reached through the owner pointer, so its slot is cleared before that pointer
  // is. The old result and countdown stay behind in the record until creation resets them.
  r->owner->visibility_slot = -1;
  r->owner->note_change();
  r->owner = nullptr;
  r->flags = 0;
  index_list_unlink(&p.used_list, p.links, index);
  index_list_append(&p.free_list, p.links, index);
}

void compute_box(rl_vis_query* r, rl_scene_entity* entity, float near_distance) {
  vector3 min, max;
  bounding_volume_to_bbox(entity->local_bounds, min, max);
  rl_vis_query_box(min, max, near_distance, *r);
  // This flag tells the issue pass that the stored box matches the entity's bounds. Whoever
  // changes the bounds must clear it, and the next issue then recomputes both boxes.
  entity->set_flags(uint16_t(entity->flags | RL_ENTITY_BOUNDS_STABLE));
}

bool inside_guard(const rl_vis_query& r, const rl_scene_entity& entity, const vector3& camera) {
  // The camera is moved into the entity's frame rather than the box into the world, so a rotated
  // entity still needs just six comparisons. A camera exactly on a face counts as inside.
  vector3 local = camera;
  vector3_to_local(local, entity.transform.position, entity.transform.orientation);
  return local.x >= r.guard_min.x && local.x <= r.guard_max.x && local.y >= r.guard_min.y && local.y <= r.guard_max.y &&
         local.z >= r.guard_min.z && local.z <= r.guard_max.z;
}

void release_box(box_drawing& box) {
  if (box.device != nullptr) {
    if (box.vertices.buffer) box.device->release_vertex_buffer(box.vertices);
    if (box.indices.buffer) box.device->release_index_buffer(box.indices);
  }
  // Back to the defaults, with a null device and shader -1, so the next make_box builds everything
  // again.
  box = box_drawing{};
}

// The unit box (corners at -/+0.5, 12 triangles) and the shader's handles, for this device.
bool make_box(rl_device* device) {
  if (g_box.device == device && g_box.vertices.buffer && g_box.shader >= 0) return true;
  release_box(g_box);
  // The shader is looked up before any buffer is made. If it is missing, the device stays null and
  // each later call repeats the lookup.
  g_box.shader = rl_shader_find("rl_vis_query");
  if (g_box.shader < 0) return false;
  g_box.world_param = rl_shader_find_param(g_box.shader, name_crc("World_xform"));
  g_box.scale_param = rl_shader_find_param(g_box.shader, name_crc("Scale"));
  g_box.offset_param = rl_shader_find_param(g_box.shader, name_crc("Offset"));
  g_box.velocity_param = rl_shader_find_param(g_box.shader, name_crc("Camera_velocity"));
  rl_vertex_3d corners[8];
  // The bits of the corner number choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner
  // 5 is therefore (0.5, -0.5, 0.5), and the index table relies on this numbering.
  for (int i = 0; i < 8; ++i)
    corners[i] = {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f, 0.0f, 0.0f, 0xFFFFFFFFu};
  static constexpr uint16_t INDICES[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                           2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  // Set before the buffers are created, because release_box needs the device to give back one
  // buffer when the other fails.
  g_box.device = device;
  g_box.vertices = device->create_vertex_buffer(corners, sizeof(corners), 2);
  g_box.indices = device->create_index_buffer(INDICES, sizeof(INDICES), 2, 2);
  if (!g_box.vertices.buffer || !g_box.indices.buffer) {
    msg_set("No device buffers for the visibility query box.");
    release_box(g_box);
    return false;
  }
  return true;
}

// The renderer's start-up makes the box and finds the shader for the device it started on; a
// library without "rl_vis_query" leaves the queries undrawn and the start-up goes on.
bool start_step() {
  rl_vis_query_startup();
  return true;
}

[[maybe_unused]] const bool STEP_INSTALLED = (rl_factory_step_get(RL_STEP_VISIBILITY_MANAGER).start = start_step, true);

void set_param(rl_device* device, int32_t param, const vector3& v) {
  // A parameter the shader doesn't have is skipped. For the others the low byte of the handle is
  // the constant register.
  if (param < 0) return;
  const float value[4] = {v.x, v.y, v.z, 0.0f};
  device->set_vs_float_constants(uint32_t(param) & 0xFF, value, 1);
}

// The query box drawn under one new query of the pool.
void issue_one(rl_device* device, rl_renderer* rend, rl_vis_query* r) {
  // The caller must have checked that pending is below the issue limit, since the handle is stored
  // at queries[pending] without a test here. Appending at the end keeps the array oldest first.
  const rl_query_handle handle = rl_query_begin(rend);
  if (handle.index < 0) return;  // the pool has none: the last result stands
  rl_state_set_world(r->owner->transform);
  rl_state_commit_transforms();
  set_param(device, g_box.scale_param, r->size);
  set_param(device, g_box.offset_param, r->centre);
  device->draw_indexed(2, 0, 0, 8, 0, 12);
  rl_query_end(rend, handle);
  r->queries[r->pending++] = handle;
}

}  // namespace

// Take a local box from -1 to 1 on an axis and a near distance of 0.1. The drawn size is 2 x 1.1 +
// 0.1 = 2.3, so it reaches 1.15 each way, while the guard grows by 2 x 0.05 + 1.2 = 1.3 and
// reaches 2.3. The guard exceeds the drawn box by near + 1.05 on each side, so a camera outside it
// can't cut the drawn faces with its near plane.
void rl_vis_query_box(const vector3& min, const vector3& max, float near_distance, rl_vis_query& r) {
  const vector3 s = max - min;
  r.centre = (min + max) * 0.5f;
  r.size = s * BOX_GROWTH + vector3{BOX_MARGIN, BOX_MARGIN, BOX_MARGIN};
  const float margin = near_distance + GUARD_MARGIN;
  const vector3 grow = s * GUARD_GROWTH + vector3{margin, margin, margin};
  r.guard_min = min - grow;
  r.guard_max = max + grow;
}

bool rl_vis_query_create(rl_scene_entity* entity, float near_distance) {
  rl_renderer* rend = renderer();
  if (entity == nullptr || rend == nullptr || rend->queries == nullptr) return false;
  query_pool& p = pool();
  critical_section_guard guard(&p.lock);
  // An entity that already has a record keeps it with its history, so repeated calls are harmless.
  if (record_of(p, entity) != nullptr) return true;
  if (p.free_list.count == 0) return false;
  const uint16_t index = p.free_list.first;
  index_list_unlink(&p.free_list, p.links, index);
  index_list_append(&p.used_list, p.links, index);
  rl_vis_query* r = &p.records[index];
  *r = rl_vis_query{};
  r->owner = entity;
  // Counts as read from the start; otherwise the end-of-frame pass of the same frame would drop
  // the new record before its first query could return.
  r->flags = RL_VIS_QUERY_READ;
  compute_box(r, entity, near_distance);
  entity->visibility_slot = index;
  entity->note_change();
  return true;
}

void rl_vis_query_seed(uint32_t seed) {
  query_pool& p = pool();
  critical_section_guard guard(&p.lock);
  p.jitter.seed_with(seed);
}

int32_t rl_vis_query_read(rl_scene_entity* entity) {
  query_pool& p = pool();
  critical_section_guard guard(&p.lock);
  rl_vis_query* r = record_of(p, entity);
  if (r == nullptr) return RL_VIS_UNDECIDED;
  r->flags |= RL_VIS_QUERY_READ;
  // No query is drawn from inside the guard box, so the entity is taken as visible and queries
  // still in flight are discarded. The countdown is reloaded so that an old zero result can't hide
  // the entity right after the camera leaves.
  if ((r->flags & RL_VIS_QUERY_CAMERA_INSIDE) != 0) {
    r->countdown = 3;
    free_queries(r);
    return RL_VIS_VISIBLE;
  }
  rl_renderer* rend = renderer();
  // Takes the first query that is ready, starting with the oldest, and closes the gap. With two
  // pending and the first ready, the second moves to place 0 and pending becomes 1. Any other
  // finished query waits for the next read.
  for (int32_t i = 0; i < r->pending && rend != nullptr; ++i) {
    const int32_t result = rl_query_result(rend, r->queries[i]);
    if (result < 0) continue;  // not ready, or from before a device reset
    r->result = result;
    rl_query_free(rend, r->queries[i]);
    for (int32_t k = i + 1; k < r->pending; ++k) r->queries[k - 1] = r->queries[k];
    r->queries[--r->pending] = rl_query_handle{};
    break;
  }
  // The initial value is positive as well, so a new record loads its countdown here but reports
  // undecided until a real result arrives.
  if (r->result > 0) {
    r->countdown = int8_t(3 + p.jitter.next() % 3u);
    return r->result != RL_VIS_QUERY_INITIAL_RESULT ? RL_VIS_VISIBLE : RL_VIS_UNDECIDED;
  }
  // The countdown falls with each read, not with each new result, and a stored zero stands in
  // between. Loaded with 4, it gives four undecided reads and the fifth says hidden. The random
  // part spreads this over 3 to 5 reads, so entities that disappear together needn't all switch in
  // the same frame.
  if (r->countdown < 1) {
    r->countdown = 0;
    return RL_VIS_HIDDEN;
  }
  --r->countdown;
  return RL_VIS_UNDECIDED;
}

void rl_vis_query_release(rl_scene_entity* entity) {
  if (entity == nullptr) return;
  query_pool& p = pool();
  critical_section_guard guard(&p.lock);
  if (record_of(p, entity) != nullptr) release_locked(p, uint16_t(entity->visibility_slot));
  // Cleared even when the slot's record belongs to another entity, so a stale number does not
  // survive.
  entity->visibility_slot = -1;
  entity->note_change();
}

void rl_vis_query_issue(rl_camera* camera) {
  rl_device* device = nullptr;
  rl_state_manager* s = nullptr;
  rl_renderer* rend = renderer();
  if (camera == nullptr || rend == nullptr || rend->queries == nullptr || !rl_context_get(&device, &s)) return;
  query_pool& p = pool();
  if (p.used_list.count == 0 || !make_box(device)) return;
  // The pass overrides the state word, shader type and variant, so they are kept here and put back
  // after the loop for the draws that follow.
  const rl_state_word saved_word = s->state_word;
  const bool saved_in_force = (s->flags & RL_STATE_IN_FORCE) != 0;
  const uint32_t saved_type = s->shader_type, saved_variant = s->shader_variant;
  s->shader_type = 0;
  s->shader_variant = 0;
  rl_shader_library_bind(rl_shader_library::instance(), g_box.shader, 3, 0);
  rl_draw_set_state(&QUERY_STATE_WORD, true);
  rl_state_set_vertex_format(BOX_FORMAT, rend);
  rl_state_word word = s->state_word;
  rl_state_apply(&word, rend, true);
  rl_state_select_rasterizer(rend);
  rl_device_set_stream_cached(device, 0, g_box.vertices, 0, sizeof(rl_vertex_3d), 0, false);
  rl_device_set_index_buffer_cached(device, g_box.indices);
  rl_device_commit_state(device);
  const vector3 eye = camera->transform.position;
  {
    // Held for the whole walk: an entity being destroyed on another thread waits in its release,
    // so the owner pointers stay valid while their boxes are drawn.
    critical_section_guard guard(&p.lock);
    for (uint16_t i = p.used_list.first, n = p.used_list.count; n > 0; i = p.links[i].next, --n) {
      rl_vis_query* r = &p.records[i];
      rl_scene_entity* entity = r->owner;
      if ((entity->flags & RL_ENTITY_BOUNDS_STABLE) == 0) compute_box(r, entity, camera->near_distance);
      if (inside_guard(*r, *entity, eye)) {
        r->flags |= RL_VIS_QUERY_CAMERA_INSIDE;
        continue;
      }
      r->flags &= ~RL_VIS_QUERY_CAMERA_INSIDE;
      // When results are late the record skips a frame instead of waiting for the GPU.
      if (r->pending < RL_VIS_QUERY_ISSUE_LIMIT) issue_one(device, rend, r);
    }
  }
  rl_draw_set_state(&saved_word, saved_in_force);
  s->shader_type = saved_type;
  s->shader_variant = saved_variant;
  rl_state_set_world(matrix43{});
}

void rl_vis_query_end_frame(const vector3& camera_position) {
  query_pool& p = pool();
  critical_section_guard guard(&p.lock);
  for (uint16_t i = p.used_list.first, n = p.used_list.count; n > 0; --n) {
    // Taken before the release, which relinks this index into the free list and would lead the
    // walk astray.
    const uint16_t next = p.links[i].next;
    rl_vis_query* r = &p.records[i];
    if ((r->flags & RL_VIS_QUERY_READ) == 0)
      release_locked(p, i);
    else
      r->flags &= ~RL_VIS_QUERY_READ;
    i = next;
  }
  // Results from the old viewpoint say nothing about the new one. The comparison is strict, so a
  // move of exactly 3 units keeps the records.
  const bool jumped = p.camera_known && vector3_length(camera_position - p.last_camera) > RL_VIS_QUERY_CAMERA_JUMP;
  if (jumped)
    while (p.used_list.count > 0) release_locked(p, p.used_list.first);
  p.last_camera = camera_position;
  p.camera_known = true;
}

bool rl_vis_query_startup() {
  rl_device* device = nullptr;
  rl_state_manager* s = nullptr;
  return rl_context_get(&device, &s) && make_box(device);
}

void rl_vis_query_shutdown() {
  query_pool& p = pool();
  {
    critical_section_guard guard(&p.lock);
    while (p.used_list.count > 0) release_locked(p, p.used_list.first);
    // The first end-of-frame pass after a restart then has no old position to compare with.
    p.camera_known = false;
  }
  release_box(g_box);
}

int32_t rl_vis_query_used_count() {
  query_pool& p = pool();
  critical_section_guard guard(&p.lock);
  return p.used_list.count;
}

bool rl_vis_query_get(int32_t index, rl_vis_query* out) {
  if (index < 0 || index >= RL_VIS_QUERY_CAPACITY || out == nullptr) return false;
  query_pool& p = pool();
  critical_section_guard guard(&p.lock);
  // The copy's query handles still belong to the record, so the caller must not free them.
  if (p.records[index].owner == nullptr) return false;
  *out = p.records[index];
  return true;
}
