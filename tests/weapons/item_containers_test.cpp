// Where item rows stream from: the package set of each load, the category of a row's container,
// and the high-resolution container's name.
#include "weapons/item_containers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(item_containers, each_load_opens_its_package_set) {
  EXPECT_STREQ(item_package_set_name(false, false), "items_containers");
  EXPECT_STREQ(item_package_set_name(false, true), "mp_items_containers");
  EXPECT_STREQ(item_package_set_name(true, false), "dlc_items_containers");
  EXPECT_STREQ(item_package_set_name(true, true), "dlc_mp_items_containers");
}

TEST(item_containers, a_rows_category_and_whether_it_loads_at_once) {
  const struct {
    int8_t category;
    uint8_t multiplayer_row;
    bool multiplayer_load;
    bool gets_one;
    int container_category;
    bool at_once;
  } cases[] = {
      {ITEM_STREAM_ENVIRONMENTAL, 0, false, true, ITEM_CATEGORY_ITEMS, false},
      {ITEM_STREAM_PLAYER_WEAPON, 0, false, true, ITEM_CATEGORY_ITEMS, false},
      {ITEM_STREAM_UNRECOGNISED, 0, false, true, ITEM_CATEGORY_PRELOAD, true},
      {ITEM_STREAM_BACKPACK, 0, false, true, ITEM_CATEGORY_BACKPACK, false},
      {ITEM_STREAM_CHARACTER_PROP, 0, false, false, -1, false},
      {ITEM_STREAM_CHARACTER_PROP_MESH_ONLY, 0, false, false, -1, false},
      {ITEM_STREAM_MULTIPLAYER, 1, false, false, -1, false},  // single player leaves them alone
      {ITEM_STREAM_MULTIPLAYER, 1, true, true, ITEM_CATEGORY_MP_PRELOAD, true},
      {ITEM_STREAM_ENVIRONMENTAL, 0, true, false, -1, false},  // the multiplayer pass only
      {ITEM_STREAM_CHARACTER_PROP, 1, true, false, -1, false},
  };
  for (const auto& c : cases) {
    item_info row;
    row.category = c.category;
    row.multiplayer = c.multiplayer_row;
    item_container_plan plan;
    EXPECT_EQ(item_container_plan_for(row, c.multiplayer_load, &plan), c.gets_one)
        << int(c.category) << " " << c.multiplayer_load;
    if (!c.gets_one) continue;
    EXPECT_EQ(plan.category, c.container_category) << int(c.category);
    EXPECT_EQ(plan.at_once, c.at_once) << int(c.category);
  }
}

TEST(item_containers, the_high_res_container_is_named_after_the_mesh_in_its_weapon_category) {
  const std::string long_name = std::string(70, 'x') + ".ccmesh_pc";
  const struct {
    uint32_t flags;
    const char* character_mesh;
    const char* static_mesh;
    bool named;
    const char* name;
    int category;
  } cases[] = {
      {ITEM_INFO_HIGH_RES_MAP_LARGE, "rifle.ccmesh_pc", "rifle_world.csmesh_pc", true, "rifle_high",
       ITEM_CATEGORY_LARGE_WEAPON},
      {ITEM_INFO_HIGH_RES_MAP_SMALL, nullptr, "pistol.csmesh_pc", true, "pistol_high", ITEM_CATEGORY_SMALL_WEAPON},
      {ITEM_INFO_HIGH_RES_MAP_SMALL, nullptr, "bare", true, "bare_high", ITEM_CATEGORY_SMALL_WEAPON},
      {0, "rifle.ccmesh_pc", nullptr, false, "", -1},
      {ITEM_INFO_HIGH_RES_MAP_LARGE, nullptr, nullptr, false, "", -1},
      {ITEM_INFO_HIGH_RES_MAP_LARGE, long_name.c_str(), nullptr, false, "", -1},  // refused, never cut
  };
  for (const auto& c : cases) {
    item_info row;
    row.name = "row";
    row.item_flags = c.flags;
    row.character_mesh_name = c.character_mesh;
    row.static_mesh_name = c.static_mesh;
    char name[ITEM_HIGH_RES_NAME_SIZE] = {};
    int category = -1;
    EXPECT_EQ(item_high_res_container_name(row, name, sizeof name, &category), c.named) << c.name;
    if (!c.named) continue;
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(category, c.category);
  }
}

}  // namespace
