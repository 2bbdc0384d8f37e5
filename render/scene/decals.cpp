/*
 * Groups decals in circular lists found through a table of ids, and makes, recycles and draws
 * planar decals. A request is copied into a pooled record and queued while render commands are
 * deferred; otherwise it goes straight to the instance's `add_material_effect`. A planar decal
 * stores its placement relative to its owner, and drawing joins that with the transform the owner
 * is drawn with. It can sit in two separate rings: its group's, and the live ring that gives up
 * its oldest member when the pool is empty. The drawing functions change the state word and the
 * forced material, and put both back at the end.
 */
#include "render/scene/decals.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/geometry.h"
#include "base/hash_table.h"
#include "base/locked_pool.h"
#include "base/message.h"
#include "render/core/camera.h"
#include "render/core/rl_context.h"
#include "render/core/rl_frame_clock.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/resources/material.h"
#include "render/resources/object_pool.h"
#include "render/resources/renderable_instance.h"
#include "render/scene/decal_request.h"

namespace {

// ---- the registry: group id -> the group's first decal (null for a reserved id) ----

using registry_table = data_hash_table<hash_uint_key_policy, rl_decal*, RL_DECAL_REGISTRY_SIZE>;
registry_table g_registry;
uint32_t g_next_group_id = 0;

// A fresh id, not -1 and not in the table.
int32_t take_group_id() {
  for (;;) {
    // The mask keeps ids within 0..0x7FFFFFFF, so none can be -1, and the count starts again at 0
    // after the top. Nothing is entered in the table here; the caller has to follow with `enter`.
    const int32_t id = static_cast<int32_t>(g_next_group_id++ & 0x7FFFFFFF);
    if (!g_registry.contains(static_cast<uint32_t>(id))) return id;
  }
}

// -1 means "no group" and is stopped before the cast turns it into the key 0xFFFFFFFF. The answer
// points into the table, so callers change the group's first decal through it. A null answer (not
// registered) differs from a slot that holds null (reserved, no decal yet).
rl_decal** entry_of(int32_t id) { return id == -1 ? nullptr : g_registry.find(static_cast<uint32_t>(id)); }

// Enters the id with its first decal; false with a reason when the table is full.
bool enter(int32_t id, rl_decal* first) {
  // An id that is already registered, such as a reserved one, only has its slot rewritten and
  // needs no room, so a full table can refuse new ids only.
  if (rl_decal** slot = entry_of(id)) {
    *slot = first;
    return true;
  }
  if (g_registry.insert(static_cast<uint32_t>(id), first) != registry_table::NONE) return true;
  msg_set("The decal group table is full (%d groups); the decal is not grouped.", RL_DECAL_REGISTRY_SIZE);
  return false;
}

void forget(int32_t id) {
  if (id != -1) g_registry.erase(static_cast<uint32_t>(id));
}

void make_ring_of_one(rl_decal* d) { d->group_next = d->group_previous = d; }

// Takes the decal out of its ring but leaves the registry slot alone, so a caller must first move
// the slot on if it points at this decal. Null links (never grouped) and a ring of one have no
// neighbours to join.
void unlink_group(rl_decal* d) {
  if (d->group_next != nullptr && d->group_next != d) {
    d->group_previous->group_next = d->group_next;
    d->group_next->group_previous = d->group_previous;
  }
  d->group_next = d->group_previous = nullptr;
}

// ---- the request pool: 256 records, one lock ----

struct pooled_request {
  decal_request request;
  rl_renderable_instance* instance;
  int32_t group_id;
};

struct request_pool {
  pooled_request records[RL_DECAL_REQUEST_POOL_SIZE];
  index_link links[RL_DECAL_REQUEST_POOL_SIZE];
  uint8_t states[RL_DECAL_REQUEST_POOL_SIZE];
  locked_pool pool;
};

void init_record(void* record) {
  auto* r = static_cast<pooled_request*>(record);
  decal_request_init(&r->request);
  r->instance = nullptr;
  r->group_id = -1;
}

request_pool& requests() {
  // Built on first use and never deleted, so the records stay valid while other statics are being
  // destroyed.
  static request_pool* p = [] {
    auto* made = new request_pool();
    made->pool.attach(made->records, made->links, made->states, sizeof(pooled_request), RL_DECAL_REQUEST_POOL_SIZE,
                      "decal requests", nullptr, init_record);
    return made;
  }();
  return *p;
}

// Command 4: the kept request made into a decal of its instance (none when the instance went).
void apply_request(uintptr_t argument) {
  auto* r = reinterpret_cast<pooled_request*>(argument);
  // `rl_decal_requests_forget` nulls the instance when it goes away before the hand-off. The
  // record is freed in both cases, or a cancelled request would hold one of the 256 records for
  // good.
  if (r->instance != nullptr) r->instance->add_material_effect(&r->request, r->group_id);
  requests().pool.free(r);
}

void destroy_group_now(int32_t id) {
  rl_decal** slot = entry_of(id);
  if (slot == nullptr) return;
  rl_decal* first = *slot;
  // The id goes first, so a lookup made while the decals are being taken down no longer finds the
  // group. A reserved id without a decal ends here too.
  forget(id);
  if (first == nullptr) return;
  rl_decal* d = first;
  do {
    // The next link is read before this decal's links are cleared and the decal is released. The
    // loop's end test compares addresses only and does not read the released first decal.
    rl_decal* next = d->group_next;
    if (d->owner != nullptr) d->owner->remove_material_effect(d);
    d->group_next = d->group_previous = nullptr;
    d->group_id = -1;
    d->release();
    d = next;
  } while (d != first && d != nullptr);
}

// Command 5.
void run_group_destroy(uintptr_t argument) { destroy_group_now(static_cast<int32_t>(argument)); }

template <typename F>
void for_each_in_group(int32_t id, F f) {
  rl_decal** slot = entry_of(id);
  if (slot == nullptr || *slot == nullptr) return;
  rl_decal* first = *slot;
  rl_decal* d = first;
  do {
    // The next link is read after the callback, so a callback must not unlink or release the decal
    // it is given; `destroy_group_now` has its own loop for that reason.
    f(d);
    d = d->group_next;
  } while (d != first && d != nullptr);
}

// ---- planar decals ----

rl_planar_decal* g_live_head = nullptr;

void live_append(rl_planar_decal* d) {
  if (g_live_head == nullptr) {
    d->live_next = d->live_previous = d;
    g_live_head = d;
  } else {
    // The ring has no tail pointer: the head's previous link is the newest decal. Appending C to
    // A, B puts it between B and A and leaves A, the oldest, as head.
    rl_planar_decal* tail = g_live_head->live_previous;
    d->live_previous = tail;
    d->live_next = g_live_head;
    tail->live_next = d;
    g_live_head->live_previous = d;
  }
  d->in_live_ring = 1;
}

void live_remove(rl_planar_decal* d) {
  // The flag makes a second call harmless, so both `release` and the destructor may call this,
  // also for a decal that was never linked.
  if (!d->in_live_ring) return;
  if (d->live_next == d) {
    g_live_head = nullptr;
  } else {
    // The head passes to the next oldest decal, which keeps the ring in order of age for
    // `recycle_oldest`.
    if (g_live_head == d) g_live_head = d->live_next;
    d->live_previous->live_next = d->live_next;
    d->live_next->live_previous = d->live_previous;
  }
  d->live_next = d->live_previous = nullptr;
  d->in_live_ring = 0;
}

// The oldest linked decal leaves its owner, its group and goes back to the pool.
void recycle_oldest() {
  rl_planar_decal* oldest = g_live_head;
  if (oldest == nullptr) return;
  // The owner and the group let go of the decal before it is released, so neither keeps a pointer
  // to a record the pool can hand out again.
  if (oldest->owner != nullptr) oldest->owner->remove_material_effect(oldest);
  rl_decal_group_remove(oldest);
  oldest->release();
}

// Gives `to - from`, but never closer to 0 than the minimum width, because the result is divided
// by. The sign is kept so that a falling ramp stays falling: -0.00001 becomes -0.0001, while equal
// ends give +0.0001.
float ramp_width(float from, float to) {
  const float w = to - from;
  if (std::fabs(w) >= RL_DECAL_MIN_RAMP_WIDTH) return w;
  return w < 0.0f ? -RL_DECAL_MIN_RAMP_WIDTH : RL_DECAL_MIN_RAMP_WIDTH;
}

bool upload(int reg, const float* values, uint32_t count) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  device->set_vs_float_constants(static_cast<uint32_t>(reg), values, count);
  return true;
}

