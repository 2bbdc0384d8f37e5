// The non-player character class and the human per-frame passes: the pool, creation, the clearing
// of bodies, the release marks, the fades, facial expressions, regeneration and the close-call
// message.
#include "characters/npc.h"
#include "characters/human_instance.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/match_state.h"
#include "base/clock.h"
#include "base/geometry.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "characters/ai_services.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_classes.h"
#include "characters/human_damage.h"
#include "characters/human_pass_services.h"
#include "characters/human_passes.h"
#include "characters/npc_update.h"
#include "characters/player.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "render/scene/render_world.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "tests/characters/demo_anim_set.h"
#include "world/camera_position.h"
#include "world/object_classes.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"

namespace {

// Creates characters in a small real world and drives their pool, body clearing, fades, facial
// expressions and regeneration one call at a time. This table gives the one character type,
// "guard", that the fixture's create() names in the property block of a new object. SetUp resets
// the shared service hooks, loads the tables and finds a point inside one zone; tests place
// objects relative to that point. A test then sets fields directly, replaces a hook where it needs
// another answer, moves the game clock with advance_ms() and calls one update. Timers follow that
// clock, while the updates also take a step in seconds.
const char* const TABLE_TEXT =
    "<root><Table>"
    "<Character><Name>guard</Name><Model><Filename>g.cmesh_pc</Filename></Model><Rig><Filename>g</Filename>"
    "</Rig><Anim_Set>demo_human</Anim_Set><Team>VIZ</Team><max_hit_points>100</max_hit_points><knock_down_hits>1</"
    "knock_down_hits><Flags></Flags><Sex>Male</Sex><Inventory></Inventory></Character>"
    "</Table></root>";

// The clock counts in microseconds, so 500 ms becomes 500000 for both of its arguments.
void advance_ms(int ms) { game_clock_advance(static_cast<int64_t>(ms) * 1000, static_cast<int64_t>(ms) * 1000); }

// Hooks, the match state and the camera view are global, so they are reset both before and after a
// test; a hook replaced in one test must not reach the next.
class npc_test : public ::testing::Test {
 protected:
  void SetUp() override {
    npc_services_reset();
    character_ai_services_reset();
    multiplayer_services_reset();
    interface_services_reset();
    character_world_state_services_reset();
    human_pass_services_reset();
    script_services_reset();
    character_vehicle_services_reset();
    human_pass_table_reset();
    npc_visibility_clear();
    g_multi_match = multi_match_state{};
    // The classes stay registered between tests, so a refused install is accepted as long as the
    // "npc" class is known.
    ASSERT_TRUE(human_classes_install() || world_class_objects_used("npc") >= 0);
    ASSERT_TRUE(world_module_init()) << thread_scratch_text();
    w_ = &world_main();
    ASSERT_TRUE(demo_anim_set_load()) << thread_scratch_text();
    character_tables_clear();
    const xml_node* parsed = xtbl_open_text(TABLE_TEXT);
    ASSERT_NE(parsed, nullptr);
    // The records are read into pool_, which belongs to the fixture, so TearDown has to clear the
    // character tables before the fixture goes away.
    ASSERT_TRUE(character_table_read(parsed, "test", &pool_, true, nullptr)) << thread_scratch_text();
    xtbl_close(parsed);
    zone_ = world_zone_add(w_, "terr_07_07");
    ASSERT_NE(zone_, nullptr) << thread_scratch_text();
    // The state is written directly, since nothing in this fixture streams the zone in.
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
    // Tries the centres of a 16 by 16 grid of cells 511 units wide until one lies in the zone. The
    // grid spans -4088 to 4088 (16 * 511 = 8176); column 0, row 0 gives x = -3832.5 and z =
    // 3832.5, and z falls as the row rises.
    for (int column = 0; column < 16 && !found_; ++column) {
      for (int row = 0; row < 16 && !found_; ++row) {
        const vector3 at{-4088.0f + (column + 0.5f) * 511.0f, 0.0f, 4088.0f - (row + 0.5f) * 511.0f};
        if (zone_from_position(w_, at) == zone_) {
          origin_ = at;
          found_ = true;
        }
      }
    }
    ASSERT_TRUE(found_);
    camera_view_clear();
  }
  void TearDown() override {
    // The world goes first, while the character table and the hooks its objects may use are still
    // in place.
    world_release(w_);
    character_tables_clear();
    npc_services_reset();
    character_ai_services_reset();
    multiplayer_services_reset();
    interface_services_reset();
    character_world_state_services_reset();
    human_pass_services_reset();
    script_services_reset();
    character_vehicle_services_reset();
    human_pass_table_reset();
    npc_visibility_clear();
    camera_view_reset();
    g_multi_match = multi_match_state{};
  }

