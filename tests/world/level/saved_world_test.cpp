// The saved world over the world update with fake containers: the body round trip, frame and
// header checks, checkpoints and their commits, and saves that fail.
#include "world/level/saved_world.h"

#include <cstdio>
#include <cstring>

#include "app/mission_flow.h"
#include "app/startup.h"
#include "app/statistics.h"
#include "audio/music.h"
#include "base/cfile.h"
#include "tests/world/stream_fixture.h"
#include "world/zone_state.h"

namespace {

using namespace stream_test;
using zone_test::level_handle;
using zone_test::zone_bytes;

// Column 7, row 8, the same cell that SetUp's `level_handle(7, 8, ...)` calls use. The name's
// length also enters the offsets computed in the damaged bodies test.
constexpr const char* ZONE_NAME = "terr_07_08";

vector3 g_player_at;
// Fills in the position and leaves the rest of the transform as it was passed. Returning true
// tells the save that there is a local player.
bool player_here(save_transform* out) {
  out->position = g_player_at;
  return true;
}

// Each entry is "title/text", so one comparison checks both strings and the vector's size counts
// the messages.
std::vector<std::string> g_boxes;
void capture_box(const char* title, const char* text) { g_boxes.push_back(std::string(title) + "/" + text); }

int g_commits = 0;
bool count_commit(bool) { return ++g_commits, true; }

// Section 5's owner: four bytes out, `g_read_bytes` back.
size_t g_read_bytes = 4;
// Zero after a refused load shows that the refusal came before section 5 was read.
int g_section5_reads = 0;
bool five_save(cfile* f) { return cf_write_int(0x05050505, f); }
// `g_read_bytes` may be at most 4, the size of `bytes`. With 3 the function still returns true but
// leaves the file one byte before the section's end, so it is the caller's end check that has to
// notice.
bool five_load(cfile* f) {
  ++g_section5_reads;
  uint8_t bytes[4];
  return cf_read(bytes, g_read_bytes, f) == g_read_bytes;
}
bool fail_save(cfile*) { return false; }

class saved_world_test : public stream_world {
 protected:
  void SetUp() override {
    stream_world::SetUp();
    ASSERT_TRUE(saved_world_init());
    saved_world_install();
    saved_world_player_install({player_here, nullptr});
    saved_world_section_install(5, five_save, five_load);
    g_read_bytes = 4;
    g_section5_reads = 0;
    g_commits = 0;
    g_boxes.clear();
    app_set_message_box(capture_box);
    stats_tracking_off = false;
    centre_ = zone_center_from_name(ZONE_NAME);
    camera_set_world_position(centre_);
    // The player and the camera both stand at the zone's centre, and the round trip test expects
    // this position in the slot.
    g_player_at = centre_;
    const object_handle node = level_handle(7, 8, 2);
    const zone_file* file = register_zone_file(
        ZONE_NAME, zone_bytes({{"obj_zone", level_handle(7, 8, 1), centre_}, {"navpoint", node, centre_}}));
    z_ = zone(ZONE_NAME);
    ASSERT_TRUE(zone_load_objects(w_, z_, file, false)) << message();
    // `zone_load_objects` is called directly here, so the test sets the state itself.
    z_->state = ZONE_STATE_OBJECTS_CREATED;
  }
  void TearDown() override {
    app_set_message_box(nullptr);
    saved_world_init();
    stream_world::TearDown();
  }

  // A checkpoint through the shell's checkpoint step.
  void checkpoint(bool mission) {
    // A mission checkpoint ends up in slot 1, another one in slot 0; the tests fetch the body from
    // there with `slot_bytes`.
    world_checkpoint(true, w_, nullptr, mission);
    checkpoint_step();
  }
  // Returns a copy, so a body taken before a later checkpoint can still be compared or loaded
  // after the slot is written again. A slot with `used` at 0 gives an empty vector.
  std::vector<uint8_t> slot_bytes(int i) const {
    const world_save_slot& s = saved_world().slots[i];
    return {s.buffer, s.buffer + s.used};
  }
  // Reads a body back the way a level start does.
  bool read_back(std::vector<uint8_t> body, int zone_count) {
    cfile* file = cf_open_memory(body.data(), body.size(), "rb");
    char zone_name[64];
    // The order is that of the body: the header, then the sections below 19 and the zone records
    // inside `saved_world_read_zones`, then the sections from 19 on. The first failure stops the
    // chain, so later readers never start at a wrong position.
    bool ok = saved_world_read_header(file, zone_name) && saved_world_read_zones(file, w_, zone_count);
    for (int n = 19; n <= SAVED_WORLD_SECTIONS && ok; ++n) ok = saved_world_read_section(file, n);
    // The last section must end exactly at the end of the body; bytes left over count as a
    // failure.
    ok = ok && cf_tell(file) == static_cast<int64_t>(body.size());
    cf_close(file);
    return ok;
  }

