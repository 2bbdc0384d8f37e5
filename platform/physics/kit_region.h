#pragma once
// Region volumes: a body whose volume reports the bodies entering and leaving it. The volume is the
// bounding shape of the body's bounding-volume shape (or the body's whole shape otherwise); it
// follows the body. After each step's integration the kit takes the bodies overlapping the volume
// (the world's filter asked per pair) and compares them with the last step's: enter and leave come
// once per crossing, in the step, before post-simulation.

#include "platform/physics/kit_types.h"

struct kit_world;

class kit_region_listener {
 public:
  virtual ~kit_region_listener() = default;
  virtual void entered(kit_world* world, kit_object_id region, kit_object_id other) {}
  virtual void left(kit_world* world, kit_object_id region, kit_object_id other) {}
};

constexpr int KIT_REGION_CAPACITY = 1024;
// The body must be in the world; the listener is borrowed. Refused inside the step. The region
// ends when the body leaves the world (no leave events then).
bool kit_region_attach(kit_world* world, kit_object_id body, kit_region_listener* listener);
bool kit_region_detach(kit_world* world, kit_object_id body);
