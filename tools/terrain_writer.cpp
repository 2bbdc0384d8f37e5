/*
 * Builds terrain, subzone and landmark files in memory, each as a CPU and a GPU byte stream that
 * reach terrain_files only once every step has succeeded. One height map is the source of the
 * collision field, the nine coarse patches and the nine fine subzone meshes, all cut by the same 3
 * x 3 split. The meshing functions turn a rectangle of samples into a mesh_record_desc, and the
 * writers then lay those records out in a fixed order. Data whose size or offsets must come first
 * is measured beforehand or patched in afterwards. A failing step sets a message and returns
 * false, which the callers pass on.
 */
#include "tools/terrain_writer.h"

#include <algorithm>
#include <array>
#include <bit>

#include "base/hash.h"
#include "base/message.h"
#include "physics/collision_model.h"
#include "tools/collision_writer.h"
#include "world/level/stitch.h"
#include "world/level/terrain.h"

namespace {

constexpr uint32_t LANDMARK_MAGIC_VALUE = 0xAB16B10Bu;

// The texture names of the materials, in the order their records will ask for them.
material_param_block names_of(const std::vector<const material_record_desc*>& materials) {
  // The string block stands before the records in the file, so a trial write into a scratch sink
  // collects the names first. The result of that write is dropped here because the callers write
  // the same records again and check them then.
  material_param_block names;
  memory_sink scratch;
  byte_writer out(scratch);
  for (const material_record_desc* m : materials) material_record_write(out, *m, names);
  return names;
}

void write_string_block(byte_writer& out, const material_param_block& names) {
  // The byte count goes first, without padding, so whatever follows the block must align itself.
  out.align(4);
  out.u32(static_cast<uint32_t>(names.bytes().size()));
  out.bytes(names.bytes().data(), names.bytes().size());
}

void write_names(byte_writer& out, const std::vector<std::string>& names) {
  for (const std::string& n : names) out.bytes(n.c_str(), n.size() + 1);
}

// Must agree with write_names: the characters plus one zero byte per name, without padding. "ab"
// and "c" give 3 + 2 = 5.
uint32_t names_size(const std::vector<std::string>& names) {
  uint64_t size = 0;
  for (const std::string& n : names) size += n.size() + 1;
  return static_cast<uint32_t>(size);
}

// Overwrites four bytes in place, lowest byte first whatever the host's byte order: 0x01020304 is
// stored as 04 03 02 01. The vector must already reach at + 4, as nothing here grows it or checks
// the range.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void putf(std::vector<uint8_t>& bytes, size_t at, float value) { put32(bytes, at, std::bit_cast<uint32_t>(value)); }

void put_vector(std::vector<uint8_t>& bytes, size_t at, const vector3& v) {
  putf(bytes, at, v.x);
  putf(bytes, at + 4, v.y);
  putf(bytes, at + 8, v.z);
}

// One material record with its own string block, at the next 16-byte boundary.
bool write_material_with_strings(byte_writer& out, const material_record_desc& m, bool handle_list) {
  // Names are collected from this one material, so its block shares nothing with the list written
  // by write_terrain_body.
  material_param_block names = names_of({&m});
  write_string_block(out, names);
  // The same layout as the terrain's own material list, for a single material: no extra handles, a
  // count of 1 and one handle word of all ones.
  if (handle_list) {
    out.align(16);
    out.u32(0);
    out.u32(1);
    out.u32(0xffffffffu);
  }
  return material_record_write(out, m, names);
}

bool check_map(const terrain_height_map& map) {
  // The product is taken in size_t so that large sides cannot overflow int before the comparison.
  // A spacing that is not a number fails the last test too.
  if (map.width >= 2 && map.depth >= 2 && map.width <= COLLISION_HEIGHT_FIELD_MAX_SIDE &&
      map.depth <= COLLISION_HEIGHT_FIELD_MAX_SIDE && map.heights.size() == size_t(map.width) * size_t(map.depth) &&
      map.spacing > 0.0f)
    return true;
  msg_set("a height map takes 2 to %d samples a side, width x depth heights and a positive spacing",
          COLLISION_HEIGHT_FIELD_MAX_SIDE);
  return false;
}

// The patch (column c, row r) of a 3 x 3 split of the map's samples.
void patch_range(const terrain_height_map& map, int c, int r, int* i0, int* j0, int* i1, int* j1) {
  *i0 = (map.width - 1) * c / 3;
  *i1 = (map.width - 1) * (c + 1) / 3;
  *j0 = (map.depth - 1) * r / 3;
  *j1 = (map.depth - 1) * (r + 1) / 3;
}

// Appends the foliage section and puts its counts into the terrain record held in memory. Without
// layers it writes nothing and leaves the record's foliage fields at zero.
bool write_foliage(byte_writer& out, const terrain_desc& d, std::vector<uint8_t>* record) {
  if (d.foliage_layers.empty()) return true;
  if (d.foliage_density.size() != d.foliage_layers.size()) {
    msg_set("foliage: one density map per layer");
    return false;
  }
  // Patches cell by cell: every layer with a density in the cell (or fixed placements there).
  struct patch {
    uint8_t layer, density;
    const terrain_desc::fixed_placements* fixed;
  };
  std::vector<patch> patches;
  // Each cell owns a run of the patch list, given by its start and length. With two layers,
  // densities 5 and 0 in cell 0 and 3 and 7 in cell 1 give the runs (0, 1) and (1, 2).
  std::vector<uint16_t> first(FOLIAGE_CELLS * FOLIAGE_CELLS), count(FOLIAGE_CELLS * FOLIAGE_CELLS);
  for (int cell = 0; cell < FOLIAGE_CELLS * FOLIAGE_CELLS; ++cell) {
    first[cell] = static_cast<uint16_t>(patches.size());
    for (size_t l = 0; l < d.foliage_layers.size(); ++l) {
      const terrain_desc::fixed_placements* fixed = nullptr;
      // The search does not stop at a match, so of several entries for the same layer and cell the
      // last one is used.
      for (const terrain_desc::fixed_placements& f : d.foliage_fixed)
        if (size_t(f.layer) == l && f.row * FOLIAGE_CELLS + f.column == cell) fixed = &f;
      // A density map shorter than the grid counts as zero for the cells it lacks. A cell with
      // zero density still gets a patch when it has fixed placements.
      const uint8_t density = d.foliage_density[l].size() > size_t(cell) ? d.foliage_density[l][cell] : 0;
      if (density || fixed) patches.push_back({uint8_t(l), density, fixed});
    }
    count[cell] = static_cast<uint16_t>(patches.size() - first[cell]);
    // Run starts and lengths are stored as 16-bit words. A total above 65535 is refused, so no
    // narrowed value from the lines above reaches the file.
    if (patches.size() > 0xffff) {
      msg_set("foliage: too many patches");
      return false;
    }
  }
  // One fixed entry anywhere switches the lists on for all patches, and the record's flag says
  // whether they follow.
  const bool lists = !d.foliage_fixed.empty();
  put32(*record, TERRAIN_REC_FOLIAGE_LAYER_COUNT, static_cast<uint32_t>(d.foliage_layers.size()));
  put32(*record, TERRAIN_REC_FOLIAGE_PATCH_COUNT, static_cast<uint32_t>(patches.size()));
  put32(*record, TERRAIN_REC_FOLIAGE_PATCH_LISTS, lists ? 1 : 0);
  out.align(4);
  // Layer records, entries and names go out as three separate passes, all in layer order. The
  // entry count in each layer record is what divides up the two later runs.
  for (const foliage_layer& l : d.foliage_layers) {
    out.u32(static_cast<uint32_t>(l.entries.size()));
    out.u32(0);
    out.f32(l.density);
    out.f32(l.radius);
    out.u32(0);
    out.u32(l.mode);
    out.u32(l.seed);
  }
  for (const foliage_layer& l : d.foliage_layers) {
    for (const foliage_entry& e : l.entries) {
      out.u32(0);
      out.u16(e.weight);
      out.u8(e.flags);
      out.u8(e.scale_variation);
      out.u32(e.colour[0]);
      out.u32(e.colour[1]);
    }
  }
  for (const foliage_layer& l : d.foliage_layers) {
    for (const foliage_entry& e : l.entries) out.bytes(e.name.c_str(), e.name.size() + 1);
    // The padding comes after each layer's names, not after each single name.
    out.align(4);
  }
  for (size_t i = 0; i < first.size(); ++i) {
    out.u16(first[i]);
    out.u16(count[i]);
  }
  for (const patch& p : patches) {
    out.u8(p.layer);
    out.u8(p.density);
    // All 64 bits set: every one-metre square of the patch is occupied.
    out.u64(~uint64_t{0});
  }
  out.align(4);
  if (lists) {
    // One header per patch, in patch order, with a count of 0 where nothing is fixed. The
    // placements follow in the same order, so the counts alone separate them.
    for (const patch& p : patches) {
      out.u32(p.fixed ? static_cast<uint32_t>(p.fixed->placements.size()) : 0);
      out.u32(0);
      out.u32(0);
    }
    for (const patch& p : patches) {
      if (!p.fixed) continue;
      for (const foliage_placement& q : p.fixed->placements) {
        out.u32(q.entry);
        write_xyz(out, q.position);
        out.f32(q.scale);
        out.f32(q.blend);
      }
    }
    for (const patch& p : patches) {
      // The number of zero words depends on the patch's layer: one for each of its entries.
      for (size_t e = 0; e < d.foliage_layers[p.layer].entries.size(); ++e) out.u16(0);
    }
    out.align(4);
  }
  return true;
}

// The navigation section at the writer's position: its offsets (words 8, 16, 24, 32, from the
// section's first byte) become file offsets; an absent mesh keeps its words. Empty: 40 bytes
// without meshes.
bool write_navigation(byte_writer& out, const std::vector<uint8_t>& section) {
  if (section.empty()) {
    out.u32(0);
    out.u32(static_cast<uint32_t>(TERRAIN_NAV_BLOCK_MIN));
    // The two words already written count towards the minimum size.
    out.zeros(TERRAIN_NAV_BLOCK_MIN - 8);
    return true;
  }
  // The length is tested first, so reading the size word at byte 4 stays inside the section. That
  // word must match the real length exactly.
  if (section.size() < TERRAIN_NAV_BLOCK_MIN || load_le32(section.data() + 4) != section.size()) {
    msg_set("terrain: the navigation section is damaged");
    return false;
  }
  std::vector<uint8_t> moved = section;
  // Taken before any byte of the section is written, since the offsets count from its first byte.
  // With the section at 1000, an offset of 64 becomes 1064.
  const auto base = static_cast<uint32_t>(out.tell());
  for (int kind = 0; kind < 2; ++kind) {
    uint8_t* words = moved.data() + 8 + 16 * kind;
    // The word at byte 12 or 28 tells whether that mesh is present. At zero, the two offsets
    // beside it are left alone.
    if (!load_le32(words + 4)) continue;
    for (int w : {0, 8}) {
      uint32_t v = load_le32(words + w) + base;
      for (int b = 0; b < 4; ++b) words[w + b] = static_cast<uint8_t>(v >> (8 * b));
    }
  }
  out.bytes(moved.data(), moved.size());
  return true;
}

// Writes all that lies between the terrain record and the static objects. Sizes known only here go
// into `record`, which terrain_write copies into the file afterwards, and section starts go into
// `files`.
bool write_terrain_body(byte_writer& out, byte_writer& gpu, const terrain_desc& d, terrain_files* files,
                        std::vector<uint8_t>* record) {
  // Materials (B) with their shared string block; the handle list has no extra handles (A = 0).
  std::vector<const material_record_desc*> list;
  for (const material_record_desc& m : d.materials) list.push_back(&m);
  // One block serves the whole list, so it must be collected from all materials before the first
  // record is written.
  material_param_block names = names_of(list);
  write_string_block(out, names);
  out.align(4);
  out.u32(0);  // A
  out.align(16);
  out.u32(0);
  out.u32(static_cast<uint32_t>(d.materials.size()));
  for (size_t i = 0; i < d.materials.size(); ++i) out.u32(0xffffffffu);
  out.align(16);
  out.zeros(4 * d.materials.size());
  for (const material_record_desc& m : d.materials) {
    if (!material_record_write(out, m, names)) return false;
  }
  if (d.with_ground) {
    files->ground_offset = static_cast<uint32_t>(out.tell());
    collision_shape_desc field;
    field.kind = COLLISION_SHAPE_HEIGHT_FIELD;
    field.width = d.ground.width;
    field.depth = d.ground.depth;
    // Only x and z are stretched by the spacing; the heights keep their own scale.
    field.scale = {d.ground.spacing, 1.0f, d.ground.spacing};
    field.heights = d.ground.heights;
    if (!collision_block_write(out, &field, 1)) return false;
  }
  out.align(4);
  out.zeros(4 * TERRAIN_PATCHES);  // subzone slots
  out.align(4);
  if (!write_navigation(out, d.navigation)) return false;
  out.align(4);
  // An empty list is passed as null with a count of 0, and the call is made either way.
  const auto block = [&](const std::vector<collision_shape_desc>& shapes) {
    return collision_block_write(out, shapes.empty() ? nullptr : shapes.data(), static_cast<int>(shapes.size()));
  };
  out.u32(static_cast<uint32_t>(d.collision_models.size()));
  out.align(16);
  files->models_offset = static_cast<uint32_t>(out.tell());
  if (!block(d.collision_models)) return false;
  out.align(4);
  // The entries' (model, body) words are set at load: -1 in the file.
  for (size_t i = 0; i < 2 * d.collision_entries.size(); ++i) out.u32(0xffffffffu);
  out.align(16);
  files->entries_offset = static_cast<uint32_t>(out.tell());
  if (!block(d.collision_entries)) return false;
  // Material names: pointer words, names, align 4, one index word each.
  out.align(4);
  if (!d.material_names.empty()) {
    const uint32_t count = static_cast<uint32_t>(d.material_names.size());
    // Pointer words, names padded to 4 bytes, then index words. "rock" and "mud" take 5 + 4 = 9
    // bytes, padded to 12, so the size is 8 + 12 + 8 = 28.
    const uint32_t size = 4 * count + ((names_size(d.material_names) + 3) & ~3u) + 4 * count;
    put32(*record, TERRAIN_REC_MATERIAL_NAME_SIZE, size);
    put32(*record, TERRAIN_REC_MATERIAL_NAME_COUNT, count);
    const int64_t start = out.tell();
    out.zeros(4 * count);
    write_names(out, d.material_names);
    // Pads relative to the block's start, which is how the size above was computed. The start
    // itself is aligned to 4, so both ways of counting agree.
    out.zeros((4 - (out.tell() - start) % 4) % 4);
    for (uint32_t i = 0; i < count; ++i) out.u32(0xff);
  }
  if (!write_foliage(out, d, record)) return false;
  // Terrain material, then the nine patches.
  out.align(4);
  if (!write_material_with_strings(out, d.terrain_material, false)) return false;
  out.align(4);
  const int64_t patches = out.tell();
  // The meshes are kept because all nine patch headers, with their boxes, stand before the first
  // mesh record.
  std::vector<mesh_record_desc> meshes(TERRAIN_PATCHES);
  for (int p = 0; p < TERRAIN_PATCHES; ++p) {
    int i0, j0, i1, j1;
    patch_range(d.ground, p % 3, p / 3, &i0, &j0, &i1, &j1);
    const vector3 base = d.origin + vector3{i0 * d.ground.spacing, 0.0f, j0 * d.ground.spacing};
    // A patch with skirts takes its own step as the coarse step, so each strip is as deep as the
    // ground its edge skips between two vertices requires.
    if (!terrain_mesh_from_heights(d.ground, i0, j0, i1, j1, d.patch_step, base, &meshes[p],
                                   d.skirts ? d.patch_step : 0))
      return false;
    const mesh_lod_desc& lod = meshes[p].lods[0];
    out.u32(0);
    out.u32(0);
    out.u32(0);
    write_xyz(out, lod.box_min);
    write_xyz(out, lod.box_max);
    write_xyz(out, base);
  }
  (void)patches;
  for (const mesh_record_desc& m : meshes) {
    if (!mesh_record_write(out, gpu, m)) return false;
  }
  out.align(4);
  return write_material_with_strings(out, d.second_material, true);
}

}  // namespace

