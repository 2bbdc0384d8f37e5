// Items' render instances in the running headless game: a rifle laid in front of the camera takes
// a mesh instance of its row's mesh once it streams in, the instance follows the item when it is
// moved, hides with the item and shows again, and goes back to the renderer's pool when the item is
// destroyed; a character-mesh item takes a skin of its rig, is posed by an animation job each
// frame on screen and gives its skin back when it goes; the items' level of detail and clip height
// follow their rules.
#include <cmath>

#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_instance.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_names.h"
#include "characters/player.h"
#include "render/resources/mesh_instance.h"
#include "render/resources/object_pool.h"
#include "render/resources/skin_instance.h"
#include "tests/game/demo_game.h"
#include "weapons/item.h"
#include "weapons/item_render.h"
#include "weapons/item_table.h"
#include "world/camera_position.h"
#include "world/object_moved.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace {

// A point in the view's frame (right, up, ahead of the camera): the camera looks along the local
// player's facing.
vector3 in_view(float right, float up, float ahead) {
  // The up offset goes along the world's vertical, while right and ahead turn with the player's
  // orientation, so a tilted facing does not tilt it. Without a local player the axes are those of
  // a default matrix.
  const player* p = local_player_get();
  const matrix33 facing = p ? p->orientation : matrix33{};
  return camera_world_position() + facing.right * right + vector3{0.0f, up, 0.0f} + facing.forward * ahead;
}

// The run must outlast the last look at the doll, which comes at frame 56.
constexpr uint32_t FRAMES = 60;
// Slots in g_demo.notes, which the run hands back as demo_result::notes. The first slot is the
// frame counter; the rest stay at their starting value if the step that writes them is skipped.
enum note : int {
  NOTE_FRAME,
  NOTE_MADE,
  NOTE_INSTANCED,
  NOTE_AT_ITEM,
  NOTE_FOLLOWS,
  NOTE_HIDDEN,
  NOTE_SHOWN_AGAIN,
  NOTE_RELEASED,
  NOTE_DOLL_MADE,
  NOTE_DOLL_SKINNED,
  NOTE_DOLL_DRAWN_AT_ITEM,
  NOTE_DOLL_POSED_FRAMES,
  NOTE_DOLL_POSE_CHANGED,
  NOTE_DOLL_RELEASED,
};

// Handles rather than pointers are kept between frames, so each frame looks the item up again and
// a destroyed one is noticed instead of dereferenced.
object_handle g_rifle = OBJECT_HANDLE_NONE, g_doll = OBJECT_HANDLE_NONE;
int64_t g_posed_before = 0;
double g_pose_sum = 0.0;
int g_skins_available = 0;
int g_available_before = 0;
const vector3 MOVE{0.5f, 0.0f, 0.25f};

// Gives OBJECT_HANDLE_NONE both when the property block cannot be filled and when the object is
// not created, so callers have one value to test.
object_handle spawn(const char* row, const vector3& at) {
  prop_block block;
  if (!item_create_props_init(&block, at, matrix33(), item_info_find(row), ITEM_NO_BODY, 0, -1.0f))
    return OBJECT_HANDLE_NONE;
  world& wm = world_main();
  object* o = object_create(&wm, object_type_id("item"), &block, zone_from_position(&wm, at), OBJECT_HANDLE_NONE);
  return o ? o->handle : OBJECT_HANDLE_NONE;
}

// Two independent marks can keep an instance off the screen, and both must be clear.
bool drawn(const rl_renderable_instance* instance) {
  return !instance->hidden() && !(instance->flags & RL_ENTITY_NOT_DRAWN);
}

// The pose's fingerprint: the model matrices' positions summed.
double pose_sum(int player) {
  // Absolute values keep bones on opposite sides from cancelling: positions (1, -2, 0) and (-1, 2,
  // 0) would sum to 0 but give 6 here. Only positions count, so a bone turning in place does not
  // change the sum by itself. Missing matrices give 0.
  matrix43* model = nullptr;
  if (!anim_player_get_model_matrices(player, &model) || !model) return 0.0;
  double sum = 0.0;
  for (int b = 0; b < anim_player_get_bone_count(player); ++b)
    sum += std::fabs(model[b].position.x) + std::fabs(model[b].position.y) + std::fabs(model[b].position.z);
  return sum;
}

