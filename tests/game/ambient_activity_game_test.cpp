// The ambient spawner in the running demo with the content's spawn table: its first attempt after
// the hold that follows the level start puts an activity of the demo's hills into Load at the child
// raid node (the start node nearest the player hands the offer to its child before the campaign is
// won), "zvk: activities:" counts the offer, and two runs go the same way.
#include <cstdio>

#include "activities/activity_manager.h"
#include "activities/activity_spawning.h"
#include "tests/game/demo_game.h"
#include "world/districts.h"

namespace {

constexpr uint32_t FRAMES = 4200;  // past the 90 to 120 s hold that follows the level start
constexpr object_handle RAID_START_NODE = 0x880000b6;
constexpr object_handle RAID_CHILD_NODE = 0x880000b7;

enum note : int {
  NOTE_LOAD_FRAME,  // the frame the raid was placed (Load, and Ready in the same frame)
  NOTE_TYPE,        // the activity's type
  NOTE_NODE,        // its node then
  NOTE_IN_HILLS,    // its district was the demo's hills
  NOTE_OFFERED,     // the spawner's count of offers at the end
  NOTE_FRAME,
};
static_assert(NOTE_FRAME < DEMO_NOTES);

// The first activity the spawner offered, as it stands at the frame of the offer.
const activity_base* offered_activity() {
  for (int type = 0; type < ACTIVITY_TYPE_COUNT; ++type)
    if (activity_totals_get().offered[type] > 0) return activity_get(type);
  return nullptr;
}

void observe(float) {
  const int32_t frame = ++g_demo.notes[NOTE_FRAME];
  const activity_base* a = offered_activity();
  // A raid holds nothing to wait for: it passes from Load to Ready in the frame it was placed.
  const bool placed = a && (a->s.state == ACTIVITY_STATE_LOAD || a->s.state == ACTIVITY_STATE_READY);
  if (placed && g_demo.notes[NOTE_LOAD_FRAME] == 0) {
    g_demo.notes[NOTE_LOAD_FRAME] = frame;
    g_demo.notes[NOTE_TYPE] = a->s.type;
    g_demo.notes[NOTE_NODE] = static_cast<int32_t>(a->s.node);
    g_demo.notes[NOTE_IN_HILLS] = a->s.district == district_from_name("demo_hills");
  }
  int offered = 0;
  for (int type = 0; type < ACTIVITY_TYPE_COUNT; ++type) offered += activity_totals_get().offered[type];
  g_demo.notes[NOTE_OFFERED] = offered;
}

class ambient_activity_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = 33333; }
};

TEST_F(ambient_activity_game, the_spawner_puts_the_raid_into_load_at_its_node_nearest_the_player) {
  const demo_result first = run(nullptr, FRAMES, observe);
  ASSERT_EQ(first.exit_code, 0);
  const int32_t* n = first.notes;
  ASSERT_GT(n[NOTE_LOAD_FRAME], 0) << "an activity was offered";
  std::printf("offered type %d at frame %d\n", n[NOTE_TYPE], n[NOTE_LOAD_FRAME]);
  EXPECT_EQ(static_cast<object_handle>(n[NOTE_NODE]), RAID_CHILD_NODE) << "not the start node " << RAID_START_NODE;
  EXPECT_EQ(n[NOTE_IN_HILLS], 1);
  EXPECT_EQ(n[NOTE_OFFERED], 1);
  const demo_result second = run(nullptr, FRAMES, observe);
  ASSERT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.notes[NOTE_LOAD_FRAME], n[NOTE_LOAD_FRAME]) << "two runs offer it at the same frame";
  EXPECT_EQ(second.notes[NOTE_NODE], n[NOTE_NODE]);
  EXPECT_EQ(second.notes[NOTE_TYPE], n[NOTE_TYPE]);
}

}  // namespace
