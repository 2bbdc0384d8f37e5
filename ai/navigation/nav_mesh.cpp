/*
 * Reads navigation meshes out of a file image, ties them to zones and joins neighbouring zones
 * along their rims. Parsing checks the arrays and indices and turns stored offsets into direct
 * cell pointers, so a mesh's cell array must not be resized afterwards. Attaching registers the
 * zone, then creates bodies and stitches when both meshes exist; stitching finds partners by
 * binary search and so needs sorted rims. Detaching first cuts the links other zones hold into
 * this one. Outside code names cells by handles, which stop resolving once the zone is gone.
 */
#include "ai/navigation/nav_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "base/byte_stream.h"
#include "base/message.h"
#include "physics/navmesh_shape.h"
#include "physics/queries.h"
#include "world/nav_zones.h"

namespace {

// Stays null until another part installs it, and detaching then skips that step.
nav_zone_detours_unload_fn g_detours_unload = nullptr;

constexpr const char* KIND_NAMES[NAV_MESH_KINDS] = {"foot", "vehicle"};
constexpr uint32_t CODE_MAGIC = 0x50504F4Du;  // "MOPP"
constexpr uint32_t CODE_MIN_VERSION = 300;
// Added on each side of a mesh's bounds for the coarse test in stitching; the real match is made
// by comparing edge ends within the rim tolerance.
constexpr float STITCH_BOX_GROWTH = 2.5f;
constexpr int ENABLE_CELLS_MAX = 256;

float load_f32(const uint8_t* p) {
  // The bits are read as a little-endian integer and copied over, so the source needs no alignment
  // and no pointer of the wrong type is read through.
  uint32_t bits = load_le32(p);
  float f;
  static_assert(sizeof f == sizeof bits);
  __builtin_memcpy(&f, &bits, sizeof f);
  return f;
}

vector3 load_vector(const uint8_t* p) { return {load_f32(p), load_f32(p + 4), load_f32(p + 8)}; }

bool finite(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The reason a mesh is refused, naming the terrain, the mesh and the check.
bool refuse(const char* terrain, nav_mesh_kind kind, const char* check) {
  // The text stays in the thread's message buffer, where nav_section_read and nav_mesh_prepare
  // pick it up for their warnings. Returning false lets a check refuse and leave in one statement.
  msg_set("navigation: %s: %s mesh refused: %s", terrain ? terrain : "terrain", KIND_NAMES[kind], check);
  return false;
}

// The bytes [offset, offset + count) lie inside [0, limit).
bool inside(uint64_t offset, uint64_t count, uint64_t limit) { return offset <= limit && count <= limit - offset; }

// The vertex, cell and rim offsets count from `data`; the tree-code offset counts from the start
// of the image and does not go through this view.
struct block_view {
  const uint8_t* data;  // the mesh block's first byte
  uint64_t size;        // bytes from it to the end of the image
};

// The number of vertices the vertex array can hold: up to the next array after it, or the image end.
uint64_t vertex_room(const block_view& b, uint32_t vertices, uint32_t cells, uint32_t rim) {
  // The file gives no vertex count, so the room is worked out from the layout. Vertices at 100,
  // cells at 1300 and a rim at 5000 leave (1300 - 100) / 12 = 100 vertices. Arrays placed before
  // the vertices do not limit them. The caller must have checked that `vertices` is below the
  // size, or the subtraction would wrap.
  uint64_t end = b.size;
  for (uint32_t next : {cells, rim})
    if (next != NAV_OFFSET_NONE && next > vertices) end = std::min<uint64_t>(end, next);
  return std::min<uint64_t>((end - vertices) / 12, NAV_MESH_MAX_VERTICES);
}

bool read_cells(const block_view& b, uint32_t offset, uint32_t count, nav_mesh_kind kind, const char* terrain,
                nav_mesh* mesh) {
  // Sized once, before linking, because the neighbour pointers below point into this array and
  // growing it would leave them dangling.
  mesh->cells.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = b.data + offset + uint64_t{i} * NAV_CELL_RECORD_SIZE;
    nav_cell& c = mesh->cells[i];
    for (int e = 0; e < 3; ++e) {
      uint32_t n = load_le32(p + 4 * e);
      if (n == NAV_OFFSET_NONE) continue;
      // A neighbour is stored as a byte offset from the mesh block. It must not lie before the
      // array, which also keeps the unsigned subtraction from wrapping, and must fall on a
      // record's start. The array's offset plus three record sizes becomes &cells[3].
      if (n < offset || (n - offset) % NAV_CELL_RECORD_SIZE != 0 || (n - offset) / NAV_CELL_RECORD_SIZE >= count)
        return refuse(terrain, kind, "a neighbour offset names no cell of the cell array");
      c.neighbours[e] = &mesh->cells[(n - offset) / NAV_CELL_RECORD_SIZE];
    }
    // The navpoint and the detour link are run-time state, so they start empty and are not taken
    // from the record.
    c.navpoint = -1;
    for (int v = 0; v < 3; ++v) {
      c.vertices[v] = load_le16(p + 20 + 2 * v);
      // Checked once here, so later code indexes the vertices without testing again. The vertex
      // array must already have its size.
      if (c.vertices[v] >= mesh->vertices.size()) return refuse(terrain, kind, "a vertex index past the vertices");
    }
    c.detour_link = NAV_DETOUR_LINK_NONE;
    c.zone_index = p[30];
    // The vehicle flag follows the kind being loaded and not the file's bit, because nav_cell_mesh
    // uses the flag to choose which mesh to look in.
    c.flags = static_cast<uint8_t>((p[31] & ~NAV_CELL_VEHICLE_MESH) | (kind ? NAV_CELL_VEHICLE_MESH : 0));
  }
  return true;
}

bool read_rim(const block_view& b, uint32_t offset, uint32_t count, nav_mesh_kind kind, const char* terrain,
              nav_mesh* mesh) {
  mesh->rim.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = b.data + offset + uint64_t{i} * NAV_RIM_RECORD_SIZE;
    nav_border_edge& r = mesh->rim[i];
    // Unlike a neighbour, the cell is stored here as an index, so the cells must be read before
    // the rim.
    r.cell = load_le16(p);
    r.edge = p[2];
    r.linked = OBJECT_HANDLE_NONE;
    if (r.cell >= mesh->cells.size() || r.edge > 2) return refuse(terrain, kind, "a rim edge names no cell edge");
  }
  return true;
}

