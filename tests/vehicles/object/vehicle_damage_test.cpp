// Vehicle damage under a driven clock: the smoke and fire thresholds, the burn and its length, the
// movers' budget and the scales, the swerve of a fast vehicle hit by a blast or a shot, the deferred queue and its
// clamped amounts, destruction of a parent with its child vehicle, and the wrecks' removal by their timers, by
// streaming and by the cap of six.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/match_state.h"
#include "app/statistics.h"
#include "base/clock.h"
#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "characters/human.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "destruction/explosion_requests.h"
#include "physics/rigid_body.h"
#include "services/activity_services.h"
#include "services/multiplayer_services.h"
#include "tests/camera/shake_record.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_damage_hooks.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_tweaks.h"
#include "world/explosion_info.h"
#include "world/object_attach.h"
#include "world/script_event_ids.h"

namespace {

// Used both as the amount of a hit and as the value a scaled amount is clamped to.
constexpr int32_t INT_MAX32 = std::numeric_limits<int32_t>::max();

// The camera the wreck code sees: at the origin, and every box off screen unless a test says so.
bool g_on_screen = false;
float distance_from_origin(const vector3& p) { return vector3_length(p); }
// Ignores the box it is given, so the switch holds for all vehicles of a test at once; a test that
// needs one on screen and one off flips it between the calls.
bool on_screen(const vector3&, const vector3&) { return g_on_screen; }

// Swaps process-wide hooks, the wreck view and one tweak for controlled ones before a test and
// puts them back after it. A test that replaces another global has to restore it itself unless
// TearDown covers it.
class vehicle_damage : public vehicle_interaction_test {
 protected:
  void SetUp() override {
    vehicle_interaction_test::SetUp();
    saved_multiplier_ = g_vehicle_tweaks.damage_multiplier_npc_vehicle;
    // With a factor of 1 an impact of 1000 takes exactly 1000 hit points, which the sums in the
    // tests rely on.
    g_vehicle_tweaks.damage_multiplier_npc_vehicle = 1.0f;
    vehicle_damage_counts_clear();
    vehicle_damage_notes_clear();
    vehicle_damage_hooks_reset();  // the recording stand-ins, in place of the game's script events
    vehicle_wreck_view& view = vehicle_wreck_view_get();
    view.camera_distance = distance_from_origin;
    view.box_visible = on_screen;
    g_on_screen = false;
    // Riders placed by seated() sit in the interaction's occupant slots, so the question whether a
    // vehicle is occupied has to be answered from there.
    vehicle_object_hooks_get().has_occupants = vehicle_interaction_has_occupants;
  }
  void TearDown() override {
    g_vehicle_tweaks.damage_multiplier_npc_vehicle = saved_multiplier_;
    vehicle_wreck_view_reset();
    vehicle_damage_hooks_reset();
    // One test overrides this service with a lambda; taking the default back here covers a test
    // that ends early at a failed ASSERT.
    multiplayer_services_get().mode_spares_player_vehicles =
        multiplayer_services_defaults().mode_spares_player_vehicles;
    vehicle_ai_hooks_reset();
    // The handle belongs to a human of this test's world, so it is cleared before the base class
    // takes that world down.
    local_player_set_handle(OBJECT_HANDLE_NONE);
    vehicle_interaction_test::TearDown();
  }

