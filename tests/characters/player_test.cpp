// The player object: its pool, its overrides, the character entry it is made from, the restore of
// its saved sections, its metrics event, the per-frame update's rules and the steering.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/metrics.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/console.h"
#include "base/frame_timer.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/anim/anim_pose.h"
#include "characters/anim_player.h"
#include "characters/character_table.h"
#include "characters/player.h"
#include "characters/player_controls.h"
#include "characters/player_pool.h"
#include "characters/player_progress.h"
#include "characters/player_sections.h"
#include "characters/player_steering.h"
#include "characters/player_update.h"
#include "physics/character_proxy.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "tests/app/metrics_log.h"
#include "tests/base/scratch_dir.h"
#include "tests/characters/human_movement_fixture.h"
#include "world/districts.h"
#include "world/object.h"

namespace {

// Used as the character's max_speed, so every expected cap below is a multiple of it: 0.5 gives 2
// m/s and 0.35 gives 1.4 m/s.
constexpr float WALK_SPEED = 4.0f;
// About a thirtieth of a second, so the 60-frame runs of the steering tests last two seconds.
constexpr int64_t FRAME_US = 33333;

// ---- the pool ----

TEST(player_pool, sixteen_records_a_refused_seventeenth_and_frees_that_answer_the_previous_record) {
  // Records may already be in use when the test starts. They are added to those taken here to
  // reach the capacity, and the same number must be left at the end.
  const int before = player_pool_used();
  std::vector<player*> taken;
  while (player* p = player_pool_alloc()) taken.push_back(p);
  EXPECT_EQ(static_cast<int>(taken.size()) + before, PLAYER_POOL_CAPACITY);
  EXPECT_EQ(player_pool_alloc(), nullptr) << "a 17th player";
  ASSERT_GE(taken.size(), 3u);
  player* third = taken[2];
  // The pool links its records in the order they were taken, so the record before the third is the
  // second. Freeing a record answers that same predecessor, which lets a loop over the pool go on
  // after a free.
  EXPECT_EQ(player_pool_prev(third), taken[1]);
  EXPECT_EQ(player_pool_free(third), taken[1]);
  EXPECT_EQ(player_pool_free(third), nullptr) << "a second free changes nothing";
  EXPECT_EQ(player_pool_used(), PLAYER_POOL_CAPACITY - 1);
  EXPECT_EQ(player_pool_prev(taken[3]), taken[1]) << "the ring closed over the freed record";
  // Only one record is free at this point, so this call can only hand out the one just released.
  // Its zoom mode of 0 shows that no state is carried over.
  player* again = player_pool_alloc();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->zoom_mode, 0) << "a record taken again is constructed afresh";
  // The new pointer replaces the freed one in the list, so that the loop below frees each record
  // exactly once.
  taken[2] = again;
  for (player* p : taken) player_pool_free(p);
  EXPECT_EQ(player_pool_used(), before);
}

// ---- the class ----

class player_test : public human_movement_test {
 protected:
  // The clock is reset and moved on before the frame timer ticks, and the fixed step is set before
  // that tick, so frame_time_step() answers the same value in every test. Hooks and services are
  // reset first, so none is left over from an earlier test.
  void SetUp() override {
    human_movement_test::SetUp();
    player_hooks_reset();
    activity_services_reset();
    interface_services_reset();
    info_ = character_info{};
    info_.max_speed = WALK_SPEED;
    info_.name = "test_player";
    controller_ = character_controller{};
    // The body starts out supported. A test puts the player in the air by clearing these flags,
    // and on the ground by setting them again.
    controller_.flags = CHARACTER_SUPPORTED;
    game_clock_reset();
    advance_ms(10);
    frame_timer_set_fixed(FRAME_US);
    frame_timer_tick();
  }
  void TearDown() override {
    // Some tests register their player as the local one; the handle is dropped before the base
    // fixture takes the world down.
    local_player_set_handle(OBJECT_HANDLE_NONE);
    player_hooks_reset();
    activity_services_reset();
    interface_services_reset();
    frame_timer_reset();
    human_movement_test::TearDown();
  }

  // A player of the test's character standing on a body that reports support.
  player* make_walker() {
    player* p = static_cast<player*>(make_player());
    // The entry and the controller belong to the fixture and are only pointed at. Players made in
    // the same test share them, so a change to controller_.flags affects them all.
    p->info = &info_;
    p->controller = &controller_;
    return p;
  }

  character_info info_;
  character_controller controller_;
};

