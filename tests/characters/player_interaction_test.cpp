// The interaction slot's rules (allowed kinds, better candidates), the finders' ranges, the HUD
// prompt as the recorded stand-in sees it, and the ammo box and action node that the slot's actions
// start: the restock's morale factor and room, the used-up box, the release of a node; and the
// ladder a moving player runs into.
#include "characters/player_interaction.h"

#include <gtest/gtest.h>

#include "app/mission_flow.h"
#include "base/clock.h"

#include "characters/action_node_claims.h"
#include "characters/human_movement.h"
#include "characters/player.h"
#include "characters/player_pickups.h"
#include "characters/player_resupply.h"
#include "characters/vehicle_services.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "tests/characters/equipment_fixture.h"
#include "world/interaction_objects.h"
#include "world/ladder.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/start_nodes.h"

namespace {

int32_t g_prompt = -1;
object_handle g_prompt_target = OBJECT_HANDLE_NONE;
object_handle g_vehicle = OBJECT_HANDLE_NONE;
object_handle g_turret = OBJECT_HANDLE_NONE;
bool g_in_reach = true;  // what the items' touch test answers

class player_interaction : public equipment_test {
 protected:
  void SetUp() override {
    equipment_test::SetUp();
    interaction_objects_clear();
    ammo_box_override() = false;
    g_prompt = -1;
    g_prompt_target = g_vehicle = g_turret = OBJECT_HANDLE_NONE;
    player_interaction_hooks_reset();
    activity_services_reset();
    script_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    player_interaction_hooks& hooks = player_interaction_hooks_get();
    character_vehicle_services& vehicles = character_vehicle_services_get();
    interface_services_get().prompt = [](int32_t style, object_handle target) {
      g_prompt = style;
      g_prompt_target = target;
    };
    vehicles.vehicle_near = [](player*, bool* may_enter) {
      *may_enter = true;
      return g_vehicle;
    };
    vehicles.vehicle_enter = [](player*, object_handle, bool, bool) { return true; };
    hooks.turret_near = [](player*) { return g_turret; };
    hooks.turret_mount = [](player*, object_handle, bool) { return true; };
    g_in_reach = true;
    player_pickup_hooks_get().candidate = [](object*) { return true; };
    player_pickup_hooks_get().touch_test = [](object*, object*) { return g_in_reach; };
    p_ = make_player();
    p_->is_local_player = true;
    p_->position = {};
    // The mask holds one bit for an interaction kind, and a set bit allows it. With every bit set
    // nothing is masked, and a test forbids one kind by clearing its bit with ~(1u << kind).
    p_->control_masks.extra_mask = 0xffffffffu;
  }
  void TearDown() override {
    interaction_objects_clear();
    player_interaction_hooks_reset();
    activity_services_reset();
    script_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    player_pickup_hooks_reset();
    equipment_test::TearDown();
  }
  // A kind of 0 places the object without registering it as an interaction object, and the flags
  // are then ignored. Mission nodes, vehicles, turrets and action nodes are placed this way; the
  // ammo box needs the registration.
  object* place(const char* class_name, const vector3& at, int32_t kind, uint32_t flags = 0) {
    object* obj = make_object(class_name, at);
    EXPECT_NE(obj, nullptr);
    if (obj && kind) {
      EXPECT_TRUE(interaction_object_add(obj->handle, kind, flags));
    }
    return obj;
  }
  void search() {
    // The timer is cleared before each update so that searches made back to back, with no clock
    // advance between them, do not depend on what the last one left in it.
    p_->prompt_timer = timestamp{};
    player_update_interaction(p_);
  }

