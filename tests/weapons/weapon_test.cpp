// The weapon class: its pool, the rounds a new weapon starts with, the property-block round trip,
// heat, spread recovery, dropped ammunition, the sheen near the local player, the
// weapon-restriction word, the ammunition settings and upgrades, the local player's recoil and
// scope sway, the fire and reload actions and the sounds a weapon prepares.
#include "weapons/weapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "camera/camera_controller.h"
#include "physics/physics_world.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "tests/weapons/weapon_rows.h"
#include "tests/world/world_fixture.h"
#include "weapons/grinder.h"
#include "weapons/item.h"
#include "weapons/weapon_holding.h"
#include "weapons/weapon_table.h"
#include "world/object_attach.h"
#include "world/weapon_records.h"

namespace {

// The tests build weapons from these rows, each giving just the fields its case depends on. SetUp
// loads them afresh for each test, make turns a row into a weapon in the world, and the services
// the weapon asks are answered by the free functions below, which read and record in g_flow. The
// first two rows start from the same 3 magazines of 10 rounds and differ in Max_Rounds, 100
// against 15, so the second shows the cap. Tests that need further rows load ROWS again with their
// own appended.
const std::string ROWS =
    weapon_record("clip3", 2,
                  "<Magazine_Size>10</Magazine_Size><Num_Magazines>3</Num_Magazines><Max_Rounds>100</Max_Rounds>") +
    weapon_record("clip3_small", 3,
                  "<Magazine_Size>10</Magazine_Size><Num_Magazines>3</Num_Magazines><Max_Rounds>15</Max_Rounds>") +
    weapon_record("knife", 4, "<Ammo_Type>melee</Ammo_Type><Weapon_Class>melee</Weapon_Class>") +
    weapon_record("hot", 5, "<Overheat_Cool_Down_Time>1.0</Overheat_Cool_Down_Time>") +
    weapon_record("sprayer", 6,
                  "<Spread_Min>2</Spread_Min><Spread_Max>10</Spread_Max><To_Spread_Min>0</To_Spread_Min>") +
    weapon_record("slow_sprayer", 7,
                  "<Spread_Min>2</Spread_Min><Spread_Max>10</Spread_Max><To_Spread_Min>1000</To_Spread_Min>") +
    weapon_record("dropper", 8, "<Magazine_Size>10</Magazine_Size><Max_Rounds>100</Max_Rounds>") +
    weapon_record("thermobaric_rockets", 9, "<Magazine_Size>2</Magazine_Size><Max_Rounds>6</Max_Rounds>") +
    weapon_record("upgradable", 10,
                  "<Magazine_Size>10</Magazine_Size><Max_Rounds>100</Max_Rounds>"
                  "<Max_Rounds_Upgrade>160</Max_Rounds_Upgrade><Recoil_Kick>0.5</Recoil_Kick>") +
    weapon_record("viz_pistol", 11, "<Magazine_Size>10</Magazine_Size><Max_Rounds>100</Max_Rounds>");

// Read through the local_player hook at the time of the call, so a test changes the local player
// by assigning this handle. SetUp clears it.
object_handle g_local_player = OBJECT_HANDLE_NONE;
object_handle test_local_player() { return g_local_player; }
// Kept apart from g_local_player because a holder can be a player without being the local one;
// tests that need both set both.
object_handle g_player_holder = OBJECT_HANDLE_NONE;
// A null object is no player. The check also keeps the handle from being read through a null
// pointer.
bool test_is_player(object* obj) { return obj && obj->handle == g_player_holder; }

// The game flow's answers a case sets, and what the weapon asked or told.
struct flow_state {
  // The defaults are the plain case: no upgrade, limited reserves, no activity, single player. A
  // test turns on just the answers it is about.
  bool upgrade = false, unlimited_reserves = false, activity = false, unlimited_setting = false, match = false;
  float backpack_ammo = 0.0f, backpack_refire = 1.0f;  // an ammunition factor of 0: no backpack worn
  int zoom = 0;
  bool sway_option = false;
  // Each call is kept in order as action and play rate, so a test can check both the count and the
  // last one.
  std::vector<std::pair<int, float>> actions;
  std::vector<std::string> tips;
  std::vector<std::pair<int, uint32_t>> prepared;
};
// The hooks are free functions without an object of their own, so their answers and recordings
// live in this one global.
flow_state g_flow;
bool flow_upgrade(const weapon_info*) { return g_flow.upgrade; }
bool flow_reserves() { return g_flow.unlimited_reserves; }
bool flow_activity() { return g_flow.activity; }
bool flow_unlimited() { return g_flow.unlimited_setting; }
bool flow_match() { return g_flow.match; }
// With a factor of 0 or less it reports no backpack and leaves the outputs untouched, so a caller
// must go by the result. The last output is not written in either case.
bool flow_backpack(object*, float* ammo, float* refire, bool*) {
  if (g_flow.backpack_ammo <= 0.0f) return false;
  *ammo = g_flow.backpack_ammo;
  *refire = g_flow.backpack_refire;
  return true;
}
// Reports success after recording, as if the controller had taken the action.
bool flow_action(weapon*, int action, float rate) {
  g_flow.actions.emplace_back(action, rate);
  return true;
}
// The holder's reload in milliseconds. Against a weapon reload of 2000 ms it gives the rate 3000 /
// 2000 = 1.5 that the reload test expects in a match.
int32_t flow_reload_length(object*) { return 3000; }
int flow_zoom() { return g_flow.zoom; }
bool flow_sway() { return g_flow.sway_option; }
void flow_tip(const char* name) { g_flow.tips.emplace_back(name); }
void flow_prepare(int sound, uint32_t flags) { g_flow.prepared.emplace_back(sound, flags); }

// Clears every answer and recording before setting the hooks, so call it first and set the answers
// of a case afterwards. It overwrites single hooks without resetting the tables, which is why the
// local_player hook from SetUp survives when a test calls it again between cases.
void install_flow() {
  g_flow = flow_state{};
  weapon_services_table& s = weapon_services_table_get();
  s.is_player = test_is_player;
  s.ammo_upgrade_enabled = flow_upgrade;
  s.unlimited_reserves = flow_reserves;
  s.activity_running = flow_activity;
  s.unlimited_ammo_setting = flow_unlimited;
  s.is_multiplayer = flow_match;
  multiplayer_services_get().backpack_factors = flow_backpack;
  s.play_action = flow_action;
  multiplayer_services_get().holder_reload_length = flow_reload_length;
  s.player_zoom_mode = flow_zoom;
  interface_services_get().scope_sway_option = flow_sway;
  interface_services_get().tool_tip = flow_tip;
  audio_services_get().sound_prepare = flow_prepare;
}

// Gives each test a world with one zone, the rows of ROWS and a known set of service hooks.
// Weapons are made through make or create_from, so they pass through the same object creation as
// the rest of the world.
class weapon_test : public world_test {
 protected:
  // The physics world is started once for the whole suite; the single tests rely on it and only
  // flush their removed bodies in TearDown.
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }

