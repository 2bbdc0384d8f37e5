// Action node types: the record's limits and defaults, shared anim states, link chains cut at
// five or at a cycle, link-target marks, and a package's redefinition that fails to parse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/world/node_types_fixture.h"
#include "world/level_objects/level_node_hooks.h"

namespace {

// Knows one name; for others it returns false and leaves out alone, which is how a record comes to
// have an unknown state.
bool known_state(const char* name, int32_t* out) {
  if (std::strcmp(name, "lean") != 0) return false;
  *out = 7;
  return true;
}
bool known_action(const char* name, int32_t* out) {
  if (std::strcmp(name, "wave") != 0) return false;
  *out = 409;
  return true;
}
// A row number, or -1 for a name without a row.
int32_t effect_row(const char* name) { return std::strcmp(name, "glow") == 0 ? 3 : -1; }

// Types, their shared states and the hooks are global, so each test starts from an empty table
// with the three lookups installed and puts the hooks back afterwards. The exact counts asserted
// below depend on that.
class action_node_types : public ::testing::Test {
 protected:
  void SetUp() override {
    action_node_types_clear();
    level_node_hooks& hooks = level_node_hooks_get();
    hooks.anim_state_id = known_state;
    hooks.anim_action_id = known_action;
    hooks.effect_row = effect_row;
  }
  void TearDown() override {
    action_node_types_clear();
    level_node_hooks_reset();
  }
  // A null link leaves the element out, which ends a chain at this type.
  static std::string linked(const char* name, const char* link) {
    return node_type_record(name, "allow_viz", node_anim_state(1, 2),
                            link ? std::string("<node_link_type>") + link + "</node_link_type>" : "");
  }
  // Gives an empty string for a type without a link, so that a cut link can be compared as text.
  static const char* link_of(const char* name) {
    const action_node_type* link = action_node_type_link(action_node_type_find(name));
    return link ? link->name : "";
  }
};

TEST_F(action_node_types, five_entries_keep_four_and_the_rest_of_the_record_is_still_read) {
  std::string five;
  // Different times keep the five entries from being shared. The fourth has a min_time of 4 s,
  // stored as 4000 ms, and is the last one kept.
  for (int i = 0; i < 5; ++i) five += node_anim_state(1.0f + i, 2.0f + i);
  const std::string extra =
      "<ambinet_prop_info><ambient_prop_type>crate</ambient_prop_type>"
      "<prop_creation_time>Before Entry Anim</prop_creation_time></ambinet_prop_info>"
      "<hotspot_effect><effect>glow</effect><object_effect_offset><X>0</X><Y>1</Y><Z>0</Z></object_effect_offset>"
      "</hotspot_effect>";
  ASSERT_EQ(node_types_load(node_type_record("cabinet", "allow_player weapon_cabinet", five, extra)), 1);
  const action_node_type* t = action_node_type_find("CABINET");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->state_count, 4);
  EXPECT_EQ(action_node_type_state(t, 3)->min_time, 4000);
  EXPECT_EQ(action_node_type_state(t, 4), nullptr);
  // No state here gives a heading, which sets ANT_NO_HEADINGS although the record does not name
  // it.
  EXPECT_EQ(t->flags & (ANT_ALLOW_PLAYER | ANT_WEAPON_CABINET | ANT_NO_HEADINGS),
            ANT_ALLOW_PLAYER | ANT_WEAPON_CABINET | ANT_NO_HEADINGS);
  EXPECT_STREQ(t->prop_type, "crate");
  EXPECT_EQ(t->prop_creation_time, ACTION_NODE_PROP_BEFORE_ENTRY);
  EXPECT_FALSE(t->flags & ANT_PROP_WITHOUT_TIME);
  EXPECT_EQ(t->hotspot_effect, 3);
  EXPECT_FLOAT_EQ(t->hotspot_offset.y, 1.0f);
}

