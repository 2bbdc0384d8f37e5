/*
 * Checks the camera shakes from loading to effect: records come in as XML text, start in a fixed
 * set of slots, age with each evaluation and act on camera, motion blur and vibration. The fixture
 * loads eight small records before each test; the tests then start shakes by record name, step
 * time with camera_shake_evaluate and read the slots back. A name can start a shake only while its
 * record is loaded. The camera record and the shake table are shared by the whole process, so they
 * are cleared again after each test.
 */
#include "camera/camera_shake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "camera/camera_context.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "render/scene/render_world.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "tests/build_paths.h"
#include "tests/camera/shake_record.h"

namespace {

std::string table_text(const std::string& records) { return "<root><Table>" + records + "</Table></root>"; }

class camera_shake_test : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_record_clear();
    camera_context_hooks_reset();
    audio_services_reset();
    multiplayer_services_reset();
    interface_services_reset();
    std::string records;
    // Six plain names against five slots let a test ask for one shake too many. The two shard
    // names are the ones that camera_shake_shard_impact starts by itself.
    for (const char* name : {"a", "b", "c", "d", "e", "f", "shard_impact_nearby", "shard_impact_strong"})
      records += camera_shake_test_record(name);
    ASSERT_TRUE(camera_shake_read_text(table_text(records).c_str(), "test")) << thread_scratch_text();
  }
  void TearDown() override {
    camera_shake_table_clear();
    camera_record_clear();
    camera_context_hooks_reset();
    audio_services_reset();
    multiplayer_services_reset();
    interface_services_reset();
  }

  // A slot is free exactly when its shake pointer is null, so this counts the occupied ones.
  static int running() {
    int n = 0;
    for (int i = 0; i < CAMERA_SHAKE_SLOTS; ++i) n += camera_shake_slot_at(i).shake != nullptr;
    return n;
  }
  // Gives the first occupied slot whose record has exactly this name, or null once the shake has
  // ended. The comparison respects case, unlike camera_shake_find.
  static const camera_shake_slot* slot_of(const char* name) {
    for (int i = 0; i < CAMERA_SHAKE_SLOTS; ++i)
      if (camera_shake_slot_at(i).shake && std::strcmp(camera_shake_slot_at(i).shake->name, name) == 0)
        return &camera_shake_slot_at(i);
    return nullptr;
  }
};

TEST_F(camera_shake_test, five_shakes_run_at_once_and_a_running_one_restarts) {
  for (const char* name : {"a", "b", "c", "d", "e"}) EXPECT_TRUE(camera_shake_start_by_name(name, 1.0f)) << name;
  EXPECT_FALSE(camera_shake_start_by_name("f", 1.0f));
  camera_shake_evaluate(0.25f);
  EXPECT_FLOAT_EQ(slot_of("c")->elapsed, 0.25f);
  // Starting a shake that already runs works even with all five slots taken, because it reuses its
  // own: elapsed goes from 0.25 back to 0 and the new intensity replaces the old.
  EXPECT_TRUE(camera_shake_start_by_name("c", 2.0f));
  EXPECT_FLOAT_EQ(slot_of("c")->elapsed, 0.0f);
  EXPECT_FLOAT_EQ(slot_of("c")->intensity, 2.0f);
  EXPECT_EQ(running(), 5);
  camera_shake_stop(camera_shake_find("a"));
  EXPECT_TRUE(camera_shake_start_by_name("f", 1.0f));
  camera_shake_stop_all();
  EXPECT_EQ(running(), 0);
  EXPECT_FALSE(camera_shake_start_by_name("no such shake", 1.0f));
}

TEST_F(camera_shake_test, the_intensity_is_kept_within_0_and_100) {
  const struct { float given, kept; } cases[] = {{150.0f, 100.0f}, {-3.0f, 0.0f}, {42.0f, 42.0f}, {NAN, 0.0f}};
  for (const auto& k : cases) {
    // Values out of range are clamped, not refused. NaN fails every ordered comparison, so it
    // needs its own row to show that it ends as 0.
    ASSERT_TRUE(camera_shake_start_by_name("a", k.given));
    EXPECT_FLOAT_EQ(slot_of("a")->intensity, k.kept) << k.given;
  }
}

