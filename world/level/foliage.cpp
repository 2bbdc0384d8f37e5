/*
 * Grows foliage around the viewer from terrain records, cell by cell, and computes the wind
 * vectors for it. undergrowth_update slides a square window of cells per layer and fills new cells
 * through foliage_generate_cell, leaving the results as pending lists. undergrowth_render_update,
 * linked by foliage_init, later turns those lists into render clones and then applies the queued
 * removals. A cell's random numbers come from a seed made of its row, column and layer, so a cell
 * that leaves the window and returns grows the same way over unchanged ground. g_lock guards the
 * zones and a second lock guards only the removal queue; the wind state has no lock.
 */
#include "world/level/foliage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "base/clock.h"
#include "base/hash.h"
#include "base/random.h"
#include "render/assets/mesh_libraries.h"
#include "render/scene/effect_hooks.h"
#include "render/scene/render_callbacks.h"
#include "render/terrain/rl_instance.h"
#include "world/level/level_physics_hooks.h"
#include "world/level/terrain.h"

namespace {

constexpr float DEG = 0.017453f;

// Fixed point, rounded and held to 16 bits. With unit 8192, 1.5 becomes 12288 and values from
// about 4 upwards stick at 32767; with unit 1024 the range is about 32 either way.
int16_t pack(float value, float unit) {
  const float v = value * unit;
  if (!(v > -32768.0f)) return v < 0.0f ? -32768 : 0;  // NaN packs as 0
  return static_cast<int16_t>(v < 32767.0f ? std::lround(v) : 32767L);
}

vector3 rotate(const vector3& v, const vector3& axis, float angle) {
  return vector3_rotated_about_unit_axis(v, axis, angle);
}

// Holds the one random stream of a cell. Each draw moves the stream on, so adding, dropping or
// reordering a rand call changes all the foliage drawn after it in that cell.
struct cell_generator {
  const terrain_foliage& foliage;
  const foliage_layer& layer;
  mt_random_generator random;
  vector3 box_min;
  vector3 origin;
  uint64_t occupancy;
  std::vector<foliage_list>* out;

  // Dropping a bit leaves 31, so the value also fits a signed int.
  uint32_t rand() { return random.next() >> 1; }
  float thousandth() { return float(rand() % 1000) / 1000.0f; }

  // Finds or opens the list for an entry; the lists of a cell share its origin. The reference
  // holds only until the next push_back on out.
  foliage_list& list_of(uint32_t entry) {
    for (foliage_list& l : *out)
      if (l.entry == entry) return l;
    out->push_back({entry, origin, {}});
    return out->back();
  }

  // Weighted choice, -1 when the weights add up to nothing. With weights 3 and 1 the draw is 0 to
  // 3: draws 0 to 2 go below zero at the first entry, while 3 leaves 0 there and falls to the
  // second.
  int pick_entry() {
    const size_t n = std::min<size_t>(layer.entries.size(), FOLIAGE_MAX_ENTRIES);
    uint32_t total = 0;
    for (size_t i = 0; i < n; ++i) total += layer.entries[i].weight;
    if (total == 0) return -1;
    int32_t pick = static_cast<int32_t>(rand() % total);
    for (size_t i = 0; i < n; ++i) {
      pick -= layer.entries[i].weight;
      if (pick < 0) return static_cast<int>(i);
    }
    return static_cast<int>(n - 1);
  }

