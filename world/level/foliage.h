#pragma once
// Foliage and undergrowth: the foliage data a terrain carries (layers of weighted mesh entries, a
// 64 x 64 map of 8-metre cells naming each cell's patches, fixed placement lists), the
// deterministic generation of a cell's instances (packed into 32-byte records), the window of
// generated cells around the view position per layer, the render hand-off that turns pending lists
// into clone mesh instances, removal requests (explosions), and the wind model's eight vectors.
//
// Generation draws from a base-library generator seeded per cell and layer, so a cell generates the
// same instances each time it enters the window.

#include <cstdint>
#include <string>
#include <vector>

#include "base/vector.h"

struct rl_instance;
struct zvk_terrain;

constexpr int FOLIAGE_CELLS = 64;
constexpr float FOLIAGE_CELL_SIZE = 8.0f;
constexpr size_t FOLIAGE_CELL_MAP_SIZE = 16384;
constexpr size_t FOLIAGE_LAYER_SIZE = 28;
constexpr size_t FOLIAGE_ENTRY_SIZE = 16;
constexpr size_t FOLIAGE_PATCH_SIZE = 10;
constexpr size_t FOLIAGE_PATCH_LIST_SIZE = 12;
constexpr size_t FOLIAGE_PLACEMENT_SIZE = 24;
constexpr int FOLIAGE_MAX_ENTRIES = 16;
constexpr int FOLIAGE_ZONES = 9;
constexpr int FOLIAGE_LAYERS = 32;
constexpr int FOLIAGE_LISTS = 256;
constexpr int FOLIAGE_REMOVAL_QUEUE = 8;
constexpr uint32_t FOLIAGE_CLONE_LIMIT = 8192;  // instances one clone instance takes
constexpr int FOLIAGE_WIND_SLOTS = 8;

struct foliage_entry {
  std::string name;
  uint16_t weight = 0;
  uint8_t flags = 0;  // bit 0 align to the terrain normal; bit 1 handed to the clone instance
  uint8_t scale_variation = 0;
  uint32_t colour[2] = {};  // ARGB
};

struct foliage_layer {
  float density = 0.0f;  // instances of a full cell
  float radius = 0.0f;   // half the window side, metres
  uint32_t mode = 0;     // 0 jittered grid, 1 uniform random
  uint32_t seed = 0;
  std::vector<foliage_entry> entries;  // at most 16 used
};

struct foliage_placement {
  uint32_t entry = 0;
  vector3 position;
  float scale = 1.0f;
  float blend = 0.0f;
};

struct foliage_patch {
  uint8_t layer = 0;
  uint8_t density = 0;
  uint64_t occupancy = 0;  // bit = column + row x 8 of the cell's one-metre squares
  bool has_list = false;
  std::vector<foliage_placement> placements;
  std::vector<uint16_t> entry_counts;  // one per entry of the patch's layer
};

struct terrain_foliage {
  std::vector<foliage_layer> layers;
  std::vector<uint16_t> cell_first, cell_count;  // 64 x 64, index row x 64 + column
  std::vector<foliage_patch> patches;
};

// A packed instance: the three scaled orientation rows, each followed by a colour channel, x 8192;
// then the position from the list origin and the wind phase, x 1024.
struct foliage_instance {
  int16_t v[16];
  vector3 position() const { return {v[12] / 1024.0f, v[13] / 1024.0f, v[14] / 1024.0f}; }
};
static_assert(sizeof(foliage_instance) == 32);

// One entry's instances of one cell.
struct foliage_list {
  uint32_t entry = 0;
  vector3 origin;  // the cell centre at terrain height
  std::vector<foliage_instance> instances;
};

// The instances of cell (column, row) of layer `layer` of the terrain, one list per entry that got
// any. `tries` (may be null) counts the positions tried.
void foliage_generate_cell(const terrain_foliage& foliage, const vector3& terrain_origin, int layer, int column,
                           int row, std::vector<foliage_list>* out, int* tries = nullptr);

// ---- zones, windows and the render hand-off ----

struct undergrowth_zone;

// A zone for a loaded terrain with foliage layers (null when the pool is empty or the terrain has
// none); released with the terrain.
undergrowth_zone* undergrowth_zone_create(zvk_terrain* terrain);
void undergrowth_release_terrain(zvk_terrain* terrain);
void undergrowth_release_all();
// Moves every layer's window to the view position and generates the cells that entered it.
void undergrowth_update(const vector3& view);
// The render hand-off: pending lists become clone instances, removal requests are applied.
void undergrowth_render_update(void* unused = nullptr);
// The clone instances of a terrain's layer, for tests and the renderer stand-in.
int undergrowth_clone_count(zvk_terrain* terrain, int layer);
rl_instance* undergrowth_clone(zvk_terrain* terrain, int layer, int index);

struct undergrowth_removal_request {
  uint32_t kind = 0;  // kind 1 is dropped without effect
  uint32_t unused = 0;
  vector3 centre;
  float radius = 0.0f;
};
// False when the queue of 8 is full.
bool undergrowth_removal_request_add(const undergrowth_removal_request& request);

// ---- wind ----

// Advances the eight wind slots by a frame of `frame_seconds` at the game clock and answers their
// vectors (direction x factor x strength; strength = wind speed / 400).
const vector3* foliage_wind_update(float frame_seconds);
void foliage_wind_clear();

// Start-up: the render callback, the wind slots. Foliage meshes come from the renderer's foliage
// mesh library (stream type 7); a clone instance records its mesh's key there.
// missing: the streaming of the foliage mesh containers (category "Foliage Mesh"); no code streams
// them.
bool foliage_init();
