// What the upgrades put on the player in the running demo. The special material effect of the
// hammers: a hammer's item row gives its effect, the effect shows on the player's skin and on a
// carried prop (not on the rig's own handle, which draws through the skin), a skin refresh keeps it
// on the body, and removing the effects takes it off both. The armour: level 1 hangs the vest in the
// armour slot, level 2 adds the plates (and the vest too when none is worn yet), and each is drawn.
#include <cmath>
#include <cstring>

#include "characters/anim/anim_instance.h"
#include "characters/human_instance.h"
#include "characters/human_services.h"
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

// Armour notes: the items in the armour slot after each step, by row.
enum armour_note : int {
  ARMOUR_PLAYER,
  ARMOUR_BEFORE,     // 1: no armour is worn at the start
  ARMOUR_L1_VEST,    // vests after level 1
  ARMOUR_L1_PLATES,  // plates after level 1
  ARMOUR_L2_VEST,    // vests after level 2 on top
  ARMOUR_L2_PLATES,
  ARMOUR_FRESH_VEST,  // a second player-like start: level 2 with no armour worn gives both
  ARMOUR_FRESH_PLATES,
  ARMOUR_DRAWN,       // every armour item has a render instance
  ARMOUR_FOLLOWS_CM,  // how far the vest stands from the player after it walked 3 m, in cm
  ARMOUR_UNKNOWN,     // 1: an unknown item is refused
};

int in_armour_slot(const player* p, const char* row, bool* drawn) {
  int n = 0;
  object* first = p->first_child;
  for (object* c = first; c; c = object_next_child(p, c)) {
    const item* it = item_from_object(c);
    if (!it || it->is_being_destroyed() || it->attach_slot != PROGRESS_SLOT_ARMOUR || !it->info ||
        std::strcmp(it->info->name, row) != 0)
      continue;
    ++n;
    if (drawn && !it->mesh_instance) *drawn = false;
  }
  return n;
}

const item* worn_vest(const player* p) {
  object* first = p->first_child;
  for (object* c = first; c; c = object_next_child(p, c))
    if (const item* it = item_from_object(c);
        it && !it->is_being_destroyed() && it->info && std::strcmp(it->info->name, "Ruduv_Armor_L1") == 0)
      return it;
  return nullptr;
}

// Takes every armour item off (the fresh start of the third step); the items go at the frame's end.
void take_armour_off(player* p) {
  object* first = p->first_child;
  object* doomed[16];
  int n = 0;
  for (object* c = first; c && n < 16; c = object_next_child(p, c))
    if (const item* it = item_from_object(c); it && it->attach_slot == PROGRESS_SLOT_ARMOUR) doomed[n++] = c;
  for (int i = 0; i < n; ++i) object_destroy(doomed[i], &world_main(), false);
}

void observe_armour(float) {
  static uint32_t frame = 0;
  ++frame;
  player* p = local_player_get();
  if (!p) return;
  int32_t* n = g_demo.notes;
  if (frame == APPLY_FRAME) {
    n[ARMOUR_PLAYER] = 1;
    n[ARMOUR_FOLLOWS_CM] = -1;
    n[ARMOUR_BEFORE] = !progress_hooks_get().has_armour(p);
    player_create_armour(p, 1);
    n[ARMOUR_L1_VEST] = in_armour_slot(p, "Ruduv_Armor_L1", nullptr);
    n[ARMOUR_L1_PLATES] = in_armour_slot(p, "Ruduv_Armor_L2", nullptr);
    player_create_armour(p, 2);
    n[ARMOUR_L2_VEST] = in_armour_slot(p, "Ruduv_Armor_L1", nullptr);
    n[ARMOUR_L2_PLATES] = in_armour_slot(p, "Ruduv_Armor_L2", nullptr);
    n[ARMOUR_UNKNOWN] = !progress_hooks_get().attach_item(p, "no_such_armour", PROGRESS_SLOT_ARMOUR);
  }
  if (frame == LOOK_FRAME) {
    bool drawn = true;
    in_armour_slot(p, "Ruduv_Armor_L1", &drawn);
    in_armour_slot(p, "Ruduv_Armor_L2", &drawn);
    n[ARMOUR_DRAWN] = drawn;
    take_armour_off(p);
    player_create_armour(p, 2);
    n[ARMOUR_FRESH_VEST] = in_armour_slot(p, "Ruduv_Armor_L1", nullptr);
    n[ARMOUR_FRESH_PLATES] = in_armour_slot(p, "Ruduv_Armor_L2", nullptr);
    human_teleport(p, p->position + vector3{3.0f, 0.0f, 0.0f}, p->orientation, 1.0f, true);
  }
  if (frame == GONE_FRAME)
    if (const item* vest = worn_vest(p))
      n[ARMOUR_FOLLOWS_CM] = static_cast<int32_t>(std::lround(vector3_distance(vest->position, p->position) * 100.0f));
}

TEST_F(demo_game, armour_upgrades_hang_the_vest_and_the_plates_from_the_player) {
  const demo_result r = run(nullptr, FRAMES, observe_armour);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[ARMOUR_PLAYER], 1);
  EXPECT_EQ(n[ARMOUR_BEFORE], 1);
  EXPECT_EQ(n[ARMOUR_L1_VEST], 1) << "level 1 is the vest";
  EXPECT_EQ(n[ARMOUR_L1_PLATES], 0);
  EXPECT_EQ(n[ARMOUR_L2_VEST], 1) << "level 2 over the vest adds no second vest";
  EXPECT_EQ(n[ARMOUR_L2_PLATES], 1);
  EXPECT_EQ(n[ARMOUR_FRESH_VEST], 1) << "level 2 with no armour worn brings the vest too";
  EXPECT_EQ(n[ARMOUR_FRESH_PLATES], 1);
  EXPECT_EQ(n[ARMOUR_DRAWN], 1) << "the armour items are drawn";
  EXPECT_GE(n[ARMOUR_FOLLOWS_CM], 0) << "the vest is worn at the end";
  EXPECT_LE(n[ARMOUR_FOLLOWS_CM], 5) << "the vest follows the player";
  EXPECT_EQ(n[ARMOUR_UNKNOWN], 1);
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
