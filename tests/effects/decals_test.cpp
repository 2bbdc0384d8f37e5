// Decals: the blood table, the blast history and the players' rings of bullet holes.
#include "effects/decals.h"

#include <gtest/gtest.h>

#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "render/assets/decal_library.h"
#include "render/scene/decal_request.h"
#include "render/scene/decals.h"
#include "tests/world/world_fixture.h"

namespace {

// A decal of the registry that counts its releases.
struct counted_decal final : rl_decal {
  // Only counts the call and frees nothing, since the decals are array members of decal_groups,
  // which owns their storage.
  void release() override { ++released; }
  int released = 0;
};

// Each decal filed under a group of its own: the group id is the decal's handle.
struct decal_groups {
  // Twelve slots cover the largest use below, where a player case takes indexes 0 to 11.
  counted_decal decals[12];
  int32_t handles[12] = {};
  // Passing -1 as the group asks for a new one, and the returned handle is kept at the decal's own
  // index. A test can then add handles[i] to a history or ring and look at decals[i] for the
  // effect.
  decal_groups() {
    for (int i = 0; i < 12; ++i) handles[i] = rl_decal_group_add(-1, &decals[i]);
  }
  // Fading and releasing are separate outcomes: the blast cases look at this flag, while the
  // player's ring is checked through the release count.
  bool fading(int i) const { return (decals[i].flags & RL_DECAL_FLAG_FADING) != 0; }
};

// The registry, the blast history and the players' rings live outside any test object, so they are
// emptied on both sides of a case. Without that, leftover boxes or handles would change the counts
// the next case expects.
class decals : public ::testing::Test {
 protected:
  void SetUp() override {
    rl_decal_registry_reset();
    blast_decal_history_clear();
    player_bullet_decals_clear();
  }
  void TearDown() override {
    rl_decal_registry_reset();
    blast_decal_history_clear();
    player_bullet_decals_clear();
    // Puts the default tweaks back, because a case may change the minimum box and later cases must
    // not inherit it.
    g_decal_tweaks = decal_tweak_values{};
  }
};

TEST_F(decals, a_blast_below_half_the_minimum_box_marks_nothing_and_keeps_the_history) {
  // Half of 1.5 is 0.75. A size of 0.7 is under it, so nothing is placed and the history stays
  // empty; 0.75 sits exactly on the limit and is accepted. Both numbers are exact as floats, so
  // the boundary check does not hang on rounding.
  g_decal_tweaks.blast_decal_min_bbox_dim = 1.5f;
  EXPECT_EQ(blast_decal_place({0, 0, 0}, 0.7f), nullptr);
  EXPECT_EQ(blast_decal_history_count(), 0);
  blast_decal_place({0, 0, 0}, 0.75f);
  EXPECT_EQ(blast_decal_history_count(), 1);
}

TEST_F(decals, a_new_blast_fades_all_but_the_three_newest_older_blasts_inside_it) {
  decal_groups groups;
  // The five boxes are centred at x = -2 to 2 and reach 0.4 each way, which leaves a gap of 0.2
  // between neighbours. They do not cover one another, so all of them are still in the history
  // when the large blast arrives.
  for (int i = 0; i < 5; ++i) {
    const float x = static_cast<float>(i - 2);
    blast_decal_history_add({x - 0.4f, -0.4f, -0.4f}, {x + 0.4f, 0.4f, 0.4f}, groups.handles[i]);
  }
  // One outside the new blast stays untouched.
  blast_decal_history_add({20, 0, 0}, {22, 2, 2}, groups.handles[5]);
  ASSERT_EQ(blast_decal_history_count(), 6);
  blast_decal_history_add({-3, -3, -3}, {3, 3, 3}, groups.handles[6]);
  // Of the five covered boxes, 2, 3 and 4 are the newest and stay, so 0 and 1 fade. Entry 5 is the
  // box outside and entry 6 the new blast itself.
  const bool expected[] = {true, true, false, false, false, false, false};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(groups.fading(i), expected[i]) << i;
  // Covered blasts leave the history even when they stay visible: seven boxes were added, and what
  // remains is the one outside and the new one.
  EXPECT_EQ(blast_decal_history_count(), 2);
}

// The limit from below: exactly three covered boxes, at x = -1, 0 and 1, are within the number
// allowed to stay. The loop also checks index 3, the new blast, which must not fade itself.
TEST_F(decals, three_covered_blasts_all_stay) {
  decal_groups groups;
  for (int i = 0; i < 3; ++i) {
    const float x = static_cast<float>(i - 1);
    blast_decal_history_add({x - 0.4f, -0.4f, -0.4f}, {x + 0.4f, 0.4f, 0.4f}, groups.handles[i]);
  }
  blast_decal_history_add({-3, -3, -3}, {3, 3, 3}, groups.handles[3]);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(groups.fading(i)) << i;
}

TEST_F(decals, a_full_history_fades_its_oldest) {
  decal_groups groups;
  // Boxes one unit wide stand ten units apart, so none covers another and the history fills to its
  // limit. Only the first carries a real group, as it is the one expected to fade; the rest pass
  // -1 for no group.
  for (int i = 0; i < BLAST_DECAL_HISTORY; ++i) {
    const float x = 10.0f * static_cast<float>(i);
    blast_decal_history_add({x, 0, 0}, {x + 1, 1, 1}, i == 0 ? groups.handles[0] : -1);
  }
  EXPECT_FALSE(groups.fading(0));
  // This box lies far from the others, so the first one fades for lack of room and not because it
  // was covered. The count then stays at the limit: one entry out, one in.
  blast_decal_history_add({-50, 0, 0}, {-49, 1, 1}, groups.handles[1]);
  EXPECT_TRUE(groups.fading(0));
  EXPECT_EQ(blast_decal_history_count(), BLAST_DECAL_HISTORY);
}

// The world is set up before the decal state is cleared and torn down after it, so the rings are
// emptied while the world still stands.
class player_decals : public world_test {
 protected:
  void SetUp() override {
    world_test::SetUp();
    rl_decal_registry_reset();
    player_bullet_decals_clear();
  }
  void TearDown() override {
    rl_decal_registry_reset();
    player_bullet_decals_clear();
    world_test::TearDown();
  }
};

TEST_F(player_decals, the_eleventh_bullet_hole_on_a_player_removes_the_first) {
  decal_groups groups;
  probe_object player;  // a human of the player's subtype, outside the world
  player.type = OBJECT_TYPE_HUMAN;
  player.subtype = OBJECT_SUBTYPE_PLAYER;
  player.handle = 0x01000042u;
  // Ten holes fill the ring without releasing anything. The next push drops hole 0 by releasing it
  // at once, and the count stays at ten.
  for (int i = 0; i < 10; ++i) player_bullet_decal_push(&player, groups.handles[i]);
  EXPECT_EQ(player_bullet_decal_count(&player), 10);
  EXPECT_EQ(groups.decals[0].released, 0);
  player_bullet_decal_push(&player, groups.handles[10]);
  EXPECT_EQ(player_bullet_decal_count(&player), 10);
  EXPECT_EQ(groups.decals[0].released, 1);
  EXPECT_EQ(groups.decals[1].released, 0);
  // A handle of -1 must not take a slot. If it did, the full ring would push out hole 1, which the
  // last release check would show.
  player_bullet_decal_push(&player, -1);
  probe_object npc;
  npc.type = OBJECT_TYPE_HUMAN;
  npc.subtype = OBJECT_SUBTYPE_NPC;
  npc.handle = 0x01000043u;
  // Rings are kept for the player subtype only: the same call for an NPC stores nothing, so its
  // count stays zero.
  player_bullet_decal_push(&npc, groups.handles[11]);
  EXPECT_EQ(player_bullet_decal_count(&npc), 0);
  EXPECT_EQ(groups.decals[1].released, 0);
  // The handles were written by hand and not given out by the world, so they are taken back before
  // the two objects go out of scope.
  player.handle = OBJECT_HANDLE_NONE;
  npc.handle = OBJECT_HANDLE_NONE;
}

TEST(blood_decal_table, reads_its_settings_and_lists_and_refuses_a_missing_field) {
  decal_library_clear();
  auto row = [](const char* name) {
    return std::string("<Decal_Info><Name>") + name +
           "</Name><Material><Filename>blood.tga</Filename></Material><Preload>true</Preload>"
           "<Double_sided>false</Double_sided><Life_Time>30000</Life_Time><Fade_Time>2000</Fade_Time>"
           "<Width>0.5</Width><Length>0.5</Length><Depth>1</Depth><Depth_Fade_Start>0.4</Depth_Fade_Start>"
           "<Depth_Fade_End>0.5</Depth_Fade_End><Slope_Fade_Start>60</Slope_Fade_Start>"
           "<Slope_Fade_End>80</Slope_Fade_End></Decal_Info>";
  };
  // The decal rows have to be loaded before the blood table, since its lists are resolved to row
  // indexes of this table by name.
  const std::string decal_rows = "<root><Table>" + row("blood_a") + row("blood_b") + "</Table></root>";
  ASSERT_TRUE(decal_info_read_text(decal_rows.c_str(), false)) << thread_scratch_text();
  const std::string fields =
      "<Close_distance>1</Close_distance><Medium_distance>2</Medium_distance><Far_distance>4</Far_distance>"
      "<Close_random_size_multiplier>0.1</Close_random_size_multiplier>"
      "<Medium_random_size_multiplier>0.2</Medium_random_size_multiplier>"
      "<Far_random_size_multiplier>0.3</Far_random_size_multiplier><Melee_size_multiplier>2</Melee_size_multiplier>"
      "<Melee_distance_multiplier>0.5</Melee_distance_multiplier><Decal_probability>0.8</Decal_probability>";
  // "no_such" is not among the decal rows, and the medium list is left out altogether. Neither
  // makes the read fail: the unknown name keeps its place as row -1, and the absent list is empty.
  const std::string lists =
      "<Close_decals><Decal>blood_a</Decal><Decal>no_such</Decal></Close_decals><Far_decals><Decal>blood_b</Decal>"
      "</Far_decals>";
  // The complete record comes first, so the second case also proves that a failed read turns the
  // loaded flag off again after a good one.
  const struct {
    std::string body;
    bool ok;
  } cases[] = {{fields + "<Death_size_multiplier>3</Death_size_multiplier>" + lists, true}, {fields + lists, false}};
  for (const auto& c : cases) {
    const std::string text = "<root><Table><Blood_decal_info>" + c.body + "</Blood_decal_info></Table></root>";
    xml_node* table = xtbl_open_text(text.c_str());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(blood_decal_table_read(table, "blood_decal.xtbl"), c.ok);
    // The table is closed before the settings are looked at, so they must hold their own values
    // and not lean on the parsed text.
    xtbl_close(table);
    const blood_decal_settings& s = blood_decal_settings_get();
    EXPECT_EQ(s.loaded, c.ok);
    if (!c.ok) {
      // The refusal has to carry the label given to the reader, so that a message can be traced to
      // its table.
      EXPECT_NE(std::string(thread_scratch_text()).find("blood_decal.xtbl"), std::string::npos);
      continue;
    }
    EXPECT_FLOAT_EQ(s.far_distance, 4.0f);
    EXPECT_FLOAT_EQ(s.death_size_multiplier, 3.0f);
    ASSERT_EQ(s.close_decals.count, 2);
    EXPECT_EQ(s.close_decals.rows[0], decal_info_index("blood_a"));
    EXPECT_EQ(s.close_decals.rows[1], -1);
    EXPECT_EQ(s.medium_decals.count, 0);
    EXPECT_EQ(s.far_decals.rows[0], decal_info_index("blood_b"));
  }
  blood_decal_table_clear();
  decal_library_clear();
}

TEST(blood_decal_table, the_distance_behind_the_victim_picks_the_list_and_melee_and_death_scale_the_mark) {
  decal_library_clear();
  auto row = [](const char* name, const char* width) {
    return std::string("<Decal_Info><Name>") + name +
           "</Name><Material><Filename>blood.tga</Filename></Material><Preload>true</Preload>"
           "<Double_sided>false</Double_sided><Life_Time>30000</Life_Time><Fade_Time>2000</Fade_Time><Width>" +
           width + "</Width><Length>" + width +
           "</Length><Depth>1</Depth><Depth_Fade_Start>0.4</Depth_Fade_Start><Depth_Fade_End>0.5</Depth_Fade_End>"
           "<Slope_Fade_Start>60</Slope_Fade_Start><Slope_Fade_End>80</Slope_Fade_End></Decal_Info>";
  };
  // Three different widths let the resulting size tell which list was picked: 0.1 is close, 0.2
  // medium and 0.4 far.
  const std::string decal_rows =
      "<root><Table>" + row("close", "0.1") + row("medium", "0.2") + row("far", "0.4") + "</Table></root>";
  ASSERT_TRUE(decal_info_read_text(decal_rows.c_str(), false)) << thread_scratch_text();
  // Random size multipliers of 0 and a probability of 1 take chance out of the choice, so each
  // case has one exact result.
  const std::string text =
      "<root><Table><Blood_decal_info><Close_distance>1</Close_distance><Medium_distance>2</Medium_distance>"
      "<Far_distance>4</Far_distance><Close_random_size_multiplier>0</Close_random_size_multiplier>"
      "<Medium_random_size_multiplier>0</Medium_random_size_multiplier>"
      "<Far_random_size_multiplier>0</Far_random_size_multiplier><Melee_size_multiplier>2</Melee_size_multiplier>"
      "<Melee_distance_multiplier>0.5</Melee_distance_multiplier><Decal_probability>1</Decal_probability>"
      "<Death_size_multiplier>3</Death_size_multiplier><Close_decals><Decal>close</Decal></Close_decals>"
      "<Medium_decals><Decal>medium</Decal></Medium_decals><Far_decals><Decal>far</Decal></Far_decals>"
      "</Blood_decal_info></Table></root>";
  xml_node* table = xtbl_open_text(text.c_str());
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(blood_decal_table_read(table, "blood_decal.xtbl"));
  xtbl_close(table);
  // Reach scales the distance limits 1, 2 and 4, and a limit itself still counts as inside. At
  // reach 0.5 the close limit is 0.5, so 0.6 falls to medium: 0.2 times melee's 2 gives 0.4. At
  // 0.4 the close mark of 0.1 becomes 0.2 for melee, 0.3 for a death and 0.6 for both. The melee
  // flag changes only the size; the shorter reach comes from the caller.
  const struct {
    float distance, reach;
    bool melee, forced;
    float width;
  } cases[] = {
      {0.5f, 1.0f, false, false, 0.1f}, {1.0f, 1.0f, false, false, 0.1f}, {1.5f, 1.0f, false, false, 0.2f},
      {3.0f, 1.0f, false, false, 0.4f}, {0.6f, 0.5f, true, false, 0.4f},  // melee reaches half as far
      {0.4f, 0.5f, true, false, 0.2f},  {0.4f, 0.5f, false, true, 0.3f},  // a death's splatter
      {0.4f, 0.5f, true, true, 0.6f},
  };
  for (const auto& c : cases) {
    decal_request request;
    decal_request_init(&request);
    ASSERT_TRUE(blood_decal_choose(c.distance, c.reach, c.melee, c.forced, &request)) << c.distance;
    EXPECT_NEAR(request.size_x, c.width, 1e-5f) << c.distance << " " << c.reach << " " << c.melee << c.forced;
    EXPECT_NEAR(request.size_y, c.width, 1e-5f) << c.distance;
  }
  // A named blood decal the decal table lacks is refused with its name.
  EXPECT_EQ(blood_decal_place_named("Missing_blood", vector3{}, vector3{0.0f, -1.0f, 0.0f}, nullptr, BLOOD_HIT_MELEE),
            -1);
  EXPECT_NE(std::string(thread_scratch_text()).find("Missing_blood"), std::string::npos);
  // An empty list or an unknown row marks nothing and leaves the request alone.
  blood_decal_table_clear();
  decal_request request;
  decal_request_init(&request);
  // 7 is a marker no list here would produce, so finding it afterwards shows that the refused
  // choice wrote nothing to the size.
  request.size_x = 7.0f;
  EXPECT_FALSE(blood_decal_choose(0.5f, 1.0f, false, false, &request));
  EXPECT_EQ(request.size_x, 7.0f);
  decal_library_clear();
}

}  // namespace
