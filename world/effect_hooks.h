#pragma once
// What the world model, and the destruction code above it, ask of the effects subsystem: the
// explosion table and effect objects (type 4). The effect table, effect objects made at a point
// and the weather are the renderer's effect hooks (render/scene/effect_hooks.h). Every entry has a
// default until the effects subsystem installs its own; tests install what they need.

#include <cstdint>

class object;
struct explosion_info;

struct world_effect_hooks {
  // The explosion definition named `name` (any case), or with that unique id (255: none); null
  // when there is none. Requests, records and messages carry a definition by its id (its `id`).
  // The effects' explosion table; the defaults know no explosion.
  const explosion_info* (*explosion_from_name)(const char* name);
  const explosion_info* (*explosion_from_id)(uint8_t id);
  // Level 1 stops an effect object emitting (an effect without live parts is destroyed).
  // The effects' objects; the default does nothing.
  void (*object_effect_stop)(object* effect, int level);
  // An effect made on or at an object (at one of its tags, attached, looping or not): its handle,
  // or 0xffffffff; and its stop by handle (nothing for 0xffffffff).
  // The defaults create nothing and have nothing to stop.
  uint32_t (*effect_create_on_object)(int row, uint32_t owner, int tag, bool looping);
  void (*effect_stop_handle)(uint32_t effect, int level);
  // The tag of its host an effect object is attached at: -1 at the host's origin or for an object
  // that is no effect. The effects' objects; the default answers -1.
  int32_t (*effect_host_tag)(object* effect);
};

// The installed hooks (every entry non-null).
world_effect_hooks& world_effect_hooks_get();
// Installs `hooks`; null entries take their defaults.
void world_effect_hooks_install(const world_effect_hooks& hooks);
// Back to the defaults.
void world_effect_hooks_reset();