// `material_name` is stored as it is and must already be a hash, while the shader and vector names
// are hashed here. vector_names and vectors pair up by index.
material_record_desc terrain_plain_material(uint32_t material_name) {
  material_record_desc m;
  m.shader_crc = ::name_crc("mat_terrain");
  m.name_crc = material_name;
  m.vector_names = {::name_crc("Ground_colour")};
  m.vectors = {{0.45f, 0.55f, 0.3f, 1.0f}};
  return m;
}

namespace {

// The sample indices from `first` to `last` every `step`, the last one always included.
std::vector<int> samples_between(int first, int last, int step) {
  std::vector<int> out;
  for (int k = first; k < last; k += step) out.push_back(k);
  out.push_back(last);
  return out;
}

// One edge of a piece's rectangle: its samples in order and the direction out of the piece.
struct terrain_edge {
  std::vector<std::pair<int, int>> samples;  // (i, j)
  vector3 outward;
};

// The edge number is a contract: 0 is the j0 side, 1 is i1, 2 is j1 and 3 is i0. It picks the
// outward direction below, and terrain_subzones_from uses it as the seam's sub-mesh index. The
// samples come from the same function as the piece's grid, so the strip's top meets the piece's
// vertices.
terrain_edge edge_of(int edge, int i0, int j0, int i1, int j1, int step) {
  terrain_edge e;
  const bool along_i = edge == 0 || edge == 2;
  const std::vector<int> run = along_i ? samples_between(i0, i1, step) : samples_between(j0, j1, step);
  for (int k : run) {
    switch (edge) {
      case 0: e.samples.push_back({k, j0}); break;
      case 1: e.samples.push_back({i1, k}); break;
      case 2: e.samples.push_back({k, j1}); break;
      default: e.samples.push_back({i0, k}); break;
    }
  }
  static constexpr vector3 OUT[TERRAIN_SKIRT_EDGES] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
  e.outward = OUT[edge];
  return e;
}

// How far the skirt of an edge hangs: the most the ground rises and falls between two of the
// edge's coarse samples (every sample counted), plus a metre.
float skirt_depth(const terrain_height_map& map, const terrain_edge& e, int coarse_step) {
  const auto [first_i, first_j] = e.samples.front();
  const auto [last_i, last_j] = e.samples.back();
  // Along an edge only one index changes, and check_rectangle has ruled out edges of a single
  // sample, so equal j at both ends means the edge runs along i.
  const bool along_i = first_j == last_j;
  const int first = along_i ? first_i : first_j, last = along_i ? last_i : last_j;
  float deepest = 0.0f;
  // Neighbouring intervals share their end sample, and the last one may be shorter. Heights 1, 4,
  // 2, 2, 0 with a coarse step of 2 give spans of 3 and 2, so the depth is 3 + 1 = 4. A coarse
  // step below 1 would never finish; both callers exclude it.
  for (int a = first; a < last; a += coarse_step) {
    const int b = std::min(a + coarse_step, last);
    float lo = 1e30f, hi = -1e30f;
    for (int k = a; k <= b; ++k) {
      const float h = along_i ? map.at(k, first_j) : map.at(first_i, k);
      lo = std::min(lo, h);
      hi = std::max(hi, h);
    }
    deepest = std::max(deepest, hi - lo);
  }
  return deepest + 1.0f;
}

// The strip of one edge appended to the geometry, its triangles facing out; false when the u16
// indices run out.
bool append_skirt(mesh_geometry& g, const terrain_height_map& map, const terrain_edge& e, int i0, int j0,
                  const vector3& base, float depth) {
  // Counts the vertices already in the geometry as well, because indices run over the whole
  // buffer: 65536 vertices end at index 65535. The test comes before any vertex is added, so a
  // refusal leaves the geometry as it was.
  if (g.positions.size() + 2 * e.samples.size() > 0x10000) {
    msg_set("a terrain skirt of %zu vertices is too large", g.positions.size() + 2 * e.samples.size());
    return false;
  }
  const size_t first = g.positions.size();
  // Each sample adds a top vertex and, right after it, the one hanging below, so sample k sits at
  // first + 2k and first + 2k + 1. The tops are new vertices, not shared with the piece's surface.
  for (const auto& [i, j] : e.samples) {
    const vector3 top{(i - i0) * map.spacing, map.at(i, j) + base.y, (j - j0) * map.spacing};
    g.positions.push_back(top);
    g.positions.push_back(top - vector3{0, depth, 0});
  }
  for (size_t k = 0; k + 1 < e.samples.size(); ++k) {
    const uint16_t top0 = static_cast<uint16_t>(first + 2 * k), bottom0 = static_cast<uint16_t>(top0 + 1);
    const uint16_t top1 = static_cast<uint16_t>(top0 + 2), bottom1 = static_cast<uint16_t>(top0 + 3);
    for (const std::array<uint16_t, 3>& t :
         {std::array<uint16_t, 3>{top0, top1, bottom0}, std::array<uint16_t, 3>{top1, bottom1, bottom0}}) {
      // The samples run towards rising i or j on all edges, so one fixed winding would face
      // inwards on two of them. The normal is compared with the outward direction and the last two
      // corners are swapped if it points in: the j0 edge keeps its order and the j1 edge is
      // swapped.
      const vector3 face = vector3_cross(g.positions[t[1]] - g.positions[t[0]], g.positions[t[2]] - g.positions[t[0]]);
      const bool out = vector3_dot(face, e.outward) >= 0.0f;
      for (uint16_t v : {t[0], out ? t[1] : t[2], out ? t[2] : t[1]}) g.indices.push_back(v);
    }
  }
  return true;
}

// Widens the box by the vertices from `from` onwards. The caller starts it inside out, at plus and
// minus 1e30, so the first vertex sets both corners.
void grow_box(const mesh_geometry& g, size_t from, vector3* lo, vector3* hi) {
  for (size_t k = from; k < g.positions.size(); ++k) {
    const vector3& p = g.positions[k];
    *lo = {std::min(lo->x, p.x), std::min(lo->y, p.y), std::min(lo->z, p.z)};
    *hi = {std::max(hi->x, p.x), std::max(hi->y, p.y), std::max(hi->z, p.z)};
  }
}

// i1 and j1 are themselves sampled, so they must be below the sides; map.at checks nothing. The
// tests also guarantee at least two samples each way and a step that moves forward.
bool check_rectangle(const terrain_height_map& map, int i0, int j0, int i1, int j1, int step) {
  if (step >= 1 && i0 >= 0 && j0 >= 0 && i1 < map.width && j1 < map.depth && i1 > i0 && j1 > j0) return true;
  msg_set("a terrain mesh needs a rectangle inside the height map");
  return false;
}

}  // namespace

