/*
 * Checks the navigation meshes of the demo content in two ways: loaded into this process and
 * attached as zones, and through the text and exit codes of the nav command. The in-process test
 * reads the built files, attaches the four zones, then walks rims and cells to check stitching,
 * winding and clearance round obstacles. The command tests cover the rim report, refused territory
 * descriptions and damaged terrain files, with scratch folders for whatever they write. The demo
 * content has to be built beforehand, as several tests read it from the data folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ai/navigation/nav_mesh.h"
#include "base/message.h"
#include "tests/build_paths.h"
#include "tests/tools/tool_run.h"
#include "tools/nav_build.h"
#include "world/nav_zones.h"

namespace {

const char* const DEMO_ZONES[4] = {"demo_07_07", "demo_07_08", "demo_08_07", "demo_08_08"};

// The demo territory's built sections, attached together (handles 1 to 4).
struct demo_meshes {
  // The unique_ptrs own the meshes and the zones below hold plain pointers to them, so this object
  // must outlive any use of its zones.
  std::unique_ptr<nav_mesh> meshes[4][NAV_MESH_KINDS];
  nav_zone zones[4];
  bool load() {
    for (int z = 0; z < 4; ++z) {
      std::vector<uint8_t> section;
      const std::string path = build_paths::data_dir() + "/" + DEMO_ZONES[z] + ".cnav_pc";
      // The reader has to consume the section to its last byte; a shorter count is treated as a
      // failed load, just like an unreadable file.
      if (!nav_section_file_read(path, &section) ||
          nav_section_read(section.data(), section.size(), 0, DEMO_ZONES[z], meshes[z]) != section.size())
        return false;
      zones[z].handle = object_handle(z + 1);
      for (int k = 0; k < NAV_MESH_KINDS; ++k) zones[z].meshes[k] = meshes[z][k].get();
    }
    return true;
  }
  // The destructor body runs before the members are destroyed, so the zone registry is cleared
  // while the meshes still exist.
  ~demo_meshes() { nav_zones_clear(); }
};

TEST(cmd_nav_test, the_demo_zones_carry_both_meshes_stitched_on_the_inner_boundaries_only) {
  demo_meshes demo;
  ASSERT_TRUE(demo.load()) << "build the content first: " << thread_scratch_text();
  for (nav_zone& z : demo.zones) {
    ASSERT_NE(z.meshes[NAV_MESH_FOOT], nullptr);
    ASSERT_NE(z.meshes[NAV_MESH_VEHICLE], nullptr);
    ASSERT_TRUE(nav_zone_attach(&z));
  }
  // The four zones meet on the lines x = 0 and z = 0; their outer rims lie at 511 from them.
  for (nav_zone& z : demo.zones) {
    for (const nav_mesh* m : z.meshes) {
      int inner = 0;
      for (const nav_border_edge& r : m->rim) {
        const nav_cell& c = m->cells[r.cell];
        const vector3& a = m->vertices[c.vertices[r.edge]];
        // The modulo closes the triangle: edge 2 runs from vertex 2 back to vertex 0.
        const vector3& b = m->vertices[c.vertices[(r.edge + 1) % 3]];
        // Both ends must lie on the same line. An edge with one end on it merely touches the
        // boundary and belongs to no neighbour.
        const bool on_inner =
            (std::fabs(a.x) < 0.01f && std::fabs(b.x) < 0.01f) || (std::fabs(a.z) < 0.01f && std::fabs(b.z) < 0.01f);
        EXPECT_EQ(c.neighbours[r.edge] != nullptr, on_inner) << a.x << " " << a.z << " " << b.x << " " << b.z;
        inner += on_inner;
      }
      // Without this a mesh whose rim never reaches the boundary would pass the loop above
      // unnoticed.
      EXPECT_GT(inner, 0);
      for (const nav_cell& c : m->cells) {
        const vector3 &v0 = m->vertices[c.vertices[0]], &v1 = m->vertices[c.vertices[1]],
                      &v2 = m->vertices[c.vertices[2]];
        // Twice the signed area in the xz plane, so one winding is required and flat cells fail.
        // For (x, z) corners (0, 0), (0, 1), (1, 0) it gives 1 * 1 - 0 * 0 = 1; swapping the last
        // two gives -1.
        EXPECT_GT((v1.z - v0.z) * (v2.x - v0.x) - (v1.x - v0.x) * (v2.z - v0.z), 0.0f);
      }
    }
  }
  // No foot cell's centroid lies in a mover's footprint grown by the foot agent's radius.
  nav_build_settings settings;
  std::vector<nav_zone_source> sources;
  ASSERT_TRUE(nav_territory_read(build_paths::source_dir() + "/content/demo/demo_nav.xml", &settings, &sources))
      << thread_scratch_text();
  const float r = settings.kinds[NAV_MESH_FOOT].radius;
  int movers = 0;
  for (int z = 0; z < 4; ++z) {
    const nav_mesh& m = *demo.zones[z].meshes[NAV_MESH_FOOT];
    // The sources are indexed like DEMO_ZONES, so the territory description must list its zones in
    // that same order.
    for (const nav_box& b : sources[z].obstacles) {
      ++movers;
      for (const nav_cell& c : m.cells) {
        const vector3 p =
            (m.vertices[c.vertices[0]] + m.vertices[c.vertices[1]] + m.vertices[c.vertices[2]]) * (1.0f / 3.0f);
        // Height is ignored and the bounds are strict: with a radius of 0.5, a box from x 2 to 4
        // bars centroids between 1.5 and 4.5, but not one at exactly 1.5.
        EXPECT_FALSE(p.x > b.min.x - r && p.x < b.max.x + r && p.z > b.min.z - r && p.z < b.max.z + r);
      }
    }
  }
  // The count also proves that the obstacle loop had something to test.
  EXPECT_EQ(movers, 3);  // the house, the tower and the wall
}

TEST(cmd_nav_test, info_reports_every_inner_rim_edge_of_the_demo_as_matching) {
  for (int z = 0; z < 4; ++z) {
    std::vector<std::string> args = {"nav", "info"};
    args.push_back(build_paths::data_dir() + "/" + DEMO_ZONES[z] + ".cterrain_pc");
    // The first terrain is the one reported on; the other three follow as its possible neighbours.
    for (int n = 0; n < 4; ++n)
      if (n != z) args.push_back(build_paths::data_dir() + "/" + DEMO_ZONES[n] + ".cterrain_pc");
    tool_result r = run_tool(args);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.out.find("foot mesh: "), std::string::npos) << r.out;
    // These are exact counts, so demo content rebuilt with other cells along its inner sides needs
    // new numbers here and in the vehicle line.
    EXPECT_NE(r.out.find("foot rim: 250 edges face a neighbour, 250 match, 0 do not"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("vehicle rim: 128 edges face a neighbour, 128 match, 0 do not"), std::string::npos) << r.out;
  }
}

TEST(cmd_nav_test, build_refuses_a_territory_without_zones) {
  scratch_dir dir;
  const std::string desc = dir.path + "t.xml";
  std::ofstream(desc) << "<territory></territory>";
  tool_result r = run_tool({"nav", "build", dir.path, desc});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("a territory takes at least one <zone>"), std::string::npos) << r.err;
}

// A zone's name becomes a file of the output folder: a name that is a path (out of it, absolute, into
// a sub-folder) is refused before anything is written.
TEST(cmd_nav_test, build_refuses_a_zone_name_that_leaves_the_output_folder) {
  const std::string demo = build_paths::source_dir() + "/content/demo/";
  for (const char* name : {"../../zz", "/tmp/zz", "sub/zz", ".."}) {
    SCOPED_TRACE(name);
    scratch_dir dir;
    const std::string out = dir.path + "out/";
    std::filesystem::create_directories(out);
    const std::string desc = dir.path + "t.xml";
    // Terrain and objects are real demo sources, which leaves the zone name as the one thing to
    // refuse.
    std::ofstream(desc) << "<territory><zone><name>" << name << "</name><terrain>" << demo
                        << "demo_08_08_terrain.xml</terrain><objects>" << demo
                        << "demo_08_08.xml</objects></zone></territory>";
    tool_result r = run_tool({"nav", "build", out, desc});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.err.find("is not a plain file name"), std::string::npos) << r.err;
    size_t files = 0;
    // Folders add 0, so the empty output folder does not count but a file in a sub-folder would.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "only the description";
  }
}

// A terrain whose navigation section is damaged is a damaged file: info says so and fails (it
// printed "no navigation meshes" and exited 0).
TEST(cmd_nav_test, info_fails_on_a_terrain_whose_mesh_is_refused) {
  scratch_dir dir;
  std::filesystem::copy_file(build_paths::data_dir() + "/demo_08_08.gterrain_pc", dir.path + "demo_08_08.gterrain_pc");
  std::ifstream in(build_paths::data_dir() + "/demo_08_08.cterrain_pc", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With more than 4096 bytes the last damaged place, 31/32 of the way in, still has a byte after
  // it for the second change.
  ASSERT_GT(bytes.size(), 4096u);
  int refused_meshes = 0;
  for (int i = 1; i < 32; ++i) {
    std::vector<char> damaged = bytes;
    const size_t at = bytes.size() * static_cast<size_t>(i) / 32;
    // XOR with a non-zero value changes the byte whatever it held, and each round starts again
    // from the intact copy.
    damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
    damaged[at + 1] = static_cast<char>(damaged[at + 1] ^ 0xa5);
    const std::string path = dir.path + "demo_08_08.cterrain_pc";
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // tool opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(damaged.data(), std::streamsize(damaged.size()));
    tool_result r = run_tool({"nav", "info", path});
    if (r.err.find("navigation mesh is damaged and refused") != std::string::npos) ++refused_meshes;
    // Not every place hits a mesh, so a round is judged only if something was refused. The count
    // after the loop makes sure that at least one of the 31 rounds reached a mesh.
    if (r.err.find("refused") != std::string::npos) {
      EXPECT_EQ(r.code, 1) << at << ": " << r.err;
    }
    EXPECT_EQ(r.err.find(path + ": " + path), std::string::npos) << "the file named once: " << r.err;
  }
  EXPECT_GT(refused_meshes, 0);
}

}  // namespace
