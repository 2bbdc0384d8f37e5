/*
 * Serialises up to two triangle meshes into a navigation section. nav_section_write first has
 * build link the cells and collect the rim of each mesh present, then computes the offsets from
 * the sizes, and only then writes the header, the meshes and their code blocks in one forward
 * pass. mesh_size and write_mesh therefore have to agree to the byte, as a difference would shift
 * whatever follows.
 */
#include "tools/nav_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "ai/navigation/nav_mesh.h"
#include "base/byte_stream.h"
#include "base/message.h"

namespace {

constexpr const char* KIND_NAMES[2] = {"foot", "vehicle"};
constexpr uint32_t CODE_MAGIC = 0x50504F4Du;  // "MOPP"
constexpr uint32_t CODE_VERSION = 300;
constexpr uint32_t CODE_SIZE = 4;
// The 28 bytes are what write_code puts before the code itself: two words, 16 zero bytes and the
// size.
constexpr uint32_t CODE_BLOCK_SIZE = 28 + CODE_SIZE;

// Edge e runs from v[e] to v[(e + 1) % 3], and neighbours[e] is the cell across it, or -1.
struct cell_out {
  std::array<uint16_t, 3> v;
  int neighbours[3] = {-1, -1, -1};
  uint8_t flags = 0;
};

struct rim_out {
  uint16_t cell;
  uint8_t edge;
};

struct mesh_out {
  std::vector<vector3> vertices;
  std::vector<cell_out> cells;
  std::vector<rim_out> rim;
  vector3 min, max;
};

float cross_y(const vector3& a, const vector3& b, const vector3& c) {
  return (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
}

// Both ends have to lie on the same line; an edge that cuts a corner, with its ends on two
// different lines, is no rim edge.
bool on_rim_line(const nav_section_desc& d, const vector3& a, const vector3& b) {
  if (!d.rim_box) return true;
  auto near = [](float p, float q) { return std::fabs(p - q) <= NAV_RIM_TOLERANCE; };
  return (near(a.x, d.rim_min_x) && near(b.x, d.rim_min_x)) || (near(a.x, d.rim_max_x) && near(b.x, d.rim_max_x)) ||
         (near(a.z, d.rim_min_z) && near(b.z, d.rim_min_z)) || (near(a.z, d.rim_max_z) && near(b.z, d.rim_max_z));
}

bool build(const nav_section_desc& d, int kind, mesh_out* m) {
  const nav_mesh_desc& in = d.meshes[kind];
  if (in.triangles.size() > size_t{NAV_MESH_MAX_CELLS} || in.vertices.size() > size_t{NAV_MESH_MAX_VERTICES}) {
    msg_set("navigation: zone %s: the %s mesh has %zu cells and %zu vertices (at most 32768 and 65535)", d.zone.c_str(),
            KIND_NAMES[kind], in.triangles.size(), in.vertices.size());
    return false;
  }
  m->vertices = in.vertices;
  std::map<std::pair<uint16_t, uint16_t>, std::pair<int, int>> edges;  // directed edge -> cell, edge
  for (size_t i = 0; i < in.triangles.size(); ++i) {
    cell_out c;
    c.v = in.triangles[i];
    for (uint16_t v : c.v)
      if (v >= in.vertices.size()) {
        msg_set("navigation: zone %s: a %s cell names vertex %u of %zu", d.zone.c_str(), KIND_NAMES[kind], v,
                in.vertices.size());
        return false;
      }
    // The cross product's y of (V1 - V0) x (V2 - V0) must be positive: normals point up.
    if (cross_y(m->vertices[c.v[0]], m->vertices[c.v[1]], m->vertices[c.v[2]]) < 0) std::swap(c.v[1], c.v[2]);
    c.flags = static_cast<uint8_t>((i < in.flags.size() ? in.flags[i] : 0) | (kind ? NAV_CELL_VEHICLE_MESH : 0));
    // Relies on the corner swap above: once cells wind alike, two of them pass their common edge
    // in opposite directions. emplace keeps the first owner of a directed edge, so a later cell
    // that repeats it is not found across that edge.
    for (int e = 0; e < 3; ++e) edges.emplace(std::make_pair(c.v[e], c.v[(e + 1) % 3]), std::make_pair(int(i), e));
    m->cells.push_back(c);
  }
  for (size_t i = 0; i < m->cells.size(); ++i) {
    cell_out& c = m->cells[i];
    for (int e = 0; e < 3; ++e) {
      // Take cells (0, 1, 2) and (2, 1, 3): edge 1 of the first runs from 1 to 2, and looking up 2
      // to 1 finds edge 0 of the second. An unmatched edge off the rim gets neither a neighbour
      // nor a rim entry.
      auto it = edges.find({c.v[(e + 1) % 3], c.v[e]});
      if (it != edges.end()) {
        c.neighbours[e] = it->second.first;
      } else if (on_rim_line(d, m->vertices[c.v[e]], m->vertices[c.v[(e + 1) % 3]])) {
        m->rim.push_back({static_cast<uint16_t>(i), static_cast<uint8_t>(e)});
      }
    }
  }
  auto key = [m](const rim_out& r) {
    const cell_out& c = m->cells[r.cell];
    return nav_rim_sort_key(m->vertices[c.v[r.edge]], m->vertices[c.v[(r.edge + 1) % 3]]);
  };
  // Edges with equal keys stay in cell order, so the same input gives the same array.
  std::stable_sort(m->rim.begin(), m->rim.end(),
                   [&key](const rim_out& a, const rim_out& b) { return key(a) < key(b); });
  // A mesh without vertices gets bounds of zero.
  m->min = m->max = m->vertices.empty() ? vector3{} : m->vertices[0];
  for (const vector3& v : m->vertices) {
    m->min = {std::min(m->min.x, v.x), std::min(m->min.y, v.y), std::min(m->min.z, v.z)};
    m->max = {std::max(m->max.x, v.x), std::max(m->max.y, v.y), std::max(m->max.z, v.z)};
  }
  return true;
}

// 12 bytes a vertex, 32 a cell and 8 a rim edge, the sums of the fields write_mesh puts out for
// each.
uint32_t mesh_size(const mesh_out& m) {
  return static_cast<uint32_t>(NAV_MESH_HEADER_SIZE + 12 * m.vertices.size() + 32 * m.cells.size() + 8 * m.rim.size());
}

void vec(byte_writer& out, const vector3& v) {
  out.f32(v.x);
  out.f32(v.y);
  out.f32(v.z);
}

void write_mesh(byte_writer& out, const mesh_out& m, uint8_t zone_index) {
  // Offsets inside a mesh count from the mesh's own first byte. With 4 vertices and 2 cells, the
  // cells start 48 bytes after the header, the second one at 80 and the rim at 112.
  const uint32_t vertices = NAV_MESH_HEADER_SIZE;
  const auto cells = static_cast<uint32_t>(vertices + 12 * m.vertices.size());
  const auto rim = static_cast<uint32_t>(cells + 32 * m.cells.size());
  out.zeros(12);
  out.u32(vertices);
  out.u16(static_cast<uint16_t>(m.cells.size()));
  out.u16(0);
  out.u32(m.cells.empty() ? NAV_OFFSET_NONE : cells);
  out.u32(NAV_OFFSET_NONE);
  out.u16(static_cast<uint16_t>(m.rim.size()));
  out.u16(0);
  out.u32(m.rim.empty() ? NAV_OFFSET_NONE : rim);
  vec(out, m.min);
  vec(out, m.max);
  for (const vector3& v : m.vertices) vec(out, v);
  for (const cell_out& c : m.cells) {
    for (int n : c.neighbours) out.u32(n < 0 ? NAV_OFFSET_NONE : cells + 32 * uint32_t(n));
    out.i32(-1);  // navpoint chain
    out.u32(0);   // search stamp
    for (uint16_t v : c.v) out.u16(v);
    out.u16(NAV_DETOUR_LINK_NONE);
    out.u16(0);  // search node
    out.u8(zone_index);
    out.u8(c.flags);
  }
  for (const rim_out& r : m.rim) {
    out.u16(r.cell);
    out.u8(r.edge);
    out.u8(0);
    out.i32(-1);
  }
}

// The tree-code block: the game rebuilds its trees from the cells, so the code is a placeholder.
void write_code(byte_writer& out) {
  out.u32(CODE_MAGIC);
  out.u32(CODE_VERSION);
  out.zeros(16);
  out.u32(CODE_SIZE);
  out.zeros(CODE_SIZE);
}

}  // namespace

bool nav_section_write(const nav_section_desc& d, std::vector<uint8_t>* out) {
  mesh_out meshes[2];
  for (int k = 0; k < 2; ++k)
    if (d.present[k] && !build(d, k, &meshes[k])) return false;
  // Both count from the section's start; a mesh that is absent keeps 0 in each.
  uint32_t mesh_at[2] = {}, code_at[2] = {};
  uint32_t pos = NAV_SECTION_HEADER_SIZE;
  for (int k = 0; k < 2; ++k) {
    if (!d.present[k]) continue;
    mesh_at[k] = pos;
    pos += mesh_size(meshes[k]);
    code_at[k] = pos;
    pos += CODE_BLOCK_SIZE;
  }
  memory_sink sink;
  byte_writer w(sink);
  w.u32(0);
  w.u32(pos);
  for (int k = 0; k < 2; ++k) {
    w.u32(mesh_at[k]);
    w.u32(d.present[k] ? 1 : 0);
    w.u32(code_at[k]);
    w.u32(0);
  }
  for (int k = 0; k < 2; ++k) {
    if (!d.present[k]) continue;
    write_mesh(w, meshes[k], d.zone_index);
    write_code(w);
  }
  *out = sink.bytes();
  return w.ok;
}

// An empty file succeeds with no bytes, and `out` is left alone when the file can't be opened.
bool nav_section_file_read(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    msg_set("no such file");
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}