// The doll: a character-mesh item walking on the spot in front of the camera.
void observe_doll(uint32_t frame) {
  item* doll = item_from_object(object_from_handle(g_doll));
  anim_instance* ci = doll ? doll->character_instance : nullptr;
  switch (frame) {
    case 28:
      // Counted before the doll exists, as the baseline for the release check at frame 56. The
      // check is for equality, so it relies on nothing else holding an extra skin at that moment.
      g_skins_available = static_cast<int>(rl_skin_instance_pool().available());
      g_doll = spawn("demo_doll", in_view(1.0f, -1.5f, 4.0f));
      g_demo.notes[NOTE_DOLL_MADE] = g_doll != OBJECT_HANDLE_NONE;
      break;
    case 32:
      // The controller is not there at once, hence the four frames since the spawn and the test
      // for null.
      if (doll && doll->anim)
        anim_controller_set_base_state(doll->anim, 0.0f, anim_state_from_name("walk"), -1, -1, -1);
      break;
    case 36:
      // The start of the measured span. Frames 36 to 50 are 14 frames, which is the least number
      // of pose jobs the test accepts.
      g_posed_before = item_pose_counts_get().posed;
      if (ci && ci->player >= 0) g_pose_sum = pose_sum(ci->player);
      break;
    case 50:
      // Without a skin the doll's notes are left alone and it is not destroyed either, so the
      // release check cannot pass by accident.
      if (!ci || !ci->skin) break;
      g_demo.notes[NOTE_DOLL_SKINNED] = ci->has_skin && ci->player >= 0 && doll->anim->player == ci->player;
      g_demo.notes[NOTE_DOLL_DRAWN_AT_ITEM] =
          drawn(ci->skin) && vector3_distance(ci->skin->transform.position, doll->position) < 1e-3f;
      // The counter is 64 bits wide; the difference is taken first and only the small result is
      // narrowed to a note.
      g_demo.notes[NOTE_DOLL_POSED_FRAMES] = static_cast<int32_t>(item_pose_counts_get().posed - g_posed_before);
      g_demo.notes[NOTE_DOLL_POSE_CHANGED] = std::fabs(pose_sum(ci->player) - g_pose_sum) > 1e-4;
      // Destroyed last, since the checks above still read its character instance and skin. The
      // pool is looked at six frames later.
      object_destroy(doll, &world_main(), false);
      break;
    case 56:
      g_demo.notes[NOTE_DOLL_RELEASED] =
          static_cast<int>(rl_skin_instance_pool().available()) == g_skins_available && !object_from_handle(g_doll);
      break;
    default: break;
  }
}

bool same_place(const rl_mesh_instance* instance, const vector3& at) {
  return vector3_distance(instance->transform.position, at) < 1e-3f;
}

// Runs once a frame as a timeline: each step changes something and a later frame checks the
// outcome, giving the game's own passes time to act. The counter is raised before use, so the
// first call is frame 1. The doll's steps interleave with the rifle's.
void observe(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  item* rifle = item_from_object(object_from_handle(g_rifle));
  observe_doll(frame);
  switch (frame) {
    case 10: {
      // Taken before the rifle is made, so that its instance is not yet missing from the pool.
      g_available_before = static_cast<int>(rl_mesh_instance_pool().available());
      const vector3 at = in_view(0.0f, -1.0f, 3.0f);
      prop_block block;
      if (!item_create_props_init(&block, at, matrix33(), item_info_find("rifle"), ITEM_NO_BODY, 0, -1.0f)) break;
      world& wm = world_main();
      object* o = object_create(&wm, object_type_id("item"), &block, zone_from_position(&wm, at), OBJECT_HANDLE_NONE);
      g_rifle = o ? o->handle : OBJECT_HANDLE_NONE;
      g_demo.notes[NOTE_MADE] = o != nullptr;
      break;
    }
    // Ten frames are allowed for the mesh to stream in. If there is still no instance, the step is
    // skipped and its notes fail the test.
    case 20:
      if (!rifle || !rifle->mesh_instance) break;
      g_demo.notes[NOTE_INSTANCED] = drawn(rifle->mesh_instance);
      g_demo.notes[NOTE_AT_ITEM] = same_place(rifle->mesh_instance, rifle->position);
      // The placement is noted before this move. MOVE is about 0.56 long, far beyond the 1e-3
      // tolerance of same_place, so an instance left behind is sure to show at frame 22.
      rifle->set_transform(rifle->position + MOVE, rifle->orientation, false);
      object_mark_moved(rifle, true);
      break;
    case 22:
      if (!rifle || !rifle->mesh_instance) break;
      // Compared with the item's present position rather than a stored target, so the check still
      // holds if the item has shifted since the move.
      g_demo.notes[NOTE_FOLLOWS] = same_place(rifle->mesh_instance, rifle->position);
      item_set_hidden(rifle, true);
      object_mark_moved(rifle, false);
      break;
    case 24:
      if (!rifle || !rifle->mesh_instance) break;
      // The guard above also demands that a hidden item keeps its mesh instance; losing it would
      // leave this note unset.
      g_demo.notes[NOTE_HIDDEN] = !drawn(rifle->mesh_instance);
      item_set_hidden(rifle, false);
      object_mark_moved(rifle, false);
      break;
    case 26:
      if (!rifle || !rifle->mesh_instance) break;
      g_demo.notes[NOTE_SHOWN_AGAIN] = drawn(rifle->mesh_instance);
      object_destroy(rifle, &world_main(), false);
      break;
    case 40:
      // Both halves matter: the pool is back at its count from frame 10, and the handle no longer
      // finds an object.
      g_demo.notes[NOTE_RELEASED] =
          static_cast<int>(rl_mesh_instance_pool().available()) == g_available_before && !object_from_handle(g_rifle);
      break;
    default: break;
  }
}

