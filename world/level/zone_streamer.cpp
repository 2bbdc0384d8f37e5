/*
 * Keeps the streamed files around a position loaded, using a grid with a fine layer (index 0) and
 * a coarse layer (index 1). zone_streamer_init makes cells where zones lie, builds their container
 * sets in loose-file mode, looks the containers up by name and reads the visibility masks. Each
 * zone_streamer_update then compares the cells in reach with the previous list, requests the new
 * ones, releases those that dropped out and lets the radius control shrink the reach when memory
 * is short. The world hooks at the end work on one main streamer, and zone_streamer_release undoes
 * requests and holds before unloading.
 */
#include "world/level/zone_streamer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "app/stream2.h"
#include "app/stream2_allocator.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/clock.h"
#include "base/geometry.h"
#include "base/message.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "world/level/landmark_lod.h"
#include "world/level/terrain.h"
#include "world/level/terrain_stream.h"
#include "world/spatial_index.h"
#include "world/world_box.h"
#include "world/world_hooks.h"
#include "world/zone_files.h"
#include "world/zone_grid.h"

namespace {

// A box is pulled in by this much on each side before its cells are looked up, so that one ending
// exactly on a cell border does not take in the neighbour. With cells 10 wide, a box from 10 to 20
// becomes 10.005 to 19.995 and touches cell 1 alone.
constexpr float BOX_SHRINK = 0.005f;
// Half the height of a layer's box. The cell search reads x and z alone, so this value does not
// change which cells are found.
constexpr float STREAM_HEIGHT = 512.0f;
constexpr int WINDOW = 5;
constexpr int CONTAINER_SET_KIND = 18;
constexpr uint8_t STREAM2_TYPE_TEXTURES = 1;
constexpr int LANDMARK_SET_KIND = 37;
constexpr const char* LANDMARK_SET_NAME = "Landmark LODs";
constexpr const char* LANDMARK_EXTENSION = ".clandmark_pc";

// ---- default operations ----

void stream_request(stream2_container* c, uint8_t priority) {
  // A request may raise the container's priority but does not lower one set earlier. The reference
  // is added in either case, so each request needs its own release.
  if (priority >= c->priority) stream2_container_raise_priority(c, priority);
  stream2_container_add_ref(c);
}
// The heights passed in are ignored: the hold spans the world box from 1 unit above its floor to 1
// unit below its top, because cell_area gives flat boxes.
spatial_entry* spatial_hold(int partition, const vector3& min, const vector3& max) {
  const bbox& world_box = game_world_box();
  const vector3 lo{min.x, world_box.min.y + 1.0f, min.z};
  const vector3 hi{max.x, world_box.max.y - 1.0f, max.z};
  return spatial_index_insert(partition, nullptr, lo, hi, SPATIAL_FLAG_HOLD_REGION);
}
int64_t game_now() { return game_clock_ms(); }

// Accepts null. It guards the releases here, so that a container without references is not
// released once more.
bool has_ref(const stream2_container* c) { return c && c->ref_count > 0; }

// Makes a square layer of width x width cells. radius is the reach in world units; radius_cells is
// half the width of the visibility window in cells, so 2 means a 5 x 5 window. Both layers start
// from the same grid corner.
void layer_setup(zone_stream_layer* layer, int width, float cell, int radius_cells, float radius) {
  bbox grid;
  zone_grid_box(&grid);
  layer->width = layer->height = width;
  layer->cell_count = width * width;
  layer->cell_size = {cell, 0.0f, cell};
  layer->radius_cells = radius_cells;
  layer->radius = radius;
  layer->grid_min = grid.min;
  layer->grid_max = grid.max;
}

// Turns a cell coordinate into an index from 0 to limit - 1. The range is tested while the value
// is still a float, since casting a float that does not fit an int is undefined.
int clamp_index(float value, int limit) {
  if (!(value >= 0.0f)) return 0;  // NaN and negatives
  if (value >= static_cast<float>(limit)) return limit - 1;
  return static_cast<int>(value);
}

// Takes the next unused entry of the fixed store. The store has as many entries as the cell table
// has slots, and cover_zone asks for a cell only when a slot is empty, so it cannot run out. The
// store does not move, which keeps the pointers in the lists valid.
zone_stream_cell* new_cell(zone_streamer* s, int layer, int column, int row) {
  zone_stream_cell* cell = &s->cell_store[s->cells_used++];
  *cell = zone_stream_cell{};
  cell->column = static_cast<uint8_t>(column);
  cell->row = static_cast<uint8_t>(row);
  cell->layer = static_cast<uint16_t>(layer);
  return cell;
}

// Gives the layer a cell at each grid place under one zone's box. A place that another zone has
// already filled keeps its cell, and parts of the box outside the grid are cut off.
void cover_zone(zone_streamer* s, int layer_index, const bbox& box) {
  zone_stream_layer& layer = s->layers[layer_index];
  const float size = layer.cell_size.x;
  // The cell sizes divide the zone size up to float rounding: a hair of slack keeps the floors exact.
  const int c0 = static_cast<int>(std::floor((box.min.x - layer.grid_min.x) / size + 1e-4f));
  // The end index is exclusive. A box from 2.99999 to 5.99999 cell widths gives c0 = 3 and c1 = 6,
  // so columns 3, 4 and 5 get cells; without the slack the floors would be 2 and 5.
  const int c1 = static_cast<int>(std::floor((box.max.x - layer.grid_min.x) / size + 1e-4f));
  const int r0 = static_cast<int>(std::floor((box.min.z - layer.grid_min.z) / size + 1e-4f));
  const int r1 = static_cast<int>(std::floor((box.max.z - layer.grid_min.z) / size + 1e-4f));
  for (int row = r0 < 0 ? 0 : r0; row < r1 && row < layer.height; ++row)
    for (int column = c0 < 0 ? 0 : c0; column < c1 && column < layer.width; ++column) {
      zone_stream_cell*& slot = layer.cells[column + row * layer.width];
      if (!slot) slot = new_cell(s, layer_index, column, row);
    }
}

// Comparing pointers is enough, because a grid place has a single cell object for the streamer's
// whole life. Returns -1 when the cell is not in the list.
int find_cell(zone_stream_cell* const* list, int count, const zone_stream_cell* cell) {
  for (int i = 0; i < count; ++i)
    if (list[i] == cell) return i;
  return -1;
}

int find_hold(const zone_stream_layer& layer, const zone_stream_cell* cell) {
  for (int i = 0; i < layer.hold_count; ++i)
    if (layer.holds[i].cell == cell) return i;
  return -1;
}

// The area is flat, with y at 0 on both corners; the hold operation chooses the height.
void cell_area(const zone_stream_layer& layer, const zone_stream_cell* cell, vector3* min, vector3* max) {
  min->x = layer.grid_min.x + cell->column * layer.cell_size.x;
  min->z = layer.grid_min.z + cell->row * layer.cell_size.z;
  min->y = 0.0f;
  *max = {min->x + layer.cell_size.x, 0.0f, min->z + layer.cell_size.z};
}

// Holds the cell's region with one entry in each spatial partition. A cell already held is left
// alone, so this can run on every update; when the list is full the call does nothing. A hold
// stays until its cell is wanted or the streamer is released.
void hold_add(zone_streamer* s, zone_stream_layer& layer, zone_stream_cell* cell) {
  if (find_hold(layer, cell) >= 0 || layer.hold_count >= ZONE_STREAM_HOLDS_MAX) return;
  zone_hold_entry& hold = layer.holds[layer.hold_count++];
  hold.cell = cell;
  vector3 min, max;
  cell_area(layer, cell, &min, &max);
  for (int p = 0; p < SPATIAL_PARTITION_COUNT; ++p) hold.entries[p] = s->ops.hold_insert(p, min, max);
}

// An insert may have given null for a partition, so null entries are skipped.
void hold_drop_at(zone_streamer* s, zone_stream_layer& layer, int index) {
  for (spatial_entry* entry : layer.holds[index].entries)
    if (entry) s->ops.hold_remove(entry);
  // The last hold moves into the freed place. The order is not kept, and an index found earlier
  // may now name another cell.
  layer.holds[index] = layer.holds[--layer.hold_count];
}

// Many cells lack one or more of their containers, so null is accepted and ignored here.
void request(zone_streamer* s, stream2_container* c, uint8_t priority) {
  if (c) s->ops.request(c, priority);
}

void release_cell(zone_streamer* s, zone_stream_cell* cell) {
  for (stream2_container* c : {cell->main, cell->strip_h, cell->strip_v, cell->p})
    if (has_ref(c)) s->ops.release(c);
}

// Covers the new cells with strips of their h or v containers (5 x 5 window from the smallest
// column and row among them).
void request_strips(zone_streamer* s, zone_stream_cell* const* fresh, int count, uint8_t priority) {
  // In package mode neighbouring cells are loaded as runs along a row (strip_h) or down a column
  // (strip_v). Each new cell in the window is covered by one run and asks for one strip container.
  if (count == 0) return;
  int min_column = 255, min_row = 255;
  for (int i = 0; i < count; ++i) {
    if (fresh[i]->column < min_column) min_column = fresh[i]->column;
    if (fresh[i]->row < min_row) min_row = fresh[i]->row;
  }
  zone_stream_cell* window[WINDOW][WINDOW] = {};
  // Places are relative to the smallest column and row. New cells at columns 7 and 8 of row 3 and
  // column 7 of row 4 land at window[0][0], window[0][1] and window[1][0].
  for (int i = 0; i < count; ++i) {
    const int dx = fresh[i]->column - min_column, dy = fresh[i]->row - min_row;
    if (dx < WINDOW && dy < WINDOW) window[dy][dx] = fresh[i];
  }
  for (int r = 0; r < WINDOW; ++r)
    for (int c = 0; c < WINDOW; ++c) {
      if (!window[r][c]) continue;
      // Counts the cells still uncovered from here to the window's edge that have the matching
      // strip. The direction with more of them wins, and a tie goes to the row: 3 in the row
      // against 2 in the column runs along the row.
      int in_row = 0, in_column = 0;
      for (int k = c; k < WINDOW; ++k) in_row += window[r][k] && window[r][k]->strip_h;
      for (int k = r; k < WINDOW; ++k) in_column += window[k][c] && window[k][c]->strip_v;
      const bool down = in_row < in_column;
      // The run passes over gaps instead of ending at them. place is a reference into the window
      // because clearing it marks the cell as covered, so a later run does not request it again.
      for (int k = down ? r : c; k < WINDOW; ++k) {
        zone_stream_cell*& place = down ? window[k][c] : window[r][k];
        if (!place) continue;
        stream2_container* first = down ? place->strip_v : place->strip_h;
        stream2_container* other = down ? place->strip_h : place->strip_v;
        // A cell without a strip in the chosen direction uses its other one; with neither, request
        // does nothing.
        request(s, first ? first : other, priority);
        place = nullptr;
      }
    }
}

// Tests the cell's bit in the visibility mask of the cell the position is in. With no current cell
// there is no mask to ask, so the cell counts as wanted.
bool cell_wanted(const zone_stream_layer& layer, const zone_stream_cell* current, const zone_stream_cell* cell) {
  if (!current) return true;
  const int a = 2 * layer.radius_cells + 1;
  const int dy = current->row - cell->row, dx = cell->column - current->column;
  const int half = a / 2;
  // The window must be checked before the bit is computed, or a cell too far sideways would read
  // another row's bit: with a = 5, dx = 3 and dy = 0 gives bit 15, which belongs to dx = -2 and dy
  // = 1.
  if (dx < -half || dx > half || dy < -half || dy > half) return false;
  // Bits run row by row with the current cell in the middle. For a = 5 the current cell is bit 12,
  // the cell one column up and one row down in index (dx = 1, dy = 1) is bit 18, and the corners
  // are bits 0 and 24.
  const int bit = dy * a + a * a / 2 + dx;
  return bit >= 0 && bit < 32 && ((current->visibility_mask >> bit) & 1u);
}

// Moves one layer to the new position: finds the cells in reach, sorts them into wanted and
// masked, updates the holds, requests what is newly wanted and releases what is not wanted any
// more. layer.wanted carries the list from one update to the next.
void layer_update(zone_streamer* s, int index, const vector3& position, const zone_stream_cell* current) {
  zone_stream_layer& layer = s->layers[index];
  layer.box_min = {position.x - layer.radius, -STREAM_HEIGHT, position.z - layer.radius};
  layer.box_max = {position.x + layer.radius, STREAM_HEIGHT, position.z + layer.radius};
  int found[ZONE_STREAM_BOX_CELLS_MAX];
  // The result lists grid places, including those no zone covers, hence the null check on the cell
  // below.
  const int n = zone_cells_in_box(&layer, layer.box_min, layer.box_max, nullptr, found, ZONE_STREAM_BOX_CELLS_MAX);
  zone_stream_cell* wanted[ZONE_STREAM_WANTED_MAX];
  zone_stream_cell* masked[ZONE_STREAM_WANTED_MAX];
  int wanted_count = 0, masked_count = 0;
  for (int i = 0; i < n; ++i) {
    zone_stream_cell* cell = layer.cells[found[i]];
    if (!cell) continue;
    // The masks describe fine cells, so the coarse layer takes each cell in reach without asking
    // them.
    if (index == 1 || cell_wanted(layer, current, cell)) {
      if (wanted_count < ZONE_STREAM_WANTED_MAX) wanted[wanted_count++] = cell;
    } else if (masked_count < ZONE_STREAM_WANTED_MAX) {
      masked[masked_count++] = cell;
    }
  }
  // A cell in reach but masked out is not requested; its region is held instead. The loop after
  // this drops the hold as soon as the cell is wanted.
  for (int i = 0; i < masked_count; ++i) hold_add(s, layer, masked[i]);
  for (int i = 0; i < wanted_count; ++i) {
    const int hold = find_hold(layer, wanted[i]);
    if (hold >= 0) hold_drop_at(s, layer, hold);
  }
  const uint8_t priority = index == 1 ? ZONE_STREAM_PRIORITY_COARSE : ZONE_STREAM_PRIORITY_FINE;
  zone_stream_cell* fresh[ZONE_STREAM_WANTED_MAX];
  int fresh_count = 0;
  for (int i = 0; i < wanted_count; ++i) {
    // A cell on the previous list already has its references. Requesting it again would add ones
    // that its single release would not give back.
    if (find_cell(layer.wanted, layer.wanted_count, wanted[i]) >= 0) continue;
    request(s, wanted[i]->main, priority);
    request(s, wanted[i]->p, priority);
    fresh[fresh_count++] = wanted[i];
  }
  // Strips are chosen for all new cells together, since a run can only be picked once its
  // neighbours are known.
  if (s->package_mode) request_strips(s, fresh, fresh_count, priority);
  // layer.wanted must still be the previous list here and in the request loop above, so it is
  // overwritten last.
  for (int i = 0; i < layer.wanted_count; ++i)
    if (find_cell(wanted, wanted_count, layer.wanted[i]) < 0) release_cell(s, layer.wanted[i]);
  for (int i = 0; i < wanted_count; ++i) layer.wanted[i] = wanted[i];
  layer.wanted_count = wanted_count;
}

void set_radii(zone_streamer* s, float fine, float coarse) {
  zone_stream_layer_set_radius(s, 0, fine);
  zone_stream_layer_set_radius(s, 1, coarse);
}

// The normal radii return: containers loaded only for the reduced radii go, with their cells.
void drop_reduced_containers(zone_streamer* s) {
  // The index advances only when the cell stays: after a drop, the last cell has moved into this
  // place and must be looked at too.
  for (zone_stream_layer& layer : s->layers)
    for (int i = 0; i < layer.wanted_count;) {
      zone_stream_cell* cell = layer.wanted[i];
      bool dropped = false;
      for (stream2_container* c : {cell->main, cell->strip_h, cell->strip_v, cell->p})
        if (c && (c->flags & ZONE_STREAM_CONTAINER_REDUCED) && has_ref(c)) {
          s->ops.release(c);
          dropped = true;
        }
      if (dropped) {
        // Taking the cell off the list makes the next update that wants it treat it as new and
        // request its containers again.
        layer.wanted[i] = layer.wanted[--layer.wanted_count];
      } else {
        ++i;
      }
    }
}

// The streamer the hooks below work on, owned here. It is null while none is set, and each hook
// has an answer for that case.
std::unique_ptr<zone_streamer> g_main;

// ---- world hooks over the running streamer ----

void hook_update(world*, const vector3& position) {
  if (g_main) zone_streamer_update(g_main.get(), position);
}
// Gives the radius in force, which may be a reduced one. Without a streamer, or with an index out
// of range, it gives the normal radius: the fine one for layer 0, the coarse one otherwise.
float hook_radius(int layer) {
  if (!g_main || layer < 0 || layer >= ZONE_STREAM_LAYERS)
    return layer == 0 ? ZONE_STREAM_FINE_RADIUS : ZONE_STREAM_COARSE_RADIUS;
  return g_main->layers[layer].radius;
}
int hook_fine_cells(const vector3& min, const vector3& max, int* out, int capacity) {
  if (!g_main) return 0;
  return zone_cells_in_box(&g_main->layers[0], min, max, nullptr, out, capacity);
}
// The index is column + row * width, the same numbering that hook_fine_cells writes and
// hook_visible takes. -1 means outside the grid or a place without a zone.
int hook_fine_cell_at(const vector3& position) {
  if (!g_main) return -1;
  const zone_stream_cell* cell = zone_streamer_cell_at(g_main.get(), position);
  return cell ? cell->column + cell->row * g_main->layers[0].width : -1;
}
// Anything that cannot be judged counts as visible: no streamer, an index out of range or a from
// place without a cell.
bool hook_visible(int from, int cell) {
  if (!g_main || from < 0 || cell < 0 || from >= ZONE_STREAM_FINE_CELLS || cell >= ZONE_STREAM_FINE_CELLS) return true;
  const zone_stream_layer& layer = g_main->layers[0];
  const zone_stream_cell* current = layer.cells[from];
  // The target place may have no cell of its own, so a temporary one is filled from the index;
  // cell_wanted reads just its column and row.
  zone_stream_cell probe;
  probe.column = static_cast<uint8_t>(cell % layer.width);
  probe.row = static_cast<uint8_t>(cell / layer.width);
  return cell_wanted(layer, current, &probe);
}

// ---- loose-file mode: the cells' sets ----

constexpr int CELL_NAMES_MAX = 2048;
constexpr int REGISTER_CELLS_MAX = 64;
constexpr size_t TERRAIN_HEADER_READ = 65535;
constexpr int ZONE_TEXTURES_MAX = 255;  // the texture names one container adds

// The names one zone registers in the cells its box overlaps (both layers).
struct loose_cell {
  zone_stream_cell* cell;
  std::vector<std::string> names;
};
using loose_cells = std::vector<loose_cell>;

// The stream type and flag of each file kind a cell's set holds, in the set's three passes: first
// textures, zone files, terrain, chunks, effects and foliage meshes; then stitch pieces; then
// subzone meshes (they come after the stitch pieces their attach instantiates).
struct loose_kind {
  const char* extension;
  int type;
  uint16_t flag;
  int pass;
};
constexpr loose_kind LOOSE_KINDS[] = {
    {".cqbm_pc", STREAM2_TYPE_TEXTURES, 1, 0},
    {".zvkzone_pc", ZONE_STREAM_TYPE, 0, 0},
    {".cterrain_pc", TERRAIN_STREAM_TYPE, 0, 0},
    {".cchk_pc", 2, 1, 0},
    {".cefct_pc", 12, 1, 0},
    {".cfmesh_pc", 7, 1, 0},
    {".cstch_pc", 2, 1, 1},
    {".ctmesh_pc", TERRAIN_HI_LOD_STREAM_TYPE, 0, 2},
};

// Matches the end of the name without regard to case. The name must be longer than the extension,
// so a bare extension has no kind.
const loose_kind* kind_of(const std::string& name) {
  for (const loose_kind& k : LOOSE_KINDS) {
    const size_t n = std::strlen(k.extension);
    if (name.size() > n && strcasecmp(name.c_str() + name.size() - n, k.extension) == 0) return &k;
  }
  return nullptr;
}

// Writes a file's name into the table of every cell of the layer that the box overlaps. A file
// that is always loaded, missing (a loose set cannot hold it) or of no kind a set holds is skipped.
void register_name(zone_streamer* s, loose_cells* cells, int layer_index, const bbox& box, const std::string& name) {
  const stream2_name_list* always = stream_lists_get(0);
  if (always && name_table_find(always, name.c_str()) != STREAM2_NAME_NONE) return;
  if (!kind_of(name) || !cf_file_exists(name.c_str())) return;
  const zone_stream_layer& layer = s->layers[layer_index];
  int found[REGISTER_CELLS_MAX];
  const int n = zone_cells_in_box(&layer, box.min, box.max, nullptr, found, REGISTER_CELLS_MAX);
  for (int i = 0; i < n; ++i) {
    zone_stream_cell* cell = layer.cells[found[i]];
    if (!cell || cell->main) continue;  // a cell gets its set once
    // The entry is looked up afresh for each cell, because emplace_back may move the vector's
    // elements and leave an older pointer dangling.
    loose_cell* entry = nullptr;
    for (loose_cell& c : *cells)
      if (c.cell == cell) entry = &c;
    if (!entry) entry = &cells->emplace_back(loose_cell{cell, {}});
    bool known = false;
    // One file can be reached by several routes, such as a texture named by two stitch pieces, so
    // repeated names are dropped without regard to case.
    for (const std::string& other : entry->names) known = known || strcasecmp(other.c_str(), name.c_str()) == 0;
    if (!known && entry->names.size() < CELL_NAMES_MAX) entry->names.push_back(name);
  }
}

// The texture entries of a known stream container (a stitch piece's or foliage mesh's).
void register_textures_of(zone_streamer* s, loose_cells* cells, int layer, const bbox& box, const std::string& owner) {
  // Static to keep about 16 KB off the stack. The next call overwrites it, so the function must
  // not run on two threads at once.
  static char names[ZONE_TEXTURES_MAX][64];
  const int n = zone_stream_texture_collect(owner.c_str(), names, 0, ZONE_TEXTURES_MAX);
  for (int i = 0; i < n; ++i) register_name(s, cells, layer, box, names[i]);
}

// Replaces everything from the last dot: "a.b.c" with ".cfmesh_pc" becomes "a.b.cfmesh_pc". A name
// without a dot just gets the extension added.
std::string with_extension(const std::string& name, const char* extension) {
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// The header lists of a zone's terrain (its first 64 KB); empty when it has none. A terrain whose
// header does not read is still registered: its own load reports it.
terrain_header_lists read_terrain_lists(const std::string& terrain) {
  terrain_header_lists lists;
  cfile* f = cf_file_exists(terrain.c_str()) ? cf_open(terrain.c_str(), "rb") : nullptr;
  if (!f) return lists;
  std::vector<uint8_t> head(TERRAIN_HEADER_READ);
  // Cut to the count that was read, so that a file shorter than the buffer is not parsed together
  // with the zeros behind it.
  head.resize(cf_read(head.data(), head.size(), f));
  cf_close(f);
  if (!terrain_header_lists_read(terrain.c_str(), head.data(), head.size(), &lists)) {
    debug_printf("*** Warning: %s: its textures and stitch pieces are not streamed: %s ***\n", terrain.c_str(),
                 thread_scratch_text());
    // Whatever the failed read had already filled in is thrown away, so no partial list is
    // registered.
    lists = terrain_header_lists{};
  }
  return lists;
}

// Registers one zone's files in its cells (loose-file mode).
// missing: the registration of the chunks and effects of the zone's objects; the movers stream
// their own chunk containers, and a set holding the same chunk would load it a second time
// (containers do not share their files); no object plays a streamed effect yet.
void register_zone(zone_streamer* s, loose_cells* cells, const char* zone) {
  // Zone-wide files go into the coarse layer; foliage meshes and the nine terrain parts go into
  // the fine one. build_loose_sets has already checked that the name parses, so the result is not
  // tested again.
  int column = 0, row = 0, sub = 0;
  zone_name_parse(zone, nullptr, 0, &column, &row, &sub);
  bbox box;
  zone_cell_box(column, row, &box);
  const std::string stem = zone;
  const std::string terrain = stem + ".cterrain_pc";
  const terrain_header_lists lists = read_terrain_lists(terrain);
  register_name(s, cells, 1, box, stem + ZONE_EXTENSION);
  for (const std::string& piece : lists.stitch_names) {
    register_name(s, cells, 1, box, piece + ".cstch_pc");
    register_textures_of(s, cells, 1, box, piece + ".zvkstitchx");
  }
  // The mesh is streamed under its changed extension, but its textures are looked up under the
  // name the terrain header gives.
  for (const std::string& mesh : lists.foliage_meshes) {
    register_name(s, cells, 0, box, with_extension(mesh, ".cfmesh_pc"));
    register_textures_of(s, cells, 0, box, mesh);
  }
  register_name(s, cells, 1, box, terrain);
  // The nine parts are numbered row by row: part 5 is column 2, row 1. Parts 0, 2, 6 and 8 are the
  // corners, and each of those also registers the zone's alpha00 texture.
  for (int i = 0; i < 9; ++i) {
    bbox sub_box;
    zone_subcell_box(box, i % 3, i / 3, &sub_box);
    register_name(s, cells, 0, sub_box, stem + "_" + std::to_string(i) + ".ctmesh_pc");
    if (i == 0 || i == 2 || i == 6 || i == 8) register_name(s, cells, 0, sub_box, stem + "_alpha00.cqbm_pc");
  }
  register_name(s, cells, 1, box, stem + "comb.cqbm_pc");
  register_name(s, cells, 1, box, stem + "_ovl.cqbm_pc");
  for (const std::string& texture : lists.textures) register_name(s, cells, 1, box, texture);
}

// Whether every file of a known set is among the names (the set an earlier level start made).
bool holds_only(const stream2_container* set, const std::vector<std::string>& names) {
  // The test runs one way: a name that the set lacks does not count against it, which matters
  // because build_cell_set can leave textures out. A set without entries gives false.
  const stream2_prim* p = stream2_container_first_prim(set);
  if (!p) return false;
  for (; p; p = stream2_container_next_prim(p)) {
    bool listed = false;
    for (const std::string& n : names) listed = listed || strcasecmp(n.c_str(), p->name) == 0;
    if (!listed) return false;
  }
  return true;
}

// A cell's set "<layer>_c<column><row>" from its names, in the three passes by kind. Textures are
// left out while nothing has registered their stream type.
// A cell without names gets no set; one whose set an earlier start of the territory made keeps it.
bool build_cell_set(zone_stream_cell* cell, const std::vector<std::string>& names, stream2_allocator* pool) {
  if (names.empty()) return true;
  char name[STREAM2_NAME_SIZE];
  // Layer 1, column 4, row 12 gives "1_c0412", the name zone_streamer_fill_containers looks for.
  std::snprintf(name, sizeof name, "%d_c%02d%02d", cell->layer, cell->column, cell->row);
  if (stream2_container* known = stream2_container_find(name); known && holds_only(known, names)) {
    cell->main = known;  // made by an earlier start of this territory
    return true;
  }
  if (!stream2_set_begin(name, pool, CONTAINER_SET_KIND, 0)) return false;
  bool ok = true;
  for (int pass = 0; pass < 3 && ok; ++pass)
    for (const std::string& file : names) {
      // Not null: register_name lets in only names that have a kind.
      const loose_kind* k = kind_of(file);
      if (k->pass != pass) continue;
      const stream2_type* type = stream_type_get(k->type);
      if (k->type == STREAM2_TYPE_TEXTURES && !(type && type->load)) continue;
      ok = ok && stream2_set_add(file.c_str(), k->type, k->flag);
    }
  // The set is closed even when an add failed, so that the begin above has its matching end; the
  // failure is reported after that.
  stream2_container* set = stream2_set_end();
  if (!ok || !set) return false;
  cell->main = set;
  return true;
}

// Loose-file mode: every zone registers its files in the cells of both layers its box overlaps,
// then those cells get their sets.
bool build_loose_sets(zone_streamer* s, int zone_count, const char (*zone_names)[64], stream2_allocator* pool) {
  // Zones are handled one at a time, and their cells get sets before the next zone registers. A
  // cell shared with an earlier zone therefore takes no more names. Zone names that do not parse
  // are skipped, as they are when the cells are made.
  for (int z = 0; z < zone_count; ++z) {
    int column = 0, row = 0, sub = 0;
    if (!zone_name_parse(zone_names[z], nullptr, 0, &column, &row, &sub)) continue;
    loose_cells cells;
    register_zone(s, &cells, zone_names[z]);
    for (const loose_cell& c : cells)
      if (!build_cell_set(c.cell, c.names, pool)) return false;
  }
  return true;
}

// Loose-file mode: every landmark LOD named after the territory ("<territory>*.clandmark_pc"),
// with its two textures where they exist, in the one set "Landmark LODs" that the streamer keeps
// requested. A set made by an earlier level start is kept; a territory without landmarks has none.
bool build_landmark_set(const char* territory, stream2_allocator* pool) {
  if (stream2_container_find(LANDMARK_SET_NAME)) return true;
  static char names[LANDMARK_SLOTS][CF_NAME_SIZE];
  char pattern[CF_NAME_SIZE];
  str_snprintf(pattern, sizeof pattern, "%s*%s", territory, LANDMARK_EXTENSION);
  const int count = cf_collect_names_by_pattern(names, LANDMARK_SLOTS, pattern);
  if (count == 0) return true;
  if (!stream2_set_begin(LANDMARK_SET_NAME, pool, LANDMARK_SET_KIND, 0)) return false;
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    ok = stream2_set_add(names[i], LANDMARK_LOD_STREAM_TYPE, 1);
    // The pattern guarantees the extension, so the difference is the stem's length:
    // "abc_01.clandmark_pc" gives 6, and the textures looked for are "abc_01_lm_D.cqbm_pc" and
    // "abc_01_lm_Nws.cqbm_pc".
    const int stem = static_cast<int>(std::strlen(names[i]) - std::strlen(LANDMARK_EXTENSION));
    for (const char* suffix : {"_lm_D", "_lm_Nws"}) {
      char texture[CF_NAME_SIZE];
      str_snprintf(texture, sizeof texture, "%.*s%s.cqbm_pc", stem, names[i], suffix);
      if (ok && cf_file_exists(texture)) ok = stream2_set_add(texture, STREAM2_TYPE_TEXTURES, 1);
    }
  }
  stream2_container* set = stream2_set_end();
  return ok && set != nullptr;
}

}  // namespace

