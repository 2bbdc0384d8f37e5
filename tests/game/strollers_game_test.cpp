// Strollers in the running demo ("-script demo_strollers.txt", 30 frames a second, no ambient
// population): four civilians placed on the pedestrians' ring west of the house stroll as ambient
// pedestrians for 120 s while the player stands among them. Each walks 20 to 30 s and pauses 7 to
// 10 s in turn, at least one greets another or the player, and the fourth, sent to the "lean on
// wall" node beside the house, goes to it, enters, uses it for its use time and leaves it. Two runs
// give the same trace.
#include <cstdio>

#include "ai/goals/goal_console.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "base/hash.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"

namespace strollers_game {
namespace {

constexpr uint32_t FRAMES = 3600;  // 120 s
constexpr int FPS = 30;
constexpr int PLANNER_SLACK_S = 2;
constexpr int NODE_MIN_USE_S = 5;  // the "lean on wall" node's shortest use
constexpr int STROLLERS = 4;
const char* const NAMES[STROLLERS] = {"stroller_1", "stroller_2", "stroller_3", "stroller_4"};

// Per stroller: complete walk and pause phases of the stroll cycle, in frames.
enum stroller_note : int {
  SN_WALKS,
  SN_WALK_MIN,
  SN_WALK_MAX,
  SN_PAUSES,
  SN_PAUSE_MIN,
  SN_PAUSE_MAX,
  SN_COUNT,
};
enum note : int {
  NOTE_FOUND = STROLLERS * SN_COUNT,  // strollers found with an AI, as a bit mask
  NOTE_GREETS,                        // greetings begun (another NPC or the player)
  NOTE_GREET_ANSWERS,                 // greetings begun by an NPC another had greeted (traced only: on
                                      // the walkways the strollers may part before an answer)
  NOTE_NODE_GOTO,                     // the fourth's first frames on each node step
  NOTE_NODE_ENTER,
  NOTE_NODE_DO,
  NOTE_NODE_EXIT,
  NOTE_NODE_ATTACHED,  // frames the fourth was attached to the node
  NOTE_TRACE,          // a hash of the strollers' positions and first steps, every frame
  NOTE_END,
};
static_assert(NOTE_END <= DEMO_NOTES);

struct stroller_track {
  int phase_start = 0;   // the frame the current phase began (0: not yet seen)
  int paused = -1;       // the phase: 1 pausing, 0 walking, -1 not yet known
  int greeting = 0;      // frames of a pause spent greeting after its stroll timer ran out
  bool at_node = false;  // the phase held a node use (its length is the node's, not the stroll's)
  const ai_action* last_step = nullptr;
};
stroller_track g_track[STROLLERS];
int g_frame = 0;

const ai_action* row(const char* class_name) {
  const int k = ai_action_row_find(class_name);
  return k >= 0 ? ai_actions().actions[k] : nullptr;
}

void phase_ended(int32_t* notes, int i, bool was_paused, int frames) {
  int32_t* s = notes + i * SN_COUNT;
  const int count = was_paused ? SN_PAUSES : SN_WALKS;
  const int lo = was_paused ? SN_PAUSE_MIN : SN_WALK_MIN;
  const int hi = was_paused ? SN_PAUSE_MAX : SN_WALK_MAX;
  if (s[count] == 0 || frames < s[lo]) s[lo] = frames;
  if (frames > s[hi]) s[hi] = frames;
  ++s[count];
}

void observe_stroller(int32_t* n, int i) {
  npc* c = ai_npc_find_by_name(NAMES[i]);
  if (!c || !c->ai_info) return;
  n[NOTE_FOUND] |= 1 << i;
  stroller_track& t = g_track[i];
  // The stroll cycle's phase: *paused* flips when the walk or the pause begins.
  const int paused = c->ai_info->behaviour.flag ? 1 : 0;
  if (t.paused >= 0 && paused != t.paused) {
    if (t.phase_start > 0 && !t.at_node)
      phase_ended(n, i, t.paused == 1, g_frame - t.phase_start - (t.paused == 1 ? t.greeting : 0));
    t.phase_start = g_frame;
    t.greeting = 0;
    t.at_node = false;
  }
  if (c->current_action_node != -1) t.at_node = true;
  if (t.paused < 0) t.phase_start = 0;  // the first phase is partial: not counted
  t.paused = paused;
  const ai_action* step = ai_plan_action_at(&c->ai_info->planner, 0);
  // A greeting planned as the pause ends keeps the pause's flag until the walk begins; one in the
  // middle of the pause takes up part of it, as the stroll timer runs on through it.
  const bool greeting = step == row("greet_npc_action") || step == row("greet_player_action");
  if (greeting && timestamp_elapsed(c->ai_info->behaviour.timers[1])) ++t.greeting;
  if (step != t.last_step) {
    if (greeting) {
      ++n[NOTE_GREETS];
      if (c->ai_info->pedestrian.greet_partner != OBJECT_HANDLE_NONE) ++n[NOTE_GREET_ANSWERS];
    }
    if (i == 3) {
      const struct {
        const char* name;
        int note;
      } nodes[] = {{"goto_action_node_action", NOTE_NODE_GOTO},
                   {"enter_action_node_action", NOTE_NODE_ENTER},
                   {"do_action_node_action", NOTE_NODE_DO},
                   {"exit_action_node_action", NOTE_NODE_EXIT}};
      for (const auto& k : nodes)
        if (step == row(k.name) && !n[k.note]) n[k.note] = g_frame;
    }
    t.last_step = step;
  }
  if (i == 3 && c->current_action_node != -1) ++n[NOTE_NODE_ATTACHED];
  const int32_t words[4] = {static_cast<int32_t>(c->position.x * 100.0f), static_cast<int32_t>(c->position.z * 100.0f),
                            step && step->display_name ? static_cast<int32_t>(name_crc(step->display_name)) : 0,
                            paused};
  n[NOTE_TRACE] = static_cast<int32_t>(crc_buffer(words, sizeof words, static_cast<uint32_t>(n[NOTE_TRACE])));
}

void observe(float) {
  int32_t* n = g_demo.notes;
  ++g_frame;
  demo_guards_at_peace();
  for (int i = 0; i < STROLLERS; ++i) observe_stroller(n, i);
}

class strollers_game : public demo_game {};

TEST_F(strollers_game, four_strollers_walk_pause_greet_and_one_uses_the_node_beside_the_house) {
  frame_time_us_ = 33333;
  demo_result runs[2];
  for (demo_result& r : runs) {
    g_frame = 0;
    for (stroller_track& t : g_track) t = stroller_track{};
    r = run("demo_strollers.txt", FRAMES, observe);
    ASSERT_EQ(r.exit_code, 0);
  }
  const int32_t* n = runs[0].notes;
  ASSERT_EQ(n[NOTE_FOUND], 0xf) << "the four strollers were placed";
  // The stretches the stroll timer measures (20..30 s walking, 7..10 s pausing), less the time spent
  // greeting past a pause's end; the pause ends only when the planner replaces it, which takes up to
  // 2 s more. The fourth's stretch that holds its node use lasts as long as the use and is not
  // counted.
  for (int i = 0; i < STROLLERS; ++i) {
    const int32_t* s = n + i * SN_COUNT;
    EXPECT_GE(s[SN_WALKS], 1) << NAMES[i] << " walked a whole stretch";
    EXPECT_GE(s[SN_PAUSES], 1) << NAMES[i] << " paused a whole stretch";
    EXPECT_GE(s[SN_WALK_MIN], 20 * FPS) << NAMES[i];
    EXPECT_LE(s[SN_WALK_MAX], (30 + PLANNER_SLACK_S) * FPS) << NAMES[i];
    EXPECT_GE(s[SN_PAUSE_MIN], 7 * FPS) << NAMES[i];
    EXPECT_LE(s[SN_PAUSE_MAX], (10 + PLANNER_SLACK_S) * FPS) << NAMES[i];
  }
  EXPECT_GE(n[NOTE_GREETS], 1) << "somebody greeted another or the player";
  ASSERT_GT(n[NOTE_NODE_GOTO], 0) << "the fourth went to the node";
  EXPECT_GT(n[NOTE_NODE_ENTER], n[NOTE_NODE_GOTO]);
  EXPECT_GT(n[NOTE_NODE_DO], n[NOTE_NODE_ENTER]);
  EXPECT_GT(n[NOTE_NODE_EXIT], n[NOTE_NODE_DO]) << "and left it";
  EXPECT_GE(n[NOTE_NODE_ATTACHED], NODE_MIN_USE_S * FPS) << "attached to the node for its use time";
  std::printf("strollers: node goto %d enter %d do %d exit %d, attached %d frames, greetings %d\n", n[NOTE_NODE_GOTO],
              n[NOTE_NODE_ENTER], n[NOTE_NODE_DO], n[NOTE_NODE_EXIT], n[NOTE_NODE_ATTACHED], n[NOTE_GREETS]);
  for (int i = 0; i < NOTE_END; ++i) EXPECT_EQ(runs[1].notes[i], n[i]) << "note " << i;
}

}  // namespace
}  // namespace strollers_game
