// The ragdoll hand-off in a physics world: a knocked-down human lies until its ragdoll rests, gets
// up at a free spot and stands again; a killed one comes to rest and is frozen; a full pool that
// may not be stolen from refuses the entry and removes the single-player human.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/match_state.h"
#include "base/math_scalar.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim_player.h"
#include "characters/human.h"
#include "characters/human_collision.h"
#include "characters/human_impacts.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_services.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/standing_spot.h"
#include "characters/teams.h"
#include "game/physics_wiring.h"
#include "physics/character_proxy.h"
#include "physics/collision_filter.h"
#include "physics/contact_listeners.h"
#include "physics/contact_record.h"
#include "physics/human_proxy_state.h"
#include "physics/ragdoll_impulses.h"
#include "physics/ragdoll_slots.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "tests/characters/anim_test_pose.h"
#include "tests/physics/physics_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/object_body_hooks.h"
#include "world/object_moved.h"
#include "world/world.h"

namespace {

constexpr float STEP = 1.0f / 30.0f;
constexpr int MAX_STEPS = 600;
// The kit lets a jointed body fall asleep only once every body has been still for a while.
constexpr int DEAD_MAX_STEPS = 1800;

struct kit_human {
  std::unique_ptr<human> obj;
  anim_player player;
  std::vector<uint8_t> clip;
};

class human_ragdoll_kit_test : public physics_test {
 protected:
  void SetUp() override {
    physics_test::SetUp();
    body_hooks_ = object_body_hooks_get();  // the binary's wiring, put back at tear-down
    physics_wiring_install_hooks();
    recording_kit::install();
    anim_lib_init();
    humans_clear();
    ragdoll_pool_init();
    ragdoll_pool_reset();
    human_ragdoll_hooks_reset();
    character_ai_services_reset();
    multiplayer_services_reset();
    g_multi_match.network_mode = 0;
    matrix43 pose[ANIM_TEST_HUMAN_BONES];
    anim_test_human_rig(&rig_, pose);
  }
  void TearDown() override {
    for (auto& c : controllers_) character_proxy_destroy(c.get());
    ragdoll_pool_reset();
    physics_entity_remove_flush();
    for (body_handle b : ground_) physkit_rigid_body_release(b);
    physics_entity_remove_flush();
    objects_moved_clear();
    humans_clear();
    human_ragdoll_hooks_reset();
    character_ai_services_reset();
    multiplayer_services_reset();
    audio_services_reset();
    interface_services_reset();
    object_body_hooks_install(body_hooks_);
    if (listeners_joined_) physics_listeners_unregister(physics_world_get());
    listeners_joined_ = false;
    g_multi_match.network_mode = 0;
    physics_test::TearDown();
  }

  // The demo humanoid (the test rig in its standing pose) at `at`.
  human* make(uint8_t subtype, vector3 at) {
    humans_.push_back(std::make_unique<kit_human>());
    kit_human* k = humans_.back().get();
    if (subtype == OBJECT_SUBTYPE_PLAYER)
      k->obj = std::make_unique<::player>();
    else
      k->obj = std::make_unique<::npc>();
    EXPECT_TRUE(human_register(k->obj.get()));
    k->obj->type = OBJECT_TYPE_HUMAN;
    k->obj->subtype = subtype;
    k->obj->position = at;
    k->obj->handle = next_handle_++;
    k->obj->max_hit_points = 100;
    matrix43 pose[ANIM_TEST_HUMAN_BONES];
    anim_rig unused;
    anim_test_human_rig(&unused, pose);
    EXPECT_TRUE(anim_test_pose::pose_player(&k->player, &rig_, pose, &k->clip)) << thread_scratch_text();
    k->obj->anim = &k->player;
    return k->obj.get();
  }