bool terrain_mesh_from_heights(const terrain_height_map& map, int i0, int j0, int i1, int j1, int step,
                               const vector3& base, mesh_record_desc* out, int skirt_coarse_step) {
  if (!check_rectangle(map, i0, j0, i1, j1, step)) return false;
  const std::vector<int> is = samples_between(i0, i1, step), js = samples_between(j0, j1, step);
  // 256 x 256 vertices just fit, since the highest index is then 65535. Skirt vertices are checked
  // separately as each strip is added.
  if (is.size() * js.size() > 0x10000) {
    msg_set("a terrain mesh of %zu vertices is too large", is.size() * js.size());
    return false;
  }
  mesh_geometry g;
  for (int j : js) {
    // x and z start at zero in the piece's corner, while base.y is added to the height. With i0 =
    // 3 and a spacing of 2, sample 5 lies at x = 4.
    for (int i : is) g.positions.push_back({(i - i0) * map.spacing, map.at(i, j) + base.y, (j - j0) * map.spacing});
  }
  const size_t row = is.size();
  for (size_t b = 0; b + 1 < js.size(); ++b) {
    for (size_t a = 0; a + 1 < row; ++a) {
      const uint16_t v00 = static_cast<uint16_t>(b * row + a), v10 = static_cast<uint16_t>(v00 + 1);
      const uint16_t v01 = static_cast<uint16_t>(v00 + row), v11 = static_cast<uint16_t>(v01 + 1);
      // Two triangles per square, wound to face up. With three vertices a row, the first square
      // gives 0, 3, 1 and 1, 3, 4.
      for (uint16_t v : {v00, v01, v10, v10, v01, v11}) g.indices.push_back(v);
    }
  }
  // A coarse step of 0 or less skips the skirts. Otherwise the strips join the surface's buffers,
  // and the single sub-mesh and the box below cover them too.
  for (int edge = 0; skirt_coarse_step > 0 && edge < TERRAIN_SKIRT_EDGES; ++edge) {
    const terrain_edge e = edge_of(edge, i0, j0, i1, j1, step);
    if (!append_skirt(g, map, e, i0, j0, base, skirt_depth(map, e, skirt_coarse_step))) return false;
  }
  vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  grow_box(g, 0, &lo, &hi);
  *out = mesh_record_desc{};
  g.store(out);
  mesh_lod_desc lod;
  lod.box_min = lo;
  lod.box_max = hi;
  lod.centre = (lo + hi) * 0.5f;
  mesh_submesh_desc sub;
  sub.index_count = static_cast<uint32_t>(g.indices.size());
  // The range is inclusive, so it ends at the last vertex and not at the count.
  sub.vertex_range[1] = static_cast<uint32_t>(g.positions.size() - 1);
  lod.submeshes.push_back(sub);
  out->lods.push_back(lod);
  return true;
}

