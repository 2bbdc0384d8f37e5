// The standalone sweep over Bullet's 32-bit three-axis sweep. Bullet tells of pairs through a
// pair cache; ours keeps each box's partners and, per call, the state every touched pair had
// before it. Bullet may report a pair twice or take one back within a call (it sorts one axis
// at a time), so only the net change of the call is reported.
//
// Adds and removals need no record of touched pairs: every pair Bullet touches while adding a box
// holds that box, so the pairs added are the new boxes' partners at the end of the call; a
// removed box's partners are the pairs removed. Only moves keep the per-pair record. A zone of
// crowded buildings added in one batch (hundreds of thousands of pairs) thus costs the partner
// lists and the caller's array, not a record per pair on top.

#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_sweep.h"
#include "platform/physics/kit_types.h"

namespace {

constexpr int MAX_CAPACITY = 1000000;
// Pairs of one call whose scratch is kept for the next call.
constexpr size_t SCRATCH_KEPT = 4096;

struct sweep_box {
  btBroadphaseProxy* proxy = nullptr;
  uint32_t user = 0;
  kit_vec3 min, max;
  kit_vector<uint32_t> partners;
  bool fresh = false;  // added by the call in progress
};

struct touched_pair {
  bool before = false;
  uint32_t user[2] = {0, 0};
};

uint64_t key_of(uint32_t a, uint32_t b) { return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a; }

bool append(kit_pair_array* array, const kit_sweep_pair& pair) {
  if (!array) return true;
  if (array->count == array->capacity && !kit_pair_array_reserve(array, array->capacity ? array->capacity * 2 : 64)) {
    return false;
  }
  array->data[array->count++] = pair;
  return true;
}

bool valid_box(const kit_vec3& min, const kit_vec3& max) {
  return kit_vec3_is_finite(min) && kit_vec3_is_finite(max) && min.x <= max.x && min.y <= max.y && min.z <= max.z;
}

}  // namespace

struct kit_sweep : btNullPairCache {
  bt32BitAxisSweep3* bullet = nullptr;
  // Slots are made as boxes first need them (the storage is reserved in full, so the pages are
  // touched only when used); freed slots are taken again before new ones, lowest first as made.
  kit_vector<sweep_box> boxes;
  kit_vector<uint32_t> free_slots;
  int capacity = 0;
  int count = 0;
  // The call in progress.
  std::unordered_map<uint64_t, touched_pair, std::hash<uint64_t>, std::equal_to<uint64_t>,
                     kit_allocator<std::pair<const uint64_t, touched_pair>>>
      touched;
  kit_vector<uint64_t> touched_order;
  kit_vector<uint32_t> fresh_slots;
  // Only moves record the pairs they touch (see the top of the file).
  bool recording = false;

  static uint32_t slot_of(const btBroadphaseProxy* proxy) { return uint32_t(uintptr_t(proxy->m_clientObject) - 1); }

  bool partnered(uint32_t a, uint32_t b) const {
    for (uint32_t p : boxes[a].partners) {
      if (p == b) return true;
    }
    return false;
  }

