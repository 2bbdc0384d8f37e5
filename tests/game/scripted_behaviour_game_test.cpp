// Scripted behaviour in the running demo at 30 frames a second. The console's "npc_despawn" on the
// demo guard, standing in view 30 m from the player: it walks away from the player and stays while
// it is seen (it needs more than 50 m then); once the player's view turns away it fades and its
// object is destroyed. "play_animation" on the guard plays the demo humanoid's action under the
// scripted tag, turned to the player, and hands the guard back to its own goals. Two runs of each
// mark the same frames.
#include <cmath>
#include <cstdio>

#include "ai/behaviours/custom_behaviour.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "base/console.h"
#include "characters/anim/anim_names.h"
#include "characters/human_anim.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"

namespace {

constexpr int64_t FRAME_US = 33333;
constexpr int FIND_FRAME = 20;
constexpr float START_DISTANCE = 30.0f;
constexpr int WALK_FRAMES = 180;  // 6 s in view
constexpr int FADE_FRAMES = 150;  // 5 s after the view turns away
constexpr int LOOK_AWAY_FRAME = FIND_FRAME + 2 + WALK_FRAMES;
constexpr uint32_t DESPAWN_RUN_FRAMES = LOOK_AWAY_FRAME + FADE_FRAMES;
constexpr int ANIMATION_FRAMES = 240;
constexpr uint32_t ANIMATION_RUN_FRAMES = FIND_FRAME + ANIMATION_FRAMES;

enum note : int {
  NOTE_FRAME,
  NOTE_GUARD,          // 1 once the guard was found and placed
  NOTE_COMMAND,        // 1 when the console took the command
  NOTE_NEAREST_MM,     // the guard's least distance from the player while seen
  NOTE_SEEN_MM,        // its distance when the view turns away
  NOTE_SEEN_ALIVE,     // 1 when it still stood (no removal) when the view turned away
  NOTE_REMOVAL_FRAME,  // the frame its removal started
  NOTE_GONE_FRAME,     // the first frame its handle no longer resolved
  NOTE_OFF_SCREEN,     // 1 when it was off screen as its removal started
  NOTE_PLAY_FRAME,     // the first frame an action plays under the scripted tag
  NOTE_PLAY_FACING,    // 1 when it faced the player within 30 degrees as the action began
  NOTE_CLEARED_FRAME,  // the frame its assignment was back to none after the play
  NOTE_TAG_AFTER,      // 1 when the scripted tag still played at the end
  NOTE_GOAL_AFTER,     // 1 when its goal at the end was still the custom animation
  NOTE_END,
};
static_assert(NOTE_END <= DEMO_NOTES);

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

object_handle g_guard = OBJECT_HANDLE_NONE;

void run_console(const char* format, object_handle handle, const char* rest) {
  char line[160];
  std::snprintf(line, sizeof line, format, static_cast<unsigned>(handle), rest);
  g_demo.notes[NOTE_COMMAND] = console_execute(line) ? 1 : 0;
}

// Places the player 30 m from the guard on the side it stood, looking at the guard.
bool place_player_before_guard() {
  npc* guard = demo_guard();
  player* p = local_player_get();
  if (!guard || !p) return false;
  demo_guards_at_peace();
  g_guard = guard->handle;
  vector3 from = p->position - guard->position;
  from.y = 0.0f;
  from = vector3_length(from) > 0.1f ? vector3_normalized(from) : vector3{0.0f, 0.0f, 1.0f};
  const vector3 at = guard->position + from * START_DISTANCE;
  char line[160];
  std::snprintf(line, sizeof line, "teleport_player %.2f %.2f %.2f", at.x, guard->position.y + 0.1f, at.z);
  console_execute(line);
  std::snprintf(line, sizeof line, "camera_look_at %.2f %.2f %.2f", guard->position.x, guard->position.y + 1.0f,
                guard->position.z);
  console_execute(line);
  g_demo.notes[NOTE_GUARD] = 1;
  return true;
}

void observe_despawn(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  if (frame == 1) demo_guards_at_peace();  // the scene is not about a fight with the player
  if (frame == FIND_FRAME && !place_player_before_guard()) return;
  if (!n[NOTE_GUARD] || frame <= FIND_FRAME) return;
  npc* guard = npc_from_handle(g_guard);
  const player* p = local_player_get();
  if (!p) return;
  if (!guard) {
    if (!n[NOTE_GONE_FRAME]) n[NOTE_GONE_FRAME] = frame;
    return;
  }
  demo_guard_hold_fire(guard);
  if (frame == FIND_FRAME + 2) run_console("npc_despawn %u%s", g_guard, "");
  const float distance = std::sqrt(vector3_distance_squared_xz(guard->position, p->position));
  const bool removing = (guard->npc_flags[2] & NPC_F2_REMOVAL_STARTED) != 0;
  if (removing && !n[NOTE_REMOVAL_FRAME]) {
    n[NOTE_REMOVAL_FRAME] = frame;
    n[NOTE_OFF_SCREEN] = guard->is_off_screen() ? 1 : 0;
  }
  if (frame < LOOK_AWAY_FRAME && (!n[NOTE_NEAREST_MM] || mm(distance) < n[NOTE_NEAREST_MM]))
    n[NOTE_NEAREST_MM] = mm(distance);
  if (frame == LOOK_AWAY_FRAME) {
    n[NOTE_SEEN_MM] = mm(distance);
    n[NOTE_SEEN_ALIVE] = removing ? 0 : 1;
    // The view turns round: the player looks at a point behind him.
    const vector3 behind = p->position + (p->position - guard->position);
    char line[160];
    std::snprintf(line, sizeof line, "camera_look_at %.2f %.2f %.2f", behind.x, p->position.y + 1.0f, behind.z);
    console_execute(line);
  }
}

void observe_animation(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  if (frame == 1) demo_guards_at_peace();  // the scene is not about a fight with the player
  if (frame == FIND_FRAME && !place_player_before_guard()) return;
  if (!n[NOTE_GUARD] || frame <= FIND_FRAME) return;
  npc* guard = npc_from_handle(g_guard);
  const player* p = local_player_get();
  if (!guard || !guard->ai_info || !p) return;
  demo_guard_hold_fire(guard);
  if (frame == FIND_FRAME + 1) {
    // The player steps round to the guard's back: the guard must turn before it plays.
    const vector3 back = guard->position - guard->orientation.forward * 6.0f;
    char line[160];
    std::snprintf(line, sizeof line, "teleport_player %.2f %.2f %.2f", back.x, guard->position.y + 0.1f, back.z);
    console_execute(line);
  }
  if (frame == FIND_FRAME + 3) {
    char action[16];
    std::snprintf(action, sizeof action, "%d 1", anim_action_from_name("react angry b"));
    run_console("play_animation %u %s", g_guard, action);
  }
  const bool playing = human_anim_action_running(guard, CUSTOM_ANIMATION_TAG);
  if (playing && !n[NOTE_PLAY_FRAME]) {
    n[NOTE_PLAY_FRAME] = frame;
    n[NOTE_PLAY_FACING] = custom_facing_within(guard, p->position - guard->position, CUSTOM_COS_30) ? 1 : 0;
  }
  if (n[NOTE_PLAY_FRAME] && !n[NOTE_CLEARED_FRAME] && guard->ai_info->scripted_mode == CUSTOM_KIND_NONE)
    n[NOTE_CLEARED_FRAME] = frame;
  if (frame == static_cast<int>(ANIMATION_RUN_FRAMES) - 1) {
    n[NOTE_TAG_AFTER] = playing ? 1 : 0;
    n[NOTE_GOAL_AFTER] = ai_npc_current_goal_is(guard, "custom_animation_goal") ? 1 : 0;
  }
}

class scripted_behaviour_game : public demo_game {};

TEST_F(scripted_behaviour_game, a_guard_asked_to_leave_walks_away_in_view_and_vanishes_once_the_view_turns) {
  frame_time_us_ = FRAME_US;
  const demo_result a = run(nullptr, DESPAWN_RUN_FRAMES, observe_despawn);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_GUARD], 1) << "the demo guard streamed in";
  ASSERT_EQ(n[NOTE_COMMAND], 1);
  EXPECT_EQ(n[NOTE_SEEN_ALIVE], 1) << "seen within 50 m it stays";
  EXPECT_GE(n[NOTE_NEAREST_MM], 29000);
  EXPECT_GT(n[NOTE_SEEN_MM], 33000) << "it walked away from the player";
  EXPECT_LT(n[NOTE_SEEN_MM], 50000);
  EXPECT_GE(n[NOTE_REMOVAL_FRAME], LOOK_AWAY_FRAME);
  EXPECT_LE(n[NOTE_REMOVAL_FRAME], LOOK_AWAY_FRAME + 15) << "at once when the player looks away";
  EXPECT_EQ(n[NOTE_OFF_SCREEN], 1);
  EXPECT_GT(n[NOTE_GONE_FRAME], n[NOTE_REMOVAL_FRAME] + 50) << "after its fade of 2 s";
  EXPECT_LE(n[NOTE_GONE_FRAME], n[NOTE_REMOVAL_FRAME] + 75);
  const demo_result b = run(nullptr, DESPAWN_RUN_FRAMES, observe_despawn);
  EXPECT_EQ(b.notes[NOTE_REMOVAL_FRAME], n[NOTE_REMOVAL_FRAME]);
  EXPECT_EQ(b.notes[NOTE_GONE_FRAME], n[NOTE_GONE_FRAME]);
  EXPECT_EQ(b.notes[NOTE_SEEN_MM], n[NOTE_SEEN_MM]);
}

TEST_F(scripted_behaviour_game, play_animation_turns_the_guard_to_the_player_plays_and_returns_it_to_its_goals) {
  frame_time_us_ = FRAME_US;
  const demo_result a = run(nullptr, ANIMATION_RUN_FRAMES, observe_animation);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_GUARD], 1);
  ASSERT_EQ(n[NOTE_COMMAND], 1);
  ASSERT_GT(n[NOTE_PLAY_FRAME], FIND_FRAME + 3) << "the action played under the scripted tag";
  EXPECT_EQ(n[NOTE_PLAY_FACING], 1);
  EXPECT_GT(n[NOTE_CLEARED_FRAME], n[NOTE_PLAY_FRAME]) << "the assignment ends with the action";
  EXPECT_EQ(n[NOTE_TAG_AFTER], 0);
  EXPECT_EQ(n[NOTE_GOAL_AFTER], 0);
  const demo_result b = run(nullptr, ANIMATION_RUN_FRAMES, observe_animation);
  EXPECT_EQ(b.notes[NOTE_PLAY_FRAME], n[NOTE_PLAY_FRAME]);
  EXPECT_EQ(b.notes[NOTE_CLEARED_FRAME], n[NOTE_CLEARED_FRAME]);
}

}  // namespace
