// Foliage: cell generation (deterministic per cell, density, jittered grid), the window around the
// view and the render hand-off into clone instances, oversized lists, removal requests, the foliage
// data of a terrain file.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/message.h"
#include "effects/weather.h"
#include "render/assets/mesh_libraries.h"
#include "render/scene/effect_hooks.h"
#include "render/terrain/rl_instance.h"
#include "tests/physics/physics_fixture.h"
#include "tools/asset_file_writer.h"
#include "tools/terrain_writer.h"
#include "world/level/foliage.h"
#include "world/level/terrain.h"

namespace {

// Two entries weighted 3 to 1, so a cell's instances are shared between two meshes. The second is
// a copy of the first and differs in name, weight and flags.
foliage_layer grass_layer(float density, uint32_t mode) {
  foliage_layer l;
  l.density = density;
  l.radius = 16.0f;
  l.mode = mode;
  l.seed = 7;
  foliage_entry a, b;
  a.name = "grass_a";
  a.weight = 3;
  a.scale_variation = 128;
  a.colour[0] = 0xff00ff00;
  a.colour[1] = 0xff80ff40;
  b = a;
  b.name = "grass_b";
  b.weight = 1;
  b.flags = 3;
  l.entries = {a, b};
  return l;
}

// A terrain whose layer 0 has density 255 in every cell but (5, 5), which has none.
terrain_desc foliage_terrain(float density, uint32_t mode) {
  terrain_desc d;
  d.origin = {0.0f, 0.0f, -511.0f};
  d.ground.width = d.ground.depth = 16;
  // One height per sample: 16 x 16 = 256, so this count has to change along with width and depth.
  d.ground.heights.assign(256, 2.0f);
  d.materials = {terrain_plain_material(1)};
  d.terrain_material = d.second_material = d.materials[0];
  d.foliage_layers = {grass_layer(density, mode)};
  d.foliage_density = {std::vector<uint8_t>(FOLIAGE_CELLS * FOLIAGE_CELLS, 255)};
  // The map is indexed with FOLIAGE_CELLS entries to a row. The one empty cell lies away from cell
  // (12, 12), which the tests look at.
  d.foliage_density[0][5 * FOLIAGE_CELLS + 5] = 0;
  return d;
}

class foliage_test : public physics_test {
 protected:
  void SetUp() override {
    physics_test::SetUp();
    // The two foliage meshes the layer names, loaded as their stream type loads them.
    mesh_file_desc d;
    d.kind = MESH_FILE_FOLIAGE;
    mesh_geometry g;
    g.add_box({0, 0, 0}, {0.1f, 0.5f, 0.1f});
    g.store(&d.mesh);
    d.mesh.lods.push_back({{}, {0, 0, 0}, {0.1f, 0.5f, 0.1f}, {{0, 0, 36, {0, 8}}}});
    std::vector<uint8_t> gpu;
    ASSERT_TRUE(mesh_file_write(d, &mesh_image_, &gpu));
    // Both names load from the same image. It is a member, not a local, because it has to outlive
    // the loaded meshes, which TearDown clears.
    for (const char* name : {"grass_a.cfmesh_pc", "grass_b.cfmesh_pc"})
      ASSERT_TRUE(
          foliage_mesh_load(name, nullptr, mesh_image_.data(), static_cast<uint32_t>(mesh_image_.size()), nullptr, 0))
          << thread_scratch_text();
  }
  void TearDown() override {
    // Terrains go before the meshes their clones draw. The count after both shows that no clone
    // was left behind by either step.
    terrain_unload_all();
    mesh_libraries_clear();
    EXPECT_EQ(rl_instance_live_count(RL_INSTANCE_CLONE), 0);
    physics_test::TearDown();
  }
  // Writes the description into files_ and loads it from there. The checks are EXPECTs because
  // gtest's ASSERTs need a function returning void; after a failure the result may be null. A
  // second call rewrites files_, so a terrain loaded from it is unloaded first.
  zvk_terrain* load(const terrain_desc& d) {
    EXPECT_TRUE(terrain_write(d, &files_)) << thread_scratch_text();
    EXPECT_TRUE(terrain_load_terrain("f.cterrain_pc", files_.cpu.data(), files_.cpu.size(), files_.gpu.data(),
                                     files_.gpu.size()))
        << thread_scratch_text();
    return terrain_find("f.cterrain_pc");
  }
  // The packed values of every clone of the layer whose origin is at the cell's centre.
  static std::vector<int16_t> clones_at(zvk_terrain* t, float x, float z) {
    std::vector<int16_t> out;
    for (int i = 0; i < undergrowth_clone_count(t, 0); ++i) {
      rl_instance* c = undergrowth_clone(t, 0, i);
      // Exact comparison works because the cell centres used here are whole numbers, which a float
      // holds exactly. The values of all matching clones are joined in clone order, so comparing
      // two results also compares that order.
      if (c->position.x == x && c->position.z == z) out.insert(out.end(), c->packed.begin(), c->packed.end());
    }
    return out;
  }
  terrain_files files_;
  std::vector<uint8_t> mesh_image_;  // the foliage meshes read in place
};

TEST_F(foliage_test, a_cell_generates_the_same_instances_each_time_it_enters_the_window) {
  zvk_terrain* t = load(foliage_terrain(20.0f, 0));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->record->foliage.layers.size(), 1u);
  undergrowth_update({100.0f, 0.0f, -411.0f});  // terrain cell (12, 12)
  undergrowth_render_update();
  // Cell (12, 12): centre x = 8 x 12 + 4 = 100, z = -511 + 100 = -411.
  const std::vector<int16_t> before = clones_at(t, 100.0f, -411.0f);
  ASSERT_FALSE(before.empty());
  // 300 and 311 units away along x and z, far beyond the layer's radius of 16.
  undergrowth_update({400.0f, 0.0f, -100.0f});  // far away: the cell leaves the window
  undergrowth_render_update();
  EXPECT_TRUE(clones_at(t, 100.0f, -411.0f).empty());
  undergrowth_update({100.0f, 0.0f, -411.0f});
  undergrowth_render_update();
  EXPECT_EQ(clones_at(t, 100.0f, -411.0f), before);
}