  // Packs an instance into 16 numbers: three groups of a scaled axis plus one colour channel, then
  // the position and phase. The colour is mixed from the entry's two colours, blend 0 giving the
  // first.
  void store(uint32_t entry, const matrix33& m, float scale, float blend, const vector3& position, float phase) {
    const foliage_entry& e = layer.entries[entry];
    float channels[3];
    for (int c = 0; c < 3; ++c) {
      const float a = float((e.colour[0] >> (16 - 8 * c)) & 0xff) / 255.0f;
      const float b = float((e.colour[1] >> (16 - 8 * c)) & 0xff) / 255.0f;
      channels[c] = a + blend * (b - a);
    }
    const vector3 rows[3] = {m.right * scale, m.up * scale, m.forward * scale};
    foliage_instance p;
    for (int r = 0; r < 3; ++r) {
      p.v[4 * r] = pack(rows[r].x, 8192.0f);
      p.v[4 * r + 1] = pack(rows[r].y, 8192.0f);
      p.v[4 * r + 2] = pack(rows[r].z, 8192.0f);
      p.v[4 * r + 3] = pack(channels[r], 8192.0f);
    }
    // Relative to the cell's origin, because 1/1024 steps in 16 bits reach only about 32 m.
    const vector3 local = position - origin;
    p.v[12] = pack(local.x, 1024.0f);
    p.v[13] = pack(local.y, 1024.0f);
    p.v[14] = pack(local.z, 1024.0f);
    p.v[15] = pack(phase, 1024.0f);
    list_of(entry).instances.push_back(p);
  }

  // One generated instance at (x, z) of the cell.
  void choose(float x, float z) {
    const int entry = pick_entry();
    if (entry < 0) return;
    const foliage_entry& e = layer.entries[entry];
    float h = 0.0f;
    vector3 normal{0.0f, 1.0f, 0.0f};
    // The height and normal set above stand if the hook writes nothing.
    level_physics_hooks_get().ground_height_at(x, z, false, &h, &normal);
    matrix33 m;
    // Flag 1 tilts the instance to the ground normal. A normal along z makes the cross product
    // vanish, and the x axis then stands in for it.
    if (e.flags & 1) {
      m.up = normal;
      m.right = vector3_cross(normal, vector3{0.0f, 0.0f, 1.0f});
      const float length = std::sqrt(vector3_dot(m.right, m.right));
      m.right = length > 1e-6f ? m.right * (1.0f / length) : vector3{1.0f, 0.0f, 0.0f};
      m.forward = vector3_cross(m.right, m.up);
    }
    const float yaw = float(rand() % 360) * DEG;
    m.right = rotate(m.right, m.up, yaw);
    m.forward = rotate(m.forward, m.up, yaw);
    // The variation is a fraction of 255 to either side of 1: at 51 the scale runs from 1.2 for a
    // draw of 0 down to about 0.8 for 999.
    const float scale = 1.0f - (float(rand() % 1000) / 500.0f - 1.0f) * (e.scale_variation / 255.0f);
    const float blend = thousandth();
    const int column = static_cast<int>(x - box_min.x), row = static_cast<int>(z - box_min.z);
    // One bit for each square metre of an 8 by 8 block, row by row: an offset of 2.5 m in x and
    // 3.2 m in z tests bit 2 + 3 * 8 = 26. The range test must come first, as it keeps the shift
    // below 64.
    if (column < 0 || column > 7 || row < 0 || row > 7 || !((occupancy >> (column + row * 8)) & 1)) return;
    const float phase = thousandth() * 7.0f;
    store(static_cast<uint32_t>(entry), m, scale, blend, {x, h, z}, phase);
  }

  // Stores the patch's listed placements at their own positions, with neither a ground lookup nor
  // an occupancy test. Placements naming an unknown entry are skipped without a draw.
  void fixed(const foliage_patch& patch) {
    for (const foliage_placement& p : patch.placements) {
      if (p.entry >= layer.entries.size()) continue;
      matrix33 m;
      const float yaw = float(rand() % 360) * DEG;
      m.right = rotate(m.right, m.up, yaw);
      m.forward = rotate(m.forward, m.up, yaw);
      // Entries with no flags at all are also turned by a random angle about the x axis.
      if (layer.entries[p.entry].flags == 0) {
        const float pitch = float(rand() % 360) * DEG;
        const vector3 x_axis{1.0f, 0.0f, 0.0f};
        m.right = rotate(m.right, x_axis, pitch);
        m.up = rotate(m.up, x_axis, pitch);
        m.forward = rotate(m.forward, x_axis, pitch);
      }
      store(p.entry, m, p.scale, p.blend, p.position, thousandth() * 7.0f);
    }
  }
};

}  // namespace

