#pragma once
// What a character keeps about its ride in a vehicle besides its seat: the two bone anchors that
// hold a settled rider to the vehicle, and the flags boarding, riding and leaving set on it.

#include "base/vector.h"
#include "world/object_handle.h"

constexpr int HUMAN_BONE_ANCHORS = 2;

// A bone held at a point of another object (its handle, the point in that object's frame).
struct human_bone_anchor {
  int32_t bone = -1;
  object_handle object = OBJECT_HANDLE_NONE;  // none: free
  vector3 position;
};

struct human_vehicle_state {
  human_bone_anchor anchors[HUMAN_BONE_ANCHORS];
  bool covered_seat = false;         // rides in a covered seat
  bool carried = false;              // the vehicle carries it (physics and animation)
  bool attachment_pass = false;      // the anchors are attached at the next carrying
  bool could_not_leave = false;      // found no way out of its vehicle
  bool ejected_from_inside = false;  // thrown out of a covered seat
  bool walking_to_vehicle = false;   // walks to a vehicle's entry node
  bool moved_by_vehicle = false;     // a body cleared from a seat's doorway
};
