// Who drives and who may board: the driver who has begun to leave, the entry test's refusals of a
// burning vehicle, a flyer, "MarsRover1" and a driver under squad orders, and the warning of a
// mount whose prop point the mesh lacks.

#include "characters/human.h"
#include "characters/player.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "tests/weapons/weapon_rows.h"
#include "vehicles/vehicle_damage_hooks.h"
#include "vehicles/vehicle_occupants.h"
#include "weapons/turret.h"
#include "weapons/turret_table.h"
#include "weapons/weapon_table.h"

namespace {

// Asks vehicle_can_be_entered about vehicles and humans placed in a test world, and follows what a
// vehicle's turret mounts turn into. The entry tests build a car and its people, change one
// condition at a time and compare the answer, so a refusal can be laid to that condition. The
// turret tests first load their own rows and set the turret hooks, then make the car, because the
// mounts are handled while it streams in. The variable here is the shared state: the hook set up
// for each test returns it as the kind of squad orders of whoever is asked about.
int g_orders = 0;

class vehicle_entry : public vehicle_interaction_test {
 protected:
  // The hook is a lambda without captures, so it reaches the kind through the global. Setting that
  // to 0 here keeps one test's orders out of the next.
  void SetUp() override {
    vehicle_interaction_test::SetUp();
    g_orders = 0;
    vehicle_damage_hooks_get().npc_squad_orders_kind = [](object*) { return g_orders; };
  }
  // The hooks and the local player's handle outlive a test, so both are cleared before the base
  // takes the world down; a handle kept longer would name an object that is gone.
  void TearDown() override {
    vehicle_damage_hooks_reset();
    local_player_set_handle(OBJECT_HANDLE_NONE);
    vehicle_interaction_test::TearDown();
  }
  // The default spot is about 8.5 m from a car at the origin. The tests admit a non-player from
  // there, while a player at 12 m is refused.
  human* npc(const vector3& at = {6.0f, 0.0f, 6.0f}) { return human_from_handle(create("npc", at, zone_)->handle); }
  // A player standing beside the car's left flank.
  human* player_beside() { return human_from_handle(create("player", {2.0f, 0.0f, 0.0f}, zone_)->handle); }
  // The test gun's row and a turret table of the given rows.
  void load_turret_rows(const char* turrets) {
    // The weapon goes in before the turret rows, which name it as "gun". A failed ASSERT leaves
    // just this helper, and the calling test runs on.
    ASSERT_TRUE(weapon_rows_load(weapon_record("gun", 2))) << message();
    xml_node* parsed = xtbl_open_text((std::string("<root><Table>") + turrets + "</Table></root>").c_str());
    ASSERT_NE(parsed, nullptr);
    turret_table_read(parsed, "test", -1);
    xtbl_close(parsed);
  }
  // Streams the vehicle out and releases what its turrets left, then the tables.
  void release_turrets(vehicle* v) {
    // The order goes from users to data: the vehicle gives up its turrets, the pending world work
    // and the queued physics removals run, and the tables the turrets were made from are emptied
    // last.
    stream_out(v);
    world_run_pending(w_, 1);
    physics_entity_remove_flush();
    turret_table_reset();
    weapon_table_main_clear();
  }
  // Streams the car in before returning, so hooks, tables and the record's container must be set
  // up by then. ASSERT cannot be used in a function that returns a value, so the caller has to
  // check for null.
  vehicle* car_of(const char* row) {
    vehicle* v = make("automobile", row, {0.0f, 0.6f, 0.0f});
    EXPECT_NE(v, nullptr) << message();
    if (v) stream_in(v);
    return v;
  }
};

TEST_F(vehicle_entry, a_driver_who_has_begun_to_leave_is_no_occupant_but_still_the_driver) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  human* d = npc();
  // No occupant record is filled; the handle alone is enough for seat 0 to report d.
  v->driver_handle = d->handle;
  EXPECT_EQ(vehicle_get_occupant(v, 0), d);
  EXPECT_EQ(object_get_responsible_human(v), d);
  // Just the time stamp changes and driver_handle keeps its value. That is why the driver lookup
  // still finds d while the occupant and responsible-human lookups turn to null.
  timestamp_set(v->driver_left_time, 0);
  EXPECT_EQ(vehicle_get_occupant(v, 0), nullptr);
  EXPECT_EQ(vehicle_get_driver(v), d);
  EXPECT_EQ(object_get_responsible_human(v), nullptr);
  // The last valid seat index is the count minus one, so a search starting at the count has to end
  // in null and not wrap round to seat 0.
  EXPECT_EQ(vehicle_get_next_occupant(v, vehicle_get_seat_count(v)), nullptr) << "past the seat count";
  EXPECT_EQ(vehicle_occupant_team(v), -1);
}