// Fills out with one list per entry used in the cell, after emptying it; bad indices or a cell
// without a patch for the layer leave it empty. The first matching patch wins. tries counts the
// scattered attempts, including those that stored nothing, but not the listed placements.
void foliage_generate_cell(const terrain_foliage& foliage, const vector3& terrain_origin, int layer, int column,
                           int row, std::vector<foliage_list>* out, int* tries) {
  out->clear();
  if (tries) *tries = 0;
  if (layer < 0 || size_t(layer) >= foliage.layers.size() || column < 0 || row < 0 || column >= FOLIAGE_CELLS ||
      row >= FOLIAGE_CELLS || foliage.cell_first.size() != FOLIAGE_CELLS * FOLIAGE_CELLS)
    return;
  const size_t cell = size_t(row) * FOLIAGE_CELLS + size_t(column);
  const foliage_patch* patch = nullptr;
  for (uint32_t i = 0; i < foliage.cell_count[cell]; ++i) {
    const foliage_patch& p = foliage.patches[foliage.cell_first[cell] + i];
    if (p.layer == layer) {
      patch = &p;
      break;
    }
  }
  if (!patch) return;
  const foliage_layer& l = foliage.layers[size_t(layer)];
  const vector3 box_min{terrain_origin.x + FOLIAGE_CELL_SIZE * column, 0.0f,
                        terrain_origin.z + FOLIAGE_CELL_SIZE * row};
  // The origin is the middle of the cell, raised to the ground there, which keeps the packed
  // offsets small.
  vector3 origin = box_min + vector3{4.0f, 0.0f, 4.0f};
  level_physics_hooks_get().ground_height_at(origin.x, origin.z, false, &origin.y, nullptr);
  // The column fills the low byte, the row the next and the layer's seed sits above: row 3, column
  // 5 and seed 2 give 0x20305.
  const uint32_t seed = ((uint32_t(row) & 0xff) << 8 | (uint32_t(column) & 0xff)) | (l.seed << 16);
  cell_generator g{foliage, l, mt_random_generator(seed), box_min, origin, patch->occupancy, out};
  const int count = static_cast<int>(patch->density / 255.0f * l.density);
  // Runs before the scatter on the same stream, so editing the listed placements also moves the
  // scattered instances.
  if (patch->has_list) g.fixed(*patch);
  int tried = 0;
  // Mode 0 scatters on a jittered grid: a count of 20 gives n = 4, so 16 tries. Each point stays
  // in the middle three quarters of its square, which keeps points of neighbouring squares at
  // least a quarter step apart. Other modes spread count points over the whole cell.
  if (l.mode == 0) {
    const int n = static_cast<int>(std::sqrt(float(std::max(count, 0))));
    const float step = n > 0 ? FOLIAGE_CELL_SIZE / float(n) : 0.0f;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const float u = g.thousandth(), v = g.thousandth();
        g.choose(box_min.x + j * step + step * 0.125f + u * 0.75f * step,
                 box_min.z + i * step + step * 0.125f + v * 0.75f * step);
        ++tried;
      }
    }
  } else {
    for (int k = 0; k < count; ++k) {
      const float u = g.thousandth(), v = g.thousandth();
      g.choose(box_min.x + u * FOLIAGE_CELL_SIZE, box_min.z + v * FOLIAGE_CELL_SIZE);
      ++tried;
    }
  }
  if (tries) *tries = tried;
}

// ---- zones and windows ----

