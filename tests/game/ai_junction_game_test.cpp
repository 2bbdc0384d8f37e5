// Two soldier-driven cars meet at the demo roads' junction: the demo car comes east along the
// western road and a second car north up the eastern road, both sent north with `drive_to`. The
// one nearer the junction goes first; the other stops before the crossing road and goes once the
// first has passed (the demo car, nearer, crawls under a speed cap so the other has to wait for
// it). Two runs give the same positions at the frame marks.
#include <cmath>

#include "ai/driving/drive_record.h"
#include "ai/driving/drive_request.h"
#include "ai/driving/junctions.h"
#include "ai/driving/route_nodes.h"
#include "base/console.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "world/prop_keys.h"

namespace {

constexpr uint32_t RUN_FRAMES = 600;
constexpr int SEAT_FRAME = 20;
constexpr int ORDER_FRAME = 25;
constexpr int MARKS = 4;
constexpr int MARK_EVERY = 100;
const vector3 JUNCTION{125, 10, -110};
const vector3 WEST_START{95, 11, -110};    // 30 m west of the junction, facing east
const vector3 SOUTH_START{125, 11, -158};  // 48 m south of it, facing north
constexpr float PASSED = 6.0f;             // metres north of the junction point
constexpr float SLOW_CAP = 5.0f;

enum note : int {
  NOTE_FRAME,
  NOTE_SEATED,
  NOTE_ORDERED,
  NOTE_MOST_IN_RECORD,
  NOTE_FIRST_CAR,     // 1 the demo car, 2 the second car (the first to head the record with two)
  NOTE_PASS_FRAME_A,  // the frame each car passed the junction northward
  NOTE_PASS_FRAME_B,
  NOTE_WAIT_MIN_SPEED_MM,   // the other car's lowest speed while the first was in the record
  NOTE_WAIT_DISTANCE_MM,    // its front's distance to the junction point then
  NOTE_FIRST_MIN_SPEED_MM,  // the first car's lowest speed within 30 m of the junction before passing
  NOTE_USED_AT_EXIT,
  NOTE_FREE_NODES_AT_EXIT,
  NOTE_MARK_A,
  NOTE_MARK_B = NOTE_MARK_A + MARKS * 2,
  NOTE_END = NOTE_MARK_B + MARKS * 2,
};
static_assert(NOTE_END <= DEMO_NOTES);

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

object_handle g_cars[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
object_handle g_drivers[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};

vehicle* second_car_make() {
  prop_block block;
  float xyz[3] = {SOUTH_START.x, SOUTH_START.y, SOUTH_START.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string("demo_car", &block, pk_vehicle_type);
  object* car = object_create(&world_main(), object_type_id("automobile"), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  return vehicle_from_object(car);
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  if (frame == 1) {
    demo_guards_at_peace();
    g_cars[0] = g_cars[1] = g_drivers[0] = g_drivers[1] = OBJECT_HANDLE_NONE;
  }
  vehicle* a = vehicle_console_find("demo_car");
  if (!a) return;
  if (frame == SEAT_FRAME - 6) {
    a->set_transform(WEST_START, a->orientation, true);
    g_cars[0] = a->handle;
    matrix33 north;  // forward +z
    vehicle* b = second_car_make();
    if (b) {
      b->set_transform(SOUTH_START, north, true);
      g_cars[1] = b->handle;
    }
  }
  if (frame == SEAT_FRAME - 5) {
    g_drivers[0] = demo_guard_place(WEST_START + vector3{0, 0, 4});
    g_drivers[1] = demo_guard_place(SOUTH_START + vector3{4, 0, 0});
  }
  if (frame == SEAT_FRAME) {
    int seated = 0;
    for (int i = 0; i < 2; ++i) {
      human* h = human_from_handle(g_drivers[i]);
      vehicle* v = vehicle_from_handle(g_cars[i]);
      const vehicle_enter_request request{0, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
      if (h && v && human_enter_vehicle(h, v, &request)) ++seated;
    }
    n[NOTE_SEATED] = seated;
  }
  for (object_handle d : g_drivers) demo_guard_hold_fire(npc_from_handle(d));
  if (frame == ORDER_FRAME) {
    int ordered = 0;
    for (object_handle c : g_cars) {
      vehicle* v = vehicle_from_handle(c);
      if (v && drive_order_give(v, {125, 10, -40}, true)) ++ordered;
    }
    // The demo car crawls through the junction, so the other has to wait for it.
    if (vehicle* v = vehicle_from_handle(g_cars[0])) vehicle_ai_set_max_speed(v, SLOW_CAP);
    n[NOTE_ORDERED] = ordered;
  }
  vehicle* cars[2] = {vehicle_from_handle(g_cars[0]), vehicle_from_handle(g_cars[1])};
  if (!cars[0] || !cars[1] || frame <= ORDER_FRAME) return;
  int32_t* passed[2] = {&n[NOTE_PASS_FRAME_A], &n[NOTE_PASS_FRAME_B]};
  for (int i = 0; i < 2; ++i) {
    const int16_t index = cars[i]->ai_drive.junction_index;
    const road_junction* j = road_junction_get(index);
    if (j) {
      n[NOTE_MOST_IN_RECORD] = std::max<int32_t>(n[NOTE_MOST_IN_RECORD], j->count);
      if (j->count == 2 && !n[NOTE_FIRST_CAR]) n[NOTE_FIRST_CAR] = j->vehicles[0] == g_cars[0] ? 1 : 2;
    }
    if (!*passed[i] && cars[i]->position.z > JUNCTION.z + PASSED && cars[i]->position.x > JUNCTION.x - 5.0f)
      *passed[i] = frame;
  }
  if (n[NOTE_FIRST_CAR]) {
    const int first = n[NOTE_FIRST_CAR] - 1;
    vehicle* waiting = cars[1 - first];
    vehicle* going = cars[first];
    const bool other_in = road_junction_get(going->ai_drive.junction_index) != nullptr;
    if (other_in && !*passed[1 - first]) {
      const int32_t s = mm(std::fabs(waiting->speed));
      if (!n[NOTE_WAIT_MIN_SPEED_MM] || s < n[NOTE_WAIT_MIN_SPEED_MM]) {
        n[NOTE_WAIT_MIN_SPEED_MM] = s;
        n[NOTE_WAIT_DISTANCE_MM] = mm(vector3_distance_xz(road_junction_front_point(waiting), JUNCTION));
      }
    }
    if (!*passed[first] && vector3_distance_xz(going->position, JUNCTION) < 30.0f) {
      const int32_t s = mm(std::fabs(going->speed));
      if (!n[NOTE_FIRST_MIN_SPEED_MM] || s < n[NOTE_FIRST_MIN_SPEED_MM]) n[NOTE_FIRST_MIN_SPEED_MM] = s;
    }
  }
  const int since = frame - ORDER_FRAME;
  if (since % MARK_EVERY == 0 && since / MARK_EVERY <= MARKS) {
    const int m = since / MARK_EVERY - 1;
    n[NOTE_MARK_A + m * 2] = mm(cars[0]->position.x);
    n[NOTE_MARK_A + m * 2 + 1] = mm(cars[0]->position.z);
    n[NOTE_MARK_B + m * 2] = mm(cars[1]->position.x);
    n[NOTE_MARK_B + m * 2 + 1] = mm(cars[1]->position.z);
  }
}

void after_run() {
  g_demo.notes[NOTE_USED_AT_EXIT] = road_junction_used_count();
  g_demo.notes[NOTE_FREE_NODES_AT_EXIT] = route_node_free_count();
}

class ai_junction_game : public demo_game {};

TEST_F(ai_junction_game, two_cars_take_turns_at_the_junction) {
  frame_time_us_ = 33333;
  after_run_ = after_run;
  const demo_result a = run(nullptr, RUN_FRAMES, observe);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_SEATED], 2);
  ASSERT_EQ(n[NOTE_ORDERED], 2);
  // Both joined the junction's record; one headed it.
  EXPECT_EQ(n[NOTE_MOST_IN_RECORD], 2);
  ASSERT_NE(n[NOTE_FIRST_CAR], 0);
  const int first = n[NOTE_FIRST_CAR] - 1;
  const int32_t pass_first = n[NOTE_PASS_FRAME_A + first], pass_second = n[NOTE_PASS_FRAME_A + 1 - first];
  // The first drove through without stopping; the second stood before the crossing road (its
  // half-width 4 and the margin of 8 from the crossing node, less what the brakes overshoot) and
  // went once the first had passed.
  EXPECT_GT(pass_first, 0);
  EXPECT_GT(pass_second, pass_first);
  EXPECT_GT(n[NOTE_FIRST_MIN_SPEED_MM], 2000);
  EXPECT_LT(n[NOTE_WAIT_MIN_SPEED_MM], 500);
  EXPECT_GT(n[NOTE_WAIT_DISTANCE_MM], 8000);
  EXPECT_LT(n[NOTE_WAIT_DISTANCE_MM], 20000);
  EXPECT_EQ(n[NOTE_FREE_NODES_AT_EXIT], ROUTE_NODES);
  const demo_result b = run(nullptr, RUN_FRAMES, observe);
  for (int m = 0; m < MARKS * 2; ++m) {
    EXPECT_EQ(b.notes[NOTE_MARK_A + m], n[NOTE_MARK_A + m]) << m;
    EXPECT_EQ(b.notes[NOTE_MARK_B + m], n[NOTE_MARK_B + m]) << m;
  }
  EXPECT_EQ(b.notes[NOTE_FIRST_CAR], n[NOTE_FIRST_CAR]);
}

}  // namespace
