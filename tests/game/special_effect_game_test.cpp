// The special material effect of the hammers on the player in the running demo: a hammer's item
// row gives its effect, the effect shows on the player's skin and on a carried prop (not on the rig's
// own handle, which draws through the skin), a skin refresh keeps it on the body, and removing the
// effects takes it off both.
#include <cstring>

#include "characters/anim/anim_instance.h"
#include "characters/human_instance.h"
#include "characters/player.h"
#include "characters/player_progress.h"
#include "effects/material_effects.h"
#include "effects/matfx_table.h"
#include "render/resources/skin_instance.h"
#include "tests/game/demo_game.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"
#include "world/world.h"

namespace {

constexpr uint32_t APPLY_FRAME = 30, LOOK_FRAME = 32, REMOVE_FRAME = 33, GONE_FRAME = 35, FRAMES = 40;

enum note : int {
  NOTE_SKIN,           // the player has a skin to show the effect
  NOTE_SHEEN,          // the effect row exists
  NOTE_HAMMER_ROW,     // 1: a row with the effect answers it, an unknown hammer -1
  NOTE_PROP,           // the carried prop has a render instance
  NOTE_BODY_HANDLE,    // 1: the body took a handle, the rig's handle stayed empty
  NOTE_PROP_HANDLE,    // 1: the prop took the next handle
  NOTE_SKIN_SHOWN,     // the skin shows an effect map after the frame
  NOTE_PROP_SHOWN,     // so does the prop
  NOTE_REFRESHED,      // 1: a body refresh leaves the effect on the skin with a new body handle
  NOTE_REMOVED,        // player_remove_effects answered that something was removed
  NOTE_SKIN_CLEARED,   // the skin shows its own map again
  NOTE_PROP_CLEARED,   // so does the prop
  NOTE_HANDLES_CLEAR,  // every handle is -1 and the effect id cleared
};

object_handle g_prop = OBJECT_HANDLE_NONE;

rl_skin_instance* skin_of(const player* p) {
  const human_instance* r = human_instance_of(p);
  return r && r->anim ? r->anim->skin : nullptr;
}

rl_mesh_instance* prop_instance() {
  const item* it = item_from_object(object_from_handle(g_prop));
  return it ? it->mesh_instance : nullptr;
}

void carry_prop(player* p) {
  prop_block block;
  if (!item_create_props_init(&block, p->position, p->orientation, item_info_find("prop_lamp"), ITEM_NO_BODY, 0, -1.0f))
    return;
  item* it =
      item_from_object(object_create(&world_main(), object_type_id("item"), &block, nullptr, OBJECT_HANDLE_NONE));
  if (it && object_attach_child(it, p)) g_prop = it->handle;
}

void apply(player* p) {
  int32_t* n = g_demo.notes;
  const int sheen = material_effect_find("weapon_sheen");
  n[NOTE_SHEEN] = sheen >= 0;
  item_info* rifle = const_cast<item_info*>(item_info_find("rifle"));
  if (!rifle || sheen < 0) return;
  const int32_t kept = rifle->material_effect;
  rifle->material_effect = sheen;
  const progress_hooks& hooks = progress_hooks_get();
  n[NOTE_HAMMER_ROW] = hooks.hammer_effect("rifle") == sheen && hooks.hammer_effect("no_such_hammer") == -1;
  rifle->material_effect = kept;
  carry_prop(p);
  n[NOTE_PROP] = prop_instance() != nullptr;
  player_apply_material_effect(p, sheen);
  n[NOTE_BODY_HANDLE] = p->special_body_effect >= 0 && p->special_effect_handles[0] == -1;
  n[NOTE_PROP_HANDLE] = p->special_effect_handles[1] >= 0;
}

void look(player* p) {
  int32_t* n = g_demo.notes;
  n[NOTE_SKIN_SHOWN] = material_effect_shown_map(skin_of(p)) != nullptr;
  n[NOTE_PROP_SHOWN] = prop_instance() && material_effect_shown_map(prop_instance()) != nullptr;
  const int32_t body = p->special_body_effect;
  player_refresh_body_effect(p);
  n[NOTE_REFRESHED] = p->special_body_effect >= 0 && p->special_body_effect != body && p->special_effect >= 0;
}

void take_off(player* p) {
  g_demo.notes[NOTE_REMOVED] = player_remove_effects(p);
  bool clear = p->special_effect == -1 && p->special_body_effect == -1;
  for (int32_t h : p->special_effect_handles) clear = clear && h == -1;
  g_demo.notes[NOTE_HANDLES_CLEAR] = clear;
}

void observe(float) {
  static uint32_t frame = 0;
  ++frame;
  player* p = local_player_get();
  if (!p) return;
  int32_t* n = g_demo.notes;
  if (frame == APPLY_FRAME) {
    n[NOTE_SKIN] = skin_of(p) != nullptr;
    apply(p);
  }
  if (frame == LOOK_FRAME) look(p);
  if (frame == REMOVE_FRAME) take_off(p);
  if (frame == GONE_FRAME) {
    n[NOTE_SKIN_CLEARED] = skin_of(p) && material_effect_shown_map(skin_of(p)) == nullptr;
    n[NOTE_PROP_CLEARED] = prop_instance() && material_effect_shown_map(prop_instance()) == nullptr;
  }
}

TEST_F(demo_game, the_hammers_special_effect_shows_on_the_player_and_its_prop_until_removed) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_SKIN], 1) << "the player is drawn with a skin";
  ASSERT_EQ(n[NOTE_SHEEN], 1) << "the effect table has the sheen";
  EXPECT_EQ(n[NOTE_HAMMER_ROW], 1) << "a hammer's effect is its item row's";
  ASSERT_EQ(n[NOTE_PROP], 1) << "the carried prop is drawn";
  EXPECT_EQ(n[NOTE_BODY_HANDLE], 1);
  EXPECT_EQ(n[NOTE_PROP_HANDLE], 1) << "a carried item that is no weapon takes the effect";
  EXPECT_EQ(n[NOTE_SKIN_SHOWN], 1);
  EXPECT_EQ(n[NOTE_PROP_SHOWN], 1);
  EXPECT_EQ(n[NOTE_REFRESHED], 1) << "the body's effect is made again on a refresh";
  EXPECT_EQ(n[NOTE_REMOVED], 1);
  EXPECT_EQ(n[NOTE_HANDLES_CLEAR], 1);
  EXPECT_EQ(n[NOTE_SKIN_CLEARED], 1) << "the removed effect leaves the skin";
  EXPECT_EQ(n[NOTE_PROP_CLEARED], 1) << "... and the prop";
}

}  // namespace