namespace {

// A window cell owns its clones. generated is also set for cells off the terrain or with nothing
// growing, so they are not looked at again.
struct window_cell {
  bool generated = false;
  std::vector<rl_instance*> clones;
};

struct pending_list {
  foliage_list list;
  // Kept as terrain cells because the window may move before the render update places the list.
  int column = 0, row = 0;  // terrain cell
};

struct layer_window {
  int index = 0;
  int side = 0;
  // -INT_MAX marks a window not placed yet; its grid is still empty and must not be indexed.
  int origin_column = -INT_MAX, origin_row = -INT_MAX;
  std::vector<window_cell> grid;
  std::vector<pending_list> pending;
};

}  // namespace

struct undergrowth_zone {
  // Not owned, and followed at each update, so undergrowth_release_terrain has to run before the
  // terrain goes away.
  zvk_terrain* terrain = nullptr;
  std::vector<layer_window> layers;
  bool used = false;
};

namespace {

// Where both locks are held, this one is taken before g_queue_lock; keep that order to avoid a
// deadlock.
std::recursive_mutex g_lock;
undergrowth_zone g_zones[FOLIAGE_ZONES];
// Counts layer windows across all zones against FOLIAGE_LAYERS.
int g_layers_used = 0;
std::mutex g_queue_lock;
std::vector<undergrowth_removal_request> g_queue;
game_render_callback g_render_node;

// A cell number from metres: floor (or ceil) of d / 8, held to +-2^20 so that far or non-finite
// positions never overflow.
int cell_floor(float d) {
  const float c = std::floor(d * 0.125f);
  return c > 1048576.0f ? 1048576 : (c >= -1048576.0f ? static_cast<int>(c) : -1048576);
}
// Rounds up by flooring the negative: 9 m gives -floor(-1.125) = 2.
int cell_ceil(float d) { return -cell_floor(-d); }

// Pending lists and finished clones count alike, since a pending list may yet become a clone.
int lists_in_use() {
  int n = 0;
  for (const undergrowth_zone& z : g_zones) {
    if (!z.used) continue;
    for (const layer_window& l : z.layers) {
      n += static_cast<int>(l.pending.size());
      for (const window_cell& c : l.grid) n += static_cast<int>(c.clones.size());
    }
  }
  return n;
}

void release_cell(window_cell& c) {
  for (rl_instance* i : c.clones) rl_instance_destroy(i);
  // Also clears generated, so the cell can be filled afresh.
  c = window_cell{};
}

void release_zone(undergrowth_zone& z) {
  for (layer_window& l : z.layers) {
    for (window_cell& c : l.grid) release_cell(c);
    --g_layers_used;
  }
  z = undergrowth_zone{};
}

// Moves the window to its new origin: cells still inside keep their state, the rest are released.
void shift(layer_window& l, int column, int row) {
  std::vector<window_cell> grid(size_t(l.side) * size_t(l.side));
  if (l.origin_column != -INT_MAX) {
    for (int r = 0; r < l.side; ++r) {
      for (int c = 0; c < l.side; ++c) {
        window_cell& old = l.grid[size_t(r) * l.side + c];
        // From window place to terrain cell and back into the new window: when the origin column
        // goes from 10 to 12, old column 5 becomes 3, and columns 0 and 1 fall out.
        const int nc = c + l.origin_column - column, nr = r + l.origin_row - row;
        if (nc >= 0 && nr >= 0 && nc < l.side && nr < l.side)
          grid[size_t(nr) * l.side + nc] = std::move(old);
        else
          release_cell(old);
      }
    }
    std::erase_if(l.pending, [&](const pending_list& p) {
      return p.column < column || p.row < row || p.column >= column + l.side || p.row >= row + l.side;
    });
  }
  l.grid = std::move(grid);
  l.origin_column = column;
  l.origin_row = row;
}

// Centres the window on the view and fills cells not generated yet. With a radius of 20 m, half is
// 3 and side 6; a view 50 m from the terrain's origin lies in cell 6, so the window covers cells 3
// to 8.
void update_layer(undergrowth_zone& z, layer_window& l, const vector3& view) {
  const terrain_record* t = z.terrain->record;
  const foliage_layer& layer = t->foliage.layers[size_t(l.index)];
  const int half = static_cast<int>(std::ceil(layer.radius * 0.125f));
  const int column = cell_floor(view.x - t->origin.x) - half;
  const int row = cell_floor(view.z - t->origin.z) - half;
  if (column != l.origin_column || row != l.origin_row) shift(l, column, row);
  std::vector<foliage_list> lists;
  for (int r = 0; r < l.side; ++r) {
    for (int c = 0; c < l.side; ++c) {
      window_cell& cell = l.grid[size_t(r) * l.side + c];
      if (cell.generated) continue;
      cell.generated = true;
      const int tc = column + c, tr = row + r;
      if (tc < 0 || tr < 0 || tc >= FOLIAGE_CELLS || tr >= FOLIAGE_CELLS) continue;
      foliage_generate_cell(t->foliage, t->origin, l.index, tc, tr, &lists);
      for (foliage_list& list : lists) {
        // Over the budget the cell's remaining lists are dropped; the cell is already marked, so
        // they are not tried again while it stays in the window.
        if (lists_in_use() >= FOLIAGE_LISTS) break;
        l.pending.push_back({std::move(list), tc, tr});
      }
    }
  }
}

// Unpacks each position from numbers 12 to 14 of its group of 16 and hides those inside the
// sphere. An index enters hidden once, even when removals overlap.
void hide_within(rl_instance* clone, const vector3& centre, float radius) {
  const vector3 local = centre - clone->position;
  for (uint32_t i = 0; i < clone->packed.size() / 16; ++i) {
    const vector3 p{clone->packed[16 * i + 12] / 1024.0f, clone->packed[16 * i + 13] / 1024.0f,
                    clone->packed[16 * i + 14] / 1024.0f};
    const vector3 d = p - local;
    if (vector3_dot(d, d) <= radius * radius &&
        std::find(clone->hidden.begin(), clone->hidden.end(), i) == clone->hidden.end())
      clone->hidden.push_back(i);
  }
}

// Kind 1 changes nothing here. Other kinds hide instances in the clones standing now.
void apply_removal(const undergrowth_removal_request& q) {
  if (q.kind == 1) return;
  for (undergrowth_zone& z : g_zones) {
    if (!z.used) continue;
    const vector3& o = z.terrain->record->origin;
    for (layer_window& l : z.layers) {
      if (l.origin_column == -INT_MAX) continue;
      // The cell range is cut to the window: a centre at 20 m with radius 3 spans cells 2 to 3.
      // The rounding up can take in one cell too many, which is harmless because hide_within tests
      // the distance.
      const int c0 = std::max(cell_floor(q.centre.x - o.x - q.radius) - l.origin_column, 0);
      const int c1 = std::min(cell_ceil(q.centre.x - o.x + q.radius) - l.origin_column, l.side - 1);
      const int r0 = std::max(cell_floor(q.centre.z - o.z - q.radius) - l.origin_row, 0);
      const int r1 = std::min(cell_ceil(q.centre.z - o.z + q.radius) - l.origin_row, l.side - 1);
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
          for (rl_instance* clone : l.grid[size_t(r) * l.side + c].clones) hide_within(clone, q.centre, q.radius);
    }
  }
}

undergrowth_zone* zone_of(zvk_terrain* terrain) {
  for (undergrowth_zone& z : g_zones)
    if (z.used && z.terrain == terrain) return &z;
  return nullptr;
}

}  // namespace