bool terrain_skirt_mesh(const terrain_height_map& map, int i0, int j0, int i1, int j1, int step, int coarse_step,
                        const vector3& base, mesh_record_desc* out) {
  if (!check_rectangle(map, i0, j0, i1, j1, step) || coarse_step < 1) {
    if (coarse_step < 1) msg_set("a terrain skirt needs a coarse step of at least 1");
    return false;
  }
  mesh_geometry g;
  std::vector<mesh_lod_desc> lods;
  // The strips share one pair of buffers, but each edge gets its own LOD entry with one sub-mesh,
  // in edge order. With five samples an edge, a strip has 10 vertices and 24 indices, so edge 1
  // covers vertices 10 to 19 and starts at index 24.
  for (int edge = 0; edge < TERRAIN_SKIRT_EDGES; ++edge) {
    const terrain_edge e = edge_of(edge, i0, j0, i1, j1, step);
    const size_t first_vertex = g.positions.size(), first_index = g.indices.size();
    if (!append_skirt(g, map, e, i0, j0, base, skirt_depth(map, e, coarse_step))) return false;
    mesh_lod_desc lod;
    lod.box_min = {1e30f, 1e30f, 1e30f};
    lod.box_max = {-1e30f, -1e30f, -1e30f};
    // Starts at this strip's first vertex, so the box leaves out the edges before it.
    grow_box(g, first_vertex, &lod.box_min, &lod.box_max);
    lod.centre = (lod.box_min + lod.box_max) * 0.5f;
    mesh_submesh_desc sub;
    sub.start_index = static_cast<uint32_t>(first_index);
    sub.index_count = static_cast<uint32_t>(g.indices.size() - first_index);
    sub.vertex_range[0] = static_cast<uint32_t>(first_vertex);
    sub.vertex_range[1] = static_cast<uint32_t>(g.positions.size() - 1);
    lod.submeshes.push_back(sub);
    lods.push_back(lod);
  }
  *out = mesh_record_desc{};
  // Runs after the reset above, so nothing from an earlier use of `out` remains.
  g.store(out);
  out->lods = lods;
  return true;
}

