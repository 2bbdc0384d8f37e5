// The player's cover in the running demo, driven by posted keys only: a wall stands in front of the
// local player; walking forward into it enters cover, strafing slides along it to its edge and a
// further push steps out past the edge, and pulling back leaves cover. Two ammo boxes set down in
// front of the player: the HUD's prompt names the nearer one, the action key restocks the carried
// rifle from it, and the prompt moves on to the other box once this one is used up.
#include <cmath>

#include "base/frame_timer.h"
#include "base/keyboard.h"
#include "camera/camera_controller.h"
#include "camera/player_movement.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_hit_hooks.h"
#include "characters/human_hits.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "characters/player_cover.h"
#include "characters/player_inventory.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "tests/game/demo_game.h"
#include "ui/hud_messages.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "world/interaction_objects.h"
#include "world/inventory_items.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"
#include "world/zone_grid.h"

namespace {

constexpr uint32_t FRAMES = 600;
constexpr int64_t FRAME_US = 33333;  // 30 frames a second
constexpr float SETTLE_SECONDS = 1.0f;
constexpr float PHASE_SECONDS = 4.0f;  // the longest any step may take
constexpr float WALL_AHEAD = 1.5f;     // metres from the player to the wall's face
constexpr float WALL_HALF_WIDTH = 1.0f;
constexpr int KEY_W = 0x11, KEY_S = 0x1F, KEY_D = 0x20;

enum note : int {
  NOTE_WALL,     // the wall was placed
  NOTE_ENTERED,  // frames of walking before cover
  NOTE_MOVE_AFTER_ENTRY,
  NOTE_EDGE,         // the edge move reached (17 or 19)
  NOTE_EDGE_OFFSET,  // mm along the wall from where cover began
  NOTE_STEPPED_OUT,  // the step-out move reached (20 or 21)
  NOTE_LEFT,         // the action state after pulling back
  NOTE_PHASE,        // the phase the run ended in
  NOTE_WALL_CONTACT_FRAMES,
  NOTE_WALKED_MM,
  NOTE_SHIELDED,        // behind the wall the hits answer the cover's normal
  NOTE_SQUARE_SHOT_HP,  // hit points lost (x1000) to a shot straight through the wall's face
  NOTE_OUT_SHIELDED,    // stepped out, the hits still answer a cover normal
};

enum phase : int { SETTLE, WALK, SLIDE, STEP_OUT, LEAVE, DONE };

phase g_phase = SETTLE;
float g_time = 0.0f;
vector3 g_entry, g_start;
kit_object_id g_wall = KIT_NO_OBJECT;

void place_wall(const player* p) {
  const vector3 f = camera_flat_forward();
  const float yaw = std::atan2(f.x, f.z);
  kit_body_info body;
  body.shape = kit_shape_create_box({WALL_HALF_WIDTH, 1.5f, 0.1f}, 0.0f);
  const vector3 at = p->position + f * (WALL_AHEAD + 0.1f);
  body.position = {at.x, at.y + 1.0f, at.z};
  body.rotation = {0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)};
  body.motion_type = KIT_MOTION_FIXED;
  body.filter_info = collision_filter_make(0, 0);
  g_wall = kit_body_create(body);
  kit_shape_remove_reference(body.shape);
  g_demo.notes[NOTE_WALL] = kit_world_add_body(physics_world_get(), g_wall, false);
}

void next(phase to) {
  g_phase = to;
  g_time = 0.0f;
}

// Just in cover: the hits see the cover's normal, and a shooter on the far side of the wall whose
// shot meets the player square to the wall's face does no harm.
void shoot_squarely(player* p) {
  vector3 normal;
  g_demo.notes[NOTE_SHIELDED] =
      human_hit_hooks_get().cover_normal(p, &normal) && vector3_dot(normal, p->cover.normal) > 0.999f;
  const float before = p->hit_points;
  human_hit_record shot;
  shot.position = p->position + vector3{0.0f, 1.0f, 0.0f};
  shot.start = shot.position - p->cover.normal * 10.0f;
  shot.end = shot.position;
  shot.body_part = 1;
  take_bullet_hit(p, nullptr, 40.0f, shot);
  g_demo.notes[NOTE_SQUARE_SHOT_HP] = static_cast<int32_t>(std::lround((before - p->hit_points) * 1000.0f));
}