// Null when the terrain has no foliage, already has a zone, or no zone is free.
undergrowth_zone* undergrowth_zone_create(zvk_terrain* terrain) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  if (!terrain || !terrain->record || terrain->record->foliage.layers.empty() || zone_of(terrain)) return nullptr;
  undergrowth_zone* z = nullptr;
  for (undergrowth_zone& candidate : g_zones)
    if (!candidate.used && !z) z = &candidate;
  if (!z) return nullptr;
  z->used = true;
  z->terrain = terrain;
  const std::vector<foliage_layer>& layers = terrain->record->foliage.layers;
  // Layers past the shared budget get no window. Windows are added in layer order, so their place
  // in z->layers equals the layer index.
  for (size_t i = 0; i < layers.size() && g_layers_used < FOLIAGE_LAYERS; ++i) {
    layer_window l;
    l.index = static_cast<int>(i);
    l.side = std::clamp(2 * static_cast<int>(std::ceil(layers[i].radius * 0.125f)), 0, 2 * FOLIAGE_CELLS);
    z->layers.push_back(std::move(l));
    ++g_layers_used;
  }
  return z;
}

void undergrowth_release_terrain(zvk_terrain* terrain) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  if (undergrowth_zone* z = zone_of(terrain)) release_zone(*z);
}