TEST_F(camera_shake_test, shakes_are_refused_in_the_turret_satellite_and_external_modes) {
  const struct {
    int mode;
    bool taken;
  } cases[] = {{0, true},
               {CAMERA_MODE_ON_FOOT, true},
               {CAMERA_MODE_TURRET, false},
               {CAMERA_MODE_SATELLITE, false},
               {CAMERA_MODE_EXTERNAL, false}};
  for (const auto& k : cases) {
    camera_record().mode = k.mode;
    EXPECT_EQ(camera_shake_start_by_name("a", 1.0f), k.taken) << k.mode;
    camera_shake_stop_all();
  }
}

TEST_F(camera_shake_test, a_graph_ending_at_one_second_frees_its_slot_after_one_second) {
  // Elements at 0, 0.5 and 1.0 s.
  ASSERT_TRUE(camera_shake_start_by_name("a", 1.0f));
  // 0.25 is exact in binary, so four steps give exactly 1.0 and the test stands on the boundary
  // itself. Removal is checked two steps later, at 1.5 s.
  for (int frame = 0; frame < 4; ++frame) camera_shake_evaluate(0.25f);
  EXPECT_NE(slot_of("a"), nullptr);  // at 1.0 s: the last element still applies
  camera_shake_evaluate(0.25f);
  camera_shake_evaluate(0.25f);
  EXPECT_EQ(slot_of("a"), nullptr);
}