TEST_F(foliage_test, generation_follows_density_mode_and_patches) {
  terrain_foliage fo;
  fo.layers = {grass_layer(5.0f, 0)};
  fo.cell_first.assign(FOLIAGE_CELLS * FOLIAGE_CELLS, 0);
  fo.cell_count.assign(FOLIAGE_CELLS * FOLIAGE_CELLS, 0);
  // Cell 0 alone owns a patch, patch 0; every other cell has a count of 0, which the cell 1 case
  // below relies on.
  fo.cell_count[0] = 1;
  fo.patches.resize(1);
  fo.patches[0].density = 255;
  fo.patches[0].occupancy = ~uint64_t{0};
  std::vector<foliage_list> lists;
  int tries = -1;
  // Count 5 in jittered mode: a 2 x 2 grid.
  foliage_generate_cell(fo, {}, 0, 0, 0, &lists, &tries);
  EXPECT_EQ(tries, 4);
  size_t made = 0;
  // The instances are split into lists, so only the sum over them can be compared with the tries.
  // With density 255 and a full mask no try is rejected.
  for (const foliage_list& l : lists) made += l.instances.size();
  EXPECT_EQ(made, 4u);
  // Uniform mode tries the whole count.
  fo.layers[0].mode = 1;
  foliage_generate_cell(fo, {}, 0, 0, 0, &lists, &tries);
  EXPECT_EQ(tries, 5);
  // An empty occupancy mask keeps none of them.
  fo.patches[0].occupancy = 0;
  // The same vector is passed to each call, so an empty result also shows that a call drops the
  // lists an earlier one filled.
  foliage_generate_cell(fo, {}, 0, 0, 0, &lists, &tries);
  EXPECT_TRUE(lists.empty());
  // Density 0 without a patch list: nothing.
  fo.patches[0].occupancy = ~uint64_t{0};
  fo.patches[0].density = 0;
  foliage_generate_cell(fo, {}, 0, 0, 0, &lists, &tries);
  EXPECT_EQ(tries, 0);
  EXPECT_TRUE(lists.empty());
  // A cell without a patch of the layer, and a layer out of range: nothing.
  foliage_generate_cell(fo, {}, 0, 1, 0, &lists, &tries);
  EXPECT_TRUE(lists.empty());
  foliage_generate_cell(fo, {}, 3, 0, 0, &lists, &tries);
  EXPECT_TRUE(lists.empty());
}