void undergrowth_release_all() {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  for (undergrowth_zone& z : g_zones)
    if (z.used) release_zone(z);
  std::lock_guard<std::mutex> queue(g_queue_lock);
  g_queue.clear();
}

void undergrowth_update(const vector3& view) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  for (undergrowth_zone& z : g_zones) {
    if (!z.used) continue;
    for (layer_window& l : z.layers) update_layer(z, l, view);
  }
}

// Makes clones from the pending lists. Lists that are too long, have no mesh or get no clone are
// skipped, and the clear below drops them for good.
void undergrowth_render_update(void*) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  for (undergrowth_zone& z : g_zones) {
    if (!z.used) continue;
    const std::vector<foliage_layer>& layers = z.terrain->record->foliage.layers;
    for (layer_window& l : z.layers) {
      for (pending_list& p : l.pending) {
        const foliage_entry& e = layers[size_t(l.index)].entries[p.list.entry];
        const foliage_mesh* mesh = foliage_mesh_find(e.name.c_str());
        if (p.list.instances.size() > FOLIAGE_CLONE_LIMIT || !mesh) continue;
        const int c = p.column - l.origin_column, r = p.row - l.origin_row;
        if (c < 0 || r < 0 || c >= l.side || r >= l.side) continue;
        rl_instance* clone = rl_instance_create(RL_INSTANCE_CLONE, nullptr, nullptr, p.list.origin, matrix33{});
        if (!clone) continue;
        clone->value = mesh->key;
        clone->flags = e.flags & 2;
        // list_of is followed at once by a push_back, so a list has a first instance. The copy
        // reads 16 numbers per instance in one run, which needs foliage_instance to hold nothing
        // but v.
        clone->packed.assign(&p.list.instances[0].v[0], &p.list.instances[0].v[0] + 16 * p.list.instances.size());
        l.grid[size_t(r) * l.side + c].clones.push_back(clone);
      }
      l.pending.clear();
    }
  }
  std::vector<undergrowth_removal_request> requests;
  {
    std::lock_guard<std::mutex> queue(g_queue_lock);
    // Swapping under the lock keeps it short, so callers adding requests do not wait for the
    // removals.
    requests.swap(g_queue);
  }
  // After the new clones, so that a removal also reaches foliage placed in this same call.
  for (const undergrowth_removal_request& q : requests) apply_removal(q);
}

int undergrowth_clone_count(zvk_terrain* terrain, int layer) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  undergrowth_zone* z = zone_of(terrain);
  if (!z || layer < 0 || size_t(layer) >= z->layers.size()) return 0;
  int n = 0;
  for (const window_cell& c : z->layers[size_t(layer)].grid) n += static_cast<int>(c.clones.size());
  return n;
}