TEST_F(player_test, the_class_overrides_and_the_progress_block) {
  player* p = make_walker();
  EXPECT_STREQ(p->get_class_name(), "player");
  EXPECT_FALSE(p->is_in_own_zone());
  EXPECT_EQ(player_get_salvage_record(), nullptr) << "no local player was created";
  // Team 0 with the hit timer run out: expired, unless an activity vetoes it.
  p->team = 0;
  // The timer is set to run out now, and one more millisecond puts the clock clearly past it.
  timestamp_set(p->status.hit_timer, 0);
  advance_ms(1);
  EXPECT_TRUE(p->hit_timer_expired());
  activity_services_get().activity_vetoes_hit_timer = [](const player*) { return true; };
  EXPECT_FALSE(p->hit_timer_expired());
  // The play time stops at its maximum.
  p->meta.play_time_ms = PLAYER_PLAY_TIME_MAX - 5;
  // Only 5 ms are left below the maximum, so adding 1000 has to stop there instead of passing it.
  player_meta_count_play_time(&p->meta, 1000);
  EXPECT_EQ(p->meta.play_time_ms, PLAYER_PLAY_TIME_MAX);
  // With the counter already at its maximum, a plain 32-bit sum with 0xffffffff would wrap round
  // to one less than the maximum. The expected value shows that the sum must not wrap.
  player_meta_count_play_time(&p->meta, 0xffffffffu);
  EXPECT_EQ(p->meta.play_time_ms, PLAYER_PLAY_TIME_MAX);
}

TEST_F(player_test, the_lock_state_follows_the_time_since_the_lock) {
  player* p = make_walker();
  // A lock timer that was never set gives state 0, the same answer as a fresh lock.
  EXPECT_EQ(player_lock_state(p), 0);
  timestamp_set(p->lock_timer, 0);
  const struct {
    int ms;
    int state;
  } cases[] = {{500, 0}, {1, 1}, {1499, 1}, {1, 2}};
  // The steps add up, since the clock is never set back: 500 ms is still state 0, 501 and 2000 ms
  // are state 1, and 2001 ms is state 2. Both limits belong to the lower state.
  for (const auto& c : cases) {
    advance_ms(c.ms);
    EXPECT_EQ(player_lock_state(p), c.state) << timestamp_time_since(p->lock_timer) << " ms";
  }
}

// ---- the character entry ----

bool load_characters(bool with_dlc) {
  // The buffer and the pool are static because the entries read into them are used after this
  // function has returned.
  alignas(16) static uint8_t buffer[1 << 14];
  static mempool pool{buffer, sizeof buffer, "test player rows", 8};
  // The tables are emptied before the pool is reset, so no table still points at rows whose memory
  // is about to be used again.
  character_tables_clear();
  pool.reset();
  const char* row =
      "<Character><Name>%s</Name><Model><Filename>t.cmesh_pc</Filename></Model><Rig><Filename>t</Filename>"
      "</Rig><Anim_Set>t</Anim_Set><Team>VIZ</Team><max_hit_points>100</max_hit_points><max_speed>4"
      "</max_speed><knock_down_hits>1</knock_down_hits><Flags></Flags><Sex>Male</Sex><Inventory>"
      "</Inventory></Character>";
  char a[1024], b[1024], text[2400];
  std::snprintf(a, sizeof a, row, "zvk_PC");
  std::snprintf(b, sizeof b, row, "zvk_PC_DLC");
  // The extra entry goes first or not at all: the choice must not depend on the order.
  std::snprintf(text, sizeof text, "<root><Table>%s%s</Table></root>", with_dlc ? b : "", a);
  xml_node* parsed = xtbl_open_text(text);
  if (!parsed) return false;
  // The result is kept until the parsed tree has been closed, so the tree is released whether the
  // read succeeded or not.
  const bool ok = character_table_read(parsed, "test players", &pool, true);
  xtbl_close(parsed);
  return ok;
}

TEST(player_character, the_dlc_entry_wins_whenever_it_exists) {
  ASSERT_TRUE(load_characters(false)) << thread_scratch_text();
  ASSERT_NE(player_character_info_get(), nullptr);
  EXPECT_STREQ(player_character_info_get()->name, "zvk_PC");
  EXPECT_EQ(player_character_info_for_slot(0), nullptr) << "single player has no slots";
  // Loading clears the tables first, so this second load holds both entries from its own text and
  // nothing from the first load.
  ASSERT_TRUE(load_characters(true)) << thread_scratch_text();
  EXPECT_STREQ(player_character_info_get()->name, "zvk_PC_DLC");
  character_tables_clear();
  EXPECT_EQ(player_character_info_get(), nullptr);
}

// ---- the saved sections ----