  // A streamed car with the given maximum, full.
  vehicle* car_with(int32_t max_hit_points, const vector3& at = {0.0f, 0.6f, 0.0f}) {
    vehicle* v = make("automobile", "test_car", at);
    EXPECT_NE(v, nullptr) << message();
    // ASSERT macros need a function returning void, so a failed make is reported by the EXPECT and
    // passed on as null, which callers check before use.
    if (!v) return nullptr;
    stream_in(v);
    // Both fields are set because the smoke threshold is worked out from the maximum while the
    // damage comes off the current value.
    v->max_hit_points = v->hit_points = max_hit_points;
    return v;
  }
  // Hits the vehicle at its own position. A negative amount heals, and without an attacker the hit
  // counts as caused by nobody.
  static bool hit(vehicle* v, int32_t amount, int kind = VEHICLE_DAMAGE_IMPACT, object* attacker = nullptr) {
    return vehicle_apply_damage(v, attacker, nullptr, kind, &v->position, nullptr, 0.0f, amount, nullptr, false);
  }
  // The clock takes microseconds and is given the same step for both of its times: 33 ms becomes
  // 33000 twice.
  static void advance_ms(int64_t ms) { game_clock_advance(ms * 1000, ms * 1000); }
  // Burns frame by frame; the seconds until the vehicle was destroyed (-1 after 20 s).
  static float burn_out(vehicle* v) {
    // Frames count from 1 so that the tick that destroys the vehicle is included: destruction on
    // tick 150 at 30 frames a second gives 5.0 s. The burn gets its time from the argument, and
    // the game clock stands still here.
    for (int frame = 1; frame <= 600; ++frame)
      if (vehicle_burn_tick(v, VEHICLE_TEST_FRAME)) return static_cast<float>(frame) * VEHICLE_TEST_FRAME;
    return -1.0f;
  }
  // Seats a human without the entering animation by writing both sides of the link: the occupant
  // slot names the seat and role, the human names the vehicle and seat. It leaves the vehicle's
  // driver_handle alone, so a test that needs a driver sets that too.
  human* seated(vehicle* v, const char* class_name, int seat) {
    human* h = human_from_handle(create(class_name, {3.0f, 0.0f, 3.0f}, zone_)->handle);
    const int slot = vehicle_occupant_acquire(&v->interaction, h);
    v->interaction.occupants[slot].seat = seat;
    v->interaction.occupants[slot].role = OCCUPANT_SEATED;
    h->vehicle_handle = v->handle;
    h->vehicle_seat_key = seat;
    h->movement_state = HUMAN_ACTION_STATE_DRIVING;  // seated: a streamed-in car holds only seated riders
    return h;
  }

