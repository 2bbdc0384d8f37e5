// The demo guard's render state in the running headless game: its blinks reach its skin as the
// eyelid morph's weight, and it is hidden with its rifle as a far rider on a seat (its skin then
// takes no bone palette), drawn again on a turret and once it stops riding.
#include <algorithm>
#include <cmath>

#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "characters/anim/anim_instance.h"
#include "characters/human_face.h"
#include "characters/human_instance.h"
#include "characters/human_render.h"
#include "characters/npc.h"
#include "render/resources/morph.h"
#include "render/resources/scene_entity.h"
#include "render/resources/skin_instance.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace {

// Weights in the notes are kept in thousandths.
constexpr float NOTE_SCALE = 1000.0f;

// The guard's record once it is drawn with its skin; null before.
human_instance* drawn_guard(npc** out = nullptr) {
  npc* guard = demo_guard();
  human_instance* r = guard ? human_instance_of(guard) : nullptr;
  if (!r || !r->anim || !r->anim->skin || !r->render.instance.on) return nullptr;
  if (out) *out = guard;
  return r;
}

// Drawn: in its partition and not left out by its flag.
bool instance_drawn(const rl_renderable_instance* instance) {
  return !instance->hidden() && !(instance->flags & RL_ENTITY_NOT_DRAWN);
}

// The skin's weight of a morph target by its id; -1 when the skin asks for none.
float skin_morph_weight(const rl_skin_instance* skin, uint32_t id) {
  if (!skin->morph) return -1.0f;
  for (const rl_morph_request* q = skin->morph->requests; q; q = q->next)
    if (q->target && q->target->name_checksum == id) return q->weight;
  return -1.0f;
}

// ---- blinks ----

constexpr uint32_t BLINK_FRAMES = 100, BLINK_AT = 40;
constexpr int NOTE_FRAME = 0, NOTE_BLINK_STARTED = 1, NOTE_FACE_MAX = 2, NOTE_SKIN_MAX = 3, NOTE_SKIN_FRAMES = 4,
              NOTE_MISMATCHES = 5, NOTE_SKIN_OPEN = 6;
float g_face_before = 0.0f;

void observe_blink(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  human_instance* r = drawn_guard();
  if (!r || frame < BLINK_AT) return;
  human_face_block& face = r->face;
  if (frame == BLINK_AT) {
    // The blink timer runs out now: the eyes start to close.
    timestamp_set(face.blink_timer, 0);
    g_demo.notes[NOTE_BLINK_STARTED] = 1;
    g_face_before = face.channels[0].weight;
    return;
  }
  const float lid = face.channels[0].weight;
  const float skin = skin_morph_weight(r->anim->skin, FACE_POSE_LEFT_LID);
  // The skin took the face's weights at the last render update, which ran after the face update
  // of this frame or of the one before.
  const float shown = skin < 0.0f ? 0.0f : skin;
  if (std::fabs(shown - lid) > 1e-4f && std::fabs(shown - g_face_before) > 1e-4f) ++g_demo.notes[NOTE_MISMATCHES];
  if (skin > 0.0f) ++g_demo.notes[NOTE_SKIN_FRAMES];
  if (skin >= 0.0f && lid == 0.0f && g_face_before == 0.0f) ++g_demo.notes[NOTE_SKIN_OPEN];
  g_demo.notes[NOTE_FACE_MAX] = std::max(g_demo.notes[NOTE_FACE_MAX], static_cast<int32_t>(lid * NOTE_SCALE));
  g_demo.notes[NOTE_SKIN_MAX] = std::max(g_demo.notes[NOTE_SKIN_MAX], static_cast<int32_t>(shown * NOTE_SCALE));
  g_face_before = lid;
}

class guard_render : public demo_game {};

