// The character controller: posture shapes, the state update over real proxies, the contact
// listener's planes and impacts, the phantom's overlap listener and the cast jobs.
#include <cmath>
#include <memory>
#include <vector>

#include "base/clock.h"
#include "base/job_scheduler.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim_player.h"
#include "characters/character_tweaks.h"
#include "characters/human.h"
#include "characters/human_collision.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "game/physics_wiring.h"
#include "game/weapons_wiring.h"
#include "physics/character_hooks.h"
#include "physics/character_listener.h"
#include "physics/character_phantom.h"
#include "physics/character_proxy.h"
#include "physics/character_update.h"
#include "physics/contact_record.h"
#include "physics/human_proxy_state.h"
#include "physics/physics_ai_hooks.h"
#include "physics/physics_tweaks.h"
#include "physics/physics_world.h"
#include "physics/ragdoll_slots.h"
#include "physics/rigid_body.h"
#include "physics/thrown_items.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "tests/characters/anim_test_pose.h"
#include "tests/physics/physics_fixture.h"
#include "weapons/item.h"
#include "world/mover_rules.h"

namespace {

// One frame at 30 Hz. The helper frame() advances the game clock by 33333 microseconds to match.
constexpr float STEP = 1.0f / 30.0f;

// Builds humans, items, movers and boxes in a real physics world and owns them all. Additions to
// and removals from the world are queued, so the helpers flush after creating, and TearDown
// flushes after releasing.
class character_test : public physics_test {
 protected:
  // The hooks go in after the base fixture has made the world. The registries and tweaks are
  // global, so they are emptied here to keep one test's humans and rules out of the next.
  void SetUp() override {
    physics_test::SetUp();
    physics_wiring_install_hooks();
    ASSERT_TRUE(weapons_wiring_install_hooks());  // the physics layer reads items from the item class
    humans_clear();
    mover_rules_clear();
    physics_ai_hooks_get().objects_are_allied = objects_are_allied;  // the teams' answer
    contact_record_points_clear();
    g_physics_tweaks = physics_tweak_values{};
  }

  // The order matters: proxies go first, then their queued phantoms, then the bodies and their
  // queue, and the world last. The objects outlive all of this, since they are members and are
  // freed after TearDown.
  void TearDown() override {
    // The carried-body test has already destroyed its controllers, so this call also has to accept
    // a controller without a proxy.
    for (auto& c : controllers_) character_proxy_destroy(c.get());
    physics_phantom_remove_flush();
    for (body_handle b : bodies_) physkit_rigid_body_release(b);
    physics_entity_remove_flush();
    humans_clear();
    physics_ai_hooks_reset();
    physics_test::TearDown();
  }

  // A human is of the character classes and in play, an item of the item class; other objects own
  // bodies only.
  object* make_object(uint8_t type, uint8_t subtype, vector3 at = {}) {
    if (type == OBJECT_TYPE_ITEM)
      objects_.push_back(std::make_unique<item>());
    else if (type != OBJECT_TYPE_HUMAN)
      objects_.push_back(std::make_unique<owner_object>());
    else if (subtype == OBJECT_SUBTYPE_PLAYER)
      objects_.push_back(std::make_unique<player>());
    else
      objects_.push_back(std::make_unique<npc>());
    object* obj = objects_.back().get();
    // Humans enter the registry before their fields are filled in; other kinds of object are not
    // registered.
    if (human* h = dynamic_cast<human*>(obj)) {
      EXPECT_TRUE(human_register(h));
    }
    obj->type = type;
    obj->subtype = subtype;
    obj->position = at;
    // Handles count up from 100, so the vehicle handle 77 used further down belongs to no object
    // made here.
    obj->handle = next_handle_++;
    return obj;
  }

  // A human with a proxy in the world.
  character_controller* make_character(uint8_t subtype, vector3 at) {
    object* human = make_object(OBJECT_TYPE_HUMAN, subtype, at);
    controllers_.push_back(std::make_unique<character_controller>());
    character_controller* c = controllers_.back().get();
    EXPECT_TRUE(character_proxy_create(c, human, COLLISION_INFO_HUMAN)) << thread_scratch_text();
    // Creation only queues the phantom; without the flush it would not be in the world when the
    // test starts.
    physics_phantom_add_flush();
    human_get(human)->controller = c;
    return c;
  }

  // A box body: fixed unless a mass is given; owned by `owner` when given.
  body_handle box(vector3 centre, vector3 size, float mass = 0.0f, object* owner = nullptr, float tilt = 0.0f) {
    // Sizes are full extents: a height of 1 centred at -0.5 has its top at 0. A mass of 0 or less
    // makes the body fixed.
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    info.box_size = size;
    info.position = centre;
    matrix33_rotation_x(info.orientation, tilt);
    info.owner = owner;
    info.filter_info = collision_filter_make(0, 0);  // world geometry: humans and their probes meet it
    if (mass > 0.0f) {
      info.mass = mass;
    } else {
      info.motion_type = KIT_MOTION_FIXED;
    }
    body_handle b = physkit_rigid_body_create(info);
    EXPECT_NE(b, BODY_NONE) << thread_scratch_text();
    physics_entity_add_flush();
    // The owner given at creation ties the body to the object; this line ties the object to the
    // body.
    if (owner) owner->body = b;
    bodies_.push_back(b);
    return b;
  }

