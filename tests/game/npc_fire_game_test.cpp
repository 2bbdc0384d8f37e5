// The demo guard, given the demo shotgun (a single-shot firearm) and told to fire at a point well to
// its side: its look turns the head and then the body towards the point, each shot plays the fire
// action of its standing base state, and an empty magazine is reloaded from the reserve before
// firing resumes. (The rifle it carries is automatic: its rounds leave in the weapons' pass, which
// plays no fire action.)
#include <cmath>
#include <cstdio>
#include <cstring>

#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_pose.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/human_look.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_weapons.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/weapon.h"
#include "world/inventory_items.h"

namespace {

constexpr uint32_t FRAMES = 450;
constexpr int64_t FRAME_US = 33333;
constexpr int SHOTS = 8;
constexpr int32_t LOADED = 3;       // the rounds left in the magazine when the order is given
constexpr float SIDE_ANGLE = 2.0f;  // radians from the guard's facing to the point

enum note_index : int {
  NOTE_STARTED,             // frame the order was given (0: the guard never stood with the shotgun)
  NOTE_FIRST_SHOT,          // frame of the first round
  NOTE_FACING_AT_FIRST,     // the body's facing towards the point at the first round, x1000
  NOTE_HEAD_TURNED_FIRST,   // the look chain took the target before the body faced it
  NOTE_SHOTS,               // rounds fired
  NOTE_FIRE_ACTIONS,        // shots that played "stand fire" in the fire group
  NOTE_RELOADS,             // reloads begun
  NOTE_SHOTS_AFTER_RELOAD,  // rounds fired after the first reload
  NOTE_MAGAZINE,            // the magazine's size
  NOTE_LAST_FACING,         // the body's facing towards the point at the last frame, x1000
  NOTE_GIVEN,               // frame the shotgun was given and selected
  NOTE_TRIGGER,             // the trigger type of the weapon in hand when the order was given
  NOTE_KICKS,               // shots after which the right hand was thrown up with the recoil
  NOTE_KICK_MM,             // the right hand's smallest move over the first frames of a shot, mm
};
constexpr int KICK_FRAMES = 2;   // the fire clip's recoil peaks two frames in
constexpr int32_t KICK_MM = 50;  // the recoil throws the hand this far at least (the idle sway: a few cm)

uint32_t g_frame = 0;
vector3 g_point;

float facing_towards(const npc* n) {
  const vector3 to = vector3_normalized_safe(vector3{g_point.x - n->position.x, 0.0f, g_point.z - n->position.z});
  return vector3_dot(n->orientation.forward, to);
}

void order(npc* n) {
  vector3 side = n->orientation.forward;
  vector3_rotate_y(side, SIDE_ANGLE);
  g_point = n->position + side * 10.0f + vector3{0.0f, 1.5f, 0.0f};
  human_set_look_target(g_point, n, true, 0.0f);
  n->human_flags[1] |= HUMAN_F1_AIMING;
  if (weapon* w = weapon_from_object(human_get_weapon(n))) weapon_set_clip_ammo(w, LOADED);
  g_demo.notes[NOTE_STARTED] = static_cast<int32_t>(g_frame);
}

int32_t g_rounds = -1;   // the magazine's count at the end of the last frame
vector3 g_hand_at_shot;  // the right hand in the guard's frame as the last shot left
int g_kick_wait = 0;     // frames until the hand is looked at again

// The right hand in the guard's own frame, from its pose.
bool right_hand(const npc* n, vector3* out) {
  const anim_controller* c = human_anim_controller(n);
  const int bone = c ? anim_player_find_bone(c->player, "r-hand") : -1;
  matrix33 frame;
  return bone >= 0 && anim_player_get_bone_world_transform(c->player, bone, matrix43{}, vector3{}, out, &frame);
}

// A shot's recoil shows in the pose: the hand moves well beyond the standing sway.
void check_kick(const npc* n, int32_t* notes) {
  vector3 hand;
  if (g_kick_wait == 0 || --g_kick_wait > 0 || !right_hand(n, &hand)) return;
  const int32_t moved = static_cast<int32_t>(std::lround(vector3_length(hand - g_hand_at_shot) * 1000.0f));
  notes[NOTE_KICK_MM] = notes[NOTE_KICK_MM] == 0 ? moved : std::min(notes[NOTE_KICK_MM], moved);
  if (moved >= KICK_MM) ++notes[NOTE_KICKS];
}

// Rounds leave in the weapons' pass while the trigger is held: the shots of a frame are the drop of
// the magazine since the last one.
void count_shots(npc* n, const human_weapon_view& v, float facing, int32_t* notes) {
  const int32_t fired = g_rounds > v.magazine_rounds ? g_rounds - v.magazine_rounds : 0;
  g_rounds = v.magazine_rounds;
  if (fired == 0) return;
  if (notes[NOTE_SHOTS] == 0) {
    notes[NOTE_FIRST_SHOT] = static_cast<int32_t>(g_frame);
    notes[NOTE_FACING_AT_FIRST] = static_cast<int32_t>(std::lround(facing * 1000.0f));
  }
  notes[NOTE_SHOTS] += fired;
  if (notes[NOTE_RELOADS] > 0) notes[NOTE_SHOTS_AFTER_RELOAD] += fired;
  const anim_controller* c = human_anim_controller(n);
  if (c && anim_controller_get_action(HUMAN_GROUP_FIRE, c) == anim_action_from_name("stand fire"))
    notes[NOTE_FIRE_ACTIONS] += fired;
}

void fire_step(npc* n, int32_t* notes) {
  human_weapon_view v;
  object* weapon = human_get_weapon(n);
  if (!weapon || !human_weapon_view_of(n, &v)) return;
  notes[NOTE_MAGAZINE] = v.magazine_size;
  const float facing = facing_towards(n);
  notes[NOTE_LAST_FACING] = static_cast<int32_t>(std::lround(facing * 1000.0f));
  if (g_rounds < 0) g_rounds = v.magazine_rounds;
  count_shots(n, v, facing, notes);
  if (v.reloading) return;
  if (v.magazine_rounds == 0) {
    human_release_trigger(n);
    if (human_reload_weapon(nullptr, n, true)) ++notes[NOTE_RELOADS];
    return;
  }
  if (facing < 0.98f) {
    if (n->look.flags & HUMAN_LOOK_AIMING) notes[NOTE_HEAD_TURNED_FIRST] = 1;
    human_release_trigger(n);
    return;
  }
  if (notes[NOTE_SHOTS] >= SHOTS) {
    human_release_trigger(n);
    return;
  }
  // A single-shot trigger fires once per pull: it is let go and pulled again each frame, and the
  // weapon's refire delay paces the shots.
  human_release_trigger(n);
  n->weapons.aim_point = g_point;
  vector3 hand;
  const bool posed = right_hand(n, &hand);
  if (human_pull_trigger(n, weapon) && posed) {
    g_hand_at_shot = hand;
    g_kick_wait = KICK_FRAMES;
  }
}

bool holds(const npc* n, const char* name) {
  return n->equipped_entry && n->equipped_entry->info && std::strcmp(n->equipped_entry->info->name, name) == 0 &&
         !(n->human_flags[0] & (HUMAN_F0_EQUIPPING | HUMAN_F0_UNEQUIPPING));
}

// The guard is handed the shotgun once it stands with its own rifle drawn, and draws it.
bool armed_with_shotgun(npc* n, int32_t* notes) {
  if (notes[NOTE_GIVEN] == 0) {
    if (!holds(n, "rifle")) return false;
    inventory_entry* shotgun = inventory_add_weapon_by_name("shotgun", n, 1, 30, -1, false, false);
    if (!shotgun) return false;
    human_select_inventory_entry(n, shotgun);
    notes[NOTE_GIVEN] = static_cast<int32_t>(g_frame);
    return false;
  }
  return holds(n, "shotgun");
}

void observe(float) {
  ++g_frame;
  npc* n = demo_guard();
  int32_t* notes = g_demo.notes;
  if (!n) return;
  demo_guard_hold_fire(n);
  n->script_control = NPC_SCRIPT_CONTROL;  // the scene fires its weapon, not its planner
  if (notes[NOTE_STARTED] == 0) {
    if (!armed_with_shotgun(n, notes)) return;
    if (n->move_mode != HUMAN_MODE_STOPPED || n->ragdoll_state != HUMAN_RAGDOLL_NONE) return;
    human_weapon_view v;
    if (human_weapon_view_of(n, &v)) notes[NOTE_TRIGGER] = v.trigger_type;
    order(n);
    return;
  }
  human_set_look_target(g_point, n, true, 0.0f);  // kept each frame, as the AI would
  check_kick(n, notes);
  fire_step(n, notes);
}

class npc_fire_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = FRAME_US; }
};