  void unpartner(uint32_t a, uint32_t b) {
    kit_vector<uint32_t>& list = boxes[a].partners;
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i] != b) continue;
      list[i] = list.back();
      list.pop_back();
      return;
    }
  }

  void touch(uint32_t a, uint32_t b) {
    if (!recording) return;
    auto [it, fresh] = touched.try_emplace(key_of(a, b));
    if (!fresh) return;
    uint32_t lo = a < b ? a : b, hi = a < b ? b : a;
    it->second.before = partnered(a, b);
    it->second.user[0] = boxes[lo].user;
    it->second.user[1] = boxes[hi].user;
    touched_order.push_back(key_of(a, b));
  }

  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override {
    uint32_t a = slot_of(p0), b = slot_of(p1);
    touch(a, b);
    if (!partnered(a, b)) {
      boxes[a].partners.push_back(b);
      boxes[b].partners.push_back(a);
    }
    return nullptr;
  }

  void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher*) override {
    uint32_t a = slot_of(p0), b = slot_of(p1);
    touch(a, b);
    unpartner(a, b);
    unpartner(b, a);
    return nullptr;
  }

  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher*) override {
    uint32_t a = slot_of(proxy);
    while (!boxes[a].partners.empty()) {
      uint32_t b = boxes[a].partners.back();
      touch(a, b);
      unpartner(a, b);
      unpartner(b, a);
    }
  }

  bool hasDeferredRemoval() override { return false; }

  // The pair of two slots as reported: the lower slot's user first.
  kit_sweep_pair pair_of(uint32_t a, uint32_t b) const {
    return a < b ? kit_sweep_pair{boxes[a].user, boxes[b].user} : kit_sweep_pair{boxes[b].user, boxes[a].user};
  }

  // The new boxes' partners: a pair of two new boxes is said by the lower slot.
  void report_fresh(const kit_sweep_report& out) {
    for (uint32_t slot : fresh_slots) {
      if (!boxes[slot].proxy) continue;
      for (uint32_t partner : boxes[slot].partners)
        if (!boxes[partner].fresh || slot < partner) append(out.added, pair_of(slot, partner));
    }
    for (uint32_t slot : fresh_slots) boxes[slot].fresh = false;
    fresh_slots.clear();
    if (fresh_slots.capacity() > SCRATCH_KEPT) decltype(fresh_slots)().swap(fresh_slots);
  }

  // The net change of the call into the caller's arrays.
  void report(const kit_sweep_report& out) {
    report_fresh(out);
    for (uint64_t key : touched_order) {
      const touched_pair& t = touched[key];
      uint32_t a = uint32_t(key >> 32), b = uint32_t(key);
      bool after = boxes[a].proxy && boxes[b].proxy && partnered(a, b);
      if (after == t.before) continue;
      append(after ? out.added : out.removed, {t.user[0], t.user[1]});
    }
    touched.clear();
    touched_order.clear();
    // A call that touched many pairs (a zone's objects added in one batch) leaves its bucket array
    // and order list behind; they are given back, so that one big call does not hold the kit's
    // memory for the rest of the run.
    if (touched.bucket_count() > SCRATCH_KEPT) decltype(touched)().swap(touched);
    if (touched_order.capacity() > SCRATCH_KEPT) decltype(touched_order)().swap(touched_order);
  }

  uint32_t take_slot() {
    if (!free_slots.empty()) {
      uint32_t slot = free_slots.back();
      free_slots.pop_back();
      return slot;
    }
    if (int(boxes.size()) >= capacity) return KIT_SWEEP_NO_HANDLE;
    boxes.emplace_back();
    return uint32_t(boxes.size() - 1);
  }

  kit_sweep_handle add(const kit_sweep_box& box) {
    if (!valid_box(box.min, box.max)) {
      return kit_fail("a sweep box must be finite with min <= max"), KIT_SWEEP_NO_HANDLE;
    }
    uint32_t slot = take_slot();
    if (slot == KIT_SWEEP_NO_HANDLE) return kit_fail("the sweep holds %d boxes", capacity), KIT_SWEEP_NO_HANDLE;
    sweep_box& b = boxes[slot];
    b.fresh = true;
    fresh_slots.push_back(slot);
    b.user = box.user;
    b.min = box.min;
    b.max = box.max;
    b.proxy = bullet->createProxy(bt_vec(box.min), bt_vec(box.max), 0, reinterpret_cast<void*>(uintptr_t(slot) + 1), 1,
                                  -1, nullptr);
    ++count;
    return slot;
  }

  // The box's pairs go to `removed` as they end.
  bool remove(kit_sweep_handle handle, kit_pair_array* removed) {
    if (handle >= boxes.size() || !boxes[handle].proxy) return kit_fail("no sweep box %u", handle);
    for (uint32_t partner : boxes[handle].partners) append(removed, pair_of(handle, partner));
    bullet->destroyProxy(boxes[handle].proxy, nullptr);
    boxes[handle].proxy = nullptr;
    free_slots.push_back(handle);
    --count;
    return true;
  }

  bool update(kit_sweep_handle handle, const kit_vec3& min, const kit_vec3& max) {
    if (handle >= boxes.size() || !boxes[handle].proxy) return kit_fail("no sweep box %u", handle);
    if (!valid_box(min, max)) return kit_fail("a sweep box must be finite with min <= max");
    boxes[handle].min = min;
    boxes[handle].max = max;
    bullet->setAabb(boxes[handle].proxy, bt_vec(min), bt_vec(max), nullptr);
    return true;
  }
};

