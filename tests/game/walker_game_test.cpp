// The demo walker in the demo territory, headless: it streams in beside the site, rests crouched,
// keeps every part body on its bone and stands with both feet on the ground.
#include "physics/rigid_body.h"
#include "tests/game/demo_game.h"
#include "vehicles/walker/walker.h"

namespace {

constexpr uint32_t FRAMES = 90;
constexpr object_handle DEMO_WALKER = 0x880000e8;
constexpr float MILLI = 1000.0f;

enum note { NOTE_SEEN, NOTE_CROUCHED, NOTE_X_MM, NOTE_Z_MM, NOTE_PART_OFF_MM, NOTE_DROP_MM, NOTE_FEET_WEIGHTED };

// Every frame once the walker is in: how far its parts are from their bones, its feet's drops.
void observe(float) {
  walker* w = walker_from_handle(DEMO_WALKER);
  if (!w || !w->model_active) return;
  int32_t* n = g_demo.notes;
  n[NOTE_SEEN] = 1;
  n[NOTE_CROUCHED] = walker_base_state(w) == WALKER_ANIM_CROUCH ? 1 : 0;
  n[NOTE_X_MM] = static_cast<int32_t>(w->position.x * MILLI);
  n[NOTE_Z_MM] = static_cast<int32_t>(w->position.z * MILLI);
  float off = 0.0f;
  for (uint32_t i = 0; i < w->model.part_count; ++i) {
    vector3 bone, body;
    matrix33 o;
    if (w->model.parts[i].body == BODY_NONE || !walker_bone_world(w, w->model.part_bones[i], &bone, &o) ||
        !physkit_body_get_transform(w->model.parts[i].body, &body, &o))
      continue;
    off = std::max(off, vector3_distance(bone, body));
  }
  n[NOTE_PART_OFF_MM] = static_cast<int32_t>(off * MILLI);
  n[NOTE_DROP_MM] = static_cast<int32_t>(std::max(std::fabs(w->legs[0].drop), std::fabs(w->legs[1].drop)) * MILLI);
  n[NOTE_FEET_WEIGHTED] = (w->legs[0].ik_weight > 0.0f ? 1 : 0) + (w->legs[1].ik_weight > 0.0f ? 1 : 0);
}

class walker_game : public demo_game {};

TEST_F(walker_game, the_demo_walker_rests_crouched_beside_the_site_on_its_bones_and_feet) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_SEEN], 1) << "the walker streamed in";
  EXPECT_EQ(n[NOTE_CROUCHED], 1) << "it rests crouched";
  EXPECT_NEAR(n[NOTE_X_MM], 76000, 1000) << "where it was placed";
  EXPECT_NEAR(n[NOTE_Z_MM], -112000, 1000);
  EXPECT_LT(n[NOTE_PART_OFF_MM], 200) << "every part body on its bone";
  EXPECT_LT(n[NOTE_DROP_MM], 150) << "the ground under both feet is where the walker stands";
  EXPECT_EQ(n[NOTE_FEET_WEIGHTED], 2) << "both feet planted";
}

}  // namespace