  void ground(vector3 centre) {
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    info.box_size = {20.0f, 1.0f, 20.0f};
    info.position = centre;
    info.motion_type = KIT_MOTION_FIXED;
    info.filter_info = collision_filter_make(0, 0);
    ground_.push_back(physkit_rigid_body_create(info));
    physics_entity_add_flush();
  }

  // One frame: the step, then the human's move-mode-7 update.
  static void frame(human* h) {
    game_clock_advance(33333, 33333);
    physics_world_step();
    h->think_time = STEP;
    if (h->move_mode == HUMAN_MODE_RAGDOLL) human_update_ragdoll_mode(h);
  }

  // Gives the human a character body made with the filter of its state, as stream-in does.
  character_controller* give_body(human* h) {
    controllers_.push_back(std::make_unique<character_controller>());
    character_controller* c = controllers_.back().get();
    EXPECT_TRUE(character_proxy_create(c, h, human_get_collision_filter_info(h))) << thread_scratch_text();
    physics_phantom_add_flush();
    h->controller = c;
    return c;
  }

  anim_rig rig_;
  object_body_hooks body_hooks_{};
  bool listeners_joined_ = false;  // the contact listeners joined the suite's world for this case
  std::vector<std::unique_ptr<character_controller>> controllers_;
  std::vector<std::unique_ptr<kit_human>> humans_;
  std::vector<body_handle> ground_;
  object_handle next_handle_ = 0x300;
};

TEST_F(human_ragdoll_kit_test, a_knocked_down_human_lies_gets_up_at_a_free_spot_and_stands) {
  ground({50.0f, 299.5f, 50.0f});
  human* h = make(OBJECT_SUBTYPE_NPC, {50.0f, 300.0f, 50.0f});
  matrix33_rotation_x(h->orientation, 0.6f);
  ASSERT_TRUE(human_enter_ragdoll(h, true, 4));
  EXPECT_EQ(h->ragdoll_state, HUMAN_RAGDOLL_SIMULATED);
  EXPECT_GE(h->ragdoll_slot, 0);
  EXPECT_EQ(h->ragdoll_cause, 4);
  EXPECT_EQ(h->move_mode, HUMAN_MODE_RAGDOLL);
  EXPECT_EQ(h->move_kind, HUMAN_KIND_RAGDOLLED);
  bool saw_getting_up = false;
  int n = 0;
  for (; n < MAX_STEPS && h->ragdoll_state != HUMAN_RAGDOLL_NONE; ++n) {
    frame(h);
    saw_getting_up = saw_getting_up || h->ragdoll_state == HUMAN_RAGDOLL_GETTING_UP;
  }
  EXPECT_LT(n, MAX_STEPS) << "the human never stood up again";
  EXPECT_TRUE(saw_getting_up);
  EXPECT_EQ(h->ragdoll_slot, -1);
  EXPECT_EQ(h->move_mode, HUMAN_MODE_STOPPED);
  EXPECT_EQ(h->movement_state, HUMAN_ACTION_ON_FOOT);
  EXPECT_NEAR(h->position.y, 300.0f, 0.5f);
  EXPECT_NEAR(h->position.x, 50.0f, 2.0f);
  EXPECT_FALSE(h->is_dead());
}

TEST_F(human_ragdoll_kit_test, a_killed_human_comes_to_rest_and_is_frozen) {
  ground({50.0f, 299.5f, 50.0f});
  human* p = make(OBJECT_SUBTYPE_PLAYER, {50.0f, 300.5f, 50.0f});
  p->hit_points = 0.0f;
  ASSERT_TRUE(human_enter_ragdoll(p, true, -1));
  EXPECT_EQ(p->movement_state, 0) << "a dead human keeps its action state";
  int frames = 0;
  for (; frames < DEAD_MAX_STEPS && p->move_mode == HUMAN_MODE_RAGDOLL; ++frames) {
    frame(p);
    if (p->move_mode == HUMAN_MODE_RAGDOLL) {
      EXPECT_EQ(p->ragdoll_state, HUMAN_RAGDOLL_SIMULATED);
    }
  }
  EXPECT_LT(frames, DEAD_MAX_STEPS) << "the body never came to rest";
  EXPECT_FALSE(human_ragdoll_is_moving(p));
  EXPECT_EQ(p->ragdoll_state, HUMAN_RAGDOLL_FROZEN);
  EXPECT_GE(p->ragdoll_slot, 0) << "the player keeps its ragdoll";
  EXPECT_EQ(p->move_mode, HUMAN_MODE_STOPPED);
  EXPECT_NEAR(p->position.y, 300.2f, 0.3f);
}

TEST_F(human_ragdoll_kit_test, a_ragdolled_humans_object_follows_the_ragdoll_root) {
  // A body thrown down from 2 m: after every step the post-physics sync puts the object at the
  // root body, and the body ends up lying on the ground.
  ground({50.0f, 299.5f, 50.0f});
  human* h = make(OBJECT_SUBTYPE_NPC, {50.0f, 302.0f, 50.0f});
  h->human_flags[1] |= HUMAN_F1_POSE_NEEDED;
  ASSERT_TRUE(human_enter_ragdoll(h, true, 4));
  const ragdoll_slot* slot = ragdoll_slot_in_use(h->ragdoll_slot);
  ASSERT_NE(slot, nullptr);
  float lowest = h->position.y;
  for (int n = 0; n < 45 && h->ragdoll_state == HUMAN_RAGDOLL_SIMULATED; ++n) {
    game_clock_advance(33333, 33333);
    physics_world_step();
    human_sync_ragdoll_pose(h);
    if (h->ragdoll_state != HUMAN_RAGDOLL_SIMULATED) break;
    vector3 root;
    matrix33 orientation;
    ASSERT_TRUE(physkit_body_get_transform(slot->bodies[RAGDOLL_BODY_ROOT], &root, &orientation));
    EXPECT_NEAR(h->position.x, root.x, 1e-4f) << n;
    EXPECT_NEAR(h->position.y, root.y, 1e-4f) << n;
    EXPECT_NEAR(h->position.z, root.z, 1e-4f) << n;
    lowest = std::min(lowest, h->position.y);
  }
  EXPECT_LT(lowest, 301.0f) << "the object fell with the body";
  EXPECT_GT(lowest, 299.5f) << "and stayed on the ground";
}

// The character body stays where the human stood while its ragdoll lies: with a walking human's
// filter it would meet the ragdoll's bones and keep pushing them, so lying and dead bodies take
// the lying filter, and a human standing again takes its own filter back.
TEST_F(human_ragdoll_kit_test, a_lying_humans_character_body_passes_through_its_ragdoll_and_takes_its_filter_back) {
  ground({50.0f, 299.5f, 50.0f});
  human* h = make(OBJECT_SUBTYPE_NPC, {50.0f, 300.0f, 50.0f});
  character_controller* c = give_body(h);
  ASSERT_EQ(kit_object_filter_info(c->phantom), 0x7u);
  ASSERT_TRUE(collision_pair_enabled(0x7u, COLLISION_INFO_RAGDOLL_BONE)) << "a standing body meets bones";
  ASSERT_TRUE(human_enter_ragdoll(h, true, 4));
  EXPECT_EQ(kit_object_filter_info(c->phantom), 0x60025u);
  EXPECT_EQ(c->filter_info, 0x60025u);
  EXPECT_FALSE(collision_pair_enabled(kit_object_filter_info(c->phantom), COLLISION_INFO_RAGDOLL_BONE));
  bool lying_filter_while_down = true;
  int n = 0;
  for (; n < MAX_STEPS && h->ragdoll_state != HUMAN_RAGDOLL_NONE; ++n) {
    frame(h);
    if (h->ragdoll_state == HUMAN_RAGDOLL_SIMULATED)
      lying_filter_while_down = lying_filter_while_down && kit_object_filter_info(c->phantom) == 0x60025u;
  }
  ASSERT_LT(n, MAX_STEPS) << "the human never stood up again";
  EXPECT_TRUE(lying_filter_while_down);
  EXPECT_EQ(kit_object_filter_info(c->phantom), 0x7u) << "standing again";
  // The default filter of loose objects when the state is not asked for.
  human_update_collision_filter(h, false);
  EXPECT_EQ(kit_object_filter_info(c->phantom), COLLISION_INFO_DEFAULT_BODY);
}

TEST_F(human_ragdoll_kit_test, a_killed_humans_character_body_keeps_the_lying_filter_while_it_comes_to_rest) {
  ground({50.0f, 299.5f, 50.0f});
  human* dead = make(OBJECT_SUBTYPE_PLAYER, {50.0f, 300.5f, 50.0f});
  character_controller* body = give_body(dead);
  dead->hit_points = 0.0f;
  ASSERT_TRUE(human_enter_ragdoll(dead, true, -1));
  EXPECT_EQ(kit_object_filter_info(body->phantom), 0x60025u);
  int n = 0;
  for (; n < DEAD_MAX_STEPS && dead->move_mode == HUMAN_MODE_RAGDOLL; ++n) frame(dead);
  EXPECT_LT(n, DEAD_MAX_STEPS) << "the body never came to rest";
  EXPECT_EQ(dead->ragdoll_state, HUMAN_RAGDOLL_FROZEN);
  EXPECT_EQ(kit_object_filter_info(body->phantom), 0x60025u);
}

TEST_F(human_ragdoll_kit_test, with_every_slot_held_and_none_to_steal_the_human_is_removed) {
  for (int i = 0; i < RAGDOLL_SLOT_COUNT; ++i) {
    human* p = make(OBJECT_SUBTYPE_PLAYER, {float(i) * 5.0f, 500.0f, 0.0f});
    ASSERT_TRUE(human_enter_ragdoll(p, true, -1)) << i;
  }
  recording_kit::destroyed.clear();
  human* late = make(OBJECT_SUBTYPE_NPC, {60.0f, 500.0f, 0.0f});
  EXPECT_FALSE(human_enter_ragdoll(late, true, -1));
  EXPECT_EQ(late->ragdoll_slot, -1);
  ASSERT_EQ(recording_kit::destroyed.size(), 1u);
  EXPECT_EQ(recording_kit::destroyed[0], late);
}

TEST_F(human_ragdoll_kit_test, one_knocked_down_against_a_wall_gets_up_at_a_free_spot_beside_it) {
  ground({50.0f, 299.5f, 50.0f});
  owner_object wall_owner;
  wall_owner.handle = 0x998;
  wall_owner.position = {50.55f, 301.5f, 50.0f};
  physkit_body_create_info info;
  physkit_body_init_defaults(&info);
  info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  info.box_size = {0.5f, 3.0f, 8.0f};  // its face at x 50.3
  info.position = wall_owner.position;
  info.motion_type = KIT_MOTION_FIXED;
  info.filter_info = collision_filter_make(0, 0);
  body_handle wall = physkit_rigid_body_create(info);
  ground_.push_back(wall);
  physics_entity_add_flush();
  kit_object_set_property(wall, PHYSICS_PROPERTY_OWNER, uint64_t(uintptr_t(&wall_owner)));
  human* h = make(OBJECT_SUBTYPE_NPC, {50.1f, 300.0f, 50.0f});
  ASSERT_TRUE(human_enter_ragdoll(h, true, 4));
  int n = 0;
  for (; n < MAX_STEPS && h->ragdoll_state != HUMAN_RAGDOLL_NONE; ++n) frame(h);
  ASSERT_LT(n, MAX_STEPS) << "the human never stood up again";
  EXPECT_LT(h->position.x, 50.3f - 0.35f + 1e-3f) << "it stands clear of the wall";
  EXPECT_NEAR(h->position.y, 300.0f, 0.05f);
  standing_candidate here;
  here.point = h->position;
  here.ignore = h->handle;
  standing_candidate_test(&here, h->position);
  EXPECT_EQ(here.status, STANDING_FREE);
}

// A fixed slab over the human's standing box, owned by an object: no standing spot is free.
struct blocked_spot {
  owner_object owner;
  body_handle slab = BODY_NONE;
};

struct loss_record {
  int losses = 0;
  float last = 0.0f;
  int explosions = 0;
  vector3 at;
  std::string explosion;
  std::string weapon;
  object* by = nullptr;
};
loss_record g_loss;

void take_damage(human* h, object* by, float amount, int, object*) {
  if (!g_loss.by) g_loss.by = by;
  ++g_loss.losses;
  g_loss.last = amount;
  h->hit_points -= amount;
}

bool record_explosion(const char* explosion, const char* weapon, const vector3& position) {
  ++g_loss.explosions;
  g_loss.explosion = explosion;
  g_loss.weapon = weapon;
  g_loss.at = position;
  return true;
}

TEST_F(human_ragdoll_kit_test, without_a_standing_spot_the_body_keeps_lying_and_loses_a_tenth_per_retry) {
  ground({50.0f, 299.5f, 50.0f});
  blocked_spot block;
  block.owner.handle = 0x999;
  physkit_body_create_info info;
  physkit_body_init_defaults(&info);
  info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  info.box_size = {8.0f, 0.4f, 8.0f};
  info.position = {50.0f, 301.3f, 50.0f};
  info.motion_type = KIT_MOTION_FIXED;
  info.filter_info = collision_filter_make(0, 0);
  block.slab = physkit_rigid_body_create(info);
  ground_.push_back(block.slab);
  physics_entity_add_flush();
  kit_object_set_property(block.slab, PHYSICS_PROPERTY_OWNER, uint64_t(uintptr_t(&block.owner)));
  g_loss = {};
  human_ragdoll_hooks_get().apply_damage = take_damage;
  human_ragdoll_hooks_get().queue_explosion = record_explosion;
  // A player in single player too.
  human* h = make(OBJECT_SUBTYPE_PLAYER, {50.0f, 300.0f, 50.0f});
  ASSERT_TRUE(human_enter_ragdoll(h, true, -1));
  for (int n = 0; n < 450; ++n) frame(h);
  EXPECT_GE(g_loss.losses, 3);
  EXPECT_FLOAT_EQ(g_loss.last, 10.0f);
  EXPECT_FLOAT_EQ(h->hit_points, 100.0f - 10.0f * g_loss.losses);
  EXPECT_EQ(h->ragdoll_state, HUMAN_RAGDOLL_SIMULATED) << "still lying";
  EXPECT_EQ(h->move_kind, HUMAN_KIND_RAGDOLLED);
  EXPECT_EQ(g_loss.explosions, 0);
  // Once dead, the wider searches fail too (the slab now reaches past the floor, so no spot within
  // 12 m is free) and now and then the body is cleared by an explosion.
  info.box_size = {30.0f, 0.4f, 30.0f};
  body_handle wide = physkit_rigid_body_create(info);
  ground_.push_back(wide);
  physics_entity_add_flush();
  kit_object_set_property(wide, PHYSICS_PROPERTY_OWNER, uint64_t(uintptr_t(&block.owner)));
  h->hit_points = 0.0f;
  h->move_kind = HUMAN_KIND_RAGDOLLED;
  const vector3 at = h->position;
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    random_seed(seed);
    EXPECT_FALSE(human_try_get_up(h));
  }
  EXPECT_GT(g_loss.explosions, 0);
  EXPECT_LT(g_loss.explosions, 40);
  EXPECT_EQ(g_loss.explosion, "raid_demolish_building");
  EXPECT_EQ(g_loss.weapon, "gauss_rifle");
  EXPECT_FLOAT_EQ(g_loss.at.x, at.x);
  EXPECT_EQ(h->ragdoll_state, HUMAN_RAGDOLL_SIMULATED) << "a dead body does not get up";
}

}  // namespace

