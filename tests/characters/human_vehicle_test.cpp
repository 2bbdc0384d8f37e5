// A human's seat in a vehicle: the neutral answers of a world without vehicles and the vehicle's
// answers once the vehicles subsystem installs its queries.
#include "characters/human_vehicle.h"
#include "characters/npc.h"

#include <gtest/gtest.h>

#include "characters/human.h"
#include "characters/vehicle_services.h"
#include "tests/world/world_fixture.h"

namespace {

// The vehicle and its humans are globals because the queries are lambdas without captures. They
// are read at each call, so a test may set them before or after install_vehicle.
object* g_vehicle = nullptr;
human* g_driver = nullptr;
human* g_seated = nullptr;

// Lets a test switch between the default queries and fakes that know a single vehicle with two
// taken seats.
class human_vehicle_test : public world_test {
 protected:
  void TearDown() override {
    character_vehicle_services_reset();
    world_test::TearDown();
  }
  // The vehicles subsystem's answers over one vehicle: the driver in seat 0, another human in seat 3.
  static void install_vehicle() {
    character_vehicle_services& vehicles = character_vehicle_services_get();
    // Seat 0 is the driver's and -1 means no seat. Another vehicle, or a human who is not aboard,
    // gives -1 too.
    vehicles.vehicle_get_seat_index = [](const object* v, const human* h) {
      if (v != g_vehicle) return -1;
      return h == g_driver ? 0 : h == g_seated ? 3 : -1;
    };
    // The inverse of the seat index above, and the two must agree. The return type is written out
    // because the returns mix nullptr with human pointers, from which none can be deduced.
    vehicles.vehicle_get_occupant = [](const object* v, int seat) -> human* {
      if (v != g_vehicle) return nullptr;
      return seat == 0 ? g_driver : seat == 3 ? g_seated : nullptr;
    };
    vehicles.vehicle_get_driver = [](const object* v) -> human* { return v == g_vehicle ? g_driver : nullptr; };
    vehicles.human_vehicle_seat_is_left_side = [](const human* h) { return h == g_seated; };
  }
};

// There are two ways to have no answer: the human's handle leads to no vehicle, or the vehicle is
// there but the default queries know no seats. Both must give null, -1 or false.
TEST_F(human_vehicle_test, without_a_vehicle_every_query_answers_neutrally) {
  world_zone* z = zone("terr_07_07");
  // A ladder serves as the vehicle, since the test only needs a world object with a handle that
  // can be looked up.
  g_vehicle = create("ladder", {}, z);
  ASSERT_NE(g_vehicle, nullptr) << message();
  npc walker;
  npc rider;
  rider.vehicle_handle = g_vehicle->handle;
  npc lost;
  lost.vehicle_handle = 0x7777u;  // names no object
  install_vehicle();
  // The queries do have a vehicle with a driver at this point, so the neutral answers for walker
  // and lost come from their handles and not from an empty vehicle.
  g_driver = &rider;
  for (human* h : {static_cast<human*>(&walker), static_cast<human*>(&lost)}) {
    EXPECT_EQ(human_vehicle(h), nullptr);
    EXPECT_EQ(human_vehicle_seat(h), -1);
    EXPECT_EQ(human_vehicle_driver(h), nullptr);
    EXPECT_FALSE(human_is_vehicle_driver(h));
    EXPECT_EQ(human_vehicle_occupant(h, 0), nullptr);
    EXPECT_FALSE(human_vehicle_seat_on_left_side(h));
  }
  // The defaults: the vehicle exists, but no vehicle has seats yet.
  character_vehicle_services_reset();
  // Finding the vehicle takes only the handle, so it still works once the queries are back at
  // their defaults.
  EXPECT_EQ(human_vehicle(&rider), g_vehicle);
  EXPECT_EQ(human_vehicle_seat(&rider), -1);
  EXPECT_EQ(human_vehicle_driver(&rider), nullptr);
  EXPECT_FALSE(human_is_vehicle_driver(&rider));
  EXPECT_EQ(human_vehicle_occupant(&rider, 0), nullptr);
  EXPECT_FALSE(human_vehicle_seat_on_left_side(&rider));
  // rider is a local of this test, so no global may point at it afterwards.
  g_vehicle = nullptr;
  g_driver = nullptr;
}

// Each query starts from a human, goes through its vehicle handle to the vehicle and asks the
// services about that. A passenger can so reach the driver, and the driver the human in seat 3.
TEST_F(human_vehicle_test, a_seated_human_reaches_its_seat_driver_and_fellow_occupants) {
  world_zone* z = zone("terr_07_07");
  g_vehicle = create("ladder", {}, z);
  ASSERT_NE(g_vehicle, nullptr) << message();
  npc driver;
  npc passenger;
  driver.vehicle_handle = passenger.vehicle_handle = g_vehicle->handle;
  g_driver = &driver;
  g_seated = &passenger;
  install_vehicle();
  EXPECT_EQ(human_vehicle_seat(&driver), 0);
  EXPECT_EQ(human_vehicle_seat(&passenger), 3);
  EXPECT_TRUE(human_is_vehicle_driver(&driver));
  EXPECT_FALSE(human_is_vehicle_driver(&passenger));
  EXPECT_EQ(human_vehicle_driver(&passenger), &driver);
  EXPECT_EQ(human_vehicle_occupant(&driver, 3), &passenger);
  EXPECT_EQ(human_vehicle_occupant(&driver, 8), nullptr) << "a vehicle has seats 0 to 7";
  EXPECT_EQ(human_vehicle_occupant(&driver, -1), nullptr);
  EXPECT_TRUE(human_vehicle_seat_on_left_side(&passenger));
  EXPECT_FALSE(human_vehicle_seat_on_left_side(&driver));
  // A seat index out of the table's range is no seat.
  character_vehicle_services_get().vehicle_get_seat_index = [](const object*, const human*) { return 8; };
  // The replaced query now answers 8, one past the last seat, and that must not be passed on to
  // callers as a seat.
  EXPECT_EQ(human_vehicle_seat(&driver), -1);
  g_vehicle = nullptr;
  g_driver = g_seated = nullptr;
}

}  // namespace
