// A driver who stops to stare from the demo car: "gawk in vehicle" hands the car back to its
// default inputs, so a non-player's car stands on its handbrake.
#include <gtest/gtest.h>

#include "tests/vehicles/object/vehicle_ai_fixture.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"

namespace {

class gawk_in_vehicle_test : public vehicle_ai_test {};

TEST_F(gawk_in_vehicle_test, the_gawking_driver_brings_its_car_to_a_stop) {
  vehicle* v = car_at({0.0f, 0.6f, 0.0f});
  ASSERT_NE(v, nullptr);
  npc* driver = thinker({2.0f, 0.0f, 2.0f}, 1);
  ASSERT_NE(driver, nullptr);
  const vehicle_enter_request request{0, 0, -1, REQUEST_IMMEDIATE | REQUEST_FORCED};
  ASSERT_TRUE(human_enter_vehicle(driver, v, &request)) << message();
  const int index = vehicle_get_seat_index(driver, &v->interaction);
  ASSERT_GE(index, 0);
  if (v->interaction.occupants[index].action == OCCUPANT_ACTION_PUT_IN)
    vehicle_occupant_update_action(&v->interaction, index);
  ai_action* gawk = action("gawk_vehicle_action");
  ASSERT_NE(gawk, nullptr);
  automobile_set_handbrake(v->handle, false);
  ASSERT_FALSE(automobile_handbrake_on(v->handle));
  EXPECT_EQ(gawk->update(driver), AI_STATUS_RUNNING);
  EXPECT_TRUE(automobile_handbrake_on(v->handle));
}

}  // namespace
