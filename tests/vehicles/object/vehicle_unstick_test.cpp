// Working free of a vehicle: an NPC caught inside the demo car beside a seat's waypoint is passed
// through that seat and the unstick ends at once; one standing clear of the car is left to the
// other attempts.
#include <gtest/gtest.h>

#include "ai/goals/goal_rules.h"
#include "characters/human_services.h"
#include "tests/vehicles/object/vehicle_ai_fixture.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/leaving.h"

namespace {

class unstick_vehicle_test : public vehicle_ai_test {
 protected:
  void SetUp() override {
    vehicle_ai_test::SetUp();
    unstick_ = action("unstick_action");
    ASSERT_NE(unstick_, nullptr);
  }
  // A stuck civilian whose centre point stands `offset` from the car's driver seat waypoint.
  npc* stuck_at_driver_seat(vehicle* v, const vector3& offset) {
    npc* n = thinker(v->position + vector3{0.0f, -0.6f, 5.0f}, 2);
    if (!n || !n->ai_info) return nullptr;
    place_at_driver_seat(n, v, offset);
    ai_npc_flag_set(n, AI_NF_STUCK, true);
    return n;
  }
  static void place_at_driver_seat(human* h, vehicle* v, const vector3& offset) {
    vector3 seat;
    matrix33 o;
    interaction_waypoint_transform(vehicle_interaction_info_of(v), v, interaction_find_seat_waypoint(0, v), &seat, &o);
    vector3 centre;
    human_get_center_point(h, &centre);
    h->set_transform(seat + offset - (centre - h->position), h->orientation, true);
  }
  ai_action* unstick_ = nullptr;
};

TEST_F(unstick_vehicle_test, an_npc_caught_at_a_seat_is_passed_through_it_and_the_unstick_ends_at_once) {
  const struct {
    const char* name;
    vector3 offset;
    bool freed;
  } rows[] = {
      {"centre on the seat's waypoint", {0.0f, 0.0f, 0.0f}, true},
      {"centre 0.4 m from it", {0.0f, 0.0f, 0.4f}, true},
      {"centre 3 m beside the car", {-3.0f, 0.0f, 0.0f}, false},
  };
  float x = 0.0f;
  for (const auto& r : rows) {
    vehicle* v = car_at({x, 0.6f, 0.0f});  // each row its own car, 10 m apart
    x += 10.0f;
    ASSERT_NE(v, nullptr) << r.name;
    npc* n = stuck_at_driver_seat(v, r.offset);
    ASSERT_NE(n, nullptr) << r.name << ": " << message();
    ASSERT_EQ(unstick_->enter(n, nullptr), AI_STATUS_DONE) << r.name;
    EXPECT_EQ(unstick_->update(n), r.freed ? AI_STATUS_DONE : AI_STATUS_RUNNING) << r.name;
    EXPECT_EQ(ai_npc_flag_get(n, AI_NF_STUCK), !r.freed) << r.name;
    EXPECT_EQ(vehicle_get_seat_index(n, &v->interaction) >= 0, r.freed) << r.name << ": in the seat";
  }
}

// The unstick is also the characters' escape of a player from under a vehicle: one caught at the
// driver's seat is let into it (a seat he may keep), one clear of the car stays where he is.
TEST_F(unstick_vehicle_test, a_player_caught_under_a_car_is_let_into_its_seat_and_one_clear_of_it_stays) {
  const struct {
    const char* name;
    vector3 offset;
    bool freed;
  } rows[] = {
      {"centre on the driver seat's waypoint", {0.0f, 0.0f, 0.0f}, true},
      {"centre 3 m beside the car", {-3.0f, 0.0f, 0.0f}, false},
  };
  float x = 0.0f;
  for (const auto& r : rows) {
    vehicle* v = car_at({x, 0.6f, 0.0f});
    x += 10.0f;
    ASSERT_NE(v, nullptr) << r.name;
    human* p = human_from_handle(create("player", v->position + vector3{0.0f, -0.6f, 5.0f}, zone_)->handle);
    ASSERT_NE(p, nullptr) << r.name << ": " << message();
    place_at_driver_seat(p, v, r.offset);
    EXPECT_EQ(human_unstick_into_vehicle(p, v), r.freed) << r.name;
    EXPECT_EQ(vehicle_get_seat_index(p, &v->interaction) == 0, r.freed) << r.name << ": in the driver's seat";
  }
}

}  // namespace