  // The order matters: the tables are reset first and the hooks set afterwards, since a reset
  // after them would drop them. The local_player hook is set here because install_flow does not
  // set it.
  void SetUp() override {
    world_test::SetUp();
    ASSERT_TRUE(weapon_rows_load(ROWS)) << message();
    zone_ = zone("terr_07_07");
    weapon_services_table_reset();
    multiplayer_services_reset();
    interface_services_reset();
    g_local_player = g_player_holder = OBJECT_HANDLE_NONE;
    weapon_services_table_get().local_player = test_local_player;
    install_flow();
  }
  // Takes things down from the outside in: the hooks, then the world with its objects, then the
  // physics bodies waiting for removal. The rows go last, because weapons point into the table
  // through winfo.
  void TearDown() override {
    weapon_services_table_reset();
    multiplayer_services_reset();
    interface_services_reset();
    world_test::TearDown();
    physics_entity_remove_flush();
    weapon_table_main_clear();
  }

  // A failure to fill the block is reported but does not stop the test, and the result can be
  // null, for example when the pool is full. Callers therefore assert on the result before using
  // it.
  weapon* make(const char* row, vector3 at = {10.0f, 2.0f, 10.0f}) {
    prop_block block;
    EXPECT_TRUE(weapon_create_props_init(&block, at, matrix33(), weapon_info_find(row))) << message();
    return create_from(&block);
  }
  // Shared by new weapons and by those restored from a saved block, so both take the same path. A
  // creation that fails comes back as null.
  weapon* create_from(prop_block* block) {
    return weapon_from_object(object_create(w_, class_id("weapon"), block, zone_, OBJECT_HANDLE_NONE));
  }

  world_zone* zone_ = nullptr;
};

