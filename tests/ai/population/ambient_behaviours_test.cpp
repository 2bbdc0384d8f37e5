// The ambient behaviour lists: the reader's rules (names, overrides, numbers, the refused long name,
// the missing entry list) and the choice by hour, morale, sex and chance.
#include "ai/population/ambient_behaviours.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"

namespace {

// The first list mixes good and bad values: a hexadecimal chance, a negative one, and an override
// and a prop that name nothing. The second has a 30-character name, and the third has no entry
// list at all, which differs from the empty one in the second.
constexpr const char LISTS[] = R"(<root><Table>
  <Behaviors><Name>Default</Name><Behavior_List>
    <Behavior><Animation_Override>Wounded Left Leg</Animation_Override><Chance>0x1e</Chance>
      <Day_Start>6</Day_Start><Day_End>18</Day_End><MaleFemaleRatio>0</MaleFemaleRatio>
      <Morale_Min>0.25</Morale_Min><Morale_Max>1</Morale_Max></Behavior>
    <Behavior><Animation_Override>juggling</Animation_Override><Ambient_Prop>no_such_prop</Ambient_Prop>
      <Chance>-5</Chance></Behavior>
  </Behavior_List></Behaviors>
  <Behaviors><Name>a_behaviour_list_name_too_long</Name><Behavior_List/></Behaviors>
  <Behaviors><Name>Bare</Name></Behaviors>
</Table></root>)";

// Loads the lists above before each test and clears them afterwards, since they are kept outside
// the fixture and would otherwise reach the next test.
class ambient_behaviours_test : public ::testing::Test {
 protected:
  void SetUp() override { read(LISTS); }
  void TearDown() override { ambient_behavior_clear(); }
  // Reads the text and closes the table again, so whatever the tests look at later must not depend
  // on the parsed nodes. A failed ASSERT leaves only this function, not the calling test.
  static void read(const char* text) {
    xml_node* table = xtbl_open_text(text);
    ASSERT_NE(table, nullptr);
    ambient_behavior_read(table);
    xtbl_close(table);
  }
};

TEST_F(ambient_behaviours_test, the_reader_keeps_names_that_fit_and_reads_every_entry) {
  ASSERT_EQ(ambient_behavior_count(), 2);  // the long name is refused
  // Lists are found whatever the case of the letters.
  EXPECT_EQ(ambient_behavior_find("DEFAULT"), 0);
  // The refused list takes up no index, so the third list in the text becomes number 1.
  EXPECT_EQ(ambient_behavior_find("Bare"), 1);
  EXPECT_EQ(ambient_behavior_find("a_behaviour_list_name_too_long"), -1);
  const ambient_behavior_list* l = ambient_behavior_at(0);
  ASSERT_EQ(l->count, 2);
  EXPECT_EQ(l->entries[0].anim_override, 3);
  // The name is held in lower case, while the table spells it with capitals and still matches.
  EXPECT_STREQ(ambient_anim_override_name(3), "wounded left leg");
  // 0x1e is read as hexadecimal, giving 30.
  EXPECT_EQ(l->entries[0].chance, 30);
  // A ratio of 0 gives a female weight of 1, so such an entry is open to women at full weight.
  EXPECT_FLOAT_EQ(l->entries[0].female_weight, 1.0f);
  EXPECT_FLOAT_EQ(l->entries[0].morale_min, 0.25f);
  EXPECT_EQ(l->entries[1].anim_override, -1);  // unknown names give none
  EXPECT_EQ(l->entries[1].prop, -1);
  EXPECT_EQ(l->entries[1].chance, -5);
  // A list without its entry element is kept, with no entries.
  EXPECT_EQ(ambient_behavior_at(1)->count, 0);

  // The fixture's read has closed its own table, so the check gets a freshly opened one.
  xml_node* table = xtbl_open_text(LISTS);
  ASSERT_NE(table, nullptr);
  // The check refuses the table for the unknown override (its first problem) and the long name.
  EXPECT_FALSE(ambient_behavior_check(table, "test"));
  EXPECT_NE(strstr(thread_scratch_text(), "\"Animation_Override\": \"juggling\" names no animation override"), nullptr)
      << thread_scratch_text();
  // The report quotes the first problem and gives only the number of all of them.
  EXPECT_NE(strstr(thread_scratch_text(), "3 problems in all"), nullptr) << thread_scratch_text();
  xtbl_close(table);
  table = xtbl_open_text(
      R"(<root><Table><Behaviors><Name>late</Name><Behavior_List><Behavior><Day_Start>22</Day_Start>
      <Day_End>4</Day_End></Behavior></Behavior_List></Behaviors></Table></root>)");
  ASSERT_NE(table, nullptr);
  // A window from 22 to 4 does not wrap around midnight, so no hour lies within it and the check
  // refuses the table.
  EXPECT_FALSE(ambient_behavior_check(table, "test"));
  EXPECT_NE(strstr(thread_scratch_text(), "never matches"), nullptr) << thread_scratch_text();
  xtbl_close(table);
  read(R"(<root><Table><Behaviors><Name>Bare</Name></Behaviors></Table></root>)");
  EXPECT_NE(strstr(thread_scratch_text(), "Could not find required attribute Behaviors:Behavior_List."), nullptr)
      << thread_scratch_text();
}

