#pragma once
// The kit operations the world layer reads its memory and island figures through, and the
// destruction of an entity's owner. Installed by tests as a recording kit; the defaults call the
// kit and the world.

#include <cstdint>

#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world.h"

class object;

struct physics_kit_view {
  void (*memory_statistics)(kit_memory_statistics* out);
  bool (*memory_can_provide)(uint64_t bytes);
  int (*island_count)(kit_world* world, bool active);
  bool (*island_get)(kit_world* world, bool active, int index, kit_island_info* out);
  int (*island_bodies)(kit_world* world, bool active, int index, kit_object_id* out, int capacity);
  bool (*island_split)(kit_world* world, bool active, int index);
  bool (*island_merge)(kit_world* world, bool active, int first, int second);
  int8_t (*auto_remove_level)(kit_object_id body);
  object* (*owner)(kit_object_id body);
  void (*destroy_owner)(object* owner);
};

// Copies the table; null entries (or a null table) take the defaults.
void physics_kit_view_install(const physics_kit_view* view);
const physics_kit_view& physics_kit();