class item_render_game : public demo_game {};

TEST_F(item_render_game, items_are_drawn_where_they_lie_character_mesh_items_posed_and_instances_given_back) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  // ASSERT is used where later notes would mean nothing after a failure, EXPECT where the checks
  // are independent.
  ASSERT_EQ(r.notes[NOTE_MADE], 1);
  ASSERT_EQ(r.notes[NOTE_INSTANCED], 1) << "the streamed-in rifle has a shown mesh instance";
  EXPECT_EQ(r.notes[NOTE_AT_ITEM], 1) << "placed where the item lies";
  EXPECT_EQ(r.notes[NOTE_FOLLOWS], 1) << "and moved with it";
  EXPECT_EQ(r.notes[NOTE_HIDDEN], 1) << "a hidden item's instance is hidden";
  EXPECT_EQ(r.notes[NOTE_SHOWN_AGAIN], 1);
  EXPECT_EQ(r.notes[NOTE_RELEASED], 1) << "the destroyed item's instance went back to the pool";

  ASSERT_EQ(r.notes[NOTE_DOLL_MADE], 1);
  ASSERT_EQ(r.notes[NOTE_DOLL_SKINNED], 1) << "its character instance has the rig's skin and drives the controller";
  EXPECT_EQ(r.notes[NOTE_DOLL_DRAWN_AT_ITEM], 1) << "the skin is shown where the item stands";
  EXPECT_GE(r.notes[NOTE_DOLL_POSED_FRAMES], 14) << "a pose job every frame it is on screen";
  EXPECT_EQ(r.notes[NOTE_DOLL_POSE_CHANGED], 1) << "walking on the spot, its pose changes";
  EXPECT_EQ(r.notes[NOTE_DOLL_RELEASED], 1) << "its skin goes back when it is destroyed";
}

// The rifle's render marks: the shadow bits of render flags 13 and 14, the outline layer of its
// highlight, and the tint its holder gives it, as its instance and its render record carry them.
enum marks_note : int {
  // Shares slot 0 with NOTE_FRAME; the two enums number the same notes array for different runs.
  MARKS_FRAME,
  MARKS_SHADOWED,
  MARKS_ONE_FLAG_OFF,
  MARKS_HIGHLIGHT_LAYER,
  MARKS_HIGHLIGHT_CLEARED,
  MARKS_TINT_RECORD,
  MARKS_TINT_UNCHANGED,
  MARKS_TINT_CLEARED,
};