bool terrain_write(const terrain_desc& d, terrain_files* files) {
  if (!check_map(d.ground)) return false;
  if (d.materials.empty()) {
    msg_set("a terrain takes at least one material");
    return false;
  }
  memory_sink cpu_sink, gpu_sink;
  byte_writer out(cpu_sink), gpu(gpu_sink);
  // Object name block: stitch names, then static object chunk names.
  std::vector<std::string> objects;
  for (const terrain_stitch_desc& s : d.stitches) objects.push_back(s.name);
  for (const terrain_static_object_desc& s : d.static_objects) objects.push_back(s.chunk);
  out.u32(TERRAIN_MAGIC);
  out.u32(d.version);
  out.u32(static_cast<uint32_t>(d.textures.size()));
  out.u32(names_size(d.textures));
  out.u32(static_cast<uint32_t>(d.foliage_meshes.size()));
  out.u32(names_size(d.foliage_meshes));
  out.u32(names_size(objects));
  out.u32(0);
  out.u32(static_cast<uint32_t>(d.stitches.size()));
  write_names(out, d.textures);
  out.align(4);
  write_names(out, objects);
  // Byte offset of each name inside the object name block, counting the zero bytes: "a" and "bcd"
  // start at 0 and 2. The order must stay that of `objects`, as both stitches and static objects
  // look their names up by position.
  std::vector<uint32_t> name_at;
  uint32_t at = 0;
  for (const std::string& n : objects) {
    name_at.push_back(at);
    at += static_cast<uint32_t>(n.size() + 1);
  }
  for (size_t i = 0; i < d.stitches.size(); ++i) {
    for (uint32_t v : d.stitches[i].values) out.u32(v);
    out.u32(name_at[i]);
  }
  out.align(4);
  write_names(out, d.foliage_meshes);
  out.align(4);
  files->record_offset = static_cast<uint32_t>(out.tell());
  // The record stands before the body, but some of its fields are known only after the body is
  // written. It is therefore filled in memory while zeros hold its place in the file.
  std::vector<uint8_t> record(TERRAIN_RECORD_SIZE, 0);
  put_vector(record, TERRAIN_REC_ORIGIN, d.origin);
  put32(record, TERRAIN_REC_SUBZONE_SLOT_COUNT, TERRAIN_PATCHES);
  put32(record, TERRAIN_REC_GROUND_SHAPE, d.with_ground ? 0 : 0xffffffffu);
  put32(record, TERRAIN_REC_STATIC_OBJECT_COUNT, static_cast<uint32_t>(d.static_objects.size()));
  put32(record, TERRAIN_REC_COLLISION_ENTRY_COUNT, static_cast<uint32_t>(d.collision_entries.size()));
  out.zeros(TERRAIN_RECORD_SIZE);  // filled in below once the material names are sized
  if (!write_terrain_body(out, gpu, d, files, &record)) return false;
  out.align(4);  // no occluders
  out.align(4);
  files->static_objects_offset = static_cast<uint32_t>(out.tell());
  for (size_t i = 0; i < d.static_objects.size(); ++i) {
    const terrain_static_object_desc& s = d.static_objects[i];
    write_xyz(out, s.position);
    write_xyz(out, s.orientation.right);
    write_xyz(out, s.orientation.up);
    write_xyz(out, s.orientation.forward);
    out.u32(0xffffffffu);
    // The names of the static objects follow those of the stitches, hence the shift.
    out.u32(name_at[d.stitches.size() + i]);
  }
  // The streams are checked once here, not after each write. cpu and gpu are assigned only past
  // this point, though offsets in `files` may already be set when the call fails.
  if (!out.ok || !gpu.ok) {
    msg_set("terrain: could not write the files");
    return false;
  }
  files->cpu = cpu_sink.bytes();
  files->gpu = gpu_sink.bytes();
  // Replaces the zeros reserved earlier; both are TERRAIN_RECORD_SIZE bytes long, so nothing after
  // them moves.
  std::copy(record.begin(), record.end(), files->cpu.begin() + files->record_offset);
  return true;
}