zone_streamer_ops zone_streamer_default_ops() {
  // The list is positional, so its order must follow the fields of zone_streamer_ops.
  return {stream2_container_find, stream_request, stream2_container_release, stream2_container_unload_now, spatial_hold,
          spatial_index_remove,   game_now};
}

std::unique_ptr<zone_streamer> zone_streamer_create(int zone_count, const char (*zone_names)[64],
                                                    const zone_streamer_ops& ops) {
  std::unique_ptr<zone_streamer> s(new (std::nothrow) zone_streamer);
  if (!s) return msg_set("zone streamer: out of memory"), nullptr;
  // The trailing () sets all slots to null, and null is what marks a place without a zone. Both
  // layers share the table, the fine cells first.
  s->cell_table.reset(new (std::nothrow) zone_stream_cell*[ZONE_STREAM_FINE_CELLS + ZONE_STREAM_COARSE_CELLS]());
  s->cell_store.reset(new (std::nothrow) zone_stream_cell[ZONE_STREAM_FINE_CELLS + ZONE_STREAM_COARSE_CELLS]);
  if (!s->cell_table || !s->cell_store) return msg_set("zone streamer: out of memory"), nullptr;
  s->ops = ops;
  layer_setup(&s->layers[0], ZONE_STREAM_FINE_WIDTH, ZONE_SUBCELL_SIZE, 2, ZONE_STREAM_FINE_RADIUS);
  layer_setup(&s->layers[1], ZONE_STREAM_COARSE_WIDTH, ZONE_CELL_SIZE, 1, ZONE_STREAM_COARSE_RADIUS);
  s->layers[0].cells = s->cell_table.get();
  s->layers[1].cells = s->cell_table.get() + ZONE_STREAM_FINE_CELLS;
  // Only places under a zone get a cell. Names that do not parse as a zone are passed over without
  // an error.
  for (int z = 0; z < zone_count; ++z) {
    int column = 0, row = 0, sub = 0;
    if (!zone_name_parse(zone_names[z], nullptr, 0, &column, &row, &sub)) continue;
    bbox box;
    zone_cell_box(column, row, &box);
    for (int layer = 0; layer < ZONE_STREAM_LAYERS; ++layer) cover_zone(s.get(), layer, box);
  }
  return s;
}

