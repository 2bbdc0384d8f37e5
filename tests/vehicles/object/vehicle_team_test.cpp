// The team of a vehicle as every object's team is asked (`object_get_team`): the team of whoever
// drove it last, else its row's "Default_Team"; and what the characters compare through it.

#include "characters/human.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/vehicle_answers.h"
#include "world/player_services.h"

namespace {

// Points the two team services at the vehicles' real answers before each test and resets the
// service table afterwards, since that table is reached through a global getter and would
// otherwise stay wired for later tests. character() makes the people and drive() seats them, so a
// test can compare what object_get_team says of a vehicle before, during and after a drive.
class vehicle_team : public vehicle_interaction_test {
 protected:
  void SetUp() override {
    vehicle_interaction_test::SetUp();
    vehicle_occupant_tables_install();
    team_attitudes_reset();  // earlier cases of the binary may have changed them
    // The characters ask the vehicles as the game installs it (game/vehicle_services_wiring.cpp).
    character_vehicle_services& characters = character_vehicle_services_get();
    characters.vehicle_team = vehicle_answer_team;
    characters.vehicle_object_team = vehicle_answer_object_team;
  }
  void TearDown() override {
    // character() may have registered one of this world's humans as the local player, so both
    // player handles are cleared before the base class tears down.
    local_player_set_handle(OBJECT_HANDLE_NONE);
    local_player_set_vehicle(OBJECT_HANDLE_NONE);
    character_vehicle_services_reset();
    vehicle_interaction_test::TearDown();
  }

  // The given team replaces whatever the class set at creation. A character of class "player" also
  // becomes the local player; one of any other class leaves the local player as it was.
  human* character(const char* class_name, int team) {
    human* h = human_from_handle(create(class_name, {3.0f, 0.0f, 3.0f}, zone_)->handle);
    if (!h) return nullptr;
    h->team = team;
    if (strcmp(class_name, "player") == 0) local_player_set_handle(h->handle);
    return h;
  }
  // Seats the character as driver at once (forced and immediate); a character without a rig is
  // put straight in.
  static bool drive(human* h, vehicle* v) {
    const vehicle_enter_request request{0, 0, -1, REQUEST_IMMEDIATE | REQUEST_FORCED};
    if (!human_enter_vehicle(h, v, &request)) return false;
    const int index = vehicle_get_seat_index(h, &v->interaction);
    // An occupant still waiting in the put-in action gets its update here by hand, so that the
    // seat is taken without stepping the world. A negative index means no seat was found and must
    // not be used on occupants.
    if (index >= 0 && v->interaction.occupants[index].action == OCCUPANT_ACTION_PUT_IN)
      vehicle_occupant_update_action(&v->interaction, index);
    // Being in the vehicle is not enough: a character who ended up in another seat counts as a
    // failure.
    return v->driver_handle == h->handle;
  }
};

TEST_F(vehicle_team, a_vehicle_takes_its_drivers_team_else_its_rows) {
  struct team_case {
    const char* what;
    int row_team;
    const char* driver_class;  // null: nobody drives
    int driver_team;
    int expected;
  };
  const team_case cases[] = {
      {"no driver", TEAM_VIZ, nullptr, 0, TEAM_VIZ},
      {"the player drives", TEAM_VURUREDO, "player", TEAM_KORID, TEAM_KORID},
      {"a non-player of another team drives", TEAM_VIZ, "npc", TEAM_VURUREDO, TEAM_VURUREDO},
      {"a row without a team, no driver", -1, nullptr, 0, -1},
      {"a row without a team, a civilian drives", -1, "npc", TEAM_CIVILIAN, TEAM_CIVILIAN},
  };
  for (const team_case& c : cases) {
    SCOPED_TRACE(c.what);
    vehicle* v = car();
    ASSERT_NE(v, nullptr);
    // info points at the table row, not at data of this one vehicle, so the old team is kept and
    // written back at the end of the round.
    const int32_t saved = v->info->default_team;
    v->info->default_team = c.row_team;
    human* driver = c.driver_class ? character(c.driver_class, c.driver_team) : nullptr;
    if (c.driver_class) {
      ASSERT_TRUE(driver && drive(driver, v)) << message();
    }
    EXPECT_EQ(object_get_team(v), c.expected);
    // The damage stimulus compares the row's team, whoever drives.
    EXPECT_EQ(character_vehicle_services_get().vehicle_team(v), c.row_team);
    // Leaving must not bring the row's team back: in the second case the row says Vururedo, the
    // player is Korid, and the empty car still answers Korid.
    if (driver) {
      const uint32_t out = EXIT_IMMEDIATE;
      human_exit_vehicle(&out, driver);
      EXPECT_EQ(object_get_team(v), c.expected) << "the last driver's team stays with the vehicle";
    }
    v->info->default_team = saved;
  }
}

// Guard and row are both Korid, so the only thing that changes between the two halves is who
// drives. The vehicle turns hostile through its VIZ driver although its row still says Korid.
TEST_F(vehicle_team, a_guard_sees_a_vehicle_driven_by_an_enemy_as_hostile_and_an_empty_one_of_its_team_as_allied) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  const int32_t saved = v->info->default_team;
  v->info->default_team = TEAM_KORID;
  human* guard = character("npc", TEAM_KORID);
  ASSERT_NE(guard, nullptr);
  EXPECT_TRUE(objects_are_allied(guard, v)) << "an empty vehicle of the guard's own team";
  // Asking by team number must agree with the comparison of the two objects above.
  EXPECT_EQ(human_get_attitude_to_team(guard, object_get_team(v)), ATTITUDE_ALLIED);
  human* enemy = character("player", TEAM_VIZ);
  ASSERT_TRUE(enemy && drive(enemy, v)) << message();
  EXPECT_TRUE(objects_are_hostile(guard, v)) << "the Korid and the VIZ are at war";
  EXPECT_FALSE(objects_are_hostile(enemy, v)) << "the driver's own vehicle";
  v->info->default_team = saved;
  const uint32_t out = EXIT_IMMEDIATE;
  human_exit_vehicle(&out, enemy);
}

// Nothing streams the car in, so its team has to come from the row, which is linked at creation. A
// null vehicle answers -1, the same value as a row without a team.
TEST_F(vehicle_team, a_vehicle_not_streamed_in_still_answers_its_rows_team) {
  vehicle* v = make("automobile", "test_car");
  ASSERT_NE(v, nullptr) << message();
  ASSERT_FALSE(v->model_present);
  EXPECT_EQ(object_get_team(v), v->info->default_team);
  EXPECT_EQ(vehicle_get_team(nullptr), -1);
}

}  // namespace
