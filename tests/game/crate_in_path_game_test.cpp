// A soldier seated in the demo car is sent east along the western demo road by the console's
// `drive_to`, and a loose crate lies in the middle of the road ahead of it. The car's avoidance
// probe takes the crate for an obstacle, and the car gets past it: it steers round it or shoves it
// aside, and drives on along its route. Two runs drive the same way.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/driving/drive_request.h"
#include "base/console.h"
#include "characters/human_services.h"
#include "characters/player.h"
#include "destruction/general_mover.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t RUN_FRAMES = 600;
constexpr int SEAT_FRAME = 20;
constexpr int CRATE_FRAME = 22;
constexpr int ORDER_FRAME = 40;
constexpr int MARKS = 4;
constexpr int MARK_EVERY = 100;  // frames after the order
const vector3 CAR_ON_ROAD{30, 11, -110};
const vector3 CRATE_AT{62, 11.5f, -110};  // on the road's middle, 32 m ahead of the car
const vector3 PLAYER_AWAY{-200, 13, -110};

enum note : int {
  NOTE_FRAME,
  NOTE_SEATED,
  NOTE_CRATE_MADE,
  NOTE_ORDERED,
  NOTE_CRATE_SEEN,      // frames the crate was in the car's obstacle memory
  NOTE_STEERED,         // of those, frames the avoidance moved the car's steer target
  NOTE_PASSED_FRAME,    // the car was 10 m beyond the crate's first place
  NOTE_CLOSEST_MM,      // the car's least distance from the crate
  NOTE_CRATE_MOVED_MM,  // how far the crate was moved from where it came to rest
  NOTE_CAR_STUCK,       // frames the car stood still with its drive running after the order
  NOTE_MARK_X,
  NOTE_MARK_Z = NOTE_MARK_X + MARKS,
  NOTE_END = NOTE_MARK_Z + MARKS,
};
static_assert(NOTE_END <= DEMO_NOTES);

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

object_handle g_driver = OBJECT_HANDLE_NONE;
object_handle g_crate = OBJECT_HANDLE_NONE;
vector3 g_crate_rest;

// The demo's crate prop (the "demo_crate" chunk's one general object, "crate_wood" properties),
// loose, so the physics world moves it.
object_handle drop_crate(const vector3& at) {
  prop_block block;
  const uint32_t key = 0x100;
  const uint8_t dynamic = 1;
  bool ok = prop_block_set_transform(&block, pk_op, at, matrix33{});
  ok = ok && prop_block_add_string("demo_crate", &block, pk_chunk_name);
  ok = ok && prop_block_set_value(&block, pk_uid.hash, &key, sizeof key);
  ok = ok && prop_block_add_string("crate_wood", &block, pk_props);
  ok = ok && prop_block_set_value(&block, pk_dynamic_object.hash, &dynamic, sizeof dynamic);
  world& w = world_main();
  object* o =
      ok ? object_create(&w, object_type_id("general_mover"), &block, zone_from_position(&w, at), OBJECT_HANDLE_NONE)
         : nullptr;
  prop_block_free(&block);
  if (!o || std::strcmp(o->get_class_name(), "general_mover") != 0) return OBJECT_HANDLE_NONE;
  static_cast<general_mover*>(o)->gm_flags |= GM_DISLODGE;
  return o->handle;
}

