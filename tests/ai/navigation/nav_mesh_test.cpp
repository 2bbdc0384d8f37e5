/*
 * Writes small flat grids as navigation sections, parses them back into a foot and a vehicle mesh,
 * and attaches them as zones to see how neighbouring rims get linked, welded and unlinked. Handles
 * are turned into cells and back while a zone is attached and again after it is detached. The
 * later tests skip the zones: they alter single fields of a good section by byte offset, read it
 * again, and compare the resulting meshes and the warnings caught by a debug sink with what the
 * reader should accept, repair or refuse.
 */
#include "ai/navigation/nav_mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/message.h"
#include "tests/ai/nav_grid.h"
#include "world/nav_zones.h"

namespace {

// A zone made by the writer and parsed back, attached without shapes (so without bodies).
struct test_zone {
  // Owns the parsed meshes; the zone below gets only raw pointers to them.
  std::unique_ptr<nav_mesh> meshes[NAV_MESH_KINDS];
  nav_zone zone;
  test_zone(object_handle handle, uint8_t index, const nav_grid& grid) {
    // The index goes into the section's cells as well as into the zone, because a cell is first
    // matched to its zone by that number.
    std::vector<uint8_t> section = nav_grid_section(grid, index);
    // The reader returns the bytes it consumed, so equality means the whole section was taken.
    // EXPECT is used because gtest's ASSERT macros return from the function and cannot stand in a
    // constructor.
    EXPECT_EQ(nav_section_read(section.data(), section.size(), 0, "test", meshes), section.size());
    zone.handle = handle;
    zone.zone_index = index;
    for (int k = 0; k < NAV_MESH_KINDS; ++k) zone.meshes[k] = meshes[k].get();
  }
  nav_mesh& foot() { return *meshes[NAV_MESH_FOOT]; }
};

class nav_mesh_test : public ::testing::Test {
 protected:
  void TearDown() override { nav_zones_clear(); }
};

// The rim edges of the mesh lying on the line x = `x` (or z = `z`), with how many are linked.
struct rim_count {
  int edges = 0, linked = 0;
};
// Pass -1 for the coordinate that is not wanted: the grids start at 0, so no rim edge lies there.
// The comparison is exact, which works because the borders lie at whole numbers such as 10.
rim_count rim_on(const nav_mesh& m, float x, float z, object_handle linked_to) {
  rim_count c;
  for (const nav_border_edge& r : m.rim) {
    const nav_cell& cell = m.cells[r.cell];
    const vector3& a = m.vertices[cell.vertices[r.edge]];
    // Edge i of a cell runs from its vertex i to the next one, with edge 2 closing back to vertex
    // 0.
    const vector3& b = m.vertices[cell.vertices[(r.edge + 1) % 3]];
    bool on = (a.x == x && b.x == x) || (a.z == z && b.z == z);
    if (!on) continue;
    ++c.edges;
    // An edge counts as linked only when the zone handle and the neighbour pointer agree; either
    // one alone would be a half-made link.
    if (r.linked == linked_to && cell.neighbours[r.edge]) ++c.linked;
  }
  return c;
}

TEST_F(nav_mesh_test, stitching_links_both_sides_and_welds_within_the_tolerance) {
  struct row {
    float lift;  // the second zone's height
    bool linked;
  };
  // The two heights sit on either side of the welding tolerance: 0.05 still links, 0.051 does not.
  for (const row& r : {row{0.05f, true}, row{0.051f, false}}) {
    SCOPED_TRACE(r.lift);
    // A side of 10 with a step of 2.5 has 4 rim edges, the count expected on both sides of the
    // border.
    test_zone a(0x01ff0001, 1, {0, 0, 10, 10, 2.5f, 0.0f});
    test_zone b(0x02ff0002, 2, {10, 0, 20, 10, 2.5f, r.lift});
    // A is attached first, so its vertices are the ones that must survive when B is welded to it.
    ASSERT_TRUE(nav_zone_attach(&a.zone));
    // Alone, the rim is unlinked.
    EXPECT_EQ(rim_on(a.foot(), 10, -1, OBJECT_HANDLE_NONE).linked, 0);
    ASSERT_TRUE(nav_zone_attach(&b.zone));
    rim_count on_a = rim_on(a.foot(), 10, -1, b.zone.handle);
    rim_count on_b = rim_on(b.foot(), 10, -1, a.zone.handle);
    EXPECT_EQ(on_a.edges, 4);
    EXPECT_EQ(on_b.edges, 4);
    EXPECT_EQ(on_a.linked, r.linked ? 4 : 0);
    EXPECT_EQ(on_b.linked, r.linked ? 4 : 0);
    if (r.linked) {
      for (const nav_border_edge& e : a.foot().rim) {
        nav_cell& c = a.foot().cells[e.cell];
        nav_cell* n = c.neighbours[e.edge];
        // Edges on A's other three sides face no zone and have no neighbour.
        if (!n) continue;
        // The partner links back, and the shared end points are bit-identical, A's values kept.
        int back = 0;
        // Adds up the matches, so a missing link back and a doubled one both fail.
        for (int i = 0; i < 3; ++i) back += n->neighbours[i] == &c;
        EXPECT_EQ(back, 1);
        const vector3* a0 = nav_cell_vertex(&c, e.edge, &a.zone);
        const vector3* a1 = nav_cell_vertex(&c, (e.edge + 1) % 3, &a.zone);
        int shared = 0;
        for (int i = 0; i < 3; ++i) {
          const vector3* v = nav_cell_vertex(n, i, &b.zone);
          // Compares bytes and not float values: the end points must be identical, not merely
          // within the tolerance.
          shared += std::memcmp(v, a0, sizeof *v) == 0 || std::memcmp(v, a1, sizeof *v) == 0;
        }
        EXPECT_EQ(shared, 2);
        // In the linked row B lies at 0.05, so a height of 0 shows that B's vertices moved and A's
        // did not.
        EXPECT_EQ(a0->y, 0.0f);
      }
    }
    // The vehicle meshes stitch the same way.
    EXPECT_EQ(rim_on(*a.meshes[NAV_MESH_VEHICLE], 10, -1, b.zone.handle).linked, r.linked ? 4 : 0);
    // The next row uses the same handles and zone indices again, so both zones have to be gone
    // first.
    nav_zone_detach(&b.zone);
    nav_zone_detach(&a.zone);
  }
}

TEST_F(nav_mesh_test, detaching_clears_only_the_links_to_that_zone_and_a_later_zone_leaves_others_alone) {
  // A step of 5 gives 2 rim edges a side. B borders A along x = 10 and C borders A along z = 10; B
  // and C meet only at the corner (10, 10).
  test_zone a(0x01ff0001, 1, {0, 0, 10, 10, 5, 0});
  test_zone b(0x02ff0002, 2, {10, 0, 20, 10, 5, 0});
  test_zone c(0x03ff0003, 3, {0, 10, 10, 20, 5, 0});
  ASSERT_TRUE(nav_zone_attach(&a.zone));
  ASSERT_TRUE(nav_zone_attach(&b.zone));
  EXPECT_EQ(rim_on(a.foot(), 10, -1, b.zone.handle).linked, 2);
  ASSERT_TRUE(nav_zone_attach(&c.zone));
  EXPECT_EQ(rim_on(a.foot(), 10, -1, b.zone.handle).linked, 2);  // untouched
  EXPECT_EQ(rim_on(a.foot(), -1, 10, c.zone.handle).linked, 2);
  EXPECT_EQ(rim_on(c.foot(), -1, 10, a.zone.handle).linked, 2);

  nav_zone_detach(&b.zone);
  // Only the number of edges is read here. It does not depend on the links, so it shows that
  // detaching keeps the rim entries themselves.
  EXPECT_EQ(rim_on(a.foot(), 10, -1, OBJECT_HANDLE_NONE).edges, 2);
  for (const nav_border_edge& e : a.foot().rim) EXPECT_NE(e.linked, b.zone.handle);
  for (const nav_border_edge& e : a.foot().rim) {
    if (e.linked != OBJECT_HANDLE_NONE) continue;
    // The pointer has to go together with the handle, or a cell would still lead into a zone that
    // is no longer attached.
    EXPECT_EQ(a.foot().cells[e.cell].neighbours[e.edge], nullptr);
  }
  EXPECT_EQ(rim_on(a.foot(), -1, 10, c.zone.handle).linked, 2);
  EXPECT_EQ(rim_on(c.foot(), -1, 10, a.zone.handle).linked, 2);
  // The detached zone's own side is unlinked too; A was its only neighbour, so its whole rim must
  // be clear.
  for (const nav_border_edge& e : b.foot().rim) EXPECT_EQ(b.foot().cells[e.cell].neighbours[e.edge], nullptr);
}

TEST_F(nav_mesh_test, handles_name_the_zone_object_the_mesh_and_the_cell) {
  const object_handle h = 0x12ff0034;
  test_zone a(h, 7, {0, 0, 10, 10, 5, 0});
  ASSERT_TRUE(nav_zone_attach(&a.zone));
  nav_cell* cell = &a.meshes[NAV_MESH_VEHICLE]->cells[5];
  const nav_handle handle = nav_cell_to_handle(cell);
  // The object handle sits above bit 16, bit 15 marks the vehicle mesh and the low 15 bits hold
  // the cell index: 0x12ff0034 with vehicle cell 5 gives 0x12ff00348005. The handle is widened to
  // 64 bits before the shift, which would otherwise drop its upper half.
  EXPECT_EQ(handle, (uint64_t{h} << 16) | 0x8005u);
  EXPECT_EQ(handle >> 48, 0u);
  EXPECT_EQ(nav_cell_from_handle(handle), cell);
  EXPECT_EQ(nav_cell_from_handle(nav_cell_to_handle(&a.foot().cells[3])), &a.foot().cells[3]);
  // An index past the cells (a handle saved against another build of the terrain).
  EXPECT_EQ(nav_cell_from_handle((uint64_t{h} << 16) | 0x7fff), nullptr);
  EXPECT_EQ(nav_cell_from_handle(NAV_HANDLE_NONE), nullptr);
  // A cell whose zone index names no loaded zone is found by the scan.
  a.foot().cells[2].zone_index = 99;
  EXPECT_EQ(nav_cell_to_handle(&a.foot().cells[2]), (uint64_t{h} << 16) | 2);
  nav_cell stray;
  // This cell lies in no zone's mesh, so the scan finds nothing either.
  EXPECT_EQ(nav_cell_to_handle(&stray), NAV_HANDLE_NONE);

  nav_zone_detach(&a.zone);
  // The mesh is still in memory here, so both lookups must fail because the zone is detached, not
  // because the cell is gone.
  EXPECT_EQ(nav_cell_from_handle(handle), nullptr);
  EXPECT_EQ(nav_cell_to_handle(cell), NAV_HANDLE_NONE);
}

TEST_F(nav_mesh_test, a_zone_with_one_mesh_is_loaded_but_not_stitched) {
  test_zone a(0x01ff0001, 1, {0, 0, 10, 10, 5, 0});
  test_zone b(0x02ff0002, 2, {10, 0, 20, 10, 5, 0});
  // Dropped before attaching. The foot sides still line up at x = 10, yet they stay unlinked,
  // while foot cells can be turned into handles and back.
  b.zone.meshes[NAV_MESH_VEHICLE] = nullptr;
  ASSERT_TRUE(nav_zone_attach(&a.zone));
  ASSERT_TRUE(nav_zone_attach(&b.zone));
  EXPECT_EQ(rim_on(b.foot(), 10, -1, a.zone.handle).linked, 0);
  EXPECT_EQ(nav_cell_from_handle(nav_cell_to_handle(&b.foot().cells[1])), &b.foot().cells[1]);
}

TEST_F(nav_mesh_test, cells_point_up_and_the_rim_is_sorted) {
  test_zone a(0x01ff0001, 1, {0, 0, 10, 10, 2.5f, 0});
  for (const auto& owned : a.meshes) {
    const nav_mesh* m = owned.get();
    for (const nav_cell& c : m->cells) {
      const vector3& v0 = m->vertices[c.vertices[0]];
      const vector3& v1 = m->vertices[c.vertices[1]];
      const vector3& v2 = m->vertices[c.vertices[2]];
      // This is the y component of the cross product of the edges from v0 to v1 and from v0 to v2.
      // With v1 one unit along z and v2 one unit along x it is 1*1 - 0*0 = 1, facing up.
      EXPECT_GT((v1.z - v0.z) * (v2.x - v0.x) - (v1.x - v0.x) * (v2.z - v0.z), 0.0f);
      EXPECT_EQ(c.navpoint, -1);
      EXPECT_EQ(c.flags & NAV_CELL_VEHICLE_MESH, m->kind == NAV_MESH_VEHICLE ? NAV_CELL_VEHICLE_MESH : 0);
    }
    // Four sides of 10 / 2.5 = 4 edges each.
    EXPECT_EQ(m->rim.size(), 16u);
    for (size_t i = 1; i < m->rim.size(); ++i) EXPECT_LE(nav_border_edge_order(*m, m->rim[i - 1], m->rim[i]), 0);
  }
}

// ---- damaged sections ----

std::string g_warnings;
// Appends, since one read may warn more than once; tests clear the string before the read they
// look at.
void keep_warning(const char* line) { g_warnings += line; }

struct damage {
  const char* check;  // a piece of the refusal
  // `mesh` is the byte offset of the foot mesh within the section.
  void (*apply)(std::vector<uint8_t>& s, uint32_t mesh);
};

// Writes the lowest byte first, the order load_le32 reads back.
void put32(std::vector<uint8_t>& s, size_t at, uint32_t v) {
  for (int b = 0; b < 4; ++b) s[at + b] = static_cast<uint8_t>(v >> (8 * b));
}
void put16(std::vector<uint8_t>& s, size_t at, uint16_t v) {
  s[at] = static_cast<uint8_t>(v);
  s[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The stored offset counts from the start of the mesh and not of the section, so the mesh's own
// offset is added.
uint32_t cells_at(const std::vector<uint8_t>& s, uint32_t mesh) { return mesh + load_le32(s.data() + mesh + 20); }
uint32_t rim_at(const std::vector<uint8_t>& s, uint32_t mesh) { return mesh + load_le32(s.data() + mesh + 32); }

TEST_F(nav_mesh_test, damaged_meshes_are_refused_with_the_failed_check) {
  // Several rows share a check but break it differently. The neighbour offsets are misaligned by 5
  // bytes, set to 4, or moved 999 steps of 32 bytes along. Offsets near the top of 32 bits can
  // wrap round when a size is added to them. 0x7fc00000 is a NaN and 0x7f800000 is infinity, and a
  // rim edge number of 3 is one past the last edge of a triangle.
  const damage table[] = {
      {"mesh header", [](std::vector<uint8_t>& s, uint32_t) { put32(s, 8, uint32_t(s.size()) - 20); }},
      {"32768 cells", [](std::vector<uint8_t>& s, uint32_t m) { put16(s, m + 16, 40000); }},
      {"cell array", [](std::vector<uint8_t>& s, uint32_t m) { put32(s, m + 20, 0xffffff00u); }},
      {"cell array", [](std::vector<uint8_t>& s, uint32_t m) { put32(s, m + 20, NAV_OFFSET_NONE); }},
      {"vertex array", [](std::vector<uint8_t>& s, uint32_t m) { put32(s, m + 12, 0xfffffff0u); }},
      {"vertex index", [](std::vector<uint8_t>& s, uint32_t m) { put16(s, cells_at(s, m) + 20, 0xffff); }},
      {"neighbour", [](std::vector<uint8_t>& s, uint32_t m) { put32(s, cells_at(s, m), load_le32(&s[m + 20]) + 5); }},
      {"neighbour", [](std::vector<uint8_t>& s, uint32_t m) { put32(s, cells_at(s, m) + 4, 4); }},
      {"neighbour",
       [](std::vector<uint8_t>& s, uint32_t m) { put32(s, cells_at(s, m) + 8, load_le32(&s[m + 20]) + 32 * 999); }},
      {"rim edge array", [](std::vector<uint8_t>& s, uint32_t m) { put32(s, m + 32, 0xfffffff0u); }},
      {"rim edge names", [](std::vector<uint8_t>& s, uint32_t m) { s[rim_at(s, m) + 2] = 3; }},
      {"rim edge names", [](std::vector<uint8_t>& s, uint32_t m) { put16(s, rim_at(s, m), 500); }},
      {"bounds", [](std::vector<uint8_t>& s, uint32_t m) { put32(s, m + 40, 0x7fc00000u); }},
      {"vertex is not finite", [](std::vector<uint8_t>& s, uint32_t m) { put32(s, m + 60, 0x7f800000u); }},
      {"tree-code", [](std::vector<uint8_t>& s, uint32_t) { s[load_le32(&s[16])] ^= 1; }},
      {"tree-code", [](std::vector<uint8_t>& s, uint32_t) { put32(s, 16, uint32_t(s.size()) - 4); }},
  };
  const std::vector<uint8_t> good = nav_grid_section({0, 0, 10, 10, 2.5f, 0}, 1);
  debug_set_sink(keep_warning);
  for (const damage& d : table) {
    SCOPED_TRACE(d.check);
    std::vector<uint8_t> s = good;
    // Read before the damage is applied, because the first row overwrites this very field.
    const uint32_t mesh = load_le32(&s[8]);
    d.apply(s, mesh);
    std::unique_ptr<nav_mesh> meshes[NAV_MESH_KINDS];
    // Without this, a warning left from an earlier row could satisfy the searches below.
    g_warnings.clear();
    // A refused mesh does not stop the reader: it still reports the full section as consumed.
    ASSERT_EQ(nav_section_read(s.data(), s.size(), 0, "zone_a.cterrain_pc", meshes), s.size());
    EXPECT_EQ(meshes[NAV_MESH_FOOT], nullptr);
    EXPECT_NE(meshes[NAV_MESH_VEHICLE], nullptr);  // the other mesh still loads
    EXPECT_NE(g_warnings.find(d.check), std::string::npos) << g_warnings;
    EXPECT_NE(g_warnings.find("zone_a.cterrain_pc: foot mesh refused"), std::string::npos) << g_warnings;
  }
  // A section whose size runs past the file is refused as a whole.
  std::vector<uint8_t> s = good;
  put32(s, 4, uint32_t(s.size()) + 1);
  std::unique_ptr<nav_mesh> meshes[NAV_MESH_KINDS];
  EXPECT_EQ(nav_section_read(s.data(), s.size(), 0, "t", meshes), 0u);
  debug_set_sink(nullptr);
}

TEST_F(nav_mesh_test, an_unsorted_rim_is_sorted_with_a_warning) {
  std::vector<uint8_t> s = nav_grid_section({0, 0, 10, 10, 2.5f, 0}, 1);
  const uint32_t mesh = load_le32(&s[8]);
  const uint32_t rim = rim_at(s, mesh);
  const uint16_t count = load_le16(&s[mesh + 28]);
  // Swaps the first and last rim entries, 8 bytes each, found through the edge count at offset 28
  // of the mesh.
  for (uint32_t i = 0; i < 8; ++i) std::swap(s[rim + i], s[rim + 8 * (count - 1) + i]);
  debug_set_sink(keep_warning);
  g_warnings.clear();
  std::unique_ptr<nav_mesh> meshes[NAV_MESH_KINDS];
  ASSERT_EQ(nav_section_read(s.data(), s.size(), 0, "t", meshes), s.size());
  debug_set_sink(nullptr);
  // Wrong order is repaired and not refused, so the mesh must be there and its rim sorted.
  ASSERT_NE(meshes[NAV_MESH_FOOT], nullptr);
  EXPECT_NE(g_warnings.find("out of order"), std::string::npos);
  const nav_mesh& m = *meshes[NAV_MESH_FOOT];
  for (size_t i = 1; i < m.rim.size(); ++i) EXPECT_LE(nav_border_edge_order(m, m.rim[i - 1], m.rim[i]), 0);
}

}  // namespace