// Two framed sections as the save writes them: an empty inventory and a progress block with
// salvage 77; `start_shift` and `end_shift` damage the second.
std::vector<uint8_t> saved_sections(int32_t start_shift, int32_t end_shift) {
  player_meta_data block;
  block.salvage = 77;
  memory_sink sink;
  byte_writer body(sink);
  progress_block_write(&block, true, body);
  std::vector<uint8_t> bytes;
  auto word = [&](int32_t v) {
    // Each word is written low byte first: 8 becomes the bytes 8, 0, 0, 0.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  };
  const int32_t size = static_cast<int32_t>(sink.bytes().size());
  // A frame begins with two words, its own start and its end, both as positions in the stream. The
  // empty inventory starts at 0 and ends at 8, directly after its header.
  word(0);
  word(8);
  // The second frame really begins at 8, and its body at 16, so it ends at 16 plus the body size.
  // A start shift of 4 writes 12 here while the frame stays where it is.
  word(8 + start_shift);
  word(16 + size + end_shift);
  bytes.insert(bytes.end(), sink.bytes().begin(), sink.bytes().end());
  bytes.resize(bytes.size() + 8, 0);  // room past the frames, so a wrong end still lies inside the stream
  return bytes;
}

TEST_F(player_test, a_restore_with_a_wrong_section_start_or_end_answers_false_and_closes_the_stream) {
  player* p = make_walker();
  const struct {
    int32_t start_shift, end_shift;
    bool ok;
    uint32_t position;  // where a good restore leaves the stream
  } cases[] = {{0, 0, true, 16 + PROGRESS_BLOCK_BYTES}, {4, 0, false, 0}, {0, 4, false, 0}, {0, -4, false, 0}};
  // The first case is intact. The others give a start 4 too high, an end 4 too high and an end 4
  // too low, so both directions of a wrong end are covered.
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = saved_sections(c.start_shift, c.end_shift);
    cfile* stream = cf_open_memory(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(stream, nullptr);
    // A value that differs from the saved 77, so a block copied to the player before the frame was
    // fully checked would show up.
    p->meta.salvage = 5;
    // The stream is passed by address because a failed restore closes it and sets the pointer to
    // null. The caller closes it only after a success.
    EXPECT_EQ(player_restore_sections(p, &stream), c.ok) << c.start_shift << " " << c.end_shift;
    EXPECT_EQ(p->meta.salvage, c.ok ? 77 : 5) << "only a whole restore reaches the player";
    if (c.ok) {
      ASSERT_NE(stream, nullptr);
      EXPECT_EQ(cf_tell(stream), c.position);
      cf_close(stream);
    } else {
      EXPECT_EQ(stream, nullptr) << "the save stream is closed";
    }
  }
}

// ---- metrics ----

TEST_F(player_test, the_first_stream_in_of_the_local_player_logs_event_2_once_with_its_widths) {
  scratch_dir dir;
  const std::string path = dir.path + METRICS_LOG_NAME;
  metrics_mode = METRICS_ALL;
  ASSERT_TRUE(metrics_open_log(path.c_str()));
  // The once-per-run mark is answered by reference and outlives the player. It is cleared here,
  // and again at the end of the test, so the order of the tests makes no difference.
  player_first_stream_in_sent() = false;
  player* p = make_walker();
  p->position = {30.0f, 11.0f, -30.0f};
  // The handle has to be registered before the first stream-in, as the event is meant for the
  // local player only.
  local_player_set_handle(p->handle);
  // In, out and in again: the second arrival must add no record, which is why exactly one is
  // expected in the log.
  EXPECT_TRUE(p->stream_in_out(true));
  EXPECT_TRUE(p->stream_in_out(false));
  EXPECT_TRUE(p->stream_in_out(true));
  // The log is flushed and closed before it is read back, so the record is in the file by then.
  metrics_flush();
  metrics_close();
  metrics_mode = METRICS_OFF;
  const std::vector<logged_record> records = read_log(path);
  ASSERT_EQ(records.size(), 1u) << "once per run";
  EXPECT_EQ(records[0].event, PLAYER_METRICS_FIRST_STREAM_IN);
  const std::vector<uint8_t> widths{4, 4, 4, 1, 4, 4, 4, 1, 4, 4, 4, 1};
  EXPECT_EQ(records[0].widths, widths);
  float x = 0.0f;
  // The logged value holds the bits of the float, not a converted number, so they are copied back
  // into a float before the comparison.
  std::memcpy(&x, &records[0].values[8], 4);
  EXPECT_EQ(x, 30.0f);
  player_first_stream_in_sent() = false;
}

// An ammo box (kind 1) and an action node (kind 0): eleven values, the position at 7 to 9.
TEST_F(player_test, a_resupply_logs_event_7_with_its_widths_and_kind) {
  scratch_dir dir;
  const std::string path = dir.path + METRICS_LOG_NAME;
  metrics_mode = METRICS_ALL;
  ASSERT_TRUE(metrics_open_log(path.c_str()));
  player* p = make_walker();
  p->position = {30.0f, 11.0f, -30.0f};
  EXPECT_GE(player_metrics_event_7(p, 1), 0);
  EXPECT_GE(player_metrics_event_7(p, 0), 0);
  // Without a player the call answers a negative number and logs nothing; the log still holds just
  // the two records of the calls above.
  EXPECT_LT(player_metrics_event_7(nullptr, 1), 0);
  metrics_flush();
  metrics_close();
  metrics_mode = METRICS_OFF;
  const std::vector<logged_record> records = read_log(path);
  ASSERT_EQ(records.size(), 2u);
  const std::vector<uint8_t> widths{4, 4, 4, 1, 4, 1, 4, 4, 4, 4, 1};
  // Records come back in the order they were logged: the first has kind 1 and the second kind 0.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(records[i].event, PLAYER_METRICS_RESUPPLY);
    EXPECT_EQ(records[i].widths, widths);
    float z = 0.0f;
    std::memcpy(&z, &records[i].values[9], 4);
    EXPECT_EQ(z, -30.0f);
    EXPECT_EQ(records[i].values[10], i == 0 ? 1u : 0u);
  }
}