// Exists for its side effects during static initialisation: the planar pool is built then, and the
// destroyable instances' fade-out hook is pointed at the group fade here.
[[maybe_unused]] const bool INSTALLED = [] {
  rl_planar_decal_pool();
  rl_destroyable_hooks_get().group_fade_out = rl_decal_group_fade_out;
  return true;
}();

}  // namespace

// ---- the registry ----

int32_t rl_decal_registry_add(int32_t group_id, rl_decal* decal) {
  if (group_id == -1) {
    group_id = take_group_id();
    // Without a decal this only reserves a fresh id, to be filled by a later call that passes the
    // id and a decal.
    if (decal == nullptr) return enter(group_id, nullptr) ? group_id : -1;
    make_ring_of_one(decal);
    if (!enter(group_id, decal)) group_id = -1;
    decal->group_id = group_id;
    return group_id;
  }
  if (decal == nullptr) return group_id;
  rl_decal** slot = entry_of(group_id);
  if (slot != nullptr && *slot != nullptr) {
    rl_decal* first = *slot;
    // The decal goes in right behind the first one, and the slot keeps its first decal: adding C
    // to A, B gives A, C, B. The first decal's old next link must be used before the last line
    // overwrites it. With a ring of one, that link is the first decal itself and the same four
    // lines still hold.
    decal->group_previous = first;
    decal->group_next = first->group_next;
    first->group_next->group_previous = decal;
    first->group_next = decal;
  } else {
    // Reached for a reserved id's first decal and for an id that is not registered, which is
    // entered now. If the table is full, the decal stays a ring of one with group id -1.
    make_ring_of_one(decal);
    if (!enter(group_id, decal)) group_id = -1;
  }
  decal->group_id = group_id;
  return group_id;
}