bool kit_pair_array_reserve(kit_pair_array* array, int capacity) {
  if (!array || capacity < 0) return false;
  if (capacity <= array->capacity) return true;
  auto* data = static_cast<kit_sweep_pair*>(kit_memory_alloc(sizeof(kit_sweep_pair) * size_t(capacity), 16));
  if (!data) return kit_fail("no memory for %d pairs", capacity);
  if (array->count) std::memcpy(data, array->data, sizeof(kit_sweep_pair) * size_t(array->count));
  kit_memory_free(array->data);
  array->data = data;
  array->capacity = capacity;
  return true;
}

void kit_pair_array_release(kit_pair_array* array) {
  if (!array) return;
  kit_memory_free(array->data);
  *array = kit_pair_array{};
}

kit_sweep* kit_sweep_create(const kit_vec3& world_min, const kit_vec3& world_max, int capacity) {
  if (!valid_box(world_min, world_max) ||
      !(world_min.x < world_max.x && world_min.y < world_max.y && world_min.z < world_max.z)) {
    return kit_fail("a sweep's world box must be finite and not empty"), nullptr;
  }
  if (capacity < 1 || capacity > MAX_CAPACITY) return kit_fail("sweep capacity %d", capacity), nullptr;
  kit_sweep* s = kit_new<kit_sweep>();
  s->capacity = capacity;
  s->boxes.reserve(size_t(capacity));
  s->free_slots.reserve(size_t(capacity));
  // Bullet keeps handle 0 for itself.
  s->bullet = new bt32BitAxisSweep3(bt_vec(world_min), bt_vec(world_max), unsigned(capacity) + 1, s, true);
  return s;
}

void kit_sweep_destroy(kit_sweep* sweep) {
  if (!sweep) return;
  delete sweep->bullet;
  kit_delete(sweep);
}

int kit_sweep_count(const kit_sweep* sweep) { return sweep ? sweep->count : 0; }

kit_sweep_handle kit_sweep_add(kit_sweep* sweep, const kit_sweep_box& box, const kit_sweep_report& report) {
  kit_sweep_handle handle = KIT_SWEEP_NO_HANDLE;
  kit_sweep_add_batch(sweep, &box, 1, &handle, report);
  return handle;
}

bool kit_sweep_remove(kit_sweep* sweep, kit_sweep_handle handle, const kit_sweep_report& report) {
  return kit_sweep_remove_batch(sweep, &handle, 1, report) == 1;
}

bool kit_sweep_update(kit_sweep* sweep, kit_sweep_handle handle, const kit_vec3& min, const kit_vec3& max,
                      const kit_sweep_report& report) {
  kit_sweep_box box;
  box.min = min;
  box.max = max;
  return kit_sweep_update_batch(sweep, &handle, &box, 1, report) == 1;
}

bool kit_sweep_get_box(const kit_sweep* sweep, kit_sweep_handle handle, kit_vec3* min, kit_vec3* max) {
  if (!sweep || handle >= sweep->boxes.size() || !sweep->boxes[handle].proxy) {
    return kit_fail("no sweep box %u", handle);
  }
  *min = sweep->boxes[handle].min;
  *max = sweep->boxes[handle].max;
  return true;
}

int kit_sweep_add_batch(kit_sweep* sweep, const kit_sweep_box* boxes, int count, kit_sweep_handle* handles,
                        const kit_sweep_report& report) {
  if (!sweep || !boxes) return 0;
  int taken = 0;
  for (int i = 0; i < count; ++i) {
    kit_sweep_handle h = sweep->add(boxes[i]);
    if (handles) handles[i] = h;
    taken += h != KIT_SWEEP_NO_HANDLE;
  }
  sweep->report(report);
  return taken;
}

int kit_sweep_remove_batch(kit_sweep* sweep, const kit_sweep_handle* handles, int count,
                           const kit_sweep_report& report) {
  if (!sweep || !handles) return 0;
  int taken = 0;
  for (int i = 0; i < count; ++i) taken += sweep->remove(handles[i], report.removed);
  sweep->report(report);
  return taken;
}

int kit_sweep_update_batch(kit_sweep* sweep, const kit_sweep_handle* handles, const kit_sweep_box* boxes, int count,
                           const kit_sweep_report& report) {
  if (!sweep || !handles || !boxes) return 0;
  int taken = 0;
  sweep->recording = true;
  for (int i = 0; i < count; ++i) taken += sweep->update(handles[i], boxes[i].min, boxes[i].max);
  sweep->recording = false;
  sweep->report(report);
  return taken;
}
