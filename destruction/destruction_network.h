#pragma once
// The record the network layer fills for destruction in a networked match (multiplayer_services: the
// numbered destruction frames, the per-frame lists of objects the fracture pass made or removed,
// the quantiser, the objects' network handles, the transforms of a contact's two objects and
// whether vehicles may damage buildings).

#include <cstdint>

#include "base/vector.h"

class object;

// The four per-frame lists of the fracture pass, as counts.
struct destruction_frame_lists {
  int new_general_movers = 0;
  int new_building_movers = 0;
  int removed_buildings = 0;
  int removal_counts = 0;
};
