// The plain start as a newcomer meets it: the demo territory with everything the zone files place (the
// guard at his post at the site, the house's soldiers, the ambient population), at 30 frames a
// second. Standing still at the start for 10 s draws no fire and leaves the player where he stood;
// walking toward the site brings the guard's fire.
#include <cmath>

#include "characters/npc.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/weapon_counts.h"

namespace {

constexpr uint32_t STILL_FRAMES = 300;  // 10 s
constexpr uint32_t WALK_FRAMES = 600;   // the demo walk: 1 s still, 3 s walking, 3 s running north, 3 s still
constexpr int64_t FRAME_US = 33333;

enum note_index : int {
  NOTE_NPC_ROUNDS,      // rounds the non-player characters fired
  NOTE_GUARD_AT_POST,   // the guard stood at his post on the first frame
  NOTE_GUARD_TARGETED,  // frame the guard first took the player for his target (0: never)
  NOTE_PUSH_CM,         // how far the player stands from where he stood on the first frame, cm
  NOTE_HURT,            // the player lost hit points
  NOTE_FRAME,
};

vector3 g_first_place;
float g_first_hit_points = 0.0f;

void observe(float) {
  const int32_t frame = ++g_demo.notes[NOTE_FRAME];
  const player* p = local_player_get();
  npc* guard = demo_guard_near(DEMO_GUARD_POST);
  if (!p) return;
  if (frame == 1) {
    g_first_place = p->position;
    g_first_hit_points = p->hit_points;
    g_demo.notes[NOTE_GUARD_AT_POST] = guard != nullptr;
  }
  if (guard && guard->status.target == p->handle && g_demo.notes[NOTE_GUARD_TARGETED] == 0)
    g_demo.notes[NOTE_GUARD_TARGETED] = frame;
  const vector3 moved = p->position - g_first_place;
  g_demo.notes[NOTE_PUSH_CM] = static_cast<int32_t>(std::lround(100.0f * vector3_length(moved)));
  g_demo.notes[NOTE_HURT] = p->hit_points < g_first_hit_points;
  g_demo.notes[NOTE_NPC_ROUNDS] = weapon_counts_get().npc_rounds_fired;
}

class plain_start : public demo_game {
 protected:
  plain_start() {
    guard_beside_start_ = false;
    house_soldiers_ = true;
    ambient_population_ = true;
    frame_time_us_ = FRAME_US;
  }
};

TEST_F(plain_start, a_player_who_stands_still_is_not_under_fire_for_ten_seconds) {
  const demo_result r = run(nullptr, STILL_FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_GE(r.notes[NOTE_FRAME], static_cast<int32_t>(STILL_FRAMES) - 5);
  EXPECT_EQ(r.notes[NOTE_GUARD_AT_POST], 1) << "the zone file's guard stands at his post at the site";
  EXPECT_EQ(r.notes[NOTE_NPC_ROUNDS], 0) << "no character fired";
  EXPECT_EQ(r.notes[NOTE_GUARD_TARGETED], 0) << "the guard never took the player for his target";
  EXPECT_EQ(r.notes[NOTE_HURT], 0);
  EXPECT_LT(r.notes[NOTE_PUSH_CM], 5) << "nothing pushed the player";
}

TEST_F(plain_start, walking_toward_the_site_starts_the_fight) {
  input_ = "demo_walk.txt";
  const demo_result r = run(nullptr, WALK_FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_GT(r.notes[NOTE_PUSH_CM], 2000) << "the player walked and ran toward the site";
  EXPECT_GT(r.notes[NOTE_GUARD_TARGETED], 0) << "the guard took the walking player for his target";
  EXPECT_GT(r.notes[NOTE_NPC_ROUNDS], 0) << "and fired";
}

}  // namespace
