#pragma once
// The navigation meshes: the reader of a terrain's navigation section (every offset, count and
// index checked, then turned into native records), attaching a zone's meshes to the world and
// stitching their rims to the loaded neighbours, the cell handles and the cell helpers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/nav_mesh_records.h"

// The section inside the terrain file.
constexpr uint32_t NAV_SECTION_HEADER_SIZE = 40;
// One mesh block's header.
constexpr uint32_t NAV_MESH_HEADER_SIZE = 60;
constexpr uint32_t NAV_CELL_RECORD_SIZE = 32;
constexpr uint32_t NAV_RIM_RECORD_SIZE = 8;
constexpr uint32_t NAV_OFFSET_NONE = 0xffffffffu;

// A 64-bit cell handle: bits 0-14 the cell index, bit 15 the vehicle mesh, bits 16-47 the zone
// object's handle, bits 48-63 zero. All bits set is none.
using nav_handle = uint64_t;
constexpr nav_handle NAV_HANDLE_NONE = ~uint64_t{0};

// The filter of the rays navigation casts at the ground (the path request's ground test under a
// goal, the detours' overhead test above a cell): layer 28, system group 0.
constexpr uint32_t NAV_REQUEST_GROUND_FILTER = 28;

// The navigation section's words (offsets from the start of the terrain file).
struct nav_section_header {
  uint32_t size = 0;
  uint32_t mesh_offsets[NAV_MESH_KINDS] = {};
  uint32_t present[NAV_MESH_KINDS] = {};
  uint32_t code_offsets[NAV_MESH_KINDS] = {};
};

// Reads the section's header at `offset` of the file image; false with a reason when it does not
// fit or its size is below the header's.
bool nav_section_header_read(const uint8_t* image, size_t image_size, size_t offset, nav_section_header* out);

// Parses the mesh block at `mesh_offset` of the file image and its tree-code block at
// `code_offset` into native records: neighbours become pointers, navpoint chains start empty,
// search fields and rim links are cleared, the cells' vehicle flag follows `kind`, and an unsorted
// rim array is sorted (with a warning). Null, with a reason naming the terrain, the mesh and the
// failed check, when the block is damaged.
std::unique_ptr<nav_mesh> nav_mesh_parse(const uint8_t* image, size_t image_size, uint32_t mesh_offset,
                                         uint32_t code_offset, nav_mesh_kind kind, const char* terrain);

// Both meshes of the section at `offset` (a damaged mesh is refused and left null, with a warning);
// the section's byte size, 0 with a reason when the section's header is damaged.
uint32_t nav_section_read(const uint8_t* image, size_t image_size, size_t offset, const char* terrain,
                          std::unique_ptr<nav_mesh> out[NAV_MESH_KINDS]);

// The rim order: -1, 0 or 1 comparing key edge K (of its mesh) with element E, K's end against
// E's start and K's start against E's end (x, z, y), two coordinates within 0.05 being equal. 0
// when the edges run along each other in opposite directions.
int nav_border_edge_compare(const nav_mesh& key_mesh, const nav_border_edge& key, const nav_mesh& mesh,
                            const nav_border_edge& element);
// The order of the rim array: by start vertex, then end vertex (x, z, y), within 0.05.
int nav_border_edge_order(const nav_mesh& mesh, const nav_border_edge& a, const nav_border_edge& b);
// The exact key the rim arrays are sorted by: the start vertex's x, z, y, then the end vertex's.
std::array<float, 6> nav_rim_sort_key(const vector3& start, const vector3& end);

// Joins the zone to the loaded zones; with both meshes and their shapes, makes the two mesh bodies
// and stitches the rims to the loaded zones. False with a reason when the table of loaded zones is
// full.
bool nav_zone_attach(nav_zone* zone);
// Unstitches the zone, releases its mesh bodies, lets the detour groups drop its cells (a zone
// with a foot mesh) and leaves the loaded zones.
void nav_zone_detach(nav_zone* zone);
// The detour groups' call for a detaching zone, installed when their tables are set up.
using nav_zone_detours_unload_fn = void (*)(const nav_zone* zone);
void nav_zone_detours_unload_install(nav_zone_detours_unload_fn unload);
void nav_zone_stitch(nav_zone* zone);
// Links each rim edge of the zone's mesh of that kind to the first loaded zone (in list order,
// inside its box) holding a matching edge, and welds the shared vertices to that zone's.
void nav_mesh_stitch(nav_zone* zone, const vector3 (*boxes)[2], nav_mesh_kind kind);
void nav_zone_unstitch(nav_zone* zone);
// Clears every rim link of the mesh that points to the zone object.
void nav_mesh_unlink_zone(nav_mesh* mesh, object_handle zone);

// Null for none, a zone that is not loaded, a missing mesh or an index past its cells.
nav_cell* nav_cell_from_handle(nav_handle handle);
// None for a null cell or a cell no loaded zone owns.
nav_handle nav_cell_to_handle(const nav_cell* cell);
// 1 when the cell lies in the zone's foot mesh, 2 in its vehicle mesh, else 0; the index when asked.
int nav_zone_cell_index(const nav_zone* zone, const nav_cell* cell, int* out_index);
// The mesh holding the cell, or null.
const nav_mesh* nav_cell_mesh(const nav_cell* cell, const nav_zone* zone);
// Vertex 0, 1 or 2 of the cell, from the zone given or else the zone of the cell's zone index;
// null when neither holds the cell's mesh.
const vector3* nav_cell_vertex(const nav_cell* cell, int vertex, const nav_zone* zone);
// Opens the blocked and closed cells of both kinds inside the box (up to 256 of each kind).
void nav_enable_cells_in_box(const vector3& position, const matrix33& orientation, const vector3& local_min,
                             const vector3& local_max);

// The zone's meshes from its terrain: builds the shape of each mesh with cells, then attaches.
bool nav_zone_meshes_attach(nav_zone* zone, nav_mesh* foot, nav_mesh* vehicle);
// Detaches, releases the shapes and clears the zone's mesh fields.
void nav_zone_meshes_detach(nav_zone* zone);

// The terrain loader's hook: the parsed mesh (owned by the caller) or null, with a warning.
nav_mesh* nav_mesh_prepare(const uint8_t* image, size_t image_size, uint32_t mesh_offset, uint32_t code_offset,
                           int kind, const char* terrain);