  player* p_ = nullptr;
};

// The target stays OBJECT_HANDLE_NONE because the comparison and the mask are tested on kind,
// score and distance alone.
interaction_candidate candidate(float score, float distance, int32_t kind = INTERACTION_KIND_MISSION) {
  return {OBJECT_HANDLE_NONE, kind, 1, score, distance, player_start_mission};
}

TEST_F(player_interaction, the_better_candidate_scores_higher_or_equal_and_nearer) {
  // The score decides first and the distance only breaks a tie: 0.6 at 9 m beats 0.5 at 1 m, while
  // at equal scores 1 m beats 4 m. A full tie keeps the slot as it is, so offering the same
  // candidate twice changes nothing.
  struct better_case {
    interaction_candidate slot;
    interaction_candidate offered;
    bool better;
  } cases[] = {
      {interaction_candidate{}, candidate(-1.0f, 50.0f), true},  // an empty slot loses to anything
      {candidate(0.5f, 4.0f), candidate(0.5f, 1.0f), true},     {candidate(0.5f, 1.0f), candidate(0.5f, 4.0f), false},
      {candidate(0.5f, 1.0f), candidate(0.5f, 1.0f), false},    {candidate(0.5f, 1.0f), candidate(0.6f, 9.0f), true},
  };
  for (const better_case& c : cases) {
    p_->interaction = c.slot;
    EXPECT_EQ(interaction_is_better(p_, c.offered), c.better);
  }
  // Only the mission bit is cleared. The mission is refused even at the full score and no
  // distance, which shows that the mask is a separate question from being better; the safehouse
  // kind still has its bit and passes.
  p_->control_masks.extra_mask = ~(1u << INTERACTION_KIND_MISSION);
  EXPECT_FALSE(interaction_is_allowed(p_, candidate(1.0f, 0.0f)));
  EXPECT_TRUE(interaction_is_allowed(p_, candidate(1.0f, 0.0f, INTERACTION_KIND_ANY)));
  EXPECT_TRUE(interaction_is_allowed(p_, candidate(1.0f, 0.0f, INTERACTION_KIND_SAFEHOUSE)));
}

TEST_F(player_interaction, a_mission_marker_is_found_up_to_three_metres_unless_its_kind_is_masked) {
  object* marker = place("object_mission_start_node", {0.0f, 0.0f, 3.0f}, 0);
  // It is static so that the lambda can use it without a capture. A static outlives the test,
  // hence the explicit reset when the test runs again in one process.
  static object_handle started;
  started = OBJECT_HANDLE_NONE;
  script_services_get().mission_start = [](object* at) { started = at ? at->handle : OBJECT_HANDLE_NONE; };
  search();
  EXPECT_EQ(p_->interaction.target, marker->handle);
  EXPECT_EQ(p_->interaction.kind, INTERACTION_KIND_MISSION);
  EXPECT_EQ(g_prompt, 5);
  EXPECT_EQ(g_prompt_target, marker->handle);
  EXPECT_EQ(player_interaction_execute(p_), 1);
  EXPECT_EQ(started, marker->handle);

  // The marker is still in reach, so the mask alone must empty the slot and take the prompt back
  // to 0; the earlier find may not linger.
  p_->control_masks.extra_mask = ~(1u << INTERACTION_KIND_MISSION);
  search();
  EXPECT_EQ(p_->interaction.action, nullptr);
  EXPECT_EQ(g_prompt, 0);
  p_->control_masks.extra_mask = 0xffffffffu;
  // The marker is at z = 3, so the player is now 3.01 m away. The first search found it at exactly
  // 3.0 m, which makes the limit inclusive. The mask was restored first so that only the distance
  // can refuse it.
  p_->position.z = -0.01f;  // just beyond 3.0 m
  search();
  EXPECT_EQ(p_->interaction.action, nullptr);
}

// The start node's own state decides whether the player is offered its mission: a mission already
// done, a node switched off, or a mission that runs, offers nothing.
TEST_F(player_interaction, a_mission_start_node_offers_its_mission_only_while_it_is_available) {
  object_mission_start_node* node =
      mission_start_node_from_object(place("object_mission_start_node", {0.0f, 0.0f, 1.0f}, 0));
  ASSERT_NE(node, nullptr);
  mission_record* mission = mission_at(node->mission);
  ASSERT_NE(mission, nullptr);
  struct availability_case {
    const char* what;
    uint8_t flags;
    bool enabled;
    int32_t running;
    bool offered;
  } cases[] = {
      {"unlocked and enabled", MISSION_FLAG_UNLOCKED, true, -1, true},
      {"done", MISSION_FLAG_UNLOCKED | MISSION_FLAG_DONE, true, -1, false},
      {"still locked", 0, true, -1, false},
      {"switched off", MISSION_FLAG_UNLOCKED, false, -1, false},
      {"while a mission runs", MISSION_FLAG_UNLOCKED, true, node->mission, false},
  };
  // The mission runtime as the game answers it today: a mission runs while the flow names one.
  script_services_get().mission_running = [] { return mission_flow.running_mission >= 0; };
  // SetUp in this fixture restores neither the mission record nor mission_flow, so the old values
  // are kept here and put back at the end. The loop checks with EXPECT because a failed ASSERT
  // would return at once and skip that restoring.
  const uint8_t flags_before = mission->flags;
  const int32_t running_before = mission_flow.running_mission;
  for (const availability_case& c : cases) {
    // All three inputs are written again for each row, so nothing that a successful start changed
    // in them reaches the next row.
    mission->flags = c.flags;
    node->enabled = c.enabled;
    mission_flow.running_mission = c.running;
    search();
    // The offer and the start are checked separately: player_start_mission applies the same
    // conditions itself when it is called, whatever the slot holds.
    EXPECT_EQ(p_->interaction.target == node->handle, c.offered) << c.what;
    EXPECT_EQ(player_start_mission(p_, false), c.offered) << c.what;
  }
  mission->flags = flags_before;
  node->enabled = true;
  mission_flow.running_mission = running_before;
}

TEST_F(player_interaction, a_vehicle_scores_a_hundredth_and_loses_to_a_turret_faced_later) {
  object* vehicle = place("item", {0.0f, 0.0f, 1.5f}, 0);
  g_vehicle = vehicle->handle;
  search();
  EXPECT_EQ(p_->interaction.target, g_vehicle);
  EXPECT_FLOAT_EQ(p_->interaction.score, INTERACTION_VEHICLE_SCORE);
  // The turret is about 0.92 m away (the root of 0.2² + 0.9²) against the vehicle's 1.5 m.
  // g_vehicle is still set, so both are offered in the second search and the turret has to win the
  // slot from the vehicle.
  object* turret = place("turret", {0.2f, 0.0f, 0.9f}, 0);
  g_turret = turret->handle;
  search();
  EXPECT_EQ(p_->interaction.target, g_turret);
  EXPECT_EQ(g_prompt_target, g_turret);  // the prompt follows the nearest candidate
}

TEST_F(player_interaction, a_lying_weapon_is_offered_only_within_its_touch_reach_else_the_vehicle_is) {
  define_row(0, "rifle", 0, 0, 30);
  object* weapon = make_object("weapon", {0.0f, 0.0f, 3.0f});
  ASSERT_NE(weapon, nullptr);
  fakes_.weapons[weapon->handle].row = 0;
  object* vehicle = place("item", {0.0f, 0.0f, 1.5f}, 0);
  g_vehicle = vehicle->handle;
  search();
  // The weapon lies at 3 m and the vehicle at 1.5 m, so distance alone would choose the vehicle;
  // the weapon wins because the score is compared first.
  EXPECT_EQ(p_->interaction.kind, INTERACTION_KIND_PICK_UP);  // faced and in reach: it outscores the car
  EXPECT_EQ(p_->interaction.target, weapon->handle);
  // Nothing moves here, only the touch test's answer changes. The slot must go from the weapon to
  // the lower-scoring vehicle, so an old winner is not kept once it stops being a candidate.
  g_in_reach = false;  // a weapon far away (or behind a wall) is not one the player can take now
  search();
  EXPECT_EQ(p_->interaction.kind, INTERACTION_KIND_VEHICLE);
  EXPECT_EQ(p_->interaction.target, g_vehicle);
}

TEST_F(player_interaction, an_ammo_box_is_offered_while_usable_and_its_use_clears_the_usable_flag) {
  object* box = place("item", {0.0f, 0.0f, 1.0f}, INTERACTION_OBJECT_AMMO_BOX, ITEM_FLAG_AMMO_BOX | ITEM_FLAG_USABLE);
  // The box stands on +z from the player, so a forward of -z turns its front towards them.
  box->orientation.forward = {0.0f, 0.0f, -1.0f};
  search();
  ASSERT_EQ(p_->interaction.kind, INTERACTION_KIND_AMMO_BOX);
  // The usable flag is already gone once the action has started, before player_end_resupply runs,
  // so the box is spent by starting the restock and not by finishing it.
  EXPECT_EQ(player_interaction_execute(p_), 1);
  EXPECT_EQ(p_->movement_state, PLAYER_ACTION_RESUPPLY);
  EXPECT_TRUE(p_->player_flags & PLAYER_F_WEAPONS_HOLSTERED);
  EXPECT_FALSE(interaction_object_of(box->handle)->flags & ITEM_FLAG_USABLE);
  // The restock is ended before the next search so that a missing offer comes from the cleared
  // flag and not from a resupply still in progress.
  player_end_resupply(p_);
  search();
  EXPECT_NE(p_->interaction.kind, INTERACTION_KIND_AMMO_BOX);  // used up
  ammo_box_override() = true;
  search();
  EXPECT_EQ(p_->interaction.kind, INTERACTION_KIND_AMMO_BOX);
}

TEST_F(player_interaction, the_restock_scales_with_morale_and_is_cut_to_the_room) {
  // The factor is flat at 0.4 up to a morale of 0.1 and flat at 1.0 from 0.85. Between them it
  // rises in a straight line: 0.475 is halfway, which gives 0.7.
  struct factor_case {
    float morale, factor;
  } factors[] = {{0.0f, 0.4f}, {0.1f, 0.4f}, {0.475f, 0.7f}, {0.85f, 1.0f}, {1.0f, 1.0f}};
  for (const factor_case& c : factors) EXPECT_NEAR(resupply_morale_factor(c.morale), c.factor, 1e-5f) << c.morale;
  // With both factors at 1 the amount is the smaller of restock and room: 30 into a room of 12
  // gives 12, and into no room 0. A restock of 1 stays 1 and is not rounded away.
  struct amount_case {
    int32_t restock, room, amount;
  } amounts[] = {{0, 100, 0}, {30, 100, 30}, {30, 12, 12}, {30, 0, 0}, {1, 100, 1}};
  for (const amount_case& c : amounts)
    EXPECT_EQ(resupply_amount(1.0f, 1.0f, 120, c.restock, 120, c.room), c.amount) << c.restock << " " << c.room;
}

TEST_F(player_interaction, a_node_is_used_in_state_15_and_its_release_without_a_node_ends_it) {
  object* obj = place("object_action_node", {0.0f, 0.0f, 0.6f}, 0);
  action_node* node = action_node_of(obj->handle);
  ASSERT_NE(node, nullptr);
  node->node_type = action_node_type_find(TEST_PLAYER_NODE_TYPE);
  ASSERT_NE(node->node_type, nullptr);
  search();
  ASSERT_EQ(p_->interaction.target, obj->handle);
  EXPECT_EQ(player_interaction_execute(p_), 1);
  EXPECT_EQ(p_->movement_state, PLAYER_ACTION_NODE);
  EXPECT_TRUE(human_holds_action_node(p_, obj->handle));
  // Without a node argument the release still drops the claim on the node in use, and it also puts
  // the player back on foot and clears the holstered flag.
  player_release_action_node(p_, nullptr);
  EXPECT_EQ(p_->movement_state, HUMAN_ACTION_ON_FOOT);
  EXPECT_FALSE(human_holds_action_node(p_, obj->handle));
  EXPECT_FALSE(p_->player_flags & PLAYER_F_WEAPONS_HOLSTERED);
}

// Running into a ladder: the finder's rules as a table over one ladder 1 m ahead of a player at
// the origin facing +z; a found ladder is climbed at once unless someone is on it.
TEST_F(player_interaction, a_ladder_ahead_is_found_by_speed_facing_and_reach_and_climbed_at_once) {
  auto* l = static_cast<ladder*>(make_object("ladder", {0.0f, 0.0f, 1.0f}));
  ASSERT_NE(l, nullptr);
  const vector3 ahead{0.0f, 0.0f, 1.0f};
  const vector3 diagonal = vector3_normalized(vector3{1.0f, 0.0f, 1.0f});
  // Each refused row departs from the first in one column, so the failure names its rule. The axis
  // is the ladder's forward; the player always moves along +z. Speed 0.9 is refused and 2.0
  // accepted. The reversed axis is refused with 12 rungs but accepted with 7, where the player can
  // reach the top.
  struct ladder_case {
    const char* what;
    float speed;
    vector3 axis;
    int32_t rungs;
    bool enabled;
    bool sprinting;
    int state;
    uint32_t foot_mask;
    bool camera_back;
    bool found;
  } cases[] = {
      {"walking into it", 2.0f, ahead, 12, true, false, 0, 0xff, false, true},
      {"too slow", 0.9f, ahead, 12, true, false, 0, 0xff, false, false},
      {"disabled", 2.0f, ahead, 12, false, false, 0, 0xff, false, false},
      {"sprinting", 2.0f, ahead, 12, true, true, 0, 0xff, false, false},
      {"in cover", 2.0f, ahead, 12, true, false, HUMAN_ACTION_COVER, 0xff, false, false},
      {"no movement allowed", 2.0f, ahead, 12, true, false, 0, 0, false, false},
      {"turned 45 degrees", 2.0f, diagonal, 12, true, false, 0, 0xff, false, false},
      {"from behind a tall one", 2.0f, ahead * -1.0f, 12, true, false, 0, 0xff, false, false},
      {"from behind, at its top", 2.0f, ahead * -1.0f, 7, true, false, 0, 0xff, false, true},
      {"the camera looking back", 2.0f, ahead, 12, true, false, 0, 0xff, true, false},
  };
  for (const ladder_case& c : cases) {
    SCOPED_TRACE(c.what);
    p_->desired_velocity = ahead * c.speed;
    // The matrix is reset first so that up is known when right is derived from it: up (0,1,0)
    // crossed with forward (0,0,1) gives right (1,0,0). A reversed axis gives (-1,0,0), so the
    // three axes stay perpendicular.
    l->orientation = matrix33{};
    l->orientation.forward = c.axis;
    l->orientation.right = vector3_cross(l->orientation.up, c.axis);
    l->rungs = c.rungs;
    l->enabled = c.enabled ? 1 : 0;
    // The boxes are taken after the rung count is set, because the test changes the ladder's
    // fields directly and has to bring world_box up to date itself.
    vector3 lo, hi;
    l->get_local_bbox(&lo, &hi);
    l->world_box = {l->position + lo, l->position + hi};
    p_->player_flags = c.sprinting ? PLAYER_F_SPRINTING : 0u;
    p_->movement_state = c.state;
    p_->control_masks.foot_mask = c.foot_mask;
    // The unary plus turns each lambda into a plain function pointer. The two lambdas have
    // different types, and the conditional operator needs one type for both branches.
    player_hooks_get().camera_forward = c.camera_back ? +[] { return vector3{0.0f, 0.0f, -1.0f}; } : +[] {
      return vector3{0.0f, 0.0f, 1.0f};
    };
    EXPECT_EQ(player_find_ladder(p_), c.found ? l : nullptr);
  }
  player_hooks_reset();
  // The first case again: someone on it refuses the climb, a free one is climbed.
  p_->desired_velocity = ahead * 2.0f;
  l->orientation = matrix33{};
  l->rungs = 12;
  l->enabled = 1;
  vector3 lo, hi;
  l->get_local_bbox(&lo, &hi);
  l->world_box = {l->position + lo, l->position + hi};
  p_->player_flags = 0;
  p_->movement_state = 0;
  p_->control_masks.foot_mask = 0xff;
  // One user is enough to refuse the climb, although this same setup was found by the finder in
  // the first row.
  l->users = 1;
  EXPECT_FALSE(player_climb_ladder_check(p_));
  l->users = 0;
  EXPECT_TRUE(player_climb_ladder_check(p_));
  EXPECT_EQ(p_->ladder.ladder, l->handle);
  EXPECT_EQ(p_->movement_state, HUMAN_MOVE_LADDER);
  // The player is taken off the ladder before the fixture tears the objects down.
  human_ladder_detach(p_);
}

// The backpack fade: hiding fades out over its timer and stays hidden, showing fades in and ends
// once the base alpha is whole; without a backpack both bits are cleared.
TEST_F(player_interaction, the_backpack_fades_out_and_in_over_its_timer) {
  static const player_backpack worn;
  p_->player_flags2 = PLAYER_F2_BACKPACK_HIDING | PLAYER_F2_BACKPACK_SHOWING;
  // With no backpack the base alpha of 0.8 comes back unscaled, even though both fade bits are
  // set.
  EXPECT_EQ(player_backpack_fade_update(p_, 0.8f), 0.8f);
  EXPECT_EQ(p_->player_flags2, 0u) << "no backpack";
  p_->backpack = &worn;
  p_->player_flags2 = PLAYER_F2_BACKPACK_HIDING;
  timestamp_percent_set(p_->backpack_fade_timer, 400);
  // The clock counts microseconds and the timer milliseconds: 100000 is 100 ms of 400, so 1 - 0.25
  // = 0.75 is left, and a base of 0.5 makes it 0.375.
  game_clock_advance(100000, 100000);
  EXPECT_NEAR(player_backpack_fade_update(p_, 1.0f), 0.75f, 1e-4f);
  EXPECT_NEAR(player_backpack_fade_update(p_, 0.5f), 0.375f, 1e-4f) << "scaled by the base alpha";
  game_clock_advance(300000, 300000);
  EXPECT_EQ(player_backpack_fade_update(p_, 1.0f), 0.0f);
  EXPECT_EQ(p_->player_flags2, PLAYER_F2_BACKPACK_HIDING) << "hidden it stays";
  p_->player_flags2 = PLAYER_F2_BACKPACK_SHOWING;
  timestamp_percent_set(p_->backpack_fade_timer, 400);
  game_clock_advance(100000, 100000);
  EXPECT_NEAR(player_backpack_fade_update(p_, 1.0f), 0.25f, 1e-4f);
  game_clock_advance(300000, 300000);
  // The timer has run out, so the fade is whole and the result is the base itself. The showing bit
  // and the timer are cleared only by the call that gets a base of 1.0.
  EXPECT_EQ(player_backpack_fade_update(p_, 0.5f), 0.5f) << "not ended while the base is not whole";
  EXPECT_EQ(p_->player_flags2, PLAYER_F2_BACKPACK_SHOWING);
  EXPECT_EQ(player_backpack_fade_update(p_, 1.0f), 1.0f);
  EXPECT_EQ(p_->player_flags2, 0u);
  EXPECT_FALSE(timestamp_valid(p_->backpack_fade_timer.time));
  p_->backpack = nullptr;
}

}  // namespace