namespace {

// A dead body lying on the ground must fall asleep whenever it was killed: its joints keep a little
// jitter against the ground that once kept the ragdoll awake for good (after a get-up, or after a
// short wait before the kill), so the body was never frozen.
TEST_F(human_ragdoll_kit_test, a_body_killed_at_any_moment_comes_to_rest_on_the_ground_and_is_frozen) {
  struct row {
    const char* name;
    int idle_frames;  // frames the standing human waits before it goes down
    bool knocked_down_first;
  };
  const row rows[] = {{"at once", 0, false}, {"after a short wait", 20, false}, {"after getting up", 0, true}};
  for (const row& r : rows) {
    TearDown();
    SetUp();
    ground({50.0f, 299.5f, 50.0f});
    human* h = make(OBJECT_SUBTYPE_NPC, {50.0f, 300.0f, 50.0f});
    give_body(h);
    if (r.knocked_down_first) {
      ASSERT_TRUE(human_enter_ragdoll(h, true, 4)) << r.name;
      for (int n = 0; n < MAX_STEPS && h->ragdoll_state != HUMAN_RAGDOLL_NONE; ++n) frame(h);
      ASSERT_EQ(h->ragdoll_state, HUMAN_RAGDOLL_NONE) << r.name << ": it stood up again";
    }
    for (int n = 0; n < r.idle_frames; ++n) frame(h);
    h->hit_points = 0.0f;
    ASSERT_TRUE(human_enter_ragdoll(h, true, -1)) << r.name;
    int n = 0;
    for (; n < DEAD_MAX_STEPS && h->move_mode == HUMAN_MODE_RAGDOLL; ++n) frame(h);
    EXPECT_LT(n, DEAD_MAX_STEPS) << r.name << ": the body never came to rest";
    EXPECT_EQ(h->ragdoll_state, HUMAN_RAGDOLL_FROZEN) << r.name;
    EXPECT_FALSE(human_ragdoll_is_moving(h)) << r.name;
    EXPECT_NEAR(h->position.y, 300.2f, 0.3f) << r.name << ": it lies on the ground";
  }
}

}  // namespace

