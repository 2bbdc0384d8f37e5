// Character containers built from loose files in a scratch data folder: the containers of the
// table's characters with their files in order, a shared container built once, the player's
// category, the references held, and the load callback once the container has streamed in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/stream2.h"
#include "app/stream2_package.h"
#include "base/mempool.h"
#include "characters/anim/rig_instances.h"
#include "characters/character_containers.h"
#include "characters/character_table.h"
#include "tests/app/stream2_fixture.h"

using namespace stream2_test;

namespace {

std::vector<std::string> g_loaded;

// Accepts whatever arrives without looking at the bytes, so the containers can reach the loaded
// state with filler files instead of real meshes.
bool load_file(const char* name, stream2_container*, void*, uint32_t, void*, uint32_t) {
  g_loaded.push_back(name);
  return true;
}
void unload_file(const char*, stream2_container*) {}

// One table row with the fields a character needs. The shared_container element is written only
// when a name is given, so the other rows get a container named after the character.
std::string character(const char* name, const char* model, const char* shared = nullptr) {
  return std::string("<Character><Name>") + name + "</Name><Model><Filename>" + model +
         "</Filename></Model><Rig><Filename>none</Filename></Rig><Anim_Set>s</Anim_Set><Height>1.8</Height>"
         "<Variation>0</Variation><Team>VIZ</Team><max_hit_points>100</max_hit_points>"
         "<knock_down_hits>1</knock_down_hits><max_speed>5</max_speed><AimErrorPct>100</AimErrorPct><Flags/>"
         "<Sex>Male</Sex><Inventory/>" +
         (shared ? std::string("<shared_container>") + shared + "</shared_container>" : std::string()) + "</Character>";
}

struct character_containers_build_test : stream2_fixture {
  // The base fixture is set up first because the files and stream registrations below rely on it.
  // Categories, callbacks and types must all be in place before a test builds containers.
  void SetUp() override {
    stream2_fixture::SetUp();
    g_loaded.clear();
    rig_instances_clear();
    character_tables_clear();
    ASSERT_TRUE(stream_categories_register());
    ASSERT_TRUE(character_container_callbacks_install());
    // Each pair ties the file that is listed in a container to its companion, so a container lists
    // guard.ccmesh_pc alone while both files exist in the data folder.
    const stream2_ext_pair meshes[] = {{".ccmesh_pc", ".gcmesh_pc"}};
    const stream2_ext_pair morphs[] = {{".cmorph_pc", ".gmorph_pc"}};
    ASSERT_TRUE(stream_type_register(CONTAINER_CHARACTER_MESH_TYPE, "Character mesh", 16, 16, load_file, unload_file,
                                     meshes, 1));
    ASSERT_TRUE(stream_type_register(CONTAINER_MORPH_TYPE, "Mesh Morph", 16, 16, load_file, unload_file, morphs, 1));
    // An item table without rows is enough, since none of the characters carries props.
    put("items_3d.xtbl", std::string("<root><Table/></root>"));
    // The guard gets a mesh and a morph, the other two a mesh alone. Nothing is written for
    // missing.cmesh_pc, which is what leaves the ghost without a container.
    for (const char* file : {"guard.ccmesh_pc", "guard.gcmesh_pc", "guard.cmorph_pc", "guard.gmorph_pc",
                             "crowd.ccmesh_pc", "crowd.gcmesh_pc", "ruduv.ccmesh_pc", "ruduv.gcmesh_pc"})
      put(file, part_bytes(file, 32));
  }
  // The reverse of the setup: the held containers are given back while the streaming system still
  // runs, and the base fixture is taken down last.
  void TearDown() override {
    character_containers_release();
    rig_instances_clear();
    character_tables_clear();
    stream2_fixture::TearDown();
  }

  // Replaces the character table in the data folder, so it has to run before the build or the
  // table load that reads it.
  void write_characters(const std::vector<std::string>& rows) {
    std::string text = "<root><Table>";
    for (const std::string& row : rows) text += row;
    put("character.xtbl", text + "</Table></root>");
  }

  // Gives each entry as "name:type" in the container's own order, so one comparison checks the
  // files, their types and their sequence.
  static std::vector<std::string> prims_of(const stream2_container* c) {
    std::vector<std::string> names;
    for (const stream2_prim* p = stream2_container_first_prim(c); p; p = stream2_container_next_prim(p))
      names.push_back(std::string(p->name) + ":" + std::to_string(p->stream_type));
    return names;
  }