// Before the players' update: the keys of the current step.
void drive(float) {
  player* p = local_player_get();
  if (!p) return;
  g_time += frame_time_step();
  int32_t* notes = g_demo.notes;
  notes[NOTE_PHASE] = g_phase;
  if (g_phase != SETTLE && g_phase != DONE && g_time > PHASE_SECONDS) {
    keyboard_post(KEY_W, false, 0);
    keyboard_post(KEY_D, false, 0);
    keyboard_post(KEY_S, false, 0);
    next(DONE);
    return;
  }
  const bool in_cover = p->movement_state == HUMAN_ACTION_COVER;
  switch (g_phase) {
    case SETTLE:
      if (g_time < SETTLE_SECONDS || !human_on_ground(p)) return;
      // Cover needs a weapon in hand.
      player_select_weapon(p,
                           inventory_add_weapon_by_name("rifle", p, 1, 30, inventory_first_free_slot(p), false, false));
      place_wall(p);
      g_start = p->position;
      keyboard_post(KEY_W, true, 0);
      next(WALK);
      return;
    case WALK:
      ++notes[NOTE_ENTERED];
      if (p->flags & HUMAN_FLAG_WALL) ++notes[NOTE_WALL_CONTACT_FRAMES];
      notes[NOTE_WALKED_MM] = static_cast<int32_t>(std::lround(vector3_distance(p->position, g_start) * 1000.0f));
      if (!in_cover) return;
      notes[NOTE_MOVE_AFTER_ENTRY] = p->move_kind;
      shoot_squarely(p);
      g_entry = p->position;
      keyboard_post(KEY_W, false, 0);
      keyboard_post(KEY_D, true, 0);
      next(SLIDE);
      return;
    case SLIDE:
      if (!in_cover) return next(DONE);
      if (p->move_kind != COVER_MOVE_EDGE_POS && p->move_kind != COVER_MOVE_EDGE_NEG) return;
      notes[NOTE_EDGE] = p->move_kind;
      notes[NOTE_EDGE_OFFSET] =
          static_cast<int32_t>(std::lround(std::fabs(vector3_dot(p->position - g_entry, p->cover.lateral)) * 1000.0f));
      next(STEP_OUT);
      return;
    case STEP_OUT:
      if (!in_cover) return next(DONE);
      if (p->move_kind != COVER_MOVE_STEP_OUT_POS && p->move_kind != COVER_MOVE_STEP_OUT_NEG) return;
      notes[NOTE_STEPPED_OUT] = p->move_kind;
      {
        vector3 normal;
        notes[NOTE_OUT_SHIELDED] = human_hit_hooks_get().cover_normal(p, &normal);
      }
      keyboard_post(KEY_D, false, 0);
      keyboard_post(KEY_S, true, 0);
      next(LEAVE);
      return;
    case LEAVE:
      if (in_cover) return;
      notes[NOTE_LEFT] = p->movement_state == HUMAN_ACTION_ON_FOOT ? 1 : 2;
      keyboard_post(KEY_S, false, 0);
      next(DONE);
      return;
    case DONE:
      if (g_wall != KIT_NO_OBJECT) {
        kit_world_remove_body(physics_world_get(), g_wall);
        kit_object_remove_reference(g_wall);
        g_wall = KIT_NO_OBJECT;
      }
      return;
  }
}

void observe(float) {
  static bool added = false;
  if (!added) added = world_pass_add(WORLD_PASS_PLAYERS, "test cover keys", drive);
}

// The ammo boxes.
enum box_note : int {
  NOTE_BOX_FIRST_SEEN = 0,  // the prompt named the first box
  NOTE_BOX_NEARER_SEEN,     // then the nearer second box
  NOTE_BOX_ROUNDS_BEFORE,
  NOTE_BOX_ROUNDS_AFTER,
  NOTE_BOX_USED_UP,      // the second box's usable flag after the restock
  NOTE_BOX_PROMPT_BACK,  // the prompt named the first box again
  NOTE_BOX_PHASE,
  NOTE_BOX_STATE,  // the action state after the key
};

