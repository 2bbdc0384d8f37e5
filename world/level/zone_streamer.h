#pragma once
// The zone streamer: two grids of streaming cells over the territory's zone grid (fine cells of a
// third of a zone, coarse cells of one zone). Each frame it requests the containers of the cells
// around the stream position, releases those that left the range, covers new fine cells with strip
// containers in package mode, and holds the objects of fine cells the current cell cannot see.
// Its radii are reduced for a while when the reduction flag is raised (the world pool running
// short). Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/geometry.h"
#include "base/vector.h"

struct spatial_entry;
struct stream2_container;
class stream2_allocator;

constexpr int ZONE_STREAM_LAYERS = 2;
constexpr int ZONE_STREAM_FINE_WIDTH = 48;
constexpr int ZONE_STREAM_COARSE_WIDTH = 16;
constexpr int ZONE_STREAM_FINE_CELLS = ZONE_STREAM_FINE_WIDTH * ZONE_STREAM_FINE_WIDTH;        // 2304
constexpr int ZONE_STREAM_COARSE_CELLS = ZONE_STREAM_COARSE_WIDTH * ZONE_STREAM_COARSE_WIDTH;  // 256
constexpr int ZONE_STREAM_WANTED_MAX = 25;
constexpr int ZONE_STREAM_HOLDS_MAX = 50;
constexpr int ZONE_STREAM_BOX_CELLS_MAX = 256;
constexpr float ZONE_STREAM_FINE_RADIUS = 340.0f;
constexpr float ZONE_STREAM_COARSE_RADIUS = 510.0f;
constexpr uint8_t ZONE_STREAM_PRIORITY_FINE = 128;
constexpr uint8_t ZONE_STREAM_PRIORITY_COARSE = 254;
constexpr uint16_t ZONE_STREAM_CONTAINER_REDUCED = 0x40;  // released when the normal radii return
constexpr uint32_t ZONE_MASK_MAGIC = 0xDAEB;
constexpr uint32_t ZONE_MASK_VERSION = 1;
constexpr const char* ZONE_MASK_EXTENSION = ".smsk_pc";
// The reduction flag is raised when the world pool's largest free block falls below this.
constexpr size_t ZONE_STREAM_POOL_SHORT_BYTES = 4u << 20;

struct zone_stream_cell {
  uint32_t visibility_mask = 0xffffffffu;
  stream2_container* main = nullptr;
  stream2_container* strip_h = nullptr;
  stream2_container* strip_v = nullptr;
  stream2_container* p = nullptr;
  uint8_t column = 0, row = 0;
  uint16_t layer = 0;
};

struct zone_hold_entry {
  zone_stream_cell* cell;
  spatial_entry* entries[4];
};

struct zone_stream_layer {
  zone_stream_cell** cells = nullptr;  // width x height, null where no zone covers the cell
  int cell_count = 0;
  int width = 0, height = 0;
  int radius_cells = 0;
  float radius = 0;
  vector3 grid_min{}, grid_max{};
  vector3 box_min{}, box_max{};
  zone_stream_cell* wanted[ZONE_STREAM_WANTED_MAX] = {};
  int wanted_count = 0;
  zone_hold_entry holds[ZONE_STREAM_HOLDS_MAX] = {};
  int hold_count = 0;
  vector3 cell_size{};
};

// What the streamer does to containers, hold regions and the clock; the defaults are the streaming
// system, the object spatial index and the game clock. Tests pass fakes. Not a hook table: each call
// takes its set as an argument, so there is no installed copy to check.
struct zone_streamer_ops {
  stream2_container* (*find)(const char* name);
  // Takes a reference and raises the priority to `priority` when that is not lower than its own.
  void (*request)(stream2_container* container, uint8_t priority);
  void (*release)(stream2_container* container);
  void (*unload_now)(stream2_container* container);
  spatial_entry* (*hold_insert)(int partition, const vector3& min, const vector3& max);
  void (*hold_remove)(spatial_entry* entry);
  int64_t (*now_ms)();
};
zone_streamer_ops zone_streamer_default_ops();

struct zone_streamer {
  zone_stream_layer layers[ZONE_STREAM_LAYERS];
  char territory[64] = {};
  bool package_mode = false;
  stream2_container* base = nullptr;
  stream2_container* precache = nullptr;
  stream2_container* landmark = nullptr;
  uint8_t reduced_phase = 0;
  uint8_t reduce_flag = 0;
  int64_t restore_at = -1;  // ms; -1 unset
  int64_t cooldown_at = -1;
  stream2_allocator* pool = nullptr;  // the world pool whose shortage raises the reduction flag
  zone_streamer_ops ops{};
  bool ready = false;
  std::unique_ptr<zone_stream_cell*[]> cell_table;
  std::unique_ptr<zone_stream_cell[]> cell_store;
  int cells_used = 0;
};

// Builds the streamer and its two layers and allocates a cell wherever a zone box covers a layer
// cell. Names that do not parse as zones are skipped. Null with a reason on failure.
std::unique_ptr<zone_streamer> zone_streamer_create(int zone_count, const char (*zone_names)[64],
                                                    const zone_streamer_ops& ops);
// Looks up the four containers of every cell by name, and the territory's base, precache and
// landmark containers (package mode stores "ns_base" and "ns_precache").
void zone_streamer_fill_containers(zone_streamer* s, bool package_mode);
// Reads the visibility masks from a mask file's bytes; false (masks kept) for a wrong magic or
// version, reserved words that are not zero, or a size other than the header and its stated masks.
// Only existing layer-0 cells are written.
bool zone_masks_read(zone_streamer* s, const uint8_t* data, size_t size);
// Reads the mask file `file_name` when there is one (true without one); false, masks kept, with a
// reason naming the file when it does not read.
bool zone_masks_load(zone_streamer* s, const char* file_name);
// The territory's streamer: its zone files, containers and masks; the radii 340 and 510. Null
// with a reason when the territory has no zone files.
std::unique_ptr<zone_streamer> zone_streamer_init(const char* territory, bool package_mode, stream2_allocator* pool,
                                                  const zone_streamer_ops& ops);
void zone_streamer_update(zone_streamer* s, const vector3& position);
void zone_stream_layer_set_radius(zone_streamer* s, int layer, float radius);
// Holds removed, wanted containers released, every cell's containers unloaded, masks reset.
void zone_streamer_release(zone_streamer* s);
// Unloads the loaded "<territory>_CC_RR_map" and "<territory>_map" containers.
void zone_maps_unload(const char* territory, const zone_streamer_ops& ops);
// Cells of the layer overlapping the box shrunk by 0.005, row by row; their boxes and indices.
int zone_cells_in_box(const zone_stream_layer* layer, const vector3& min, const vector3& max, bbox* out_boxes,
                      int* out_indices, int capacity);
// Adds the name of every used texture entry (stream type 1) of the named stream container to
// names[count..capacity - 1], each once; the new count. An unknown container adds nothing.
int zone_stream_texture_collect(const char* container_name, char (*names)[64], int count, int capacity);
// The layer-0 cell under a position, or null.
zone_stream_cell* zone_streamer_cell_at(const zone_streamer* s, const vector3& position);
// The radius control on its own (the update runs it last).
void zone_streamer_radius_control(zone_streamer* s);

// The running game's streamer (null outside a level) and the world-hook entries over it.
zone_streamer* zone_streamer_main();
void zone_streamer_set_main(std::unique_ptr<zone_streamer> s);
std::unique_ptr<zone_streamer> zone_streamer_take_main();
void zone_streamer_install_hooks();
