#pragma once
// What the world update calls in other subsystems that are built elsewhere: stream containers,
// the physics flush, the zone streamer, terrain subzones, the zone objects' terrain, the saved-game
// body and the movers. Each entry has a default (the streaming system for containers, nothing or
// success for the rest); game/ installs the owners' entries at start-up, the zone streamer its
// own at level start, and tests install fakes.

#include <cstdint>

#include "base/vector.h"

class object;
struct stream2_container;
struct world;

// Streamer layers: 0 the fine layer, 1 the coarse layer.
constexpr float WORLD_FINE_RADIUS_DEFAULT = 340.0f;
constexpr float WORLD_COARSE_RADIUS_DEFAULT = 510.0f;
// Fine cells the subzone passes collect around the stream position.
constexpr int WORLD_FINE_CELLS_MAX = 256;

// What the restore passes read of a mover.
struct mover_facts {
  uint32_t shape_key = 0;
  uint32_t mover_flags = 0;
  uint32_t building_type = 0;
};

struct world_hooks {
  // Containers (the streaming system by default).
  bool (*container_request)(stream2_container* container);  // takes a reference and queues the load
  void (*container_release)(stream2_container* container);
  int (*container_state)(const stream2_container* container);
  stream2_container* (*container_find)(const char* name);
  const char* (*container_name)(const stream2_container* container);
  bool (*stream_busy)();
  // The physics layer's deferred additions and removals.
  void (*physics_flush)();
  // The zone streamer: its update at the stream position, the radius of a layer, the fine cells
  // in a box (their count, at most `capacity`), the fine cell under a position (-1: none) and
  // whether `cell` is visible from `from` (the current cell's visibility mask).
  void (*zone_streamer_update)(world* w, const vector3& position);
  float (*streamer_radius)(int layer);
  int (*fine_cells_in_box)(const vector3& min, const vector3& max, int* out, int capacity);
  int (*fine_cell_at)(const vector3& position);
  bool (*fine_cell_visible)(int from, int cell);
  // Terrain subzones, each under the terrain lock: attach the detached subzones lying in the given
  // cells (of zones with objects and terrain); detach the attached ones lying in none of them.
  void (*terrain_subzones_attach)(world* w, const int* cells, int count);
  void (*terrain_subzones_detach)(world* w, const int* cells, int count);
  // Whether the zone object found its terrain when its read made the ground bodies (false, with a
  // reason: the zone is without ground collision), and its unload before the zone object goes.
  bool (*zone_object_activate)(object* zone_object);
  void (*zone_object_unload)(object* zone_object);
  // The road network around a restored building of road type (kind 0).
  void (*road_refresh)(int kind, const vector3& position);
  // The two halves of the saved-game body around the zone states.
  bool (*world_save_begin)(world* w);
  bool (*world_save_finish)(world* w);
  // Movers: take the chunk of that name from the chunk registry; read a mover's facts (false:
  // not a mover the restore passes know).
  void (*mover_take_chunk)(object* mover, const char* chunk_name);
  bool (*mover_read_facts)(object* mover, mover_facts* out);
  // The effect state of an object effect (type 4).
  int (*object_effect_state)(object* effect);
};

// The installed hooks (every entry non-null).
world_hooks& world_hooks_get();
// The defaults of every entry.
world_hooks world_hooks_defaults();
// Installs the table and makes it the one world_hooks_reset goes back to; null entries take the
// defaults.
void world_hooks_install(const world_hooks& hooks);
// Back to the installed table (the defaults until one is installed).
void world_hooks_reset();
