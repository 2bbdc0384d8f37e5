// Cover poses and links: the poses and step-outs by kind, the transition action into a node by
// the side the human comes from, and leaving cover.

#include "characters/human_cover.h"

#include "characters/anim/anim_names.h"
#include "tests/characters/human_movement_fixture.h"

namespace {

class human_cover_test : public human_movement_test {};

// Right-hand kinds take the even step-out moves (20, 22) and left-hand kinds the odd ones (21,
// 23). The pop-up argument matters only when crouched: a standing left step-out with pop_up set
// still gives 21, while a crouched right one goes from 20 to 22.
TEST_F(human_cover_test, poses_and_step_outs_set_the_cover_move_and_posture_by_kind) {
  struct pose_case {
    int kind;
    bool step_out;
    bool pop_up;
    int move;
    int crouch;
  };
  const pose_case cases[] = {
      {HUMAN_COVER_STAND_RIGHT, false, false, 16, 0},  {HUMAN_COVER_STAND_LEFT, false, false, 18, 0},
      {HUMAN_COVER_CROUCH_RIGHT, false, false, 16, 1}, {HUMAN_COVER_CROUCH_LEFT, false, false, 18, 1},
      {HUMAN_COVER_STAND_RIGHT, true, false, 20, 0},   {HUMAN_COVER_STAND_LEFT, true, true, 21, 0},
      {HUMAN_COVER_CROUCH_RIGHT, true, false, 20, 1},  {HUMAN_COVER_CROUCH_RIGHT, true, true, 22, 1},
      {HUMAN_COVER_CROUCH_LEFT, true, true, 23, 1},
  };
  int i = 0;
  for (const pose_case& c : cases) {
    // The index goes up here, before the checks, so a failure message counts from one: 1 means the
    // first row.
    human* h = make_npc(0x7200 + i++);
    // Mode and speed start away from their expected results, so the checks below prove that the
    // cover call changed them and saved the old mode.
    h->move_mode = HUMAN_MODE_PATH;
    h->desired_speed = 3.0f;
    if (c.step_out)
      human_cover_step_out(c.kind, h, c.pop_up);
    else
      human_cover_enter_pose(c.kind, h);
    EXPECT_EQ(h->movement_state, HUMAN_ACTION_COVER) << i;
    EXPECT_EQ(h->move_kind, c.move) << i;
    EXPECT_EQ(h->crouch_state, c.crouch) << i;
    EXPECT_EQ(h->move_mode, HUMAN_MODE_STOPPED) << i;
    EXPECT_EQ(h->previous_move_mode, HUMAN_MODE_PATH) << i;
    // The speed becomes -1 and not 0, so code that reads it must not take it for a plain
    // standstill.
    EXPECT_FLOAT_EQ(h->desired_speed, -1.0f) << i;
    // The two tests split the cover moves between them: 16 and 18 are poses, 20 to 23 are
    // step-outs. For each row exactly one holds.
    EXPECT_EQ(human_in_cover_move_16_or_18(h), !c.step_out) << i;
    EXPECT_EQ(human_stepping_out_of_cover(h), c.step_out) << i;
    EXPECT_FALSE(human_blind_firing(h)) << i;
  }
  // A character on a ladder keeps its move mode.
  human* climber = make_npc(0x7300);
  climber->move_mode = HUMAN_MODE_PATH;
  climber->human_flags[1] |= HUMAN_F1_ON_LADDER;
  human_cover_enter_pose(HUMAN_COVER_STAND_LEFT, climber);
  EXPECT_EQ(climber->move_mode, HUMAN_MODE_PATH);
  // The ladder spares the move mode only; the movement state still goes to cover.
  EXPECT_EQ(climber->movement_state, HUMAN_ACTION_COVER);
}

// The node keeps its default orientation and the human's facing varies. In these rows a facing
// with positive z takes the plain action and one with negative z the side action, whatever the
// sign of x. The side action is the plain one plus 4, as in 689 and 693.
TEST_F(human_cover_test, the_transition_action_follows_the_side_the_human_comes_from) {
  generic_world_object node;
  human* h = make_npc();
  struct transition_case {
    int kind;
    vector3 facing;
    int action;
    const char* name;
  };
  const transition_case cases[] = {
      {0, {1.0f, 0.0f, 1.0f}, 689, "cover stand right into"},
      {0, {-1.0f, 0.0f, -1.0f}, 693, "cover stand right into side"},
      {1, {-1.0f, 0.0f, 1.0f}, 688, "cover stand left into"},
      {1, {1.0f, 0.0f, -1.0f}, 692, "cover stand left into side"},
      {2, {0.0f, 0.0f, 1.0f}, 691, "cover crouch right into"},
      {2, {0.0f, 0.0f, -1.0f}, 695, "cover crouch right into side"},
      {3, {0.0f, 0.0f, 1.0f}, 690, "cover crouch left into"},
      {3, {0.0f, 0.0f, -1.0f}, 694, "cover crouch left into side"},
      {4, {0.0f, 0.0f, 1.0f}, -1, nullptr},
  };
  for (const transition_case& c : cases) {
    // A facing such as (1, 0, 1) is about 1.41 long, so it is brought to unit length before the
    // matrix is built from it.
    matrix33_from_forward(h->orientation, vector3_normalized(c.facing));
    EXPECT_EQ(human_cover_transition_action(&node, h, c.kind), c.action) << c.kind;
    // The row for kind 4 has no action and so no name. For the others this ties the number to the
    // animation table, and a shift in that table's order fails here.
    if (c.name) {
      EXPECT_EQ(anim_action_from_name(c.name), c.action) << c.name;
    }
  }
  // Kind 0 has an action when there is a node, so the -1 comes from the null node alone.
  EXPECT_EQ(human_cover_transition_action(nullptr, h, 0), -1);
}

TEST_F(human_cover_test, leaving_cover_clears_the_link_and_stands_the_human_still) {
  human* h = make_npc();
  // A handle that resolves to no cover node: leaving must clear the stored link even when the
  // lookup yields null.
  h->status.cover_node = 0x7777;
  human_cover_enter_pose(HUMAN_COVER_CROUCH_LEFT, h);
  // Set after the pose, so that the direction is certainly not zero when the human leaves and the
  // zero check below means something.
  h->move_direction = vector3{1.0f, 0.0f, 0.0f};
  EXPECT_EQ(human_get_cover_node(h), nullptr) << "the handle names no cover node";
  human_leave_cover(h);
  EXPECT_EQ(h->status.cover_node, OBJECT_HANDLE_NONE);
  EXPECT_EQ(h->movement_state, HUMAN_ACTION_ON_FOOT);
  EXPECT_EQ(h->action_sub_state, HUMAN_SUB_STILL);
  EXPECT_EQ(h->move_mode, HUMAN_MODE_STOPPED);
  EXPECT_TRUE(vector3_is_zero(h->move_direction));
  EXPECT_EQ(human_get_target(h), nullptr);
}

}  // namespace