bool subzone_write(const subzone_desc& d, terrain_files* files) {
  memory_sink cpu_sink, gpu_sink;
  byte_writer out(cpu_sink), gpu(gpu_sink);
  out.u32(SUBZONE_MAGIC);
  out.u32(d.version);
  out.u32(0);
  out.u32(0);
  out.u32(0);  // no block
  out.align(4);
  files->record_offset = static_cast<uint32_t>(out.tell());
  // Its counts all come straight from the description, so this record can be written at once and
  // needs no patching later.
  std::vector<uint8_t> record(SUBZONE_RECORD_SIZE, 0);
  put32(record, 0, d.number);
  put_vector(record, 4, d.position);
  put32(record, 16, 1);  // one placement of the main mesh
  put_vector(record, 32, d.box_min);
  put_vector(record, 44, d.box_max);
  put32(record, 88, static_cast<uint32_t>(d.stitches.size()));
  put32(record, 96, static_cast<uint32_t>(d.meshes.size()));
  out.bytes(record.data(), record.size());
  // The placement: at the subzone's corner, identity orientation, the mesh box as bounds.
  out.u32(0);
  write_xyz(out, d.position);
  write_xyz(out, vector3{1, 0, 0});
  write_xyz(out, vector3{0, 1, 0});
  write_xyz(out, vector3{0, 0, 1});
  out.u32(0);
  write_xyz(out, d.box_min);
  write_xyz(out, d.box_max);
  out.zeros(16);
  out.align(16);
  if (!mesh_record_write(out, gpu, d.main_mesh)) return false;
  out.align(4);
  std::vector<int64_t> starts;
  // The fixed-size stitch records come first as one array. Their names, seams and piece words
  // follow in a second pass, which must keep the same order.
  for (const subzone_stitch_desc& s : d.stitches) {
    starts.push_back(out.tell());
    out.zeros(4);
    out.u32(static_cast<uint32_t>(s.seams.size()));
    out.u32(0);
    out.u32(s.piece_count);
    out.u32(0);
    write_xyz(out, s.position);
    write_xyz(out, s.orientation.right);
    write_xyz(out, s.orientation.up);
    write_xyz(out, s.orientation.forward);
    out.u32(0xffffffffu);
    // The fields above take 72 bytes: five words, a position, three axes and one more word. A
    // field added there must be taken off this padding.
    out.zeros(SUBZONE_STITCH_SIZE - 72);
  }
  for (const subzone_stitch_desc& s : d.stitches) {
    out.bytes(s.name.c_str(), s.name.size() + 1);
    out.align(4);
    for (const subzone_seam_desc& seam : s.seams) {
      out.u32(0);
      out.u32(0);
      out.u32(seam.submesh);
      write_xyz(out, seam.position);
      // Three words and a position make the 24 bytes already written.
      out.zeros(SUBZONE_SEAM_SIZE - 24);
    }
    out.zeros(4 * size_t{s.piece_count});
    out.align(4);
  }
  out.u32(d.with_skirt ? 1 : 0);
  if (d.with_skirt) {
    out.align(16);
    if (!mesh_record_write(out, gpu, d.skirt_mesh)) return false;
  }
  out.align(4);
  // Headers for all meshes first, then their mesh records and materials in the same order.
  for (const subzone_mesh_desc& m : d.meshes) {
    out.u32(m.instance_count);
    out.zeros(24);
    write_xyz(out, m.position);
  }
  for (const subzone_mesh_desc& m : d.meshes) {
    out.align(16);
    if (!mesh_record_write(out, gpu, m.mesh)) return false;
    // One zero word per instance, matching the instance_count in the mesh's header.
    out.zeros(4 * size_t{m.instance_count});
    if (!write_material_with_strings(out, m.material, true)) return false;
  }
  if (!out.ok || !gpu.ok) {
    msg_set("terrain subzone: could not write the files");
    return false;
  }
  files->cpu = cpu_sink.bytes();
  files->gpu = gpu_sink.bytes();
  return true;
}

