// Shots at a character in the running demo game go through its posed hit shapes: rounds at
// different heights strike their own body parts, a round beside the body misses it though it
// crosses the character's box, and the character remembers where the shot came from.
#include <cmath>

#include "characters/human_queries.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/weapon_fire.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 45, PLACE_FRAME = 3, SHOT_FRAME = 40;
constexpr int NOTE_PARTS = 0, NOTE_HITS = 1, NOTE_SIDE_MISS = 2, NOTE_DIRECTION = 3, NOTE_FRAME = 4,
              NOTE_BOX_CROSSED = 5;
const vector3 GUARD_PLACE{74.0f, 10.5f, -130.0f};

object_handle g_guard = OBJECT_HANDLE_NONE;

void place_guard() { g_guard = demo_guard_place(GUARD_PLACE); }

// The test's own guard (the zone has one of its own nearby).
npc* the_guard() { return npc_from_handle(g_guard); }

// A level shot from 3 m south of the guard, `side` metres to its east, at `height` over its feet.
bool shoot(npc* guard, float height, float side, shot_record* record) {
  const vector3 at = guard->position + vector3{side, height, 0.0f};
  weapon_shot_record_init(at + vector3{0.0f, 0.0f, 3.0f}, at - vector3{0.0f, 0.0f, 3.0f}, record, nullptr);
  return weapon_fire(nullptr, record, false, 0.0f) && record->hit_object == guard->handle;
}

void observe(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  if (frame == PLACE_FRAME) place_guard();
  if (frame != SHOT_FRAME) return;
  npc* guard = the_guard();
  if (!guard) return;
  // At the posed body: the right calf (below the knee, clear of the ground) and thigh, the pelvis, the chest and
  // the head, each its own body part wherever the animation has put it.
  const human_hit_rig rig = human_hit_rig_of(guard);
  const auto posed = [&](int bone) { return vector3_to_world(rig.pose[bone].position, {}, guard->orientation); };
  const struct {
    vector3 at;
    int part;
  } rows[] = {{posed(27) * 0.7f + posed(28) * 0.3f, 7},
              {(posed(26) + posed(27)) * 0.5f, 6},
              {posed(1), 1},
              {(posed(2) + posed(6)) * 0.5f, 2},
              {posed(7) + rig.pose[7].orientation.up * 0.08f, 5}};
  for (const auto& row : rows) {
    shot_record record;
    if (shoot(guard, row.at.y, row.at.x, &record)) ++g_demo.notes[NOTE_HITS];
    if (record.bone_value == row.part) ++g_demo.notes[NOTE_PARTS];
  }
  // Beside the waist, inside the character's box but clear of its shapes (on the west, away from
  // the right arm that draws the guard's rifle from its hip meanwhile).
  vector3 lo, hi;
  guard->get_world_bbox(&lo, &hi);
  const float side = (lo.x - guard->position.x) * 0.9f;
  g_demo.notes[NOTE_BOX_CROSSED] = side < -0.3f;
  shot_record beside;
  g_demo.notes[NOTE_SIDE_MISS] = !shoot(guard, 0.9f, side, &beside);
  // The last round to strike came from the south: the guard remembers a shot going north (-z).
  g_demo.notes[NOTE_DIRECTION] = guard->status.last_shot_direction.z < -0.99f;
}

class character_shot : public demo_game {};

TEST_F(character_shot, rounds_strike_the_posed_body_parts_and_the_character_remembers_the_shot) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_HITS], 5) << "every height from the shin to the head strikes the guard";
  EXPECT_EQ(r.notes[NOTE_PARTS], 5) << "calf, thigh, pelvis, chest and head are told apart";
  EXPECT_EQ(r.notes[NOTE_BOX_CROSSED], 1);
  EXPECT_EQ(r.notes[NOTE_SIDE_MISS], 1) << "a round through the box beside the body misses";
  EXPECT_EQ(r.notes[NOTE_DIRECTION], 1);
}

}  // namespace