TEST_F(npc_fire_game, the_guard_told_to_fire_at_a_point_turns_fires_reloads_and_resumes) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[NOTE_GIVEN], 0) << "the guard never stood with its rifle drawn, or the shotgun was not given";
  ASSERT_GT(n[NOTE_STARTED], 0) << "the guard never drew the shotgun";
  EXPECT_EQ(n[NOTE_TRIGGER], HUMAN_TRIGGER_SINGLE);
  std::printf("ordered at frame %d, facing %d at the end, %d shots, the hand thrown %d mm at least\n", n[NOTE_STARTED],
              n[NOTE_LAST_FACING], n[NOTE_SHOTS], n[NOTE_KICK_MM]);
  ASSERT_GT(n[NOTE_SHOTS], 0) << "the guard never faced the point or never fired";
  EXPECT_TRUE(n[NOTE_HEAD_TURNED_FIRST]) << "the look took the target while the body was still turning";
  EXPECT_GT(n[NOTE_FIRST_SHOT], n[NOTE_STARTED] + 1) << "the body turned over several frames first";
  EXPECT_GE(n[NOTE_FACING_AT_FIRST], 980);
  EXPECT_EQ(n[NOTE_FIRE_ACTIONS], n[NOTE_SHOTS]) << "every shot played the fire action";
  EXPECT_EQ(n[NOTE_KICKS], n[NOTE_SHOTS])
      << "its recoil shows in the pose; the smallest hand move " << n[NOTE_KICK_MM] << " mm";
  ASSERT_GT(n[NOTE_MAGAZINE], 0);
  EXPECT_EQ(n[NOTE_RELOADS], 1) << "the emptied magazine was reloaded";
  EXPECT_EQ(n[NOTE_SHOTS_AFTER_RELOAD], SHOTS - LOADED) << "firing resumed from the full magazine after the reload";
  EXPECT_EQ(n[NOTE_SHOTS], SHOTS);
}

}  // namespace
