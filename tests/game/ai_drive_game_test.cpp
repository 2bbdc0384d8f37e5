// A soldier seated in the demo car drives it along the demo road to the north end of the eastern
// road, sent there by the console's `drive_to`: it plans one route by road in the frame it heads
// the planning queue, its driving window slides along the road pieces round the junction, the
// driving switches off when the route runs out near the road's end, two runs drive the same way,
// and every route node is back in the pool when the game has ended.
#include <cmath>

#include "ai/driving/drive_request.h"
#include "ai/driving/route_nodes.h"
#include "ai/driving/route_segments.h"
#include "base/console.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"

namespace {

constexpr uint32_t RUN_FRAMES = 900;
constexpr int SEAT_FRAME = 20;
constexpr int ORDER_FRAME = 25;
constexpr int MARKS = 6;
constexpr int MARK_EVERY = 100;  // frames after the order
const vector3 ROAD_END{125, 10, -40};
const vector3 CAR_ON_ROAD{30, 11, -110};

enum note : int {
  NOTE_FRAME,
  NOTE_SEATED,
  NOTE_ORDERED,
  NOTE_PLANS,
  NOTE_PLAN_FRAME,
  NOTE_ROAD_ROUTE,
  NOTE_MODE,
  NOTE_MODE_OFF_FRAME,
  NOTE_MAX_INDEX,  // the highest window index the car's track reached
  NOTE_MAX_ENTRIES,
  NOTE_CAR_X_MM,
  NOTE_CAR_Z_MM,
  NOTE_FREE_NODES_AT_EXIT,
  NOTE_MIN_X_MM,
  NOTE_MARK_X,
  NOTE_MARK_Z = NOTE_MARK_X + MARKS,
  NOTE_MARK_INDEX = NOTE_MARK_Z + MARKS,
  NOTE_END = NOTE_MARK_INDEX + MARKS,
};
static_assert(NOTE_END <= DEMO_NOTES);

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

object_handle g_driver = OBJECT_HANDLE_NONE;

void observe(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  vehicle* car = vehicle_console_find("demo_car");
  if (!car) return;
  // The car stands on the western road first, facing east along it.
  if (frame == SEAT_FRAME - 6) car->set_transform(CAR_ON_ROAD, car->orientation, true);
  if (frame == SEAT_FRAME - 5) g_driver = demo_guard_place(car->position + vector3{0, 0, 4});
  if (frame == SEAT_FRAME) {
    human* h = human_from_handle(g_driver);
    const vehicle_enter_request request{0, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
    n[NOTE_SEATED] = h && human_enter_vehicle(h, car, &request) ? 1 : 0;
  }
  if (frame == ORDER_FRAME) {
    console_execute("drive_to demo_car 125 10 -40 1");
    n[NOTE_ORDERED] = drive_order_of(car->handle) ? 1 : 0;
  }
  const drive_order* order = drive_order_of(car->handle);
  if (!order) return;
  const ai_drive_record& r = car->ai_drive;
  if (order->plans > n[NOTE_PLANS]) {
    n[NOTE_PLANS] = order->plans;
    n[NOTE_PLAN_FRAME] = frame;
    n[NOTE_ROAD_ROUTE] = (r.request.flags & ROUTE_ROAD_FOLLOWING) ? 1 : 0;
  }
  if (n[NOTE_MODE] == 1 && r.mode == AI_DRIVE_MODE_OFF && !n[NOTE_MODE_OFF_FRAME]) n[NOTE_MODE_OFF_FRAME] = frame;
  n[NOTE_MODE] = r.mode;
  n[NOTE_MAX_INDEX] = std::max<int32_t>(n[NOTE_MAX_INDEX], r.segments.position_track.index);
  n[NOTE_MAX_ENTRIES] = std::max<int32_t>(n[NOTE_MAX_ENTRIES], r.segments.entry_count);
  n[NOTE_CAR_X_MM] = mm(car->position.x);
  n[NOTE_CAR_Z_MM] = mm(car->position.z);
  const int since = frame - ORDER_FRAME;
  if (since > 0 && since % MARK_EVERY == 0 && since / MARK_EVERY <= MARKS) {
    const int m = since / MARK_EVERY - 1;
    n[NOTE_MARK_X + m] = mm(car->position.x);
    n[NOTE_MARK_Z + m] = mm(car->position.z);
    n[NOTE_MARK_INDEX + m] = r.segments.position_track.index;
  }
}

void after_run() { g_demo.notes[NOTE_FREE_NODES_AT_EXIT] = route_node_free_count(); }

class ai_drive_game : public demo_game {};

TEST_F(ai_drive_game, a_seated_soldier_drives_the_demo_car_along_the_road_round_the_junction_to_its_end) {
  frame_time_us_ = 33333;
  after_run_ = after_run;
  const demo_result a = run(nullptr, RUN_FRAMES, observe);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_SEATED], 1);
  ASSERT_EQ(n[NOTE_ORDERED], 1);
  // One plan, by road, in the frame the car headed the queue (the frame after the order: the
  // order is given after this frame's vehicle passes).
  EXPECT_EQ(n[NOTE_PLANS], 1);
  EXPECT_EQ(n[NOTE_PLAN_FRAME], ORDER_FRAME + 1);
  EXPECT_EQ(n[NOTE_ROAD_ROUTE], 1);
  // The route is four pieces (onto the road, two road links, the eastern road): the window took the
  // third and fourth as the car neared each end, the car's track moved along all four at the
  // frame marks of the first run, and the route ran out near the road's end: the driving stopped.
  EXPECT_EQ(n[NOTE_MAX_ENTRIES], 4);
  EXPECT_EQ(n[NOTE_MAX_INDEX], 3);
  const int32_t indices[MARKS] = {0, 1, 2, 3, 3, 3};
  for (int m = 0; m < MARKS; ++m) EXPECT_EQ(n[NOTE_MARK_INDEX + m], indices[m]) << m;
  EXPECT_GT(n[NOTE_MODE_OFF_FRAME], ORDER_FRAME);
  EXPECT_EQ(n[NOTE_MODE], AI_DRIVE_MODE_OFF);
  const vector3 end{n[NOTE_CAR_X_MM] / 1000.0f, 10.0f, n[NOTE_CAR_Z_MM] / 1000.0f};
  // The car drives on to where its route ends, past the point it was sent to, and stands there.
  EXPECT_LT(vector3_distance_xz(end, ROAD_END), 25.0f) << end.x << " " << end.z;
  EXPECT_EQ(n[NOTE_MARK_Z + 4], n[NOTE_MARK_Z + 5]);
  // It came round the junction: east along the western road first, then north up the eastern one.
  EXPECT_LT(n[NOTE_MARK_X + 0], 120000);
  EXPECT_NEAR(n[NOTE_MARK_Z + 0], -110000, 1500);
  EXPECT_NEAR(n[NOTE_MARK_X + 3], 125000, 1500);
  EXPECT_GT(n[NOTE_MARK_Z + 3], -100000);
  EXPECT_EQ(n[NOTE_FREE_NODES_AT_EXIT], ROUTE_NODES);
  const demo_result b = run(nullptr, RUN_FRAMES, observe);
  for (int m = 0; m < MARKS; ++m) {
    EXPECT_EQ(b.notes[NOTE_MARK_X + m], n[NOTE_MARK_X + m]) << m;
    EXPECT_EQ(b.notes[NOTE_MARK_Z + m], n[NOTE_MARK_Z + m]) << m;
    EXPECT_EQ(b.notes[NOTE_MARK_INDEX + m], n[NOTE_MARK_INDEX + m]) << m;
  }
}

}  // namespace