namespace {

bool cowers(const human*) { return true; }

// A cowering civilian curls up where it lay instead of standing; anyone else stands up.
TEST_F(human_ragdoll_kit_test, a_cowering_civilian_curls_up_instead_of_standing) {
  struct row {
    const char* name;
    int team;
    bool cowering;
    bool curls;
  };
  const row rows[] = {{"cowering civilian", TEAM_CIVILIAN, true, true},
                      {"cowering soldier", TEAM_VIZ, true, false},
                      {"calm civilian", TEAM_CIVILIAN, false, false}};
  for (const row& r : rows) {
    TearDown();
    SetUp();
    ground({50.0f, 299.5f, 50.0f});
    if (r.cowering) character_ai_services_get().npc_cowering = cowers;
    human* h = make(OBJECT_SUBTYPE_NPC, {50.0f, 300.0f, 50.0f});
    h->team = r.team;
    ASSERT_TRUE(human_enter_ragdoll(h, true, 4)) << r.name;
    int n = 0;
    for (; n < MAX_STEPS && h->ragdoll_state != HUMAN_RAGDOLL_GETTING_UP; ++n) frame(h);
    ASSERT_EQ(h->ragdoll_state, HUMAN_RAGDOLL_GETTING_UP) << r.name;
    EXPECT_EQ(h->crouch_state, r.curls ? 2 : 0) << r.name;
    EXPECT_EQ((h->human_flags[2] & HUMAN_F2_FETAL_REACTS) != 0, r.curls) << r.name;
    EXPECT_EQ((h->human_flags[3] & HUMAN_F3_KEEP_POSE) != 0, r.curls) << r.name;
    EXPECT_EQ((h->human_flags[2] & HUMAN_F2_CROUCH_REQUEST) != 0, r.curls) << r.name;
    const float ahead = vector3_distance(h->face_point, h->position);
    EXPECT_NEAR(ahead, r.curls ? 0.0f : 10.0f, 1e-3f) << r.name;
  }
}

}  // namespace

