// The containers of item rows built from loose files in a scratch data folder: the row's own
// container in its category with its meshes, rows loaded at once, rows without containers, one
// reference per row when the rows are asked again, the high-resolution container, and the stream
// categories' callbacks.
#include "weapons/item_containers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/stream2.h"
#include "app/stream2_package.h"
#include "tests/app/stream2_fixture.h"
#include "weapons/item_table.h"

using namespace stream2_test;

namespace {

// Reports success without looking at the data, so a container can reach the loaded state with the
// filler bytes that SetUp writes.
bool load_file(const char*, stream2_container*, void*, uint32_t, void*, uint32_t) { return true; }
void unload_file(const char*, stream2_container*) {}

std::string row(const char* name, const char* category, const std::string& fields = "") {
  return std::string("<Item><Name>") + name + "</Name><streaming_category>" + category + "</streaming_category>" +
         fields + "</Item>";
}
// Lists the container's prims in their stored order as "name:type", for example "gun.csmesh_pc:5",
// so one vector comparison covers names, stream types, order and count.
std::vector<std::string> prims_of(const stream2_container* c) {
  std::vector<std::string> names;
  for (const stream2_prim* p = stream2_container_first_prim(c); p; p = stream2_container_next_prim(p))
    names.push_back(std::string(p->name) + ":" + std::to_string(p->stream_type));
  return names;
}
std::string mesh(const char* file) { return std::string("<Mesh><Filename>") + file + "</Filename></Mesh>"; }

struct item_containers_test : stream2_fixture {
  void SetUp() override {
    stream2_fixture::SetUp();
    ASSERT_TRUE(stream_categories_register());
    ASSERT_TRUE(item_container_callbacks_install());
    const stream2_ext_pair statics[] = {{".csmesh_pc", ".gsmesh_pc"}};
    const stream2_ext_pair textures[] = {{".cpeg_pc", ".gpeg_pc"}};
    // A null second extension marks a type made of a single file. For the paired types the prim
    // carries the first extension, and the second file does not show up as a prim of its own.
    const stream2_ext_pair maps[] = {{".mat_pc", nullptr}};
    // The first argument is the stream type number that prims_of prints after the colon: 5 for
    // meshes, 1 for textures, 8 for material maps.
    ASSERT_TRUE(stream_type_register(5, "Static mesh", 16, 16, load_file, unload_file, statics, 1));
    ASSERT_TRUE(stream_type_register(1, "Textures", 16, 16, load_file, unload_file, textures, 1));
    ASSERT_TRUE(stream_type_register(8, "Material maps", 16, 16, load_file, unload_file, maps, 1));
    for (const char* file :
         {"gun.csmesh_pc", "gun.gsmesh_pc", "box.csmesh_pc", "box.gsmesh_pc", "mp_gun.csmesh_pc", "mp_gun.gsmesh_pc",
          "big.csmesh_pc", "big.gsmesh_pc", "big_high.cpeg_pc", "big_high.gpeg_pc", "big_high.mat_pc"})
      put(file, part_bytes(file, 32));
    // `hat` names the gun's mesh, whose files exist, so its missing container is due to its
    // category. `ghost` has an accepted category but no files were put down for it. The two rows
    // keep these causes apart.
    put("items_3d.xtbl",
        "<root><Table>" + row("gun", "player weapon", mesh("gun.smeshx")) + row("box", "odd", mesh("box.smeshx")) +
            row("mp_gun", "Multiplayer", mesh("mp_gun.smeshx")) + row("ghost", "environmental", mesh("ghost.smeshx")) +
            row("hat", "character prop", mesh("gun.smeshx")) +
            row("big", "player weapon",
                mesh("big.smeshx") + "<Item_Flags><Flag>high_res_map_large</Flag></Item_Flags>") +
            "</Table></root>");
    // Loading the table asks for containers through this hook. It has to be set before a test
    // calls item_table_load.
    item_table_hooks_get().request_containers = item_containers_request;
  }
  void TearDown() override {
    item_table_hooks_reset();
    // The rows hold references to stream containers, so the table is cleared while the stream
    // fixture is still up.
    item_table_main_clear();
    stream2_fixture::TearDown();
  }
};

TEST_F(item_containers_test, each_row_gets_its_container_in_its_category_and_keeps_one_reference) {
  ASSERT_TRUE(item_table_load()) << thread_scratch_text();
  EXPECT_FALSE(package_set_is_open()) << "the load closes its package set";
  const struct {
    const char* row;
    int category;  // -1: no container
    bool at_once;
  } cases[] = {
      {"gun", ITEM_CATEGORY_ITEMS, false},
      {"box", ITEM_CATEGORY_PRELOAD, true},
      {"mp_gun", -1, false},
      {"ghost", -1, false},  // no file exists
      {"hat", -1, false},
      {"big", ITEM_CATEGORY_ITEMS, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const item_info* info = item_info_find(c.row);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ((info->item_flags & ITEM_INFO_PRELOADED) != 0, c.at_once);
    if (c.category < 0) {
      EXPECT_EQ(info->container, nullptr);
      // Looks the container up by row name as well, so one that was created but never attached to
      // its row would be noticed.
      EXPECT_EQ(stream2_container_find(c.row), nullptr);
      continue;
    }
    ASSERT_NE(info->container, nullptr);
    EXPECT_EQ(info->container, stream2_container_find(c.row));
    EXPECT_EQ(info->container->category_number, c.category);
    if (c.at_once) {
      // Nothing has pumped the stream system yet, so the container must have finished loading
      // inside item_table_load itself.
      EXPECT_EQ(stream2_container_state(info->container), STREAM2_LOADED);
    }
  }
  const stream2_container* gun = item_info_find("gun")->container;
  EXPECT_EQ(prims_of(gun), (std::vector<std::string>{"gun.csmesh_pc:5"}));
  // Taken after the first load as the baseline: asking again for a container that a row already
  // holds must not raise it.
  const int references = stream2_references_held();
  // The base table again (a content change) only asks for the containers again.
  ASSERT_TRUE(item_table_load_dlc(-1)) << thread_scratch_text();
  EXPECT_EQ(item_info_find("gun")->container, gun);
  EXPECT_EQ(stream2_references_held(), references) << "a row keeps one reference to each container";
}

TEST_F(item_containers_test, a_high_resolution_row_gets_its_textures_and_the_callback_marks_it_loaded) {
  ASSERT_TRUE(item_table_load()) << thread_scratch_text();
  const item_info* big = item_info_find("big");
  ASSERT_NE(big, nullptr);
  stream2_container* high = big->high_res_container;
  ASSERT_NE(high, nullptr);
  // The high-resolution container takes the row's name with "_high" added, and its files are found
  // by that name too.
  EXPECT_EQ(high, stream2_container_find("big_high"));
  EXPECT_EQ(high->category_number, ITEM_CATEGORY_LARGE_WEAPON);
  EXPECT_EQ(prims_of(high), (std::vector<std::string>{"big_high.cpeg_pc:1", "big_high.mat_pc:8"}));
  EXPECT_EQ(item_info_find("gun")->high_res_container, nullptr);
  // Unlike the preload category, this container loads in the background, so the test pumps until
  // it is ready; the row is marked by the callback during that time.
  ASSERT_TRUE(pump_until([&] { return stream2_container_state(high) == STREAM2_LOADED; }));
  EXPECT_NE(big->high_res_state & ITEM_HIGH_RES_LOADED, 0u) << "the category's load callback ran";
  // Calls the unload callback directly, without releasing the container. What is tested is the
  // row's bookkeeping: the loaded bit and the material map pointer must both be dropped.
  item_high_res_container_unloaded(high);
  EXPECT_EQ(big->high_res_state & ITEM_HIGH_RES_LOADED, 0u);
  EXPECT_EQ(big->high_res_material_map, nullptr);
}

TEST_F(item_containers_test, the_multiplayer_pass_requests_only_multiplayer_rows_and_the_unload_releases_them) {
  ASSERT_TRUE(item_table_load()) << thread_scratch_text();
  const int references = stream2_references_held();
  ASSERT_TRUE(item_table_load_multiplayer()) << thread_scratch_text();
  const item_info* mp = item_info_find("mp_gun");
  ASSERT_NE(mp->container, nullptr);
  EXPECT_EQ(mp->container->category_number, ITEM_CATEGORY_MP_PRELOAD);
  EXPECT_NE(mp->item_flags & ITEM_INFO_PRELOADED, 0u) << "multiplayer rows load at once";
  // Exactly one more reference: `mp_gun` gets its container now, and the rows that the base load
  // handled are not counted a second time.
  EXPECT_EQ(stream2_references_held(), references + 1);
  item_table_unload_multiplayer();
  // The row stays in the table after the unload, which is why `mp` can still be read; it gives up
  // its container and the reference.
  EXPECT_EQ(mp->container, nullptr);
  EXPECT_EQ(stream2_references_held(), references);
}

}  // namespace