  vector3 centre_;
  world_zone* z_ = nullptr;
};

TEST_F(saved_world_test, save_then_load_restores_every_world_section_and_zone_state) {
  saved_world_state& s = saved_world();
  s.progression = 2.5f;
  s.spawn_node_state = 3;
  s.music_index = 4;
  // The values run from 0 to 189, fit a byte and are all different, so a shifted or swapped entry
  // would show.
  for (int i = 0; i < 64; ++i) s.team_attitudes[i] = static_cast<uint8_t>(i * 3);
  w_->credited_movers.insert(0x1234);
  w_->credited_movers.insert(0x5678);
  checkpoint(false);
  const std::vector<uint8_t> body = slot_bytes(0);
  ASSERT_GT(body.size(), 0u) << message();
  const std::vector<uint8_t> state(z_->state_buffer, z_->state_buffer + z_->state_bytes);
  ASSERT_GT(state.size(), 0u);

  saved_world_listing listing;
  ASSERT_TRUE(saved_world_list(body.data(), body.size(), &listing)) << message();
  EXPECT_STREQ(listing.zone_name, ZONE_NAME);
  EXPECT_EQ(listing.sections_read, SAVED_WORLD_SECTIONS);
  // Section 16 is as long as `team_attitudes`, 64 bytes.
  EXPECT_EQ(listing.sizes[16], 64u);
  EXPECT_EQ(listing.zones[0].used, state.size());

  const saved_world_state saved = s;
  // Everything compared after the load is first wiped, because a reader that did nothing would
  // otherwise pass.
  s.progression = 0;
  s.spawn_node_state = 0;
  s.music_index = 0;
  std::memset(s.team_attitudes, 0, 64);
  w_->credited_movers.clear();
  std::memset(z_->state_buffer, 0, z_->state_bytes);
  ASSERT_TRUE(read_back(body, 1)) << message();
  EXPECT_EQ(s.progression, 2.5f);
  EXPECT_EQ(s.spawn_node_state, 3);
  EXPECT_EQ(s.music_index, 4u);
  EXPECT_EQ(std::memcmp(s.team_attitudes, saved.team_attitudes, 64), 0);
  EXPECT_TRUE(w_->credited_movers.contains(0x1234));
  EXPECT_TRUE(w_->credited_movers.contains(0x5678));
  EXPECT_EQ(std::vector<uint8_t>(z_->state_buffer, z_->state_buffer + z_->state_bytes), state);
  // This position came in through `player_here` at the checkpoint.
  EXPECT_EQ(s.slots[0].player.position.x, centre_.x);
  EXPECT_EQ(g_section5_reads, 1);
}

// A save whose music index differs from the current one makes it current and plays the music's
// progression afresh (the game's wiring installs the music's reset); the same index leaves the
// music as it is.
TEST_F(saved_world_test, a_load_of_another_music_index_resets_the_music_progression) {
  saved_world_state& s = saved_world();
  s.music_index = 2;
  checkpoint(false);
  const std::vector<uint8_t> body = slot_bytes(0);
  ASSERT_GT(body.size(), 0u) << message();
  struct load_case {
    uint32_t current;
    const char* progression;  // after the load
  };
  // The body holds index 2. Starting from 0 the load changes the index, so the progression becomes
  // that of music 2; starting from 2 nothing changes and the text set below must survive.
  const load_case cases[] = {{0, "MUS_PROGRESSION_02_DAY"}, {2, "MUS_PROGRESSION_01_VURUREDO"}};
  for (const load_case& c : cases) {
    s.music_index = c.current;
    music_control& m = music_control_get();
    std::snprintf(m.progression, sizeof m.progression, "%s", "MUS_PROGRESSION_01_VURUREDO");
    // A second mark beside the progression text: the reset clears it, and a load of the same index
    // leaves it set.
    m.raider = true;
    ASSERT_TRUE(read_back(body, 1)) << message();
    EXPECT_EQ(s.music_index, 2u);
    EXPECT_STREQ(m.progression, c.progression) << "from index " << c.current;
    EXPECT_EQ(m.raider, c.current == 2);
  }
  // The music control is a global, so a default one is put back for later tests.
  music_control_get() = music_control();
}

// The mission flow's sections 2, 6, 8 and 19 go through the checkpoint's save and come back on a
// load, word for word; the mission to resume is the running mission only in a mission checkpoint.
TEST_F(saved_world_test, mission_sections_are_saved_by_checkpoints_and_restored_by_a_load) {
  // Copies the four bytes instead of casting the pointer, because a section's data need not be
  // aligned in the body.
  const auto word = [](const std::vector<uint8_t>& body, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, &body[at], 4);
    return v;
  };
  // Eight rows, 0 and 2 completed; bit 31 is kept from a load of a save with more missions.
  missions_clear();
  for (int i = 0; i < 8; ++i) {
    char name[8];
    snprintf(name, sizeof name, "m%d", i);
    ASSERT_GE(mission_add(name, i == 0 || i == 2 ? MISSION_FLAG_DONE : 0), 0);
  }
  // The mission checkpoint runs first and fills slot 1, the other one fills slot 0; the damage
  // cases below start from slot 0.
  for (bool mission : {true, false}) {
    SCOPED_TRACE(mission);
    mission_flow_reset();
    mission_flow.running_mission = 7;
    mission_flow.checkpoint_player_start = 0x00450012u;
    mission_flow.loaded_completed_missions = 0x80000000u;
    checkpoint(mission);
    const std::vector<uint8_t> body = slot_bytes(mission ? 1 : 0);
    saved_world_listing listing;
    ASSERT_TRUE(saved_world_list(body.data(), body.size(), &listing)) << message();
    // Section 2 holds the mission to resume, 7 or 0xffffffff for none (-1), and the player start.
    // Section 8 has one bit per completed mission: rows 0 and 2 give 1 + 4 = 5, and the kept bit
    // 31 makes it 0x80000005.
    const struct {
      int section;
      std::vector<uint32_t> words;
    } sections[] = {{2, {mission ? 7u : 0xffffffffu, 0x00450012u}}, {6, {0u}}, {8, {0x80000005u}}, {19, {7u}}};
    for (const auto& c : sections) {
      ASSERT_EQ(listing.sizes[c.section], 4 * c.words.size()) << "section " << c.section;
      // The marker lies 8 bytes before the section's data, so word k is at marker + 8 + 4k; the
      // player start of section 2 is at marker + 12.
      for (size_t k = 0; k < c.words.size(); ++k)
        EXPECT_EQ(word(body, listing.markers[c.section] + 8 + 4 * k), c.words[k]) << "section " << c.section;
    }

    mission_flow_reset();
    // Mission 0 loses its flag while mission 2 keeps it. The load has to set the first again, and
    // the count of 2 shows that bit 31, which names no row of this table, is not counted.
    mission_at(0)->flags = 0;
    ASSERT_TRUE(read_back(body, 1)) << message();
    EXPECT_EQ(mission_flow.resume_mission, mission ? 7 : -1);
    EXPECT_EQ(mission_flow.checkpoint_player_start, 0x00450012u);
    EXPECT_EQ(mission_flow.loaded_completed_missions, 0x80000005u);
    EXPECT_EQ(missions_completed_count(), 2);
    EXPECT_TRUE(mission_is_completed(0));
    EXPECT_EQ(mission_flow.running_mission, 7);
    EXPECT_TRUE(mission_current_is_started());
  }