namespace {

struct scream_record {
  int plays = 0;
  int last_line = -1;
  bool playing = false;
};
scream_record g_scream;

// A body falling fast screams "voc_thrown" once: the line is not started again while it plays.
TEST_F(human_ragdoll_kit_test, a_falling_body_screams_once_while_the_line_plays) {
  g_scream = {};
  audio_services_get().voice_line_find = [](const char* name) {
    return std::string(name) == voice_line_name(VOICE_LINE_THROWN) ? 126 : -1;
  };
  audio_services_get().line_entry = [](int, const voice_persona*, voice_line_entry* out) {
    *out = voice_line_entry{0, 0, 100, 5, true};
    return true;
  };
  audio_services_get().persona_has_line = [](const voice_persona*, int) { return true; };
  audio_services_get().line_play = [](int line, voice_persona*, const vector3*, int, int* sound, bool, bool, bool,
                                      object*, uint16_t*, int*) {
    ++g_scream.plays;
    g_scream.last_line = line;
    g_scream.playing = true;
    *sound = 1;
    return true;
  };
  audio_services_get().foley_get_state = [](int) -> int {
    return g_scream.playing ? AUDIO_STATE_PLAYING : AUDIO_STATE_IDLE;
  };
  audio_services_get().foley_stop = [](int) { g_scream.playing = false; };
  int persona = 0;
  human* h = make(OBJECT_SUBTYPE_NPC, {50.0f, 500.0f, 50.0f});
  h->voice.persona = reinterpret_cast<voice_persona*>(&persona);
  ASSERT_TRUE(human_enter_ragdoll(h, true, -1));
  for (int n = 0; n < 45; ++n) {
    frame(h);
    human_update_fall_scream(h);
  }
  EXPECT_EQ(g_scream.plays, 1) << "not restarted while it plays";
  EXPECT_EQ(g_scream.last_line, 126);
  // Once the line ended, the still falling body screams again.
  human_stop_voice_line(10, h);
  h->voice.idle_time = timestamp{};
  frame(h);
  human_update_fall_scream(h);
  EXPECT_EQ(g_scream.plays, 2);
}

}  // namespace

