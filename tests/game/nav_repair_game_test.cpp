// The navigation repair in the running demo: the charge at the VIZ tower's foot breaks pieces off
// it, each leaves a destroyed volume that is queued for repair, every queued volume is looked at
// three times (about 3, 9 and 27 s after it was queued) and then leaves the queue, all within the
// forty seconds after the charge; at the level's end the queue and the volume pool are back at
// their start counts. A link laid on the ground through the tower's foot, whose ground-level walls
// the charge takes out, is blocked both ways within 30 s; one 10 m west of the tower is not.
#include <gtest/gtest.h>

#include "ai/navigation/nav_repair_queue.h"
#include "destruction/destroyed_volumes.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/level_objects/navpoint.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace nav_repair_game_cases {
namespace {

constexpr uint32_t FRAMES = 1200;  // 40 s
constexpr int64_t FRAME_US = 33333;
constexpr uint32_t FIRST_PASS_FRAME = 90;  // 3 s after the charge's volumes are queued on frame 1
constexpr uint32_t THIRTY_S_FRAME = 900;
constexpr int NOTE_FIRST_QUEUED = 0, NOTE_LAST_QUEUED = 1, NOTE_EMPTIED = 2, NOTE_PEAK_QUEUE = 3, NOTE_PEAK_VOLUMES = 4,
              NOTE_QUEUE_AT_EXIT = 5, NOTE_VOLUMES_AT_EXIT = 6, NOTE_FRAMES = 7, NOTE_LAID = 8,
              NOTE_THROUGH_AT_FIRST = 9, NOTE_THROUGH_AT_30_S = 10, NOTE_BESIDE_AT_30_S = 11;

int g_start_queue = 0, g_start_volumes = 0;

// Two pairs of linked path navpoints on the ground: one pair's link runs through the tower's foot,
// south wall to north wall, the other's 10 m west of the tower, clear of everything the charge
// breaks.
struct link_pair {
  vector3 a, b;
  object_handle ends[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
};
link_pair g_through{{95.0f, 0.0f, -88.0f}, {95.0f, 0.0f, -82.0f}};
link_pair g_beside{{85.0f, 0.0f, -88.0f}, {85.0f, 0.0f, -82.0f}};

navpoint* lay_navpoint(vector3 at) {
  world& w = world_main();
  float height = 0.0f;
  if (!terrain_height_at(at.x, at.z, true, &height, nullptr)) return nullptr;
  at.y = height + 0.2f;
  prop_block block;
  if (!navpoint_creation_block(&block, at, NAVPOINT_PATH, 0.5f)) return nullptr;
  object* o = object_create(&w, object_type_id("navpoint"), &block, zone_from_position(&w, at), OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  return navpoint_from_object(o);
}

void lay_pair(link_pair* p) {
  navpoint* a = lay_navpoint(p->a);
  navpoint* b = lay_navpoint(p->b);
  if (!a || !b || !navpoint_link(a, b, false)) return;
  b->network_id = a->network_id;
  p->ends[0] = a->handle;
  p->ends[1] = b->handle;
}

// The link's blocked marks, one bit an end: 1 a toward b, 2 b toward a; -1 when the pair is gone.
int32_t blocked_marks(const link_pair& p) {
  navpoint* a = navpoint_from_handle(p.ends[0]);
  navpoint* b = navpoint_from_handle(p.ends[1]);
  if (!a || !b) return -1;
  int32_t marks = 0;
  for (int side = 0; side < 2; ++side) {
    navpoint* from = side == 0 ? a : b;
    const navpoint* to = side == 0 ? b : a;
    for (int i = 0; i < from->link_count && i < NAVPOINT_LINKS_MAX; ++i)
      if (from->links[i] == to && (from->link_flags[i] & NAVPOINT_LINK_DESTROYED)) marks |= 1 << side;
  }
  return marks;
}

void take_start() {
  g_start_queue = nav_repair_queue_count();
  g_start_volumes = destroyed_volume_count();
}
void take_exit() {
  g_demo.notes[NOTE_QUEUE_AT_EXIT] = nav_repair_queue_count() - g_start_queue;
  g_demo.notes[NOTE_VOLUMES_AT_EXIT] = destroyed_volume_count() - g_start_volumes;
}

void watch_repair(float) {
  static uint32_t frame = 0;
  static int last_volumes = 0;
  ++frame;
  int32_t* notes = g_demo.notes;
  if (frame == 1) {
    // Only the charge breaks anything: the guard's rounds at the player would leave volumes of their own.
    demo_guards_at_peace();
    g_through = link_pair{g_through.a, g_through.b};
    g_beside = link_pair{g_beside.a, g_beside.b};
    lay_pair(&g_through);
    lay_pair(&g_beside);
    notes[NOTE_LAID] = blocked_marks(g_through) == 0 && blocked_marks(g_beside) == 0;
  }
  // Before the first pass (3 s after the first volume was queued) nothing is blocked yet.
  if (frame == FIRST_PASS_FRAME - 5) notes[NOTE_THROUGH_AT_FIRST] = blocked_marks(g_through);
  if (frame == THIRTY_S_FRAME) {
    notes[NOTE_THROUGH_AT_30_S] = blocked_marks(g_through);
    notes[NOTE_BESIDE_AT_30_S] = blocked_marks(g_beside);
  }
  const int queued = nav_repair_queue_count(), volumes = destroyed_volume_count();
  if (queued > 0 && notes[NOTE_FIRST_QUEUED] == 0) notes[NOTE_FIRST_QUEUED] = static_cast<int32_t>(frame);
  // A new volume is queued the frame it is made.
  if (volumes > last_volumes) notes[NOTE_LAST_QUEUED] = static_cast<int32_t>(frame);
  last_volumes = volumes;
  if (notes[NOTE_FIRST_QUEUED] > 0 && queued == 0 && notes[NOTE_EMPTIED] == 0)
    notes[NOTE_EMPTIED] = static_cast<int32_t>(frame);
  if (queued > 0) notes[NOTE_EMPTIED] = 0;
  if (queued > notes[NOTE_PEAK_QUEUE]) notes[NOTE_PEAK_QUEUE] = queued;
  if (volumes > notes[NOTE_PEAK_VOLUMES]) notes[NOTE_PEAK_VOLUMES] = volumes;
  notes[NOTE_FRAMES] = static_cast<int32_t>(frame);
}

class nav_repair_game : public demo_game {
 protected:
  nav_repair_game() { frame_time_us_ = FRAME_US; }
};

TEST_F(nav_repair_game, the_towers_lost_pieces_are_repaired_three_times_and_leave_the_queue) {
  before_run_ = take_start;
  after_run_ = take_exit;
  const demo_result r = run("demo_explosion.txt", FRAMES, watch_repair);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* notes = r.notes;
  ASSERT_GT(notes[NOTE_FIRST_QUEUED], 0) << "the charge left destroyed volumes in the queue";
  EXPECT_GT(notes[NOTE_PEAK_VOLUMES], 0);
  EXPECT_LE(notes[NOTE_PEAK_QUEUE], NAV_REPAIR_QUEUE_CAPACITY);
  // The last volume queued leaves after its third look, 27 s after it was queued (and a frame or
  // two for the two-a-frame limit), and not before.
  ASSERT_GT(notes[NOTE_EMPTIED], 0) << "the queue emptied within the run (frames " << notes[NOTE_FRAMES] << ")";
  const int64_t third = NAV_REPAIR_THIRD_MS * 1000 / FRAME_US;
  EXPECT_GE(notes[NOTE_EMPTIED] - notes[NOTE_LAST_QUEUED], third);
  EXPECT_LE(notes[NOTE_EMPTIED] - notes[NOTE_LAST_QUEUED], third + notes[NOTE_PEAK_QUEUE] / NAV_REPAIR_PER_FRAME + 2);
  // The link through the tower's foot is blocked both ways, the one beside it never.
  ASSERT_EQ(notes[NOTE_LAID], 1);
  EXPECT_EQ(notes[NOTE_THROUGH_AT_FIRST], 0) << "nothing is blocked before the first pass";
  EXPECT_EQ(notes[NOTE_THROUGH_AT_30_S], 3) << "blocked both ways within 30 s";
  EXPECT_EQ(notes[NOTE_BESIDE_AT_30_S], 0);
  EXPECT_EQ(notes[NOTE_QUEUE_AT_EXIT], 0);
  EXPECT_EQ(notes[NOTE_VOLUMES_AT_EXIT], 0);
}

}  // namespace
}  // namespace nav_repair_game_cases
