// A civilian trapped in the demo house ("-script demo_trapped.txt" at 30 frames a second): placed
// inside the house and given "trapped in building" by `spawn_trapped_npc`, it cowers there ("cower
// stand") and stays inside; `player_free_trapped_npc` frees it, it thanks the player (counted as
// freed), stops cowering, flees the house by its door (the building flight) and then takes the
// rescued step to run off. A second run gives the same marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/behaviours/behaviour_console.h"
#include "ai/behaviours/captives.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "base/console.h"
#include "base/message.h"
#include "characters/human_anim.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/level_objects/navpoint.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace trapped_civilian_game {
namespace {

constexpr uint32_t FRAMES = 900;
constexpr uint32_t FREE_FRAME = 150;  // 5 s of cowering first
constexpr object_handle HOUSE = 0x88000010;
constexpr object_handle DOOR = 0x88000130;  // the house's door, a transition south of its south wall
constexpr vector3 INSIDE{60.0f, 0.0f, -52.0f};
constexpr float BOX_MARGIN = 0.5f;  // outside the house's box by this much counts as out

enum note : int {
  NOTE_FOUND,             // the named civilian exists
  NOTE_COWER_FRAME,       // first frame its step is "custom: trapped" and it stands cowering
  NOTE_INSIDE_FRAMES,     // frames before the free frame it stood inside the house's box
  NOTE_TRAPPED_FRAMES,    // ...of the frames before the free frame after it cowered
  NOTE_FREE_ANSWER,       // the command answered "done"
  NOTE_FREED,             // captives freed at the end, less those before the command
  NOTE_KILLED,            // captives killed over the run
  NOTE_LEAVE_FRAME,       // first frame its step leaves or flees the building
  NOTE_FIRST_STEP_FLEES,  // the first step after the trapped one flees the building
  NOTE_RESCUED_FRAME,     // first frame its step is "custom: rescued"
  NOTE_OUT_FRAME,         // first frame it stood outside the house's box
  NOTE_COWERING_AFTER,    // it still stood cowering 2 s after being freed
  NOTE_AWAY_MM,           // its distance from the house's centre at the last frame
  NOTE_DEAD,
};

uint32_t g_frame = 0;
object_handle g_guard = OBJECT_HANDLE_NONE;
object_handle g_inside = OBJECT_HANDLE_NONE;
int g_freed_before = 0;
bool g_after_trapped = false;

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

bool inside_house(const vector3& p) {
  object* house = object_from_handle(HOUSE);
  if (!house) return false;
  vector3 lo, hi;
  house->get_world_bbox(&lo, &hi);
  return p.x > lo.x - BOX_MARGIN && p.x < hi.x + BOX_MARGIN && p.z > lo.z - BOX_MARGIN && p.z < hi.z + BOX_MARGIN;
}

// The house's navpoints stand round it and at its door, none inside: the scene lays a path navpoint
// inside the house behind the door, linked to it, so the way out starts within reach.
void lay_inside_navpoint() {
  object* house = object_from_handle(HOUSE);
  navpoint* door = navpoint_from_handle(DOOR);
  if (!house || !door || navpoint_from_handle(g_inside)) return;
  prop_block block;
  const vector3 at{INSIDE.x, house->position.y, INSIDE.z};
  navpoint* inside = navpoint_creation_block(&block, at, NAVPOINT_PATH, 0.5f)
                         ? navpoint_from_object(object_create(&world_main(), object_type_id("navpoint"), &block,
                                                              zone_from_position(&world_main(), at), house->handle))
                         : nullptr;
  prop_block_free(&block);
  if (!inside) return;
  navpoint_link(inside, door, false);
  inside->network_id = door->network_id;  // one network with the door: the route search stays within one
  g_inside = inside->handle;
}

void free_it() {
  g_freed_before = captives_freed();
  console_execute("player_free_trapped_npc trapped_civilian");
  g_demo.notes[NOTE_FREE_ANSWER] = std::strstr(thread_scratch_text(), "player_free_trapped_npc: done") != nullptr;
}

void observe(float) {
  int32_t* notes = g_demo.notes;
  ++g_frame;
  // The guard beside the player start takes no part.
  if (g_frame == 2) {
    npc* found = demo_guard();
    g_guard = found ? found->handle : OBJECT_HANDLE_NONE;
  }
  demo_guard_hold_fire(npc_from_handle(g_guard));
  lay_inside_navpoint();
  object* o = behaviour_console_object("trapped_civilian");
  npc* n = o ? npc_from_handle(o->handle) : nullptr;
  if (!n || !n->ai_info) return;
  notes[NOTE_FOUND] = 1;
  if (g_frame == FREE_FRAME) free_it();
  const bool cowering = human_anim_base_state_is(n, "cower stand");
  if (g_frame < FREE_FRAME) {
    if (!notes[NOTE_COWER_FRAME] && cowering && ai_npc_current_step_is(n, "custom: trapped"))
      notes[NOTE_COWER_FRAME] = static_cast<int32_t>(g_frame);
    notes[NOTE_INSIDE_FRAMES] += inside_house(n->position);
    notes[NOTE_TRAPPED_FRAMES] += notes[NOTE_COWER_FRAME] && ai_npc_current_step_is(n, "custom: trapped");
    return;
  }
  const bool leaving = ai_npc_current_step_is(n, "flee building") || ai_npc_current_step_is(n, "leave building");
  if (!notes[NOTE_LEAVE_FRAME] && leaving) notes[NOTE_LEAVE_FRAME] = static_cast<int32_t>(g_frame);
  if (!g_after_trapped && !ai_npc_current_step_is(n, "custom: trapped") && ai_npc_current_step(n)) {
    g_after_trapped = true;
    notes[NOTE_FIRST_STEP_FLEES] = leaving;
  }
  if (!notes[NOTE_RESCUED_FRAME] && ai_npc_current_step_is(n, "custom: rescued"))
    notes[NOTE_RESCUED_FRAME] = static_cast<int32_t>(g_frame);
  if (!notes[NOTE_OUT_FRAME] && !inside_house(n->position)) notes[NOTE_OUT_FRAME] = static_cast<int32_t>(g_frame);
  if (g_frame == FREE_FRAME + 60) notes[NOTE_COWERING_AFTER] = cowering;
  notes[NOTE_FREED] = captives_freed() - g_freed_before;
  notes[NOTE_KILLED] = captives_killed();
  notes[NOTE_DEAD] = n->is_dead();
  if (object* house = object_from_handle(HOUSE))
    notes[NOTE_AWAY_MM] = mm(vector3_distance_xz(n->position, house->position));
}

class trapped_civilian_game : public demo_game {
 protected:
  demo_result run_once() {
    g_frame = 0;
    g_guard = g_inside = OBJECT_HANDLE_NONE;
    g_after_trapped = false;
    frame_time_us_ = 33333;
    return run("demo_trapped.txt", FRAMES, observe);
  }
};

TEST_F(trapped_civilian_game, a_civilian_cowers_in_the_house_until_freed_then_leaves_it_by_its_door) {
  const demo_result a = run_once();
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  std::printf(
      "trapped: cowering at %d, inside %d of %d frames (trapped %d), freed %d (answer %d, killed %d), leaving at %d "
      "(first step %d), rescued at %d, out at %d, cowering after %d, %d mm from the house at the end, dead %d\n",
      n[NOTE_COWER_FRAME], n[NOTE_INSIDE_FRAMES], FREE_FRAME - 1, n[NOTE_TRAPPED_FRAMES], n[NOTE_FREED],
      n[NOTE_FREE_ANSWER], n[NOTE_KILLED], n[NOTE_LEAVE_FRAME], n[NOTE_FIRST_STEP_FLEES], n[NOTE_RESCUED_FRAME],
      n[NOTE_OUT_FRAME], n[NOTE_COWERING_AFTER], n[NOTE_AWAY_MM], n[NOTE_DEAD]);
  ASSERT_EQ(n[NOTE_FOUND], 1) << "the script placed no civilian";
  ASSERT_GT(n[NOTE_COWER_FRAME], 0) << "it never cowered under the trapped step";
  EXPECT_LT(n[NOTE_COWER_FRAME], 30) << "it cowers within a second of being trapped";
  EXPECT_EQ(n[NOTE_INSIDE_FRAMES], static_cast<int32_t>(FREE_FRAME) - 1) << "it stays in the house";
  EXPECT_EQ(n[NOTE_TRAPPED_FRAMES], static_cast<int32_t>(FREE_FRAME) - n[NOTE_COWER_FRAME]) << "cowering until freed";
  EXPECT_EQ(n[NOTE_FREE_ANSWER], 1);
  EXPECT_EQ(n[NOTE_FREED], 1) << "freed once, and thanked";
  EXPECT_EQ(n[NOTE_KILLED], 0);
  EXPECT_EQ(n[NOTE_DEAD], 0);
  EXPECT_EQ(n[NOTE_COWERING_AFTER], 0) << "it no longer cowers";
  ASSERT_GT(n[NOTE_LEAVE_FRAME], static_cast<int32_t>(FREE_FRAME)) << "it never planned its way out of the house";
  EXPECT_EQ(n[NOTE_FIRST_STEP_FLEES], 1) << "out of the house is its first step";
  ASSERT_GT(n[NOTE_OUT_FRAME], static_cast<int32_t>(FREE_FRAME)) << "it never left the house";
  EXPECT_GT(n[NOTE_RESCUED_FRAME], n[NOTE_LEAVE_FRAME]) << "out of the house first, then off";
  EXPECT_LT(n[NOTE_OUT_FRAME] - static_cast<int32_t>(FREE_FRAME), 150) << "out within 5 s";
  const demo_result b = run_once();
  for (int i : {NOTE_COWER_FRAME, NOTE_INSIDE_FRAMES, NOTE_FREED, NOTE_LEAVE_FRAME, NOTE_FIRST_STEP_FLEES,
                NOTE_RESCUED_FRAME, NOTE_OUT_FRAME})
    EXPECT_EQ(b.notes[i], n[i]) << i;
}

// Out of the door the civilian stands just off the foot mesh (within the distance that counts as
// on it, outside its cells): it walks on onto the mesh and runs off from there.
TEST_F(trapped_civilian_game, the_freed_civilian_runs_off_once_out_of_the_house) {
  const demo_result a = run_once();
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_GT(n[NOTE_OUT_FRAME], static_cast<int32_t>(FREE_FRAME)) << "it never left the house";
  EXPECT_GT(n[NOTE_AWAY_MM], 15000) << "it ran off";
  const demo_result b = run_once();
  EXPECT_EQ(b.notes[NOTE_AWAY_MM], n[NOTE_AWAY_MM]);
}

}  // namespace
}  // namespace trapped_civilian_game