  // The initial value is never restored, since SetUp overwrites it with the current tweak first.
  float saved_multiplier_ = 0.1f;
};

TEST_F(vehicle_damage, smoke_starts_at_max_of_thirty_percent_and_1750_and_fire_at_750_with_exactly_750_left) {
  // Thirty percent of 5000 is 1500, so the floor of 1750 applies; thirty percent of 10000 is 3000,
  // which is above the floor.
  const struct {
    int32_t max;
    int32_t smoke_at;
  } cases[] = {{5000, 1750}, {10000, 3000}};
  for (const auto& c : cases) {
    vehicle* v = car_with(c.max);
    ASSERT_NE(v, nullptr);
    // Stops one point above the threshold: 3249 off 5000 leaves 1751, and 6999 off 10000 leaves
    // 3001.
    ASSERT_TRUE(hit(v, c.max - c.smoke_at - 1));
    EXPECT_FALSE(v->veh_flags & VEH_F_SMOKING) << c.max << " at " << v->hit_points;
    // The last point lands exactly on the threshold, which proves that it is inclusive.
    ASSERT_TRUE(hit(v, 1));
    EXPECT_EQ(v->hit_points, c.smoke_at);
    EXPECT_TRUE(v->veh_flags & VEH_F_SMOKING) << c.max;
    EXPECT_FALSE(v->veh_flags & VEH_F_ON_FIRE);
    hit(v, c.smoke_at - 600);  // down to 600: below the fire threshold
    EXPECT_TRUE(v->veh_flags & VEH_F_ON_FIRE);
    // The hit alone would leave 600; catching fire lifts the value back to 750, so the burn has
    // the same length however hard the last hit was.
    EXPECT_EQ(v->hit_points, VEHICLE_FIRE_HIT_POINTS) << "the fire starts with exactly 750";
    EXPECT_FALSE(v->veh_flags & VEH_F_SMOKING) << "the fire replaces the smoke";
    EXPECT_FLOAT_EQ(v->burn_rate, VEHICLE_BURN_RATE);
  }
}

TEST_F(vehicle_damage, healing_raises_the_hit_points_but_never_clears_smoke_or_fire) {
  vehicle* v = car_with(5000);
  ASSERT_NE(v, nullptr);
  // Leaves 1000, between the fire threshold of 750 and the smoke threshold of 1750.
  hit(v, 4000);
  ASSERT_TRUE(v->veh_flags & VEH_F_SMOKING);
  hit(v, -3000);
  EXPECT_EQ(v->hit_points, 4000);
  EXPECT_TRUE(v->veh_flags & VEH_F_SMOKING);
  // 4000 + 5000 would be 9000; healing stops at the maximum.
  hit(v, -5000);
  EXPECT_EQ(v->hit_points, 5000) << "no higher than the maximum";
  // Leaves 100, so the car catches fire and is set to 750, the value the next heal starts from.
  hit(v, 4900);
  ASSERT_TRUE(v->veh_flags & VEH_F_ON_FIRE);
  hit(v, -1000);  // into the smoke band
  EXPECT_EQ(v->hit_points, 1750);
  EXPECT_TRUE(v->veh_flags & VEH_F_ON_FIRE);
  // 1750 + 3000 is 4750, well above both thresholds, and still the fire stays.
  hit(v, -3000);
  EXPECT_TRUE(v->veh_flags & VEH_F_ON_FIRE);
}

TEST_F(vehicle_damage, a_fire_burns_out_in_five_seconds_empty_seven_with_a_player_and_ten_in_a_tank) {
  load_tables(vehicle_fixture_row("test_car") +
              vehicle_fixture_row("test_tank", "<Special_Vehicle_Type>Tank</Special_Vehicle_Type>"));
  // The rows were just loaded anew, so they get the fixture's container before a vehicle made from
  // them is streamed in.
  for (const char* row : {"test_car", "test_tank"})
    vehicle_table_records()[vehicle_info_index_by_name(row)].stream_container = container();
  const struct {
    const char* row;
    bool player;
    float seconds;
  } cases[] = {{"test_car", false, 5.0f}, {"test_car", true, 7.0f}, {"test_tank", true, 10.0f}};
  for (const auto& c : cases) {
    vehicle* v = make("automobile", c.row);
    ASSERT_NE(v, nullptr) << message();
    stream_in(v);
    // A rider in seat 1 is enough for the longer burn; no driver_handle is set here.
    if (c.player) seated(v, "player", 1);
    vehicle_catch_fire(v, false);
    EXPECT_EQ(v->hit_points, VEHICLE_FIRE_HIT_POINTS);
    EXPECT_EQ((v->veh_flags & VEH_F_BURNING_INVULNERABLE) != 0, c.player);
    if (c.player) {
      const int32_t before = v->hit_points;
      hit(v, 500);
      EXPECT_EQ(v->hit_points, before) << "a burning vehicle with the player inside ignores damage";
    }
    // The tolerance of two frames, about 0.07 s, absorbs the rounding of the burn to whole ticks.
    EXPECT_NEAR(burn_out(v), c.seconds, 2.0f * VEHICLE_TEST_FRAME) << c.row << (c.player ? " with" : " without");
    EXPECT_TRUE(v->is_dead());
    // The wreck timer serves as the sign of an explosion, because a fire that ends without one
    // leaves it unset.
    EXPECT_TRUE(timestamp_valid(v->wreck_check_time)) << "it exploded";
  }
}

// Every burning tick before the explosion shakes the camera of the local player inside; a car
// with nobody or another player in it shakes no camera.
TEST_F(vehicle_damage, a_burning_vehicle_shakes_the_camera_of_the_local_player_inside) {
  // The shake is looked up by name, so a record called vehicle_onfire has to be in the table
  // before the burn ticks.
  ASSERT_TRUE(camera_shake_read_text(
      ("<root><Table>" + camera_shake_test_record("vehicle_onfire") + "</Table></root>").c_str(), "test"))
      << message();
  camera_record_clear();  // a camera mode that takes shakes
  const struct {
    bool seated, local;
    int shakes;
  } cases[] = {{true, true, 1}, {true, false, 0}, {false, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "seated " << c.seated << ", local " << c.local);
    vehicle* v = car_with(5000);
    ASSERT_NE(v, nullptr);
    human* h = c.seated ? seated(v, "player", 0) : nullptr;
    // In the last case h is null and is not read because local is false. A case with local set
    // needs seated set as well.
    local_player_set_handle(c.local ? h->handle : OBJECT_HANDLE_NONE);
    vehicle_catch_fire(v, false);
    // Cleared after the fire starts, so the count below covers the single tick and nothing that
    // catching fire may have begun.
    camera_shake_clear_slots();
    EXPECT_FALSE(vehicle_burn_tick(v, VEHICLE_TEST_FRAME));
    int shakes = 0;
    for (int i = 0; i < CAMERA_SHAKE_SLOTS; ++i) {
      const camera_shake_slot& s = camera_shake_slot_at(i);
      // An unused slot has a null shake, which is tested before the name is read.
      shakes += s.shake && std::string(s.shake->name) == "vehicle_onfire";
    }
    EXPECT_EQ(shakes, c.shakes);
  }
  // The slots hold pointers to shakes, so they are emptied before the table is.
  camera_shake_clear_slots();
  camera_shake_table_clear();
}

TEST_F(vehicle_damage, a_silent_fire_burns_out_without_an_explosion_and_no_damage_keeps_it_burning) {
  vehicle* v = car_with(1200);
  ASSERT_NE(v, nullptr);
  vehicle_catch_fire(v, true);
  EXPECT_TRUE(v->veh_flags & VEH_F_FIRE_SILENT);
  EXPECT_EQ(v->fire_effect, OBJECT_HANDLE_NONE);
  v->veh_flags |= VEH_F_NO_DAMAGE;
  // The full 20 s pass without destruction, which burn_out reports as -1.
  EXPECT_LT(burn_out(v), 0.0f) << "no_damage freezes the burn";
  EXPECT_EQ(v->hit_points, VEHICLE_FIRE_HIT_POINTS);
  v->veh_flags &= ~VEH_F_NO_DAMAGE;
  // The frozen time does not count: the burn still had all of its 750 points, so it takes the
  // whole five seconds from here.
  EXPECT_NEAR(burn_out(v), 5.0f, 2.0f * VEHICLE_TEST_FRAME);
  EXPECT_TRUE(v->is_dead());
  EXPECT_FALSE(timestamp_valid(v->wreck_check_time)) << "no explosion, no wreck timers";
  // The script event is sent for a silent end too; the recording hooks installed by SetUp keep the
  // last one.
  EXPECT_EQ(vehicle_damage_notes_get().last_script_event, SCRIPT_EVENT_VEHICLE_DESTROYED);
}

TEST_F(vehicle_damage, movers_deal_at_most_three_hundred_a_second_together_and_after_a_pause) {
  // Large enough that the 900 or so points lost in this test stay far from the smoke threshold of
  // 30000.
  vehicle* v = car_with(100000);
  ASSERT_NE(v, nullptr);
  // Any object of type 2 counts as a mover; a second vehicle stands in for one.
  vehicle* mover = car_with(1000, {20.0f, 0.6f, 0.0f});
  ASSERT_NE(mover, nullptr);
  const uint8_t type = mover->type;
  mover->type = OBJECT_TYPE_MOVER;
  // Five seconds at 300 a second would be 1500, yet the next hit may take no more than 300.
  advance_ms(5000);
  hit(v, 1000, VEHICLE_DAMAGE_BUILDING, mover);
  EXPECT_EQ(v->hit_points, 100000 - 300) << "the first hit after a pause";
  int32_t before = v->hit_points;
  // 30 steps of 33 ms are 990 ms, which refill 297 points while 3000 are asked for. Each step is
  // worth 9.9 points; dropping the fraction every time would add up to 270 and fail the lower
  // bound of 280.
  for (int i = 0; i < 30; ++i) {  // a second of hits, from two movers in turn
    advance_ms(33);
    hit(v, 100, VEHICLE_DAMAGE_BUILDING, mover);
  }
  EXPECT_LE(before - v->hit_points, 300);
  EXPECT_GE(before - v->hit_points, 280);
  advance_ms(60000);
  before = v->hit_points;
  hit(v, 100000, VEHICLE_DAMAGE_BUILDING, mover);
  EXPECT_EQ(before - v->hit_points, 300) << "a long pause refills no more than 300";
  mover->type = type;
}

TEST_F(vehicle_damage, a_bullet_scale_of_zero_keeps_the_hit_points_and_amounts_scale_with_clamping) {
  vehicle* v = car_with(5000);
  ASSERT_NE(v, nullptr);
  // The scale lies in the table row that cars of this name share, so it is restored as soon as the
  // hit is done.
  const float scale = v->info->bullet_damage_scale;
  v->info->bullet_damage_scale = 0.0f;
  hit(v, 2000, VEHICLE_DAMAGE_BULLET);
  EXPECT_EQ(v->hit_points, 5000);
  v->info->bullet_damage_scale = scale;
  // Results are cut toward zero: 7 x 1.5 = 10.5 gives 10, and -10.5 gives -10, not -11. Products
  // outside 32 bits stop at the nearer limit and a NaN factor gives 0, since converting such
  // values directly to an integer is undefined.
  const struct {
    int32_t amount;
    double factor;
    int32_t expected;
  } cases[] = {{7, 1.5, 10},
               {-7, 1.5, -10},
               {INT_MAX32, 1.5, INT_MAX32},
               {std::numeric_limits<int32_t>::min(), 30.0, std::numeric_limits<int32_t>::min()},
               {100, std::nan(""), 0},
               {100, 1e300, INT_MAX32}};
  for (const auto& c : cases)
    EXPECT_EQ(vehicle_damage_scale(c.amount, c.factor), c.expected) << c.amount << " x " << c.factor;
}

TEST_F(vehicle_damage, the_queue_holds_five_drops_records_without_attacker_and_clamps_a_huge_amount) {
  vehicle* v = car_with(5000);
  ASSERT_NE(v, nullptr);
  object* attacker = create("npc", {5.0f, 0.0f, 5.0f}, zone_);
  const vector3 up{0.0f, 1.0f, 0.0f};
  // This record takes the first of the five places although the answer is false, so the return
  // value does not tell whether a record was stored.
  EXPECT_FALSE(vehicle_queue_damage(v, nullptr, nullptr, VEHICLE_DAMAGE_EXPLOSION, v->position, up, 1.0f, 4, nullptr))
      << "below 5 answers false but is queued";
  // Starts at 1 because one place is taken; four more records fill the queue.
  for (int i = 1; i < VEHICLE_DAMAGE_QUEUE; ++i)
    EXPECT_TRUE(
        vehicle_queue_damage(v, attacker, nullptr, VEHICLE_DAMAGE_EXPLOSION, v->position, up, 1.0f, 100, nullptr));
  EXPECT_FALSE(
      vehicle_queue_damage(v, attacker, nullptr, VEHICLE_DAMAGE_EXPLOSION, v->position, up, 1.0f, 100, nullptr))
      << "a sixth";
  vehicle_apply_queued_damage(v);
  EXPECT_EQ(v->damage_queue_count, 0);
  // Four records of 100 count. The 4 points of the first record are missing from the sum, which
  // shows that it was dropped.
  EXPECT_EQ(v->hit_points, 5000 - 400) << "the record without an attacker was dropped";
  // An exploding human's 2147483647 through a factor of 1.5.
  const float scale = v->info->bullet_damage_scale;
  v->info->bullet_damage_scale = 1.5f;
  // 2147483647 x 1.5 is about 3.2 billion. Wrapped to 32 bits it would turn negative and heal the
  // car; clamped, it brings the car down to the fire threshold.
  ASSERT_TRUE(
      vehicle_queue_damage(v, attacker, nullptr, VEHICLE_DAMAGE_BULLET, v->position, up, 1.0f, INT_MAX32, nullptr));
  vehicle_apply_queued_damage(v);
  v->info->bullet_damage_scale = scale;
  EXPECT_EQ(v->hit_points, VEHICLE_FIRE_HIT_POINTS);
  EXPECT_TRUE(v->veh_flags & VEH_F_ON_FIRE);
}

// Game mode 4 under its option spares a vehicle with a player inside from a blast another vehicle
// caused; any other cause, another mode or no player inside is hurt.
TEST_F(vehicle_damage, mode_four_spares_a_players_vehicle_from_another_vehicles_blast_only) {
  vehicle* v = car_with(5000);
  vehicle* empty = car_with(5000, {0.0f, 0.6f, 20.0f});
  vehicle* bomber = car_with(5000, {10.0f, 0.6f, 0.0f});
  ASSERT_TRUE(v && empty && bomber);
  seated(v, "player", 1);
  multiplayer_services_get().mode_spares_player_vehicles = [] { return true; };
  // The match state is global, so each case changes it just for the blast and puts it back before
  // checking.
  const multi_match_state saved = g_multi_match;
  explosion_info blast;
  // A factor of 1 keeps the blast's own scaling for player vehicles from deciding whether damage
  // is seen.
  blast.player_veh_mult = 1.0f;
  // The first case meets all conditions for being spared; each of the others breaks exactly one:
  // the attacker, the mode or the player inside.
  const struct {
    vehicle* victim;
    int mode;
    object* attacker;
    bool spared;
  } cases[] = {{v, 4, bomber, true}, {v, 4, nullptr, false}, {v, 3, bomber, false}, {empty, 4, bomber, false}};
  for (const auto& c : cases) {
    g_multi_match.network_mode = 1;
    g_multi_match.host = 1;
    g_multi_match.game_mode = static_cast<int8_t>(c.mode);
    // Refilled for each case, since an unchanged 5000 is what counts as spared.
    c.victim->hit_points = 5000;
    vehicle_take_explosion_hit(c.victim, c.attacker, &blast, c.victim->position, vector3{}, vector3{}, 1000, 5.0f,
                               nullptr);
    g_multi_match = saved;
    EXPECT_EQ(c.victim->hit_points == 5000, c.spared)
        << "mode " << c.mode << (c.attacker ? " by a vehicle" : " by nobody") << (c.victim == v ? " player" : "");
  }
}

// Lives outside the test because the hook's lambda captures nothing.
int g_swerves = 0;

TEST_F(vehicle_damage, a_blast_or_a_shot_makes_a_vehicle_at_ten_metres_a_second_swerve_unless_an_ally_fired) {
  vehicle* v = car_with(50000);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v->body, BODY_NONE) << "a streamed car has its body";
  human* driver = seated(v, "npc", 0);
  // Set by hand, as seated() fills in the seat but not the driver; the driver's team is what the
  // ally's shot is compared with.
  v->driver_handle = driver->handle;
  human* ally = human_from_handle(create("npc", {6.0f, 0.0f, 6.0f}, zone_)->handle);
  ASSERT_TRUE(driver && ally);
  team_attitudes_reset();
  ally->team = driver->team = 1;
  vehicle_ai_hooks_get().drive_swerve = [](vehicle*) { ++g_swerves; };
  // The speeds lie on both sides of 10 m/s. The -12 case shows that driving backwards counts by
  // its magnitude, and the last case differs from the first by its attacker alone.
  const struct {
    int kind;
    float speed;  // along the car's forward axis
    human* attacker;
    bool swerves;
  } cases[] = {
      {VEHICLE_DAMAGE_BULLET, 12.0f, nullptr, true}, {VEHICLE_DAMAGE_EXPLOSION, -12.0f, nullptr, true},
      {VEHICLE_DAMAGE_BULLET, 9.0f, nullptr, false}, {VEHICLE_DAMAGE_IMPACT, 12.0f, nullptr, false},
      {VEHICLE_DAMAGE_MELEE, 12.0f, nullptr, false}, {VEHICLE_DAMAGE_BULLET, 12.0f, ally, false},
  };
  for (const auto& c : cases) {
    vector3 position;
    matrix33 orientation;
    ASSERT_TRUE(physkit_body_get_transform(v->body, &position, &orientation));
    // Speed is set on the physics body before each hit, along the forward axis the body has at
    // that moment.
    physkit_body_set_linear_velocity(v->body, orientation.forward * c.speed);
    g_swerves = 0;
    // Six hits of 10 on 50000 points keep the car clear of smoke and fire, so nothing but kind,
    // speed and attacker varies.
    hit(v, 10, c.kind, c.attacker);
    EXPECT_EQ(g_swerves, c.swerves ? 1 : 0)
        << "kind " << c.kind << " at " << c.speed << " m/s" << (c.attacker ? " by an ally of the driver" : "");
  }
}

