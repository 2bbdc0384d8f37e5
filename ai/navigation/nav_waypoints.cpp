/*
 * Keeps the records in one static array and moves them between callers' rings and the free ring,
 * so taking a waypoint allocates no memory. Allocation takes the free head and freeing appends at
 * the free tail, so the record freed longest ago is reused first. The free ring is built at first
 * use, and a later reset relinks the whole array, which invalidates heads that callers still hold.
 */
#include "ai/navigation/nav_waypoints.h"

namespace {

nav_path_point g_store[NAV_PATH_POINTS_MAX];
nav_path_point* g_free = nullptr;
bool g_ready = false;

void unlink(nav_path_point* point, nav_path_point** head) {
  if (point->next == point) {
    *head = nullptr;
  } else {
    point->previous->next = point->next;
    point->next->previous = point->previous;
    if (*head == point) *head = point->next;
  }
  // Null links mark a record that is in no ring; nav_path_point_free tests next for this.
  point->next = point->previous = nullptr;
}

void ready() {
  if (!g_ready) nav_waypoints_reset();
}

}  // namespace

void nav_waypoints_reset() {
  for (int i = 0; i < NAV_PATH_POINTS_MAX; ++i) {
    g_store[i] = nav_path_point{};
    // Neighbours wrap at the ends: record 1023 leads on to 0, and record 0 back to (0 + 1024 - 1)
    // % 1024 = 1023.
    g_store[i].next = &g_store[(i + 1) % NAV_PATH_POINTS_MAX];
    g_store[i].previous = &g_store[(i + NAV_PATH_POINTS_MAX - 1) % NAV_PATH_POINTS_MAX];
  }
  g_free = &g_store[0];
  g_ready = true;
}

void nav_path_append(nav_path_point** head, nav_path_point* point) {
  if (!head || !point) return;
  if (!*head) {
    point->next = point->previous = point;
    *head = point;
    return;
  }
  nav_path_point* tail = (*head)->previous;
  point->previous = tail;
  point->next = *head;
  tail->next = point;
  (*head)->previous = point;
}

nav_path_point* nav_path_point_alloc(const vector3& position, nav_handle cell, object_handle navpoint) {
  ready();
  if (!g_free) return nullptr;
  nav_path_point* p = g_free;
  unlink(p, &g_free);
  p->position = position;
  p->cell = cell;
  p->navpoint = navpoint;
  p->direction = {};
  p->remaining_length = 0.0f;
  p->detour_group = -1;
  p->outline_vertex = -1;
  p->flags = 0;
  return p;
}

nav_path_point* nav_path_point_alloc_blank() { return nav_path_point_alloc({}, NAV_HANDLE_NONE, OBJECT_HANDLE_NONE); }

void nav_path_point_free(nav_path_point* point, nav_path_point** head) {
  if (!point) return;
  ready();
  nav_path_point* none = nullptr;
  if (point->next) unlink(point, head ? head : &none);
  nav_path_append(&g_free, point);
}

nav_path_point* nav_path_point_free_next(nav_path_point* point, nav_path_point** head) {
  if (!point) return nullptr;
  nav_path_point* next = point->next;
  // Settled before the free, which relinks the record and may move the head. With A, B, C and head
  // A, freeing C yields null and freeing A yields B.
  const bool last = !head || next == *head || next == point;
  nav_path_point_free(point, head);
  return last ? nullptr : next;
}

void nav_path_clear(nav_path_point** head) {
  if (!head) return;
  while (*head) nav_path_point_free(*head, head);
}

int nav_path_count(const nav_path_point* head) {
  if (!head) return 0;
  int n = 1;
  for (const nav_path_point* p = head->next; p != head; p = p->next) ++n;
  return n;
}

int nav_waypoints_free_count() {
  ready();
  return nav_path_count(g_free);
}
