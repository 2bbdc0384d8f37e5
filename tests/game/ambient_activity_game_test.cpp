// The ambient spawner in the running demo: with a district list that offers the defensive raid in
// the district of the demo's raid nodes, the spawner's first attempt after its hold at the level
// start puts the raid into Load at the child raid node (the start node nearest the player hands
// the offer to its child before the campaign is won), the district is the demo's hills, and two
// runs go the same way.
#include "activities/activity_manager.h"
#include "activities/activity_records.h"
#include "activities/activity_spawning.h"
#include "tests/game/demo_game.h"
#include "world/districts.h"

namespace {

constexpr uint32_t FRAMES = 4200;  // past the 90 to 120 s hold that follows the level start
constexpr object_handle RAID_START_NODE = 0x880000b6;
constexpr object_handle RAID_CHILD_NODE = 0x880000b7;

enum note : int {
  NOTE_LOAD_FRAME,  // the frame the raid was placed (Load, and Ready in the same frame)
  NOTE_NODE,        // its node then
  NOTE_IN_HILLS,    // its district was the demo's hills
  NOTE_OFFERED,     // the spawner's count of offers at the end
  NOTE_FRAME,
};
static_assert(NOTE_FRAME < DEMO_NOTES);

district_activity_list g_hills_list;
const district_activity_list* hills_list(uint32_t district) {
  return district == g_hills_list.district ? &g_hills_list : nullptr;
}

void observe(float) {
  const int32_t frame = ++g_demo.notes[NOTE_FRAME];
  if (frame == 1) {
    g_hills_list = district_activity_list{};
    g_hills_list.district = district_from_name("demo_hills");
    g_hills_list.entries[g_hills_list.count++] = {ACTIVITY_RAID_DEFEND, 1.0f, 0};
    activity_spawn_sources_get().district_list = hills_list;
  }
  const activity_base* raid = activity_get(ACTIVITY_RAID_DEFEND);
  // The raid holds nothing to wait for: it passes from Load to Ready in the frame it was placed.
  const bool placed = raid && activity_totals_get().offered[ACTIVITY_RAID_DEFEND] > 0 &&
                      (raid->s.state == ACTIVITY_STATE_LOAD || raid->s.state == ACTIVITY_STATE_READY);
  if (placed && g_demo.notes[NOTE_LOAD_FRAME] == 0) {
    g_demo.notes[NOTE_LOAD_FRAME] = frame;
    g_demo.notes[NOTE_NODE] = static_cast<int32_t>(raid->s.node);
    g_demo.notes[NOTE_IN_HILLS] = raid->s.district == district_from_name("demo_hills");
  }
  g_demo.notes[NOTE_OFFERED] = activity_totals_get().offered[ACTIVITY_RAID_DEFEND];
}

class ambient_activity_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = 33333; }
};

TEST_F(ambient_activity_game, the_spawner_puts_the_raid_into_load_at_its_node_nearest_the_player) {
  const demo_result first = run(nullptr, FRAMES, observe);
  ASSERT_EQ(first.exit_code, 0);
  const int32_t* n = first.notes;
  ASSERT_GT(n[NOTE_LOAD_FRAME], 0) << "the raid was offered";
  EXPECT_EQ(static_cast<object_handle>(n[NOTE_NODE]), RAID_CHILD_NODE) << "not the start node " << RAID_START_NODE;
  EXPECT_EQ(n[NOTE_IN_HILLS], 1);
  EXPECT_EQ(n[NOTE_OFFERED], 1);
  const demo_result second = run(nullptr, FRAMES, observe);
  ASSERT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.notes[NOTE_LOAD_FRAME], n[NOTE_LOAD_FRAME]) << "two runs offer it at the same frame";
  EXPECT_EQ(second.notes[NOTE_NODE], n[NOTE_NODE]);
}

}  // namespace