  // Damaged mission sections are refused with a reason and the load-failed message.
  const std::vector<uint8_t> body = slot_bytes(0);
  saved_world_listing listing;
  ASSERT_TRUE(saved_world_list(body.data(), body.size(), &listing));
  // 0xfffffff0 is neither -1 nor a row of the table, 0xfffffffe is -2, and 8 is one past the last
  // row, 7. Each value replaces the first word of its section.
  const struct {
    int section;
    uint32_t value;
    const char* reason;
  } damages[] = {{2, 0xfffffff0u, "mission to resume"},
                 {6, 3u, "district state"},
                 {19, 0xfffffffeu, "running mission"},
                 {19, 8u, "running mission 8 is not a mission of the table"}};
  for (const auto& d : damages) {
    std::vector<uint8_t> bad = body;
    std::memcpy(&bad[listing.markers[d.section] + 8], &d.value, 4);
    // Emptied for each case, so that a size of 1 means this load showed exactly one message.
    g_boxes.clear();
    EXPECT_FALSE(read_back(bad, 1)) << d.section;
    EXPECT_NE(std::string(message()).find(d.reason), std::string::npos) << message();
    EXPECT_EQ(g_boxes.size(), 1u) << d.section;
  }
  mission_flow_reset();
  missions_clear();
}