void rl_decal_registry_remove(rl_decal* decal) {
  if (decal == nullptr) return;
  rl_decal** slot = entry_of(decal->group_id);
  // The slot has to move on while the decal's links still stand, since `unlink_group` clears them.
  // The last decal of a group leaves null in the slot, and the id is then dropped below, before
  // the decal's own copy of it is overwritten.
  if (slot != nullptr && *slot == decal) *slot = decal->group_next != decal ? decal->group_next : nullptr;
  unlink_group(decal);
  if (slot != nullptr && *slot == nullptr) forget(decal->group_id);
  decal->group_id = -1;
}

bool rl_decal_create(const decal_request* request, int32_t* group_id, rl_renderable_instance* instance) {
  if (request == nullptr || group_id == nullptr || instance == nullptr) {
    msg_set("A decal needs a request, a group id and an instance.");
    return false;
  }
  if (!rl_render_commands_deferred()) {
    // At the hand-off or while loading: made at once rather than lost.
    const int32_t filed = instance->add_material_effect(request, *group_id);
    if (filed == -1) return false;
    *group_id = filed;
    return true;
  }
  // Entering the id with a null decal keeps it from being handed out again while the request
  // waits, and lets the caller hold a valid group id before the decal exists.
  const bool reserved = *group_id == -1;
  if (reserved) {
    *group_id = take_group_id();
    if (!enter(*group_id, nullptr)) {
      *group_id = -1;
      return false;
    }
  }
  auto* r = static_cast<pooled_request*>(requests().pool.take());
  if (r == nullptr) {
    // Only an id reserved by this call is taken back; an id passed in by the caller may already
    // have decals.
    if (reserved) forget(*group_id);
    msg_set("All %d decal requests wait for the hand-off; the decal is dropped.", RL_DECAL_REQUEST_POOL_SIZE);
    return false;
  }
  // The request is copied, so the caller's may go at once. The instance is kept as a bare pointer,
  // so `rl_decal_requests_forget` must run before an instance with waiting requests is destroyed.
  r->request = *request;
  r->instance = instance;
  r->group_id = *group_id;
  rl_render_command_set_handler(RL_CMD_DECAL_APPLY, apply_request);
  rl_queue_render_command(RL_CMD_DECAL_APPLY, reinterpret_cast<uintptr_t>(r));
  return true;
}