  // One frame of the characters' own loop: state update, the proxies' integration, the humans
  // placed where their proxies went.
  void frame(const std::vector<character_controller*>& cs, vector3 desired, float jump = 0.0f) {
    for (character_controller* c : cs) {
      // The update takes the velocity by address, so each character works on its own copy of the
      // wish.
      vector3 d = desired;
      character_update_input in;
      in.time_step = STEP;
      in.force_support = true;
      in.jump_height = jump;
      character_update_state(c, c->owner, &d, in);
    }
    // All characters have been updated by now, and the group is integrated in one call. The
    // owners' positions are copied back afterwards, so the next frame's update starts from where
    // the proxies ended.
    character_proxies_integrate(cs.data(), int(cs.size()), STEP);
    for (character_controller* c : cs) c->owner->position = character_proxy_get_position(c);
    game_clock_advance(33333, 33333);
  }

  // Declared before the controllers and therefore destroyed after them: a controller holds a plain
  // pointer to its owner.
  std::vector<std::unique_ptr<object>> objects_;
  std::vector<std::unique_ptr<character_controller>> controllers_;
  std::vector<body_handle> bodies_;
  object_handle next_handle_ = 100;
};

// ---- postures ----

TEST_F(character_test, player_posture_6_is_a_ball_others_keep_their_shape_and_the_ground_box_refits) {
  character_controller* player = make_character(OBJECT_SUBTYPE_PLAYER, {0, 50, 0});
  character_controller* npc = make_character(OBJECT_SUBTYPE_NPC, {5, 50, 0});
  // Posture 6 is a segment from 0.45 to 0.46 with radius 0.4, so the shape is 0.01 + 0.8 = 0.81
  // high and 0.8 wide.
  ASSERT_TRUE(character_set_shape(player, 6));
  vector3 a, b;
  float r = 0.0f;
  character_get_shape_segment(player, &a, &b, &r);
  EXPECT_NEAR(a.y, 0.46f, 1e-5f);
  EXPECT_NEAR(b.y, 0.45f, 1e-5f);
  EXPECT_FLOAT_EQ(r, 0.4f);
  kit_vec3 min, max;
  ASSERT_TRUE(kit_shape_get_aabb(player->phantom_shape, kit_transform{}, 0.0f, &min, &max));
  EXPECT_NEAR(max.y - min.y, 0.81f, 0.02f);  // a ball of 0.4 around 0.455
  EXPECT_NEAR(max.x - min.x, 0.8f, 0.02f);

  // The pointer is kept to show that a refused posture leaves the old shape in place instead of
  // building an equal one.
  kit_shape* before = npc->phantom_shape;
  EXPECT_FALSE(character_set_shape(npc, 6));
  EXPECT_EQ(npc->phantom_shape, before);
  EXPECT_EQ(npc->posture, 0);
  // For an NPC the low_posture mark does not lead to the ball either; the posture stays 0.
  human_get(npc->owner)->low_posture = true;
  character_update_posture(npc, npc->owner);
  EXPECT_EQ(npc->posture, 0);

  human_record* h = human_get(npc->owner);
  // With the ragdoll state set, the update picks the ground posture and sizes its box from the
  // record's ground_box_min and ground_box_max. The box must be this controller's own, or other
  // characters on the ground would change size with it.
  h->ragdoll_state = 1;
  h->ground_box_min = {-0.5f, 0.0f, -1.0f};
  h->ground_box_max = {0.5f, 0.4f, 1.0f};
  character_update_posture(npc, npc->owner);
  ASSERT_EQ(npc->posture, CHARACTER_POSTURE_GROUND);
  ASSERT_TRUE(kit_shape_get_aabb(npc->phantom_shape, kit_transform{}, 0.0f, &min, &max));
  EXPECT_NEAR(min.x, -0.5f, 0.02f);
  EXPECT_NEAR(max.y, 0.4f, 0.02f);
  EXPECT_NEAR(max.z, 1.0f, 0.02f);
  // The shared ground box is left as it was.
  ASSERT_TRUE(kit_shape_get_aabb(character_posture_shape(false, 8), kit_transform{}, 0.0f, &min, &max));
  EXPECT_NEAR(max.y, 2.0f, 0.02f);
}

TEST_F(character_test, posture_follows_the_human_state) {
  object* human = make_object(OBJECT_TYPE_HUMAN, OBJECT_SUBTYPE_NPC);
  human_record* h = human_get(human);
  // Some inputs outrank others. Movement state 12 gives 3, or 4 together with stance 1; a dead
  // human gives 8, but ragdoll state 4 gives 0 even when dead.
  struct {
    int movement, stance, pose, ragdoll;
    bool dead;
    int posture;
  } cases[] = {{0, 0, 0, 0, false, 0}, {12, 0, 0, 0, false, 3}, {12, 1, 0, 0, false, 4}, {1, 0, 0, 0, false, 7},
               {0, 0, 8, 0, false, 2}, {8, 0, 0, 0, false, 5},  {0, 1, 0, 0, false, 1},  {0, 2, 0, 0, false, 2},
               {0, 0, 0, 1, false, 8}, {0, 0, 0, 4, true, 0},   {0, 0, 0, 0, true, 8}};
  for (const auto& k : cases) {
    // One record serves all cases, so all five inputs are written each time; one left over would
    // leak into the next case.
    h->movement_state = k.movement;
    h->stance = k.stance;
    h->pose_value = k.pose;
    h->ragdoll_state = k.ragdoll;
    h->dead = k.dead;
    EXPECT_EQ(character_posture_for_human(human), k.posture) << k.movement << " " << k.stance << " " << k.ragdoll;
  }
  EXPECT_EQ(character_posture_for_human(make_object(2, 0)), 0);
}

// ---- the state update ----

TEST_F(character_test, jump_speed_from_height_and_falling_rule) {
  vector3 g{0.0f, -9.8f, 0.0f};
  // The speed that reaches height h is sqrt(2 x 9.8 x h), 4.427 for 1 m. Falling at 3.5 takes 2
  // off and gives 2.427, while falling at 2.9 takes nothing off.
  EXPECT_NEAR(character_jump_speed(1.0f, g, 0.0f), 4.427f, 0.01f);
  EXPECT_NEAR(character_jump_speed(1.0f, g, -3.5f), 2.427f, 0.01f);
  EXPECT_NEAR(character_jump_speed(1.0f, g, -2.9f), 4.427f, 0.01f);
  // Through the update of a character in the air.
  character_controller* c = make_character(OBJECT_SUBTYPE_PLAYER, {0, 200, 0});
  // Falling at 5 costs the same 2 as falling at 3.5, so the reduction is a fixed amount and does
  // not grow with the speed.
  character_proxy_set_velocity(c, {0.0f, -5.0f, 0.0f});
  vector3 d;
  character_update_input in;
  in.time_step = STEP;
  in.force_support = true;
  in.jump_height = 1.0f;
  character_update_state(c, c->owner, &d, in);
  EXPECT_NEAR(character_proxy_get_velocity(c).y, 2.427f, 0.02f);
  EXPECT_FALSE(c->flags & CHARACTER_SUPPORTED);
  // The second jump starts at rest and marked as supported, so nothing is taken off.
  character_proxy_set_velocity(c, {});
  c->flags |= CHARACTER_SUPPORTED;
  character_update_state(c, c->owner, &d, in);
  EXPECT_NEAR(character_proxy_get_velocity(c).y, 4.427f, 0.02f);
}

TEST_F(character_test, kerbs_ahead_start_a_step_only_when_high_enough_and_clear_above) {
  // The wall's case starts in the middle of a step: the blocked way over ends it.
  struct {
    float height;
    bool was_stepping;
    bool stepping;
  } kerbs[] = {{0.4f, false, true}, {0.1f, false, false}, {1.5f, true, false}};
  float x = 0.0f;
  for (const auto& k : kerbs) {
    // Lanes lie 20 m apart and are 6 m wide, so a character cannot touch the kerb of another case.
    x += 20.0f;
    // The floor's top is at 0. The kerb's near face is at 0.7 - 0.5 = 0.2, half a metre in front
    // of the character at -0.3.
    box({x, -0.5f, 0.0f}, {6.0f, 1.0f, 10.0f});
    box({x, k.height * 0.5f, 0.7f}, {6.0f, k.height, 1.0f});
    character_controller* c = make_character(OBJECT_SUBTYPE_PLAYER, {x, 0.0f, -0.3f});
    // Idle frames let the character settle on the floor. The step is tried from a supported state,
    // and the flag comes from the ground contact, not from the test.
    for (int i = 0; i < 3; ++i) frame({c}, {});
    ASSERT_TRUE(c->flags & CHARACTER_SUPPORTED) << k.height;
    vector3 d{0.0f, 0.0f, 3.0f};
    character_update_input in;
    in.time_step = STEP;
    in.force_support = true;
    // Without this the wall's case would prove little, since the flag would be clear before the
    // update as well.
    if (k.was_stepping) c->flags |= CHARACTER_STEPPING;
    character_update_state(c, c->owner, &d, in);
    EXPECT_EQ(bool(c->flags & CHARACTER_STEPPING), k.stepping) << k.height;
    if (k.stepping) {
      // A started step has to lift the character, or it would go on pushing against the kerb.
      EXPECT_GT(character_proxy_get_velocity(c).y, 0.0f);
    }
  }
}

TEST_F(character_test, steep_slopes_unsupport_the_player_and_climbable_ones_cut_the_gain) {
  // 60 degrees: the player is unsupported and marked; 40 degrees: gain 1 - (0.8 - cos 40) x 10.
  struct {
    // At 40 degrees the cosine is 0.766, so the gain is 1 - 0.034 x 10 = 0.66. At 60 degrees the
    // same formula would give -2, and 0.05 is expected instead.
    float degrees;
    bool steep;
    float gain;
  } slopes[] = {{60.0f, true, 0.05f}, {40.0f, false, 1.0f - (0.8f - std::cos(0.6981317f)) * 10.0f}};
  float x = 100.0f;
  for (const auto& s : slopes) {
    x += 20.0f;
    // The slab's centre is moved half its thickness along the slope's normal, down by 0.5 cos a
    // and forward by 0.5 sin a. That brings the upper surface through height 0 at z 0, where the
    // character stands, for both angles.
    float a = s.degrees * 3.14159265f / 180.0f;
    // A slab rising towards +z; the player stands on its surface at the origin of the slab.
    box({x, -0.5f * std::cos(a), 0.5f * std::sin(a)}, {6.0f, 1.0f, 20.0f}, 0.0f, nullptr, -a);
    character_controller* c = make_character(OBJECT_SUBTYPE_PLAYER, {x, 0.05f, 0.0f});
    character_proxy_set_velocity(c, {});
    for (int i = 0; i < 2; ++i) frame({c}, {});
    vector3 d{0.0f, 0.0f, 1.0f};
    character_update_input in;
    in.time_step = STEP;
    in.force_support = true;
    // Set by hand, so that a clear flag after the update can only be the update's own work on the
    // steep slope.
    c->flags |= CHARACTER_SUPPORTED;
    character_update_state(c, c->owner, &d, in);
    EXPECT_EQ(bool(c->flags & CHARACTER_STEEP), s.steep) << s.degrees;
    EXPECT_EQ(bool(c->flags & CHARACTER_SUPPORTED), !s.steep) << s.degrees;
    EXPECT_NEAR(c->gain, s.gain, 0.02f) << s.degrees;
  }
}

TEST_F(character_test, a_pending_push_is_added_once) {
  character_controller* c = make_character(OBJECT_SUBTYPE_NPC, {0, 300, 0});
  // The push and its flag go together. The first update adds the 2 m/s and uses the push up; the
  // second starts from a wish of zero and must end at zero, so the push neither repeats nor
  // lingers in the velocity.
  c->pending_push = {2.0f, 0.0f, 0.0f};
  c->flags |= CHARACTER_PENDING_PUSH;
  vector3 d;
  character_update_input in;
  in.time_step = STEP;
  in.driven = true;
  character_update_state(c, c->owner, &d, in);
  EXPECT_NEAR(character_proxy_get_velocity(c).x, 2.0f, 1e-5f);
  character_update_state(c, c->owner, &d, in);
  EXPECT_NEAR(character_proxy_get_velocity(c).x, 0.0f, 1e-5f);
}

// ---- the contact listener ----

TEST_F(character_test, slopes_give_others_a_wall_and_the_player_extra_up_friction) {
  object* npc = make_object(OBJECT_TYPE_HUMAN, OBJECT_SUBTYPE_NPC);
  object* player = make_object(OBJECT_TYPE_HUMAN, OBJECT_SUBTYPE_PLAYER);
  // With 0.5 as the upward part this makes a unit normal, that of a 60 degree slope.
  float s = std::sqrt(0.75f);
  kit_character_contact contact;
  contact.normal = {0.0f, 0.5f, -s};
  struct {
    object* who;
    uint32_t flags;
    // An NPC gets a second plane, which keeps it from being carried up the slope. The player keeps
    // the one plane and gets friction instead, less of it with the wall flag set.
    int planes;
    float extra;
  } cases[] = {{npc, 0, 2, 0.0f}, {player, 0, 1, 3.75f}, {player, HUMAN_FLAG_WALL, 1, 0.75f}};
  for (const auto& k : cases) {
    character_controller c;
    c.owner = k.who;
    character_listener listener;
    listener.controller = &c;
    human_get(k.who)->flags = k.flags;
    // Reset for each case because the player's record is used twice.
    human_get(k.who)->wall_qualifies = false;
    kit_surface_constraint items[4];
    items[0].normal = contact.normal;
    // One plane is in use and there is room for four. The listener appends to the caller's array,
    // so the spare room is what lets it add the wall.
    kit_constraint_list list{items, 1, 4};
    listener.process_constraints(nullptr, &contact, 1, &list);
    ASSERT_EQ(list.count, k.planes);
    EXPECT_NEAR(items[0].extra_up_static_friction, k.extra, 1e-4f);
    EXPECT_EQ(items[0].priority, 1);
    if (k.planes == 2) {
      EXPECT_FLOAT_EQ(items[1].normal.y, 0.0f);
      // The wall is the slope's normal with the height dropped and the rest brought back to length
      // 1: (0, 0.5, -0.866) becomes (0, 0, -1).
      EXPECT_NEAR(items[1].normal.z, -1.0f, 1e-5f);
    }
  }
}

struct interaction_case {
  kit_object_interaction_event event;
  kit_object_interaction_result result;
};

TEST_F(character_test, impacts_ragdoll_with_untuned_thresholds_and_pushed_crates_are_marked) {
  character_controller* c = make_character(OBJECT_SUBTYPE_NPC, {0, 400, 0});
  human_record* h = human_get(c->owner);
  object* crate = make_object(OBJECT_TYPE_MOVER, 0);
  body_handle b = box({2.0f, 400.5f, 0.0f}, {1, 1, 1}, 10.0f, crate);
  mover_rules_get(crate)->pushable = true;
  kit_object_interaction_event event;
  // The event describes the crate's near face at x 1.5, with the normal pointing back at the
  // character. The inverse mass 0.1 matches the crate's mass of 10.
  event.body = b;
  event.contact.position = {1.5f, 401.0f, 0.0f};
  event.contact.normal = {-1.0f, 0.0f, 0.0f};
  event.projected_velocity = 1.0f;
  event.object_impulse = {5.0f, 0.0f, 0.0f};
  event.object_inverse_mass = 0.1f;
  kit_object_interaction_result result;
  // The result starts as the impulse in the event, and the listener changes it in place.
  result.impulse = event.object_impulse;

  // Strength 0: no reaction; the push of 75 is cut to the kit's 5 and the crate is marked.
  h->velocity = {3.0f, 0.0f, 0.0f};
  // The human moves at 3 m/s but the crate is at rest. Walking into a still object is no impact,
  // so the human neither falls nor stumbles.
  c->listener->object_interaction(nullptr, event, &result);
  EXPECT_EQ(h->ragdoll_entries + h->stumbles, 0);
  EXPECT_NEAR(result.impulse.x, 5.0f, 1e-4f);
  EXPECT_TRUE(physkit_entity_has_property(b, PHYSICS_PROPERTY_PUSHED_BY_CHARACTER));

  // Any positive strength ragdolls while the tweaks are 0 and the ragdoll test says no: the crate
  // coming at 3 m/s deals e x 0.0008 + sqrt(e) x 0.5 with e = 3² x 10.
  g_character_tweaks.character_collision_damage_speed_max = 10.0f;
  physkit_body_set_linear_velocity(b, {-3.0f, 0.0f, 0.0f});
  human* victim = human_of(c->owner);
  const float before = victim->hit_points;
  c->listener->object_interaction(nullptr, event, &result);
  EXPECT_EQ(h->ragdoll_entries, 1);
  const float lost = before - victim->hit_points;
  EXPECT_GT(lost, 0.0f);
  // With e = 90 this is 0.072 + 4.743 = 4.815.
  EXPECT_FLOAT_EQ(character_hooks_get().object_impact_strength(h, crate, vector3{1.5f, 401.0f, 0.0f},
                                                               {-1.0f, 0.0f, 0.0f}, {-3.0f, 0.0f, 0.0f}),
                  90.0f * 0.0008f + std::sqrt(90.0f) * 0.5f)
      << "the strength is the formula's damage before the window and the difficulty";
  // A ragdoll test that says yes makes a standing human stumble.
  h->ragdoll_state = 0;
  h->ragdoll_test = true;
  c->listener->object_interaction(nullptr, event, &result);
  EXPECT_EQ(h->ragdoll_entries, 1);
  EXPECT_EQ(h->stumbles, 1);
  EXPECT_GE(victim->hits.reaction_action, 0) << "the stumble plays a hit reaction";
  // The clock has not moved since the first blow, so both fall in one window: the reaction changes
  // but the hit points stay.
  EXPECT_FLOAT_EQ(before - victim->hit_points, lost) << "the same blow within the collision window hurts once";
  g_character_tweaks = character_tweak_values{};
}

TEST_F(character_test, a_ragdoll_walked_into_takes_the_walkers_approach) {
  character_controller* c = make_character(OBJECT_SUBTYPE_PLAYER, {0, 700, 0});
  human_record* h = human_get(c->owner);
  object* limp = make_object(OBJECT_TYPE_HUMAN, OBJECT_SUBTYPE_NPC, {1.0f, 700.0f, 0.0f});
  anim_rig rig;
  matrix43 pose[ANIM_TEST_HUMAN_BONES];
  anim_player player;
  anim_test_human_rig(&rig, pose);
  anim_lib_init();
  std::vector<uint8_t> clip;
  // The ragdoll takes its bodies from an animated skeleton, so the human needs a posed player
  // before a slot can be acquired.
  ASSERT_TRUE(anim_test_pose::pose_player(&player, &rig, pose, &clip)) << thread_scratch_text();
  human_get(limp)->anim = &player;
  ragdoll_pool_init();
  int slot = ragdoll_acquire(human_get(limp), 1);
  ASSERT_GE(slot, 0);
  // Acquiring a slot does not put its bodies in the world; this separate call does.
  ragdoll_add_to_world(ragdoll_slot_get(slot));
  body_handle root = ragdoll_slot_get(slot)->bodies[1];
  // The ragdoll drifts toward the walker faster than the walker moves.
  physkit_body_set_linear_velocity(root, {-2.0f, 0.0f, 0.0f});
  // The approach is read from the human's record. The proxy's own velocity is not set in this
  // test.
  h->velocity = {1.0f, 0.0f, 0.0f};
  kit_object_interaction_event event;
  event.body = root;
  event.contact.position = kit_body_center_of_mass_world(root);
  event.contact.normal = {-1.0f, 0.0f, 0.0f};
  event.projected_velocity = 1.0f;
  kit_object_interaction_result result;
  c->listener->object_interaction(nullptr, event, &result);
  // ((h - r) . n) n with h = (1, 0, 0), r = (-2, 0, 0), n = (-1, 0, 0): every body moves at (3, 0, 0).
  for (body_handle b : ragdoll_slot_get(slot)->bodies) {
    // The dot product is (1 + 2) x -1 = -3, and -3 times the normal gives +3. The bodies are set
    // to this speed, not pushed by it, so the root's drift of -2 is gone too.
    vector3 v = physkit_body_get_linear_velocity(b);
    EXPECT_NEAR(v.x, 3.0f, 1e-4f);
    EXPECT_NEAR(v.y, 0.0f, 1e-4f);
  }
  EXPECT_GT(result.impulse.x, 0.0f);  // the body's own approach is cancelled
  // The pool is emptied inside the test, while the rig, clip and player, which are locals, still
  // exist. The flush then carries out the queued removals.
  ragdoll_pool_reset();
  physics_entity_remove_flush();
}

TEST_F(character_test, ragdoll_limbs_and_light_crates_are_soft_and_other_points_block) {
  character_controller* c = make_character(OBJECT_SUBTYPE_PLAYER, {0, 900, 0});
  object* limp = make_object(OBJECT_TYPE_HUMAN, OBJECT_SUBTYPE_NPC);
  human_get(limp)->ragdoll_state = 4;
  body_handle limb = box({0, 899.8f, 0}, {0.3f, 0.3f, 0.3f}, 5.0f, limp);
  kit_object_add_property(limb, 1, 1);
  object* crate = make_object(OBJECT_TYPE_MOVER, 0);
  body_handle light = box({1, 900.5f, 0}, {0.5f, 0.5f, 0.5f}, 2.0f, crate);
  // The crate counts as light because the rule allows it, its mass 2 is under 10 and its sides of
  // 0.5 are under 1. Both limits are set here since SetUp clears the tweaks.
  mover_rules_get(crate)->allow_push_away = true;
  g_physics_tweaks.character_collision_push_away_mass = 10.0f;
  g_physics_tweaks.character_collision_push_away_dim = 1.0f;
  character_proxy_cd_point_collector& collector = c->proxy->cast_collector;
  collector.reset();
  // The expected counts add up over the cases: the collector is not reset between them. The last
  // point, with a nearly upright normal, is the crate's top, so it blocks like ground and the soft
  // count stays at 2.
  struct {
    kit_object_id other;
    float normal_y;
    int soft, blocking;
  } cases[] = {{limb, 1.0f, 1, 0}, {light, 0.5f, 2, 0}, {light, 0.99f, 2, 1}};
  for (const auto& k : cases) {
    kit_character_point p;
    p.root[0] = c->phantom;
    p.root[1] = k.other;
    // The horizontal part completes the normal to length 1 and points back at the walker.
    p.normal = {0.0f, k.normal_y, -std::sqrt(1.0f - k.normal_y * k.normal_y)};
    collector.add_point(p);
    EXPECT_EQ(c->proxy->soft_contacts.count(), k.soft) << k.normal_y;
    EXPECT_EQ(collector.points.count(), k.blocking) << k.normal_y;
  }
  // Touching the limb also marks the ragdoll, a side effect of collecting the point.
  EXPECT_TRUE(human_get(limp)->ragdoll_landing_mark);
  // Pushing the soft contacts: the light crate the character walks into is shoved away, level.
  character_proxy_set_velocity(c, {0.0f, 0.0f, 2.0f});
  character_push_soft_contacts(c);
  EXPECT_EQ(c->proxy->soft_contacts.count(), 0);
  // The walker's 2 m/s against a normal with horizontal part 0.866 gives 1.732. The upward part of
  // the normal is left out, so the crate slides and does not hop.
  EXPECT_NEAR(physkit_body_get_linear_velocity(light).z, 2.0f * std::sqrt(0.75f), 1e-3f);
  EXPECT_FLOAT_EQ(physkit_body_get_linear_velocity(light).y, 0.0f);
}

TEST_F(character_test, a_charging_character_pushes_another_by_at_most_5) {
  character_controller* a = make_character(OBJECT_SUBTYPE_NPC, {0, 950, 0});
  character_controller* b = make_character(OBJECT_SUBTYPE_NPC, {1, 950, 0});
  human_get(a->owner)->movement_state = 10;
  // Faster than the limit on purpose: the 8 m/s has to arrive as 5. The push is stored on the
  // other character and waits for its next update.
  character_proxy_set_velocity(a, {8.0f, 0.0f, 0.0f});
  kit_character_contact contact;
  a->listener->character_interaction(a->proxy->kit, b->proxy->kit, contact);
  ASSERT_TRUE(b->flags & CHARACTER_PENDING_PUSH);
  EXPECT_NEAR(b->pending_push.x, 5.0f, 1e-4f);
  // Walking away pushes nothing; the charge test ragdolls the other at once.
  b->flags = 0;
  character_proxy_set_velocity(a, {-8.0f, 0.0f, 0.0f});
  a->listener->character_interaction(a->proxy->kit, b->proxy->kit, contact);
  EXPECT_FALSE(b->flags & CHARACTER_PENDING_PUSH);
  character_hooks& hooks = character_hooks_get();
  // The hooks are global, so the old one is kept and put back right after the single call that
  // needs the replacement.
  const auto charge_test = hooks.charge_test;
  hooks.charge_test = [](human_record*, human_record*) { return true; };
  a->listener->character_interaction(a->proxy->kit, b->proxy->kit, contact);
  hooks.charge_test = charge_test;
  EXPECT_EQ(human_get(b->owner)->ragdoll_entries, 1);
  EXPECT_EQ(human_get(b->owner)->voice_line, 123);
}

TEST_F(character_test, an_attached_object_lasts_while_its_contact_renews_it) {
  character_controller* c = make_character(OBJECT_SUBTYPE_NPC, {0, 980, 0});
  human_record* h = human_get(c->owner);
  object* crate = make_object(OBJECT_TYPE_MOVER, 0);
  body_handle b = box({0, 981, 0.6f}, {0.5f, 0.5f, 0.5f}, 5.0f, crate);
  h->attached_object = crate->handle;
  // The flag stands for a contact in this frame. The first end of frame finds it, clears it and
  // keeps the object; the second finds it clear and lets the object go. An attachment therefore
  // lasts one frame beyond its last contact.
  h->flags = HUMAN_FLAG_100000;
  kit_character_point p;
  p.root[1] = b;
  c->proxy->cast_collector.reset();
  c->proxy->cast_collector.add_point(p);
  EXPECT_EQ(c->proxy->cast_collector.points.count(), 0);  // never blocks
  character_end_frame(c->owner, c);
  EXPECT_EQ(h->attached_object, crate->handle);
  EXPECT_FALSE(h->flags & HUMAN_FLAG_100000);
  character_end_frame(c->owner, c);
  EXPECT_EQ(h->attached_object, OBJECT_HANDLE_NONE);
}

// ---- in and out of the world ----

// A vehicle carries the human while it stands at the entry node (7), rides (8) or drives (9): its
// body leaves the physics world, from the world or from the pending additions, and comes back
// when the human walks again or loses the vehicle; destroyed while out, it leaves no removal behind.
TEST_F(character_test, a_carried_body_leaves_the_world_and_comes_back_on_foot) {
  // Both conditions count. State 8 without a vehicle leaves the body in the world, and so does
  // state 10 with one.
  struct step {
    object_handle vehicle;
    int state;
    bool in_world;
  };
  const step steps[] = {{77, 7, false}, {77, 9, false}, {77, 0, true}, {77, 8, false}, {OBJECT_HANDLE_NONE, 8, true},
                        {77, 10, true}};
  // When not flushed, the phantom is still among the pending additions at the first step, and
  // taking it out must cancel that addition. make_character flushes at once, so this test builds
  // the character by hand.
  for (bool flushed : {true, false}) {
    object* obj = make_object(OBJECT_TYPE_HUMAN, OBJECT_SUBTYPE_NPC, {0, 980, 0});
    controllers_.push_back(std::make_unique<character_controller>());
    character_controller* c = controllers_.back().get();
    ASSERT_TRUE(character_proxy_create(c, obj, COLLISION_INFO_HUMAN)) << thread_scratch_text();
    if (flushed) physics_phantom_add_flush();
    human* h = dynamic_cast<human*>(obj);
    h->controller = c;
    for (const step& s : steps) {
      h->vehicle_handle = s.vehicle;
      h->movement_state = s.state;
      human_update_body_in_world(h);
      // Carries out what the update queued. Both queues must then be empty, or a stale entry could
      // touch the phantom later.
      physics_phantom_add_flush();
      EXPECT_EQ(kit_object_world(c->phantom) != nullptr, s.in_world) << flushed << " state " << s.state;
      EXPECT_EQ(character_proxy_in_world(c), s.in_world);
      EXPECT_EQ(physics_pending_phantom_add_count(), 0);
      EXPECT_EQ(physics_pending_phantom_remove_count(), 0);
    }
    // Puts the body out of the world once more, so that the destruction below meets a phantom that
    // is already out.
    h->vehicle_handle = 77;
    h->movement_state = 9;
    human_update_collision_filter(h, true);  // the filter's update takes it out too
    EXPECT_EQ(kit_object_world(c->phantom), nullptr);
    character_proxy_destroy(c);
    EXPECT_EQ(physics_pending_phantom_remove_count(), 0);
    EXPECT_EQ(physics_pending_phantom_add_count(), 0);
    // The human stays registered until TearDown and must not point at a destroyed proxy.
    h->controller = nullptr;
    h->vehicle_handle = OBJECT_HANDLE_NONE;
  }
}

// ---- the phantom's overlap listener ----

TEST_F(character_test, thrown_items_pass_allies_for_129_ms_and_hit_enemies_at_once) {
  character_controller* ally = make_character(OBJECT_SUBTYPE_NPC, {0, 500, 0});
  character_controller* enemy = make_character(OBJECT_SUBTYPE_NPC, {5, 500, 0});
  object* thrower = make_object(OBJECT_TYPE_HUMAN, OBJECT_SUBTYPE_PLAYER);
  // Thrower and ally share a team and the enemy has another; the allied answer comes from the hook
  // set in SetUp.
  ASSERT_TRUE(human_of(thrower)->set_team(TEAM_VIZ));
  ASSERT_TRUE(human_of(ally->owner)->set_team(TEAM_VIZ));
  ASSERT_TRUE(human_of(enemy->owner)->set_team(TEAM_CIVILIAN));
  object* grenade = make_object(OBJECT_TYPE_ITEM, ITEM_SUBTYPE_THROWN);
  body_handle b = box({0, 510, 0}, {0.2f, 0.2f, 0.2f}, 1.0f, grenade);
  item_record* item = item_get(grenade);
  ASSERT_EQ(item, &item_from_object(grenade)->physics_view);
  item->owner_handle = thrower->handle;
  item->impact = 30.0f;
  // The item's age is counted from this stamp, so the grace time for allies starts here.
  timestamp_set(item->thrown, 0);
  phantom_overlap_listener* listener = character_phantom_overlap_listener();
  // The item lies in each body's hit shape when it reaches it.
  grenade->position = {5.0f, 501.0f, 0.0f};
  EXPECT_TRUE(listener->collidable_added(enemy->phantom, b));
  grenade->position = {0.0f, 501.0f, 0.0f};
  EXPECT_FALSE(listener->collidable_added(ally->phantom, b));
  // At exactly 129 ms the ally is still passed; 2 ms later it is hit. The clock counts in
  // microseconds.
  game_clock_advance(129000, 129000);
  EXPECT_FALSE(listener->collidable_added(ally->phantom, b));
  game_clock_advance(2000, 2000);
  EXPECT_TRUE(listener->collidable_added(ally->phantom, b));
  // Three calls reached the ally and one counts: a refused overlap leaves no hit behind.
  EXPECT_EQ(human_get(ally->owner)->item_hits, 1);
  EXPECT_FLOAT_EQ(human_get(ally->owner)->last_item_hit_strength, 30.0f);
  // One point for the enemy and one for the ally; the refused calls record none.
  EXPECT_EQ(contact_record_point_count(), 2);
  // An item that passes above the body misses, and a spent item is refused.
  grenade->position = {5.0f, 503.0f, 0.0f};
  EXPECT_FALSE(listener->collidable_added(enemy->phantom, b));
  grenade->position = {0.0f, 501.0f, 0.0f};
  // The item is back at a place where it would hit, so the refusal comes from the flag.
  item->flags |= ITEM_FLAG_SPENT;
  EXPECT_FALSE(listener->collidable_added(ally->phantom, b));
}

TEST_F(character_test, a_keyframed_crate_that_allows_it_falls_over_when_walked_into) {
  box({0.0f, 599.5f, 0.0f}, {10.0f, 1.0f, 10.0f});
  object* loose = make_object(OBJECT_TYPE_MOVER, 0);
  object* fixed = make_object(OBJECT_TYPE_MOVER, 0);
  body_handle a = box({0.0f, 601.0f, 1.2f}, {0.6f, 2.0f, 0.6f}, 5.0f, loose);
  body_handle f = box({-3.0f, 601.0f, 1.2f}, {0.6f, 2.0f, 0.6f}, 5.0f, fixed);
  // Both crates allow the change and differ only in motion type: a keyframed body may turn
  // dynamic, a fixed one may not.
  kit_body_set_motion_type(a, KIT_MOTION_KEYFRAMED);
  kit_body_set_motion_type(f, KIT_MOTION_FIXED);
  mover_rules_get(loose)->allow_dynamic = true;
  mover_rules_get(fixed)->allow_dynamic = true;
  character_controller* walker = make_character(OBJECT_SUBTYPE_NPC, {0.0f, 600.0f, -1.0f});
  character_controller* other = make_character(OBJECT_SUBTYPE_NPC, {-3.0f, 600.0f, -1.0f});
  // One second at 2 m/s from z -1 would reach z 1, past the crates' near face at 0.9, so both
  // walkers do touch their crate.
  for (int i = 0; i < 30; ++i) {
    frame({walker, other}, {0.0f, 0.0f, 2.0f});
    physics_world_step();
  }
  EXPECT_EQ(kit_body_motion_type(a), KIT_MOTION_DYNAMIC);
  EXPECT_EQ(kit_body_motion_type(f), KIT_MOTION_FIXED);
}

// ---- the cast jobs ----

TEST_F(character_test, with_101_characters_every_cast_runs_and_none_walks_through_a_wall) {
  box({0.0f, 699.5f, 0.0f}, {120.0f, 1.0f, 20.0f});
  // The wall's near face is at 2.5 - 0.5 = 2. Unblocked, the characters would walk 45 x 3 / 30 =
  // 4.5 m, well past it.
  box({0.0f, 701.0f, 2.5f}, {120.0f, 3.0f, 1.0f});
  std::vector<character_controller*> cs;
  for (int i = 0; i < 101; ++i) cs.push_back(make_character(OBJECT_SUBTYPE_NPC, {-50.0f + float(i), 700.0f, 0.0f}));
  for (int f = 0; f < 45; ++f) frame(cs, {0.0f, 0.0f, 3.0f});
  EXPECT_EQ(character_cast_jobs_used(), CHARACTER_CAST_JOB_CAPACITY);
  // A frame needs one cast per character. The jobs are filled to capacity and the one cast left
  // over runs in place, so a full job list must not drop a cast.
  EXPECT_EQ(character_cast_jobs_inline(), 1);
  for (character_controller* c : cs) {
    vector3 p = character_proxy_get_position(c);
    // The wall's face less the body's radius of 0.4: a centre beyond this would be inside the
    // wall.
    EXPECT_LT(p.z, 2.0f - 0.4f) << p.x;
    EXPECT_GT(p.z, 1.0f) << p.x;  // they did walk up to it
  }
}

// The kit's casts are not safe on two threads at once: with workers running, each cast still runs
// within its controller's integration (a cast left to a worker would not be done when the finish
// step reads it, and the character would stand still or walk through the wall).
TEST_F(character_test, with_the_schedulers_workers_running_every_cast_is_done_before_its_finish) {
  ASSERT_TRUE(job_scheduler_init(2));
  box({0.0f, 799.5f, 0.0f}, {20.0f, 1.0f, 20.0f});
  box({0.0f, 801.0f, 2.5f}, {20.0f, 3.0f, 1.0f});
  std::vector<character_controller*> cs;
  for (int i = 0; i < 4; ++i) cs.push_back(make_character(OBJECT_SUBTYPE_NPC, {-3.0f + 2.0f * float(i), 800.0f, 0.0f}));
  for (int f = 0; f < 45; ++f) {
    frame(cs, {0.0f, 0.0f, 3.0f});
    // Checked after each frame: the count is that of one integration and must not add up over the
    // frames.
    EXPECT_EQ(character_cast_jobs_used(), 4) << f;
  }
  // Four casts fit in the job list, so none takes the overflow path.
  EXPECT_EQ(character_cast_jobs_inline(), 0);
  for (character_controller* c : cs) {
    vector3 p = character_proxy_get_position(c);
    EXPECT_LT(p.z, 2.0f - 0.4f) << p.x;
    EXPECT_GT(p.z, 1.0f) << p.x;
  }
  // The scheduler is global; stopping it keeps its workers out of the tests that follow.
  job_scheduler_shutdown();
}

}  // namespace