  // Creates an object of the named class at an offset from origin_, passing its place and type in
  // a property block as a level would. Without the type an NPC has no character-table entry and
  // its creation fails. The result is null on failure.
  object* create(const char* class_name, vector3 offset, bool with_type = true) {
    prop_block block;
    const vector3 at = origin_ + offset;
    float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    if (with_type) prop_block_add_string("guard", &block, pk_npc_type);
    return object_create(w_, object_type_id(class_name), &block, zone_, OBJECT_HANDLE_NONE);
  }
  // A failed creation stays null through the cast, so callers can check the result as usual.
  npc* make_npc(vector3 offset = {}) { return static_cast<npc*>(create("npc", offset)); }

  // A dead body that may be cleared, with its body timer still running.
  npc* make_body(vector3 offset) {
    npc* n = make_npc(offset);
    if (!n) return nullptr;
    n->hit_points = 0.0f;
    n->human_flags[1] |= HUMAN_F1_BODY_CLEARABLE;
    // The 200 seconds are far longer than a test's clock moves, so a removal seen in a test does
    // not come from this timer running out.
    timestamp_set(n->status.timers[HUMAN_STATUS_BODY_TIMER], 200000);
    return n;
  }

  alignas(16) uint8_t buffer_[1 << 14];
  mempool pool_{buffer_, sizeof buffer_, "npc test", 8};
  world* w_ = nullptr;
  world_zone* zone_ = nullptr;
  vector3 origin_;
  bool found_ = false;
};

TEST_F(npc_test, the_pool_holds_a_hundred_and_a_record_goes_back_once) {
  std::vector<npc*> taken;
  const int before = npc_pool_used();
  // Counting starts at the records already in use, so the test does not depend on an empty pool.
  for (int i = before; i < NPC_POOL_SIZE; ++i) {
    npc* n = npc_pool_alloc();
    ASSERT_NE(n, nullptr) << i;
    taken.push_back(n);
  }
  EXPECT_EQ(npc_pool_alloc(), nullptr) << "the 101st record";
  npc* first = taken.front();
  npc_release(first);
  EXPECT_EQ(npc_pool_used(), NPC_POOL_SIZE - 1);
  // If a record could go back twice, the count would fall below the true number and the same
  // record could later be handed out to two owners.
  npc_release(first);
  EXPECT_EQ(npc_pool_used(), NPC_POOL_SIZE - 1) << "a second release changes nothing";
  // The first record has already gone back, so the loop starts at 1.
  for (size_t i = 1; i < taken.size(); ++i) npc_release(taken[i]);
  EXPECT_EQ(npc_pool_used(), before);
}

TEST_F(npc_test, a_failed_creation_gives_its_record_back) {
  const int used = npc_pool_used();
  const int instances = human_instances_used();
  EXPECT_EQ(create("npc", {}, false), nullptr) << "no character-table entry";
  EXPECT_EQ(npc_pool_used(), used);
  // This failure comes later than the missing table entry: the pool record and the instance record
  // are already taken, and both have to be returned.
  character_ai_services_get().npc_ai_info_alloc = []() -> npc_ai_info* { return nullptr; };
  EXPECT_EQ(create("npc", {}), nullptr) << "no free AI record";
  EXPECT_EQ(npc_pool_used(), used);
  EXPECT_EQ(human_instances_used(), instances) << "its instance record went back too";
  // The default allocator has to return before the next creation, which shows that the failures
  // left the pool usable.
  character_ai_services_reset();
  npc* n = make_npc();
  ASSERT_NE(n, nullptr) << thread_scratch_text();
  EXPECT_NE(n->ai_info, nullptr);
  EXPECT_EQ(npc_pool_used(), used + 1);
}

TEST_F(npc_test, despawn_types_by_name) {
  // Names match in any case but as a whole: "Lowest" does not pass as "Low", and a trailing space
  // is enough to miss. Null gives -1 like an unknown name.
  const struct {
    const char* text;
    int type;
  } rows[] = {{"Low", 0},     {"MEDIUM", 1}, {"high", 2},   {"Withdraw", 3}, {"rEtReAt", 4},
              {"Lowest", -1}, {"", -1},      {nullptr, -1}, {"retreat ", -1}};
  for (const auto& r : rows) EXPECT_EQ(despawn_type_from_name(r.text), r.type) << (r.text ? r.text : "(null)");
}

TEST_F(npc_test, seven_bodies_stay_and_an_eighth_starts_one_removal) {
  std::vector<npc*> bodies;
  for (int i = 0; i < NPC_BODIES_KEPT; ++i) bodies.push_back(make_body({static_cast<float>(i), 0.0f, 0.0f}));
  npcs_clear_bodies();
  // At exactly the number kept, the pass leaves the bodies alone; removal begins with the first
  // one above it.
  for (npc* b : bodies) EXPECT_FALSE(b->npc_flags[2] & NPC_F2_REMOVAL_STARTED);
  bodies.push_back(make_body({8.0f, 0.0f, 0.0f}));
  npcs_clear_bodies();
  // Counts the removals without asking which body was chosen; the choice is the next test's
  // subject.
  int removals = 0;
  for (npc* b : bodies) removals += (b->npc_flags[2] & NPC_F2_REMOVAL_STARTED) ? 1 : 0;
  EXPECT_EQ(removals, 1);
}

TEST_F(npc_test, the_farthest_body_out_of_view_goes_first_and_ties_go_in_list_order) {
  view_frustum front;  // z >= origin's z is in view
  front.plane_count = 1;
  // A point is outside when -z + origin_.z is above zero. At origin_.z + 20 that is -20, in view;
  // at origin_.z - 40 it is 40, out of view.
  front.planes[0].normal = {0.0f, 0.0f, -1.0f};
  front.planes[0].d = origin_.z;
  front.planes[0].nearest_corner = 0;
  front.planes[0].farthest_corner = 7;
  camera_view_set(front);
  std::vector<npc*> in_view;
  // Old bodies in view (their timers nearly out), then two out of view at the same distance.
  for (int i = 0; i < 6; ++i) {
    npc* b = make_body({static_cast<float>(i), 0.0f, 20.0f});
    // A timer this short would make these bodies the first choice if age counted before
    // visibility.
    timestamp_set(b->status.timers[HUMAN_STATUS_BODY_TIMER], 10);
    in_view.push_back(b);
  }
  npc* first_out = make_body({-50.0f, 0.0f, -50.0f + camera_world_position().z - origin_.z});
  npc* second_out = make_body({50.0f, 0.0f, -50.0f + camera_world_position().z - origin_.z});
  // The places are overwritten after creation so that both bodies lie 30 units to either side of
  // the camera at the same depth, which makes their distances equal.
  first_out->position = {camera_world_position().x - 30.0f, 0.0f, origin_.z - 40.0f};
  second_out->position = {camera_world_position().x + 30.0f, 0.0f, origin_.z - 40.0f};
  npcs_clear_bodies();
  EXPECT_TRUE(first_out->npc_flags[2] & NPC_F2_REMOVAL_STARTED);
  // A body nobody sees needs no fade, so its removal starts with a fade length of 0.
  EXPECT_EQ(first_out->removal_fade_ms, 0);
  EXPECT_FALSE(second_out->npc_flags[2] & NPC_F2_REMOVAL_STARTED) << "a tie: the first in list order";
  for (npc* b : in_view) EXPECT_FALSE(b->npc_flags[2] & NPC_F2_REMOVAL_STARTED);
}

TEST_F(npc_test, a_look_target_that_is_itself_keeps_the_aim_error) {
  // Static because the hook below captures nothing and can reach only objects with static storage.
  static npc_aim_drift_profile profile;
  profile.error_min_degrees = 10.0f;
  profile.error_max_degrees = 20.0f;
  profile.grow_rate = 100.0f;
  profile.decay_rate = 100.0f;
  // Equal limits fix the interval at 1000 ms, so no random length enters the test.
  profile.direction_min_ms = profile.direction_max_ms = 1000;
  npc_services_get().weapon_aim = [](const npc*) {
    npc_weapon_aim aim;
    aim.profile = &profile;
    return aim;
  };
  npc* n = make_npc();
  ASSERT_NE(n, nullptr);
  n->look_target = n->handle;
  n->human_flags[1] |= HUMAN_F1_AIM_AT_LOOK_TARGET;
  n->aim_error_yaw = 0.25f;
  n->aim_error_pitch = -0.125f;
  npc_update_aim_drift(n, 1.0f / 30.0f);
  // With itself as the target, the update must neither grow nor decay the error, although both
  // rates are high enough for one step to show.
  EXPECT_FLOAT_EQ(n->aim_error_yaw, 0.25f);
  EXPECT_FLOAT_EQ(n->aim_error_pitch, -0.125f);
  // Another target changes it.
  npc* other = make_npc({3.0f, 0.0f, 0.0f});
  n->look_target = other->handle;
  npc_update_aim_drift(n, 1.0f / 30.0f);
  EXPECT_NE(n->aim_error_yaw, 0.25f);
}

TEST_F(npc_test, a_second_release_does_not_stretch_a_shorter_timer) {
  npc n;
  // A shorter wait that is already running, as an earlier release would leave it.
  timestamp_set(n.release_timer, 15000);
  npc_mark_squad_released(&n, 2, 0x77u);
  EXPECT_LE(timestamp_time_left(n.release_timer), 15000);
  EXPECT_TRUE(n.npc_flags[2] & NPC_F2_SQUAD_RELEASED);
  // Kind 2 sets both kind bits, so the two are compared together and not one by one.
  EXPECT_EQ(n.npc_flags[2] & (NPC_F2_RELEASE_KIND_A | NPC_F2_RELEASE_KIND_B),
            NPC_F2_RELEASE_KIND_A | NPC_F2_RELEASE_KIND_B);
  EXPECT_EQ(n.release_source, 0x77u);
  npc fresh;
  npc_mark_squad_released(&fresh, 4, 0x1u);
  // With no timer running, the full wait applies. The clock stands still here, so the time left is
  // exact.
  EXPECT_EQ(timestamp_time_left(fresh.release_timer), NPC_RELEASE_WAIT_MS);
  npc kept;
  kept.npc_flags[1] |= NPC_F1_NEVER_RELEASED;
  npc_mark_squad_released(&kept, 2, 0x1u);
  // The whole flag word stays 0: neither the released mark nor a kind bit may be set on such a
  // character.
  EXPECT_EQ(kept.npc_flags[2], 0u);
}

TEST_F(npc_test, the_skip_bit_skips_one_fade_in) {
  npc* n = make_npc();
  ASSERT_NE(n, nullptr);
  // The character is streamed out first so that the later call is a real streaming in, and the
  // flags are cleared so that a fade bit left from creation cannot be mistaken for a new one.
  n->stream_in_out(false);
  n->human_flags[1] = 0;
  n->npc_flags[2] |= NPC_F2_SKIP_FADE_IN;
  n->stream_in_out(true);
  EXPECT_FALSE(n->human_flags[1] & HUMAN_F1_FADING_IN) << "skipped once";
  // The bit is used up by the fade it prevents, which is why the second round below fades as
  // usual.
  EXPECT_FALSE(n->npc_flags[2] & NPC_F2_SKIP_FADE_IN);
  n->stream_in_out(false);
  n->stream_in_out(true);
  EXPECT_TRUE(n->human_flags[1] & HUMAN_F1_FADING_IN);
  EXPECT_EQ(n->removal_fade_ms, NPC_STREAM_IN_FADE_MS);
}

// ---- the rig update ----

TEST_F(npc_test, a_fade_out_of_length_zero_ends_at_the_next_rig_update) {
  npc* n = make_npc();
  ASSERT_NE(n, nullptr);
  human_fade_out(n, 0, false);
  // The clock has not moved since the fade began, so a zero length has to count as finished at
  // once. The character turns invisible but is not destroyed, as the last argument of
  // human_fade_out() was false.
  human_update_rig(n, 1.0f / 30.0f);
  EXPECT_FALSE(n->human_flags[1] & HUMAN_F1_FADING_OUT);
  EXPECT_EQ(n->visibility, 0.0f);
  EXPECT_FALSE(n->is_being_destroyed());
}

TEST_F(npc_test, a_destroying_fade_keeps_visibility_and_then_destroys_never_a_player) {
  npc* n = make_npc();
  object* p = create("player", {2.0f, 0.0f, 0.0f});
  ASSERT_NE(n, nullptr);
  ASSERT_NE(p, nullptr) << thread_scratch_text();
  human* ph = human_of(p);
  for (human* h : {static_cast<human*>(n), ph}) {
    // A value other than 1 shows whether the fade scales visibility or leaves it as it was.
    h->visibility = 0.8f;
    human_fade_out(h, 1000, true);
  }
  // The clock and the step move by the same amount, so the result does not depend on which of them
  // the fade follows.
  advance_ms(500);
  human_update_rig(n, 0.5f);
  human_update_rig(ph, 0.5f);
  EXPECT_FLOAT_EQ(n->visibility, 0.8f);
  EXPECT_FALSE(n->is_being_destroyed());
  // Now 1100 ms have passed, beyond the 1000 ms fade. The NPC is destroyed, while the player only
  // becomes invisible.
  advance_ms(600);
  human_update_rig(n, 0.6f);
  human_update_rig(ph, 0.6f);
  EXPECT_TRUE(n->is_being_destroyed());
  EXPECT_FALSE(ph->is_being_destroyed());
  EXPECT_EQ(ph->visibility, 0.0f);
}

TEST_F(npc_test, facial_values_choose_among_the_listed_rows) {
  const struct {
    float v;
    // The rows' ranges overlap: action 255 is offered at 0.3 and at 0.5, and 258 at 0.5 and at
    // 1.0. The comparison also fixes the order in which the rows are found.
    std::vector<int32_t> actions;
  } rows[] = {{0.3f, {254, 256, 257, 255}}, {1.0f, {258, 259, 260}}, {0.5f, {255, 262, 258}}};
  for (const auto& r : rows) {
    // Room for every row, so the search cannot overrun the array whatever the value.
    int32_t found[HUMAN_FACIAL_ROWS];
    const int count = human_facial_rows_for(r.v, found);
    EXPECT_EQ(std::vector<int32_t>(found, found + count), r.actions) << r.v;
  }
  // The think update starts one of the rows of the morale value (0.5) at weight 0.05.
  random_seed(7);
  npc* n = make_npc();
  ASSERT_NE(n, nullptr);
  // The timer is made to end now, and the clock then moves past it, so the next think update is
  // due to pick an expression.
  timestamp_set(n->facial_timer, 0);
  advance_ms(600);
  human_think_update(n, 1.0f / 30.0f);
  EXPECT_TRUE(n->facial_action == 255 || n->facial_action == 262 || n->facial_action == 258) << n->facial_action;
  EXPECT_FLOAT_EQ(n->facial_weight, 0.05f);
  EXPECT_GE(timestamp_time_left(n->facial_timer), 20000);
}

// ---- regeneration ----

TEST_F(npc_test, who_regenerates_and_how_fast) {
  object* p = create("player", {});
  ASSERT_NE(p, nullptr);
  human* ph = human_of(p);
  ph->max_hit_points = 100;
  ph->regen_cap = 100.0f;
  ph->hit_points = 100.0f;
  human_regen_update(ph, 1.0f);
  EXPECT_FLOAT_EQ(ph->hit_points, 100.0f) << "full, no timer";
  ph->hit_points = 50.0f;
  timestamp_set(ph->regen_timer, 1000);
  human_regen_update(ph, 0.1f);
  EXPECT_FLOAT_EQ(ph->hit_points, 50.0f) << "the timer runs";
  // Clearing the timer ends the wait without moving the clock.
  ph->regen_timer = timestamp{};
  for (int i = 0; i < 30; ++i) human_regen_update(ph, 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(ph->hit_points, 100.0f) << "capped";
  ph->hit_points = 10.0f;
  // Fifteen steps of 1/30 make half a second, and 40 points in that time are 80 a second. The full
  // second before would have reached 130 without the cap.
  for (int i = 0; i < 15; ++i) human_regen_update(ph, 1.0f / 30.0f);
  EXPECT_NEAR(ph->hit_points, 50.0f, 0.01f);
  npc* n = make_npc();
  n->max_hit_points = 100;
  n->regen_cap = 100.0f;
  n->hit_points = 20.0f;
  // A whole second passes and nothing is healed, so squad membership decides and not the missing
  // timer.
  human_regen_update(n, 1.0f);
  EXPECT_FLOAT_EQ(n->hit_points, 20.0f) << "outside any player's squad";
  human_pass_services_get().npc_in_player_squad = [](const human*) { return true; };
  // Sixty short steps and thirty longer ones both add up to one second and heal 5 points each, so
  // the rate has to scale with the step and not with the number of calls.
  for (int i = 0; i < 60; ++i) human_regen_update(n, 1.0f / 60.0f);
  EXPECT_NEAR(n->hit_points, 25.0f, 0.01f) << "5 a second at 60 frames";
  for (int i = 0; i < 30; ++i) human_regen_update(n, 1.0f / 30.0f);
  EXPECT_NEAR(n->hit_points, 30.0f, 0.01f) << "and at 30";
}

// A cap not yet set (0) must not take the hit points down to it.
TEST_F(npc_test, regeneration_without_a_cap_heals_up_to_the_full_hit_points) {
  object* p = create("player", {});
  ASSERT_NE(p, nullptr);
  human* ph = human_of(p);
  ph->max_hit_points = 100;
  ph->regen_cap = 0.0f;
  ph->hit_points = 50.0f;
  human_regen_update(ph, 1.0f / 30.0f);
  EXPECT_GT(ph->hit_points, 50.0f);
  // Two seconds are more than the remaining points need at the player's rate, so this also shows
  // that healing stops at max_hit_points when no cap is set.
  for (int i = 0; i < 60; ++i) human_regen_update(ph, 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(ph->hit_points, 100.0f);
}

TEST_F(npc_test, the_regeneration_delay) {
  npc* n = make_npc();
  object* p = create("player", {});
  ASSERT_NE(p, nullptr);
  human* ph = human_of(p);
  human_regen_delay_start(n);
  EXPECT_EQ(timestamp_time_left(n->regen_timer), HUMAN_REGEN_DELAY_NPC_MS);
  human_pass_services_get().difficulty_regen_delay_factor = []() { return 1.5f; };
  ph->hit_points = 42.0f;
  human_regen_delay_start(ph);
  // The difficulty factor stretches a player's delay: 5500 ms * 1.5 = 8250 ms.
  EXPECT_EQ(timestamp_time_left(ph->regen_timer), 8250);
  // The hit points at the start of the delay are remembered; the close-call check in the
  // regeneration update reads them later.
  EXPECT_FLOAT_EQ(ph->regen_start_hit_points, 42.0f);
  // While a mission or activity runs, the factor is ignored although its hook still answers 1.5.
  // The new start also replaces the timer that is still running.
  script_services_get().mission_or_activity_running = []() { return true; };
  human_regen_delay_start(ph);
  EXPECT_EQ(timestamp_time_left(ph->regen_timer), HUMAN_REGEN_DELAY_PLAYER_MS);
}

// Global because the send hook captures nothing; it holds the bytes of the last message.
std::vector<uint8_t> g_sent;

TEST_F(npc_test, a_host_sends_the_close_call_event) {
  object* p = create("player", {});
  object* q = create("player", {1.0f, 0.0f, 0.0f});
  ASSERT_NE(p, nullptr);
  ASSERT_NE(q, nullptr);
  human* ph = human_of(p);
  // Both values are needed to play the host of a network match; the fixture resets them
  // afterwards.
  g_multi_match.network_mode = 1;
  g_multi_match.host = 1;
  multiplayer_services_get().regen_match_options = [](human_regen_match_options* out) {
    *out = human_regen_match_options{};
    // A quarter of 100 hit points is 25, so the 10 set below count as a close call.
    out->close_call_fraction = 0.25f;
    out->records_close_calls = true;
  };
  // Four different bytes, so a changed byte order would show in the message.
  multiplayer_services_get().network_handle = [](const player*) -> uint32_t { return 0x01020304u; };
  multiplayer_services_get().send_to_all = [](const uint8_t* bytes, int count) { g_sent.assign(bytes, bytes + count); };
  // Empties what an earlier run of this test in the same process may have left, so a message that
  // was not sent cannot pass.
  g_sent.clear();
  ph->max_hit_points = 100;
  ph->regen_cap = 100.0f;
  ph->hit_points = 10.0f;
  ph->regen_start_hit_points = 10.0f;
  // The event needs somebody who brought the player this low, so the second player is entered as
  // the last attacker.
  ph->status.last_attacker = q->handle;
  human_regen_update(ph, 1.0f / 30.0f);
  const std::vector<uint8_t> expected = {0x78, 0x00, 0x0d, 0x00, 55,   0,    1,    0x01,
                                         0x02, 0x03, 0x04, 0xff, 0xff, 0xff, 0xff, 0xff};
  // The whole vector is compared, so a wrong length fails as well as a wrong byte.
  EXPECT_EQ(g_sent, expected);
  // The remembered value is cleared with the event, so the same low point is not reported again at
  // the next update.
  EXPECT_FLOAT_EQ(ph->regen_start_hit_points, 0.0f);
}

}  // namespace