TEST_F(foliage_test, a_list_of_more_than_8192_instances_is_discarded) {
  // Mode 1 tries the exact count, where a jittered grid would round it down to a square: 8192
  // would become 90 x 90 = 8100 and miss the limit.
  terrain_desc d = foliage_terrain(9000.0f, 1);
  // A single entry puts the whole count into one list. Split 3 to 1, 9000 would give lists of
  // about 6750 and 2250, both under the limit.
  d.foliage_layers[0].entries.resize(1);
  d.foliage_layers[0].radius = 4.0f;  // a window of 2 x 2 cells
  zvk_terrain* t = load(d);
  undergrowth_update({100.0f, 0.0f, -411.0f});
  undergrowth_render_update();
  EXPECT_EQ(undergrowth_clone_count(t, 0), 0);
  terrain_unload("f.cterrain_pc");
  // Exactly 8192 is still kept: each of the 2 x 2 cells gives one list and so one clone, 4 in all.
  d.foliage_layers[0].density = 8192.0f;
  t = load(d);
  undergrowth_update({100.0f, 0.0f, -411.0f});
  undergrowth_render_update();
  EXPECT_EQ(undergrowth_clone_count(t, 0), 4);
}

TEST_F(foliage_test, removal_requests_hide_exactly_the_instances_within_their_radius) {
  zvk_terrain* t = load(foliage_terrain(40.0f, 1));
  undergrowth_update({100.0f, 0.0f, -411.0f});
  undergrowth_render_update();
  ASSERT_GT(undergrowth_clone_count(t, 0), 0);
  const vector3 centre{101.0f, 0.5f, -410.0f};
  const float radius = 2.5f;
  // Kind 1 is dropped.
  ASSERT_TRUE(undergrowth_removal_request_add({1, 0, centre, radius}));
  // The render update is what works through the queue, so the effect of a request can be checked
  // only after it.
  undergrowth_render_update();
  for (int i = 0; i < undergrowth_clone_count(t, 0); ++i) EXPECT_TRUE(undergrowth_clone(t, 0, i)->hidden.empty());
  ASSERT_TRUE(undergrowth_removal_request_add({0, 0, centre, radius}));
  undergrowth_render_update();
  int hidden = 0;
  for (int i = 0; i < undergrowth_clone_count(t, 0); ++i) {
    const rl_instance* c = undergrowth_clone(t, 0, i);
    // An instance takes 16 packed values; 12 to 14 are its offset from the clone's position in
    // 1/1024 units, so 512 means 0.5.
    for (uint32_t k = 0; k < c->packed.size() / 16; ++k) {
      const vector3 p = c->position + vector3{c->packed[16 * k + 12] / 1024.0f, c->packed[16 * k + 13] / 1024.0f,
                                              c->packed[16 * k + 14] / 1024.0f};
      const vector3 dlt = p - centre;
      const bool inside = vector3_dot(dlt, dlt) <= radius * radius;
      // The expected set is worked out here from the packed positions, with the boundary counted
      // as inside (a squared distance up to 6.25). Counting, instead of just finding, also catches
      // an index that is listed twice.
      EXPECT_EQ(std::count(c->hidden.begin(), c->hidden.end(), k), inside ? 1 : 0);
      hidden += inside;
    }
  }
  // Without this the loop would pass even if no instance lay inside the radius.
  EXPECT_GT(hidden, 0);
  // The queue holds eight requests.
  for (int i = 0; i < FOLIAGE_REMOVAL_QUEUE; ++i) EXPECT_TRUE(undergrowth_removal_request_add({1, 0, centre, 1}));
  EXPECT_FALSE(undergrowth_removal_request_add({1, 0, centre, 1}));
  // Works off the eight waiting requests so that none stays queued after this test.
  undergrowth_render_update();
}