TEST_F(guard_render, the_guards_blink_reaches_its_skin_as_the_eyelid_morph) {
  const demo_result r = run(nullptr, BLINK_FRAMES, observe_blink);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_BLINK_STARTED], 1) << "the guard was drawn with its skin";
  // The looks fall between the face's updates: near shut, never past it.
  EXPECT_GT(r.notes[NOTE_FACE_MAX], 500) << "the lid closed";
  EXPECT_GT(r.notes[NOTE_SKIN_MAX], 500) << "the skin's eyelid morph closed";
  EXPECT_LE(r.notes[NOTE_SKIN_MAX], FACE_BLINK_SHUT * NOTE_SCALE);
  EXPECT_GT(r.notes[NOTE_SKIN_FRAMES], 5) << "over the frames of the blink";
  EXPECT_EQ(r.notes[NOTE_MISMATCHES], 0) << "the skin's weight is the face's";
  EXPECT_EQ(r.notes[NOTE_SKIN_OPEN], 0) << "an open lid asks the skin for nothing";
}

// ---- far riders ----

constexpr uint32_t RIDE_FRAMES = 130, RIFLE_AT = 45, RIDE_AT = 50, TURRET_AT = 75, STOP_AT = 100;
constexpr object_handle STAND_IN_SEAT = 0x7ff00001u, STAND_IN_TURRET = 0x7ff00002u;
// 54 m behind, 10 m above: 75 m as the level of detail measures with a 60 degree view, beyond the
// 60 m of a rider's render but within the 90 m up to which riders are still posed.
constexpr float FAR_CAMERA = 53.0f;
constexpr int NOTE_RIDE_FRAME = 0, NOTE_RIDING = 1, NOTE_HIDDEN = 2, NOTE_HIDDEN_PALETTES = 3, NOTE_ON_TURRET = 4,
              NOTE_TURRET_DRAWN = 5, NOTE_BACK_DRAWN = 6, NOTE_PALETTE_JUMPS = 7, NOTE_PALETTES = 8, NOTE_POSES = 9,
              NOTE_BACK_LOOKS = 10, NOTE_ITEMS = 11, NOTE_HIDDEN_ITEMS_DRAWN = 12;
int32_t g_palettes = -1, g_poses = 0, g_hidden_palettes = -1;

// A rifle hanging from the guard.
void give_rifle(object* guard) {
  prop_block block;
  if (!item_create_props_init(&block, guard->position, guard->orientation, item_info_find("rifle"), ITEM_NO_BODY, 0,
                              -1.0f))
    return;
  item* it =
      item_from_object(object_create(&world_main(), object_type_id("item"), &block, nullptr, OBJECT_HANDLE_NONE));
  if (it) object_attach_child(it, guard);
}

// The guard's carried items: how many, and how many of them are drawn.
void count_items(object* guard, int* items, int* drawn) {
  *items = *drawn = 0;
  object* child = guard->first_child;
  for (int n = child ? object_child_count(guard) : 0; n > 0 && child; --n, child = child->next_sibling) {
    const item* it = child->type == OBJECT_TYPE_ITEM ? item_from_object(child) : nullptr;
    if (!it || !it->mesh_instance) continue;
    ++*items;
    *drawn += instance_drawn(it->mesh_instance) ? 1 : 0;
  }
}