// Finds each cell's containers by name. Fine column 3, row 7 looks for "0_c0307" and, in package
// mode, also "0h_c0307", "0v_c0307" and "0p_c0307".
void zone_streamer_fill_containers(zone_streamer* s, bool package_mode) {
  s->package_mode = package_mode;
  for (zone_stream_layer& layer : s->layers)
    for (int i = 0; i < layer.cell_count; ++i) {
      zone_stream_cell* cell = layer.cells[i];
      if (!cell) continue;
      char name[STREAM2_NAME_SIZE];
      const int l = cell->layer, c = cell->column, r = cell->row;
      std::snprintf(name, sizeof name, "%d_c%02d%02d", l, c, r);
      // main is replaced only on a hit, so a set that build_cell_set stored is not lost.
      if (stream2_container* found = s->ops.find(name)) cell->main = found;
      if (!package_mode) continue;
      std::snprintf(name, sizeof name, "%dh_c%02d%02d", l, c, r);
      cell->strip_h = s->ops.find(name);
      std::snprintf(name, sizeof name, "%dv_c%02d%02d", l, c, r);
      cell->strip_v = s->ops.find(name);
      std::snprintf(name, sizeof name, "%dp_c%02d%02d", l, c, r);
      cell->p = s->ops.find(name);
    }
  if (package_mode) {
    s->base = s->ops.find("ns_base");
    s->precache = s->ops.find("ns_precache");
  }
  // Looked up in both modes. It is null for a territory without landmarks, and the update then
  // skips it.
  s->landmark = s->ops.find(LANDMARK_SET_NAME);
}

