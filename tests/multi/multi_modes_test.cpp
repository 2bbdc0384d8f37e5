// The multiplayer mode queries the characters ask: the weapon rule of the running mode and the
// default weapon of a participant's class, over the program's weapon table.
#include "multi/multi_modes.h"

#include <gtest/gtest.h>

#include "app/table_check.h"
#include "base/xtbl.h"
#include "weapons/weapon_table.h"

namespace {

class multi_modes_test : public ::testing::Test {
 protected:
  void SetUp() override {
    weapon_table_main_clear();
    xml_node* parsed = xtbl_open_text(
        "<root><Table><Weapon><Name>rifle</Name><Unique_ID>3</Unique_ID><Weapon_Class>bullet</Weapon_Class>"
        "<Animation_Group>Rifle</Animation_Group><Magazine_Size>30</Magazine_Size><Num_Magazines>4</Num_Magazines>"
        "<Max_Rounds>240</Max_Rounds><Ammo_Box_Restock>60</Ammo_Box_Restock>"
        "<Default_Refire_Delay>250</Default_Refire_Delay><Range_Max>80</Range_Max><Range_Red>60</Range_Red>"
        "<Min_Engagement_Distance>2</Min_Engagement_Distance><Max_Engagement_Distance>50</Max_Engagement_Distance>"
        "<aim_assist>0.5</aim_assist></Weapon></Table></root>");
    ASSERT_NE(parsed, nullptr);
    table_problems problems{"weapon table", "test"};
    ASSERT_TRUE(weapon_table_read(const_cast<weapon_table&>(weapon_table_main()), parsed, {}, problems));
    xtbl_close(parsed);
  }
  void TearDown() override { weapon_table_main_clear(); }
};

// Without game modes every row of the table may be used; a null row or a record that is not a row
// is refused, whatever the use. No participant has a class with a default weapon.
TEST_F(multi_modes_test, no_mode_restricts_a_row_of_the_weapon_table_and_no_class_has_a_default_weapon) {
  const weapon_info* rifle = weapon_info_find("rifle");
  ASSERT_NE(rifle, nullptr);
  const weapon_info stray;
  for (int use : {0, MULTI_WEAPON_USE_MELEE}) {
    EXPECT_TRUE(multi_mode_weapon_allowed(nullptr, rifle, use)) << use;
    EXPECT_FALSE(multi_mode_weapon_allowed(nullptr, nullptr, use)) << use;
    EXPECT_FALSE(multi_mode_weapon_allowed(nullptr, &stray, use)) << use;
  }
  EXPECT_EQ(multi_class_default_weapon(0x1234u), nullptr);
}

}  // namespace