TEST_F(vehicle_entry, a_burning_or_destroyed_vehicle_is_refused_unless_it_takes_no_damage) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  human* h = npc();
  EXPECT_TRUE(vehicle_can_be_entered(v, h, false, false, nullptr));
  for (uint64_t state : {VEH_F_ON_FIRE, VEH_F_DESTROYED}) {
    v->veh_flags |= state;
    EXPECT_FALSE(vehicle_can_be_entered(v, h, false, false, nullptr));
    EXPECT_FALSE(vehicle_can_be_entered(v, h, true, false, nullptr)) << "not even forced";
    v->veh_flags |= VEH_F_NO_DAMAGE;
    EXPECT_TRUE(vehicle_can_be_entered(v, h, false, false, nullptr));
    // Both bits are cleared so that the second state is tried on a sound car; a leftover no-damage
    // flag would let it in and hide the refusal.
    v->veh_flags &= ~(state | VEH_F_NO_DAMAGE);
  }
}

TEST_F(vehicle_entry, a_player_is_refused_at_a_flyer_a_non_player_passes_and_force_passes_both) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  human* p = player_beside();
  human* h = npc();
  // The baseline: the same player on the same spot is accepted, so the refusal below comes from
  // the subtype alone.
  ASSERT_TRUE(vehicle_can_be_entered(v, p, false, false, nullptr)) << "the same car as an automobile";
  const uint8_t subtype = v->subtype;
  v->subtype = VEHICLE_SUBTYPE_FLYER;
  EXPECT_FALSE(vehicle_can_be_entered(v, p, false, false, nullptr));
  EXPECT_TRUE(vehicle_can_be_entered(v, h, false, false, nullptr));
  EXPECT_TRUE(vehicle_can_be_entered(v, p, true, false, nullptr));
  // An immediate request gets the player in with the force argument still false.
  const vehicle_entry_request now{VEHICLE_ENTRY_IMMEDIATE};
  EXPECT_TRUE(vehicle_can_be_entered(v, p, false, false, &now));
  // The object was built as an automobile and just this field was changed, so it is put back
  // before teardown destroys the vehicle.
  v->subtype = subtype;
}

TEST_F(vehicle_entry, mars_rover_refuses_the_player_and_admits_a_non_player) {
  load_tables(vehicle_fixture_row("MarsRover1"));
  vehicle_table_records()[vehicle_info_index_by_name("MarsRover1")].stream_container = container();
  vehicle* v = car_of("MarsRover1");
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(vehicle_can_be_entered(v, player_beside(), false, false, nullptr));
  EXPECT_TRUE(vehicle_can_be_entered(v, npc(), false, false, nullptr));
}