// The tree-code block: "MOPP", version 300 or later, a code that fits the image.
bool read_code(const uint8_t* image, size_t image_size, uint32_t offset, nav_mesh_kind kind, const char* terrain,
               nav_mesh* mesh) {
  if (!inside(offset, 28, image_size)) return refuse(terrain, kind, "the tree-code block lies past the file");
  const uint8_t* p = image + offset;
  uint32_t version = load_le32(p + 4);
  uint32_t size = load_le32(p + 24);
  // The block's header takes 28 bytes at version 300 and 32 at later ones. Version 301 with a size
  // of 1000 copies 1032 bytes, header included.
  uint64_t start = version == CODE_MIN_VERSION ? 28 : 32;
  if (load_le32(p) != CODE_MAGIC || version < CODE_MIN_VERSION || size == 0 ||
      !inside(offset, start + uint64_t{size}, image_size))
    return refuse(terrain, kind, "the tree-code block is damaged");
  mesh->mopp.assign(p, p + start + size);
  return true;
}

// Edge e runs from corner e to corner (e + 1) % 3, so edge 2 goes from corner 2 back to corner 0.
const vector3& edge_start(const nav_mesh& m, const nav_border_edge& r) {
  return m.vertices[m.cells[r.cell].vertices[r.edge]];
}
const vector3& edge_end(const nav_mesh& m, const nav_border_edge& r) {
  return m.vertices[m.cells[r.cell].vertices[(r.edge + 1) % 3]];
}

