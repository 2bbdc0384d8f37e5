/*
 * Takes the world tables through start-up with the build's demo data. It first checks the order in
 * which the steps are registered, then clears the hooks and calls the steps directly. Records are
 * then looked up by name, including links from one table to another. Finally a level-object state
 * is allocated and a level reload must bring it back. The steps work on global tables, so the test
 * resets these before and after use.
 */
#include "world/world_tables.h"

#include <gtest/gtest.h>

#include "app/level_flow.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "base/cfile.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "tests/build_paths.h"
#include "world/gameplay_properties.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/materials.h"
#include "world/territories.h"

namespace {

// The start-up steps read the demo tables of the build in the order of the start-up list.
TEST(world_tables, the_start_up_steps_read_the_demo_tables) {
  // Starts from an empty list, so the positions found below come from the two register calls
  // alone.
  startup_hooks_clear();
  ASSERT_TRUE(startup_steps_register());
  ASSERT_TRUE(world_tables_startup_register());
  int level_objects = -1, lods = -1, gameplay = -1, materials = -1;
  for (int i = 0; i < startup_hook_count(STARTUP_SECOND_INIT); ++i) {
    std::string name = startup_hook_name(STARTUP_SECOND_INIT, i);
    if (name == "level objects") level_objects = i;
    if (name == "LOD properties") lods = i;
    if (name == "gameplay properties") gameplay = i;
    if (name == "materials") materials = i;
  }
  // Level objects come before LOD, LOD before gameplay, whose records point to LOD records, and
  // materials after gameplay.
  EXPECT_LT(level_objects, lods);
  EXPECT_LT(lods, gameplay);
  EXPECT_GT(materials, gameplay);
  startup_hooks_clear();

  // The pools and the file layer's data directory are set up before the first step reads a table.
  ASSERT_TRUE(named_pools_create());
  cf_init(build_paths::data_dir().c_str());
  materials_tables_reset();
  level_flow_reset();
  EXPECT_TRUE(world_level_objects_step()) << thread_scratch_text();
  EXPECT_TRUE(world_lod_properties_step()) << thread_scratch_text();
  EXPECT_TRUE(world_gameplay_properties_step()) << thread_scratch_text();
  EXPECT_TRUE(world_materials_step()) << thread_scratch_text();

  const level_object_info* crate = level_object_info_from_name("CRATE_WOOD");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->hitpoints, 40);
  EXPECT_EQ(crate->physical_material, material_id_from_name("wood"));
  EXPECT_NE(crate->physical_material, material_id_from_name("default"));
  // This look-up gives the record named "Default" rather than null.
  EXPECT_STREQ(level_object_info_from_name("boulder")->name, "Default");
  EXPECT_EQ(material_from_id(material_id_from_name("concrete"))->link_strength, 25000u);
  EXPECT_STREQ(effect_material_from_index(material_effect_index(material_id_from_name("glass")))->name, "glass");
  EXPECT_EQ(melee_group_count(), 2);
  const gameplay_properties* house = nullptr;
  ASSERT_TRUE(gameplay_properties_from_name("house_small", &house));
  // Compares pointers: the gameplay record must refer to the very LOD record that the name look-up
  // returns.
  EXPECT_EQ(house->lod, lod_properties_from_name("small_props"));
  EXPECT_EQ(house->team, 2);
  EXPECT_STREQ(gameplay_properties_default()->lod->name, "Default");

  territories_reset();
  ASSERT_TRUE(territories_load(-1)) << thread_scratch_text();
  const territory_info* demo = territory_from_name("demo");
  ASSERT_NE(demo, nullptr);
  EXPECT_STREQ(territory_district_at_zone(demo, 0x8800)->name, "demo_hills");
  // The district list is a ring, so two steps from the first district lead back to it.
  EXPECT_EQ(demo->districts->next->next, demo->districts);
  territories_reset();

  // The level start refills the level-object states.
  level_object_state* state = level_object_state_alloc(crate);
  ASSERT_NE(state, nullptr);
  // One state is in use, which leaves one fewer than the full number.
  EXPECT_EQ(level_object_states_free_count(), LEVEL_OBJECT_STATES - 1);
  // Nothing frees the state by hand; the reload makes all of them free again, so the pointer must
  // not be used afterwards.
  level_reload();
  EXPECT_EQ(level_object_states_free_count(), LEVEL_OBJECT_STATES);
  level_flow_reset();
  materials_tables_reset();
  cf_shutdown();
}

}  // namespace