int32_t rl_decal_queue_request(const decal_request* request, int32_t group_id, rl_renderable_instance* owner) {
  return rl_decal_create(request, &group_id, owner) ? group_id : -1;
}

void rl_decal_requests_forget(const rl_renderable_instance* instance) {
  request_pool& p = requests();
  // Visits the records in use and clears the pointer without freeing them: their queued commands
  // still hold the record's address, and `apply_request` frees it.
  for (void* r = p.pool.first(); r != nullptr; r = p.pool.next(r)) {
    auto* record = static_cast<pooled_request*>(r);
    if (record->instance == instance) record->instance = nullptr;
  }
}

int rl_decal_requests_queued() { return requests().pool.used_count(); }

void rl_decal_group_destroy(int32_t group_id) {
  if (rl_render_commands_deferred()) {
    rl_render_command_set_handler(RL_CMD_DECAL_GROUP_DESTROY, run_group_destroy);
    // Going through uint32_t avoids sign extension into a 64-bit argument; `run_group_destroy`
    // narrows it back to the same id.
    rl_queue_render_command(RL_CMD_DECAL_GROUP_DESTROY, static_cast<uintptr_t>(static_cast<uint32_t>(group_id)));
    return;
  }
  destroy_group_now(group_id);
}

void rl_decal_group_set_tint(int32_t group_id, const float tint[4]) {
  if (tint == nullptr) return;
  for_each_in_group(group_id, [tint](rl_decal* d) { memcpy(d->tint, tint, sizeof(d->tint)); });
}

void rl_decal_group_fade_out(int32_t group_id, int32_t duration_ms) {
  const uint32_t now = rl_frame_time_ms();
  for_each_in_group(group_id, [now, duration_ms](rl_decal* d) {
    // A decal already fading keeps its end time, so repeated calls do not prolong the fade.
    if (d->flags & RL_DECAL_FLAG_FADING) return;
    d->fade_ms = duration_ms;
    // The lifetime counts from birth, so the age so far is added: born at 1000, now 5000 and a
    // duration of 500 give a lifetime of 4500, which ends at 5500. The unsigned subtraction also
    // holds when the clock wraps.
    d->lifetime_ms = static_cast<int32_t>(now - d->birth_ms) + duration_ms;
    d->flags |= RL_DECAL_FLAG_FADING;
  });
}

rl_decal** rl_decal_group_find(int32_t group_id) { return entry_of(group_id); }

int rl_decal_group_count() { return static_cast<int>(g_registry.count()); }

void rl_decal_init_from_request(rl_decal* decal, const decal_request* request) {
  // Assigned rather than or-ed, so a fading mark left from earlier use is cleared as well.
  decal->flags = request->decal_flag ? RL_DECAL_FLAG_REQUEST : 0;
  memcpy(decal->tint, request->tint, sizeof(decal->tint));
  decal->alpha = 1.0f;
  decal->birth_ms = rl_frame_time_ms();
  decal->fade_ms = request->fade_ms;
  decal->lifetime_ms = request->lifetime_ms;
}

void rl_decal_request_bbox(vector3* min, vector3* max, const decal_request* request) {
  if (request == nullptr || request->kind != 0) return;
  *max = {request->size_x * 0.5f, request->size_y * 0.5f, request->size_z * 0.5f};
  *min = {-max->x, -max->y, -max->z};
}

// Records are freed by asking for the first one again each time, as a freed record cannot be
// walked from. The id counter runs on, so decals that still carry an old id do not soon share it
// with a new group.
void rl_decal_registry_reset() {
  g_registry.clear();
  request_pool& p = requests();
  while (void* r = p.pool.first()) p.pool.free(r);
}

// ---- planar decals ----