namespace {

// Slabs laid flat across a knocked-down human, each a world object owning a kit body, so the
// human's contact ring names them and the pinning test weighs them by their bodies.
object* lay_slab(world_zone* zone, const vector3& at, float mass) {
  prop_block block;
  const float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  object* slab = object_create(&world_main(), object_type_id("test_probe"), &block, zone, OBJECT_HANDLE_NONE);
  if (!slab) return nullptr;
  physkit_body_create_info info;
  physkit_body_init_defaults(&info);
  info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  info.box_size = {2.4f, 0.5f, 2.4f};
  info.position = at;
  info.mass = mass;
  info.owner = slab;
  info.filter_info = collision_filter_make(0, 0);
  slab->body = physkit_rigid_body_create(info);
  return slab->body == BODY_NONE ? nullptr : slab;
}

// Slabs weighing 1,000 or less let the body get up; heavier ones keep a non-player character
// down, costing it a tenth of its hit points at every retry. Only the first retry is checked: a
// slab over a tonne pressing on the light limbs sinks through the kit's fixed ground soon after.
TEST_F(human_ragdoll_kit_test, a_body_under_slabs_heavier_than_a_tonne_stays_down_and_loses_a_tenth_per_retry) {
  struct row {
    const char* name;
    float masses[2];  // a second slab of 0 is none
    bool pinned;
  };
  const row rows[] = {{"500 kg", {500.0f, 0.0f}, false},
                      {"1,000 kg", {1000.0f, 0.0f}, false},
                      {"1,500 kg", {1500.0f, 0.0f}, true},
                      {"two slabs of 600 kg", {600.0f, 600.0f}, true}};
  for (const row& r : rows) {
    TearDown();
    SetUp();
    ASSERT_TRUE(probe_class_register()) << thread_scratch_text();
    ASSERT_TRUE(world_module_init()) << thread_scratch_text();
    // The bodies' masses and contact drops as the game wires them (the rest as the binary has them).
    object_body_hooks bodies = object_body_hooks_get();
    bodies.mass = physkit_body_get_mass;
    bodies.contacts_drop = contact_records_drop;
    object_body_hooks_install(bodies);
    // The kit world of the suite was made before the hooks: the contact listeners join it here.
    physics_listeners_register(physics_world_get());
    listeners_joined_ = true;
    world_zone* zone = world_zone_add(&world_main(), "terr_07_07");
    ASSERT_NE(zone, nullptr) << thread_scratch_text();
    ground({50.0f, 299.5f, 50.0f});
    g_loss = {};
    human_ragdoll_hooks_get().apply_damage = take_damage;
    human* h = make(OBJECT_SUBTYPE_NPC, {50.0f, 300.0f, 50.0f});
    ASSERT_TRUE(human_enter_ragdoll(h, true, 4)) << r.name;
    // The body falls flat first; then the slabs go down over the bone the test weighs from.
    for (int n = 0; n < 45; ++n) {
      game_clock_advance(33333, 33333);
      physics_world_step();
      human_sync_ragdoll_pose(h);
    }
    const vector3 under = ragdoll_get_bone_position(h->ragdoll_slot, 3);
    std::vector<object*> slabs;
    for (int i = 0; i < 2 && r.masses[i] > 0.0f; ++i) {
      slabs.push_back(lay_slab(zone, under + vector3{0.0f, 0.4f + 0.55f * float(i), 0.0f}, r.masses[i]));
      ASSERT_NE(slabs.back(), nullptr) << r.name << ": " << thread_scratch_text();
      ground_.push_back(slabs.back()->body);
    }
    physics_entity_add_flush();
    int n = 0;
    for (; n < 300 && h->ragdoll_state != HUMAN_RAGDOLL_NONE && g_loss.losses == 0; ++n) {
      frame(h);
      for (object* slab : slabs) physkit_body_get_transform(slab->body, &slab->position, &slab->orientation);
    }
    if (r.pinned) {
      // The first retry finds a slab on the body: a tenth of the hit points, the slab the attacker,
      // and the body stays down.
      EXPECT_EQ(g_loss.losses, 1) << r.name;
      EXPECT_FLOAT_EQ(g_loss.last, 10.0f) << r.name;
      EXPECT_FLOAT_EQ(h->hit_points, 90.0f) << r.name;
      EXPECT_TRUE(std::find(slabs.begin(), slabs.end(), g_loss.by) != slabs.end()) << r.name;
      EXPECT_EQ(h->ragdoll_state, HUMAN_RAGDOLL_SIMULATED) << r.name << ": still lying";
    } else {
      EXPECT_EQ(g_loss.losses, 0) << r.name;
      EXPECT_EQ(h->ragdoll_state, HUMAN_RAGDOLL_NONE) << r.name << ": it stood up";
    }
    ragdoll_pool_reset();
    physics_entity_remove_flush();
    for (object* slab : slabs) {
      physkit_rigid_body_release(slab->body);
      slab->body = BODY_NONE;
    }
    ground_.resize(ground_.size() - slabs.size());
    physics_entity_remove_flush();
    world_release(&world_main());
  }
}

}  // namespace