TEST_F(action_node_types, equal_states_are_shared_and_times_headings_and_names_are_read) {
  const std::string state =
      "<anim_state_entry><anim_state>lean</anim_state><min_time>-3</min_time><max_time>-1</max_time>"
      "<object_interaction_info><anim_heading>90</anim_heading></object_interaction_info>"
      "<state_action_grid><state_action_info><state_action>wave</state_action><action_cooldown_min>1"
      "</action_cooldown_min><action_cooldown_max>2</action_cooldown_max></state_action_info>"
      "<state_action_info><state_action>unknown</state_action></state_action_info></state_action_grid>"
      "</anim_state_entry>";
  const std::string unknown_state =
      "<anim_state_entry><anim_state>sit</anim_state><min_time>1</min_time>"
      "<max_time>2</max_time></anim_state_entry>";
  // bad is refused for its unknown anim state, so two of the three load. An unknown action is
  // milder: only that action is dropped, which leaves one.
  ASSERT_EQ(node_types_load(node_type_record("a", "allow_viz", state) + node_type_record("b", "allow_viz", state) +
                            node_type_record("bad", "allow_viz", unknown_state)),
            2);
  // a and b hold equal entries, which are stored once, so both types lead to the same state.
  EXPECT_EQ(action_node_anim_state_count(), 1);
  EXPECT_EQ(action_node_type_find("bad"), nullptr);
  const action_node_anim_state* s = action_node_type_state(action_node_type_find("a"), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s, action_node_type_state(action_node_type_find("b"), 0));
  EXPECT_EQ(s->anim_state, 7);
  // The times -3 and -1 are raised to 0. The heading is turned from degrees into radians, 90 into
  // 1.5708.
  EXPECT_EQ(s->min_time, 0);
  EXPECT_EQ(s->max_time, 0);
  EXPECT_NEAR(s->anim_heading, 1.5708f, 1e-3f);
  ASSERT_EQ(s->action_count, 1);
  EXPECT_EQ(s->actions[0].action, 409);
  EXPECT_EQ(s->actions[0].cooldown_max, 2000);
  EXPECT_FALSE(action_node_type_find("a")->flags & ANT_NO_HEADINGS);
}

// A time the milliseconds cannot hold (1e30 s overflowed the conversion) refuses its type; a
// cooldown that cannot is dropped and the action kept.
TEST_F(action_node_types, times_beyond_the_milliseconds_range_are_refused_not_wrapped) {
  auto state = [](const char* min, const char* max, const char* cooldown) {
    return std::string("<anim_state_entry><anim_state>lean</anim_state><min_time>") + min + "</min_time><max_time>" +
           max +
           "</max_time><state_action_grid><state_action_info><state_action>wave</state_action>"
           "<action_cooldown_min>0</action_cooldown_min><action_cooldown_max>" +
           cooldown + "</action_cooldown_max></state_action_info></state_action_grid></anim_state_entry>";
  };
  // Only cool loads. A small negative such as -3 s is raised to 0 in the test above, but -1e30 s
  // is out of range and refuses its type. The cooldown of 3e9 s would be 3e12 ms, past a 32-bit
  // integer.
  ASSERT_EQ(node_types_load(node_type_record("huge", "allow_viz", state("1", "1e30", "2")) +
                            node_type_record("low", "allow_viz", state("-1e30", "2", "2")) +
                            node_type_record("cool", "allow_viz", state("1", "2", "3e9"))),
            1);
  EXPECT_EQ(action_node_type_find("huge"), nullptr);
  EXPECT_EQ(action_node_type_find("low"), nullptr);
  const action_node_anim_state* s = action_node_type_state(action_node_type_find("cool"), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->max_time, 2000);
  ASSERT_EQ(s->action_count, 1);
  EXPECT_EQ(s->actions[0].cooldown_max, 0) << "the cooldown that does not fit is not taken";
}