// The starting rounds are magazine size times magazines, cut to the maximum, with one magazine
// loaded first. clip3: 10 * 3 = 30, so 10 loaded and 20 in reserve. clip3_small: 30 is cut to 15,
// so 10 and 5. The melee row ends with 1 and 0 and counts as using no ammunition.
TEST_F(weapon_test, a_new_weapon_loads_one_magazine_and_keeps_the_rest_in_reserve_up_to_its_maximum) {
  const struct {
    const char* row;
    int magazine;
    int reserve;
  } cases[] = {{"clip3", 10, 20}, {"clip3_small", 10, 5}, {"knife", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    weapon* w = make(c.row);
    ASSERT_NE(w, nullptr) << message();
    EXPECT_STREQ(w->get_class_name(), "weapon");
    EXPECT_EQ(w->type, OBJECT_TYPE_ITEM);
    EXPECT_EQ(w->subtype, OBJECT_SUBTYPE_WEAPON);
    EXPECT_EQ(w->magazine_rounds, c.magazine);
    EXPECT_EQ(w->reserve_rounds, c.reserve);
    EXPECT_EQ(weapon_info_of(w->handle), w->winfo) << "the world reads the weapon's row by its handle";
  }
  EXPECT_FALSE(weapon_uses_ammo(make("knife")));
}

TEST_F(weapon_test, a_block_without_a_known_row_creates_no_weapon) {
  prop_block block;
  // The block gets a valid transform, so the unknown row is the one thing left for the creation to
  // refuse.
  ASSERT_TRUE(prop_block_make_transform({}, &block, matrix33(), nullptr));
  // An index beyond the loaded rows. The message must name it, so that a bad block can be traced
  // to its value.
  const int32_t index = 200;
  prop_block_set_value(&block, pk_wep_info.hash, &index, 4);
  EXPECT_EQ(create_from(&block), nullptr);
  EXPECT_NE(message().find("200"), std::string::npos) << message();
  EXPECT_EQ(weapon_info_of(create("item", {10.0f, 2.0f, 10.0f}, zone_)->handle), nullptr) << "an item is no weapon";
}

TEST_F(weapon_test, the_257th_weapon_is_not_created) {
  std::vector<weapon*> made;
  // Fills up from whatever the pool already holds instead of counting to 256. The assertion inside
  // ends the loop if a creation fails early.
  while (weapons_used() < WEAPON_POOL_SIZE) {
    weapon* w = make("clip3");
    ASSERT_NE(w, nullptr) << message();
    made.push_back(w);
  }
  EXPECT_EQ(make("clip3"), nullptr);
  EXPECT_NE(message().find("256"), std::string::npos) << message();
  // Destroying alone is not relied on to free the record: the pending deletes are run as well
  // before the next weapon is asked for.
  object_destroy(made.back(), w_, false);
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_NE(make("clip3"), nullptr) << "a released record is taken again";
}

// The values differ from those of a new clip3 (10 and 20 rounds, no timers), so a field that was
// not restored would show up as its starting value.
TEST_F(weapon_test, a_weapon_made_from_its_saved_block_keeps_rounds_flags_credit_and_timers) {
  weapon* w = make("clip3");
  ASSERT_NE(w, nullptr) << message();
  w->magazine_rounds = 7;
  w->reserve_rounds = 13;
  // The third bit describes the previous frame, which means nothing after a load, so it is set
  // here to prove that loading clears it while the other two stay.
  w->state_flags = WEAPON_SHOT_RECORDED | WEAPON_CHAINED | WEAPON_TRIGGER_WAS_HELD;
  w->refire_accumulator = 0.125f;
  timestamp_set(w->reload_timer, 400);
  // A negative offset puts the time in the past: the weapon fired 250 ms ago. The checks below
  // allow 5 ms because the clock may move on between saving and comparing.
  timestamp_set(w->last_fired, -250);
  prop_block saved;
  ASSERT_TRUE(w->serialize_prop_block(&saved, false));
  weapon* copy = create_from(&saved);
  ASSERT_NE(copy, nullptr) << message();
  EXPECT_EQ(copy->winfo, w->winfo);
  EXPECT_EQ(copy->magazine_rounds, 7);
  EXPECT_EQ(copy->reserve_rounds, 13);
  EXPECT_EQ(copy->state_flags, WEAPON_SHOT_RECORDED | WEAPON_CHAINED) << "the previous-frame trigger bit is cleared";
  EXPECT_FLOAT_EQ(copy->refire_accumulator, 0.125f);
  EXPECT_NEAR(timestamp_time_left(copy->reload_timer), 400, 5);
  EXPECT_NEAR(timestamp_time_since(copy->last_fired), 250, 5);
  // The contrast to the copy: a new weapon has no reload timer, answers -1 for never having fired,
  // and starts with one full non-player delay of refire credit.
  weapon* fresh = make("clip3");
  EXPECT_FALSE(timestamp_valid(fresh->reload_timer));
  EXPECT_EQ(weapon_time_since_fired(fresh), -1);
  EXPECT_FLOAT_EQ(fresh->refire_accumulator, fresh->winfo->npc_refire_delay);
}

// With a cool-down time of 1.0 s the heat falls by the frame time: 1.0 - 0.75 = 0.25, then 0.25 -
// 0.2499 leaves about 0.0001. The overheated state holds through both and ends when the heat
// reaches 0.
TEST_F(weapon_test, heat_of_one_overheats_and_the_weapon_fires_again_only_at_exactly_zero) {
  weapon* w = make("hot");
  ASSERT_NE(w, nullptr) << message();
  ASSERT_TRUE(weapon_can_fire(w));
  weapon_set_heat(w, 1.0f);
  EXPECT_EQ(w->overheated, 1);
  EXPECT_FALSE(weapon_can_fire(w));
  weapon_update(w, 0.75f);
  EXPECT_NEAR(w->heat, 0.25f, 1e-6f);
  EXPECT_FALSE(weapon_can_fire(w)) << "still overheated above 0";
  weapon_update(w, 0.2499f);
  EXPECT_GT(w->heat, 0.0f);
  EXPECT_FALSE(weapon_can_fire(w));
  // The frame is longer than the heat left, so the result must be held at exactly 0 and not go
  // below it; the exact comparison relies on that.
  weapon_update(w, 0.5f);
  EXPECT_EQ(w->heat, 0.0f);
  EXPECT_EQ(w->overheated, 0);
  EXPECT_TRUE(weapon_can_fire(w));
  // Just under 1 does not overheat, so the limit is reached at 1 itself.
  weapon_set_heat(w, 0.99f);
  EXPECT_EQ(w->overheated, 0);
}

// To_Spread_Min is a time in milliseconds for the whole way from maximum to minimum. At 1000 a
// frame of 0.25 s takes off a quarter of the range; at 0 one short frame is enough to reach the
// minimum.
TEST_F(weapon_test, spread_returns_to_its_minimum_in_a_frame_without_to_spread_min_and_falls_with_it) {
  weapon* at_once = make("sprayer");
  weapon* slowly = make("slow_sprayer");
  ASSERT_TRUE(at_once && slowly) << message();
  // The limits are read from the loaded row instead of being written as 2 and 10, so the expected
  // values follow whatever form the table stores them in.
  const float minimum = at_once->winfo->spread_min, maximum = at_once->winfo->spread_max;
  ASSERT_GT(maximum, minimum);
  at_once->spread = slowly->spread = maximum;
  weapon_update(at_once, 0.016f);
  weapon_update(slowly, 0.25f);
  EXPECT_FLOAT_EQ(at_once->spread, minimum);
  EXPECT_NEAR(slowly->spread, maximum - 0.25f * (maximum - minimum), 1e-6f);
}

TEST_F(weapon_test, a_dropped_weapon_keeps_rounds_by_the_random_factor) {
  const struct {
    float factor;
    int magazine;
    int reserve;
  } cases[] = {{0.7f, 7, 3}, {1.3f, 10, 0}, {0.05f, 1, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    weapon* w = make("dropper");
    ASSERT_NE(w, nullptr) << message();
    w->magazine_rounds = 4;
    w->reserve_rounds = 6;
    weapon_scale_dropped_ammo_with(w, c.factor, 1.0f);
    EXPECT_EQ(w->magazine_rounds, c.magazine);
    EXPECT_EQ(w->reserve_rounds, c.reserve);
  }
}

TEST_F(weapon_test, a_weapon_shines_within_twelve_metres_of_the_living_local_player) {
  // The player stands at the origin, so the x coordinate of each weapon below is its distance.
  probe_object* player = probe({0.0f, 0.0f, 0.0f}, zone_);
  ASSERT_NE(player, nullptr) << message();
  // The limit itself is outside: 11.9 shines and 12.0 does not. The third case is well within
  // reach but has no local player, so distance alone is not enough.
  const struct {
    float distance;
    bool player_there;
    bool shines;
  } cases[] = {{11.9f, true, true}, {12.0f, true, false}, {5.0f, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    g_local_player = c.player_there ? player->handle : OBJECT_HANDLE_NONE;
    weapon* w = make("clip3", {c.distance, 0.0f, 0.0f});
    ASSERT_NE(w, nullptr) << message();
    weapon_update_sheen(w);
    EXPECT_EQ((w->state_flags & WEAPON_SHEEN_APPLIED) != 0, c.shines);
    w->owner = player->handle;  // taken up: the sheen goes
    weapon_update_sheen(w);
    EXPECT_EQ(w->state_flags & WEAPON_SHEEN_APPLIED, 0);
  }
}

// The ids do not follow the order of the bits, so the mapping is checked pair by pair. An id
// without a bit gives -1.
TEST_F(weapon_test, the_restriction_word_maps_unique_ids_to_bits_and_bits_nine_to_twelve_to_none) {
  const struct {
    int id;
    int bit;
  } cases[] = {{91, 0},  {100, 1}, {95, 2},   {99, 3},  {96, 4},   {98, 5},  {97, 6},
               {105, 7}, {117, 8}, {113, 13}, {92, 14}, {101, 15}, {93, -1}, {0, -1}};
  for (const auto& c : cases) EXPECT_EQ(weapon_restriction_bit(c.id), c.bit) << c.id;
  weapon_info row;
  row.unique_id = 113;
  EXPECT_TRUE(weapon_restricted(&row, 1u << 13));
  // 0x1e00 is exactly bits 9 to 12, which no listed id maps to. Bit 13, the one for id 113, is
  // 0x2000 and is not set here.
  EXPECT_FALSE(weapon_restricted(&row, 0x1e00));
  // An id without a bit cannot be restricted, even when all sixteen low bits are set. The -1 must
  // therefore be caught before it is used as a shift count.
  row.unique_id = 3;
  EXPECT_FALSE(weapon_restricted(&row, 0xffff));
}

// Credit saved up while not firing must not turn into a burst: 5.0 is cut so that at most one
// delay plus this frame's 0.1 s remains. The same call copies the held bit into the previous-frame
// bit, which is what lets later code tell a fresh pull from a held trigger.
TEST_F(weapon_test, the_pre_update_caps_the_refire_credit_and_the_trigger_bit_follows_a_frame_later) {
  weapon* w = make("clip3");
  ASSERT_NE(w, nullptr) << message();
  const float delay = weapon_holder_refire_delay(w);
  w->refire_accumulator = 5.0f;
  w->state_flags |= WEAPON_TRIGGER_HELD;
  weapon_pre_update(w, 0.1f);
  EXPECT_NEAR(w->refire_accumulator, delay + 0.1f, 1e-6f);
  EXPECT_TRUE(w->state_flags & WEAPON_TRIGGER_WAS_HELD);
  w->state_flags &= static_cast<uint8_t>(~WEAPON_TRIGGER_HELD);
  // The trigger was let go before this call, so the previous-frame bit now follows it down.
  weapon_pre_update(w, 0.1f);
  EXPECT_FALSE(w->state_flags & WEAPON_TRIGGER_WAS_HELD);
}

TEST_F(weapon_test, reloading_fills_the_magazine_from_the_reserve_and_added_rounds_go_to_the_reserve_first) {
  weapon* w = make("clip3");
  ASSERT_NE(w, nullptr) << message();
  w->magazine_rounds = 2;
  w->reserve_rounds = 30;
  // A reload of 0 ms still counts as running until the next update, which is where the rounds are
  // moved.
  weapon_begin_reload(w, 0);
  EXPECT_TRUE(weapon_is_reloading(w));
  weapon_update(w, 0.016f);
  EXPECT_FALSE(weapon_is_reloading(w));
  // The magazine lacked 8 rounds, so 2 + 8 = 10 are loaded and 30 - 8 = 22 stay in reserve.
  EXPECT_EQ(w->magazine_rounds, 10);
  EXPECT_EQ(w->reserve_rounds, 22);
  w->magazine_rounds = 5;
  // The result is the number of rounds taken, not the number offered. The reserve has room for 90
  // - 22 = 68 and the magazine for 5, so 73 of the 100 are used.
  EXPECT_EQ(weapon_add_rounds(w, 100), 73);
  EXPECT_EQ(w->reserve_rounds, 90);
  EXPECT_EQ(w->magazine_rounds, 10);
}

// The full reserve is the maximum less one magazine: 100 - 10 = 90 and 15 - 10 = 5. Weapons
// already full must come out unchanged, and empty ones must end at the same numbers as partly
// filled ones.
TEST_F(weapon_test, filling_loads_a_full_magazine_and_the_reserve_up_to_the_maximum_rounds) {
  const struct {
    const char* row;
    int magazine, reserve;  // before
    int full_magazine, full_reserve;
  } cases[] = {
      {"clip3", 2, 3, 10, 90}, {"clip3", 0, 0, 10, 90}, {"clip3_small", 10, 5, 10, 5}, {"clip3_small", 0, 0, 10, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << " " << c.magazine << "+" << c.reserve);
    weapon* w = make(c.row);
    ASSERT_NE(w, nullptr) << message();
    w->magazine_rounds = c.magazine;
    w->reserve_rounds = c.reserve;
    weapon_fill_rounds(w);
    EXPECT_EQ(w->magazine_rounds, c.full_magazine);
    EXPECT_EQ(w->reserve_rounds, c.full_reserve);
  }
}

TEST_F(weapon_test, an_empty_thermobaric_launcher_shows_its_loaded_rockets_once_and_a_full_one_makes_no_more) {
  // The launcher's item row carries one rocket prop (type 1) of the test item's row.
  item_info& row = const_cast<item_info&>(*item_info_find(TEST_ITEM_ROW));
  const item_info saved = row;
  row.props[0] = item_prop{TEST_ITEM_ROW, nullptr, 1, 0};
  row.prop_count = 1;
  weapon* w = make("thermobaric_rockets");
  ASSERT_NE(w, nullptr) << message();
  // Both counts start at 0. Added rounds go to the reserve first, so the magazine stays empty
  // after the first call and the second call meets the same state again.
  w->magazine_rounds = w->reserve_rounds = 0;
  // Items are counted as a difference, since the pool may already hold some.
  const int before = items_used();
  EXPECT_EQ(weapon_add_rounds(w, 2), 2);
  EXPECT_EQ(items_used() - before, 1) << "the rocket prop is made: " << message();
  EXPECT_EQ(object_child_count(w), 1);
  // Rounds added again while the magazine is still empty show no second set.
  EXPECT_EQ(weapon_add_rounds(w, 1), 1);
  EXPECT_EQ(items_used() - before, 1);
  // With the magazine full and the reserve empty there is room for the rounds: the maximum is 6
  // and 2 are loaded, so both are taken, yet no prop is made.
  w->magazine_rounds = weapon_get_magazine_size(w);
  w->reserve_rounds = 0;
  EXPECT_EQ(weapon_add_rounds(w, 2), 2);
  EXPECT_EQ(items_used() - before, 1) << "a loaded launcher makes no props again";
  // Another weapon never shows rockets.
  weapon* plain = make("clip3");
  ASSERT_NE(plain, nullptr);
  plain->magazine_rounds = 0;
  weapon_add_rounds(plain, 5);
  EXPECT_EQ(items_used() - before, 1);
  row = saved;
}

// The reserve is held between 0 and 100 - 10 = 90. 20 + 200 stops at 90, 20 - 500 stops at 0, and
// one more round on a reserve of 90 changes nothing.
TEST_F(weapon_test, reserve_rounds_added_stay_between_none_and_the_room_beside_a_magazine) {
  weapon* w = make("clip3");  // magazine 10, at most 100 rounds
  ASSERT_NE(w, nullptr) << message();
  const struct { int start, added, reserve; } cases[] = {{20, 5, 25}, {20, 200, 90}, {20, -500, 0}, {90, 1, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.added);
    w->reserve_rounds = c.start;
    weapon_add_reserve_ammo(w, c.added);
    EXPECT_EQ(w->reserve_rounds, c.reserve);
  }
  w->magazine_rounds = w->reserve_rounds = 0;
  EXPECT_FALSE(weapon_has_usable_ammo(w));
  // One round in reserve is enough with an empty magazine, because it can still be loaded.
  w->reserve_rounds = 1;
  EXPECT_TRUE(weapon_has_usable_ammo(w));
  weapon* knife = make("knife");
  ASSERT_NE(knife, nullptr);
  knife->magazine_rounds = knife->reserve_rounds = 0;
  EXPECT_TRUE(weapon_has_usable_ammo(knife)) << "melee needs no rounds";
}

TEST_F(weapon_test, ammunition_settings_upgrades_and_a_worn_backpack_set_the_rounds_and_the_refire_delay) {
  probe_object* holder = probe({0.0f, 0.0f, 0.0f}, zone_);
  ASSERT_NE(holder, nullptr) << message();
  // The cases also show which answer wins. An activity cancels unlimited reserves, and a match
  // gives 999 even with the upgrade on. A backpack of 1.5 scales magazine and maximum, 10 to 15
  // and 100 to 150. The unlimited-ammunition setting makes rounds free but leaves both sizes
  // alone.
  const struct {
    const char* label;
    bool player, upgrade, reserves, activity, setting, match;
    float backpack;
    int magazine, max_rounds;
    bool free, unlimited;
    float refire_scale;
  } cases[] = {
      {"plain", true, false, false, false, false, false, 0.0f, 10, 100, false, false, 1.0f},
      {"the player's upgrade", true, true, false, false, false, false, 0.0f, 10, 160, false, false, 1.0f},
      {"a non-player keeps the row's maximum", false, true, false, false, false, false, 0.0f, 10, 100, false, false,
       1.0f},
      {"unlimited reserves", true, false, true, false, false, false, 0.0f, 10, INT_MAX, false, false, 1.0f},
      {"an activity keeps reserves limited", true, false, true, true, false, false, 0.0f, 10, 100, false, false, 1.0f},
      {"a match", true, true, false, false, false, true, 0.0f, 10, 999, false, false, 1.0f},
      {"a backpack of factor 1.5", true, false, false, false, false, false, 1.5f, 15, 150, false, false, 0.5f},
      {"the unlimited-ammunition setting", true, false, false, false, true, false, 0.0f, 10, 100, true, true, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears the answers of the case before; the ones for this case must be set after it.
    install_flow();
    g_flow.upgrade = c.upgrade;
    g_flow.unlimited_reserves = c.reserves;
    g_flow.activity = c.activity;
    g_flow.unlimited_setting = c.setting;
    g_flow.match = c.match;
    g_flow.backpack_ammo = c.backpack;
    // Set in every case, but flow_backpack hands it out just when the ammunition factor is above
    // 0, so the other cases keep a scale of 1.
    g_flow.backpack_refire = 0.5f;
    g_player_holder = c.player ? holder->handle : OBJECT_HANDLE_NONE;
    weapon* w = make("upgradable");
    ASSERT_NE(w, nullptr) << message();
    w->owner = holder->handle;
    EXPECT_EQ(weapon_get_magazine_size(w), c.magazine);
    EXPECT_EQ(weapon_get_max_rounds(w), c.max_rounds);
    EXPECT_EQ(weapon_ammo_is_free(w), c.free);
    EXPECT_EQ(weapon_has_unlimited_ammo(w), c.unlimited);
    // The delay comes from a different field for a player and for anyone else, so the expected
    // value has to pick the same one before scaling.
    const float row_delay = c.player ? w->winfo->refire_delay : w->winfo->npc_refire_delay;
    EXPECT_NEAR(weapon_holder_refire_delay(w), row_delay * c.refire_scale, 1e-6f);
    object_destroy(w, w_, false);
  }
}

TEST_F(weapon_test, the_local_players_round_plays_the_fire_action_kicks_the_camera_up_and_restarts_the_scope_sway) {
  probe_object* holder = probe({0.0f, 0.0f, 0.0f}, zone_);
  ASSERT_NE(holder, nullptr) << message();
  g_local_player = g_player_holder = holder->handle;
  // The full kick is 0.5 * 0.1 = 0.05, which takes the pitch from 0.2 to 0.15. Zoom 2 and 3 halve
  // it, to 0.175. The sway needs both zoom 3 and the option; the last case has the zoom without
  // the option.
  const struct {
    int zoom;
    bool sway_option;
    float kick_share;  // of Recoil_Kick 0.5 at the fraction 0.1
    bool sway;
  } cases[] = {{0, false, 1.0f, false},
               {1, true, 1.0f, false},
               {2, true, 0.5f, false},
               {3, true, 0.5f, true},
               {3, false, 0.5f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " sway option " << c.sway_option);
    install_flow();
    g_flow.zoom = c.zoom;
    g_flow.sway_option = c.sway_option;
    weapon* w = make("upgradable");
    ASSERT_NE(w, nullptr) << message();
    w->owner = holder->handle;
    camera_controller& camera = camera_record();
    camera.pitch = 0.2f;
    // Cleared in each case so that the return bit checked below must come from this round and not
    // from the one before.
    camera.on_foot.recoil_flags = 0;
    // The timer is reached without naming a weapon, so it is shared by all of them and would carry
    // over from the previous case.
    weapon_scope_sway_timer() = timestamp();
    weapon_player_recoil(w, 0.1f);
    EXPECT_NEAR(camera.pitch, 0.2f - 0.05f * c.kick_share, 1e-6f) << "the pitch grows downwards: the view climbs";
    EXPECT_NEAR(camera.on_foot.recoil_return_pitch, 0.2f, 1e-6f) << "the view returns to where it was aimed";
    EXPECT_TRUE(camera.on_foot.recoil_flags & ON_FOOT_RECOIL_RETURN);
    const timestamp& sway = weapon_scope_sway_timer();
    EXPECT_EQ(timestamp_valid(sway), c.sway);
    if (c.sway) {
      EXPECT_EQ(timestamp_time_left(sway), WEAPON_SCOPE_SWAY_MS);
    }
    // A whole round plays the fire action on the weapon's controller.
    weapon_fire_effects(w);
    ASSERT_FALSE(g_flow.actions.empty());
    EXPECT_EQ(g_flow.actions.back().first, WEAPON_ACTION_FIRE);
    object_destroy(w, w_, false);
  }
}

TEST_F(weapon_test, a_reload_plays_its_action_and_the_first_pistols_last_reserve_shows_the_ammunition_tip) {
  probe_object* holder = probe({0.0f, 0.0f, 0.0f}, zone_);
  ASSERT_NE(holder, nullptr) << message();
  g_player_holder = holder->handle;
  const struct {
    bool match;
    float rate;
  } cases[] = {{false, 1.0f}, {true, 1.5f}};  // a match: the holder's 3000 ms reload over 2000 ms
  for (const auto& c : cases) {
    SCOPED_TRACE(c.match);
    install_flow();
    g_flow.match = c.match;
    weapon* w = make("viz_pistol");
    ASSERT_NE(w, nullptr) << message();
    w->owner = holder->handle;
    weapon_begin_reload(w, 2000);
    ASSERT_EQ(g_flow.actions.size(), 1u);
    EXPECT_EQ(g_flow.actions[0].first, WEAPON_ACTION_RELOAD);
    // In a match the action is sped up to fit the shorter time, 3000 / 2000 = 1.5; in single
    // player it plays at its own rate.
    EXPECT_FLOAT_EQ(g_flow.actions[0].second, c.rate);
    // The magazine lacks 8 rounds but the reserve has 5, so finishing the reload empties the
    // reserve, which is the condition for the tip.
    w->magazine_rounds = 2;
    w->reserve_rounds = 5;
    weapon_finish_reload(w);
    EXPECT_EQ(w->reserve_rounds, 0);
    EXPECT_EQ(g_flow.tips.size(), c.match ? 0u : 1u) << "single player only";
    if (!g_flow.tips.empty()) {
      EXPECT_EQ(g_flow.tips[0], "VIZ_Ammo");
    }
    object_destroy(w, w_, false);
  }
  // Another weapon's last reserve shows nothing.
  install_flow();
  // The same player, the same 2 and 5 rounds and single player again, so the row is all that
  // differs from the case that showed the tip.
  weapon* other = make("upgradable");
  other->owner = holder->handle;
  other->magazine_rounds = 2;
  other->reserve_rounds = 5;
  weapon_finish_reload(other);
  EXPECT_TRUE(g_flow.tips.empty());
}

TEST_F(weapon_test, a_weapon_prepares_each_of_its_sounds_once_with_the_prepare_flag) {
  weapon* w = make("upgradable");
  ASSERT_NE(w, nullptr) << message();
  // The sound numbers are written straight into the loaded row, which avoids having to resolve
  // sound names. The row is shared by all weapons made from it and is put back below.
  weapon_info& row = const_cast<weapon_info&>(*w->winfo);
  const weapon_info saved = row;
  row.fire_sound = 4;
  row.reload_sound = 7;
  row.special_sound = 9;
  // A sound of -1 means none, so these three must not be prepared.
  row.secondary_sound = row.no_ammo_sound = row.upgrade_sound = -1;
  w->prepare_sounds();
  const std::vector<std::pair<int, uint32_t>> expected = {
      {4, WEAPON_SOUND_PREPARE}, {7, WEAPON_SOUND_PREPARE}, {9, WEAPON_SOUND_PREPARE}};
  // Comparing the whole list checks the order and the count too: a sound prepared twice would fail
  // as well as one left out.
  EXPECT_EQ(g_flow.prepared, expected);
  row = saved;
}

}  // namespace

// The fire loop of a weapon with looping effects: started once while it runs, ended by the stop,
// and started again by the next trigger; weapons without the flag or not drawn start none.
namespace {
// What the loop hooks were told. Starting and stopping are counted separately, so a test can tell
// a loop that was never started from one that was started and ended.
struct loop_calls {
  std::vector<int> plays, stops;
  std::vector<bool> flashes;
  int flash_stops = 0;
};
loop_calls g_loop;
// Differs from the sound number 12 on purpose: stopping must pass the playing instance, and a
// mix-up of the two would show in the recorded stops.
constexpr int LOOP_SOUND_INSTANCE = 41;
constexpr object_handle LOOP_FLASH = 0x51;
// Knows one name and answers -1 for any other, so a row gets a fire sound just when it names this
// one.
int loop_foley(const char* name) { return std::string(name) == "gun_loop" ? 12 : -1; }
int loop_effect_row(const char* name) { return std::string(name) == "flash" ? 3 : -1; }

}  // namespace

TEST_F(weapon_test, a_looping_weapons_fire_loop_starts_once_stops_and_starts_again) {
  // The two finders have to be in place before the rows are loaded, because loading is where the
  // names in a row become the numbers 12 and 3.
  audio_services_get().foley_find = loop_foley;
  weapon_table_hooks_get().effect_find = loop_effect_row;
  const std::string sounds =
      "<Sounds><Fire_Sound>gun_loop</Fire_Sound></Sounds><Visuals><Muzzle_Flash>flash"
      "</Muzzle_Flash></Visuals>";
  // The result is kept and asserted after the table hooks are reset, so a failed load does not
  // leave them set for later tests.
  const bool loaded =
      weapon_rows_load(ROWS + weapon_record("looper", 20, "<Flags><Flag>looping effects</Flag></Flags>" + sounds) +
                       weapon_record("single_shot", 21, sounds));
  weapon_table_hooks_reset();
  ASSERT_TRUE(loaded) << message();
  weapon_services_table& s = weapon_services_table_get();
  audio_services_get().alr_play = [](int sound, const vector3&, float) {
    g_loop.plays.push_back(sound);
    return LOOP_SOUND_INSTANCE;
  };
  audio_services_get().weapon_sound_stop = [](int instance, int) { g_loop.stops.push_back(instance); };
  // Records true just for a looping effect of row 3, so one value covers both the right effect and
  // that it lasts.
  s.effect_create = [](object_handle, int row, int, bool looping) {
    g_loop.flashes.push_back(looping && row == 3);
    return LOOP_FLASH;
  };
  // Adds 1 for the handle that was given out and 0 for any other, so stopping a wrong effect does
  // not count.
  s.effect_stop = [](object_handle effect) { g_loop.flash_stops += effect == LOOP_FLASH; };

  g_loop = {};
  weapon* w = make("looper");
  ASSERT_NE(w, nullptr) << message();
  weapon_start_looping_effects(w);
  weapon_start_looping_effects(w);  // held trigger, the next frame: the loop runs already
  EXPECT_EQ(g_loop.plays, std::vector<int>{12});
  EXPECT_EQ(g_loop.flashes, std::vector<bool>{true}) << "one lasting muzzle flash";
  EXPECT_EQ(w->loop_sound, LOOP_SOUND_INSTANCE);
  EXPECT_EQ(w->muzzle_flash, LOOP_FLASH);
  weapon_stop_looping_effects(w, false);
  EXPECT_EQ(g_loop.stops, std::vector<int>{LOOP_SOUND_INSTANCE});
  EXPECT_EQ(g_loop.flash_stops, 1);
  // Both fields must go back to their empty values: they mark the loop as running, and a value
  // left behind would keep the next trigger from starting it.
  EXPECT_EQ(w->loop_sound, -1);
  EXPECT_EQ(w->muzzle_flash, OBJECT_HANDLE_NONE);
  weapon_start_looping_effects(w);
  EXPECT_EQ(g_loop.plays.size(), 2u) << "the next trigger starts the loop again";
  weapon_stop_looping_effects(w, true);
  object_destroy(w, w_, false);

  // The first row has the same sounds but lacks the flag; the second has the flag but is hidden.
  // Each takes away one condition of the start.
  const struct {
    const char* row;
    bool hidden;
    const char* why;
  } quiet[] = {{"single_shot", false, "no looping effects"}, {"looper", true, "not drawn"}};
  for (const auto& c : quiet) {
    SCOPED_TRACE(c.why);
    g_loop = {};
    weapon* q = make(c.row);
    ASSERT_NE(q, nullptr) << message();
    q->hidden = c.hidden;
    weapon_start_looping_effects(q);
    EXPECT_TRUE(g_loop.plays.empty());
    EXPECT_TRUE(g_loop.flashes.empty());
    EXPECT_EQ(q->muzzle_flash, OBJECT_HANDLE_NONE);
    object_destroy(q, w_, false);
  }
  // No weapon is accepted and does nothing; the call just has to return.
  weapon_start_looping_effects(nullptr);
}

// ---- what a holder's requests do to its weapon (weapon_holding.h) ----

namespace {

std::vector<int> g_stopped_sounds;

}  // namespace

// Letting go of a held trigger: only an automatic weapon with looping effects that has fired stops
// them; the trigger bit and the shot count go either way, and a trigger not held is left alone.
TEST_F(weapon_test, letting_go_stops_the_loop_only_of_an_automatic_looping_weapon_that_fired) {
  ASSERT_TRUE(weapon_rows_load(
      ROWS +
      weapon_record("auto_looper", 20,
                    "<Trigger_Type>automatic</Trigger_Type><Flags><Flag>looping effects</Flag></Flags>") +
      weapon_record("single_looper", 21, "<Flags><Flag>looping effects</Flag></Flags>") +
      weapon_record("auto_plain", 22, "<Trigger_Type>automatic</Trigger_Type>")))
      << message();
  audio_services_get().weapon_sound_stop = [](int instance, int) { g_stopped_sounds.push_back(instance); };
  constexpr int LOOP = 7;
  // The first case meets all the conditions. Each of the others takes away one: no shot fired,
  // trigger not held, not automatic, no looping effects.
  const struct {
    const char* row;
    bool held;
    int shots;
    bool stops;
  } cases[] = {
      {"auto_looper", true, 3, true},    {"auto_looper", true, 0, false}, {"auto_looper", false, 3, false},
      {"single_looper", true, 3, false}, {"auto_plain", true, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.row) + (c.held ? " held" : " not held") + ", shots " + std::to_string(c.shots));
    g_stopped_sounds.clear();
    weapon* w = make(c.row);
    ASSERT_NE(w, nullptr) << message();
    // The running loop is written in by hand, so the rows need no sounds and no start hook is
    // involved.
    w->loop_sound = LOOP;
    w->shots_fired = c.shots;
    if (c.held) w->state_flags |= WEAPON_TRIGGER_HELD;
    weapon_trigger_let_go(w);
    EXPECT_EQ(g_stopped_sounds, c.stops ? std::vector<int>{LOOP} : std::vector<int>{});
    EXPECT_FALSE(w->state_flags & WEAPON_TRIGGER_HELD);
    // Letting go ends the series of shots, so the count returns to 0; with the trigger not held it
    // keeps its value.
    EXPECT_EQ(w->shots_fired, c.held ? 0 : c.shots);
    // The cases that expect no stop still carry the pretend loop, so it is taken off before the
    // weapon is destroyed.
    w->loop_sound = -1;
    object_destroy(w, w_, false);
  }
  weapon_trigger_let_go(nullptr);
}

// After the player's raise the weapon may fire at once: the refire credit is raised to a full
// delay, never lowered.
TEST_F(weapon_test, the_refire_credit_after_a_raise_is_at_least_one_delay) {
  weapon* w = make("clip3");
  ASSERT_NE(w, nullptr) << message();
  const float delay = weapon_holder_refire_delay(w);
  // With a credit below zero, at zero or at half a delay the result is one delay; three delays are
  // kept as they are.
  for (const float credit : {-1.0f, 0.0f, delay * 0.5f, delay * 3.0f}) {
    SCOPED_TRACE(credit);
    w->refire_accumulator = credit;
    weapon_refire_after_raise(w);
    EXPECT_EQ(w->refire_accumulator, std::max(credit, delay));
    EXPECT_TRUE(weapon_refire_ready(w));
  }
  weapon_refire_after_raise(nullptr);
}

TEST_F(weapon_test, a_reload_is_wanted_with_room_in_the_magazine_and_rounds_to_fill_it) {
  // Each refusal removes one condition: no room, nothing to load, or a reload already running.
  // Unlimited ammunition makes up for an empty reserve, but the magazine still has to have room.
  const struct {
    const char* name;
    int magazine, reserve;
    bool reloading, unlimited;
    bool wanted;
  } cases[] = {
      {"room and reserve", 4, 20, false, false, true},  {"a full magazine", 10, 20, false, false, false},
      {"no reserve", 4, 0, false, false, false},        {"no reserve, unlimited ammunition", 4, 0, false, true, true},
      {"reloading already", 4, 20, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    weapon* w = make("clip3");
    ASSERT_NE(w, nullptr) << message();
    w->magazine_rounds = c.magazine;
    w->reserve_rounds = c.reserve;
    // Assigned in every case, so the unlimited setting of one case does not reach the next.
    g_flow.unlimited_setting = c.unlimited;
    // A full second keeps the reload running while the question is asked.
    if (c.reloading) weapon_begin_reload(w, 1000);
    EXPECT_EQ(weapon_reload_wanted(w), c.wanted);
    object_destroy(w, w_, false);
  }
  EXPECT_FALSE(weapon_reload_wanted(nullptr));
}

// A weapon dropped to keep lies loose (no owner, shown, with its body) above the holder's feet
// when placed, and no one picks it up until the block has run out; one not kept is destroyed.
TEST_F(weapon_test, a_kept_drop_lies_loose_above_the_holder_and_blocks_pick_up_a_while) {
  // Another weapon serves as the holder: the drop is checked against nothing more than its handle
  // and position.
  weapon* holder = make("clip3", {4.0f, 1.0f, 6.0f});
  ASSERT_NE(holder, nullptr) << message();
  for (const bool place : {true, false}) {
    SCOPED_TRACE(place ? "placed" : "where it is");
    weapon* w = make("clip3", {10.0f, 2.0f, 10.0f});
    ASSERT_NE(w, nullptr) << message();
    // Puts the weapon in the state of one carried out of sight: owned, hidden and half
    // transparent. The drop has to undo all three, so none of the checks below passes by default.
    item_set_owner(w, holder->handle, true);
    item_set_hidden(w, true);
    item_set_alpha(w, 0.5f);
    EXPECT_TRUE(weapon_pickup_allowed(w)) << "never dropped";
    weapon_drop_from_holder(w, holder, place, true);
    EXPECT_EQ(w->owner, OBJECT_HANDLE_NONE);
    EXPECT_FALSE(w->hidden);
    EXPECT_EQ(w->alpha, 1.0f);
    EXPECT_NE(w->body, BODY_NONE);
    // Placed, it lies WEAPON_DROP_RAISE above the holder at (4, 1, 6); otherwise it stays at (10,
    // 2, 10). The two places are far apart, so a mix-up cannot pass.
    const vector3 expected = place ? holder->position + vector3{0.0f, WEAPON_DROP_RAISE, 0.0f} : vector3{10, 2, 10};
    EXPECT_NEAR(vector3_distance(w->position, expected), 0.0f, 1e-5f);
    EXPECT_FALSE(weapon_pickup_allowed(w));
    // Runs the block out by hand instead of waiting for it, which also shows that this timer is
    // what holds the pick-up back.
    timestamp_set(w->touch_timer, 0);
    EXPECT_TRUE(weapon_pickup_allowed(w)) << "once the block has run out";
    object_destroy(w, w_, false);
  }
  weapon* gone = make("clip3");
  ASSERT_NE(gone, nullptr) << message();
  // The handle is kept because the pointer may no longer be read after the drop destroys the
  // weapon.
  const object_handle handle = gone->handle;
  weapon_drop_from_holder(gone, holder, true, false);
  // Either outcome will do: the object is already gone, or it is still found but marked as being
  // destroyed until the pending deletes run.
  EXPECT_TRUE(object_from_handle(handle) == nullptr || object_from_handle(handle)->is_being_destroyed());
  EXPECT_FALSE(weapon_pickup_allowed(nullptr));
}
