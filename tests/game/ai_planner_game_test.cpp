// Fifty non-player characters placed in the running demo, with a small knowledge base of an idle
// goal whose action runs until the level ends: every character gets an AI record and, eight a frame
// at most, a plan; at exit the record pool, the plan-step pool and both queues are back where they
// started.
#include <algorithm>

#include "ai/navigation/ai_queue.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "characters/anim_player.h"
#include "characters/npc.h"
#include "physics/character_proxy.h"
#include "tests/game/demo_game.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace ai_planner_game {
namespace {

constexpr uint32_t FRAMES = 120;
constexpr int PLACED = 50;
constexpr uint32_t PLACE_FRAME = 5;
enum note : int {
  NOTE_PLACED,
  NOTE_WITH_RECORD,
  NOTE_MOST_GRANTED,
  NOTE_PLANNED,
  NOTE_RECORDS_BEFORE,
  NOTE_RECORDS_AFTER,
  NOTE_STEPS_BEFORE,
  NOTE_STEPS_AFTER,
  NOTE_REPLAN_QUEUE_AFTER,
  NOTE_PATH_QUEUE_AFTER,
  NOTE_STEPS_IN_USE,
};

class idle_action : public ai_action {
 public:
  idle_action() : ai_action("idle", {}, ai_world_state_from_bit(WS_IDLE)) {}
  int base_cost(npc*, const ai_goal_context&) override { return 1; }
  int update(npc*) override { return AI_STATUS_RUNNING; }
};

class idle_goal : public ai_goal {
 public:
  idle_goal() : ai_goal("idle", ai_world_state_from_bit(WS_IDLE)) {}
  int evaluate(npc*, const ai_world_state&) override { return 0; }
};

struct stand_in {
  object_handle handle = OBJECT_HANDLE_NONE;
  anim_player player;
  character_controller body{};
};
stand_in g_placed[PLACED];
anim_rig g_rig;
uint32_t g_frame = 0;

void place_all() {
  matrix43 pose[ANIM_TEST_HUMAN_BONES];
  anim_test_human_rig(&g_rig, pose);
  const vector3 centre = world_main().stream_position;
  for (int i = 0; i < PLACED; ++i) {
    prop_block block;
    float xyz[3] = {centre.x + static_cast<float>(i % 10) * 2.0f, centre.y + 1.0f,
                    centre.z + static_cast<float>(i / 10) * 2.0f};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    prop_block_add_string("zvk_demo_guard", &block, pk_npc_type);
    auto* n =
        static_cast<npc*>(object_create(&world_main(), object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE));
    if (!n) continue;
    stand_in& s = g_placed[i];
    s.handle = n->handle;
    anim_player_bind(&s.player, &g_rig);
    n->anim = &s.player;
    n->controller = &s.body;
    // The stand-in rig never finishes drawing the table's weapon, and a pending weapon change keeps
    // the AI away: the characters stay empty-handed.
    n->next_inventory_entry = nullptr;
    g_demo.notes[NOTE_PLACED]++;
  }
}

void observe(float) {
  ++g_frame;
  if (g_frame == PLACE_FRAME) place_all();
  // The observer runs after the think pass: the grants of this frame are all made.
  g_demo.notes[NOTE_MOST_GRANTED] = std::max(g_demo.notes[NOTE_MOST_GRANTED], ai_replan_queue()->granted);
  int with_record = 0;
  int planned = 0;
  for (const stand_in& s : g_placed) {
    const npc* n = npc_from_handle(s.handle);
    if (!n || !n->ai_info) continue;
    ++with_record;
    planned += n->ai_info->planner.plan ? 1 : 0;
  }
  g_demo.notes[NOTE_WITH_RECORD] = std::max(g_demo.notes[NOTE_WITH_RECORD], with_record);
  g_demo.notes[NOTE_PLANNED] = std::max(g_demo.notes[NOTE_PLANNED], planned);
  g_demo.notes[NOTE_STEPS_IN_USE] =
      std::max(g_demo.notes[NOTE_STEPS_IN_USE], AI_PLAN_STEP_POOL_SIZE - ai_plan_steps_free());
}

void before() {
  static idle_action action;
  static idle_goal goal;
  g_demo.notes[NOTE_RECORDS_BEFORE] = npc_ai_infos_used();
  g_demo.notes[NOTE_STEPS_BEFORE] = ai_plan_steps_free();
}

void after() {
  g_demo.notes[NOTE_RECORDS_AFTER] = npc_ai_infos_used();
  g_demo.notes[NOTE_STEPS_AFTER] = ai_plan_steps_free();
  g_demo.notes[NOTE_REPLAN_QUEUE_AFTER] = ai_queue_size(ai_replan_queue());
  g_demo.notes[NOTE_PATH_QUEUE_AFTER] = ai_queue_size(ai_path_request_queue());
}

TEST_F(demo_game, fifty_characters_get_records_and_plans_eight_replans_a_frame_at_most) {
  before_run_ = before;
  after_run_ = after;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_PLACED], PLACED);
  EXPECT_GE(r.notes[NOTE_WITH_RECORD], PLACED);
  EXPECT_EQ(r.notes[NOTE_MOST_GRANTED], AI_REPLAN_BUDGET) << "the scheduler grants eight a frame, no more";
  EXPECT_GE(r.notes[NOTE_PLANNED], PLACED) << "every placed character adopted the idle plan";
  EXPECT_GE(r.notes[NOTE_STEPS_IN_USE], PLACED);
  EXPECT_EQ(r.notes[NOTE_RECORDS_AFTER], r.notes[NOTE_RECORDS_BEFORE]);
  EXPECT_EQ(r.notes[NOTE_STEPS_AFTER], r.notes[NOTE_STEPS_BEFORE]);
  EXPECT_EQ(r.notes[NOTE_STEPS_AFTER], AI_PLAN_STEP_POOL_SIZE);
  EXPECT_EQ(r.notes[NOTE_REPLAN_QUEUE_AFTER], 0);
  EXPECT_EQ(r.notes[NOTE_PATH_QUEUE_AFTER], 0);
}

}  // namespace
}  // namespace ai_planner_game