TEST_F(vehicle_damage, an_exploding_parent_explodes_its_child_vehicle_with_an_explosion_of_its_own) {
  vehicle* parent = car_with(1200);
  vehicle* child = car_with(1200, {0.0f, 3.0f, 0.0f});
  ASSERT_TRUE(parent && child);
  ASSERT_TRUE(object_attach_child(child, parent));
  explosion_info blast;
  const explosion_info* saved = parent->info->explosion;
  parent->info->explosion = &blast;  // both rows are "test_car"
  // Requests are compared with the number already waiting, so leftovers from elsewhere do not
  // matter.
  const int waiting = explosion_requests_waiting();
  // With the last argument false the parent dies without an explosion or wreck timer of its own;
  // the child gets both all the same.
  vehicle_explode(parent, nullptr, false, nullptr, false);
  parent->info->explosion = saved;
  EXPECT_TRUE(parent->is_dead());
  EXPECT_TRUE(child->is_dead());
  EXPECT_EQ(child->parent_handle, OBJECT_HANDLE_NONE) << "detached";
  EXPECT_EQ(explosion_requests_waiting(), waiting + 1) << "the child's explosion alone";
  EXPECT_TRUE(timestamp_valid(child->wreck_check_time));
  EXPECT_FALSE(timestamp_valid(parent->wreck_check_time));
  // The requests were made from blast, a local of this test, so they are dropped before it goes
  // out of scope.
  explosion_discard_requests();
}

