/*
 * Turns a territory description into zone sources, and a zone source into a navigation section.
 * nav_territory_read fills the agent settings and one source for each zone, with files resolved
 * beside the description. nav_build_zone then lays a grid over the ground for either agent kind,
 * drops triangles that are too steep or too near an obstacle, flags those in blocked or crossable
 * boxes and hands both meshes to nav_section_write.
 */
#include "tools/nav_build.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/navigation/nav_mesh.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/xml.h"
#include "tools/tool_args.h"
#include "tools/tool_files.h"
#include "world/zone_grid.h"

namespace {

constexpr float DEGREES = 3.14159265358979f / 180.0f;
constexpr const char* KIND_ELEMENTS[2] = {"foot", "vehicle"};

// The height map's height at a point of the zone (bilinear, clamped to the map).
float ground_height(const terrain_desc& t, float x, float z) {
  const terrain_height_map& m = t.ground;
  const float u = std::clamp((x - t.origin.x) / m.spacing, 0.0f, float(m.width - 1));
  const float v = std::clamp((z - t.origin.z) / m.spacing, 0.0f, float(m.depth - 1));
  // The cell index stops one short of the last sample so that i + 1 and j + 1 stay on the map:
  // with width 5 and u = 4, i is 3 and fu is 1, which gives sample 4 itself. Needs at least two
  // samples each way.
  const int i = std::min(int(u), m.width - 2), j = std::min(int(v), m.depth - 2);
  const float fu = u - float(i), fv = v - float(j);
  auto h = [&m](int a, int b) { return m.heights[size_t(b) * size_t(m.width) + size_t(a)]; };
  const float low = h(i, j) + (h(i + 1, j) - h(i, j)) * fu;
  const float high = h(i, j + 1) + (h(i + 1, j + 1) - h(i, j + 1)) * fu;
  return low + (high - low) * fv;
}

bool inside_xz(const vector3& p, const nav_box& b) {
  return p.x >= b.min.x && p.x <= b.max.x && p.z >= b.min.z && p.z <= b.max.z;
}

// The triangle comes within `radius` of an obstacle standing in the agent's way.
bool near_obstacle(const vector3 (&v)[3], const std::vector<nav_box>& obstacles, const nav_agent_settings& a) {
  // Works on the triangle's bounding box, so a triangle can be dropped when only a corner of that
  // box comes close.
  vector3 lo = v[0], hi = v[0];
  for (const vector3& p : v) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  for (const nav_box& b : obstacles) {
    // Boxes low enough to step onto or high enough to walk under don't count. With a step of 0.5,
    // a height of 2 and flat ground at 10, a box ending at 10.4 or starting at 12 is skipped,
    // while one from 10 to 10.6 counts.
    if (b.max.y <= lo.y + a.step || b.min.y >= hi.y + a.height) continue;
    if (lo.x <= b.max.x + a.radius && hi.x >= b.min.x - a.radius && lo.z <= b.max.z + a.radius &&
        hi.z >= b.min.z - a.radius)
      return true;
  }
  return false;
}

// Compares the upright share of the normal with the cosine of the limit, about 0.707 for 45
// degrees. The absolute value makes the winding irrelevant, and a triangle without area counts as
// too steep, which also avoids a division by zero.
bool too_steep(const vector3 (&v)[3], float slope) {
  const vector3 e1 = v[1] - v[0], e2 = v[2] - v[0];
  const vector3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  return length <= 0.0f || std::fabs(n.y) / length < std::cos(slope * DEGREES);
}

// Crossable boxes are tested first and win where the kinds overlap. The centroid alone decides, so
// a triangle that merely touches a box stays unflagged.
uint8_t box_flags(const vector3& centroid, const nav_zone_source& zone) {
  for (const nav_box& b : zone.crossable)
    if (inside_xz(centroid, b)) return NAV_CELL_BLOCKED | NAV_CELL_CROSSABLE;
  for (const nav_box& b : zone.blocked)
    if (inside_xz(centroid, b)) return NAV_CELL_BLOCKED;
  return 0;
}

nav_mesh_desc mesh_ground(const nav_zone_source& zone, const nav_agent_settings& a, float extent_x, float extent_z) {
  const terrain_desc& t = zone.terrain;
  // The cell size is adjusted to divide the zone evenly: 510 metres at a cell of 4 gives 127.5, so
  // 128 cells of about 3.98 metres. The minimum of 1 covers a cell larger than the zone.
  const int nx = std::max(1, int(std::lround(extent_x / a.cell)));
  const int nz = std::max(1, int(std::lround(extent_z / a.cell)));
  nav_mesh_desc m;
  for (int j = 0; j <= nz; ++j) {
    for (int i = 0; i <= nx; ++i) {
      // The last line lands exactly on the zone's edge, which the neighbour's first line repeats.
      const float x = i == nx ? t.origin.x + extent_x : t.origin.x + extent_x * float(i) / float(nx);
      const float z = j == nz ? t.origin.z + extent_z : t.origin.z + extent_z * float(j) / float(nz);
      m.vertices.push_back({x, ground_height(t, x, z), z});
    }
  }
  // Vertices lie row by row, nx + 1 in each. The cast would wrap in a very large grid, but
  // nav_section_write refuses a mesh of more than 65535 vertices.
  auto at = [nx](int i, int j) { return static_cast<uint16_t>(j * (nx + 1) + i); };
  for (int j = 0; j < nz; ++j) {
    for (int i = 0; i < nx; ++i) {
      // Both halves share the diagonal's two vertex indices, which lets the writer link them as
      // neighbours. In this order their normals point down; the writer swaps two corners to turn
      // them up.
      const std::array<uint16_t, 3> triangles[2] = {{at(i, j), at(i + 1, j), at(i + 1, j + 1)},
                                                    {at(i, j), at(i + 1, j + 1), at(i, j + 1)}};
      for (const auto& tri : triangles) {
        const vector3 v[3] = {m.vertices[tri[0]], m.vertices[tri[1]], m.vertices[tri[2]]};
        if (too_steep(v, a.slope) || near_obstacle(v, zone.obstacles, a)) continue;
        const vector3 centroid = (v[0] + v[1] + v[2]) * (1.0f / 3.0f);
        m.triangles.push_back(tri);
        m.flags.push_back(box_flags(centroid, zone));
      }
    }
  }
  return m;
}

// The corners may come in any order; sorting each axis gives the min <= max that the box tests
// rely on.
bool read_box(const xml_node* node, nav_box* out) {
  float f[6];
  if (!tool_read_floats(xml_get_text(node, ""), f, 6)) return false;
  out->min = {std::min(f[0], f[3]), std::min(f[1], f[4]), std::min(f[2], f[5])};
  out->max = {std::max(f[0], f[3]), std::max(f[1], f[4]), std::max(f[2], f[5])};
  return true;
}

// Keeps the buffer and the pool given to the parser together with the root it returns, so callers
// hold this object while they walk the nodes.
struct xml_text {
  std::vector<uint8_t> text;
  dynamic_mempool pool;
  xml_node* root = nullptr;
  bool load(const std::string& path) {
    if (!tool_read_text(path, &text)) return false;
    // Sized from the text before the terminator is added: 1000 bytes give a pool of 81536.
    if (!pool.create(text.size() * 16 + (1u << 16), "navigation description")) {
      msg_set("no memory");
      return false;
    }
    text.push_back(0);
    root = xml_parse_buffer(reinterpret_cast<char*>(text.data()), text.size() - 1, &pool, path.c_str());
    return root != nullptr;
  }
};

// The movers' boxes of a zone description.
bool read_movers(const std::string& path, std::vector<nav_box>* out) {
  xml_text zone;
  if (!zone.load(path)) return false;
  for (const xml_node* o = xml_find_child(zone.root, "object"); o; o = xml_find_next(zone.root, o, "object")) {
    if (strcmp(xml_get_text(xml_find_child(o, "class"), ""), "zvk_mover") != 0) continue;
    nav_box b;
    if (!read_box(xml_find_child(o, "box"), &b)) {
      msg_set("%s: line %d: a mover takes a <box> of six numbers", path.c_str(), o->line);
      return false;
    }
    out->push_back(b);
  }
  return true;
}

// A missing element, or a missing field inside it, leaves the value the settings already hold.
bool read_agent(const xml_node* node, nav_agent_settings* a) {
  if (!node) return true;
  struct field {
    const char* name;
    float* value;
  } fields[] = {
      {"radius", &a->radius}, {"height", &a->height}, {"step", &a->step}, {"slope", &a->slope}, {"cell", &a->cell}};
  for (const field& f : fields) {
    const xml_node* c = xml_find_child(node, f.name);
    if (c && !tool_read_floats(xml_get_text(c, ""), f.value, 1)) {
      msg_set("line %d: <%s> takes one number", c->line, f.name);
      return false;
    }
  }
  // The negated comparison makes a NaN cell fail too; mesh_ground divides by the cell size.
  if (!(a->cell > 0.0f) || a->radius < 0.0f) {
    msg_set("line %d: an agent takes a positive <cell> and a radius of 0 or more", node->line);
    return false;
  }
  return true;
}

}  // namespace

