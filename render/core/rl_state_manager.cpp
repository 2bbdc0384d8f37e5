/*
 * Hands out draw-state managers from a fixed pool and runs the setters that change the calling
 * thread's manager and its device. Slots are taken and returned under the pool's lock, while the
 * setters take no lock and work on what rl_context_get yields, changing nothing when it fails. The
 * vector and scalar setters store a value and upload its register in the same call. Matrices go in
 * stages: a setter stores them, rl_state_update_matrices or rl_state_set_screen_size rebuilds the
 * products, and rl_state_commit_transforms or rl_state_upload_view_projection sends them.
 */
#include "render/core/rl_state_manager.h"

#include <new>

#include "base/message.h"
#include "base/sync.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"

namespace {

// The pool: one block of ten slots and the free stack of their addresses, slot 0 at the bottom.
struct state_manager_pool {
  // Raw bytes rather than managers, so nothing is constructed until a slot is handed out. The
  // alignment rounds the slot size up to a multiple of 16, which keeps each following slot aligned
  // too.
  struct alignas(16) slot {
    unsigned char bytes[sizeof(rl_state_manager)];
  };
  slot block[RL_STATE_MANAGER_CAPACITY];
  // Entries below top are the free slots; entries at or above it are leftovers and must not be
  // read.
  void* stack[RL_STATE_MANAGER_CAPACITY] = {};
  int top = 0;
  short_lock lock;
  state_manager_pool() { restack(); }
  void restack() {
    top = 0;
    for (int i = 0; i < RL_STATE_MANAGER_CAPACITY; ++i) stack[top++] = &block[i];
  }
};

state_manager_pool& state_pool() {
  // Built on the first call, which the language makes safe when several threads arrive together,
  // so no start-up order is needed.
  static state_manager_pool pool;
  return pool;
}

void store4(float* field, float a, float b, float c, float d) {
  field[0] = a;
  field[1] = b;
  field[2] = c;
  field[3] = d;
}

void upload_ps(rl_device* device, uint32_t reg, float a, float b, float c, float d) {
  const float v[4] = {a, b, c, d};
  device->set_ps_float_constants(reg, v, 1);
}

void upload_vs(rl_device* device, uint32_t reg, float a, float b, float c, float d) {
  const float v[4] = {a, b, c, d};
  device->set_vs_float_constants(reg, v, 1);
}

// Pixel register 1 holds a product, so the setters of both factors share this upload and each
// relies on the other's stored value. Base 0.5 with tint 0.5 sends 0.25. Both start at zero in a
// new manager, so the register receives zeros until both have been set.
void upload_base_times_tint(rl_device* device, const rl_state_manager* s) {
  upload_ps(device, 1, s->base_color[0] * s->tint[0], s->base_color[1] * s->tint[1], s->base_color[2] * s->tint[2],
            s->base_color[3] * s->tint[3]);
}

// Row-vector products formed element by element in double precision, stored as floats.
void multiply(matrix44& out, const matrix44& a, const matrix44& b) {
  // Built aside and copied at the end, so out may be the same matrix as a or b.
  matrix44 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += double(a.m[i][k]) * double(b.m[k][j]);
      r.m[i][j] = static_cast<float>(sum);
    }
  }
  out = r;
}

matrix44 as_matrix44(const matrix43& t) {
  matrix44 m;
  const vector3 rows[4] = {t.orientation.right, t.orientation.up, t.orientation.forward, t.position};
  for (int i = 0; i < 4; ++i) {
    m.m[i][0] = rows[i].x;
    m.m[i][1] = rows[i].y;
    m.m[i][2] = rows[i].z;
    // The last column is 0, 0, 0, 1 and the position sits in row 3, the layout a row vector
    // multiplied from the left needs for translation.
    m.m[i][3] = i == 3 ? 1.0f : 0.0f;
  }
  return m;
}

// Registers 0..3: the view-projection transposed (one column per register).
void upload_view_projection(rl_device* device, const rl_state_manager* s) {
  float columns[16];
  for (int c = 0; c < 4; ++c) {
    // Element m[3][0], the x translation, lands in columns[3], the fourth component of register 0.
    // A shader can then get each output component as one dot product with a register.
    for (int r = 0; r < 4; ++r) columns[c * 4 + r] = s->view_projection.m[r][c];
  }
  device->set_vs_float_constants(0, columns, 4);
}

void update_products(rl_state_manager* s) {
  // Must come first, because the two products below read view_projection.
  multiply(s->view_projection, s->view, s->projection);
  multiply(s->view_projection_viewport, s->view_projection, s->viewport);
  multiply(s->world_view_projection, as_matrix44(s->world[s->world_index]), s->view_projection);
}

}  // namespace