// A rim array out of order is sorted (exactly, so the order is total), with a warning.
void rim_sort(nav_mesh* mesh, const char* terrain) {
  // Compares neighbours within the tolerance, so edges that are equal that closely pass in either
  // order.
  bool sorted = true;
  for (size_t i = 1; i < mesh->rim.size() && sorted; ++i)
    sorted = nav_border_edge_order(*mesh, mesh->rim[i - 1], mesh->rim[i]) <= 0;
  if (sorted) return;
  debug_printf("*** Warning: navigation: %s: the %s mesh's rim edges are out of order; sorted ***\n",
               terrain ? terrain : "terrain", KIND_NAMES[mesh->kind]);
  // Sorting needs exact keys: with a tolerance, a can equal b and b equal c while a is still less
  // than c, and std::stable_sort requires a consistent order.
  auto key = [mesh](const nav_border_edge& r) { return nav_rim_sort_key(edge_start(*mesh, r), edge_end(*mesh, r)); };
  std::stable_sort(mesh->rim.begin(), mesh->rim.end(),
                   [&key](const nav_border_edge& a, const nav_border_edge& b) { return key(a) < key(b); });
}

// -1, 0 or 1 over the coordinates in x, z, y order, within the rim tolerance.
int compare_points(const vector3& a, const vector3& b) {
  // A difference within the tolerance passes the decision to the next coordinate, so z decides
  // only when x agrees, and y only when both do.
  for (float d : {a.x - b.x, a.z - b.z, a.y - b.y}) {
    if (d < -NAV_RIM_TOLERANCE) return -1;
    if (d > NAV_RIM_TOLERANCE) return 1;
  }
  return 0;
}

bool in_box(const vector3& p, const vector3 (&box)[2]) {
  return p.x >= box[0].x && p.x <= box[1].x && p.y >= box[0].y && p.y <= box[1].y && p.z >= box[0].z && p.z <= box[1].z;
}

// The element of the sorted rim array matching the key, or null.
nav_border_edge* rim_find(const nav_mesh& key_mesh, const nav_border_edge& key, nav_mesh& mesh) {
  // Searches the half-open range [low, high). It relies on the rim being in the order that
  // rim_sort establishes; otherwise partners would be missed.
  size_t low = 0, high = mesh.rim.size();
  while (low < high) {
    size_t mid = low + (high - low) / 2;
    int c = nav_border_edge_compare(key_mesh, key, mesh, mesh.rim[mid]);
    if (c == 0) return &mesh.rim[mid];
    if (c < 0)
      high = mid;
    else
      low = mid + 1;
  }
  return nullptr;
}

}  // namespace

bool nav_section_header_read(const uint8_t* image, size_t image_size, size_t offset, nav_section_header* out) {
  if (!image || !inside(offset, NAV_SECTION_HEADER_SIZE, image_size)) {
    msg_set("navigation section: the header lies past the file");
    return false;
  }
  const uint8_t* p = image + offset;
  nav_section_header h;
  h.size = load_le32(p + 4);
  for (int k = 0; k < NAV_MESH_KINDS; ++k) {
    // Each kind takes 16 bytes: the foot fields are read at 8, 12 and 16, the vehicle fields at
    // 24, 28 and 32.
    h.mesh_offsets[k] = load_le32(p + 8 + 16 * k);
    h.present[k] = load_le32(p + 12 + 16 * k);
    h.code_offsets[k] = load_le32(p + 16 + 16 * k);
  }
  // Requiring at least the header's own size keeps the size above zero, so nav_section_read can
  // return 0 for failure alone. `out` is written only after this check.
  if (h.size < NAV_SECTION_HEADER_SIZE || !inside(offset, h.size, image_size)) {
    msg_set("navigation section: a size of %u bytes does not fit", h.size);
    return false;
  }
  *out = h;
  return true;
}

