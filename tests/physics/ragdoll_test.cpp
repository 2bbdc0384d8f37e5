// Ragdolls: construction from a rig, the slot pool and its passes in the step, pose transfer,
// impulses and shots, and a drop onto the ground.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/match_state.h"
#include "base/math_scalar.h"
#include "base/message.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim_player.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "game/physics_wiring.h"
#include "physics/character_hooks.h"
#include "physics/human_proxy_state.h"
#include "physics/ragdoll_build.h"
#include "physics/ragdoll_impulses.h"
#include "physics/ragdoll_pose.h"
#include "physics/ragdoll_slots.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_constraint.h"
#include "script/script_events.h"
#include "services/script_services.h"
#include "tests/characters/anim_test_pose.h"
#include "tests/physics/physics_fixture.h"
#include "tests/script_event_watch.h"
#include "world/script_event_ids.h"

namespace {

// The test human's bones the tests reach by index, and turns (degrees about x) of some bones so
// that the pose is not trivial.
constexpr int BONE_SPINE2 = 2, BONE_NECK = 3, BONE_HEAD = 4, BONE_FINGER = 17;
// The last entry turns BONE_FINGER by 30 degrees, the angle that the pose cache test halves.
constexpr float TURN_X[ANIM_TEST_HUMAN_BONES] = {0, 5, 0, 10, 0, 20, 0, 0, -20, 0, 0, 0, 0, 0, 0, 0, 0, 30};
// Seconds, the same length as the 33333 microseconds that step() advances the clock by.
constexpr float STEP = 1.0f / 30.0f;

// Compares each axis on its own; a tolerance of 0 asks for equal values.
void expect_near(const vector3& a, const vector3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Everything one character needs to be animated and then turned into a ragdoll. The record points
// back at the player in here, so the struct has to stay at one address for the whole test.
struct test_human {
  std::unique_ptr<human> obj;  // an npc, or a player for the player's subtype
  anim_player player;
  std::vector<uint8_t> clip;              // the clip that poses the player
  // A copy taken when the human is made. The player's own bones are overwritten by the ragdoll's
  // pose, so the tests compare against this.
  matrix43 posed[ANIM_TEST_HUMAN_BONES];  // the animated pose
  // Belongs to the human registry, not to this struct.
  human_record* record = nullptr;
  matrix43* bones() { return anim_player_get_rig(&player); }
};

// Gives each test an empty slot pool, an empty human registry and one rig shared by the humans it
// creates. Tests make humans, acquire slots from their records and drive the world with step().
class ragdoll_test : public physics_test {
 protected:
  void SetUp() override {
    physics_test::SetUp();
    physics_wiring_install_hooks();
    recording_kit::install();
    anim_lib_init();
    humans_clear();
    ragdoll_pool_init();
    ragdoll_pool_reset();
    // Global state that the slot-stealing test changes, so it is put back both here and in
    // TearDown.
    g_multi_match.network_mode = 0;
    script_services_get().raise_event = script_raise_event;  // the scripts' recording stand-in
    matrix43 pose[ANIM_TEST_HUMAN_BONES];
    anim_test_human_rig(&rig_, pose);
  }

  void TearDown() override {
    // The ragdolls give up their bodies first and the flush carries out the removals. Then the
    // ground follows in the same way, all before the base fixture takes down the world.
    ragdoll_pool_reset();
    physics_entity_remove_flush();
    for (body_handle b : ground_) physkit_rigid_body_release(b);
    physics_entity_remove_flush();
    humans_clear();
    g_multi_match.network_mode = 0;
    script_services_reset();
    physics_test::TearDown();
  }

  // A human standing at `at` in its rig's test pose.
  test_human* human(uint8_t subtype, vector3 at, float scale = 1.0f) {
    // The registry, the record and the tests keep raw pointers to this entry, which is why it is
    // allocated on its own and not stored in the vector directly.
    humans_.push_back(std::make_unique<test_human>());
    test_human* h = humans_.back().get();
    if (subtype == OBJECT_SUBTYPE_PLAYER)
      h->obj = std::make_unique<::player>();
    else
      h->obj = std::make_unique<::npc>();
    EXPECT_TRUE(human_register(h->obj.get()));
    h->obj->type = OBJECT_TYPE_HUMAN;
    h->obj->subtype = subtype;
    h->obj->position = at;
    h->obj->handle = next_handle_++;
    matrix43 pose[ANIM_TEST_HUMAN_BONES];
    // The call fills a rig as well as a pose. A throwaway one is used so that rig_ keeps what
    // SetUp or the test put there.
    anim_rig unused;
    anim_test_human_rig(&unused, pose);
    for (int i = 0; i < ANIM_TEST_HUMAN_BONES; ++i) {
      matrix33_rotation_x(pose[i].orientation, TURN_X[i] * DEG_TO_RAD);
      // The rotation has just been written with unit axes, so multiplying them gives the bone its
      // scale. The order matters: rotating afterwards would overwrite the scale.
      pose[i].orientation = {pose[i].orientation.right * scale, pose[i].orientation.up * scale,
                             pose[i].orientation.forward * scale};
    }
    h->player.scale = scale;
    EXPECT_TRUE(anim_test_pose::pose_player(&h->player, &rig_, pose, &h->clip)) << thread_scratch_text();
    // Must come after posing, as it saves the result that the player computed from the clip.
    if (h->bones()) memcpy(h->posed, h->bones(), sizeof h->posed);

    h->record = human_get(h->obj.get());
    // Links the registry's record to this player. TearDown clears the registry before humans_ is
    // destroyed, so the record never outlives what it points to.
    h->record->anim = &h->player;
    return h;
  }

  void ground(vector3 centre) {
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    // Full lengths, not halves: a centre at y = 299.5 puts the top at y = 300, which the drop test
    // counts on.
    info.box_size = {20.0f, 1.0f, 20.0f};
    info.position = centre;
    info.motion_type = KIT_MOTION_FIXED;
    info.filter_info = collision_filter_make(0, 0);
    ground_.push_back(physkit_rigid_body_create(info));
    // Puts the body into the world at once rather than leaving it queued for a later step.
    physics_entity_add_flush();
  }

  static void step() {
    // The clock moves before the physics step, so timers checked during the step already see the
    // new time.
    game_clock_advance(33333, 33333);
    physics_world_step();
  }

  anim_rig rig_;
  // Separate allocations keep every test_human at its address when the vector grows.
  std::vector<std::unique_ptr<test_human>> humans_;
  std::vector<body_handle> ground_;
  object_handle next_handle_ = 0x100;
};

vector3 body_position(const ragdoll_slot* slot, int body) {
  // The rotation is fetched only because the call returns both; callers here need the position
  // alone.
  vector3 p;
  matrix33 m;
  physkit_body_get_transform(slot->bodies[body], &p, &m);
  return p;
}

// ---- construction ----

TEST_F(ragdoll_test, scale_stretches_lengths_and_distances_but_not_radii_or_masses) {
  test_human* one = human(OBJECT_SUBTYPE_NPC, {0.0f, 500.0f, 0.0f});
  test_human* two = human(OBJECT_SUBTYPE_NPC, {10.0f, 500.0f, 0.0f}, 2.0f);
  int a = ragdoll_acquire(one->record, 1), b = ragdoll_acquire(two->record, 1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const ragdoll_slot* sa = ragdoll_slot_get(a);
  const ragdoll_slot* sb = ragdoll_slot_get(b);
  for (int i = 0; i < RAGDOLL_BODY_COUNT; ++i) {
    EXPECT_EQ(sa->table[i].radius, sb->table[i].radius);
    EXPECT_FLOAT_EQ(physkit_body_get_mass(sa->bodies[i]), physkit_body_get_mass(sb->bodies[i]));
    // Both ends come from the unscaled human, so the second ragdoll's expected length is twice
    // this distance.
    vector3 start = one->posed[sa->table[i].bone].position, end = one->posed[sa->table[i].end_bone].position;
    float bone = vector3_distance(start, end);
    float r = sa->table[i].radius;
    bool reaches = i == 6 || i == 7 || i == 10 || i == 11;
    if (i == 0) continue;  // the head's sphere
    // Calves and foretwists reach their end bone; the others stop one radius short of it.
    EXPECT_NEAR(vector3_length(sa->table[i].shape_end), reaches ? bone : bone - r, 1e-5f) << i;
    // Only the bone length doubles, while the radius taken off stays the same. A bone of 0.4 with
    // radius 0.1 gives 0.3 at scale 1 and 0.7 at scale 2, not 0.6.
    EXPECT_NEAR(vector3_length(sb->table[i].shape_end), reaches ? 2.0f * bone : 2.0f * bone - r, 1e-5f) << i;
  }
  for (int j = 0; j < RAGDOLL_JOINT_COUNT; ++j) {
    expect_near(sb->joint_offsets[j], sa->joint_offsets[j] * 2.0f, 1e-5f);
  }
}

TEST_F(ragdoll_test, asymmetric_cones_become_symmetric_about_a_turned_twist_axis) {
  float half = 0.0f, turn = 0.0f;
  // The limits -85 and -1 span 84 degrees, so the half angle is 42. Their middle lies at -43 and
  // the turn comes back as +43, with the opposite sign. The second pair is already symmetric at 15
  // degrees and needs no turn at all.
  ragdoll_cone_symmetric(-85.0f * DEG_TO_RAD, -1.0f * DEG_TO_RAD, &half, &turn);
  EXPECT_NEAR(half * RAD_TO_DEG, 42.0f, 1e-3f);
  EXPECT_NEAR(turn * RAD_TO_DEG, 43.0f, 1e-3f);
  ragdoll_cone_symmetric(-0.261795f, 0.261795f, &half, &turn);
  EXPECT_NEAR(half * RAD_TO_DEG, 15.0f, 1e-3f);
  EXPECT_EQ(turn, 0.0f);
  // The built hip carries the symmetric cone; the neck keeps 35 degrees of twist each way.
  int s = ragdoll_acquire(human(OBJECT_SUBTYPE_NPC, {0.0f, 500.0f, 0.0f})->record, 1);
  ASSERT_GE(s, 0);
  const ragdoll_slot* slot = ragdoll_slot_get(s);
  // The hip shows the same 42 and 43 degrees as the direct call above, so the builder really uses
  // the conversion.
  EXPECT_NEAR(slot->joint_defs[RAGDOLL_JOINT_RIGHT_HIP].info.cone_angle * RAD_TO_DEG, 42.0f, 1e-3f);
  EXPECT_NEAR(slot->joint_defs[RAGDOLL_JOINT_RIGHT_HIP].twist_turn * RAD_TO_DEG, 43.0f, 1e-3f);
  EXPECT_EQ(slot->joint_defs[RAGDOLL_JOINT_NECK].twist_turn, 0.0f);
  EXPECT_NEAR(slot->joint_defs[RAGDOLL_JOINT_NECK].info.twist_max * RAD_TO_DEG, 35.0f, 1e-3f);
}

TEST_F(ragdoll_test, a_rig_without_a_ragdoll_bone_builds_nothing) {
  test_human* h = human(OBJECT_SUBTYPE_NPC, {0.0f, 500.0f, 0.0f});
  // Bones are looked up by name when the ragdoll is built, so renaming one after the human is
  // posed is enough to make the build fail.
  rig_.bones[BONE_HEAD].name = "hat";
  EXPECT_EQ(ragdoll_acquire(h->record, 1), -1);
  // A failed build must not leave its slot counted as taken.
  EXPECT_EQ(g_ragdoll_counters.in_use, 0);
  EXPECT_EQ(ragdoll_acquire(nullptr, 1), -1);
}

TEST_F(ragdoll_test, without_the_characters_animation_players_no_ragdoll_is_built) {
  test_human* h = human(OBJECT_SUBTYPE_NPC, {0.0f, 500.0f, 0.0f});
  // Takes away the hooks through which the physics side reaches the character's rig. The human
  // itself is unchanged.
  character_hooks_reset();
  EXPECT_EQ(ragdoll_acquire(h->record, 1), -1);
  EXPECT_STREQ(thread_scratch_text(), "ragdoll: the character has no rig");
  EXPECT_EQ(g_ragdoll_counters.in_use, 0);
  physics_wiring_install_hooks();
  // The same record now gets slot 0, so the refused attempt neither kept a slot nor spoiled the
  // record.
  EXPECT_EQ(ragdoll_acquire(h->record, 1), 0);
}

// ---- slots ----

TEST_F(ragdoll_test, a_ninth_request_steals_the_dead_humans_slot) {
  // With network_mode 0 the dead human is destroyed when it loses its slot; with 1 it loses the
  // slot but is left alone.
  struct {
    uint8_t match;
    bool corpse_destroyed;
  } cases[] = {{0, true}, {1, false}};
  for (const auto& c : cases) {
    // Both cases share one fixture, so the slots and the log of destroyed objects from the first
    // case have to go before the second begins.
    ragdoll_pool_reset();
    recording_kit::destroyed.clear();
    g_multi_match.network_mode = c.match;
    std::vector<test_human*> owners;
    for (int i = 0; i < RAGDOLL_SLOT_COUNT; ++i) {
      owners.push_back(human(OBJECT_SUBTYPE_NPC, {float(i) * 5.0f, 500.0f, 0.0f}));
      owners.back()->obj->flags_c = 0x80;
      ASSERT_EQ(ragdoll_acquire(owners.back()->record, 1), i);
    }
    // Only this owner is dead, which makes its slot the one to take. The steal has to pick by
    // score, as the slot is neither the first nor the last.
    owners[5]->record->dead = true;
    test_human* ninth = human(OBJECT_SUBTYPE_NPC, {100.0f, 500.0f, 0.0f});
    EXPECT_EQ(ragdoll_acquire(ninth->record, 1), 5);
    // The former owner's record must be cleared too, or it would go on pointing at a slot that now
    // belongs to the ninth human.
    EXPECT_EQ(owners[5]->record->ragdoll_slot, -1);
    EXPECT_EQ(owners[5]->record->ragdoll_state, 0);
    // Checks for an empty log first, because element 0 is read next.
    bool destroyed = !recording_kit::destroyed.empty() && recording_kit::destroyed[0] == owners[5]->obj.get();
    EXPECT_EQ(destroyed, c.corpse_destroyed);
    EXPECT_EQ(g_ragdoll_counters.in_use, RAGDOLL_SLOT_COUNT);
  }
}

TEST_F(ragdoll_test, the_players_ragdoll_is_never_stolen_and_survives_the_reclaim) {
  test_human* player = human(OBJECT_SUBTYPE_PLAYER, {0.0f, 500.0f, 0.0f});
  // Being dead made an npc's slot the one to steal in the test above; the player's must be kept
  // all the same.
  player->record->dead = true;
  ASSERT_EQ(ragdoll_acquire(player->record, 1), 0);
  for (int i = 1; i < RAGDOLL_SLOT_COUNT; ++i) {
    test_human* npc = human(OBJECT_SUBTYPE_NPC, {float(i) * 5.0f, 500.0f, 0.0f});
    // Protection keeps these slots from being stolen, but not from the reclaim further down.
    npc->record->protected_npc = true;
    ASSERT_EQ(ragdoll_acquire(npc->record, 1), i);
  }
  // Every score is -1: the request is refused and the human stays animated.
  EXPECT_EQ(ragdoll_acquire(human(OBJECT_SUBTYPE_NPC, {60.0f, 500.0f, 0.0f})->record, 1), -1);
  ragdolls_reclaim();
  EXPECT_NE(ragdoll_slot_in_use(0), nullptr);
  for (int i = 1; i < RAGDOLL_SLOT_COUNT; ++i) EXPECT_EQ(ragdoll_slot_in_use(i), nullptr) << i;
  EXPECT_EQ(g_ragdoll_counters.in_use, 1);
  // One destroyed object for each npc that held a slot. The human whose request was refused is not
  // among them.
  EXPECT_EQ(recording_kit::destroyed.size(), size_t(RAGDOLL_SLOT_COUNT - 1));
  EXPECT_EQ(player->record->ragdoll_slot, 0);
}

TEST_F(ragdoll_test, a_sphere_query_finds_the_owners_whose_bodies_it_touches) {
  test_human* a = human(OBJECT_SUBTYPE_NPC, {0.0f, 500.0f, 0.0f});
  test_human* b = human(OBJECT_SUBTYPE_NPC, {0.4f, 500.0f, 0.0f});
  const int sa = ragdoll_acquire(a->record, 0);
  ASSERT_GE(sa, 0);
  ASSERT_GE(ragdoll_acquire(b->record, 0), 0);
  // Taken from the physics body and not from the human's position, so that the sphere is centred
  // exactly on the root.
  const vector3 root = body_position(ragdoll_slot_get(sa), RAGDOLL_BODY_ROOT);
  object_handle found[4];
  // At the root both overlap; capacity 1 takes one; far to the side nobody; a wide sphere reaches.
  EXPECT_EQ(ragdoll_query_sphere(found, 4, root, 0.3f), 2);
  EXPECT_EQ(ragdoll_query_sphere(found, 1, root, 0.3f), 1);
  // The owner in the earlier slot comes first when there is room for just one.
  EXPECT_EQ(found[0], a->obj->handle);
  EXPECT_EQ(ragdoll_query_sphere(found, 4, root - vector3{5.0f, 0.0f, 0.0f}, 1.0f), 0);
  // The root's centre is 5 m away, beyond the radius of 4.9, so the owner is found by the extent
  // of its bodies. The second human stands another 0.4 m off and stays out of reach.
  EXPECT_EQ(ragdoll_query_sphere(found, 4, root - vector3{5.0f, 0.0f, 0.0f}, 4.9f), 1);
  EXPECT_EQ(found[0], a->obj->handle);
  // A released ragdoll is found no more.
  ASSERT_TRUE(ragdoll_release(sa));
  EXPECT_EQ(ragdoll_query_sphere(found, 4, root - vector3{5.0f, 0.0f, 0.0f}, 4.9f), 0);
}

TEST_F(ragdoll_test, bodies_enter_in_one_pre_step_and_the_joints_in_the_next) {
  int s = ragdoll_acquire(human(OBJECT_SUBTYPE_NPC, {0.0f, 500.0f, 0.0f})->record, 0);
  ASSERT_GE(s, 0);
  const ragdoll_slot* slot = ragdoll_slot_get(s);
  // Acquiring only creates the bodies. They wait for the next step, yet the ragdoll already
  // reports that it is moving.
  EXPECT_FALSE(in_world(slot->bodies[1]));
  EXPECT_TRUE(ragdoll_is_moving(s));
  // The starting count is kept so that the later checks measure just this ragdoll's joints.
  int joints = kit_world_constraint_count(physics_world_get());
  step();
  EXPECT_TRUE(ragdoll_is_in_world(s));
  for (body_handle b : slot->bodies) EXPECT_TRUE(in_world(b));
  // The joints come one step after the bodies, so the count has not changed yet.
  EXPECT_EQ(kit_world_constraint_count(physics_world_get()), joints);
  step();
  EXPECT_EQ(kit_world_constraint_count(physics_world_get()), joints + RAGDOLL_JOINT_COUNT);
  for (physkit_constraint c : slot->joints) EXPECT_NE(c, PHYSKIT_NO_CONSTRAINT);
  // Release takes bodies and joints out again.
  EXPECT_TRUE(ragdoll_release(s));
  // Release only queues the removal; the count drops once the queue is flushed.
  physics_entity_remove_flush();
  EXPECT_EQ(kit_world_constraint_count(physics_world_get()), joints);
  // The table size is the first index past the end, and it is refused instead of being read.
  EXPECT_FALSE(ragdoll_release(RAGDOLL_SLOT_TABLE_SIZE));
}

TEST_F(ragdoll_test, a_marked_limb_leaves_after_the_next_step) {
  int s = ragdoll_acquire(human(OBJECT_SUBTYPE_NPC, {0.0f, 500.0f, 0.0f})->record, 1);
  ASSERT_GE(s, 0);
  step();
  const ragdoll_slot* slot = ragdoll_slot_get(s);
  // Copied now because the slot's entry is reset to BODY_NONE when the limb goes, while the old
  // handle is still needed to show that the body is gone.
  body_handle arm = slot->bodies[9];
  ragdoll_mark_limb(s, RAGDOLL_LIMB_LEFT_ARM);
  step();
  // Without this flush the body could still be waiting for removal when its handle is checked.
  physics_entity_remove_flush();
  EXPECT_EQ(slot->bodies[9], BODY_NONE);
  EXPECT_EQ(slot->bodies[11], BODY_NONE);
  EXPECT_EQ(slot->joints[RAGDOLL_JOINT_LEFT_SHOULDER], PHYSKIT_NO_CONSTRAINT);
  EXPECT_FALSE(physkit_body_is_valid(arm));
  // Bodies 8 and 10 are not part of the marked limb and must stay.
  EXPECT_NE(slot->bodies[8], BODY_NONE);
  step();  // marked again: nothing more happens
  EXPECT_NE(slot->bodies[10], BODY_NONE);
}

// ---- pose ----

TEST_F(ragdoll_test, the_first_ragdoll_frame_is_the_last_animated_pose) {
  test_human* h = human(OBJECT_SUBTYPE_NPC, {3.0f, 500.0f, -2.0f});
  // A turned human, so the test also fails if the pose is written without undoing the human's
  // orientation.
  matrix33_rotation_y(h->obj->orientation, 0.7f);
  int s = ragdoll_acquire(h->record, 1);
  ASSERT_GE(s, 0);
  ragdoll_write_pose(s, h->obj->position, h->obj->orientation);
  // The bodies' bones match; bones without bodies already relax toward the reference pose.
  for (int body = 0; body < RAGDOLL_BODY_COUNT; ++body) {
    // The table maps a body to the bone it drives; bones that have no body are left out of this
    // comparison.
    int i = ragdoll_slot_get(s)->table[body].bone;
    expect_near(h->bones()[i].position, h->posed[i].position, 1e-4f);
    EXPECT_TRUE(matrix33_nearly_equal(h->bones()[i].orientation, h->posed[i].orientation, 1e-4f)) << i;
  }
  // Writing the pose resets the animation player exactly once.
  EXPECT_EQ(h->player.resets, 1);
  // Storing and restoring leaves the rig as it was.
  matrix43 written = h->bones()[BONE_FINGER];
  ragdoll_store_pose(s, &h->player);
  ragdoll_restore_pose(s, &h->player);
  // Tolerance 0, because storing and restoring are plain copies. The finger is used as it has no
  // body and its pose comes from the cache.
  expect_near(h->bones()[BONE_FINGER].position, written.position, 0.0f);
  EXPECT_TRUE(matrix33_nearly_equal(h->bones()[BONE_FINGER].orientation, written.orientation, 0.0f));
}

// A rig that was never posed (a rider's, an unseen character's) has no pose to match: the bodies
// gather at the human's placement instead of the world's origin.
TEST_F(ragdoll_test, without_a_pose_the_bodies_start_at_the_humans_placement) {
  test_human* h = human(OBJECT_SUBTYPE_NPC, {120.0f, 12.0f, -40.0f});
  // The hook is a global, so it is saved, replaced for a single call and put back before the
  // ASSERT below can leave the test.
  matrix43* (*posed)(anim_player*) = character_hooks_get().pose;
  character_hooks_get().pose = [](anim_player*) -> matrix43* { return nullptr; };
  const int s = ragdoll_acquire(h->record, 1);
  character_hooks_get().pose = posed;
  ASSERT_GE(s, 0);
  const ragdoll_slot* slot = ragdoll_slot_get(s);
  // With no pose there are no separate bone positions, so the human's position is the expected
  // answer for each body that exists.
  for (int body = 0; body < RAGDOLL_BODY_COUNT; ++body)
    if (slot->bodies[body] != BODY_NONE) expect_near(body_position(slot, body), h->obj->position, 1e-3f);
}

TEST_F(ragdoll_test, a_bent_spine_keeps_the_head_at_its_animated_distance) {
  test_human* h = human(OBJECT_SUBTYPE_NPC, {0.0f, 500.0f, 0.0f});
  int s = ragdoll_acquire(h->record, 1);
  ASSERT_GE(s, 0);
  const ragdoll_slot* slot = ragdoll_slot_get(s);
  // Physics bent the spine 90 degrees forward and flung the head away along that line.
  vector3 spine2 = body_position(slot, 3);
  // The head's body goes 0.9 m straight ahead of the upper spine's, which gives both a new
  // direction and a wrong distance.
  physkit_body_set_position(slot->bodies[0], spine2 + vector3{0.0f, 0.0f, 0.9f});
  ragdoll_write_pose(s, h->obj->position, h->obj->orientation);
  float animated = vector3_distance(h->posed[BONE_HEAD].position, h->posed[BONE_SPINE2].position);
  vector3 head = h->bones()[BONE_HEAD].position, spine = h->bones()[BONE_SPINE2].position;
  EXPECT_NEAR(vector3_distance(head, spine), animated, 1e-4f);
  // The whole distance now lies along z: the direction comes from the physics, the length from the
  // animation.
  EXPECT_NEAR(head.z - spine.z, animated, 1e-4f);
}

TEST_F(ragdoll_test, the_pose_cache_relaxes_toward_the_reference_pose) {
  test_human* h = human(OBJECT_SUBTYPE_NPC, {0.0f, 500.0f, 0.0f});
  int s = ragdoll_acquire(h->record, 1);
  ASSERT_GE(s, 0);
  const ragdoll_slot* slot = ragdoll_slot_get(s);
  // -1 marks a bone that no body drives; such a bone takes its pose from the cache.
  EXPECT_EQ(slot->bone_body[BONE_FINGER], -1);
  EXPECT_EQ(slot->bone_body[BONE_HEAD], 0);
  EXPECT_EQ(slot->filled[BONE_FINGER], 1);
  // 30 degrees: one halving (15) clears the mark; the cached turn then stays.
  ragdoll_write_pose(s, h->obj->position, h->obj->orientation);
  EXPECT_EQ(slot->filled[BONE_FINGER], 0);
  // Kept after the mark is cleared, so the second write can be shown to leave the turn alone
  // instead of halving 15 degrees again.
  matrix43 kept = slot->cache[BONE_FINGER];
  ragdoll_write_pose(s, h->obj->position, h->obj->orientation);
  EXPECT_TRUE(matrix33_nearly_equal(slot->cache[BONE_FINGER].orientation, kept.orientation, 1e-6f));
  EXPECT_EQ(slot->filled[BONE_NECK], 0);
}

TEST_F(ragdoll_test, blending_at_one_half_lies_halfway_between_animation_and_ragdoll) {
  test_human* h = human(OBJECT_SUBTYPE_NPC, {0.0f, 500.0f, 0.0f});
  int s = ragdoll_acquire(h->record, 1);
  ASSERT_GE(s, 0);
  // Moving the ragdoll by 1 m in x makes the expected shift equal to the blend factor for every
  // bone with a body.
  ragdoll_move_to(s, body_position(ragdoll_slot_get(s), 1) + vector3{1.0f, 0.0f, 0.0f});
  struct {
    float blend;
    float shift;
  } cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
  for (const auto& c : cases) {
    // Blending overwrites the player's bones, so the animated pose is made afresh for each case;
    // otherwise a case would start from the blend before it.
    anim_player_pose(&h->player);
    ragdoll_blend_pose(s, h->obj->position, h->obj->orientation, c.blend);
    for (int body = 0; body < RAGDOLL_BODY_COUNT; ++body) {
      int bone = ragdoll_slot_get(s)->table[body].bone;
      expect_near(h->bones()[bone].position, h->posed[bone].position + vector3{c.shift, 0.0f, 0.0f}, 1e-4f);
    }
  }
}

// ---- impulses ----

TEST_F(ragdoll_test, velocity_changes_are_capped_at_length_eight) {
  // (30, 0, 40) has length 50 and is scaled by 8 / 50 = 0.16, which keeps its direction. The
  // second vector has length 5 and passes unchanged.
  expect_near(ragdoll_limit_velocity_change({30.0f, 0.0f, 40.0f}), {4.8f, 0.0f, 6.4f}, 1e-5f);
  expect_near(ragdoll_limit_velocity_change({3.0f, 0.0f, 4.0f}), {3.0f, 0.0f, 4.0f}, 1e-6f);
  int s = ragdoll_acquire(human(OBJECT_SUBTYPE_NPC, {0.0f, 500.0f, 0.0f})->record, 1);
  ASSERT_GE(s, 0);
  const ragdoll_slot* slot = ragdoll_slot_get(s);
  // Brings the bodies into the world before their velocities are read and changed.
  step();
  vector3 before[RAGDOLL_BODY_COUNT];
  // The step has already given the bodies some speed, so the impulse is measured as a difference.
  for (int i = 0; i < RAGDOLL_BODY_COUNT; ++i) before[i] = physkit_body_get_linear_velocity(slot->bodies[i]);
  ragdoll_apply_impulse(s, {30.0f, 0.0f, 40.0f});
  for (int i = 0; i < RAGDOLL_BODY_COUNT; ++i) {
    // Every body gets the same capped change whatever its mass, so the ragdoll is pushed as a
    // whole.
    expect_near(physkit_body_get_linear_velocity(slot->bodies[i]) - before[i], {4.8f, 0.0f, 6.4f}, 1e-3f);
  }
  // The impulse renews the activity timer. The 100 ms leave room for a little time having passed.
  EXPECT_GT(timestamp_time_left(slot->active_timer), RAGDOLL_ACTIVE_MS - 100);
  ragdoll_apply_impulse(-1, {1.0f, 0.0f, 0.0f});  // no slot: nothing
}

TEST_F(ragdoll_test, a_second_shot_on_the_same_body_is_a_quarter_as_strong) {
  int s = ragdoll_acquire(human(OBJECT_SUBTYPE_NPC, {0.0f, 500.0f, 0.0f})->record, 1);
  ASSERT_GE(s, 0);
  step();
  const ragdoll_slot* slot = ragdoll_slot_get(s);
  // Aims slightly above the centre of body 2, and the 6 m ray along z passes through it.
  vector3 spine1 = body_position(slot, 2) + vector3{0.0f, 0.05f, 0.0f};
  vector3 from = spine1 + vector3{0.0f, 0.0f, -3.0f}, to = spine1 + vector3{0.0f, 0.0f, 3.0f};
  int hit = -1;
  vector3 first = ragdoll_apply_shot(s, from, to, 10.0f, &hit);
  ASSERT_EQ(hit, 2);
  // The strength is multiplied by the factor for the body that was hit, and the change points
  // along the shot.
  expect_near(first, {0.0f, 0.0f, 10.0f * RAGDOLL_SHOT_FACTOR[2]}, 1e-4f);
  EXPECT_TRUE(slot->hit[0]);  // a neighbour of the spine
  vector3 second = ragdoll_apply_shot(s, from, to, 10.0f, &hit);
  // The first shot left a mark on body 2, and a marked body takes only a quarter of the next one.
  expect_near(second, first * 0.25f, 1e-4f);
  // A ray that misses changes nothing.
  vector3 miss = ragdoll_apply_shot(s, from + vector3{5.0f, 0.0f, 0.0f}, to + vector3{5.0f, 0.0f, 0.0f}, 10.0f, &hit);
  // hit still held 2 from the shot before, so a miss has to write -1 itself.
  EXPECT_EQ(hit, -1);
  expect_near(miss, {}, 0.0f);
  // The hit weights blend the marks back out.
  int frames = 0;
  while (ragdoll_update_hit_weights(s, STEP) && frames < 300) ++frames;
  // The loop ends when the update reports nothing left to blend. The cap of 300 steps, 10 s, keeps
  // a weight that never settles from hanging the test.
  EXPECT_LT(frames, 300);
  EXPECT_FALSE(slot->acceleration_on);
}

TEST_F(ragdoll_test, a_hit_before_the_ragdoll_is_in_the_world_waits_for_it) {
  int s = ragdoll_acquire(human(OBJECT_SUBTYPE_NPC, {0.0f, 500.0f, 0.0f})->record, 1);
  ASSERT_GE(s, 0);
  const ragdoll_slot* slot = ragdoll_slot_get(s);
  // Known before any step, as the bodies have their positions from the moment the slot is
  // acquired.
  vector3 chest = body_position(slot, 3);
  ragdoll_apply_hit_impulse(s, {0.0f, 0.0f, 5.0f}, chest);
  ragdoll_apply_hit_impulse(s, {0.0f, 0.0f, 5.0f}, chest + vector3{1.0f, 0.0f, 0.0f});
  EXPECT_TRUE(slot->pending_hit);
  // Two hits of 5 add up to 10; the later one does not replace the earlier.
  expect_near(slot->pending_velocity, {0.0f, 0.0f, 10.0f}, 1e-6f);
  step();
  // Read after the step, so the gain below can only come from the pending hit. The step itself
  // leaves that hit waiting.
  float before = physkit_body_get_linear_velocity(slot->bodies[3]).z;
  ragdoll_apply_pending_hit(s);
  EXPECT_FALSE(slot->pending_hit);
  EXPECT_GT(physkit_body_get_linear_velocity(slot->bodies[3]).z, before + 1.0f);
  EXPECT_TRUE(slot->hit[3]);
  EXPECT_FALSE(slot->hit[7]);  // a foot is out of reach of a speed-10 hit on the chest
}

TEST_F(ragdoll_test, a_vehicle_resting_on_the_ragdoll_is_ignored_for_two_seconds) {
  test_human* h = human(OBJECT_SUBTYPE_NPC, {0.0f, 500.0f, 0.0f});
  int s = ragdoll_acquire(h->record, 1);
  ASSERT_GE(s, 0);
  step();
  const ragdoll_slot* slot = ragdoll_slot_get(s);
  owner_object car;
  car.type = 3;
  car.subtype = 4;
  car.handle = 0x777;
  ragdoll_contact c;
  c.body = slot->bodies[1];
  c.other = &car;
  c.point_count = 4;
  // The contact points add up over the calls: 62 * 4 = 248 is still too few, and the next call
  // brings 252.
  for (int i = 0; i < 62; ++i) ragdoll_contact_after_step(c);
  EXPECT_EQ(slot->ignored_object, OBJECT_HANDLE_NONE);
  ragdoll_contact_after_step(c);  // 252 points
  EXPECT_EQ(slot->ignored_object, car.handle);
  // The touch was reported for body 1, but another body ignores the car as well.
  EXPECT_TRUE(physkit_entity_has_ignore_object(slot->bodies[4]));
  EXPECT_TRUE(slot->contact_mark);
  // 2.1 s, just past the two seconds. The step that follows is what lifts the ignoring.
  game_clock_advance(2100000, 2100000);
  step();
  EXPECT_FALSE(physkit_entity_has_ignore_object(slot->bodies[4]));
  // A mover that asks for it raises script event 55; an object of subtype 6 hurts the owner.
  owner_object mover;
  mover.type = 2;
  mover.subtype = 6;
  mover.handle = 0x778;
  // The same contact is used again with another object, so the fields set for the car carry over
  // unless they are changed here.
  c.other = &mover;
  c.other_raises_event = true;
  c.point_count = 2;
  c.points[0].separating_speed = 3.0f;
  // Clears the record so that the event checked at the end comes from the calls below.
  script_events_clear();
  ragdoll_contact_after_step(c);
  EXPECT_EQ(h->record->impacts, 1);
  EXPECT_FLOAT_EQ(h->record->last_impact_strength, 4.0f);
  // Only the subtype changes; the request for an event set above still stands.
  mover.subtype = 1;
  ragdoll_contact_after_step(c);
  EXPECT_EQ(script_last_event(), SCRIPT_EVENT_MOVER_TOUCHES_HUMAN);
  EXPECT_EQ(script_last_event_handle(0), mover.handle) << "the mover first, as the machine movers hear it";
  EXPECT_EQ(script_last_event_handle(1), slot->owner);
}

// ---- the drop ----

// The swing of B's twist axis away from A's (both as the joint was made), radians.
float swing(const ragdoll_slot* slot, int j, const vector3 local_a[], const vector3 local_b[]) {
  // The axes are stored in each body's own frame. Turning them by the bodies' present rotations
  // brings both into world space, where the angle between them can be taken.
  const ragdoll_joint_def& d = slot->joint_defs[j];
  vector3 p;
  matrix33 ma, mb;
  physkit_body_get_transform(slot->bodies[d.body_a], &p, &ma);
  physkit_body_get_transform(slot->bodies[d.body_b], &p, &mb);
  return float_acos(vector3_dot(vector3_rotated(local_a[j], ma), vector3_rotated(local_b[j], mb)));
}

TEST_F(ragdoll_test, a_ragdoll_dropped_from_two_metres_comes_to_rest_inside_its_limits) {
  ground({50.0f, 299.5f, 50.0f});
  test_human* h = human(OBJECT_SUBTYPE_NPC, {50.0f, 302.0f, 50.0f});
  matrix33_rotation_x(h->obj->orientation, 1.2f);  // falls leaning forward
  int s = ragdoll_acquire(h->record, 1);
  ASSERT_GE(s, 0);
  const ragdoll_slot* slot = ragdoll_slot_get(s);
  // Adds bodies and joints directly, without waiting two steps, because the loop below reads the
  // joints before the first step.
  ragdoll_add_to_world(ragdoll_slot_get(s));
  // Each joint's twist axes in its two bodies as made.
  vector3 local_a[RAGDOLL_JOINT_COUNT], local_b[RAGDOLL_JOINT_COUNT];
  for (int j = 0; j < RAGDOLL_JOINT_COUNT; ++j) {
    kit_constraint_info info;
    // Asks the built constraint for its axis, which can differ from the definition's when the cone
    // was turned.
    ASSERT_TRUE(kit_constraint_get_info(slot->joints[j], &info));
    const ragdoll_joint_def& d = slot->joint_defs[j];
    vector3 p;
    matrix33 ma, mb;
    physkit_body_get_transform(slot->bodies[d.body_a], &p, &ma);
    physkit_body_get_transform(slot->bodies[d.body_b], &p, &mb);
    vector3 turned{info.axis.x, info.axis.y, info.axis.z};
    local_a[j] = vector3_unrotated(turned, ma);
    // Uses the definition's axis and not the turned one. The swing of a turned joint therefore
    // starts at its turn instead of 0, just as its one-sided limits require.
    local_b[j] = vector3_unrotated(vector3_rotated({d.info.axis.x, d.info.axis.y, d.info.axis.z}, ma), mb);
  }
  // Radians, about 11 degrees: the solver may overshoot a limit for a moment during the impact.
  constexpr float TOLERANCE = 0.2f;
  uint32_t steps = physics_world_step_count();
  float start = body_position(slot, 1).y;
  // 90 steps make 3 s, long enough for the fall and for coming to rest. The limits are checked
  // after every step, so a brief violation is caught too.
  for (int n = 0; n < 90; ++n) {
    step();
    for (int j = 0; j < RAGDOLL_JOINT_COUNT; ++j) {
      const kit_constraint_info& info = slot->joint_defs[j].info;
      // A hinge has one angle with a lower and an upper limit; the other joints are checked by the
      // swing inside their cone.
      if (info.kind == KIT_CONSTRAINT_LIMITED_HINGE) {
        float angle = kit_constraint_position(slot->joints[j]);
        EXPECT_GE(angle, info.min_limit - TOLERANCE) << "joint " << j << " step " << n;
        EXPECT_LE(angle, info.max_limit + TOLERANCE) << "joint " << j << " step " << n;
      } else {
        EXPECT_LE(swing(slot, j, local_a, local_b), info.cone_angle + TOLERANCE) << "joint " << j << " step " << n;
      }
    }
    // Writing the pose between steps must not disturb the simulation; if it did, the checks that
    // follow would show it.
    ragdoll_write_pose(s, h->obj->position, h->obj->orientation);
  }
  EXPECT_EQ(physics_world_step_count(), steps + 90);
  EXPECT_GT(start - body_position(slot, 1).y, 1.0f);
  // Still joined: every pivot keeps its two bodies together.
  for (int j = 0; j < RAGDOLL_JOINT_COUNT; ++j) {
    const ragdoll_joint_def& d = slot->joint_defs[j];
    // The joint offset runs from one body's origin to the other's, so their distance equals its
    // length however far the joint is bent. More than 5 cm apart means the joint has pulled open.
    EXPECT_NEAR(vector3_distance(body_position(slot, d.body_a), body_position(slot, d.body_b)),
                vector3_length(slot->joint_offsets[j]), 0.05f)
        << j;
  }
  for (int i = 0; i < RAGDOLL_BODY_COUNT; ++i) {
    EXPECT_LT(vector3_length(physkit_body_get_linear_velocity(slot->bodies[i])), 0.1f) << i;
    // The ground's top is at y = 300, and 5 cm of sinking in is allowed.
    EXPECT_GT(body_position(slot, i).y, 300.0f - 0.05f) << i;
  }
  // Close to the ground, so the ragdoll is lying down and has not come to rest upright.
  EXPECT_LT(body_position(slot, 1).y, 300.6f);
}

}  // namespace