rl_object_pool& rl_planar_decal_pool() {
  static rl_object_pool pool("rl_planar_decal", RL_PLANAR_DECAL_TAG, sizeof(rl_planar_decal), RL_PLANAR_DECAL_POOL_SIZE,
                             true);
  return pool;
}

rl_planar_decal* rl_planar_decal_new() { return rl_planar_decal_pool().make<rl_planar_decal>(); }

rl_planar_decal::~rl_planar_decal() { live_remove(this); }

void rl_planar_decal::release() {
  // A decal that does not come from the pool only leaves the live ring; its memory stays with
  // whoever made it.
  if (!rl_planar_decal_pool().contains(this)) {
    live_remove(this);
    return;
  }
  rl_planar_decal_pool().give_back_now(this);
}

rl_planar_decal* rl_planar_decal_live_head() { return g_live_head; }

int rl_planar_decal_live_count() {
  int n = 0;
  for (rl_planar_decal* d = g_live_head; d != nullptr;) {
    ++n;
    d = d->live_next;
    if (d == g_live_head) break;
  }
  return n;
}

bool planar_decal_fill(rl_planar_decal* decal, const decal_request* request, const vector3& owner_position,
                       const matrix33& owner_orientation) {
  // Written as a negated "above 0" test so that a NaN side is refused too. It comes before the
  // first write, which leaves a refused decal unchanged.
  if (!(request->size_x > 0.0f && request->size_y > 0.0f && request->size_z > 0.0f)) {
    msg_set("A box decal of size %g x %g x %g has no extent and is refused.", double(request->size_x),
            double(request->size_y), double(request->size_z));
    return false;
  }
  decal->box_max = {request->size_x * 0.5f, request->size_y * 0.5f, request->size_z * 0.5f};
  decal->box_min = {-decal->box_max.x, -decal->box_max.y, -decal->box_max.z};
  rl_decal_init_from_request(decal, request);
  const float params[7] = {request->size_x,           request->size_y,         request->size_z,
                           request->depth_fade_start, request->depth_fade_end, request->slope_fade_start,
                           request->slope_fade_end};
  memcpy(decal->params, params, sizeof(params));
  decal->material_handle = static_cast<uint32_t>(request->material);
  // The world offset is turned into the owner's axes, and the orientation is multiplied by the
  // owner's transpose. Joining the result with the owner's transform when drawing cancels this and
  // gives back the requested placement. The transpose serves as the inverse, so the owner's
  // orientation must be orthonormal.
  decal->local_position = vector3_unrotated(request->position - owner_position, owner_orientation);
  matrix33 transposed;
  matrix33_transpose_to(transposed, owner_orientation);
  matrix33_multiply(decal->local_orientation, request->orientation, transposed);
  return true;
}

rl_decal* planar_decal_from_effect(const decal_request* request, const vector3& position, const matrix43& transform) {
  if (request == nullptr || request->kind != 0) return nullptr;
  // Recycling reaches linked decals only. If the pool is used up by decals with `no_ring` 1,
  // nothing is freed and the effect gets no decal.
  if (rl_planar_decal_pool().available() == 0) recycle_oldest();
  rl_planar_decal* decal = rl_planar_decal_new();
  if (decal == nullptr) return nullptr;
  if (!planar_decal_fill(decal, request, position, transform.orientation)) {
    decal->release();
    return nullptr;
  }
  // Linked only once filled, so a refused decal never enters the ring. A `no_ring` of 1 protects a
  // decal from recycling.
  if (request->no_ring != 1) live_append(decal);
  return decal;
}