// The order of the steps matters: vertices come before cells, which check their indices against
// them, and cells before the rim, which names them. A mesh without cells is accepted if its rim is
// empty too, but it still needs a valid tree-code block. On failure the result is null and the
// reason is in the message buffer.
std::unique_ptr<nav_mesh> nav_mesh_parse(const uint8_t* image, size_t image_size, uint32_t mesh_offset,
                                         uint32_t code_offset, nav_mesh_kind kind, const char* terrain) {
  if (!image || !inside(mesh_offset, NAV_MESH_HEADER_SIZE, image_size)) {
    refuse(terrain, kind, "the mesh header lies past the file");
    return nullptr;
  }
  const block_view b{image + mesh_offset, image_size - mesh_offset};
  const uint32_t vertices = load_le32(b.data + 12);
  const uint32_t cell_count = load_le16(b.data + 16);
  const uint32_t cells = load_le32(b.data + 20);
  const uint32_t rim_count = load_le16(b.data + 28);
  const uint32_t rim = load_le32(b.data + 32);
  auto mesh = std::make_unique<nav_mesh>();
  mesh->kind = kind;
  mesh->bounds_min = load_vector(b.data + 36);
  mesh->bounds_max = load_vector(b.data + 48);
  if (!finite(mesh->bounds_min) || !finite(mesh->bounds_max)) {
    refuse(terrain, kind, "the bounds are not finite");
    return nullptr;
  }
  if (cell_count > uint32_t{NAV_MESH_MAX_CELLS}) {
    refuse(terrain, kind, "more than 32768 cells");
    return nullptr;
  }
  if (cell_count && (cells == NAV_OFFSET_NONE || !inside(cells, uint64_t{cell_count} * NAV_CELL_RECORD_SIZE, b.size))) {
    refuse(terrain, kind, "the cell array lies past the file");
    return nullptr;
  }
  if (cell_count && (vertices == NAV_OFFSET_NONE || vertices >= b.size)) {
    refuse(terrain, kind, "the vertex array lies past the file");
    return nullptr;
  }
  if (rim_count && (rim == NAV_OFFSET_NONE || !inside(rim, uint64_t{rim_count} * NAV_RIM_RECORD_SIZE, b.size))) {
    refuse(terrain, kind, "the rim edge array lies past the file");
    return nullptr;
  }
  if (cell_count) {
    mesh->vertices.resize(vertex_room(b, vertices, cells, rim));
    for (size_t i = 0; i < mesh->vertices.size(); ++i) mesh->vertices[i] = load_vector(b.data + vertices + 12 * i);
  }
  if (!read_cells(b, cells, cell_count, kind, terrain, mesh.get())) return nullptr;
  // Only the vertices that cells use must be coordinates.
  for (const nav_cell& c : mesh->cells)
    for (uint16_t v : c.vertices)
      if (!finite(mesh->vertices[v])) {
        refuse(terrain, kind, "a vertex is not finite");
        return nullptr;
      }
  if (!read_rim(b, rim, rim_count, kind, terrain, mesh.get())) return nullptr;
  if (!read_code(image, image_size, code_offset, kind, terrain, mesh.get())) return nullptr;
  // Comes last, because the sort reads positions through the rim, the cells and the vertices.
  rim_sort(mesh.get(), terrain);
  return mesh;
}

// Returns the section's size, so the caller can step past it even if a mesh was refused; that
// mesh's slot is then null and a warning is printed. With a bad header the result is 0 and the
// slots are left as they were.
uint32_t nav_section_read(const uint8_t* image, size_t image_size, size_t offset, const char* terrain,
                          std::unique_ptr<nav_mesh> out[NAV_MESH_KINDS]) {
  nav_section_header h;
  if (!nav_section_header_read(image, image_size, offset, &h)) return 0;
  for (int k = 0; k < NAV_MESH_KINDS; ++k) {
    out[k].reset();
    if (!h.present[k]) continue;
    out[k] = nav_mesh_parse(image, image_size, h.mesh_offsets[k], h.code_offsets[k], nav_mesh_kind(k), terrain);
    if (!out[k]) debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  }
  return h.size;
}

nav_mesh* nav_mesh_prepare(const uint8_t* image, size_t image_size, uint32_t mesh_offset, uint32_t code_offset,
                           int kind, const char* terrain) {
  if (kind != NAV_MESH_FOOT && kind != NAV_MESH_VEHICLE) return nullptr;
  std::unique_ptr<nav_mesh> mesh =
      nav_mesh_parse(image, image_size, mesh_offset, code_offset, nav_mesh_kind(kind), terrain);
  if (!mesh) debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  // Ownership passes to the caller as a plain pointer.
  return mesh.release();
}

// ---- rim order ----

int nav_border_edge_compare(const nav_mesh& key_mesh, const nav_border_edge& key, const nav_mesh& mesh,
                            const nav_border_edge& element) {
  // Triangles wound the same way run along a shared edge in opposite directions, so the key's end
  // is matched with the element's start: a key from A to B finds an element from B to A. The
  // element's start is compared first, as in the rim's own order, which the binary search needs.
  int c = compare_points(edge_end(key_mesh, key), edge_start(mesh, element));
  return c ? c : compare_points(edge_start(key_mesh, key), edge_end(mesh, element));
}

