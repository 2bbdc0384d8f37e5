// The ambient prop table: canonical attach names, required fields, effect entries keyed by state
// before action, a kind whose effects all fail, the cap of three effects and the pool of twenty.
#include "ai/population/ambient_props.h"

#include <gtest/gtest.h>

#include <string>

#include "characters/anim/anim_names.h"
#include "effects/effect_sound_hooks.h"
#include "tests/effects/effect_rows.h"
#include "tests/weapons/item_rows.h"

namespace {

// Builds small prop tables as XML text, feeds them to the reader and checks which records and
// effects survive. effect_entry() writes one effect and leaves out the state or action element
// when its argument is null; kind() wraps effects in a prop record, and read() parses the records
// and returns how many were kept. The fixture first loads the effects and items the records name,
// because an unresolved name drops its entry or record. Each read() replaces what an earlier one
// loaded.
std::string effect_entry(const char* state, const char* action, const char* effect = "smoke",
                         const char* attach = "weapon_handle") {
  std::string e = "<anim_effect_info>";
  if (state) e += std::string("<anim_state_name>") + state + "</anim_state_name>";
  if (action) e += std::string("<anim_action_name>") + action + "</anim_action_name>";
  e += std::string("<anim_effect_type>") + effect + "</anim_effect_type><anim_effect_attach_name>" + attach +
       "</anim_effect_attach_name><looping_effect>yes</looping_effect><attach_effect>true</attach_effect>" +
       "<anim_start_tag>" + ANIM_TAG_NAMES[1] + "</anim_start_tag></anim_effect_info>";
  return e;
}

std::string kind(const char* item, const std::string& extra, const char* hand = "R-Hand") {
  return std::string("<amb_prop_info><Name>") + item + "</Name><human_attach_point>" + hand +
         "</human_attach_point><obj_attach_point>weapon_handle</obj_attach_point><delete_on_exit>no</delete_on_exit>" +
         extra + "</amb_prop_info>";
}

class ambient_props_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sound hooks are taken before the effect rows are loaded, so that TearDown can hand these
    // same hooks to effect_rows_clear().
    sounds_ = effect_sound_hooks_get();
    // The order matters: the tests check an effect by its place here, smoke 0 and spark 1.
    const char* effects[] = {"smoke", "spark"};
    ASSERT_TRUE(effect_rows_load(effects, 2));
    ASSERT_TRUE(item_rows_load({"beer", "clipboard", "toolbox", "box"}));
  }
  void TearDown() override {
    ambient_prop_clear();
    item_table_main_clear();
    effect_rows_clear(sounds_);
  }
  // The parsed text is closed before returning, so whatever the tests look up afterwards must not
  // depend on it.
  static int read(const std::string& records) {
    xml_node* table = xtbl_open_text(("<root><Table>" + records + "</Table></root>").c_str());
    EXPECT_NE(table, nullptr);
    const int kept = ambient_prop_read(table);
    xtbl_close(table);
    return kept;
  }
  effect_sound_hooks sounds_;
};

TEST(ambient_prop_names, only_the_four_canonical_attach_names_resolve_to_one_copy) {
  // Attach points are compared by address, so every spelling of a name has to give the same
  // pointer.
  const char* own = ambient_prop_attach_name("r-hand");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(ambient_prop_attach_name("R-HAND"), own);
  EXPECT_NE(ambient_prop_attach_name("Weapon_Handle"), nullptr);
  EXPECT_NE(ambient_prop_attach_name("l-hand"), nullptr);
  EXPECT_NE(ambient_prop_attach_name("destruction"), nullptr);
  EXPECT_EQ(ambient_prop_attach_name("right hand"), nullptr);
  EXPECT_EQ(ambient_prop_attach_name(nullptr), nullptr);
}