TEST_F(action_node_types, a_cycle_loses_the_first_link_a_chain_of_five_its_head_and_four_stay_whole) {
  // Following the links from c1 passes five types, one more than a chain may have, so c1 loses its
  // link and c2 to c5 remain as a chain of four. a and b lead to each other; cutting the link of a
  // breaks the loop, so b still leads to a.
  ASSERT_EQ(node_types_load(linked("a", "b") + linked("b", "a") + linked("c1", "c2") + linked("c2", "c3") +
                            linked("c3", "c4") + linked("c4", "c5") + linked("c5", nullptr) + linked("d1", "d2") +
                            linked("d2", "d3") + linked("d3", "d4") + linked("d4", nullptr) + linked("self", "self")),
            12);
  struct expect {
    const char* type;
    const char* link;
  } cases[] = {{"a", ""},    {"b", "a"},   {"c1", ""},   {"c2", "c3"}, {"c3", "c4"},
               {"c4", "c5"}, {"d1", "d2"}, {"d2", "d3"}, {"d3", "d4"}, {"self", ""}};
  for (const expect& c : cases) EXPECT_STREQ(link_of(c.type), c.link) << c.type;
  // Link targets are marked; the heads of chains are not.
  for (const char* target : {"a", "c3", "c5", "d2", "d4"})
    EXPECT_TRUE(action_node_type_find(target)->flags & ANT_LINK_TARGET) << target;
  // Marks follow the links that survive: b and c2 were named as targets, but by a and c1, whose
  // links were cut.
  for (const char* head : {"b", "c1", "c2", "d1", "self"})
    EXPECT_FALSE(action_node_type_find(head)->flags & ANT_LINK_TARGET) << head;
}

TEST_F(action_node_types, a_redefinition_that_fails_leaves_the_earlier_type_whole) {
  ASSERT_EQ(node_types_load(node_type_record("guard post", "allow_viz reusable", node_anim_state(3, 4))), 1);
  const action_node_type* before = action_node_type_find("guard post");
  ASSERT_NE(before, nullptr);
  // A package's record without its flags fails; one that parses replaces the type in place.
  const std::string broken =
      "<Ambient_Behaviors><Name>guard post</Name><cooldown_period>9</cooldown_period>"
      "<anim_state_list>" +
      node_anim_state(5, 6) + "</anim_state_list></Ambient_Behaviors>";
  // The record has a name, a cooldown and a state but no flags. None of it may reach the stored
  // type: the cooldown of 9 would show as 9000 and the min_time of 5 as 5000.
  EXPECT_EQ(node_types_load(broken), 0);
  const action_node_type* after = action_node_type_find("guard post");
  ASSERT_EQ(after, before);
  EXPECT_EQ(after->cooldown, 2000);
  EXPECT_EQ(after->flags & (ANT_ALLOW_VIZ | ANT_REUSABLE), ANT_ALLOW_VIZ | ANT_REUSABLE);
  EXPECT_EQ(action_node_type_state(after, 0)->min_time, 3000);
  EXPECT_EQ(node_types_load(node_type_record("guard post", "allow_korrid", node_anim_state(5, 6))), 1);
  // The type keeps its place, so a pointer held since before the redefinition stays good and sees
  // the new values. ANT_ALLOW_VIZ is gone afterwards: the new flags replace the old ones and are
  // not merged.
  EXPECT_EQ(action_node_type_find("guard post"), before);
  EXPECT_EQ(before->flags & (ANT_ALLOW_VIZ | ANT_ALLOW_KORRID), ANT_ALLOW_KORRID);
  EXPECT_EQ(action_node_type_count(), 1);
}

TEST_F(action_node_types, the_ambient_list_keeps_32_names_without_repeats) {
  std::string records;
  // i % 36 gives act0 to act35 and then act0 to act3 again. That is 36 different names for 32
  // places, so act31 is the last kept and act33 is not found.
  for (int i = 0; i < 40; ++i)
    records += "<ambient_action_types><name>act" + std::to_string(i % 36) + "</name></ambient_action_types>";
  xml_node* table = xtbl_open_text(("<root><Table>" + records + "</Table></root>").c_str());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(ambient_action_types_load_from(table), AMBIENT_ACTION_TYPE_MAX);
  // The lookups below run after the table is closed, so the list cannot lean on text the table
  // owns.
  xtbl_close(table);
  EXPECT_EQ(ambient_action_type_find("ACT31"), 31);
  EXPECT_EQ(ambient_action_type_find("act33"), -1);
  // The type stores an index into the ambient list, 4 for act4, so the list has to be loaded
  // before the types.
  ASSERT_EQ(node_types_load(node_type_record("idle", "allow_viz", node_anim_state(1, 2),
                                             "<ambient_action_type>act4</ambient_action_type>")),
            1);
  EXPECT_EQ(action_node_type_find("idle")->ambient_action_type, 4);
}

}  // namespace