// Uses the same x, z, y order as compare_points, so the exact sort agrees with the tolerant
// comparison wherever coordinates differ by more than the tolerance.
std::array<float, 6> nav_rim_sort_key(const vector3& start, const vector3& end) {
  return {start.x, start.z, start.y, end.x, end.z, end.y};
}

int nav_border_edge_order(const nav_mesh& mesh, const nav_border_edge& a, const nav_border_edge& b) {
  int c = compare_points(edge_start(mesh, a), edge_start(mesh, b));
  return c ? c : compare_points(edge_end(mesh, a), edge_end(mesh, b));
}

// ---- attach, detach, stitching ----

bool nav_zone_attach(nav_zone* zone) {
  if (!zone || !nav_zones_add(zone)) return false;
  // A zone with only one of the two meshes still counts as attached, but gets no bodies and is not
  // stitched.
  if (!zone->meshes[NAV_MESH_FOOT] || !zone->meshes[NAV_MESH_VEHICLE]) return true;
  for (int k = 0; k < NAV_MESH_KINDS; ++k)
    if (zone->bodies[k] == BODY_NONE)
      zone->bodies[k] = nav_mesh_body_create(zone->shapes[k], zone->owner, nav_mesh_kind(k));
  nav_zone_stitch(zone);
  return true;
}

void nav_zone_detours_unload_install(nav_zone_detours_unload_fn unload) { g_detours_unload = unload; }

void nav_zone_detach(nav_zone* zone) {
  if (!zone) return;
  // Done first, so that no other zone's cell keeps a neighbour pointer into meshes that may go
  // away after the detach.
  nav_zone_unstitch(zone);
  for (body_handle& body : zone->bodies) {
    if (body != BODY_NONE) nav_mesh_body_release(body);
    body = BODY_NONE;
  }
  // The detour groups lose the zone's cells; groups left without any are freed.
  if (zone->meshes[NAV_MESH_FOOT] && g_detours_unload) g_detours_unload(zone);
  nav_zones_remove(zone);
}

void nav_zone_stitch(nav_zone* zone) {
  if (!zone) return;
  for (int k = 0; k < NAV_MESH_KINDS; ++k) {
    // Parallel to the zone list: boxes[i] belongs to nav_zones_at(i). A zone without this kind of
    // mesh keeps a zero box, which nav_mesh_stitch does not read. Bounds of 0 to 100 become -2.5
    // to 102.5.
    vector3 boxes[NAV_ZONES_MAX][2] = {};
    const vector3 grow{STITCH_BOX_GROWTH, STITCH_BOX_GROWTH, STITCH_BOX_GROWTH};
    for (int i = 0; i < nav_zones_count(); ++i) {
      const nav_mesh* m = nav_zones_at(i)->meshes[k];
      if (!m) continue;
      boxes[i][0] = m->bounds_min - grow;
      boxes[i][1] = m->bounds_max + grow;
    }
    nav_mesh_stitch(zone, boxes, nav_mesh_kind(k));
  }
}