void observe_marks(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[MARKS_FRAME]);
  // Looked up before the spawn below, so on frame 10 it is still null and the guard returns.
  item* rifle = item_from_object(object_from_handle(g_rifle));
  if (frame == 10) g_rifle = spawn("rifle", in_view(0.0f, -1.0f, 3.0f));
  if (!rifle || !rifle->mesh_instance) return;
  const rl_mesh_instance* mi = rifle->mesh_instance;
  constexpr uint16_t SHADOWS = RL_ENTITY_INSTANCE_A | RL_ENTITY_INSTANCE_B;
  // A copy from before this frame's changes: at frame 20 it is the layer without a highlight, at
  // frame 22 the one set two frames earlier.
  const uint16_t outline = (mi->render_flags >> RL_RENDER_OUTLINE_LAYER_SHIFT) & 0xf;
  if (frame == 20) {
    // 0x140 is 0x100 and 0x40 together. Once ITEM_RENDER_A is off, frame 22 expects 0x100 alone,
    // so 0x40 is the bit that goes with that flag.
    g_demo.notes[MARKS_SHADOWED] = (mi->flags & SHADOWS) == SHADOWS && (rifle->render_record.flags & 0x140) == 0x140;
    item_set_render_flag(rifle, ITEM_RENDER_A, false);
    rifle->set_highlight(2);
    g_demo.notes[MARKS_HIGHLIGHT_LAYER] = outline == 0;  // none before
    item_set_tint(rifle, true, 1, 255);
    g_demo.notes[MARKS_TINT_UNCHANGED] = !item_set_tint(rifle, true, 1, 255);
    // Called directly so the tint can be read from the record in this same frame; by frame 22 it
    // is expected to be gone.
    item_render_update(rifle);
    g_demo.notes[MARKS_TINT_RECORD] = (rifle->render_record.flags2 & 0x100) && rifle->render_record.tint[0] == 1 &&
                                      rifle->render_record.tint[1] == 255;
    object_mark_moved(rifle, false);
  } else if (frame == 22) {
    g_demo.notes[MARKS_ONE_FLAG_OFF] =
        (mi->flags & SHADOWS) == RL_ENTITY_INSTANCE_B && (rifle->render_record.flags & 0x140) == 0x100;
    // Combined with the result of frame 20, so the note is 1 only if the layer was 0 before and 4
    // after. Level 2 gives 1 << 2 = 4.
    g_demo.notes[MARKS_HIGHLIGHT_LAYER] &= outline == 4;
    // A dropped item loses its holder's tint in the items' pass.
    g_demo.notes[MARKS_TINT_CLEARED] = !(rifle->render_record.flags2 & 0x100);
    rifle->clear_highlight();
    // Read afresh from the instance, because outline still holds the value from before the
    // clearing.
    g_demo.notes[MARKS_HIGHLIGHT_CLEARED] = ((mi->render_flags >> RL_RENDER_OUTLINE_LAYER_SHIFT) & 0xf) == 0;
  }
}

TEST_F(item_render_game, render_flags_highlight_and_tint_reach_the_instance) {
  const demo_result r = run(nullptr, 30, observe_marks);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[MARKS_SHADOWED], 1) << "a new item casts both shadows";
  EXPECT_EQ(r.notes[MARKS_ONE_FLAG_OFF], 1) << "render flag 13 off takes the instance out of the shadow views";
  EXPECT_EQ(r.notes[MARKS_HIGHLIGHT_LAYER], 1) << "highlight level 2 is outline layer bit 2";
  EXPECT_EQ(r.notes[MARKS_HIGHLIGHT_CLEARED], 1) << "clearing takes it off at once";
  EXPECT_EQ(r.notes[MARKS_TINT_RECORD], 1) << "the tint flag and bytes reach the render record";
  EXPECT_EQ(r.notes[MARKS_TINT_UNCHANGED], 1) << "the same tint again is no change";
  EXPECT_EQ(r.notes[MARKS_TINT_CLEARED], 1) << "a free item's tint flag is cleared by the clean-up";
}

TEST(item_render, the_level_of_detail_and_the_clip_height_follow_their_rules) {
  // The upper limits belong to the nearer level: 10 is still level 0 and 50 still level 2, while
  // 10.5 and 50.5 are one further. Beyond that the level stays at 3.
  const struct {
    float distance;
    int32_t lod;
  } lods[] = {{0.0f, 0}, {10.0f, 0}, {10.5f, 1}, {30.0f, 1}, {50.0f, 2}, {50.5f, 3}, {400.0f, 3}};
  for (const auto& c : lods) EXPECT_EQ(item_lod_for_distance(c.distance), c.lod) << c.distance;
  EXPECT_EQ(item_clip_height(0.0f, 0.0f, 2.0f), 100000.0f) << "no clip without a fraction";
  EXPECT_EQ(item_clip_height(1e-5f, 0.0f, 2.0f), 100000.0f) << "nor at a fraction of 1e-4 or less";
  // With bottom 0 and top 2 the range runs from 0.3 to 1.7, and half of it gives 0.3 + 0.5 * 1.4 =
  // 1.0.
  EXPECT_FLOAT_EQ(item_clip_height(0.5f, 0.0f, 2.0f), 1.0f) << "halfway between 0.3 above the bottom and below the top";
  // A full fraction ends 0.3 below the top, 3.0 - 0.3 = 2.7, not at the top itself.
  EXPECT_FLOAT_EQ(item_clip_height(1.0f, 1.0f, 3.0f), 2.7f);
}

}  // namespace