bool remembered(const vehicle* car, object_handle h) {
  const avoid_probe& p = car->ai_drive.probe;
  for (int i = 0; i < p.obstacle_count; ++i)
    if (p.obstacle_handles[i] == h) return true;
  return false;
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  demo_guards_at_peace();
  vehicle* car = vehicle_console_find("demo_car");
  if (!car) return;
  if (frame == SEAT_FRAME - 6) {
    car->set_transform(CAR_ON_ROAD, car->orientation, true);
    // The player stands far from the roads: no driver waits for him.
    if (player* p = local_player_get()) human_place(p, PLAYER_AWAY, p->orientation);
  }
  if (frame == SEAT_FRAME - 5) g_driver = demo_guard_place(car->position + vector3{0, 0, 4});
  if (frame == SEAT_FRAME) {
    human* h = human_from_handle(g_driver);
    const vehicle_enter_request request{0, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
    n[NOTE_SEATED] = h && human_enter_vehicle(h, car, &request) ? 1 : 0;
  }
  if (npc* driver = npc_from_handle(g_driver)) {
    demo_guard_hold_fire(driver);
    // A weapon switch pending when the guard was seated never completes in the seat.
    if (frame >= SEAT_FRAME) driver->next_inventory_entry = driver->equipped_entry;
  }
  if (frame == CRATE_FRAME) {
    g_crate = drop_crate(CRATE_AT);
    n[NOTE_CRATE_MADE] = g_crate != OBJECT_HANDLE_NONE ? 1 : 0;
  }
  object* crate = object_from_handle(g_crate);
  if (frame == ORDER_FRAME) {
    console_execute("drive_to demo_car 125 10 -40 1");
    n[NOTE_ORDERED] = drive_order_of(car->handle) ? 1 : 0;
    if (crate) g_crate_rest = crate->position;
    n[NOTE_CLOSEST_MM] = mm(1000.0f);
  }
  const int since = frame - ORDER_FRAME;
  if (since <= 0 || !crate) return;
  if (remembered(car, g_crate)) {
    ++n[NOTE_CRATE_SEEN];
    if (car->ai_drive.probe.avoiding) ++n[NOTE_STEERED];
  }
  n[NOTE_CLOSEST_MM] = std::min(n[NOTE_CLOSEST_MM], mm(vector3_distance_xz(car->position, crate->position)));
  n[NOTE_CRATE_MOVED_MM] = std::max(n[NOTE_CRATE_MOVED_MM], mm(vector3_distance_xz(crate->position, g_crate_rest)));
  if (!n[NOTE_PASSED_FRAME] && car->position.x > CRATE_AT.x + 10.0f) n[NOTE_PASSED_FRAME] = since;
  if (!n[NOTE_PASSED_FRAME] && since > 60 && car->ai_drive.mode != AI_DRIVE_MODE_OFF &&
      vector3_length(car->linear_velocity) < 0.2f)
    ++n[NOTE_CAR_STUCK];
  if (since % MARK_EVERY == 0 && since / MARK_EVERY <= MARKS) {
    const int m = since / MARK_EVERY - 1;
    n[NOTE_MARK_X + m] = mm(car->position.x);
    n[NOTE_MARK_Z + m] = mm(car->position.z);
  }
}

class crate_in_path_game : public demo_game {};

TEST_F(crate_in_path_game, a_car_sent_along_the_road_gets_past_a_crate_lying_in_its_way) {
  frame_time_us_ = 33333;
  const demo_result a = run(nullptr, RUN_FRAMES, observe);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_SEATED], 1);
  ASSERT_EQ(n[NOTE_CRATE_MADE], 1);
  ASSERT_EQ(n[NOTE_ORDERED], 1);
  EXPECT_GT(n[NOTE_CRATE_SEEN], 0) << "the probe took the crate for an obstacle";
  EXPECT_GT(n[NOTE_STEERED], 0) << "and steered round it";
  ASSERT_GT(n[NOTE_PASSED_FRAME], 0) << "the car got past the crate";
  // 32 m at cruising speed, with time to steer or to slow down for the crate: within 20 s.
  EXPECT_LT(n[NOTE_PASSED_FRAME], 600);
  EXPECT_LT(n[NOTE_CAR_STUCK], 30) << "it never stood still for long before the crate";
  // Round it (the car's centre kept more than its half width and the crate's half size away) or
  // through it (the crate shoved aside).
  const bool round_it = n[NOTE_CLOSEST_MM] > 1500;
  const bool shoved = n[NOTE_CRATE_MOVED_MM] > 500;
  EXPECT_TRUE(round_it || shoved) << "closest " << n[NOTE_CLOSEST_MM] << " mm, crate moved " << n[NOTE_CRATE_MOVED_MM]
                                  << " mm";
  const demo_result b = run(nullptr, RUN_FRAMES, observe);
  EXPECT_EQ(b.notes[NOTE_PASSED_FRAME], n[NOTE_PASSED_FRAME]);
  for (int m = 0; m < MARKS; ++m) {
    EXPECT_EQ(b.notes[NOTE_MARK_X + m], n[NOTE_MARK_X + m]) << m;
    EXPECT_EQ(b.notes[NOTE_MARK_Z + m], n[NOTE_MARK_Z + m]) << m;
  }
}

}  // namespace