// Expects five 32-bit words followed by one mask for each fine cell in index order. All checks
// come before the first write, so a refused file leaves the masks as they were.
bool zone_masks_read(zone_streamer* s, const uint8_t* data, size_t size) {
  byte_reader in(data, size);
  const uint32_t magic = in.u32(), version = in.u32();
  const uint32_t reserved0 = in.u32(), reserved1 = in.u32();
  const uint32_t count = in.u32();
  if (!in.ok) return msg_set("visibility masks: the header is cut short"), false;
  if (magic != ZONE_MASK_MAGIC || version != ZONE_MASK_VERSION)
    return msg_set("visibility masks: magic 0x%x version %u (want 0x%x version %u)", magic, version, ZONE_MASK_MAGIC,
                   ZONE_MASK_VERSION),
           false;
  if (reserved0 || reserved1) return msg_set("visibility masks: the reserved header words are not zero"), false;
  // Dividing the bytes left avoids the overflow that count * 4 could have. A count of 3 needs
  // exactly 12 bytes: with 13 the division still gives 3, but the remainder refuses it.
  if (count != in.left() / 4 || in.left() % 4)
    return msg_set("visibility masks: %u masks stated, %zu bytes follow the header", count, in.left()), false;
  zone_stream_layer& fine = s->layers[0];
  for (uint32_t i = 0; i < count; ++i) {
    // Each mask is read even when its place is empty or beyond the layer, to keep the reader in
    // step with the index.
    const uint32_t mask = in.u32();
    if (i < static_cast<uint32_t>(fine.cell_count) && fine.cells[i]) fine.cells[i]->visibility_mask = mask;
  }
  return true;
}