void observe_ride(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_RIDE_FRAME]);
  npc* guard = demo_guard();
  human_instance* r = guard ? human_instance_of(guard) : nullptr;
  if (!r || !r->anim || !r->anim->skin || frame < RIFLE_AT) return;
  const human_render_state& s = r->render;
  const bool drawn = s.instance.on && instance_drawn(r->anim->skin);
  if (frame < RIDE_AT) {
    if (frame == RIFLE_AT) give_rifle(guard);
    return;
  }
  // Palettes and poses counted between looks: one palette a posed frame at most.
  if (g_palettes >= 0 && s.instance.palettes - g_palettes > 1) ++g_demo.notes[NOTE_PALETTE_JUMPS];
  if (g_palettes >= 0) g_demo.notes[NOTE_PALETTES] += s.instance.palettes - g_palettes;
  if (g_palettes >= 0 && guard->loco.poses_asked != g_poses) ++g_demo.notes[NOTE_POSES];
  g_palettes = s.instance.palettes;
  g_poses = guard->loco.poses_asked;
  if (frame == RIDE_AT) {
    // The camera far away: the guard rides a seat out there.
    camera_external_hold(guard->position + vector3{0.0f, 10.0f, FAR_CAMERA}, 180.0f, 5.0f, 60.0f);
    camera_publish();
  }
  if (frame >= RIDE_AT && frame < STOP_AT) {
    g_demo.notes[NOTE_RIDING] = 1;
    guard->vehicle_handle = STAND_IN_SEAT;
  }
  if (frame >= TURRET_AT && frame < STOP_AT) {
    g_demo.notes[NOTE_ON_TURRET] = 1;
    guard->status.turret = STAND_IN_TURRET;
  }
  if (frame == STOP_AT) {
    guard->vehicle_handle = OBJECT_HANDLE_NONE;
    guard->status.turret = OBJECT_HANDLE_NONE;
    camera_mode_pop(CAMERA_MODE_EXTERNAL);
  }
  // Each look sees the render update of the frame before.
  if (frame == RIDE_AT + 2) g_hidden_palettes = s.instance.palettes;
  if (frame > RIDE_AT + 1 && frame <= TURRET_AT) {
    const bool hidden =
        !s.instance.on && !instance_drawn(r->anim->skin) && (guard->human_flags[3] & HUMAN_F3_DISTANT_RIDER);
    g_demo.notes[NOTE_HIDDEN] += hidden ? 1 : 0;
    int items = 0, items_drawn = 0;
    count_items(guard, &items, &items_drawn);
    g_demo.notes[NOTE_ITEMS] = std::max(g_demo.notes[NOTE_ITEMS], items);
    g_demo.notes[NOTE_HIDDEN_ITEMS_DRAWN] += items_drawn;
  }
  if (frame == TURRET_AT) g_demo.notes[NOTE_HIDDEN_PALETTES] = s.instance.palettes - g_hidden_palettes;
  if (frame > TURRET_AT + 1 && frame <= STOP_AT) {
    int items = 0, items_drawn = 0;
    count_items(guard, &items, &items_drawn);
    g_demo.notes[NOTE_TURRET_DRAWN] += drawn && items_drawn == items ? 1 : 0;
  }
  if (frame > STOP_AT + 1) {
    ++g_demo.notes[NOTE_BACK_LOOKS];
    g_demo.notes[NOTE_BACK_DRAWN] += drawn && !(guard->human_flags[3] & HUMAN_F3_DISTANT_RIDER);
  }
}

TEST_F(guard_render, a_far_rider_is_hidden_without_palettes_and_drawn_on_a_turret_and_on_foot) {
  const demo_result r = run(nullptr, RIDE_FRAMES, observe_ride);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_RIDING], 1) << "the guard streamed in with its skin";
  ASSERT_EQ(r.notes[NOTE_ON_TURRET], 1);
  EXPECT_EQ(r.notes[NOTE_HIDDEN], static_cast<int32_t>(TURRET_AT - RIDE_AT - 1)) << "hidden on every frame it rode";
  EXPECT_EQ(r.notes[NOTE_HIDDEN_PALETTES], 0) << "a hidden skin takes no palette";
  EXPECT_GT(r.notes[NOTE_ITEMS], 0) << "the rifle hangs from the guard";
  EXPECT_EQ(r.notes[NOTE_HIDDEN_ITEMS_DRAWN], 0) << "a far rider's items are hidden with it";
  EXPECT_EQ(r.notes[NOTE_TURRET_DRAWN], static_cast<int32_t>(STOP_AT - TURRET_AT - 1))
      << "a turret gunner is drawn with its items";
  EXPECT_GT(r.notes[NOTE_BACK_LOOKS], 10);
  EXPECT_EQ(r.notes[NOTE_BACK_DRAWN], r.notes[NOTE_BACK_LOOKS]) << "drawn again on foot";
  EXPECT_EQ(r.notes[NOTE_PALETTE_JUMPS], 0) << "one palette a frame at most";
  EXPECT_GT(r.notes[NOTE_PALETTES], 0);
  EXPECT_LE(r.notes[NOTE_PALETTES], r.notes[NOTE_POSES] + 1) << "a palette without a pose";
}

}  // namespace