// ---- the per-frame update ----

TEST_F(player_test, zoom_ends_in_the_air_after_the_grace_and_at_once_when_falling_but_never_mode_1) {
  player* p = make_walker();
  // Mode 1 never ends by the air rule and keeps no air timer.
  p->zoom_mode = 1;
  controller_.flags = 0;
  p->loco.body_velocity = {0.0f, 5.0f, 0.0f};
  // Twenty updates 50 ms apart cover about a second in the air, well past the 200 ms that end the
  // other modes.
  for (int i = 0; i < 20; ++i, advance_ms(50)) player_zoom_update(p);
  EXPECT_EQ(p->zoom_mode, 1);
  EXPECT_FALSE(timestamp_valid(p->zoom_air_timer));
  // A jump shorter than 200 ms keeps the scope.
  p->zoom_mode = 3;
  controller_.flags = CHARACTER_SUPPORTED;
  // One update on the ground comes first, so that none of the earlier time in the air counts
  // towards this jump.
  player_zoom_update(p);
  controller_.flags = 0;
  // The airborne updates come at 0, 50 and 100 ms, and the player is on the ground again at 150
  // ms, inside the grace.
  for (int i = 0; i < 3; ++i, advance_ms(50)) player_zoom_update(p);
  controller_.flags = CHARACTER_SUPPORTED;
  player_zoom_update(p);
  EXPECT_EQ(p->zoom_mode, 3);
  // A longer one ends it.
  controller_.flags = 0;
  // The updates come at 0, 50, 100, 150 and 200 ms. The fifth one reaches the limit and ends the
  // zoom; the mode that was left is kept in previous_zoom_mode.
  for (int i = 0; i < 5; ++i, advance_ms(50)) player_zoom_update(p);
  EXPECT_EQ(p->zoom_mode, 0);
  EXPECT_EQ(p->previous_zoom_mode, 3);
  // A fall (move mode 4) ends it at once.
  p->zoom_mode = 2;
  controller_.flags = CHARACTER_SUPPORTED;
  player_zoom_update(p);
  // The controller still reports support and no time passes, so it is the move mode alone that
  // ends the zoom here.
  p->move_mode = HUMAN_MODE_TAKE_OFF;
  player_zoom_update(p);
  EXPECT_EQ(p->zoom_mode, 0);
}

TEST_F(player_test, the_trail_takes_a_point_at_most_every_250_ms_and_keeps_the_last_eight) {
  player* p = make_walker();
  // With the timer unset, the first update places a point at once, at frame 0.
  p->trail_timer = timestamp{};
  for (int i = 0; i < 40; ++i) {
    p->position = {static_cast<float>(i), 0.0f, 0.0f};
    player_trail_update(p);
    advance_ms(100);
  }
  // Points at frames 0, 3, 6, ... (every 300 ms with 100 ms frames): the last eight are 18..39.
  std::vector<float> xs;
  // trail_index is the slot to be written next, which in a full ring holds the oldest point.
  // Reading eight slots onward from there, with wrap-around, gives the points from oldest to
  // newest.
  for (int k = 0; k < PLAYER_TRAIL_POINTS; ++k)
    xs.push_back(p->trail[(p->trail_index + k) % PLAYER_TRAIL_POINTS].position.x);
  const std::vector<float> expected{18, 21, 24, 27, 30, 33, 36, 39};
  EXPECT_EQ(xs, expected);
  // The newest point stores the time that really passed since the one before it. With 100 ms
  // frames that is 300, not the minimum of 250.
  EXPECT_EQ(p->trail[(p->trail_index + 7) % PLAYER_TRAIL_POINTS].elapsed_ms, 300);
}