enum box_phase : int { BOX_SETTLE, BOX_FIRST, BOX_NEARER, BOX_USE, BOX_AFTER, BOX_DONE };

box_phase g_box_phase = BOX_SETTLE;
object_handle g_boxes[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
object_handle g_rifle = OBJECT_HANDLE_NONE;
constexpr int KEY_E = 0x12;

// An ammo box on the ground `ahead` metres in front of the player, facing it.
// A box `ahead` metres in front of the player and `aside` to its right.
object_handle set_down_box(const player* p, float ahead, float aside = 0.0f) {
  vector3 f = p->orientation.forward;
  f.y = 0.0f;
  f = vector3_normalized_safe(f);
  const vector3 at = p->position + f * ahead + vector3{-f.z, 0.0f, f.x} * aside;
  matrix33 facing;
  facing.forward = -f;
  facing.right = {-f.z, 0.0f, f.x};
  prop_block block;
  if (!item_create_props_init(&block, at, facing, item_info_find("prop_lamp"), ITEM_NO_BODY, 0, -1.0f))
    return OBJECT_HANDLE_NONE;
  world& wm = world_main();
  object* o = object_create(&wm, object_type_id("item"), &block, zone_from_position(&wm, at), OBJECT_HANDLE_NONE);
  if (!o || !interaction_object_add(o->handle, INTERACTION_OBJECT_AMMO_BOX, ITEM_FLAG_AMMO_BOX | ITEM_FLAG_USABLE))
    return OBJECT_HANDLE_NONE;
  return o->handle;
}

int32_t rifle_rounds() {
  object* w = object_from_handle(g_rifle);
  if (!w) return -1;
  const weapon_rounds r = equipment_services_get().weapon_get_rounds(w);
  return r.loaded + r.reserve;
}

object_handle prompt_target() {
  uint32_t target = OBJECT_HANDLE_NONE;
  return hud_interaction_prompt_last(&target) != 0 ? target : OBJECT_HANDLE_NONE;
}

void box_drive(float) {
  player* p = local_player_get();
  if (!p) return;
  g_time += frame_time_step();
  int32_t* notes = g_demo.notes;
  notes[NOTE_BOX_PHASE] = g_box_phase;
  if (g_box_phase != BOX_SETTLE && g_box_phase != BOX_DONE && g_time > PHASE_SECONDS) {
    keyboard_post(KEY_E, false, 0);
    g_box_phase = BOX_DONE;
    return;
  }
  switch (g_box_phase) {
    case BOX_SETTLE: {
      if (g_time < SETTLE_SECONDS || !human_on_ground(p)) return;
      // The rifle alone, with 30 rounds: the start's loadout is put away first.
      inventory_clear(p, false, false);
      inventory_entry* e = inventory_add_weapon_by_name("rifle", p, 1, 30, inventory_first_free_slot(p), false, false);
      g_rifle = e ? e->held : OBJECT_HANDLE_NONE;
      notes[NOTE_BOX_ROUNDS_BEFORE] = rifle_rounds();
      // The first box a little off the line ahead, so that the nearer one, straight ahead, faces
      // the player better as well (a tie on the line would be decided by rounding).
      g_boxes[0] = set_down_box(p, 1.6f, 0.2f);
      g_box_phase = BOX_FIRST;
      g_time = 0.0f;
      return;
    }
    case BOX_FIRST:
      if (prompt_target() != g_boxes[0]) return;
      notes[NOTE_BOX_FIRST_SEEN] = 1;
      g_boxes[1] = set_down_box(p, 1.1f);
      g_box_phase = BOX_NEARER;
      g_time = 0.0f;
      return;
    case BOX_NEARER:
      if (prompt_target() != g_boxes[1]) return;
      notes[NOTE_BOX_NEARER_SEEN] = 1;
      keyboard_post(KEY_E, true, 0);
      g_box_phase = BOX_USE;
      g_time = 0.0f;
      return;
    case BOX_USE:
      keyboard_post(KEY_E, false, 0);
      if (p->movement_state != 0) notes[NOTE_BOX_STATE] = p->movement_state;
      if (rifle_rounds() <= notes[NOTE_BOX_ROUNDS_BEFORE]) return;
      notes[NOTE_BOX_ROUNDS_AFTER] = rifle_rounds();
      if (const interaction_object* used = interaction_object_of(g_boxes[1]))
        notes[NOTE_BOX_USED_UP] = (used->flags & ITEM_FLAG_USABLE) ? 2 : 1;
      g_box_phase = BOX_AFTER;
      g_time = 0.0f;
      return;
    case BOX_AFTER:
      if (prompt_target() != g_boxes[0]) return;
      notes[NOTE_BOX_PROMPT_BACK] = 1;
      g_box_phase = BOX_DONE;
      return;
    case BOX_DONE: return;
  }
}

void box_observe(float) {
  static bool added = false;
  if (!added) added = world_pass_add(WORLD_PASS_PLAYERS, "test ammo boxes", box_drive);
}

class cover_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = FRAME_US; }
};