TEST_F(vehicle_damage, a_wreck_near_and_off_screen_goes_at_its_check_time_and_one_on_screen_waits) {
  vehicle* off = car_with(1200, {10.0f, 0.6f, 0.0f});
  vehicle* on = car_with(1200, {-10.0f, 0.6f, 0.0f});
  ASSERT_TRUE(off && on);
  // The handle is kept because it can still be looked up once the wreck is gone.
  const object_handle off_handle = off->handle;
  // The last argument is true here, which starts the check timer this test waits for.
  vehicle_explode(off, nullptr, false, nullptr, true);
  vehicle_explode(on, nullptr, false, nullptr, true);
  vehicle_update_wreck(off);
  EXPECT_NE(vehicle_from_handle(off_handle), nullptr) << "before its check time";
  advance_ms(VEHICLE_WRECK_CHECK_MS + 1);
  g_on_screen = true;
  vehicle_update_wreck(on);
  EXPECT_FALSE(on->veh_flags & VEH_F_REMOVING);
  // A wreck that is seen is not removed but gets a new check time, between 400 and 1500 ms ahead.
  EXPECT_GE(timestamp_time_left(on->wreck_check_time), 400);
  EXPECT_LE(timestamp_time_left(on->wreck_check_time), 1500);
  g_on_screen = false;
  // This wreck's timer ran out in the same advance and was not renewed, so it goes at once when
  // nobody sees it.
  vehicle_update_wreck(off);
  EXPECT_TRUE(off->is_being_destroyed() || vehicle_from_handle(off_handle) == nullptr);
}

