// Blood on a struck guard in the running demo game: a blow sprays blood and marks the ground, a rifle round that leaves
// the guard alive sprays none and the killing one sprays at its hit point.
#include <string>

#include "characters/character_table.h"
#include "characters/human_damage.h"
#include "characters/human_hits.h"
#include "characters/npc.h"
#include "effects/decals.h"
#include "effects/effect_counts.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/hit_processing.h"
#include "weapons/shot_record.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 45, PLACE_FRAME = 3, STRIKE_FRAME = 40;
constexpr int NOTE_FRAME = 0, NOTE_ROUND_HIT = 1, NOTE_ROUND_SPRAY = 2, NOTE_ROUND_SPRAY_AT = 3, NOTE_BLOW_DECALS = 4,
              NOTE_BLOW_SPRAY = 5, NOTE_ALIVE_NO_SPRAY = 6;
const vector3 GUARD_PLACE{74.0f, 10.5f, -130.0f};

object_handle g_guard = OBJECT_HANDLE_NONE;

npc* place_guard() {
  g_guard = demo_guard_place(GUARD_PLACE);
  return npc_from_handle(g_guard);
}

// The newest impact effect, when it is a blood spray.
object_effect* newest_spray() {
  object_effect* e =
      object_effect_from_object(object_from_handle(&world_main(), effect_counts_get().last[EFFECT_ORIGIN_IMPACT]));
  return e && e->row && std::string(e->row->name) == "char_blood_spray" ? e : nullptr;
}

// A rifle round through the chest from 3 m south, traced and its hit processed as a fired round's;
// true when it struck the guard.
bool rifle_round(npc* guard, vector3* at) {
  *at = guard->position + vector3{0.0f, 1.3f, 0.0f};
  shot_record record;
  weapon_shot_record_init(*at + vector3{0.0f, 0.0f, 3.0f}, *at - vector3{0.0f, 0.0f, 3.0f}, &record,
                          weapon_info_find("rifle"));
  if (!weapon_fire(nullptr, &record, false, 0.0f) || record.hit_object != guard->handle) return false;
  weapon_process_hit(nullptr, record);
  return true;
}

void observe(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  if (frame == PLACE_FRAME) place_guard();
  if (frame != STRIKE_FRAME) return;
  npc* guard = npc_from_handle(g_guard);
  if (!guard) return;
  // A blow from above: no attacker, so the blood goes along the contact's inward normal, down to
  // the ground at the guard's feet.
  const int32_t decals = effect_counts_get().decals_placed;
  const int32_t sprays = effect_counts_get().created[EFFECT_ORIGIN_IMPACT];
  // The guard's position is about 0.9 m above the ground: the chest, 0.4 m higher, is within a
  // blow's 2 m reach of the ground below.
  const vector3 chest = guard->position + vector3{0.0f, 0.4f, 0.0f};
  take_melee_hit(guard, nullptr, 5.0f, vector3{}, chest, vector3{0.0f, 1.0f, 0.0f}, 0, nullptr);
  g_demo.notes[NOTE_BLOW_DECALS] = effect_counts_get().decals_placed - decals;
  g_demo.notes[NOTE_BLOW_SPRAY] =
      effect_counts_get().created[EFFECT_ORIGIN_IMPACT] > sprays && newest_spray() != nullptr;
  // A round that leaves the guard alive sprays nothing; the killing one sprays at its hit point.
  const int32_t before = effect_counts_get().created[EFFECT_ORIGIN_IMPACT];
  guard->hit_points = 1.0e6f;
  vector3 at;
  const bool struck = rifle_round(guard, &at);
  g_demo.notes[NOTE_ALIVE_NO_SPRAY] = struck && effect_counts_get().created[EFFECT_ORIGIN_IMPACT] == before;
  guard->hit_points = 1.0f;
  g_demo.notes[NOTE_ROUND_HIT] = rifle_round(guard, &at);
  object_effect* spray = newest_spray();
  g_demo.notes[NOTE_ROUND_SPRAY] = spray != nullptr && guard->is_dead();
  g_demo.notes[NOTE_ROUND_SPRAY_AT] = spray && vector3_length(spray->position - at) < 0.5f;
}

// A story character outside a mission is protected: the decals take the characters' answer, and a
// blow marks no ground with its blood. The guard keeps its answer until its row says otherwise.
constexpr int NOTE_PLAIN_PROTECTED = 7, NOTE_STORY_PROTECTED = 8, NOTE_PLAYER_PROTECTED = 9, NOTE_STORY_DECALS = 10;
character_info g_story_row;

void observe_story_guard(float) {
  const uint32_t frame = static_cast<uint32_t>(++g_demo.notes[NOTE_FRAME]);
  if (frame == PLACE_FRAME) place_guard();
  if (frame != STRIKE_FRAME) return;
  npc* guard = npc_from_handle(g_guard);
  if (!guard || !guard->info) return;
  const decal_hooks& hooks = decal_hooks_get();
  g_demo.notes[NOTE_PLAIN_PROTECTED] = hooks.is_protected_character(guard);
  g_demo.notes[NOTE_PLAYER_PROTECTED] =
      hooks.is_protected_character(object_from_handle(&world_main(), local_player_handle()));
  g_story_row = *guard->info;
  g_story_row.flags2 |= CHARACTER2_STORY_CHARACTERS;
  guard->info = &g_story_row;
  g_demo.notes[NOTE_STORY_PROTECTED] = hooks.is_protected_character(guard);
  const int32_t decals = effect_counts_get().decals_placed;
  const vector3 chest = guard->position + vector3{0.0f, 0.4f, 0.0f};
  take_melee_hit(guard, nullptr, 5.0f, vector3{}, chest, vector3{0.0f, 1.0f, 0.0f}, 0, nullptr);
  g_demo.notes[NOTE_STORY_DECALS] = effect_counts_get().decals_placed - decals;
}

class blood_game : public demo_game {};

TEST_F(blood_game, a_story_character_outside_a_mission_takes_no_decals) {
  const demo_result r = run(nullptr, FRAMES, observe_story_guard);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_PLAIN_PROTECTED], 0) << "a guard of a plain row takes decals";
  EXPECT_EQ(r.notes[NOTE_PLAYER_PROTECTED], 0) << "the player of a plain row takes decals";
  EXPECT_EQ(r.notes[NOTE_STORY_PROTECTED], 1) << "a story character's row protects it";
  EXPECT_EQ(r.notes[NOTE_STORY_DECALS], 0) << "the blow marks nothing with a protected guard's blood";
}

TEST_F(blood_game, a_blow_and_a_killing_round_spray_blood_and_a_round_that_leaves_the_guard_alive_does_not) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_BLOW_SPRAY], 1);
  EXPECT_GE(r.notes[NOTE_BLOW_DECALS], 1) << "the blow places the blood decal on the ground";
  EXPECT_EQ(r.notes[NOTE_ALIVE_NO_SPRAY], 1) << "a round that strikes and does not kill sprays no blood";
  EXPECT_EQ(r.notes[NOTE_ROUND_HIT], 1);
  EXPECT_EQ(r.notes[NOTE_ROUND_SPRAY], 1) << "the killing round sprays blood";
  EXPECT_EQ(r.notes[NOTE_ROUND_SPRAY_AT], 1) << "at the round's hit point";
}

}  // namespace