// The index counts through the cells in row order: with cells of 2, 0 and 3 clones, index 3 is the
// second clone of the third cell. It shifts as the window moves or cells fill.
rl_instance* undergrowth_clone(zvk_terrain* terrain, int layer, int index) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  undergrowth_zone* z = zone_of(terrain);
  if (!z || layer < 0 || size_t(layer) >= z->layers.size()) return nullptr;
  for (const window_cell& c : z->layers[size_t(layer)].grid) {
    if (index < static_cast<int>(c.clones.size())) return c.clones[size_t(index)];
    index -= static_cast<int>(c.clones.size());
  }
  return nullptr;
}

// Takes only the queue lock, so it does not wait for foliage being generated. False when the queue
// is full, and the request is not kept.
bool undergrowth_removal_request_add(const undergrowth_removal_request& request) {
  std::lock_guard<std::mutex> queue(g_queue_lock);
  if (g_queue.size() >= FOLIAGE_REMOVAL_QUEUE) return false;
  g_queue.push_back(request);
  return true;
}

// ---- wind ----

namespace {

// One swing of the wind from start to target, lasting span and finishing at end. An unset slot
// begins a swing at the next update.
struct wind_slot {
  float start = 0.0f, target = 0.0f;  // degrees
  float speed = 0.0f;                 // radians a second
  float phase = 0.0f;
  uint32_t span = 0;  // ms
  uint32_t end = 0;   // game clock ms
  bool set = false;
};

wind_slot g_wind[FOLIAGE_WIND_SLOTS];
vector3 g_wind_vectors[FOLIAGE_WIND_SLOTS];

}  // namespace

void foliage_wind_clear() {
  for (wind_slot& s : g_wind) s = wind_slot{};
  for (vector3& v : g_wind_vectors) v = {};
}

// Returns the shared array of FOLIAGE_WIND_SLOTS vectors, which the next call overwrites.
const vector3* foliage_wind_update(float frame_seconds) {
  const uint32_t now = game_clock_ms();
  const float strength = render_effect_hooks_get().wind_speed() / 400.0f;
  const float direction = render_effect_hooks_get().wind_direction();
  for (int i = 0; i < FOLIAGE_WIND_SLOTS; ++i) {
    wind_slot& s = g_wind[i];
    if (!s.set || now >= s.end) {
      // The new swing starts where the last one aimed, so the direction does not jump.
      s.start = s.target;
      s.target = random_float_range(-45.0f, 45.0f);
      s.speed = random_float_range(180.0f, 360.0f) * DEG;
      s.span = static_cast<uint32_t>(random_int_range(1000, 2200));
      s.end = now + s.span;
      s.set = true;
    }
    // Runs from 0 to 1 over the swing: from -30 to 30 degrees with 500 of 2000 ms left, t is 0.75
    // and the swing stands at 15 degrees. The direction is added afterwards, in radians. end is
    // later than now here, so the unsigned difference does not wrap.
    const float t = 1.0f - float(s.end - now) / float(s.span);
    const float angle = (s.start + t * (s.target - s.start)) * DEG + direction;
    const vector3 dir{std::sin(angle), 0.0f, std::cos(angle)};
    // Strength also scales the pace, so with no wind the phase stands still.
    s.phase = std::fmod(s.phase + s.speed * frame_seconds * strength, 6.2831855f);
    // Equals 0.1 - 0.45 * sin(phase), so it moves between 0.55 and -0.35 and the vector points
    // backwards for part of the cycle.
    const float factor = 1.0f - 0.9f * (0.5f * std::sin(s.phase) + 1.0f);
    g_wind_vectors[i] = dir * (factor * strength);
  }
  return g_wind_vectors;
}

// Can be called again: the wind restarts, but the render callback is linked once.
bool foliage_init() {
  foliage_wind_clear();
  if (g_render_node.linked) return true;
  g_render_node.callback = undergrowth_render_update;
  return game_render_callback_add(&g_render_node);
}
