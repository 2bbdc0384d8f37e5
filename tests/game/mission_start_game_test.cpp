// The demo mission started as a player starts it: with the characters leaving him be
// ("demo_drive_peace.txt"), he walks from the start to the mission start node and presses the use
// key. The mission runs from that frame's scripts on, the modal activities are blocked and the
// node's action node is held; a checkpoint saved during the mission reloads into it, and the
// console's "mission_end success" ends it with its row completed.
#include <cmath>

#include "activities/activity_manager.h"
#include "activities/activity_table.h"
#include "activities/activity_types.h"
#include "app/input_script.h"
#include "app/mission_flow.h"
#include "app/missions.h"
#include "base/console.h"
#include "characters/player.h"
#include "script/mission_flow.h"
#include "tests/game/demo_game.h"
#include "world/level/level_start.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/start_nodes.h"

namespace {

constexpr int64_t FRAME_US = 33333;
constexpr object_handle MISSION_START = 0x880000b4;  // the demo zone file's start node of "demo_mission"
constexpr const char* MISSION = "demo_mission";
// The walk: back and right together 4 s, then right 1.3 s, to within reach of the node; the use
// key a moment later.
constexpr char WALK[] =
    "30 key Z down\n30 key S down\n30 key D down\n150 key S up\n190 key D up\n200 key E down\n204 key E up\n";
constexpr uint32_t USE_FRAME = 200, CHECKPOINT_FRAME = 260, LOOK_FRAME = 330, END_FRAME = 360, FRAMES = 370;
constexpr float NODE_REACH = 3.0f;  // the use key offers a start node's mission within 3 m

constexpr int NOTE_NODE_DISTANCE_CM = 0, NOTE_RUNNING_FRAME = 1, NOTE_STARTED = 2, NOTE_MODAL_BLOCKED = 3,
              NOTE_ACTION_NODE_HELD = 4, NOTE_RELOADED_RUNNING = 5, NOTE_RELOADED_STARTED = 6, NOTE_ENDED = 7,
              NOTE_COMPLETED = 8, NOTE_HAS_ACTION_NODE = 9, NOTE_RELEASED = 10;

uint32_t g_frame = 0;

// The start node's first action node, null when none hangs from it.
action_node* held_action_node() {
  object* node = object_from_handle(MISSION_START);
  for (object* c = node ? node->first_child : nullptr; c; c = c->next_sibling) {
    if (action_node* a = action_node_from_object(c)) return a;
    if (c->next_sibling == node->first_child) break;
  }
  return nullptr;
}

// A modal activity type with the mission's block in its mask.
bool modal_blocked() {
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    const activity_base* a = activity_table_entry(type);
    if (a && activity_type_is_modal(type) && (a->s.block_mask & (1u << ACTIVITY_BLOCK_MISSION))) return true;
  }
  return false;
}

bool demo_mission_running() {
  const mission_record* row = mission_current();
  return row && std::strcmp(row->name, MISSION) == 0;
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const uint32_t frame = g_frame++;
  const player* p = local_player_get();
  if (frame == USE_FRAME && p) {
    const object* node = object_from_handle(MISSION_START);
    n[NOTE_NODE_DISTANCE_CM] = node ? static_cast<int32_t>(std::lround(
                                          100.0f * std::sqrt(vector3_distance_squared(node->position, p->position))))
                                    : -1;
  }
  if (n[NOTE_RUNNING_FRAME] == 0 && demo_mission_running()) {
    n[NOTE_RUNNING_FRAME] = static_cast<int32_t>(frame);
    n[NOTE_STARTED] = mission_current_is_started();
    n[NOTE_MODAL_BLOCKED] = modal_blocked();
  }
  // The start nodes' own step holds their dependents from the next frame on.
  if (frame == USE_FRAME + 10) {
    const action_node* a = held_action_node();
    n[NOTE_HAS_ACTION_NODE] = a != nullptr;
    n[NOTE_ACTION_NODE_HELD] = a && (a->disabled & (1u << MISSION_START_HOLD_REASON));
  }
  if (frame == CHECKPOINT_FRAME) console_execute("checkpoint");
  if (frame == LOOK_FRAME) {
    n[NOTE_RELEASED] = level_state().objects_at_release >= 0;
    n[NOTE_RELOADED_RUNNING] = demo_mission_running();
    n[NOTE_RELOADED_STARTED] = mission_current_is_started();
  }
  if (frame == END_FRAME) {
    console_execute("mission_end success");
    n[NOTE_ENDED] = mission_flow.running_mission == -1;
    n[NOTE_COMPLETED] = mission_is_completed(mission_index_from_name(MISSION));
  }
}

class mission_start_game : public demo_game {};

TEST_F(mission_start_game, the_player_starts_the_demo_mission_at_its_node_and_it_survives_a_checkpoint) {
  frame_time_us_ = FRAME_US;
  guard_beside_start_ = false;
  static input_script walk;
  ASSERT_TRUE(input_script_parse(WALK, sizeof WALK - 1, &walk));
  armed_input_ = &walk;
  g_frame = 0;
  const demo_result r = run("demo_drive_peace.txt", FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[NOTE_NODE_DISTANCE_CM], 0);
  ASSERT_LT(n[NOTE_NODE_DISTANCE_CM], static_cast<int32_t>(NODE_REACH * 100.0f)) << "the walk ends by the node";
  ASSERT_GT(n[NOTE_RUNNING_FRAME], 0) << "the use key starts the mission";
  EXPECT_LE(n[NOTE_RUNNING_FRAME], static_cast<int32_t>(USE_FRAME) + 2) << "at once, its briefing standing in";
  EXPECT_EQ(n[NOTE_STARTED], 1) << "past its start by the next scripts' pass";
  EXPECT_EQ(n[NOTE_MODAL_BLOCKED], 1) << "the modal activities are blocked";
  ASSERT_EQ(n[NOTE_HAS_ACTION_NODE], 1) << "an action node hangs from the start node";
  EXPECT_EQ(n[NOTE_ACTION_NODE_HELD], 1) << "and is held while the mission runs";
  EXPECT_EQ(n[NOTE_RELEASED], 1) << "the checkpoint reloaded the level";
  EXPECT_EQ(n[NOTE_RELOADED_RUNNING], 1) << "into the running mission";
  EXPECT_EQ(n[NOTE_RELOADED_STARTED], 1);
  EXPECT_EQ(n[NOTE_ENDED], 1) << "the console's mission_end ends it";
  EXPECT_EQ(n[NOTE_COMPLETED], 1) << "with its row completed";
}

}  // namespace