TEST_F(ambient_props_test, records_need_their_item_attach_points_and_delete_flag) {
  const std::string no_delete =
      "<amb_prop_info><Name>box</Name><human_attach_point>r-hand</human_attach_point>"
      "<obj_attach_point>weapon_handle</obj_attach_point></amb_prop_info>";
  // One of five is kept: unknown_item is no loaded item, pocket is no attach name, no_delete lacks
  // the delete flag, and toolbox names a walk animation that does not resolve. That field may be
  // absent, but a wrong name in it costs the record.
  EXPECT_EQ(read(kind("beer", "") + kind("unknown_item", "") + kind("clipboard", "", "pocket") + no_delete +
                 kind("toolbox", "<walk_anim_name>no_such_state</walk_anim_name>")),
            1);
  const amb_prop_info* beer = ambient_prop_find("BEER");
  ASSERT_NE(beer, nullptr);
  EXPECT_EQ(beer->human_attach_point, ambient_prop_attach_name("r-hand"));
  EXPECT_EQ(beer->walk_anim, -1);
  EXPECT_EQ(beer->perm_effect, -1);
  EXPECT_EQ(ambient_prop_find_index("beer"), 0);
  EXPECT_EQ(ambient_prop_find("clipboard"), nullptr);

  const std::string always =
      "<always_on_effect><perm_effect_type>spark</perm_effect_type>"
      "<perm_effect_attach_name>destruction</perm_effect_attach_name></always_on_effect>";
  EXPECT_EQ(read(kind("beer", always + "<delete_on_exit>1</delete_on_exit>")), 1);
  EXPECT_EQ(ambient_prop_find("beer")->perm_effect, 1);
}

TEST_F(ambient_props_test, effects_are_keyed_by_the_state_first_and_a_kind_whose_effects_all_fail_is_not_loaded) {
  const char* state = anim_state_name(5);
  const char* action = anim_action_name(330);
  ASSERT_NE(state, nullptr);
  ASSERT_NE(action, nullptr);
  // Eight entries, of which the first, second, seventh and eighth are valid. The third shows that
  // a bad state fails the entry even though its action is good.
  const std::string list = "<anim_effect_list>" + effect_entry(state, action) + effect_entry(nullptr, action) +
                           effect_entry("no_such_state", action) + effect_entry(nullptr, "no_such_action") +
                           effect_entry(state, nullptr, "no_such_effect") +
                           effect_entry(state, nullptr, "smoke", "hip") + effect_entry(nullptr, action, "spark") +
                           effect_entry(state, nullptr) + "</anim_effect_list>";
  const std::string failing = "<anim_effect_list>" + effect_entry("no_such_state", action) + "</anim_effect_list>";
  // box loses its only effect and toolbox has an empty list, so neither is kept; a kind without
  // any list is kept, as beer was in the test above.
  EXPECT_EQ(read(kind("beer", list) + kind("box", failing) + kind("toolbox", "<anim_effect_list/>")), 1);
  const amb_prop_info* beer = ambient_prop_find("beer");
  ASSERT_NE(beer, nullptr);
  ASSERT_EQ(beer->anim_effects.count, 3);  // the fourth valid entry is not kept
  const anim_effect_info* first = beer->anim_effects.items[0];
  EXPECT_EQ(first->anim_state, 5);
  EXPECT_EQ(first->anim_action, -1);
  EXPECT_EQ(first->start_tag, 1);
  EXPECT_EQ(first->end_tag, -1);
  EXPECT_EQ(first->flags, AMBIENT_EFFECT_LOOPING | AMBIENT_EFFECT_ATTACHED);
  EXPECT_EQ(beer->anim_effects.items[1]->anim_action, 330);
  EXPECT_EQ(beer->anim_effects.items[2]->effect, 1);
  EXPECT_EQ(ambient_prop_find("box"), nullptr);
  EXPECT_EQ(ambient_prop_find("toolbox"), nullptr);
  EXPECT_EQ(ambient_prop_effects_used(), 3);  // failed and dropped entries went back to the pool

  // Twenty effects fill the pool: later entries and kinds find no room.
  std::string many = "<anim_effect_list>";
  for (int i = 0; i < 3; ++i) many += effect_entry(state, nullptr);
  many += "</anim_effect_list>";
  std::string kinds;
  // Four items make eight kinds, since a repeated name still counts as a kept record. Six kinds
  // take 6 x 3 = 18 effects, the seventh takes the remaining 2, and the eighth is dropped for
  // having none.
  for (const char* item : {"beer", "clipboard", "toolbox", "box", "beer", "clipboard", "toolbox", "box"})
    kinds += kind(item, many);
  EXPECT_EQ(read(kinds), 7);  // the seventh keeps the last two; the eighth gets none
  EXPECT_EQ(ambient_prop_effects_used(), AMBIENT_PROP_EFFECTS_MAX);
}

}  // namespace