TEST_F(player_test, the_idle_action_plays_every_1500_ms_in_its_group_unless_that_group_already_plays) {
  const char* idle = anim_action_name(PLAYER_IDLE_ACTION);
  ASSERT_NE(idle, nullptr);
  // The idle clip is registered under the name the action table gives for PLAYER_IDLE_ACTION, so
  // the update finds it. The cheer action provides something else to hold the group.
  load({controller_clip("m\\stand.anim"), controller_clip("m\\idle.anim", 240), controller_clip("m\\angry.anim", 240)},
       default_group(set_id("State", "stand", "m\\stand.anim"),
                     set_id("Action", idle, "m\\idle.anim") + set_id("Action", "cheer", "m\\angry.anim")));
  player* p = make_walker();
  animated(p);
  // Another action of the group holds it: no idle action, but the timer restarts.
  ASSERT_GE(anim_play_action(c_, anim_action_from_name("cheer"), PLAYER_IDLE_ACTION_GROUP, 0, 1.0f, 1.0f), 0);
  player_idle_action_update(p);
  EXPECT_FALSE(plays(idle));
  ASSERT_TRUE(timestamp_valid(p->idle_action_timer));
  // Removing the slot frees the group without moving the clock, so from here only the timer can
  // hold the idle action back.
  anim_controller_remove_slot(anim_controller_find_slot(anim_action_from_name("cheer"), c_), c_);
  // The group is free but the timer runs: nothing until 1500 ms have passed.
  advance_ms(PLAYER_IDLE_ACTION_MS - 10);
  player_idle_action_update(p);
  EXPECT_FALSE(plays(idle));
  advance_ms(20);
  player_idle_action_update(p);
  ASSERT_TRUE(plays(idle));
  const int slot = anim_controller_find_slot(PLAYER_IDLE_ACTION, c_);
  EXPECT_EQ(c_->slots[slot].action_group, PLAYER_IDLE_ACTION_GROUP);
  // Still playing at the next run-out: not started a second time.
  const int slots = c_->slot_count;
  advance_ms(PLAYER_IDLE_ACTION_MS + 10);
  player_idle_action_update(p);
  EXPECT_EQ(c_->slot_count, slots);
}

TEST_F(player_test, the_state_shakes_with_standing_as_the_default) {
  player* p = make_walker();
  EXPECT_STREQ(player_state_shake(p).name, "player_standing");
  p->crouch_state = 1;
  EXPECT_STREQ(player_state_shake(p).name, "player_standing") << "still and crouched";
  // The states are piled on without being cleared, so each check also shows which one wins:
  // running over crouched, zooming over running, sprinting over zooming.
  p->desired_speed = 3.0f;
  EXPECT_STREQ(player_state_shake(p).name, "player_running");
  // The intensity grows with the desired speed: 3 divided by 4.5 is about 0.67.
  EXPECT_FLOAT_EQ(player_state_shake(p).intensity, 3.0f / 4.5f);
  p->zoom_mode = 3;
  EXPECT_STREQ(player_state_shake(p).name, "player_zooming");
  EXPECT_FLOAT_EQ(player_state_shake(p).intensity, 0.5f);
  p->player_flags |= PLAYER_F_SPRINTING;
  // The sprint flag and a real speed are both set here, while the zoom mode is still 3.
  p->current_speed = 5.0f;
  EXPECT_STREQ(player_state_shake(p).name, "player_sprinting");
}

TEST_F(player_test, a_vehicle_faster_than_one_metre_a_second_is_never_parked) {
  player* p = make_walker();
  p->vehicle_handle = 0x1234;
  p->movement_state = 9;
  // The faster speed goes first, while the parked flag is still clear. After the slower run it
  // would already be set and the first expectation could not be checked.
  for (float speed : {1.01f, 1.0f}) {
    // The timer is unset for each speed, so the slower run has to collect its own waiting time.
    p->parked_timer = timestamp{};
    for (int i = 0; i < 30; ++i, advance_ms(1000)) player_parked_check(p, speed);
    EXPECT_EQ((p->player_flags & PLAYER_F_PARKED) != 0, speed <= 1.0f) << speed << " m/s";
  }
  // No vehicle with this handle was created, so it is taken back before the fixture is torn down.
  p->vehicle_handle = OBJECT_HANDLE_NONE;
}

TEST_F(player_test, no_district_message_for_the_district_the_player_was_created_in) {
  player* p = make_walker();
  // Static because the hook's lambda has no captures; it is set to 0 by hand, as a static keeps
  // its value when the test is repeated.
  static int messages;
  messages = 0;
  interface_services_get().district_message = [](uint32_t) { ++messages; };
  // This is the state of a player created where it stands: the district last announced is the one
  // at its position, so five updates must stay silent.
  p->message_district = district_handle_at(p->position);
  for (int i = 0; i < 5; ++i) player_update_status(p, frame_time_step());
  EXPECT_EQ(messages, 0);
  p->message_district = 0x5555;  // it was made elsewhere
  player_update_status(p, frame_time_step());
  EXPECT_EQ(messages, 1);
}