bool zone_masks_load(zone_streamer* s, const char* file_name) {
  // The mask file is optional, and its absence counts as success.
  if (!cf_file_exists(file_name)) return true;
  std::vector<uint8_t> bytes;
  // Cleared first, so that an empty text after a failed read means the reader gave no reason and a
  // general one is set.
  msg_clear();
  if (!read_whole_file(file_name, bytes, 20 + 4u * ZONE_STREAM_FINE_CELLS * 4)) {
    if (!*thread_scratch_text()) msg_set("%s: does not read", file_name);
    return false;
  }
  if (zone_masks_read(s, bytes.data(), bytes.size())) return true;
  // The reason is copied out because msg_set writes to the same thread text it would be reading
  // from.
  char reason[256];
  str_ncopy(reason, thread_scratch_text(), sizeof reason);
  return msg_set("%s: %s", file_name, reason), false;
}

// The order matters: cells must exist before sets are built, sets before containers are looked up,
// and cells before masks are stored. Returns null on failure, after releasing what had been made.
std::unique_ptr<zone_streamer> zone_streamer_init(const char* level_name, bool package_mode, stream2_allocator* pool,
                                                  const zone_streamer_ops& ops) {
  static char names[ZONE_FILE_NAMES_MAX][CF_NAME_SIZE];
  const int count = zone_file_names_collect(level_name, names, ZONE_EXTENSION);
  static char zones[ZONE_FILE_NAMES_MAX][64];
  for (int i = 0; i < count; ++i) {
    str_ncopy(zones[i], names[i], sizeof zones[i]);
    // The zone name parser and the file stems built from these names need them without an
    // extension.
    if (char* dot = std::strrchr(zones[i], '.')) *dot = '\0';
  }
  std::unique_ptr<zone_streamer> s = zone_streamer_create(count, zones, ops);
  if (!s) return nullptr;
  char territory[64] = {};
  int column = 0, row = 0, sub = 0;
  zone_name_parse(level_name, territory, sizeof territory, &column, &row, &sub);
  str_ncopy(s->territory, territory, sizeof s->territory);
  s->pool = pool;
  if (!package_mode && !(build_loose_sets(s.get(), count, zones, pool) && build_landmark_set(territory, pool))) {
    zone_streamer_release(s.get());
    return nullptr;
  }
  zone_streamer_fill_containers(s.get(), package_mode);
  char mask_name[CF_NAME_SIZE];
  str_snprintf(mask_name, sizeof mask_name, "%s%s", territory, ZONE_MASK_EXTENSION);
  // Failing masks do not stop the level; the streamer goes on without them.
  if (!zone_masks_load(s.get(), mask_name))
    debug_printf("*** Warning: %s; every cell keeps all its neighbours visible ***\n", thread_scratch_text());
  set_radii(s.get(), ZONE_STREAM_FINE_RADIUS, ZONE_STREAM_COARSE_RADIUS);
  s->ready = true;
  return s;
}