TEST_F(foliage_test, damaged_foliage_data_is_refused) {
  terrain_desc d = foliage_terrain(10.0f, 0);
  // The placement has to lie in the cell it is listed under: x = 30 gives 30 / 8 = 3, and z = -480
  // gives (-480 + 511) / 8 = 3, both rounded down. With one layer its patch is number 3 x 64 + 3 =
  // 195.
  d.foliage_fixed = {{0, 3, 3, {{1, {30, 2, -480}, 1.0f, 0.5f}}}};
  ASSERT_TRUE(terrain_write(d, &files_));
  ASSERT_TRUE(terrain_load_terrain("ok", files_.cpu.data(), files_.cpu.size(), files_.gpu.data(), files_.gpu.size()))
      << thread_scratch_text();
  EXPECT_EQ(terrain_find("ok")->record->foliage.patches[3 * 64 + 3].placements.size(), 1u);
  terrain_unload("ok");
  // A cell-map entry whose first patch lies past the patches.
  std::vector<uint8_t> cpu = files_.cpu;
  // std::end of a literal lies past its terminator, so the search matches all eight bytes, the
  // zero included. The cell map is expected right after this name, which makes the last entry's
  // name the landmark.
  const auto at = std::search(cpu.begin(), cpu.end(), std::begin("grass_b"), std::end("grass_b"));
  ASSERT_NE(at, cpu.end());
  // For a name at offset 101 the string ends at 109, and the map starts at 112.
  const size_t map = (size_t(at - cpu.begin()) + 8 + 3) & ~size_t{3};  // "grass_b\0" then align 4
  cpu[map + 2 * 4 * 64 + 0] = 0xff;                                    // cell (0, 2): first patch 0xffXX
  // With both bytes set the index is at least 0xffff = 65535, while one layer over 64 x 64 cells
  // has at most 4096 patches.
  cpu[map + 2 * 4 * 64 + 1] = 0xff;
  // Empties the message text so that what is found below comes from the refused load.
  msg_clear();
  EXPECT_FALSE(terrain_load_terrain("bad", cpu.data(), cpu.size(), files_.gpu.data(), files_.gpu.size()));
  EXPECT_NE(std::string(thread_scratch_text()).find("foliage cell map index"), std::string::npos)
      << thread_scratch_text();
  EXPECT_EQ(terrain_used_count(), 0);
}

TEST(foliage_wind, vectors_scale_with_the_wind_speed) {
  foliage_wind_clear();
  // A copy, not a reference, so the line below does not change it and the end of the test can put
  // it back. The checks between are EXPECTs, which do not leave the test early.
  const render_effect_hooks kept = render_effect_hooks_get();  // the binary's installed hooks
  // Through this hook the foliage wind reads the speed that weather_set_wind_speed sets.
  render_effect_hooks_get().wind_speed = weather_wind_speed;
  weather_set_wind_speed(0.0f);
  const vector3* calm = foliage_wind_update(0.016f);
  for (int i = 0; i < FOLIAGE_WIND_SLOTS; ++i) EXPECT_EQ(vector3_dot(calm[i], calm[i]), 0.0f);
  weather_set_wind_speed(400.0f);
  const vector3* wind = foliage_wind_update(0.016f);
  for (int i = 0; i < FOLIAGE_WIND_SLOTS; ++i) {
    EXPECT_EQ(wind[i].y, 0.0f);
    // A squared length, so the vectors stay within length 1 even at speed 400; the small excess
    // allows for float rounding.
    EXPECT_LE(vector3_dot(wind[i], wind[i]), 1.0001f);
  }
  weather_set_wind_speed(0.0f);
  render_effect_hooks_get() = kept;
}

}  // namespace