TEST_F(vehicle_entry, a_non_player_driver_blocks_the_player_only_under_orders) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  human* p = player_beside();
  human* driver = npc({0.0f, 0.0f, 0.5f});
  // With equal teams, a refusal below cannot come from the driver being on another side.
  driver->team = p->team;
  const int slot = vehicle_occupant_acquire(&v->interaction, driver);
  ASSERT_GE(slot, 0);
  v->interaction.occupants[slot].seat = 0;
  // Position 0 puts the driver on its path, which is needed for it to count; the last check sets
  // -1 to show the difference.
  v->interaction.occupants[slot].path_pos = 0;
  const struct {
    int orders;
    // Having orders is not enough to block: kinds 7 and 8 let the player in just as 0 does, and 3
    // refuses.
    bool enters;
  } cases[] = {{0, true}, {7, true}, {8, true}, {3, false}};
  for (const auto& c : cases) {
    g_orders = c.orders;
    EXPECT_EQ(vehicle_can_be_entered(v, p, false, false, nullptr), c.enters) << "orders of kind " << c.orders;
  }
  // The blocking kind is set again, so the path position is the one thing that can explain the
  // admission.
  g_orders = 3;
  v->interaction.occupants[slot].path_pos = -1;
  EXPECT_TRUE(vehicle_can_be_entered(v, p, false, false, nullptr)) << "one not yet on its path does not count";
}

TEST_F(vehicle_entry, the_player_must_stand_within_four_metres_of_the_box) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  human* p = player_beside();
  EXPECT_TRUE(vehicle_can_be_entered(v, p, false, false, nullptr));
  // The distance runs from the box and not from the car's centre: at x = 12 the box would have to
  // reach x = 8 to let the player in.
  p->set_transform({12.0f, 0.0f, 0.0f}, p->orientation, false);
  EXPECT_FALSE(vehicle_can_be_entered(v, p, false, false, nullptr));
}

TEST_F(vehicle_entry, a_standing_player_boards_a_car_that_only_settles_but_not_one_rolling_away) {
  // The car's speed is read as the speedometer shows it, in whole miles per hour.
  const struct {
    float car_speed, player_speed;
    // 0.2 m/s is about 0.45 mph and reads as 0, so the standing player boards; 2 m/s is about 4.5
    // mph, reads as 4 and is refused. The last row keeps that car speed but has the player moving
    // at 3 m/s, and he is let in.
    bool enters;
  } cases[] = {{0.05f, 0.0f, true}, {0.2f, 0.0f, true}, {2.0f, 0.0f, false}, {2.0f, 3.0f, true}};
  for (const auto& c : cases) {
    vehicle* v = car();
    ASSERT_NE(v, nullptr);
    human* p = player_beside();
    p->current_speed = c.player_speed;
    // No physics step runs between this line and the question, so the body still has exactly this
    // velocity.
    physkit_body_set_linear_velocity(v->body, v->orientation.forward * c.car_speed);
    EXPECT_EQ(vehicle_can_be_entered(v, p, false, false, nullptr), c.enters)
        << "car at " << c.car_speed << " m/s, player at " << c.player_speed;
  }
}

TEST_F(vehicle_entry, a_mount_naming_a_missing_prop_point_warns_once_per_stream_in) {
  // The second mount sits on a point the mesh has, so one warning is expected from the two mounts.
  const char* mounts =
      "<Turrets><Mount><Name>lost</Name><PropPoint>no_such_point</PropPoint><Seat>passenger_1</Seat>"
      "<AttachedTurret>turret_vehicle_gun</AttachedTurret></Mount>"
      "<Mount><Name>roof</Name><PropPoint>turret_mount</PropPoint><Seat>passenger_1</Seat>"
      "<AttachedTurret>turret_vehicle_gun</AttachedTurret></Mount></Turrets>";
  load_tables(vehicle_fixture_row("gun_car", mounts));
  vehicle_table_records()[vehicle_info_index_by_name("gun_car")].stream_container = container();
  vehicle_object_hooks_get().turrets_create = vehicle_create_turrets;
  // The counter is not reset between tests, so the checks compare against its value at this point.
  const int before = vehicle_turret_warnings();
  vehicle* v = car_of("gun_car");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(vehicle_turret_warnings(), before + 1);
  EXPECT_STREQ(thread_scratch_text(), "Warning: Can't find prop point no_such_point for vehicle gun_car.\n");
  stream_out(v);
  stream_in(v);
  EXPECT_EQ(vehicle_turret_warnings(), before + 2) << "once more at the next stream-in";
}