TEST_F(camera_shake_test, a_running_shake_turns_the_camera_blurs_and_vibrates) {
  camera_controller& c = camera_record();
  ASSERT_TRUE(camera_shake_start_by_name("a", 10.0f));
  // Blur starts from zero so that the amount read below can only come from this evaluation.
  render_motion_blur_set(0.0f);
  camera_shake_evaluate(1.0f / 30.0f);
  const camera_shake_output& out = camera_shake_last_output();
  EXPECT_NE(out.pitch, 0.0f);
  EXPECT_NEAR(out.blur, 0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(out.strong, 1.0f);  // 0.5 x 10, cut to 1
  EXPECT_GT(render_motion_blur_amount(), 0.0f);
  // Below 1, the forward axis has turned away from world z. The rotation check then catches a turn
  // that also scales or skews the matrix.
  EXPECT_LT(c.orientation.forward.z, 1.0f);
  EXPECT_TRUE(matrix33_is_rotation(c.orientation));
}

TEST_F(camera_shake_test, shard_impacts_start_the_strong_and_nearby_shakes) {
  camera_shake_shard_impact(0.4f, 1.0f);
  EXPECT_NE(slot_of("shard_impact_strong"), nullptr);
  EXPECT_EQ(slot_of("shard_impact_nearby"), nullptr);
  EXPECT_FLOAT_EQ(camera_shake_shard_impact_level(), 0.4f);
  camera_shake_stop_all();
  camera_shake_shard_impact(3.0f, 1.0f);
  ASSERT_NE(slot_of("shard_impact_nearby"), nullptr);
  EXPECT_FLOAT_EQ(slot_of("shard_impact_nearby")->intensity, 1.0f);
  EXPECT_FLOAT_EQ(slot_of("shard_impact_strong")->intensity, 1.0f);
  // The level falls by 1.25 a second.
  camera_shake_evaluate(0.4f);
  // 3.0 - 0.4 * 1.25 = 2.5, so the level of 0.4 from the first impact was not added to the second.
  EXPECT_NEAR(camera_shake_shard_impact_level(), 2.5f, 1e-5f);
}

TEST_F(camera_shake_test, a_building_break_shakes_only_near_enough_and_strong_enough) {
  // s = sqrt(size) / (distance + 350) / 5 must reach 0.2: sqrt(size) >= distance + 350.
  camera_shake_building_break(1000.0f, 10.0f);
  EXPECT_EQ(running(), 0);
  camera_shake_building_break(202500.0f, 300000.0f);  // farther than the size
  EXPECT_EQ(running(), 0);
  // Here s lands exactly on 0.2, which shows that the limit itself still counts as strong enough.
  camera_rumble_from_damage(202500.0f, 100.0f);  // s = 450 / 450 / 5 = 0.2
  EXPECT_NE(slot_of("shard_impact_strong"), nullptr);
}

// One record over the limit of 128 rejects the whole table and leaves the eight from SetUp. A
// successful load replaces what was there: 128 records afterwards, not 136.
TEST_F(camera_shake_test, a_file_of_129_shakes_loads_none) {
  std::string records;
  for (int i = 0; i < 129; ++i) records += camera_shake_test_record("s" + std::to_string(i), 1);
  msg_clear();
  EXPECT_FALSE(camera_shake_read_text(table_text(records).c_str(), "big.xtbl"));
  EXPECT_NE(std::strstr(thread_scratch_text(), "129"), nullptr) << thread_scratch_text();
  EXPECT_EQ(camera_shake_record_count(), 8);  // the records loaded before stay
  records.clear();
  for (int i = 0; i < 128; ++i) records += camera_shake_test_record("s" + std::to_string(i), 1);
  EXPECT_TRUE(camera_shake_read_text(table_text(records).c_str(), "full.xtbl")) << thread_scratch_text();
  EXPECT_EQ(camera_shake_record_count(), 128);
  int walked = 0;
  for (const camera_shake* r = camera_shake_next_record(nullptr); r; r = camera_shake_next_record(r)) ++walked;
  EXPECT_EQ(walked, 128);
}

TEST_F(camera_shake_test, damaged_records_load_as_far_as_they_can_and_are_reported) {
  const std::string missing_group =
      "<Camera_Shake><Name>bare</Name><Strength_Graph><Strength_Element><Time>0</Time></Strength_Element>"
      "</Strength_Graph></Camera_Shake>";
  // The four records have too many graph elements, missing groups, a repeated name and no name at
  // all. The read answers false, yet three of them are kept, unlike the oversized table, which
  // adds none.
  const std::string records = camera_shake_test_record("long", 12) + missing_group + camera_shake_test_record("long") +
                              "<Camera_Shake><Wobble/></Camera_Shake>";
  msg_clear();
  EXPECT_FALSE(camera_shake_read_text(table_text(records).c_str(), "damaged.xtbl"));
  EXPECT_NE(std::strstr(thread_scratch_text(), "damaged.xtbl"), nullptr) << thread_scratch_text();
  EXPECT_EQ(camera_shake_record_count(), 3);  // the nameless record is skipped
  ASSERT_NE(camera_shake_find("long"), nullptr);
  EXPECT_EQ(camera_shake_find("long")->strength_count, CAMERA_SHAKE_GRAPH_SIZE);  // the first of the two
  EXPECT_EQ(camera_shake_find("LONG"), camera_shake_find("long"));
  ASSERT_NE(camera_shake_find("bare"), nullptr);
  EXPECT_FLOAT_EQ(camera_shake_find("bare")->wobble[0], 0.0f);
}

TEST_F(camera_shake_test, the_content_table_names_every_shake_the_code_starts) {
  const std::string path = build_paths::source_dir() + "/content/camera_shake.xtbl";
  xml_node* table = xtbl_open(path.c_str());
  ASSERT_NE(table, nullptr) << thread_scratch_text();
  // Shakes are started by name, so a name missing from the content would otherwise show only when
  // the game asks for it. The lookups come after the table is closed, so the records may not
  // depend on its nodes.
  EXPECT_TRUE(camera_shake_read_table(table, "camera_shake.xtbl")) << thread_scratch_text();
  xtbl_close(table);
  for (const char* name : {"shard_impact_nearby", "shard_impact_strong", "building_stress", "shard_impact_left",
                           "shard_impact_right", "jump_land", "player_standing"})
    EXPECT_NE(camera_shake_find(name), nullptr) << name;
}

}  // namespace
