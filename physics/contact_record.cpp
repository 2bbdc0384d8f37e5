/*
 * Gathers the step's contact points into a fixed array of records that is also a binary tree,
 * linked by array index and rooted at record 0. Points are added under the contact lock, and each
 * thread fills only records bearing its own tag. Readers walk the array by index once the step is
 * over, and contact_record_points_clear then empties it for the next one.
 */
#include "physics/contact_record.h"

#include <atomic>

#include "base/sync.h"

namespace {

struct record_buffer {
  contact_record records[CONTACT_RECORD_CAPACITY];
  int count = 0;
  critical_section lock;
};

record_buffer g_buffer;

critical_section* contact_lock() {
  // Made on first use; the first contact comes from the main thread's step set-up.
  static bool made = [] {
    critical_section_init(&g_buffer.lock);
    return true;
  }();
  (void)made;
  return &g_buffer.lock;
}

uint32_t thread_tag() {
  static std::atomic<uint32_t> next{0};
  // Tags start at 1, so the default thread_id of 0 matches no thread.
  thread_local uint32_t tag = ++next;
  return tag;
}

}  // namespace

contact_record* contact_record_add_point(object* first, object* second, const contact_point& point,
                                         contact_record* local) {
  critical_section_guard guard(contact_lock());
  uint32_t tag = thread_tag();
  int index = g_buffer.count > 0 ? 0 : -1;
  int parent = -1;
  bool go_left = false;
  while (index >= 0) {
    contact_record& r = g_buffer.records[index];
    // The order of first and second matters here, so callers must pass a pair the same way round
    // each time. A fifth point of a pair finds its record full and opens another one further down.
    if (r.first == first && r.second == second && r.thread_id == tag && r.point_count < CONTACT_RECORD_POINTS) {
      r.points[r.point_count++] = point;
      return &r;
    }
    parent = index;
    // Equal addresses go right, so records sharing a first object, whether for another partner,
    // another thread or an overflow, are all met on the way down.
    go_left = reinterpret_cast<uintptr_t>(first) < reinterpret_cast<uintptr_t>(r.first);
    index = go_left ? r.left : r.right;
  }
  contact_record* target = local;
  if (g_buffer.count < CONTACT_RECORD_CAPACITY) {
    int made = g_buffer.count++;
    target = &g_buffer.records[made];
    if (parent >= 0) (go_left ? g_buffer.records[parent].left : g_buffer.records[parent].right) = made;
  }
  // Reached when the buffer is full and the caller gave no local record: the point is dropped.
  if (!target) return nullptr;
  *target = contact_record{};
  target->first = first;
  target->second = second;
  target->thread_id = tag;
  target->point_count = 1;
  target->points[0] = point;
  return target;
}

void contact_record_add_point(object* a, object* b, const vector3& position, const vector3& normal, float speed_a,
                              float speed_b) {
  contact_point p;
  p.position = position;
  p.normal = normal;
  p.first_velocity = normal * speed_a;
  p.second_velocity = normal * speed_b;
  p.relative_velocity = p.second_velocity - p.first_velocity;
  p.separating_speed = speed_a > speed_b ? speed_a - speed_b : speed_b - speed_a;
  contact_record_add_point(a, b, p, nullptr);
}

// The tree links and thread tag are copied too but mean nothing in the copy, which is not part of
// the buffer.
contact_record contact_record_swapped(const contact_record& record) {
  contact_record s = record;
  s.first = record.second;
  s.second = record.first;
  for (int i = 0; i < record.point_count && i < CONTACT_RECORD_POINTS; ++i) {
    const contact_point& p = record.points[i];
    contact_point& q = s.points[i];
    q.normal = -p.normal;
    q.relative_velocity = -p.relative_velocity;
    q.first_velocity = p.second_velocity;
    q.second_velocity = p.first_velocity;
    q.first_body = p.second_body;
    q.second_body = p.first_body;
    q.first_key = p.second_key;
    q.second_key = p.first_key;
  }
  return s;
}

int contact_record_count() { return g_buffer.count; }

contact_record* contact_record_at(int index) {
  return index >= 0 && index < g_buffer.count ? &g_buffer.records[index] : nullptr;
}

int contact_record_point_count() {
  int points = 0;
  for (int i = 0; i < g_buffer.count; ++i) points += g_buffer.records[i].point_count;
  return points;
}

void contact_record_points_clear() {
  critical_section_guard guard(contact_lock());
  // Old records stay in memory; each is reset whole when its slot is taken again, which also
  // clears its stale links.
  g_buffer.count = 0;
}

void contact_records_cut(object* owner) {
  if (!owner) return;
  critical_section_guard guard(contact_lock());
  for (int i = 0; i < g_buffer.count; ++i) {
    contact_record& r = g_buffer.records[i];
    // The record keeps its slot and links, since removing it would break the path to its children
    // and shift the indices.
    if (r.first == owner || r.second == owner) r.point_count = 0;
  }
}
