#pragma once
// What the destruction layer asks of the network layer in a networked match: numbered destruction
// frames that carry the handled requests to the other machines, the per-frame lists of objects the
// fracture pass made or removed, the quantiser that makes every machine handle the same vectors,
// the objects' 16-bit network handles, the transforms of a contact's two objects and whether
// vehicles may damage buildings. The match's round state and a replayed request's sender are asked
// through the queue's own hooks (destruction_queue.h).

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

// Each entry has a default: no frame is ever open, due or sent, the lists are empty, the quantiser
// copies the raw value, objects have no network handle (0), nothing takes a contact's transforms
// and vehicles may damage buildings.
struct destruction_network_hooks {
  // The network layer installs its destruction frames.
  // The sending side: whether a frame is open; open one (the next frame number); append a handled
  // request of a kind to it; close it unsent; complete it with the lists and send it.
  bool (*frame_is_open)();
  void (*frame_open)();
  void (*frame_append)(int kind);
  void (*frame_clear_open)();
  void (*frame_send)();
  destruction_frame_lists (*frame_lists)();
  void (*frame_lists_clear)();
  // The receiving side: a received frame is due for this pass; finishing it gives the new objects
  // the identities the authority gave them.
  bool (*frame_due)();
  void (*frame_finish_received)();
  void (*quantize_event)(const vector3& raw, vector3* used);
  uint16_t (*network_handle)(const object* obj);
  void (*frame_transforms)(const object* a, const object* b);
  bool (*vehicle_damage_allowed)();
};
destruction_network_hooks& destruction_network_hooks_get();
void destruction_network_hooks_reset();
