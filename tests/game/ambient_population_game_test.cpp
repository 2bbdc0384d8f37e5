// The ambient population in the demo: the hills' spawn info record is current at the player start,
// the walking distances hold the ring of pedestrian navpoints west of the house with distances that
// grow along it, and the console puts a bottle into the demo guard's right hand and lets it go, the
// planner's facts of the guard saying he holds it only while he does.
#include <cmath>

#include "ai/planner/world_state.h"
#include "ai/population/ambient_props.h"
#include "ai/population/ambient_spawn_info.h"
#include "ai/population/navpoint_regions.h"
#include "base/console.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/level_objects/navpoint.h"
#include "world/world.h"

namespace {

// The frames must stay in this order: the hand is checked 3 frames after the give and the world 3
// frames after the drop, and FRAMES runs past the last check so that every note is written before
// the run ends.
constexpr uint32_t FRAMES = 40, LOOK_FRAME = 10, GIVE_FRAME = 15, HAND_FRAME = 18, DROP_FRAME = 22, AFTER_FRAME = 25;
constexpr int NOTE_FRAME = 0, NOTE_CURRENT = 1, NOTE_RING_IN_TABLE = 2, NOTE_RING_POINTS = 3, NOTE_ROOT_ZERO = 4,
              NOTE_GROWS = 5, NOTE_GIVEN = 6, NOTE_IN_HAND = 7, NOTE_HAND_MM = 8, NOTE_DROPPED = 9,
              NOTE_KEPT_IN_WORLD = 10, NOTE_CARRIES_NONE = 11, NOTE_FACT_HELD = 12, NOTE_FACT_AFTER = 13;
// Set at GIVE_FRAME and looked up again at HAND_FRAME and AFTER_FRAME. It is a handle, not a
// pointer, because the bottle may be gone by then, and after the drop the guard no longer leads to
// it.
object_handle g_prop = OBJECT_HANDLE_NONE;

// Every kind-2 navpoint within 200 m of the player is in the table; each one's distance is its
// nearest listed neighbour's plus the step between them, or 0 at the root.
void look_at_walk_distances() {
  world& w = world_main();
  const object* player = object_from_handle(local_player_handle());
  const world_object_list& list = w.type_lists[NAVPOINT_TYPE];
  int points = 0, in_table = 0, grows = 0;
  // Without a player the loop does not run and the counts stay 0, which the test's minimum of 4
  // points turns into a failure.
  for (int i = 0; player && i < list.count; ++i) {
    const navpoint* n = navpoint_from_object(w.objects[list.items[i]]);
    if (!n || n->navpoint_type != NAVPOINT_PEDESTRIAN || vector3_distance(n->position, player->position) > 200.0f)
      continue;
    ++points;
    const float d = navpoint_walk_distance(n->handle);
    // A point can lie within 200 m in a straight line and yet be farther on foot, or have no
    // distance. Either way it counts in points but not in in_table, and the test wants the two
    // equal.
    if (d > 200.0f) continue;
    ++in_table;
    // The root's 0 comes from no neighbour, so the sum below would not fit it. It is counted in
    // grows here so that grows can still reach in_table.
    if (n->handle == walk_distance_root()) {
      g_demo.notes[NOTE_ROOT_ZERO] = d == 0.0f;
      ++grows;
      continue;
    }
    // A point without links keeps best infinite and so fails the comparison.
    float best = INFINITY;
    for (int l = 0; l < n->link_count; ++l)
      best = std::fmin(
          best, navpoint_walk_distance(n->links[l]->handle) + vector3_distance(n->links[l]->position, n->position));
    // With neighbours at 12 m and 20 m, each a step of 8 m away, best is min(20, 28) = 20, so d
    // must be 20 to within a centimetre.
    grows += d > 0.0f && std::fabs(best - d) < 0.01f;
  }
  g_demo.notes[NOTE_RING_POINTS] = points;
  g_demo.notes[NOTE_RING_IN_TABLE] = in_table;
  g_demo.notes[NOTE_GROWS] = grows;
}

void observe(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  demo_guards_at_peace();
  npc* guard = demo_guard();
  if (frame == LOOK_FRAME) {
    const ambient_spawn_info* hills = ambient_spawn_info_find("demo_hills_streets");
    // -1 marks a record that is not found or not current, so it cannot be mistaken for a target.
    g_demo.notes[NOTE_CURRENT] = hills && ambient_spawn_info_current() == hills ? ambient_ped_target(hills) : -1;
    look_at_walk_distances();
  }
  if (frame == GIVE_FRAME) {
    g_demo.notes[NOTE_GIVEN] = console_execute("ambient_prop_give zvk_demo_guard amb_bottle");
    const object* held = guard ? human_get_ambient_prop_item(guard) : nullptr;
    g_prop = held ? held->handle : OBJECT_HANDLE_NONE;
  }
  if (frame == HAND_FRAME && guard) {
    object* prop = object_from_handle(g_prop);
    const amb_prop_info* kind = ambient_prop_find("amb_bottle");
    const int hand = guard->find_tag("r-hand");
    // A missing tag gives a negative index, so hand is tested here before the transform below uses
    // it.
    g_demo.notes[NOTE_IN_HAND] = prop && kind && hand >= 0 && prop->parent_handle == guard->handle;
    g_demo.notes[NOTE_FACT_HELD] = ai_npc_facts_gather(guard).holds_ambient_prop;
    // The note being set also means that prop and kind are not null and hand is valid, which the
    // block relies on.
    if (g_demo.notes[NOTE_IN_HAND]) {
      vector3 bone, grip;
      matrix33 m;
      guard->get_tag_transform(hand, &bone, &m, nullptr, nullptr);
      const int tag = prop->find_tag(kind->obj_attach_point);
      // The prop's own position stands in for the grip when its model lacks the attach tag.
      grip = prop->position;
      if (tag >= 0) prop->get_tag_transform(tag, &grip, &m, nullptr, nullptr);
      // Rounded to whole millimetres, since notes are integers: a gap of 0.0123 m is noted as 12.
      g_demo.notes[NOTE_HAND_MM] = static_cast<int32_t>(std::lround(vector3_distance(bone, grip) * 1000.0f));
    }
  }
  if (frame == DROP_FRAME) g_demo.notes[NOTE_DROPPED] = console_execute("ambient_prop_drop zvk_demo_guard");
  if (frame == AFTER_FRAME && guard) {
    const object* prop = object_from_handle(g_prop);
    g_demo.notes[NOTE_KEPT_IN_WORLD] = prop && prop->parent_handle == OBJECT_HANDLE_NONE && !prop->is_being_destroyed();
    g_demo.notes[NOTE_CARRIES_NONE] = human_ambient_prop(guard) == nullptr;
    g_demo.notes[NOTE_FACT_AFTER] = ai_npc_facts_gather(guard).holds_ambient_prop;
  }
}

class ambient_population_demo : public demo_game {};

TEST_F(ambient_population_demo, the_district_record_the_walking_distances_and_a_prop_given_and_dropped) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const auto* n = r.notes;
  EXPECT_EQ(n[NOTE_CURRENT], 20) << "the hills' record is current, Medium by day at green";
  EXPECT_GE(n[NOTE_RING_POINTS], 4);
  EXPECT_EQ(n[NOTE_RING_IN_TABLE], n[NOTE_RING_POINTS]) << "every pedestrian navpoint near the start has a distance";
  EXPECT_EQ(n[NOTE_ROOT_ZERO], 1);
  EXPECT_EQ(n[NOTE_GROWS], n[NOTE_RING_IN_TABLE]) << "each distance is its neighbour's plus the step";
  EXPECT_EQ(n[NOTE_GIVEN], 1);
  EXPECT_EQ(n[NOTE_IN_HAND], 1) << "the bottle hangs from the guard";
  EXPECT_LT(n[NOTE_HAND_MM], 20) << "its grip sits on the right hand's bone";
  EXPECT_EQ(n[NOTE_DROPPED], 1);
  EXPECT_EQ(n[NOTE_KEPT_IN_WORLD], 1) << "a bottle that is not deleted on exit stays in the world";
  EXPECT_EQ(n[NOTE_CARRIES_NONE], 1);
  EXPECT_EQ(n[NOTE_FACT_HELD], 1) << "the planner's facts see the bottle in his hand";
  EXPECT_EQ(n[NOTE_FACT_AFTER], 0) << "and no prop once it is dropped";
}

}  // namespace