rl_state_manager* rl_state_manager_new() {
  state_manager_pool& pool = state_pool();
  void* storage = nullptr;
  {
    short_lock_guard guard(pool.lock);
    if (pool.top < 1) return nullptr;
    storage = pool.stack[--pool.top];
  }
  // Construction can run outside the lock, since the popped slot is no longer on the stack and no
  // other thread can receive it.
  auto* state = new (storage) rl_state_manager();
  state->debug_tag = RL_STATE_MANAGER_TAG;
  return state;
}

bool rl_state_manager_pool_init() {
  state_manager_pool& pool = state_pool();
  short_lock_guard guard(pool.lock);
  // Restacking while a manager is held would offer its slot a second time. With all ten free, only
  // the order can differ, and restacking makes slot 9 the next one out again.
  if (pool.top != RL_STATE_MANAGER_CAPACITY) return msg_set("Render state managers are still held."), false;
  pool.restack();
  return true;
}

rl_state_manager* rl_state_manager::create() { return rl_state_manager_new(); }

int rl_state_manager_slot(const rl_state_manager* state) {
  const auto* first = reinterpret_cast<const unsigned char*>(&state_pool().block[0]);
  const auto* at = reinterpret_cast<const unsigned char*>(state);
  const size_t size = sizeof(state_manager_pool::slot);
  // Only the exact start of a slot counts: first + 3 * size gives 3, while an address a few bytes
  // further on gives -1.
  if (at < first || at >= first + size * RL_STATE_MANAGER_CAPACITY || size_t(at - first) % size != 0) return -1;
  return int(size_t(at - first) / size);
}

void rl_state_manager::release() {
  const int slot = rl_state_manager_slot(this);
  // The destructor runs before the slot is stacked, so another thread cannot construct a manager
  // in storage still being destroyed. A manager outside the pool is destroyed as well, but its
  // storage is left to its owner.
  this->~rl_state_manager();
  if (slot < 0) return;
  state_manager_pool& pool = state_pool();
  short_lock_guard guard(pool.lock);
  // A slot already free (a second release) or a full stack leaves the stack unchanged.
  for (int i = 0; i < pool.top; ++i)
    if (pool.stack[i] == &pool.block[slot]) return;
  if (pool.top < RL_STATE_MANAGER_CAPACITY) pool.stack[pool.top++] = &pool.block[slot];
}

int rl_state_managers_in_use() {
  state_manager_pool& pool = state_pool();
  short_lock_guard guard(pool.lock);
  return RL_STATE_MANAGER_CAPACITY - pool.top;
}

void rl_state_manager_copy(rl_state_manager* destination, const rl_state_manager* source) {
  // Assigns the shared field base only, so debug_tag and uncopied keep the destination's values.
  // The flags are overwritten, the dirty bit included, and nothing is sent to the device.
  static_cast<rl_state_fields&>(*destination) = static_cast<const rl_state_fields&>(*source);
}

void rl_state_manager_release(rl_state_manager* state) {
  if (state != nullptr) state->release();
}

// ---- register setters ----

namespace {

using vector_field = float (rl_state_fields::*)[4];
using vector_upload = void (*)(rl_device* device, const rl_state_manager* state);

// Stores four floats into a field of the thread's state manager, marks it dirty and uploads.
bool set_vector(vector_field field, float a, float b, float c, float d, vector_upload upload) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  store4(s->*field, a, b, c, d);
  s->flags |= RL_STATE_DIRTY;
  // Runs after the store because the upload functions read their values from the state, not from
  // the arguments.
  upload(device, s);
  return true;
}

}  // namespace

bool rl_state_set_base_color(float r, float g, float b, float a) {
  return set_vector(&rl_state_fields::base_color, r, g, b, a, upload_base_times_tint);
}

bool rl_state_set_tint(float r, float g, float b, float a) {
  return set_vector(&rl_state_fields::tint, r, g, b, a, upload_base_times_tint);
}

bool rl_state_set_fog_color(float r, float g, float b, float a) {
  return set_vector(&rl_state_fields::fog_color, r, g, b, a, [](rl_device* device, const rl_state_manager* s) {
    upload_ps(device, 3, s->fog_color[0], s->fog_color[1], s->fog_color[2], s->fog_color[3]);
  });
}

