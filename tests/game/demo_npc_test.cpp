// The demo zone's guard beside the player start, in the running headless game: the zone file makes
// it, its object operations make its character instance, it streams in with its skin, player and
// body, stands where it was placed, is drawn, its pose changes from frame to frame and its skin
// takes a new bone palette only on the frames it is posed.
#include <cmath>
#include <cstring>

#include "characters/anim/anim_instance.h"
#include "characters/anim/anim_lib.h"
#include "characters/character_table.h"
#include "characters/human_instance.h"
#include "characters/human_render.h"
#include "characters/npc.h"
#include "render/resources/skin_instance.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 90;
constexpr uint32_t FIRST_LOOK = 30, SECOND_LOOK = 80;
constexpr int NOTE_NPCS = 0, NOTE_SKINNED = 1, NOTE_DRAWN = 2, NOTE_NEAR_PLACE = 3, NOTE_POSE_CHANGED = 4,
              NOTE_PALETTES = 5, NOTE_POSED_FRAMES = 6, NOTE_FRAME = 7, NOTE_TYPE = 8;
const vector3 GUARD_PLACE = DEMO_GUARD_PLACE;

double g_pose_sum = 0.0;
int g_palettes_before = 0;
int32_t g_poses_asked = 0;

// The pose's fingerprint: the model matrices' positions and orientations summed.
double pose_sum(int player) {
  matrix43* model = nullptr;
  if (!anim_player_get_model_matrices(player, &model) || !model) return 0.0;
  double sum = 0.0;
  for (int b = 0; b < anim_player_get_bone_count(player); ++b)
    sum += std::fabs(model[b].position.x) + std::fabs(model[b].position.y) + std::fabs(model[b].orientation.up.z) +
           std::fabs(model[b].orientation.forward.x);
  return sum;
}

void observe(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  struct found {
    int count = 0;
    npc* last = nullptr;
  } f;
  npcs_for_each(
      [](npc* n, void* user) {
        auto* out = static_cast<found*>(user);
        ++out->count;
        out->last = n;
      },
      &f);
  g_demo.notes[NOTE_NPCS] = f.count;
  npc* guard = demo_guard();
  const human_instance* r = guard ? human_instance_of(guard) : nullptr;
  if (!r || !r->anim) return;
  const human_render_state* s = human_render_state_of(guard);
  if (guard->loco.poses_asked != g_poses_asked) ++g_demo.notes[NOTE_POSED_FRAMES];
  g_poses_asked = guard->loco.poses_asked;
  if (frame == FIRST_LOOK) {
    g_pose_sum = pose_sum(r->anim->player);
    g_palettes_before = s ? s->instance.palettes : 0;
    g_demo.notes[NOTE_POSED_FRAMES] = 0;
  }
  if (frame != SECOND_LOOK) return;
  g_demo.notes[NOTE_TYPE] = guard->info && std::strcmp(guard->info->name, "zvk_demo_guard") == 0;
  g_demo.notes[NOTE_SKINNED] = r->anim->has_skin && r->anim->skin && guard->anim && r->has_body;
  g_demo.notes[NOTE_DRAWN] = s && s->instance.on && !r->anim->skin->hidden();
  const float dx = guard->position.x - GUARD_PLACE.x, dz = guard->position.z - GUARD_PLACE.z;
  g_demo.notes[NOTE_NEAR_PLACE] = std::sqrt(dx * dx + dz * dz) < 1.0f;
  g_demo.notes[NOTE_POSE_CHANGED] = std::fabs(pose_sum(r->anim->player) - g_pose_sum) > 1e-4;
  g_demo.notes[NOTE_PALETTES] = s ? s->instance.palettes - g_palettes_before : -1;
}

class demo_npc : public demo_game {};

TEST_F(demo_npc, the_demo_guard_streams_in_with_its_instance_is_drawn_and_animates) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_NPCS], 1) << "the zone's guard";
  EXPECT_EQ(r.notes[NOTE_TYPE], 1);
  EXPECT_EQ(r.notes[NOTE_SKINNED], 1) << "skin, player and body from its object operations";
  EXPECT_EQ(r.notes[NOTE_DRAWN], 1);
  EXPECT_EQ(r.notes[NOTE_NEAR_PLACE], 1) << "standing where it was placed";
  EXPECT_EQ(r.notes[NOTE_POSE_CHANGED], 1) << "its pose changes over the frames";
  EXPECT_GT(r.notes[NOTE_POSED_FRAMES], 0);
  // A palette only for a computed pose: never more palettes than posed frames (the render update
  // follows the observer within a frame, so the two windows are one frame apart).
  EXPECT_GT(r.notes[NOTE_PALETTES], 0);
  EXPECT_LE(r.notes[NOTE_PALETTES], r.notes[NOTE_POSED_FRAMES] + 1) << "a palette without a pose";
}

}  // namespace