TEST_F(vehicle_damage, an_empty_wreck_streamed_out_is_destroyed_and_an_occupied_one_kept) {
  vehicle* empty = car_with(1200, {10.0f, 0.6f, 0.0f});
  vehicle* occupied = car_with(1200, {-10.0f, 0.6f, 0.0f});
  ASSERT_TRUE(empty && occupied);
  seated(occupied, "npc", 1);
  const object_handle empty_handle = empty->handle;
  // Exploded without the check timer, so streaming out is what removes the wreck here.
  vehicle_explode(empty, nullptr, false, nullptr, false);
  vehicle_explode(occupied, nullptr, false, nullptr, false);
  stream_out(empty);
  stream_out(occupied);
  // The handle is looked up first, so the pointer is not followed when the vehicle no longer
  // exists.
  EXPECT_TRUE(vehicle_from_handle(empty_handle) == nullptr || empty->is_being_destroyed());
  EXPECT_FALSE(occupied->is_being_destroyed());
}

TEST_F(vehicle_damage, the_seventh_wreck_starts_the_removal_of_the_farthest_off_screen_one) {
  std::vector<vehicle*> wrecks;
  for (int i = 0; i < VEHICLE_WRECKS_KEPT + 1; ++i) {
    // Wrecks stand at x = 0, 4, up to 24 with z = 12, so their distances from the camera grow from
    // about 12 to 27 m and the last is the farthest.
    wrecks.push_back(car_with(1200, {static_cast<float>(i) * 4.0f, 0.6f, 12.0f}));
    ASSERT_NE(wrecks.back(), nullptr);
    vehicle_explode(wrecks.back(), nullptr, false, nullptr, false);
    // Run after each explosion as well as at the end: the first six calls find no more than six
    // wrecks and must start nothing.
    vehicles_cap_wrecks();
  }
  int removing = 0;
  for (vehicle* v : wrecks) removing += (v->veh_flags & VEH_F_REMOVING) ? 1 : 0;
  EXPECT_EQ(removing, 1);
  EXPECT_TRUE(wrecks.back()->veh_flags & VEH_F_REMOVING) << "the farthest (x = 24)";
  // A wreck already being removed no longer counts toward the cap; otherwise each call would pick
  // another one.
  vehicles_cap_wrecks();
  removing = 0;
  for (vehicle* v : wrecks) removing += (v->veh_flags & VEH_F_REMOVING) ? 1 : 0;
  EXPECT_EQ(removing, 1) << "six left standing";
  advance_ms(VEHICLE_WRECK_REMOVAL_MS + 1);
  EXPECT_TRUE(vehicle_finish_removal(wrecks.back()));
}