TEST_F(cover_game, posted_keys_walk_into_a_wall_slide_to_its_edge_step_out_and_leave_cover) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_WALL], 1);
  ASSERT_TRUE(n[NOTE_MOVE_AFTER_ENTRY] == COVER_MOVE_WALL_A || n[NOTE_MOVE_AFTER_ENTRY] == COVER_MOVE_WALL_B)
      << "no cover after " << n[NOTE_ENTERED] << " frames of walking (phase " << n[NOTE_PHASE] << "), "
      << n[NOTE_WALL_CONTACT_FRAMES] << " of them touching the wall, " << n[NOTE_WALKED_MM] << " mm walked";
  ASSERT_TRUE(n[NOTE_EDGE] == COVER_MOVE_EDGE_POS || n[NOTE_EDGE] == COVER_MOVE_EDGE_NEG)
      << "the slide stopped short of the edge (phase " << n[NOTE_PHASE] << ")";
  EXPECT_GT(n[NOTE_EDGE_OFFSET], 300) << "the player slid along the wall";
  EXPECT_LT(n[NOTE_EDGE_OFFSET], static_cast<int32_t>(WALL_HALF_WIDTH * 1000.0f)) << "and stopped before its end";
  EXPECT_EQ(n[NOTE_STEPPED_OUT],
            n[NOTE_EDGE] == COVER_MOVE_EDGE_POS ? COVER_MOVE_STEP_OUT_POS : COVER_MOVE_STEP_OUT_NEG);
  EXPECT_EQ(n[NOTE_LEFT], 1) << "pulling back leaves cover";
  EXPECT_EQ(n[NOTE_SHIELDED], 1) << "behind the wall the hits know the cover's normal";
  EXPECT_EQ(n[NOTE_SQUARE_SHOT_HP], 0) << "a shot square to the wall's face does no harm";
  EXPECT_EQ(n[NOTE_OUT_SHIELDED], 0) << "stepped out past the edge the player is exposed";
}

TEST_F(cover_game, the_prompt_names_the_nearer_ammo_box_whose_use_restocks_the_rifle) {
  const demo_result r = run(nullptr, FRAMES, box_observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_BOX_FIRST_SEEN], 1) << "no prompt for the first box (phase " << n[NOTE_BOX_PHASE] << ")";
  ASSERT_EQ(n[NOTE_BOX_NEARER_SEEN], 1) << "the prompt stayed on the farther box";
  ASSERT_GE(n[NOTE_BOX_ROUNDS_BEFORE], 0);
  EXPECT_GT(n[NOTE_BOX_ROUNDS_AFTER], n[NOTE_BOX_ROUNDS_BEFORE])
      << "the action key restocked the rifle (action state " << n[NOTE_BOX_STATE] << ")";
  EXPECT_EQ(n[NOTE_BOX_USED_UP], 1) << "the used box is no longer usable";
  EXPECT_EQ(n[NOTE_BOX_PROMPT_BACK], 1) << "the prompt moved on to the box still usable";
}

}  // namespace
