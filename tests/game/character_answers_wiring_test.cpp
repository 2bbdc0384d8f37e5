// What the game installs for the characters' questions that the weapons, the camera and the world
// answer: the move speed factor and the busy test of the weapon in use, the camera's body test and
// held-item fade, the shot trace through a human and the satellite view's checkpoint. Each is
// asked in the running demo game, before and after the fact it reads is changed.
#include <gtest/gtest.h>

#include "app/level_flow.h"
#include "camera/camera_satellite.h"
#include "camera/camera_subject.h"
#include "characters/human_equipment.h"
#include "characters/human_hit_hooks.h"
#include "characters/human_locomotion.h"
#include "characters/human_render.h"
#include "characters/player.h"
#include "characters/player_cover.h"
#include "tests/game/demo_game.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/human_actor.h"
#include "world/level/saved_world.h"

namespace {

// Each note is 1 when the answers before and after the change were the expected pair.
constexpr int NOTE_ARMED = 0, NOTE_MOVE_FACTOR = 1, NOTE_BUSY = 2, NOTE_BODY = 3, NOTE_FADE = 4, NOTE_SHOT = 5,
              NOTE_CHECKPOINT = 6;
constexpr uint32_t CHECKPOINT_FRAME = 50;

// The row's player factor moves the player; the weapon's busy bit makes it busy.
void note_weapon(player* p) {
  weapon* w = weapon_from_object(human_get_weapon(p));
  if (!w || !w->winfo || g_demo.notes[NOTE_ARMED]) return;
  g_demo.notes[NOTE_ARMED] = 1;
  weapon_info* row = const_cast<weapon_info*>(w->winfo);
  const float plain = human_locomotion_services_get().weapon_speed_factor(p);
  const float kept = row->player_move_speed;
  row->player_move_speed = 0.5f;
  const float slowed = human_locomotion_services_get().weapon_speed_factor(p);
  row->player_move_speed = kept;
  g_demo.notes[NOTE_MOVE_FACTOR] = plain == 1.0f && slowed == 0.5f;
  const bool idle = player_cover_hooks_get().weapon_busy(p);
  const uint8_t flags = w->state_flags;
  w->state_flags |= WEAPON_BUSY;
  const bool busy = player_cover_hooks_get().weapon_busy(p);
  w->state_flags = flags;
  g_demo.notes[NOTE_BUSY] = !idle && busy;
}

// The camera finds itself inside the player's body at its centre and not 10 m away; the fade it
// hands on stays in the player's render state.
void note_camera(player* p) {
  const camera_subject_hooks& subject = camera_subject_hooks_get();
  const vector3 centre = human_centre(p);
  g_demo.notes[NOTE_BODY] =
      subject.body_contains(p, centre, 0.25f) && !subject.body_contains(p, centre + vector3{10.0f, 0.0f, 0.0f}, 0.25f);
  human_render_state* s = human_render_state_of(p);
  if (!s) return;
  const float kept = s->alpha;
  subject.held_item_fade(0.25f);
  g_demo.notes[NOTE_FADE] = s->alpha == 0.25f;
  subject.held_item_fade(kept);
}

// A shot from the player's chest down into the ground passes through the player; one up into the
// open sky meets nothing and stops in it.
void note_shot(player* p) {
  const human_hit_hooks& hits = human_hit_hooks_get();
  const vector3 chest = p->position + vector3{0.0f, 1.2f, 0.0f};
  const bool down = hits.shot_passes_through(chest, p->position - vector3{0.0f, 5.0f, 0.0f}, nullptr);
  const bool up = hits.shot_passes_through(chest, p->position + vector3{0.0f, 200.0f, 0.0f}, nullptr);
  g_demo.notes[NOTE_SHOT] = down && !up;
}

// The satellite view's exit asks the world for a checkpoint with the player at the transform; the
// test takes the request back before the frame ends.
void note_checkpoint(player* p) {
  const bool pending = level_flags() & LEVEL_FLAG_CHECKPOINT_PENDING;
  satellite_services_get().checkpoint_at(p->position, p->orientation);
  const uint32_t asked = LEVEL_FLAG_CHECKPOINT_PENDING | LEVEL_FLAG_RESPAWN_GIVEN;
  g_demo.notes[NOTE_CHECKPOINT] =
      !pending && (level_flags() & asked) == asked && (level_second_flags() & LEVEL_FLAG2_RELOAD) != 0;
  level_flags() &= ~asked;
  level_second_flags() = 0;
}

void note_answers(float) {
  player* p = local_player_get();
  if (!p) return;
  static uint32_t frame = 0;
  ++frame;
  note_weapon(p);
  if (frame == 2) note_camera(p);
  if (frame == 30) note_shot(p);
  if (frame == CHECKPOINT_FRAME) note_checkpoint(p);
}

using character_answers_wiring = demo_game;

TEST_F(character_answers_wiring, the_game_installs_the_weapons_camera_and_world_answers_to_the_characters) {
  const demo_result r = run("demo_shot.txt", 60, note_answers);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_ARMED], 1) << "the player holds a weapon";
  EXPECT_EQ(r.notes[NOTE_MOVE_FACTOR], 1) << "the row's player move speed is the locomotion's factor";
  EXPECT_EQ(r.notes[NOTE_BUSY], 1) << "the weapon's busy bit keeps the player out of cover";
  EXPECT_EQ(r.notes[NOTE_BODY], 1) << "the camera's body test is the player's hit shapes";
  EXPECT_EQ(r.notes[NOTE_FADE], 1) << "the camera's fade is kept in the player's render state";
  EXPECT_EQ(r.notes[NOTE_SHOT], 1) << "a shot into the ground passes through, one into the sky does not";
  EXPECT_EQ(r.notes[NOTE_CHECKPOINT], 1) << "the satellite view's exit is the world's checkpoint";
}

}  // namespace