// Writes the cells under the box row by row, up to capacity, and returns how many were written.
// Either output may be null. Indices are given for places without a zone too, so callers must
// check the cell.
int zone_cells_in_box(const zone_stream_layer* layer, const vector3& min, const vector3& max, bbox* out_boxes,
                      int* out_indices, int capacity) {
  const float lo_x = min.x + BOX_SHRINK, hi_x = max.x - BOX_SHRINK;
  const float lo_z = min.z + BOX_SHRINK, hi_z = max.z - BOX_SHRINK;
  // Also true for NaN, and for a box thinner than twice BOX_SHRINK, which turns inside out when
  // shrunk.
  if (!(lo_z <= hi_z) || !(lo_x <= hi_x)) return 0;
  const float sx = layer->cell_size.x, sz = layer->cell_size.z;
  const float gx = layer->grid_min.x, gz = layer->grid_min.z;
  // A box wholly outside must leave here, since the clamping below would turn it into cells on the
  // border.
  if (hi_x < gx || hi_z < gz || lo_x >= gx + sx * layer->width || lo_z >= gz + sz * layer->height) return 0;
  // With the grid starting at -100 and cells 50 wide, a box from -60 to 10 gives c0 = 0 and c1 =
  // 2, both included.
  const int c0 = clamp_index(std::floor((lo_x - gx) / sx), layer->width);
  const int c1 = clamp_index(std::floor((hi_x - gx) / sx), layer->width);
  const int r0 = clamp_index(std::floor((lo_z - gz) / sz), layer->height);
  const int r1 = clamp_index(std::floor((hi_z - gz) / sz), layer->height);
  int n = 0;
  for (int row = r0; row <= r1; ++row)
    for (int column = c0; column <= c1 && n < capacity; ++column) {
      if (out_indices) out_indices[n] = column + row * layer->width;
      if (out_boxes) {
        out_boxes[n].min = {gx + column * sx, 0.0f, gz + row * sz};
        out_boxes[n].max = {gx + (column + 1) * sx, 0.0f, gz + (row + 1) * sz};
      }
      ++n;
    }
  return n;
}

