#pragma once
// Contact records: the contact points between two objects gathered during one physics step, kept
// in one small buffer and handed to the after-step handlers. The buffer's records form a binary
// tree ordered by the first object's address, so a pair's record is found without a full walk.

#include <cstdint>

#include "base/vector.h"

class object;

constexpr int CONTACT_RECORD_CAPACITY = 100;
constexpr int CONTACT_RECORD_POINTS = 4;
constexpr uint32_t CONTACT_KEY_NONE = 0xffffffffu;

struct contact_point {
  vector3 position;
  vector3 normal;             // from the record's first object towards its second
  vector3 relative_velocity;  // second body's point velocity minus the first's
  vector3 first_velocity;
  vector3 second_velocity;
  float separating_speed = 0.0f;
  uint32_t first_body = 0xffffffffu;  // kit entity
  uint32_t first_key = CONTACT_KEY_NONE;
  uint32_t second_body = 0xffffffffu;
  uint32_t second_key = CONTACT_KEY_NONE;
};

struct contact_record {
  object* first = nullptr;
  object* second = nullptr;
  int32_t left = -1;
  int32_t right = -1;
  uint32_t thread_id = 0;
  int32_t point_count = 0;
  contact_point points[CONTACT_RECORD_POINTS];
};

// Adds a point of (first, second) to the step's buffer, under the contact lock. The record that
// took it, or `local` (filled with the pair and the point) when the buffer is full.
contact_record* contact_record_add_point(object* first, object* second, const contact_point& point,
                                         contact_record* local);
// A point from a caller that knows only a position, a normal and the two speeds along it.
void contact_record_add_point(object* a, object* b, const vector3& position, const vector3& normal, float speed_a,
                              float speed_b);
// The record with its objects, bodies, keys and velocities exchanged and the normal negated.
contact_record contact_record_swapped(const contact_record& record);

int contact_record_count();
contact_record* contact_record_at(int index);
// Points across all buffered records.
int contact_record_point_count();
void contact_record_points_clear();
// The object's records are cut from the buffer (their points dropped) so no after-step handler
// sees a stale object (contact_records_drop, contact_listeners.h, also ends its touches).
void contact_records_cut(object* owner);
