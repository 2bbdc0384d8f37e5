#pragma once
// Inside the physics kit: the record behind a phantom's id (kit_phantom.h), a world object with its
// Bullet ghost. Only the kit's own sources include this header.

#include <btBulletDynamicsCommon.h>

#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_types.h"

class kit_ghost;
class kit_phantom_listener;
struct kit_character_proxy;

struct kit_phantom : kit_object {
  int phantom_type = KIT_PHANTOM_AABB;
  bool record = true;
  kit_phantom_listener* listener = nullptr;
  kit_ghost* ghost = nullptr;
  btBoxShape* box = nullptr;  // AABB phantoms: their box, centred on the ghost
  kit_vector<kit_object_id> overlaps;
  int world_index = -1;
  kit_character_proxy* character = nullptr;  // the proxy that moves this phantom, if any
  ~kit_phantom() override;
};
kit_phantom* kit_phantom_lookup(kit_object_id id);