void nav_mesh_stitch(nav_zone* zone, const vector3 (*boxes)[2], nav_mesh_kind kind) {
  nav_mesh* mesh = zone ? zone->meshes[kind] : nullptr;
  if (!mesh) return;
  bool welded = false;
  for (nav_border_edge& r : mesh->rim) {
    nav_cell& c = mesh->cells[r.cell];
    const vector3 a = edge_start(*mesh, r);
    const vector3 b = edge_end(*mesh, r);
    for (int i = 0; i < nav_zones_count(); ++i) {
      nav_zone* other = nav_zones_at(i);
      nav_mesh* m2 = other->meshes[kind];
      // The box test is a cheap rejection that spares the search in distant zones; both ends of
      // the edge must lie inside.
      if (other == zone || !m2 || !in_box(a, boxes[i]) || !in_box(b, boxes[i])) continue;
      nav_border_edge* e = rim_find(*mesh, r, *m2);
      if (!e) continue;
      nav_cell& c2 = m2->cells[e->cell];
      // The link is made in both directions, and each side records the other zone's handle so that
      // unstitching can find it again.
      c.neighbours[r.edge] = &c2;
      c2.neighbours[e->edge] = &c;
      r.linked = other->handle;
      e->linked = zone->handle;
      // The edges run in opposite directions, so this edge's end takes the partner's start, and
      // the next line does the reverse. Only the zone being stitched moves; the partner's vertices
      // stay put, which keeps its joins with other zones intact.
      mesh->vertices[c.vertices[(r.edge + 1) % 3]] = m2->vertices[c2.vertices[e->edge]];
      mesh->vertices[c.vertices[r.edge]] = m2->vertices[c2.vertices[(e->edge + 1) % 3]];
      welded = true;
      // An edge joins at most one zone, the first match in the zone list's order.
      break;
    }
  }
  // The welded vertices may move the planes of every cell that shares them.
  if (welded)
    for (nav_cell& c : mesh->cells) c.plane_state = NAV_PLANE_UNKNOWN;
}

void nav_mesh_unlink_zone(nav_mesh* mesh, object_handle zone) {
  if (!mesh) return;
  for (nav_border_edge& r : mesh->rim) {
    // Leaves links to other zones alone.
    if (r.linked != zone) continue;
    mesh->cells[r.cell].neighbours[r.edge] = nullptr;
    r.linked = OBJECT_HANDLE_NONE;
  }
}

void nav_zone_unstitch(nav_zone* zone) {
  if (!zone) return;
  for (int i = 0; i < nav_zones_count(); ++i) {
    nav_zone* other = nav_zones_at(i);
    if (other == zone) continue;
    // The other zones drop just the links recorded under this zone's handle; the loop below clears
    // the neighbours along this zone's own rim, whichever zone they belong to.
    for (nav_mesh* m : other->meshes) nav_mesh_unlink_zone(m, zone->handle);
  }
  for (nav_mesh* m : zone->meshes) {
    if (!m) continue;
    for (nav_border_edge& r : m->rim) {
      // A reference to the pointer, so that clearing it below changes the cell itself.
      nav_cell*& n = m->cells[r.cell].neighbours[r.edge];
      if (!n) continue;
      n = nullptr;
      r.linked = OBJECT_HANDLE_NONE;
    }
  }
}

// ---- handles ----

nav_cell* nav_cell_from_handle(nav_handle handle) {
  if (handle == NAV_HANDLE_NONE) return nullptr;
  // The zone's object handle sits above the low 16 bits, which hold the vehicle bit and the cell
  // index. Zone 5, foot mesh, cell 7 is 5 * 65536 + 7 = 327687.
  const auto owner = static_cast<object_handle>(handle >> 16);
  nav_zone* zone = nav_zones_find(owner);
  if (!zone) return nullptr;
  nav_mesh* mesh = zone->meshes[handle & NAV_HANDLE_VEHICLE_BIT ? NAV_MESH_VEHICLE : NAV_MESH_FOOT];
  const uint32_t index = handle & NAV_HANDLE_CELL_MASK;
  // The index is tested against the mesh loaded now, since a handle may have been made earlier.
  if (!mesh || index >= mesh->cells.size()) return nullptr;
  return &mesh->cells[index];
}

// Returns the kind plus one, 1 for foot and 2 for vehicle, so that 0 can mean the cell is not in
// this zone.
int nav_zone_cell_index(const nav_zone* zone, const nav_cell* cell, int* out_index) {
  if (!zone || !cell) return 0;
  for (int k = 0; k < NAV_MESH_KINDS; ++k) {
    const nav_mesh* m = zone->meshes[k];
    if (!m || m->cells.empty()) continue;
    const nav_cell* first = m->cells.data();
    const nav_cell* last = first + m->cells.size();
    // std::less gives a total order even for pointers into different arrays, where a plain <
    // promises none.
    if (std::less<const nav_cell*>()(cell, first) || !std::less<const nav_cell*>()(cell, last)) continue;
    if (out_index) *out_index = static_cast<int>(cell - first);
    return k + 1;
  }
  return 0;
}

