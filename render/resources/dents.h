#pragma once
// The dent library: dent records (a centre, a reach, a strength and the highest deformation byte
// they may give) kept in lists drawn from one program-wide pool of 200 under one lock, the
// deformation bytes of points, and the queueing of a dent on a deformable instance. A point's byte
// rises with a linear falloff inside the reach, the same painting the instance's vertices get.

#include <cstdint>

#include "base/vector.h"

class rl_deformable_mesh_instance;

constexpr int DENT_RECORDS = 200;

struct dent_record {
  vector3 position;
  float radius = 0.0f;
  float strength = 0.0f;
  uint8_t limit = 255;
  dent_record* next = nullptr;  // the list's link, owned by the library
};

// A list of dents (newest last); empty when `head` is null.
struct dent_list {
  dent_record* head = nullptr;
  int count = 0;
};

// Points whose bytes a dent raises: `count` positions `stride` bytes apart from `base`.
struct dent_points {
  const void* base = nullptr;
  int count = 0;
  int stride = 12;
};

// 0..1 times 255, rounded (clamped); and back, clamped to 0..1.
uint8_t deform_amount_to_byte(float amount);
float deform_byte_to_amount(uint8_t byte);
// The byte a point at squared distance `distance_sq` gets from a dent: raised by the strength with
// a linear falloff over the reach, never past the limit, never lowered.
uint8_t dent_raise_byte(uint8_t byte, float distance_sq, float radius, float strength, uint8_t limit);
// Raises the bytes of the points inside the dent's reach (relative to the points' frame).
void dent_apply_to_points(const dent_points& points, uint8_t* bytes, const dent_record& dent);

// A copy of the record joins the list; false when the pool is empty.
bool dent_list_add(const dent_record& record, dent_list* list);
// Removes the dent with the smallest radius (the first of equals); nothing for an empty list.
void dent_list_remove_smallest(dent_list* list);
// Gives every record of the list back to the pool and empties it.
void dent_list_release(dent_list* list);
// Records out of the pool (tests and diagnostics).
int dent_records_in_use();

// Queues the dent on one entry of the instance's transform list (-1 every entry) for the next
// painting of its hits; false when the instance is null or its hit pool is empty.
bool rl_deformable_mesh_instance_apply_dent(rl_deformable_mesh_instance* instance, const vector3& position,
                                            float radius, float strength, uint8_t limit, int32_t entry);