bool rl_state_set_time_vector(float x, float y, float z, float w) {
  return set_vector(&rl_state_fields::time_vector, x, y, z, w, [](rl_device* device, const rl_state_manager* s) {
    const float* t = s->time_vector;
    upload_vs(device, 7, t[0], t[1], t[2], t[3]);
    upload_ps(device, 7, t[0], t[1], t[2], t[3]);
  });
}

bool rl_state_set_ps_vector2(float x, float y, float z, float w) {
  return set_vector(&rl_state_fields::ps_vector2, x, y, z, w, [](rl_device* device, const rl_state_manager* s) {
    upload_ps(device, 2, s->ps_vector2[0], s->ps_vector2[1], s->ps_vector2[2], 1.0f);
  });
}

bool rl_state_set_ps_vector15(float x, float y, float z, float w) {
  return set_vector(&rl_state_fields::ps_vector15, x, y, z, w, [](rl_device* device, const rl_state_manager* s) {
    upload_ps(device, 15, s->ps_vector15[0], s->ps_vector15[1], s->ps_vector15[2], 1.0f);
  });
}

bool rl_state_set_vs_params(float a, float b, float c, float d) {
  return set_vector(&rl_state_fields::vs_params, a, b, c, d, [](rl_device* device, const rl_state_manager* s) {
    const float* v = s->vs_params;
    // The first two values are swapped on the way out: 1, 2, 3, 4 is sent as 2, 1, 3, 4, while the
    // field keeps the caller's order.
    upload_vs(device, 12, v[1], v[0], v[2], v[3]);
  });
}

bool rl_state_set_pixel_scalar(float scalar) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  s->pixel_scalar = scalar;
  s->flags |= RL_STATE_DIRTY;
  upload_ps(device, 0, scalar, 0.0f, 0.0f, 0.0f);
  return true;
}

bool rl_state_set_camera_vector(const vector3& camera_vector) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  s->camera_vector = camera_vector;
  upload_vs(device, 4, camera_vector.x, camera_vector.y, camera_vector.z, 0.0f);
  return true;
}

bool rl_state_set_world(const matrix43& world) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  // Nothing is uploaded and no product is rebuilt here. Registers 16 to 19 change at the next
  // rl_state_commit_transforms, and world_view_projection at the next rebuild of the products.
  s->world_index = 0;
  s->world[0] = world;
  s->flags |= RL_STATE_DIRTY;
  return true;
}

bool rl_state_commit_transforms() {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  const matrix43& world = s->world[s->world_index];
  const matrix33& o = world.orientation;
  vector3 p = world.position - s->render_origin;
  // Each group of four is one column of the world matrix, so register 16 dotted with (x, y, z, 1)
  // gives the x relative to the render origin. The fourth column is constant and is not sent.
  const float world_columns[12] = {o.right.x,   o.up.x, o.forward.x, p.x,    o.right.y,   o.up.y,
                                   o.forward.y, p.y,    o.right.z,   o.up.z, o.forward.z, p.z};
  device->set_vs_float_constants(16, world_columns, 3);
  upload_vs(device, 19, s->render_origin.x, s->render_origin.y, s->render_origin.z, 0.0f);
  // Sends the stored product as it is, so after a change to the view or projection the products
  // must be rebuilt before this call.
  upload_view_projection(device, s);
  return true;
}

bool rl_state_upload_view_projection() {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  upload_view_projection(device, s);
  return true;
}

bool rl_state_set_screen_size(uint32_t width, uint32_t height) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  float w = static_cast<float>(width) * 0.5f;
  float h = static_cast<float>(height) * 0.5f;
  // Maps clip x and y from -1..1 to pixels with y pointing down. For 1280 by 720, w is 640 and h
  // is 360: (-1, 1) becomes (0, 0) and (1, -1) becomes (1280, 720). Depth passes through
  // unchanged.
  s->viewport = matrix44{{{w, 0, 0, 0}, {0, -h, 0, 0}, {0, 0, 1, 0}, {w, h, 0, 1}}};
  update_products(s);
  return true;
}

bool rl_state_update_matrices() {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  update_products(s);
  return true;
}

bool rl_state_set_vertex_format(uint32_t index, rl_renderer* renderer) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  // Checked before anything is stored, so a rejected index leaves the current format in place. A
  // negative number converted to unsigned is rejected here too.
  if (index >= RL_VERTEX_FORMAT_COUNT) {
    msg_set("Vertex format %u is out of range (0..29).", index);
    return false;
  }
  s->vertex_format = static_cast<int32_t>(index);
  // The renderer is dereferenced without a test, so callers must pass a valid one.
  rl_device_set_vertex_format_cached(device, renderer->vertex_formats[index]);
  return true;
}