// The statistics of a hit: the player's damage to a vehicle of the occupiers' default team adds
// its share of the vehicle's destruction value (all of it once the hit points fall to 750); any
// other attacker or team adds nothing.
TEST_F(vehicle_damage, the_players_hit_on_an_occupiers_vehicle_adds_its_share_of_the_destruction_value) {
  vehicle_damage_hooks_get().stats_note_damage = vehicle_stats_note_damage;
  activity_services_get().destruction_value = [](vehicle*) { return 300.0f; };
  // A reference to the shared row, so the team chosen for a case reaches the car made after it and
  // has to be restored at the end.
  vehicle_info& row = vehicle_table_records()[vehicle_info_index_by_name("test_car")];
  const int32_t saved_team = row.default_team;
  human* p = human_from_handle(create("player", {6.0f, 0.0f, 6.0f}, zone_)->handle);
  human* n = human_from_handle(create("npc", {6.0f, 0.0f, -6.0f}, zone_)->handle);
  local_player_set_handle(p->handle);
  const struct {
    const char* name;
    bool by_player;
    int32_t team;
    int32_t amount;
    bool adds;
  } cases[] = {
      {"a player's light hit", true, 1, 1000, true},
      {"a player's hit down past 750", true, 1, 2600, true},
      {"an npc's hit", false, 1, 1000, false},
      {"a player's hit on a team 0 vehicle", true, 0, 1000, false},
  };
  for (const auto& c : cases) {
    row.default_team = c.team;
    // The distance of c from the start of the array is its index, which sets the cars 10 m apart
    // at x = 0, 10, 20 and 30.
    vehicle* v = car_with(3000, {static_cast<float>(10 * (&c - cases)), 0.6f, 20.0f});
    ASSERT_NE(v, nullptr);
    // Totals add up across hits, so each case starts from zero.
    stats_reset(true, true);
    ASSERT_TRUE(hit(v, c.amount, VEHICLE_DAMAGE_IMPACT, c.by_player ? static_cast<object*>(p) : n)) << c.name;
    // A hit of 1000 counts as 1000 of 3000 and adds 100. A hit of 2600 leaves the car burning at
    // 750, which counts as the full 3000 and adds 300, not the 225 that the remaining points would
    // suggest.
    const float lost = v->hit_points > 750 ? 3000.0f - static_cast<float>(v->hit_points) : 3000.0f;
    EXPECT_LT(v->hit_points, 3000) << c.name;
    EXPECT_NEAR(stat_get_float_value(STAT_VEHICLE_DESTRUCTION), c.adds ? 300.0f * lost / 3000.0f : 0.0f, 1e-3f)
        << c.name;
  }
  row.default_team = saved_team;
  activity_services_get().destruction_value = activity_services_defaults().destruction_value;
  stats_reset(true, true);
}

}  // namespace
