// The standard rewards block that activity records carry: each field optional and 0 when missing,
// the two floats read as floats (a fractional control reduction is kept), a bad text left at 0 and
// told to the table reader's watch; and #163's tables keep what they read.
#include "world/level_objects/standard_rewards.h"

#include <gtest/gtest.h>

#include <string>

#include "base/xtbl.h"
#include "world/level_objects/activity_tables.h"

namespace {

struct refusals {
  int count = 0;
};

void refused(void* context, const xml_node*, const xml_node*) { ++static_cast<refusals*>(context)->count; }

TEST(standard_rewards, each_field_is_optional_and_a_bad_text_stays_zero_and_is_told) {
  const struct {
    const char* record;
    bool has_block;
    float control;
    float morale;
    int32_t salvage;
    int told;
  } cases[] = {
      {"<VIZ_Control_Reduction>5</VIZ_Control_Reduction><Morale_Increase>10</Morale_Increase>"
       "<Salvage_Reward>200</Salvage_Reward>",
       true, 5.0f, 10.0f, 200, 0},
      {"<VIZ_Control_Reduction>2.5</VIZ_Control_Reduction><Morale_Increase>0.75</Morale_Increase>", true, 2.5f, 0.75f,
       0, 0},
      {"<Salvage_Reward>5000</Salvage_Reward>", true, 0.0f, 0.0f, 5000, 0},
      {"", true, 0.0f, 0.0f, 0, 0},
      {"<Morale_Increase>lots</Morale_Increase><Salvage_Reward>many</Salvage_Reward>"
       "<VIZ_Control_Reduction>3</VIZ_Control_Reduction>",
       true, 3.0f, 0.0f, 0, 2},
      {nullptr, false, 0.0f, 0.0f, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record ? c.record : "(no block)");
    const std::string text = std::string("<root><Table><Row><Name>r</Name>") +
                             (c.record ? std::string("<Standard_Rewards>") + c.record + "</Standard_Rewards>" : "") +
                             "</Row></Table></root>";
    xml_node* table = xtbl_open_text(text.c_str());
    ASSERT_NE(table, nullptr);
    refusals seen;
    const xtbl_watch outer = xtbl_set_watch({refused, &seen});
    standard_rewards r{1.0f, 1.0f, 1};
    EXPECT_EQ(standard_rewards_read(table->child, &r), c.has_block);
    xtbl_set_watch(outer);
    xtbl_close(table);
    EXPECT_FLOAT_EQ(r.viz_control_reduction, c.control);
    EXPECT_FLOAT_EQ(r.morale_increase, c.morale);
    EXPECT_EQ(r.salvage, c.salvage);
    EXPECT_EQ(seen.count, c.told);
  }
}

// The house arrest table reads its rewards through the block's reader: its fractions are kept.
TEST(standard_rewards, the_house_arrest_records_keep_their_fractional_rewards) {
  xml_node* table = xtbl_open_text(
      "<root><Table><house_arrest><Name>ha</Name><Level>1</Level><Radio_Message>r</Radio_Message>"
      "<reinforcement_list></reinforcement_list><Standard_Rewards><VIZ_Control_Reduction>1.5</VIZ_Control_Reduction>"
      "<Morale_Increase>2.25</Morale_Increase><Salvage_Reward>300</Salvage_Reward></Standard_Rewards>"
      "</house_arrest></Table></root>");
  ASSERT_NE(table, nullptr);
  activity_tables_clear();
  EXPECT_EQ(house_arrest_table_load_from(table, -1), 1);
  xtbl_close(table);
  const house_arrest_record* r = house_arrest_find("ha");
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->rewards.viz_control_reduction, 1.5f);
  EXPECT_FLOAT_EQ(r->rewards.morale_increase, 2.25f);
  EXPECT_EQ(r->rewards.salvage, 300);
  activity_tables_clear();
}

}  // namespace