void planar_decal_vertex_constants(const rl_planar_decal* d, uint32_t now_ms, float out45[4], float out46[4],
                                   float out51[4]) {
  // The tint's alpha scales all four values, itself included: tint (1, 0.5, 0, 0.5) with a decal
  // alpha of 1 gives k = 0.5 and (0.5, 0.25, 0, 0.25).
  const float k = d->tint[3] * d->alpha;
  for (int i = 0; i < 4; ++i) out45[i] = d->tint[i] * k;
  const float a = d->params[3], b = d->params[4], c = d->params[5], dd = d->params[6];
  // Each ramp becomes a scale and an offset. Depth ends 2 and 4 give 0.5 and -1, so v * 0.5 - 1 is
  // 0 at 2 and 1 at 4. The slope ramp is taken from its end to its start: start 0.8 and end 0.3
  // give 2 and -0.6, which is 1 at 0.8 and 0 at 0.3.
  const float ab = ramp_width(a, b), dc = ramp_width(dd, c);
  out46[0] = 1.0f / ab;
  out46[1] = -a / ab;
  out46[2] = 1.0f / dc;
  out46[3] = -dd / dc;
  for (int i = 0; i < 3; ++i) out51[i] = 1.0f / std::fmax(d->params[i], RL_DECAL_MIN_RAMP_WIDTH);
  out51[3] = static_cast<float>(now_ms - d->birth_ms);
}

void planar_decal_set_vertex_constants(const rl_planar_decal* decal) {
  float c45[4], c46[4], c51[4];
  planar_decal_vertex_constants(decal, rl_frame_time_ms(), c45, c46, c51);
  upload(RL_DECAL_REG_TINT, c45, 1);
  upload(RL_DECAL_REG_RAMPS, c46, 1);
  upload(RL_DECAL_REG_SIZE, c51, 1);
}

void planar_decal_set_placement_constants(const rl_planar_decal* d) {
  const vector3& p = d->local_position;
  const matrix33& o = d->local_orientation;
  const float rows[4][4] = {{p.x, p.y, p.z, 0.0f},
                            {o.right.x, o.right.y, o.right.z, 0.0f},
                            {o.up.x, o.up.y, o.up.z, 0.0f},
                            {o.forward.x, o.forward.y, o.forward.z, 0.0f}};
  // One upload of four registers from 47 on also fills 48..50, so the position and orientation
  // registers must stay adjacent and the rows in this order.
  upload(RL_DECAL_REG_POSITION, rows[0], 4);
}

// ---- drawing an instance's effects ----

uint32_t rl_decal_state_word(uint32_t w0, uint32_t manager_flags, bool scissor) {
  uint32_t w = w0;
  // Each field is cleared before it is set, so nothing of w0's value mixes in. With w0 = 0,
  // manager flags 0 and the scissor asked for, the result is 0x140042. Without the scissor, bit 18
  // stays as it was in w0.
  w = (w & ~(7u << 6)) | (1u << 6);    // depth variant 1
  w = (w & ~(7u << 20)) | (1u << 20);  // depth-bias level 1
  if (scissor) w |= 1u << 18;
  w = (w & ~0x1Fu) | ((manager_flags & 0x8) ? 5u : 2u);
  return w;
}

namespace {

// The effect's screen rectangle on the target, clamped; false when empty or not projected.
bool effect_rectangle(const rl_planar_decal* d, const matrix43& drawn, const rl_state_manager* s, uint32_t width,
                      uint32_t height, rl_rect* out) {
  matrix43 local;
  local.orientation = d->local_orientation;
  local.position = d->local_position;
  matrix43 placed;
  // Local placement first, then the drawn transform, so the box follows an owner that has moved
  // since the decal was made.
  transform_concat(placed, local, drawn);
  vector3 min, max;
  bbox_transform_min_max(min, max, d->box_min, d->box_max, placed.orientation, placed.position);
  const float clip[4] = {0.0f, 0.0f, float(width), float(height)};
  float x, y, w, h;
  if (rl_project_box_classify(min, max, clip, s->viewport, &x, &y, &w, &h) == RL_BOX_FAILED) return false;
  auto clamp = [](float v, uint32_t high) { return static_cast<int32_t>(std::fmin(std::fmax(v, 0.0f), float(high))); };
  // Left and top are cut down to whole pixels, right and bottom rounded up, so partly covered
  // pixels stay inside: x = 10.6 and w = 4.2 give 10 to 15. Clamping before the cast keeps the
  // value within the integer range.
  out->left = clamp(x, width);
  out->top = clamp(y, height);
  out->right = clamp(std::ceil(x + w), width);
  out->bottom = clamp(std::ceil(y + h), height);
  return out->right > out->left && out->bottom > out->top;
}

void set_scissor(rl_device* device, rl_state_manager* s, const rl_rect& rect) {
  // The state manager's copy and the device are set together, so that the recorded scissor matches
  // the one in force.
  s->scissor = rect;
  s->flags |= RL_STATE_DIRTY;
  rl_device_set_scissor_rect(device, rect);
}

void set_word(uint32_t word, const rl_state_manager* s) {
  rl_draw_set_state(&word, (s->flags & RL_STATE_IN_FORCE) != 0);
}

}  // namespace

