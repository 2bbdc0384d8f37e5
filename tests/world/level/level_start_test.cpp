// Level requests, the last-level file, the zone records of a level and the name checks.
#include "world/level/level_start.h"

#include <string>

#include "app/game_state.h"
#include "app/level_flow.h"
#include "app/match_state.h"
#include "app/startup.h"
#include "base/cfile.h"
#include "tests/world/world_fixture.h"
#include "world/level/saved_world.h"
#include "world/world_hooks.h"
#include "world/world_update.h"

namespace {

// The match state, the level flow and the game state queue are globals, so both SetUp and TearDown
// put them back to their start. Without that, a level request left pending by one test would be
// seen by the next.
class level_start_test : public world_test {
 protected:
  void SetUp() override {
    world_test::SetUp();
    g_multi_match = {};
    level_flow_reset();
    game_state_queue_clear();
    ASSERT_TRUE(level_start_register());
    // Swallows both strings, so a refusal reported through the message box does not stop the test
    // run.
    app_set_message_box([](const char*, const char*) {});
  }
  void TearDown() override {
    app_set_message_box(nullptr);
    world_hooks_reset();
    g_multi_match = {};
    game_state_queue_clear();
    level_flow_reset();
    world_test::TearDown();
  }
};

TEST_F(level_start_test, last_level_file_names_the_level_and_single_starts_without_scripts) {
  // 64 characters and a terminator need 65 bytes, one more than `name[64]` holds, so this is the
  // shortest name refused for its length.
  const std::string too_long = std::string(64, 'a') + "\n";
  const struct {
    const char* text;
    bool ok, single;
  } cases[] = {
      {"terr_08_08\nSINGLE\n", true, true}, {"terr_08_08\r\nsingle", true, true}, {"terr_08_08\nmulti\n", true, false},
      {"terr_08_08", true, false},          {"../x\nsingle\n", false, false},     {"a\\b\n", false, false},
      {"c:terr\n", false, false},           {"\nsingle\n", false, false},         {too_long.c_str(), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char name[64] = "unchanged";
    bool single = false;
    // The length leaves out the terminator, and two of the good texts end without a newline, so
    // the end of the text must also end a line.
    EXPECT_EQ(last_level_parse(c.text, std::strlen(c.text), name, &single), c.ok);
    // What a refused text leaves in `name` and `single` is left open.
    if (!c.ok) continue;
    EXPECT_STREQ(name, "terr_08_08");
    EXPECT_EQ(single, c.single);
  }
}

TEST_F(level_start_test, level_requests_refuse_unsafe_names_and_queue_the_level_load) {
  // Each name breaks one rule: a step to the parent folder, a backslash, no room for the
  // terminator, a drive colon.
  for (std::string bad : {std::string("../x"), std::string("a\\b"), std::string(64, 'a'), std::string("c:x")}) {
    EXPECT_FALSE(world_request_level_load(bad.c_str(), w_, true, false, -1)) << bad;
    EXPECT_EQ(game_state_pending(), -1);
  }
  ASSERT_TRUE(world_request_level_load("Terr_08_08", w_, true, true, 7)) << message();
  EXPECT_STREQ(level_state().requested, "terr_08_08");
  EXPECT_EQ(level_state().package_id, 7);
  // Comparing with the whole mask demands both flags; a test for non-zero would pass with just
  // one.
  EXPECT_EQ(level_flags() & (LEVEL_FLAG_FROM_ZONE_NAME | LEVEL_FLAG_WITHOUT_SCRIPTS),
            LEVEL_FLAG_FROM_ZONE_NAME | LEVEL_FLAG_WITHOUT_SCRIPTS);
  EXPECT_EQ(game_state_pending(), GAME_STATE_LEVEL_LOAD);
  // Refused while a checkpoint is pending.
  level_flags() |= LEVEL_FLAG_CHECKPOINT_PENDING;
  EXPECT_FALSE(world_request_level_load("terr_08_08", w_, true, false, -1));
}

TEST_F(level_start_test, a_match_takes_at_most_ten_zones_of_the_centre_cells) {
  g_multi_match.network_mode = 1;
  char names[11][64];
  int n = 0;
  // Columns and rows 7 to 9 fill indexes 0 to 8 with mp_07_07 to mp_09_09. The persistent zone
  // then takes index 9 and mp_07_06 index 10.
  for (int c = 7; c <= 9; ++c)
    for (int r = 7; r <= 9; ++r) std::snprintf(names[n++], 64, "mp_%02d_%02d", c, r);
  std::snprintf(names[n++], 64, "mp_persistent_15_00");
  std::snprintf(names[n++], 64, "mp_07_06");
  EXPECT_FALSE(world_zones_create(w_, 11, names, nullptr));
  EXPECT_EQ(w_->loaded_zone_count, 0);
  // Ten names fit the limit, so this refusal comes from column 6, outside the centre cells.
  std::snprintf(names[9], 64, "mp_06_08");
  EXPECT_FALSE(world_zones_create(w_, 10, names, nullptr));
  std::snprintf(names[9], 64, "mp_persistent_15_00");
  ASSERT_TRUE(world_zones_create(w_, 10, names, nullptr)) << message();
  EXPECT_EQ(w_->loaded_zone_count, 10);
  EXPECT_NE(w_->zone_table[15], nullptr);
}

int g_section2_reads = 0;
// Returns true whatever it reads, so a failing `world_zones_create` cannot be blamed on this
// section.
bool count_section2(cfile* f) {
  ++g_section2_reads;
  cf_read_int(f);
  return true;
}

TEST_F(level_start_test, a_save_of_another_zone_count_fails_before_any_section) {
  saved_world_init();
  saved_world_section_install(2, nullptr, count_section2);
  uint8_t body[64] = {};
  cfile* out = cf_open_memory(body, sizeof body, "wb");
  cf_write_int(static_cast<int32_t>(SAVED_WORLD_MAGIC), out);
  cf_write_int(SAVED_WORLD_VERSION, out);
  cf_write_string16("terr_08_08", out);
  cf_write_padding(4, out);
  // One zone saved, against the two names passed below.
  cf_write_int(1, out);
  cf_close(out);
  cfile* in = cf_open_memory(body, sizeof body, "rb");
  char zone_name[64];
  // Reading the header first leaves the file at the zone count, where `world_zones_create` goes
  // on.
  ASSERT_TRUE(saved_world_read_header(in, zone_name));
  const char names[2][64] = {"terr_08_08", "terr_08_09"};
  EXPECT_FALSE(world_zones_create(w_, 2, names, in));
  EXPECT_EQ(g_section2_reads, 0);
  EXPECT_NE(std::string(message()).find("1 zones saved"), std::string::npos) << message();
  cf_close(in);
  // Keeps `count_section2` from staying installed for later tests.
  saved_world_init();
}

}  // namespace
