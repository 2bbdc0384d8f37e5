/*
 * Moves fixed records between one free ring and the owners' rings by relinking them, so nothing is
 * allocated after start-up. Public ring functions take the pool's lock and the two ring helpers
 * rely on it being held. The free count changes together with each move. Painting works only on
 * the arrays and sphere it is given and takes no lock.
 */
#include "render/assets/damage_spheres.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/sync.h"

namespace {

struct sphere_pool {
  damage_sphere records[DAMAGE_SPHERE_COUNT];
  damage_sphere_ring free_ring;
  int free_count = 0;
  critical_section lock;
  sphere_pool() { critical_section_init(&lock); }
};

// Built on first use, so the lock is initialised before anyone can take it.
sphere_pool& pool() {
  static sphere_pool p;
  return p;
}

// The ring is circular, so the head's previous link is the tail and appending needs no walk. A
// lone record links to itself.
void ring_append(damage_sphere_ring* ring, damage_sphere* s) {
  if (!ring->head) {
    s->previous = s->next = s;
    ring->head = s;
    return;
  }
  damage_sphere* tail = ring->head->previous;
  s->previous = tail;
  s->next = ring->head;
  tail->next = s;
  ring->head->previous = s;
}

// The record must be on this very ring, or the wrong head would be changed. Removing the head
// makes the next record the head.
void ring_unlink(damage_sphere_ring* ring, damage_sphere* s) {
  if (s->next == s) {
    ring->head = nullptr;
  } else {
    s->previous->next = s->next;
    s->next->previous = s->previous;
    if (ring->head == s) ring->head = s->next;
  }
  s->previous = s->next = nullptr;
}

}  // namespace

void damage_spheres_init() {
  sphere_pool& p = pool();
  critical_section_guard guard(&p.lock);
  p.free_ring.head = nullptr;
  for (damage_sphere& s : p.records) {
    s = damage_sphere{};
    ring_append(&p.free_ring, &s);
  }
  p.free_count = DAMAGE_SPHERE_COUNT;
}

bool damage_sphere_add(const damage_sphere& values, damage_sphere_ring* ring) {
  sphere_pool& p = pool();
  if (!ring) return false;
  critical_section_guard guard(&p.lock);
  damage_sphere* s = p.free_ring.head;
  if (!s) return false;
  ring_unlink(&p.free_ring, s);
  --p.free_count;
  s->centre = values.centre;
  s->radius = values.radius;
  s->strength = values.strength;
  s->cap = values.cap;
  ring_append(ring, s);
  return true;
}

bool damage_sphere_evict_smallest(damage_sphere_ring* ring) {
  sphere_pool& p = pool();
  critical_section_guard guard(&p.lock);
  if (!ring || !ring->head) return false;
  damage_sphere* smallest = ring->head;
  for (damage_sphere* s = ring->head->next; s != ring->head; s = s->next) {
    if (s->radius < smallest->radius) smallest = s;
  }
  ring_unlink(ring, smallest);
  ring_append(&p.free_ring, smallest);
  ++p.free_count;
  return true;
}

void damage_spheres_release(damage_sphere_ring* ring) {
  sphere_pool& p = pool();
  critical_section_guard guard(&p.lock);
  while (ring && ring->head) {
    damage_sphere* s = ring->head;
    ring_unlink(ring, s);
    ring_append(&p.free_ring, s);
    ++p.free_count;
  }
}

int damage_spheres_free_count() {
  sphere_pool& p = pool();
  critical_section_guard guard(&p.lock);
  return p.free_count;
}

int damage_sphere_ring_count(const damage_sphere_ring* ring) {
  sphere_pool& p = pool();
  critical_section_guard guard(&p.lock);
  if (!ring || !ring->head) return 0;
  int n = 1;
  for (const damage_sphere* s = ring->head->next; s != ring->head; s = s->next) ++n;
  return n;
}

void damage_paint_sphere(const void* first, int count, size_t stride, const damage_sphere& sphere, uint8_t* damage) {
  if (!first || !damage || sphere.radius <= 0.0f) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(first);
  const float radius_squared = sphere.radius * sphere.radius;
  const float cap = damage_value_to_float(sphere.cap);
  for (int i = 0; i < count; ++i) {
    // Skipping these also keeps the minimum below from lowering a byte that is already above the
    // cap.
    if (damage[i] >= sphere.cap) continue;
    vector3 v;
    // Copied bytewise because the stride may leave positions unaligned for a vector3.
    memcpy(&v, bytes + static_cast<size_t>(i) * stride, sizeof v);
    float d2 = vector3_distance_squared(v, sphere.centre);
    // Written as a negation so that a NaN distance is skipped too.
    if (!(d2 < radius_squared)) continue;
    float t = std::clamp(std::sqrt(d2) / sphere.radius, 0.0f, 1.0f);
    // With radius 2, strength 0.4 and a vertex at distance 1, half the strength is added: byte 51
    // (0.2) becomes 0.4, stored as 102, if the cap allows it.
    float raised = std::min(cap, damage_value_to_float(damage[i]) + (1.0f - t) * sphere.strength);
    damage[i] = damage_value_from_float(raised);
  }
}

float damage_value_to_float(uint8_t value) { return std::clamp(value * (1.0f / 255.0f), 0.0f, 1.0f); }

uint8_t damage_value_from_float(float value) {
  if (!(value > 0.0f)) return 0;  // NaN too
  // Limiting to 1 first keeps the result within a byte; 0.5 gives 127.5, which rounds to 128.
  return static_cast<uint8_t>(std::lround(std::min(value, 1.0f) * 255.0f));
}