TEST_F(saved_world_test, damaged_bodies_are_refused_with_the_load_failed_message) {
  checkpoint(false);
  const std::vector<uint8_t> body = slot_bytes(0);
  ASSERT_FALSE(body.empty());
  // A section one byte short fails at its own end check, before the next section is read.
  g_read_bytes = 3;
  EXPECT_FALSE(read_back(body, 1));
  EXPECT_NE(std::string(message()).find("section 5 read to"), std::string::npos) << message();
  // Put back so that the loads below fail for their own damage and not for the short read.
  g_read_bytes = 4;
  // Version 51.
  std::vector<uint8_t> old = body;
  // The version follows the four-byte magic, so byte 4 is its lowest byte.
  old[4] = 51;
  g_boxes.clear();
  EXPECT_FALSE(read_back(old, 1));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "MENU_LOAD_FAILED_TITLE/PLT_LOAD_CORRUPT");
  // A zone count that differs from the territory's fails before any section is read.
  g_section5_reads = 0;
  // The body holds one zone and the caller expects two.
  EXPECT_FALSE(read_back(body, 2));
  EXPECT_EQ(g_section5_reads, 0);
  // A zone state larger than the body, and a capacity beyond any zone state.
  saved_world_listing listing;
  ASSERT_TRUE(saved_world_list(body.data(), body.size(), &listing));
  // The first zone record starts right behind the data of section 18: its marker, 8 bytes, then
  // its size.
  const size_t zone_at = listing.markers[18] + 8 + listing.sizes[18];
  const size_t used_at = zone_at + 2 + std::strlen(ZONE_NAME) + 2;  // name, padding to 4
  for (uint32_t capacity : {0x7fffffffu, 600000u}) {
    std::vector<uint8_t> bad = body;
    // The capacity lies 4 bytes after the used size. Both get the same value, so the record does
    // not contradict itself and has to be refused for the size alone.
    std::memcpy(&bad[used_at + 4], &capacity, 4);
    std::memcpy(&bad[used_at], &capacity, 4);
    EXPECT_FALSE(read_back(bad, 1));
    // The listing reads the same format by a path of its own and must refuse the same bodies.
    EXPECT_FALSE(saved_world_list(bad.data(), bad.size(), &listing));
  }
}

TEST_F(saved_world_test, mission_checkpoints_stay_in_slot_one_and_others_are_committed_unless_stats_are_off) {
  // Starts from the installed functions and replaces just the commit, so the rest of the level
  // flow works as before.
  level_world flow = level_world_get();
  flow.world_save_commit = count_commit;
  level_world_install(flow);
  // A mission checkpoint writes slot 1 and commits nothing. An ordinary one writes slot 0 and
  // commits once. With the statistics off slot 0 is still written, but there is no commit.
  const struct {
    bool mission, stats_off;
    int slot, commits;
  } cases[] = {{true, false, 1, 0}, {false, false, 0, 1}, {false, true, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mission);
    g_commits = 0;
    stats_tracking_off = c.stats_off;
    // Set to 0 first, so a size above 0 proves that this checkpoint wrote the slot.
    saved_world().slots[c.slot].used = 0;
    checkpoint(c.mission);
    EXPECT_EQ(saved_world().active_slot, c.slot);
    EXPECT_GT(saved_world().slots[c.slot].used, 0);
    EXPECT_EQ(g_commits, c.commits);
    EXPECT_EQ(level_flags() & LEVEL_FLAG_CHECKPOINT_PENDING, 0u);
  }
}

TEST_F(saved_world_test, a_save_failing_half_way_keeps_the_previous_save) {
  checkpoint(false);
  const std::vector<uint8_t> before = slot_bytes(0);
  ASSERT_FALSE(before.empty());
  // Without a change the second body would equal the first, and an overwritten save could not be
  // told from a kept one.
  saved_world().progression = 4.0f;  // a different body
  saved_world_section_install(21, fail_save, nullptr);
  checkpoint(false);
  EXPECT_EQ(slot_bytes(0), before);
  // The flag has to be dropped on the failing path as well.
  EXPECT_EQ(level_flags() & LEVEL_FLAG_SAVE_IN_PROGRESS, 0u);
  // Without a local player nothing is written either.
  saved_world_section_install(21, nullptr, nullptr);
  saved_world_player_install({nullptr, nullptr});
  checkpoint(false);
  EXPECT_EQ(slot_bytes(0), before);
}

TEST_F(saved_world_test, a_body_reaching_the_commit_limit_is_refused) {
  // Eight bytes below the slot's capacity is already refused, so the commit limit is lower than
  // what a slot can hold. The zeros are no valid body, but the size is what the message names.
  std::vector<uint8_t> big(SAVED_WORLD_SLOT_CAPACITY - 8);
  EXPECT_FALSE(world_save_commit(big.data(), big.size(), nullptr, true));
  EXPECT_NE(std::string(message()).find("too large"), std::string::npos) << message();
}

}  // namespace