// Appends to the count names already present and returns the new total, so calls can be chained.
// Repeats are skipped, names past capacity are dropped, and an unknown container leaves the count
// unchanged.
int zone_stream_texture_collect(const char* container_name, char (*names)[64], int count, int capacity) {
  const stream2_container* c = stream2_container_find(container_name);
  if (!c) return count;
  for (const stream2_prim* p = stream2_container_first_prim(c); p; p = stream2_container_next_prim(p)) {
    if (!p->used || p->stream_type != STREAM2_TYPE_TEXTURES) continue;
    bool known = false;
    for (int i = 0; i < count && !known; ++i) known = strcasecmp(names[i], p->name) == 0;
    if (!known && count < capacity) str_ncopy(names[count++], p->name, 64);
  }
  return count;
}

zone_stream_cell* zone_streamer_cell_at(const zone_streamer* s, const vector3& position) {
  const zone_stream_layer& layer = s->layers[0];
  const float fx = (position.x - layer.grid_min.x) / layer.cell_size.x;
  const float fz = (position.z - layer.grid_min.z) / layer.cell_size.z;
  // Written as a negated test so that NaN also ends here, before the casts.
  if (!(fx >= 0.0f && fz >= 0.0f && fx < layer.width && fz < layer.height)) return nullptr;
  return layer.cells[static_cast<int>(fx) + static_cast<int>(fz) * layer.width];
}

