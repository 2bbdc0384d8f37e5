/*
 * Deformation bytes are raised with a linear falloff around a dent, and dent records are kept in
 * singly linked lists fed from one fixed pool. The list operations hold the pool's lock for their
 * whole run, so it covers the links of the lists too; painting points takes no lock.
 */
#include "render/resources/dents.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/sync.h"
#include "render/resources/deformable_mesh_instance.h"

namespace {

struct dent_pool {
  short_lock lock;
  dent_record records[DENT_RECORDS];
  dent_record* free = nullptr;
  int in_use = 0;
  bool ready = false;

  void prepare() {
    if (ready) return;
    for (int i = DENT_RECORDS - 1; i >= 0; --i) {
      records[i].next = free;
      free = &records[i];
    }
    ready = true;
  }
};

dent_pool g_pool;

}  // namespace

uint8_t deform_amount_to_byte(float amount) {
  // Written as a negated test so that NaN also gives 0.
  if (!(amount > 0.0f)) return 0;
  return static_cast<uint8_t>(std::min(amount, 1.0f) * 255.0f + 0.5f);
}

float deform_byte_to_amount(uint8_t byte) { return std::clamp(byte / 255.0f, 0.0f, 1.0f); }

uint8_t dent_raise_byte(uint8_t byte, float distance_sq, float radius, float strength, uint8_t limit) {
  // A point exactly at the radius is outside, and NaN in the distance or the radius leaves the
  // byte as it is.
  if (byte >= limit || !(radius > 0.0f) || !(distance_sq < radius * radius)) return byte;
  const float t = std::clamp(std::sqrt(distance_sq) / radius, 0.0f, 1.0f);
  // Byte 0, distance 1, radius 2 and strength 0.5 give t = 0.5 and w = 0.25, which is stored as
  // 64. With a limit of 51 the same dent stops at 51.
  float w = deform_byte_to_amount(byte) + (1.0f - t) * strength;
  w = std::clamp(std::min(w, deform_byte_to_amount(limit)), 0.0f, 1.0f);
  return std::max(byte, static_cast<uint8_t>(w * 255.0f + 0.5f));
}

void dent_apply_to_points(const dent_points& points, uint8_t* bytes, const dent_record& dent) {
  if (!points.base || !bytes || points.count <= 0 || points.stride < 12) return;
  const auto* base = static_cast<const uint8_t*>(points.base);
  for (int i = 0; i < points.count; ++i) {
    vector3 p;
    std::memcpy(&p, base + static_cast<size_t>(i) * points.stride, sizeof p);
    const vector3 d = p - dent.position;
    bytes[i] = dent_raise_byte(bytes[i], vector3_dot(d, d), dent.radius, dent.strength, dent.limit);
  }
}

bool dent_list_add(const dent_record& record, dent_list* list) {
  if (!list) return false;
  short_lock_guard guard(g_pool.lock);
  g_pool.prepare();
  dent_record* r = g_pool.free;
  if (!r) return false;
  g_pool.free = r->next;
  ++g_pool.in_use;
  *r = record;
  // The copy may carry the link of another list, so it is cleared before the record becomes the
  // tail.
  r->next = nullptr;
  dent_record** tail = &list->head;
  while (*tail) tail = &(*tail)->next;
  *tail = r;
  ++list->count;
  return true;
}

void dent_list_remove_smallest(dent_list* list) {
  if (!list || !list->head) return;
  short_lock_guard guard(g_pool.lock);
  // Holding the address of the link, not the record, lets the record be unlinked without knowing
  // its predecessor, even at the head.
  dent_record** smallest = &list->head;
  for (dent_record** at = &list->head; *at; at = &(*at)->next)
    if ((*at)->radius < (*smallest)->radius) smallest = at;
  dent_record* r = *smallest;
  *smallest = r->next;
  r->next = g_pool.free;
  g_pool.free = r;
  --g_pool.in_use;
  --list->count;
}

void dent_list_release(dent_list* list) {
  if (!list) return;
  short_lock_guard guard(g_pool.lock);
  while (dent_record* r = list->head) {
    list->head = r->next;
    r->next = g_pool.free;
    g_pool.free = r;
    --g_pool.in_use;
  }
  list->count = 0;
}

int dent_records_in_use() {
  short_lock_guard guard(g_pool.lock);
  return g_pool.in_use;
}

bool rl_deformable_mesh_instance_apply_dent(rl_deformable_mesh_instance* instance, const vector3& position,
                                            float radius, float strength, uint8_t limit, int32_t entry) {
  return rl_deformable_mesh_instance_add_hit(instance, position, radius, strength, limit, entry);
}