bool nav_build_zone(const nav_zone_source& zone, const nav_build_settings& settings, std::vector<uint8_t>* out) {
  const terrain_desc& t = zone.terrain;
  const float extent_x = t.ground.spacing * float(t.ground.width - 1);
  const float extent_z = t.ground.spacing * float(t.ground.depth - 1);
  nav_section_desc d;
  d.zone = zone.name;
  // Looked up at the middle of the zone, since a corner also belongs to the zones next to it.
  d.zone_index = zone_cell_byte_at(t.origin + vector3{extent_x * 0.5f, 0.0f, extent_z * 0.5f});
  // With the rim box set, unshared edges become rim edges only on the zone's outline, not around
  // holes that dropped triangles leave inside it.
  d.rim_box = true;
  d.rim_min_x = t.origin.x;
  d.rim_min_z = t.origin.z;
  d.rim_max_x = t.origin.x + extent_x;
  d.rim_max_z = t.origin.z + extent_z;
  for (int k = 0; k < 2; ++k) {
    d.present[k] = true;
    d.meshes[k] = mesh_ground(zone, settings.kinds[k], extent_x, extent_z);
  }
  return nav_section_write(d, out);
}

bool nav_territory_read(const std::string& desc_file, nav_build_settings* settings, std::vector<nav_zone_source>* out) {
  xml_text desc;
  if (!desc.load(desc_file)) return false;
  if (strcmp(desc.root->name, "territory") != 0) {
    msg_set("%s: the root element must be <territory>", desc_file.c_str());
    return false;
  }
  // Vehicle defaults, set before the elements are read so that the description can override single
  // values. The foot settings keep what the caller passed in.
  settings->kinds[1] = {2.0f, 3.0f, 0.5f, 30.0f, 8.0f};
  for (int k = 0; k < 2; ++k)
    if (!read_agent(xml_find_child(desc.root, KIND_ELEMENTS[k]), &settings->kinds[k])) return false;
  for (const xml_node* z = xml_find_child(desc.root, "zone"); z; z = xml_find_next(desc.root, z, "zone")) {
    nav_zone_source s;
    s.name = xml_get_text(xml_find_child(z, "name"), "");
    const char* terrain = xml_get_text(xml_find_child(z, "terrain"), "");
    if (s.name.empty() || !*terrain) {
      msg_set("%s: line %d: a <zone> takes a <name> and a <terrain> description", desc_file.c_str(), z->line);
      return false;
    }
    std::string error;
    if (!terrain_description_read(tool_file_beside(desc_file, terrain), &s.terrain, &error)) {
      msg_set("%s: %s", terrain, error.c_str());
      return false;
    }
    const char* objects = xml_get_text(xml_find_child(z, "objects"), "");
    if (*objects && !read_movers(tool_file_beside(desc_file, objects), &s.obstacles)) return false;
    for (const char* kind : {"blocked", "crossable"}) {
      for (const xml_node* b = xml_find_child(z, kind); b; b = xml_find_next(z, b, kind)) {
        nav_box box;
        if (!read_box(b, &box)) {
          msg_set("%s: line %d: <%s> takes six numbers (two corners)", desc_file.c_str(), b->line, kind);
          return false;
        }
        (strcmp(kind, "blocked") == 0 ? s.blocked : s.crossable).push_back(box);
      }
    }
    out->push_back(std::move(s));
  }
  if (out->empty()) {
    msg_set("%s: a territory takes at least one <zone>", desc_file.c_str());
    return false;
  }
  return true;
}