// Uses the same split as the low-detail patches, so subzone p covers exactly the ground of patch
// p. `out` is emptied once the map is accepted, and a later failure leaves the subzones finished
// so far in it.
bool terrain_subzones_from(const terrain_desc& terrain, int step, std::vector<subzone_desc>* out) {
  if (!check_map(terrain.ground)) return false;
  out->clear();
  for (int p = 0; p < TERRAIN_PATCHES; ++p) {
    int i0, j0, i1, j1;
    patch_range(terrain.ground, p % 3, p / 3, &i0, &j0, &i1, &j1);
    subzone_desc s;
    s.number = static_cast<uint32_t>(p);
    s.position = terrain.origin + vector3{i0 * terrain.ground.spacing, 0.0f, j0 * terrain.ground.spacing};
    // No skirt step is passed: a subzone's skirt is a separate mesh, so this box covers the
    // surface alone.
    if (!terrain_mesh_from_heights(terrain.ground, i0, j0, i1, j1, step, s.position, &s.main_mesh)) return false;
    s.box_min = s.main_mesh.lods[0].box_min;
    s.box_max = s.main_mesh.lods[0].box_max;
    if (terrain.skirts) {
      s.with_skirt = true;
      // The coarse step is the patches' step, so the strips are deep enough for the gap beside a
      // neighbour drawn as its low-detail patch.
      if (!terrain_skirt_mesh(terrain.ground, i0, j0, i1, j1, step, terrain.patch_step, s.position, &s.skirt_mesh))
        return false;
      // A road record has no chunk: its seams alone place the skirt mesh's edges.
      subzone_stitch_desc road;
      road.name = STITCH_ROAD_NAME;
      road.position = s.position;
      // Each seam names its edge's strip by number, in the order in which terrain_skirt_mesh made
      // them.
      for (uint32_t edge = 0; edge < TERRAIN_SKIRT_EDGES; ++edge) road.seams.push_back({edge, s.position});
      s.stitches.push_back(road);
    }
    out->push_back(std::move(s));
  }
  return true;
}

bool landmark_write(const landmark_desc& d, terrain_files* files) {
  memory_sink cpu_sink, gpu_sink;
  byte_writer out(cpu_sink), gpu(gpu_sink);
  out.u32(LANDMARK_MAGIC_VALUE);
  out.u32(d.version);
  write_xyz(out, d.box_min);
  write_xyz(out, d.box_max);
  write_xyz(out, d.position);
  // Completes a fixed header of 64 bytes: two words, three vectors and this padding. The mesh
  // record follows directly.
  out.zeros(20);
  if (!mesh_record_write(out, gpu, d.mesh)) return false;
  if (!write_material_with_strings(out, d.material, true)) return false;
  if (!out.ok || !gpu.ok) {
    msg_set("landmark: could not write the files");
    return false;
  }
  files->cpu = cpu_sink.bytes();
  files->gpu = gpu_sink.bytes();
  return true;
}