// ---- the steering ----

TEST_F(player_test, the_speed_caps_follow_the_dash_zoom_crouch_weapon_and_backpack) {
  player* p = make_walker();
  static float weapon = 1.0f;
  static bool cheat = false;
  player_hooks_get().weapon_move_speed = [](const human*) { return weapon; };
  player_hooks_get().super_sprint_cheat = [] { return cheat; };
  // The baseline, with no dash, zoom, crouch or backpack and a weapon factor of 1: both caps equal
  // the character's own speed.
  const player_move_speeds plain = player_get_move_speeds(p);
  EXPECT_FLOAT_EQ(plain.maximum, WALK_SPEED);
  EXPECT_FLOAT_EQ(plain.walk, WALK_SPEED);
  // The dash ramp: the full dash speed with the whole 300 ms left, halfway at 150 ms.
  for (bool on : {false, true}) {
    cheat = on;
    const float dash = on ? PLAYER_DASH_SPEED_CHEAT : PLAYER_DASH_SPEED;
    timestamp_set(p->dash_timer, 300);
    EXPECT_FLOAT_EQ(player_get_move_speeds(p).maximum, dash);
    advance_ms(150);
    // With 150 of the 300 ms left, the cap lies midway between the normal and the dash speed. A
    // further 200 ms passes the end of the dash and brings back the normal cap.
    EXPECT_NEAR(player_get_move_speeds(p).maximum, 0.5f * (WALK_SPEED + dash), 1e-4f);
    advance_ms(200);
    EXPECT_FLOAT_EQ(player_get_move_speeds(p).maximum, WALK_SPEED);
  }
  const struct {
    int zoom, crouch;
    float factor;
  } cases[] = {{0, 1, 0.5f}, {1, 1, 0.5f}, {2, 0, 0.35f}, {3, 0, 0.35f}, {3, 1, 0.35f}};
  // The factors do not multiply. Zoom mode 3 while crouched gives 0.35, or 1.4 m/s, not half of
  // that again; mode 1 leaves the crouch factor of 0.5 in force.
  for (const auto& c : cases) {
    p->zoom_mode = c.zoom;
    p->crouch_state = c.crouch;
    EXPECT_FLOAT_EQ(player_get_move_speeds(p).maximum, WALK_SPEED * c.factor) << c.zoom << " " << c.crouch;
  }
  p->zoom_mode = p->crouch_state = 0;
  weapon = 0.8f;
  EXPECT_FLOAT_EQ(player_get_move_speeds(p).maximum, WALK_SPEED * 0.8f);
  const player_backpack pack{0.5f, true, 7.0f};
  // The player only points at the local backpack, so the pointer is cleared below before the
  // variable goes out of scope. The weapon factor is still 0.8 here, and the maximum stays at 7
  // all the same.
  p->backpack = &pack;
  EXPECT_FLOAT_EQ(player_get_move_speeds(p).maximum, 7.0f) << "the backpack's own speed ignores the weapon";
  EXPECT_FLOAT_EQ(player_get_move_speeds(p).walk, WALK_SPEED);
  p->backpack = nullptr;
  weapon = 1.0f;
}

// Frames of steering towards a point far along `direction`; the speed reached.
float steer(player* p, const vector3& direction, float amount, int frames) {
  for (int i = 0; i < frames; ++i) {
    // The target is worked out again from the new position each frame. It stays 100 m ahead, so
    // the player never arrives and the direction never turns.
    player_steer_to(p, p->position + direction * 100.0f, amount);
    // The steering is only asked for a velocity; the helper moves the player itself.
    p->position += p->steer_velocity * frame_time_step();
  }
  return vector3_length(p->steer_velocity);
}

TEST_F(player_test, steering_accelerates_halves_without_support_and_drops_the_velocity_when_reversed) {
  player* p = make_walker();
  const vector3 ahead{0.0f, 0.0f, 1.0f};
  const float first = steer(p, ahead, 1.0f, 1);
  EXPECT_NEAR(first, player_steer_step(frame_time_step(), WALK_SPEED, PLAYER_ACCELERATION, true), 1e-5f);
  // Sixty more frames are enough to reach the cap, and the speed must then stay exactly at 4 m/s.
  EXPECT_FLOAT_EQ(steer(p, ahead, 1.0f, 60), WALK_SPEED);
  EXPECT_FLOAT_EQ(p->move_direction.z, 1.0f);
  EXPECT_EQ(p->desired_speed, WALK_SPEED);
  // Reversed: the velocity is dropped at once, then builds up the other way.
  steer(p, ahead * -1.0f, 1.0f, 1);
  EXPECT_LT(p->steer_velocity.z, 0.0f);
  EXPECT_NEAR(p->steer_velocity.z, -first, 1e-5f);
  // Without ground support the step is half.
  p->steer_velocity = vector3{};
  controller_.flags = 0;
  EXPECT_NEAR(steer(p, ahead, 1.0f, 1), first * 0.5f, 1e-5f);
  // Half the stick asks half the maximum; in the scope the maximum is 0.35 of the speed.
  controller_.flags = CHARACTER_SUPPORTED;
  // The target speed is 4 times 0.5, so 2 m/s.
  EXPECT_FLOAT_EQ(steer(p, ahead, 0.5f, 60), WALK_SPEED * 0.5f);
  p->zoom_mode = 3;
  // The player enters the scope at 2 m/s and must come down to 1.4 m/s, so the lower cap also
  // slows a speed already reached.
  EXPECT_FLOAT_EQ(steer(p, ahead, 1.0f, 60), WALK_SPEED * 0.35f);
}