TEST_F(vehicle_entry, two_mounts_on_one_seat_give_two_turrets_chained_first_to_second) {
  load_turret_rows("<Turret><Name>roof_gun</Name><Weapon>gun</Weapon><TurretBase/><TurretMiddle/></Turret>");
  const char* mounts =
      "<Turrets><Mount><Name>front</Name><PropPoint>turret_mount</PropPoint><Seat>passenger_1</Seat>"
      "<AttachedTurret>roof_gun</AttachedTurret></Mount>"
      "<Mount><Name>back</Name><PropPoint>gas_tank</PropPoint><Seat>passenger_1</Seat>"
      "<AttachedTurret>roof_gun</AttachedTurret></Mount></Turrets>";
  load_tables(vehicle_fixture_row("twin_car", mounts));
  vehicle_table_records()[vehicle_info_index_by_name("twin_car")].stream_container = container();
  vehicle_object_hooks_get().turrets_create = vehicle_create_turrets;
  vehicle_object_hooks_get().turrets_destroy = vehicle_destroy_turrets;
  vehicle* v = car_of("twin_car");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->attachment_count, 2) << message();
  turret* first = turret_from_handle(v->attachments[0].turret);
  turret* second = turret_from_handle(v->attachments[1].turret);
  ASSERT_TRUE(first && second);
  // Both mounts serve passenger_1, so the seat lookup below returns the first turret, and the
  // second is reached through this link. Seat 0 has no mount and gives null.
  EXPECT_EQ(first->next_chained, second->handle);
  EXPECT_EQ(second->next_chained, OBJECT_HANDLE_NONE) << "a chain never points back";
  EXPECT_EQ(vehicle_get_turret(v, 1), first);
  EXPECT_EQ(vehicle_get_turret(v, 0), nullptr);
  EXPECT_EQ(first->parent_handle, v->handle);
  EXPECT_TRUE(first->flags & TURRET_F_ON_VEHICLE);
  release_turrets(v);
  EXPECT_EQ(v->attachment_count, 0);
}

TEST_F(vehicle_entry, the_turret_components_a_mounted_turret_plays_stay_and_the_others_hide) {
  ASSERT_TRUE(load_mesh("testship", vehicle_content_text("vehicles/demo_gunship.txt")));
  load_turret_rows(
      "<Turret><Name>belly_gun</Name><Weapon>gun</Weapon><TurretBase/>"
      "<TurretMiddle><Component>turret_swivel</Component></TurretMiddle>"
      "<TurretTop><Component>TURRET_HEAD</Component></TurretTop></Turret>");
  const char* mounts =
      "<Turrets><Mount><Name>belly</Name><PropPoint>turret_mount</PropPoint><Seat>passenger_1</Seat>"
      "<AttachedTurret>belly_gun</AttachedTurret></Mount></Turrets>";
  std::string row = vehicle_fixture_row("belly_ship", mounts);
  // The row helper writes the name "testcar.cmesh", 13 characters long, and exactly those are
  // swapped. If the name were not found, replace would throw std::out_of_range.
  row.replace(row.find("testcar.cmesh"), 13, "testship.cmesh");
  load_tables(row);
  vehicle_table_records()[vehicle_info_index_by_name("belly_ship")].stream_container = container();
  vehicle_object_hooks_get().turrets_create = vehicle_create_turrets;
  vehicle_object_hooks_get().turrets_destroy = vehicle_destroy_turrets;
  vehicle* v = car_of("belly_ship");
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->attachment_count, 1) << message();
  // A part counts as kept when both bits are clear; one of them set is enough to count it as gone.
  const uint32_t gone = VEHICLE_PART_HIDDEN | VEHICLE_PART_DETACHED;
  // The mount's turret turns and tilts the swivel and the head (names match in any case); the
  // nose gun's two components, which no mount plays, are hidden and detached.
  const struct {
    const char* part;
    bool kept;
  } cases[] = {{"turret_swivel", true}, {"turret_head", true}, {"nose_swivel", false}, {"nose_head", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ((part(v, c.part)->flags & gone) == 0, c.kept);
  }
  release_turrets(v);
}

}  // namespace