// Both layers use the fine cell under the position. The radius control runs last, so a changed
// radius takes effect at the next update.
void zone_streamer_update(zone_streamer* s, const vector3& position) {
  const zone_stream_cell* current = zone_streamer_cell_at(s, position);
  layer_update(s, 1, position, current);
  layer_update(s, 0, position, current);
  // These are requested only while nothing holds a reference, so repeated updates do not pile
  // references up.
  for (stream2_container* c : {s->base, s->precache, s->landmark})
    if (c && !has_ref(c)) s->ops.request(c, ZONE_STREAM_PRIORITY_FINE);
  if (s->pool && s->pool->largest_free_block() < ZONE_STREAM_POOL_SHORT_BYTES) s->reduce_flag = 1;
  zone_streamer_radius_control(s);
}

// Shrinks the reach for a while when reduce_flag is set, in two steps. At time 0 the radii become
// 170 and 336.6 until 5000 ms, and no further cut is made before 15000. If the flag is set again
// by then, they become 102 and 168.3 for 6500 ms, with the next cut possible 20000 ms after that
// one. A negative time means the timer is off.
void zone_streamer_radius_control(zone_streamer* s) {
  const int64_t now = s->ops.now_ms();
  if (s->restore_at >= 0) {
    if (now < s->restore_at) return;
    // The normal radii come back first, then the containers marked as reduced go. Clearing the
    // flag means that only a new shortage can start another cut.
    set_radii(s, ZONE_STREAM_FINE_RADIUS, ZONE_STREAM_COARSE_RADIUS);
    drop_reduced_containers(s);
    s->restore_at = -1;
    s->reduce_flag = 0;
    return;
  }
  if (s->cooldown_at >= 0 && now < s->cooldown_at) return;
  // The wait has passed without a new shortage, so the next one starts again at the milder step.
  if (!s->reduce_flag) {
    s->reduced_phase = 0;
    s->cooldown_at = -1;
    return;
  }
  const bool first = !s->reduced_phase;
  set_radii(s, first ? 170.0f : 102.00001f, first ? 336.6f : 168.3f);
  s->cooldown_at = now + (first ? 15000 : 20000);
  s->restore_at = now + (first ? 5000 : 6500);
  s->reduced_phase = first ? 1 : 0;
}

// Keeps the box's centre and changes its reach in x and z. An index out of range is ignored.
void zone_stream_layer_set_radius(zone_streamer* s, int index, float radius) {
  if (index < 0 || index >= ZONE_STREAM_LAYERS) return;
  zone_stream_layer& layer = s->layers[index];
  const float cx = (layer.box_min.x + layer.box_max.x) * 0.5f;
  const float cz = (layer.box_min.z + layer.box_max.z) * 0.5f;
  layer.radius = radius;
  layer.box_min = {cx - radius, -STREAM_HEIGHT, cz - radius};
  layer.box_max = {cx + radius, STREAM_HEIGHT, cz + radius};
}

// Holds and references go first, then the containers of all cells are unloaded, wanted or not.
// Pointers and counts are cleared on the way, so a second call finds nothing to do. The cells
// themselves live as long as the streamer.
void zone_streamer_release(zone_streamer* s) {
  for (zone_stream_layer& layer : s->layers) {
    while (layer.hold_count > 0) hold_drop_at(s, layer, layer.hold_count - 1);
    for (int i = 0; i < layer.wanted_count; ++i) release_cell(s, layer.wanted[i]);
    layer.wanted_count = 0;
    for (int i = 0; i < layer.cell_count; ++i) {
      zone_stream_cell* cell = layer.cells[i];
      if (!cell) continue;
      for (stream2_container** c : {&cell->main, &cell->strip_h, &cell->strip_v, &cell->p}) {
        if (*c) s->ops.unload_now(*c);
        *c = nullptr;
      }
      // All bits set means that every neighbour in the window is visible.
      cell->visibility_mask = 0xffffffffu;
    }
  }
  // These lose only the streamer's reference; unlike the cells' containers they are not unloaded
  // here.
  for (stream2_container** c : {&s->base, &s->precache, &s->landmark}) {
    if (has_ref(*c)) s->ops.release(*c);
    *c = nullptr;
  }
  s->restore_at = s->cooldown_at = -1;
  s->reduced_phase = 0;
  s->reduce_flag = 0;
  s->ready = false;
}

// Works by name alone and needs no streamer: it tries each grid place, such as "abc_03_12_map",
// and finally "abc_map". Names that are not found are skipped.
void zone_maps_unload(const char* territory, const zone_streamer_ops& ops) {
  char name[STREAM2_NAME_SIZE];
  for (int column = 0; column < ZONE_GRID_CELLS; ++column)
    for (int row = 0; row < ZONE_GRID_CELLS; ++row) {
      str_snprintf(name, sizeof name, "%s_%02d_%02d_map", territory, column, row);
      if (stream2_container* c = ops.find(name)) ops.unload_now(c);
    }
  str_snprintf(name, sizeof name, "%s_map", territory);
  if (stream2_container* c = ops.find(name)) ops.unload_now(c);
}

zone_streamer* zone_streamer_main() { return g_main.get(); }
// The main streamer is owned here: setting a new one destroys the one it replaces, and taking it
// leaves null, after which the hooks give their fallback answers.
void zone_streamer_set_main(std::unique_ptr<zone_streamer> s) { g_main = std::move(s); }
std::unique_ptr<zone_streamer> zone_streamer_take_main() { return std::move(g_main); }

// The hooks look the main streamer up on each call, so they can be installed before one is set and
// stay valid when it changes.
void zone_streamer_install_hooks() {
  world_hooks& hooks = world_hooks_get();
  hooks.zone_streamer_update = hook_update;
  hooks.streamer_radius = hook_radius;
  hooks.fine_cells_in_box = hook_fine_cells;
  hooks.fine_cell_at = hook_fine_cell_at;
  hooks.fine_cell_visible = hook_visible;
}
