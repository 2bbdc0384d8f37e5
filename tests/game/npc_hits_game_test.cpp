// Hits on the demo zone's guard beside the player start in the running headless game: a rocket's explosion
// beside it kills it, and its body goes into a ragdoll that the blast throws.
#include "characters/human_ragdoll.h"
#include "characters/npc.h"
#include "effects/explosion_table.h"
#include "effects/explosions.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"

namespace {

constexpr uint32_t FRAMES = 200;
constexpr uint32_t BLAST_FRAME = 20;
constexpr int NOTE_BLASTED = 0, NOTE_ALIVE_BEFORE = 1, NOTE_DEAD = 2, NOTE_RAGDOLLED = 3, NOTE_MOVED_CM = 4,
              NOTE_FINAL_STATE = 5, NOTE_PLAYER_HURT = 6, NOTE_FRAME = 7;

vector3 g_start;
float g_player_health = 0.0f;

void blast(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  // The guard is found at its place until the blast, and followed by its handle once thrown.
  static object_handle g_guard = OBJECT_HANDLE_NONE;
  npc* guard = frame <= BLAST_FRAME ? demo_guard() : npc_from_handle(g_guard);
  if (!guard) return;
  g_guard = guard->handle;
  object* player = object_from_handle(local_player_handle());
  if (frame == BLAST_FRAME) {
    const explosion_info* rocket = explosion_info_from_name("rocket");
    if (!rocket || !player) return;
    g_demo.notes[NOTE_ALIVE_BEFORE] = !guard->is_dead() && guard->ragdoll_state == HUMAN_RAGDOLL_NONE;
    g_start = guard->position;
    g_player_health = human_of(player)->hit_points;
    // A metre from the guard, on the side away from the player (who stands beyond the blast).
    const vector3 at = guard->position + vector3{-0.7f, 0.3f, 0.7f};
    explosion_apply(rocket, nullptr, nullptr, at, matrix33{}, -1, vector3{0.0f, 1.0f, 0.0f});
    g_demo.notes[NOTE_BLASTED] = 1;
    return;
  }
  if (frame < BLAST_FRAME) return;
  g_demo.notes[NOTE_DEAD] = guard->is_dead();
  if (guard->ragdoll_state == HUMAN_RAGDOLL_SIMULATED || guard->ragdoll_slot >= 0) g_demo.notes[NOTE_RAGDOLLED] = 1;
  g_demo.notes[NOTE_MOVED_CM] = static_cast<int32_t>(vector3_distance(guard->position, g_start) * 100.0f);
  g_demo.notes[NOTE_FINAL_STATE] = guard->ragdoll_state;
  if (player) g_demo.notes[NOTE_PLAYER_HURT] = human_of(player)->hit_points < g_player_health;
}

class npc_hits_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = 33333; }  // 30 frames a second: six seconds after the blast
};

TEST_F(npc_hits_game, an_explosion_beside_the_guard_kills_it_into_a_ragdoll) {
  const demo_result r = run(nullptr, FRAMES, blast);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_BLASTED], 1) << "the guard and the rocket row";
  EXPECT_EQ(r.notes[NOTE_ALIVE_BEFORE], 1);
  EXPECT_EQ(r.notes[NOTE_DEAD], 1) << "the blast kills the guard";
  EXPECT_EQ(r.notes[NOTE_RAGDOLLED], 1) << "its body is a ragdoll";
  EXPECT_GT(r.notes[NOTE_MOVED_CM], 20) << "the blast threw the body";
  EXPECT_NE(r.notes[NOTE_FINAL_STATE], HUMAN_RAGDOLL_NONE) << "the dead body stays a ragdoll";
  EXPECT_EQ(r.notes[NOTE_PLAYER_HURT], 0) << "the player stood beyond the blast";
}

}  // namespace