  // The buffer is declared before the pool because members are constructed in order and the pool
  // is built over it.
  alignas(16) uint8_t buffer[1 << 16];
  mempool pool{buffer, sizeof buffer, "build test", 8};
};

TEST_F(character_containers_build_test, each_character_gets_its_container_and_a_shared_one_is_built_once) {
  write_characters({character("guard", "guard.cmesh_pc"), character("a", "crowd.cmesh_pc", "crowd"),
                    character("b", "crowd.cmesh_pc", "crowd"), character("hero", "ruduv.cmeshx"),
                    character("ghost", "missing.cmesh_pc")});
  // The build takes temporary item records from the pool. The mark must come back to this value,
  // or each build would eat into the caller's pool.
  const size_t mark = pool.get_mark();
  ASSERT_TRUE(character_containers_build(-1, &pool));
  EXPECT_EQ(pool.get_mark(), mark) << "the item records go back";
  EXPECT_FALSE(package_set_is_open());
  EXPECT_EQ(character_containers_held(), 3) << "guard, crowd and hero; ghost has no files";
  const stream2_container* guard = stream2_container_find("guard");
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(guard->category_number, HUMAN_STREAM_CATEGORY);
  // The morph comes before the mesh, as in the plan's listing order; 15 and 6 are the numbers of
  // the two stream types.
  EXPECT_EQ(prims_of(guard), (std::vector<std::string>{"guard.cmorph_pc:15", "guard.ccmesh_pc:6"}));
  const stream2_container* crowd = stream2_container_find("crowd");
  ASSERT_NE(crowd, nullptr);
  EXPECT_EQ(prims_of(crowd), (std::vector<std::string>{"crowd.ccmesh_pc:6"}));
  // Characters with a shared container get none under their own names.
  EXPECT_EQ(stream2_container_find("a"), nullptr);
  EXPECT_EQ(stream2_container_find("b"), nullptr);
  const stream2_container* hero = stream2_container_find("hero");
  ASSERT_NE(hero, nullptr);
  // It is the model file that makes this a player container; the name "hero" plays no part.
  EXPECT_EQ(hero->category_number, PLAYER_STREAM_CATEGORY);
  EXPECT_EQ(stream2_container_find("ghost"), nullptr);
  // A second build finds every container made already.
  ASSERT_TRUE(character_containers_build(-1, &pool));
  // The count stays at three, so building again does not take a second reference to a container
  // that is already held.
  EXPECT_EQ(character_containers_held(), 3);
}

TEST_F(character_containers_build_test, the_table_finds_the_containers_and_the_loaded_callback_sets_them_up) {
  write_characters({character("guard", "guard.cmesh_pc"), character("a", "crowd.cmesh_pc", "crowd"),
                    character("b", "crowd.cmesh_pc", "crowd")});
  // Loading the tables also builds the containers: this test never calls the build itself, yet the
  // records below already point at them.
  ASSERT_TRUE(character_tables_load(-1, &pool)) << thread_scratch_text();
  const character_info* guard = character_info_find("guard");
  const character_info* a = character_info_find("a");
  const character_info* b = character_info_find("b");
  ASSERT_TRUE(guard && a && b);
  EXPECT_EQ(guard->container, stream2_container_find("guard"));
  EXPECT_NE(a->container, nullptr);
  EXPECT_EQ(a->container, b->container) << "both take the shared container";
  stream2_container* crowd = a->container;
  // Loading goes on in the background, so the system is pumped until the container reports that it
  // is loaded. The rig instances may be looked up only after that.
  ASSERT_TRUE(pump_until([&] { return stream2_container_state(crowd) == STREAM2_LOADED; }));
  EXPECT_NE(rig_instance_find("a", crowd), nullptr) << "the callback ran for every character of the container";
  EXPECT_NE(rig_instance_find("b", crowd), nullptr);
  // The references held since the build are given back first, then the unload is done at once, so
  // its callback has run before the checks below.
  character_containers_release();
  stream2_container_unload_now(crowd);
  EXPECT_EQ(rig_instance_find("a", crowd), nullptr) << "the unload callback removed them";
  EXPECT_EQ(rig_instance_find("b", crowd), nullptr);
}

}  // namespace