TEST_F(player_test, the_controls_give_walk_and_run_sub_states_and_a_camera_relative_target) {
  player* p = make_walker();
  player_hooks_get().camera_forward = [] { return vector3{1.0f, -0.3f, 0.0f}; };
  // The camera looks down a little. The vertical part is dropped and the rest brought back to full
  // length, so a full stick forward still gives 1 along x.
  const vector3 stick = player_controls_world_stick(0.0f, 1.0f, {1.0f, -0.3f, 0.0f});
  EXPECT_NEAR(stick.x, 1.0f, 1e-6f);
  EXPECT_NEAR(player_controls_world_stick(1.0f, 0.0f, {1.0f, 0.0f, 0.0f}).z, -1.0f, 1e-6f) << "right of +x is -z";
  // The walk key reaches the controls as a halved stick.
  const struct {
    float stick;
    int sub_state;
    float speed;
  } cases[] = {{1.0f, HUMAN_SUB_RUN, WALK_SPEED}, {0.5f, HUMAN_SUB_WALK, WALK_SPEED * 0.5f}};
  for (const auto& c : cases) {
    player_move_request request;
    request.stick_y = c.stick;
    // Each case starts from rest, so the walking speed is built up and is not what is left of the
    // run before it.
    p->steer_velocity = vector3{};
    // The camera looks along x, so with the stick pushed forward all of the speed must appear in x
    // and none in z.
    for (int i = 0; i < 60; ++i) {
      player_controls_apply(p, request);
    }
    EXPECT_EQ(p->action_sub_state, c.sub_state) << "stick " << c.stick;
    EXPECT_FLOAT_EQ(p->steer_velocity.x, c.speed) << "along the camera's flat forward";
    EXPECT_NEAR(p->steer_velocity.z, 0.0f, 1e-6f);
  }
  player_move_request sprint;
  sprint.stick_y = 1.0f;
  sprint.sprint = true;
  // A single call with the request set and the stick fully forward is enough to raise the sprint
  // flag.
  player_controls_apply(p, sprint);
  EXPECT_NE(p->player_flags & PLAYER_F_SPRINTING, 0u);
}

// ---- the rig's modifiers ----

class player_rig_test : public player_test {
 protected:
  void SetUp() override {
    player_test::SetUp();
    load_movement_set();
    matrix43 pose[ANIM_TEST_HUMAN_BONES];
    anim_test_human_rig(&rig_, pose);
    ASSERT_TRUE(anim_player_bind(&rigged_, &rig_));
    // The controller is switched to a second anim player bound to a human rig, so that the
    // modifiers act on bones whose positions can be measured.
    c_->player = rigged_.handle;
  }
  void TearDown() override {
    // The base fixture's own player is put back before the rigged one is unbound, so the
    // controller never refers to an unbound player and the base teardown finds what it set up.
    c_->player = player_;
    anim_player_unbind(&rigged_);
    player_test::TearDown();
  }
  // The model matrix of a bone after the pose and matrices are built again.
  vector3 posed(int bone) {
    // Modifiers show in a bone's position only once the pose has been built again, so it is
    // rebuilt on every call.
    anim_player_pose(&rigged_);
    return anim_player_get_bone_position(&rigged_, bone);
  }
  // The handle is resolved anew on each call, so the state read is the current one and not a copy
  // from before an update.
  const anim_bone_state& state(int bone) { return anim_player_resolve(rigged_.handle)->bone_states[bone]; }

  anim_rig rig_;
  anim_player rigged_;
};

