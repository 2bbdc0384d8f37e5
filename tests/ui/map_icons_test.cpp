// The map's icon lists and the fog-of-war set: an owner has one icon on one of the two lists, a
// second add changes its kind or list, a kind out of range and a full list are refused without
// losing the icon the owner had, removal clears both lists; the set keeps a handle once and
// refuses its 256th.
#include <gtest/gtest.h>

#include "ui/map_icons.h"

namespace {

class map_icons_test : public ::testing::Test {
 protected:
  void SetUp() override { map_icons_clear(); }
  void TearDown() override { map_icons_clear(); }
};

TEST_F(map_icons_test, an_owner_has_one_icon_on_the_list_it_was_last_added_to) {
  const struct {
    const char* what;
    int32_t kind;
    bool priority;
    bool on_main, on_priority;
    int32_t kind_after;
  } steps[] = {
      {"added to the main list", 3, false, true, false, 3},
      {"added again with another kind", 40, false, true, false, 40},
      {"moved to the priority list", 1, true, false, true, 1},
      {"a kind past the last refused", MAP_ICON_KINDS, false, false, true, 1},
      {"a negative kind refused", -1, true, false, true, 1},
      {"back on the main list", 57, false, true, false, 57},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    map_icon_add(0x88000030, s.kind, s.priority);
    EXPECT_EQ(map_icon_find(0x88000030), s.on_main);
    EXPECT_EQ(map_icon_find_priority(0x88000030), s.on_priority);
    EXPECT_EQ(map_icon_kind(0x88000030), s.kind_after);
    EXPECT_EQ(map_icon_count(false) + map_icon_count(true), 1);
  }
  map_icon_remove(0x88000030);
  EXPECT_FALSE(map_icon_find(0x88000030) || map_icon_find_priority(0x88000030));
  EXPECT_EQ(map_icon_kind(0x88000030), -1);
  map_icon_add(OBJECT_HANDLE_NONE, 0, false);
  EXPECT_EQ(map_icon_count(false), 0) << "no object, no icon";
}

TEST_F(map_icons_test, a_full_list_refuses_and_removal_closes_the_gap) {
  const struct {
    bool priority;
    int capacity;
  } lists[] = {{false, MAP_ICONS_MAX}, {true, MAP_PRIORITY_ICONS_MAX}};
  for (const auto& l : lists) {
    SCOPED_TRACE(l.priority ? "the priority list" : "the main list");
    map_icons_clear();
    for (int i = 0; i < l.capacity; ++i) map_icon_add(0x1000 + i, i % MAP_ICON_KINDS, l.priority);
    ASSERT_EQ(map_icon_count(l.priority), l.capacity);
    map_icon_add(0x9999, 2, l.priority);
    EXPECT_EQ(map_icon_count(l.priority), l.capacity) << "one more is refused";
    EXPECT_EQ(map_icon_kind(0x9999), -1);
    // An owner on the other list keeps its icon when the full list refuses to take it.
    map_icon_add(0x9999, 2, !l.priority);
    map_icon_add(0x9999, 4, l.priority);
    EXPECT_EQ(map_icon_kind(0x9999), 2);
    map_icon_remove(0x1000);
    EXPECT_FALSE(map_icon_find(0x1000) || map_icon_find_priority(0x1000));
    map_icon_add(0x9999, 4, l.priority);
    EXPECT_EQ(map_icon_kind(0x9999), 4) << "the freed place takes it";
    EXPECT_EQ(map_icon_count(l.priority), l.capacity);
    EXPECT_EQ(map_icon_kind(0x1000 + l.capacity - 1), (l.capacity - 1) % MAP_ICON_KINDS) << "the last one kept";
  }
}

TEST_F(map_icons_test, the_fog_of_war_set_keeps_a_handle_once_and_refuses_when_full) {
  EXPECT_TRUE(fow_visible_set_add(0x88000010));
  EXPECT_FALSE(fow_visible_set_add(0x88000010)) << "already there";
  EXPECT_EQ(fow_visible_set_count(), 1);
  EXPECT_FALSE(fow_visible_set_add(OBJECT_HANDLE_NONE));
  for (uint32_t i = 1; i < FOW_VISIBLE_SET_MAX; ++i) ASSERT_TRUE(fow_visible_set_add(0x88000010 + i)) << i;
  EXPECT_FALSE(fow_visible_set_add(0x77000001)) << "the 256th handle";
  EXPECT_FALSE(fow_visible_set_contains(0x77000001));
  fow_visible_set_remove(0x88000010);
  EXPECT_FALSE(fow_visible_set_contains(0x88000010));
  EXPECT_TRUE(fow_visible_set_add(0x77000001)) << "a removed handle's place is free again";
  EXPECT_TRUE(fow_visible_set_contains(0x88000011));
  map_icons_clear();
  EXPECT_EQ(fow_visible_set_count(), 0);
}

}  // namespace