void rl_draw_projected_effects(const rl_effect_draw_target& target, int32_t count, rl_decal* const* effects) {
  rl_device* device;
  rl_state_manager* s;
  // Leaves before any state is touched, so this path has nothing to put back.
  if (!rl_context_get(&device, &s) || (s->flags & RL_STATE_DEPTH_ONLY) || !target.draw || !target.transform) return;
  const uint32_t width = s->target_width ? s->target_width : device->width();
  const uint32_t height = s->target_height ? s->target_height : device->height();
  const uint32_t w0 = s->state_word;
  const uint32_t decal_word = rl_decal_state_word(w0, s->flags, true);
  set_word(decal_word, s);
  // Put back afterwards; a thread that never set one gets the whole target.
  rl_rect previous = s->scissor;
  if (previous.right <= previous.left || previous.bottom <= previous.top)
    previous = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  int64_t material = -1, group = -1;
  for (int32_t i = 0; i < count; ++i) {
    const rl_planar_decal* d = effects[i] ? effects[i]->as_planar_decal() : nullptr;
    matrix43 drawn;
    rl_rect rect;
    // The order matters: the transform is asked for real planar decals only, and the rectangle
    // needs the transform it wrote. A skipped effect changes neither the material nor the group
    // remembered below.
    if (d == nullptr || !target.transform(target.owner, d, &drawn) ||
        !effect_rectangle(d, drawn, s, width, height, &rect))
      continue;
    if (d->get_material_handle() != material) {
      material = d->get_material_handle();
      rl_material_set_forced_handle(static_cast<int32_t>(material));
    }
    if (d->group_id != group) {
      if (d->constants_switch == 0) planar_decal_set_vertex_constants(d);
      uint32_t word = decal_word;
      // Decals made with `decal_flag` draw with the two-bit field at bit 13 cleared. The word is a
      // fresh copy, so the change does not carry over to the next group.
      if (d->flags & RL_DECAL_FLAG_REQUEST) word &= ~(3u << 13);
      set_word(word, s);
      group = d->group_id;
    }
    set_scissor(device, s, rect);
    if (d->constants_switch == 0) planar_decal_set_placement_constants(d);
    target.draw(target.owner, d, drawn);
    // Put back after each draw, so the next effect's `transform` callback does not run under this
    // decal's rectangle.
    set_scissor(device, s, previous);
  }
  rl_material_set_forced_handle(-1);
  set_word(w0, s);
}

void rl_draw_skinned_effects(void (*draw)(void* owner), void* owner, int32_t count, rl_decal* const* effects) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s) || (s->flags & RL_STATE_DEPTH_ONLY) || draw == nullptr) return;
  const uint32_t w0 = s->state_word;
  // One state word serves all the effects here; unlike the projected drawing,
  // `RL_DECAL_FLAG_REQUEST` does not alter it.
  set_word(rl_decal_state_word(w0, s->flags, false), s);
  int64_t material = -1, group = -1;
  for (int32_t i = 0; i < count; ++i) {
    const rl_planar_decal* d = effects[i] ? effects[i]->as_planar_decal() : nullptr;
    if (d == nullptr) continue;
    if (d->get_material_handle() != material) {
      material = d->get_material_handle();
      rl_material_set_forced_handle(static_cast<int32_t>(material));
    }
    if (d->group_id != group) {
      if (d->constants_switch == 0) planar_decal_set_vertex_constants(d);
      group = d->group_id;
    }
    if (d->constants_switch == 0) planar_decal_set_placement_constants(d);
    // The callback is not told which effect it draws for; the forced material and the registers
    // set above carry the difference.
    draw(owner);
  }
  rl_material_set_forced_handle(-1);
  set_word(w0, s);
}