nav_handle nav_cell_to_handle(const nav_cell* cell) {
  if (!cell) return NAV_HANDLE_NONE;
  int index = 0;
  // Tries the zone index kept in the cell first and confirms it by address; the loop below
  // searches the zone list when that fails.
  const nav_zone* zone = nav_zones_find_index(cell->zone_index);
  int which = nav_zone_cell_index(zone, cell, &index);
  for (int i = 0; !which && i < nav_zones_count(); ++i) {
    zone = nav_zones_at(i);
    if (zone->meshes[NAV_MESH_FOOT]) which = nav_zone_cell_index(zone, cell, &index);
  }
  if (!which) return NAV_HANDLE_NONE;
  // Widened to 64 bits before the shift, so the upper bits of the zone's handle are not lost.
  return uint64_t{zone->handle} << 16 | (which == 2 ? NAV_HANDLE_VEHICLE_BIT : 0) | uint32_t(index);
}

const nav_mesh* nav_cell_mesh(const nav_cell* cell, const nav_zone* zone) {
  if (!cell) return nullptr;
  const int kind = cell->flags & NAV_CELL_VEHICLE_MESH ? NAV_MESH_VEHICLE : NAV_MESH_FOOT;
  // The caller's zone is a hint tried first, then the one the cell records. Either counts only if
  // the cell lies in its mesh of the flagged kind.
  const nav_zone* candidates[2] = {zone, nav_zones_find_index(cell->zone_index)};
  for (const nav_zone* z : candidates) {
    if (!z) continue;
    int index = 0;
    if (nav_zone_cell_index(z, cell, &index) == kind + 1) return z->meshes[kind];
  }
  return nullptr;
}

const vector3* nav_cell_vertex(const nav_cell* cell, int vertex, const nav_zone* zone) {
  const nav_mesh* mesh = nav_cell_mesh(cell, zone);
  if (!mesh || vertex < 0 || vertex > 2) return nullptr;
  // Points into the mesh's own array, so it lasts as long as the mesh does, and stitching may
  // change the value behind it.
  return &mesh->vertices[cell->vertices[vertex]];
}

void nav_enable_cells_in_box(const vector3& position, const matrix33& orientation, const vector3& local_min,
                             const vector3& local_max) {
  for (nav_mesh_kind kind : {NAV_MESH_VEHICLE, NAV_MESH_FOOT}) {
    nav_cell* cells[ENABLE_CELLS_MAX];
    int n = nav_cells_query_box(position, orientation, local_min, local_max, cells, ENABLE_CELLS_MAX, kind, nullptr);
    // Clears the closed and blocked marks together and keeps the other bits, among them the
    // vehicle flag that handles and mesh look-ups depend on.
    for (int i = 0; i < n; ++i) cells[i]->flags &= static_cast<uint8_t>(~(NAV_CELL_CLOSED | NAV_CELL_BLOCKED));
  }
}

// ---- the zone's meshes ----

bool nav_zone_meshes_attach(nav_zone* zone, nav_mesh* foot, nav_mesh* vehicle) {
  if (!zone) return false;
  nav_mesh* meshes[NAV_MESH_KINDS] = {foot, vehicle};
  for (int k = 0; k < NAV_MESH_KINDS; ++k) {
    zone->meshes[k] = nullptr;
    zone->shapes[k] = -1;
    zone->bodies[k] = BODY_NONE;
    // An empty mesh is treated like a missing one: its slot stays null, so the zone gets neither
    // bodies nor stitching.
    if (!meshes[k] || meshes[k]->cells.empty()) continue;
    zone->meshes[k] = meshes[k];
    zone->shapes[k] = nav_mesh_shape_create(meshes[k]);
    if (zone->shapes[k] < 0) debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  }
  return nav_zone_attach(zone);
}

// nav_zone_detach has to run first: it needs the mesh pointers to cut the links and it releases
// the bodies made from the shapes released below. The meshes themselves are not deleted here, so
// whoever owns them must still free them.
void nav_zone_meshes_detach(nav_zone* zone) {
  if (!zone) return;
  nav_zone_detach(zone);
  for (int k = 0; k < NAV_MESH_KINDS; ++k) {
    nav_mesh_shape_release(zone->shapes[k]);
    zone->shapes[k] = -1;
    zone->meshes[k] = nullptr;
  }
}