TEST_F(ambient_behaviours_test, the_choice_by_hour_morale_sex_and_chance) {
  // Each list isolates one condition of the choice. Where the start hour is left out the entry
  // must still be open at noon, the hour most rows use.
  read(R"(<root><Table>
    <Behaviors><Name>night</Name><Behavior_List><Behavior><Chance>100</Chance><Day_Start>22</Day_Start>
      <Day_End>4</Day_End><Morale_Max>1</Morale_Max></Behavior></Behavior_List></Behaviors>
    <Behaviors><Name>sexes</Name><Behavior_List>
      <Behavior><Chance>100</Chance><Day_End>24</Day_End><MaleFemaleRatio>1</MaleFemaleRatio><Morale_Max>1</Morale_Max></Behavior>
      <Behavior><Chance>100</Chance><Day_End>24</Day_End><MaleFemaleRatio>-1</MaleFemaleRatio><Morale_Max>1</Morale_Max></Behavior>
    </Behavior_List></Behaviors>
    <Behaviors><Name>crowded</Name><Behavior_List>
      <Behavior><Chance>60</Chance><Day_End>24</Day_End><Morale_Max>1</Morale_Max></Behavior>
      <Behavior><Chance>60</Chance><Day_End>24</Day_End><Morale_Max>1</Morale_Max></Behavior>
      <Behavior><Chance>50</Chance><Day_End>24</Day_End><Morale_Max>1</Morale_Max></Behavior>
    </Behavior_List></Behaviors>
    <Behaviors><Name>sparse</Name><Behavior_List>
      <Behavior><Chance>30</Chance><Day_End>24</Day_End><Morale_Min>0.5</Morale_Min><Morale_Max>1</Morale_Max></Behavior>
      <Behavior><Chance>20</Chance><Day_End>24</Day_End><Morale_Max>1</Morale_Max></Behavior>
    </Behavior_List></Behaviors>
  </Table></root>)");
  const int night = ambient_behavior_find("night"), sexes = ambient_behavior_find("sexes");
  const int crowded = ambient_behavior_find("crowded"), sparse = ambient_behavior_find("sparse");
  // One call and the entry it must choose, -1 for none. The roll is measured against the running
  // sum of the chances: in "crowded" the first entry takes rolls below 60 and the second those up
  // to 120, so 59 gives 0 and 99.9 gives 1. In "sparse" the sum is 30 + 20 = 50, so a roll of 60
  // chooses nothing.
  const struct {
    const char* name;
    int list;
    bool female;
    float t, morale, roll;
    int chosen;
  } rows[] = {
      {"a window ending before it starts, at 23:00", night, true, 23.0f, 0.5f, 0.0f, -1},
      {"the same at 02:00", night, true, 2.0f, 0.5f, 0.0f, -1},
      {"ratio 1 to a female", sexes, true, 12.0f, 0.5f, 99.0f, 0},
      {"ratio 1 never to a male, ratio -1 to him", sexes, false, 12.0f, 0.5f, 0.0f, 1},
      {"the first of two 60s", crowded, true, 12.0f, 0.5f, 59.0f, 0},
      {"the second of two 60s", crowded, true, 12.0f, 0.5f, 99.9f, 1},
      {"chances below 100 leave the rest", sparse, true, 12.0f, 0.75f, 60.0f, -1},
      {"the morale window at 0.75", sparse, true, 12.0f, 0.75f, 10.0f, 0},
      {"below the morale window the roll goes on", sparse, true, 12.0f, 0.25f, 10.0f, 1},
      {"no list", -1, true, 12.0f, 0.5f, 0.0f, -1},
  };
  // The choice takes hour, morale and roll as arguments and draws nothing itself, which is why
  // each row has one fixed answer.
  for (const auto& r : rows)
    EXPECT_EQ(ambient_behavior_choose(r.list, r.female, r.t, r.morale, r.roll), r.chosen) << r.name;
  // The third entry of "crowded" is never reached.
  for (float roll = 0.0f; roll < 100.0f; roll += 0.5f)
    ASSERT_NE(ambient_behavior_choose(crowded, false, 12.0f, 0.5f, roll), 2) << roll;
}

}  // namespace