TEST_F(player_rig_test, the_head_look_offset_keeps_the_head_in_place_and_the_leans_shift_the_root) {
  player* p = static_cast<player*>(animated(make_walker()));
  const int head = anim_player_find_bone(&rigged_, PLAYER_HEAD_LOOK_BONE);
  ASSERT_GE(head, 0);
  // Both rest positions are taken before any modifier is set; every later shift is measured
  // against them.
  const vector3 head_rest = posed(head);
  const vector3 root_rest = posed(0);
  // Another slot's modifier (a limb's grip) is not one of the player's per-frame offsets.
  const int elbow = anim_player_get_bone_parent(rigged_.handle, head);
  // Slot 9 is not used by the player's own updates. The modifier is looked up again after all the
  // leans to show that only the player's own slots are cleared.
  anim_player_set_modifier(rigged_.handle, ANIM_MODIFIER_ROTATE_AFTER, elbow, 9, matrix43{}, nullptr, 1.0f);

  player_update_bone_modifiers(p);
  EXPECT_TRUE(state(head).flags & ANIM_BONE_MODIFIED);
  EXPECT_EQ(state(head).modifier_slot, PLAYER_HEAD_LOOK_SLOT);
  const vector3 head_now = posed(head);
  EXPECT_LT(vector3_length(head_now - head_rest), 1e-5f) << "the head is not pulled off its parent";

  const struct {
    bool cover;
    float pitch;        // camera pitch for the look-down lean
    vector3 direction;  // the cover normal or the camera's forward
    vector3 shift;      // the root's shift once the lean has settled
  } cases[] = {
      {true, 0.0f, {1.0f, 0.0f, 0.0f}, {PLAYER_COVER_LEAN, 0.0f, 0.0f}},
      {false, PLAYER_LOOK_DOWN_PITCH + 0.5f, {0.0f, -0.5f, 1.0f}, {0.0f, 0.0f, 0.5f * PLAYER_LOOK_DOWN_LEAN_SCALE}},
      {false, 0.0f, {0.0f, 0.0f, 1.0f}, {}},
  };
  // The cases run in sequence on the same player. The last one has neither cover nor a lowered
  // camera, so it shows the leans of the first two fading back to nothing.
  for (const auto& c : cases) {
    // Static, because the two hooks below are lambdas without captures and have to read the values
    // of the current case.
    static float pitch;
    static vector3 forward;
    pitch = c.pitch;
    forward = c.direction;
    player_hooks_get().camera_pitch = [] { return pitch; };
    player_hooks_get().camera_forward = [] { return forward; };
    p->movement_state = c.cover ? HUMAN_ACTION_COVER : 0;
    // The normal is filled in for every case, but only the first is in the cover state, so the
    // others also show that a normal alone causes no lean.
    p->cover.normal = c.direction;
    p->human_flags[1] |= HUMAN_F1_AIM_AT_LOOK_TARGET;
    // Forty steps of 0.05 s give a lean two seconds to settle. The modifiers are updated before
    // the leans in each step, the same order as in the rest of this test.
    for (int i = 0; i < 40; ++i) {
      player_update_bone_modifiers(p);
      player_update_leans(p, 0.05f);
    }
    // In the look-down case the forward vector points down as well, yet the expected shift has no
    // vertical part: the root moves along z only.
    const vector3 shift = posed(0) - root_rest;
    EXPECT_LT(vector3_length(shift - c.shift), 1e-4f)
        << "cover " << c.cover << ": " << shift.x << " " << shift.y << " " << shift.z;
  }
  EXPECT_FLOAT_EQ(p->cover_lean, 0.0f);
  EXPECT_FALSE(state(0).flags & ANIM_BONE_MODIFIED) << "a lean back at zero leaves no offset";
  EXPECT_EQ(state(elbow).modifier_slot, 9);
  EXPECT_TRUE(state(elbow).flags & ANIM_BONE_MODIFIED) << "other slots' modifiers stay";
  // The console's bone-transform toggle keeps the modifier on without a lean while standing, not
  // on a ladder; toggled off again it goes.
  ASSERT_TRUE(console_execute("Bone_transforms"));
  player_update_bone_modifiers(p);
  player_update_leans(p, 0.05f);
  EXPECT_TRUE(state(0).flags & ANIM_BONE_MODIFIED);
  EXPECT_EQ(state(0).modifier_slot, PLAYER_LEAN_SLOT);
  EXPECT_LT(vector3_length(posed(0) - root_rest), 1e-4f) << "a modifier of no lean moves nothing";
  // The toggle is still on here, so the ladder state alone has to take the modifier off.
  p->movement_state = HUMAN_ACTION_LADDER;
  player_update_bone_modifiers(p);
  player_update_leans(p, 0.05f);
  EXPECT_FALSE(state(0).flags & ANIM_BONE_MODIFIED);
  // The second call switches the toggle off again. This is what the last check needs, and it also
  // keeps the console setting from leaking into other tests.
  ASSERT_TRUE(console_execute("Bone_transforms"));
  p->movement_state = 0;
  player_update_bone_modifiers(p);
  player_update_leans(p, 0.05f);
  EXPECT_FALSE(state(0).flags & ANIM_BONE_MODIFIED);
}

}  // namespace
