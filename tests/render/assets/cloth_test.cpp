/*
 * Runs cloth from written descriptions and from the demo flag, and checks particles, collisions,
 * wind, flap sounds, bone output and refused files. A description is built into file bytes, loaded
 * into the simulation table under a name, and instanced on an owner that supplies root,
 * orientation and posed bones. Each simulated frame poses the owners, begins every cloth, then
 * submits and finishes the jobs once. The fixture resets the shared wind, audio, random and table
 * state around each test, so the tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/job_scheduler.h"
#include "base/message.h"
#include "base/random.h"
#include "base/whole_file.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim_player.h"
#include "characters/item_flap_sounds.h"
#include "effects/weather.h"
#include "game/render_wiring.h"
#include "render/assets/anim_bones.h"
#include "render/assets/cloth.h"
#include "render/assets/cloth_library.h"
#include "render/assets/cloth_owner.h"
#include "render/scene/effect_hooks.h"
#include "services/audio_services.h"
#include "tests/build_paths.h"
#include "tests/characters/anim_test_pose.h"
#include "tools/cloth_sim_writer.h"

namespace {

// A strip or grid of particles; `extra` goes inside <cloth>, `grid` inside <grid>.
std::string description(const std::string& extra, const std::string& grid) {
  // Gravity is zero here, so a particle moves only through wind, edges or capsules. A test that
  // needs weight writes its own description.
  return "<cloth><gravity>0</gravity>" + extra + "<grid>" + grid + "</grid></cloth>";
}

std::vector<uint8_t> file_bytes(const std::string& desc, const char* name) {
  cloth_sim_file sim;
  std::string error;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(cloth_desc_build_text(desc.c_str(), name, &sim, &error)) << error;
  return cloth_sim_write(sim);
}

// An owner: its root, and an animation player posed from a clip on a chain of bones.
struct owner {
  vector3 root;
  matrix33 orientation;
  anim_player player;
  anim_rig rig;
  std::vector<std::vector<uint8_t>> clips;

  explicit owner(std::vector<vector3> bone_positions = {}) {
    // Without positions the player stays unposed and has no rig, which is enough for cloths that
    // name no bone.
    if (bone_positions.empty()) return;
    anim_test_pose::chain_rig(&rig, bone_positions.data(), static_cast<int>(bone_positions.size()));
    move_bones(bone_positions);
  }
  // The destructor body runs before the members are destroyed, so the player is unbound while its
  // rig and clips still exist.
  ~owner() { anim_player_unbind(&player); }
  owner(const owner&) = delete;
  owner& operator=(const owner&) = delete;
  // Poses the player from a new clip with the bones at these positions.
  void move_bones(const std::vector<vector3>& bone_positions) {
    std::vector<matrix43> pose(bone_positions.size());
    for (size_t i = 0; i < pose.size(); ++i) pose[i].position = bone_positions[i];
    // Earlier clips are kept until the owner dies. When the outer vector grows it moves the inner
    // ones, so their bytes stay at the same address.
    clips.emplace_back();
    EXPECT_TRUE(anim_test_pose::pose_player(&player, &rig, pose.data(), &clips.back())) << thread_scratch_text();
  }
};

// The test's own ear on the cloth's flaps: the count, the last sound and where it played.
struct flap_sounds {
  int calls = 0;
  int last_sound = -1;
  vector3 last_position;
};
flap_sounds g_flaps;
vector3 g_listener;  // where the test puts the audio's listener
void hear_flap(int sound_id, const vector3& position) {
  ++g_flaps.calls;
  g_flaps.last_sound = sound_id;
  g_flaps.last_position = position;
}

struct cloth_fixture : testing::Test {
  // Cloths that TearDown releases. A test that releases one itself must also take it out of here,
  // or it would be released twice.
  std::vector<cloth_instance*> made;

  void SetUp() override {
    ASSERT_TRUE(render_wiring_install());
    anim_lib_init();
    // A fixed seed makes the random choices repeat from run to run.
    random_seed(11);
    cloth_set_enabled(true);
    cloth_set_calm(false);
    weather_set_wind_speed(0.0f);
    g_listener = vector3{};
    // Reads g_listener at each call, so a test can move the listener after SetUp.
    audio_services_get().cloth_listener_position = [] { return g_listener; };
    audio_services_get().cloth_foley_play_3d = hear_flap;
    render_effect_hooks_get().wind_speed = weather_wind_speed;
    g_flaps = flap_sounds{};
    cloth_sims_clear();
  }
  void TearDown() override {
    for (cloth_instance* c : made) cloth_instance_release(c);
    cloth_sims_clear();
    weather_set_wind_speed(0.0f);
    audio_services_reset();
    render_effect_hooks_reset();
  }

  // Loads the description as the streaming system would deliver its file.
  static bool load(const std::string& desc, const char* name) {
    // These bytes are freed on return, so cloths created later rely on a load that keeps no
    // pointer into them.
    std::vector<uint8_t> bytes = file_bytes(desc, name);
    return cloth_sim_load((std::string(name) + ".sim_pc").c_str(), nullptr, bytes.data(),
                          static_cast<uint32_t>(bytes.size()), nullptr, 0);
  }

  cloth_instance* make(const char* name, owner& o) {
    cloth_instance* c = cloth_instance_create(name, &o.root, &o.orientation, &o.player);
    EXPECT_NE(c, nullptr) << thread_scratch_text();
    // A failed create is reported above and not stored, so TearDown never gets a null cloth.
    if (c) made.push_back(c);
    return c;
  }

  // One frame of the owner's update and the world update.
  static void frame(const std::vector<cloth_instance*>& cloths, std::vector<owner*> owners,
                    const object* owner_object = nullptr) {
    // Entry i of owners drives entry i of cloths, so owners must be at least as long. Posing comes
    // first because cloth_begin_frame is handed the rig that the pose fills.
    for (size_t i = 0; i < cloths.size(); ++i) {
      anim_player_pose(&owners[i]->player);
      cloth_begin_frame(cloths[i], owner_object, anim_player_get_rig(&owners[i]->player),
                        anim_player_bone_count(&owners[i]->player), nullptr, nullptr);
    }
    // One submit and one finish serve all the cloths begun above; particles are read only after
    // the finish.
    cloth_submit_jobs();
    cloth_finish_frame();
  }
  static void frames(cloth_instance* c, owner& o, int count, const object* owner_object = nullptr) {
    for (int i = 0; i < count; ++i) frame({c}, {&o}, owner_object);
  }

  static std::vector<vector3> particles(const cloth_instance* c) {
    std::vector<vector3> out;
    for (int i = 0; i < cloth_instance_particle_count(c); ++i) out.push_back(cloth_instance_particle(c, i));
    return out;
  }
};

// A free particle at the origin and a vertical capsule of radius 0.2 on the bone "arm".
std::string capsule_cloth(int substeps) {
  // With one row, no pin, no gravity and no wind weight, only the capsule can move the particle,
  // so any change in x comes from a collision.
  return "<cloth><gravity>0</gravity><substeps>" + std::to_string(substeps) +
         "</substeps><bone><name>arm</name><position>1 0 0</position></bone>"
         "<grid><rows>1</rows><wind_weight>0</wind_weight><collide>0</collide></grid>"
         "<capsule><bone>arm</bone><radius>0.2</radius><length>2</length><offset>0 -1 0</offset></capsule></cloth>";
}

}  // namespace

// The particle at x = 0 is touched when the capsule's axis comes within 0.2 + 0.03 = 0.23 of it.
// In the second case the axis ends at 0.1, so the particle is pushed to 0.1 - 0.23 = -0.13. In the
// first it ends at 0.3, out of reach. With two sub-steps the point halfway between -0.5 and 0.3 is
// -0.1, which is within reach.
TEST_F(cloth_fixture, one_substep_collides_with_the_capsules_current_placement_only) {
  struct {
    int substeps;
    float from_x, to_x;  // the capsule's bone in the two frames
    float expected_x;    // the particle's x after them (NAN: anything but 0)
  } cases[] = {
      {1, -0.5f, 0.3f, 0.0f},   // the blend would have hit it; the current capsule does not
      {1, 1.0f, 0.1f, -0.13f},  // pushed out of the current capsule to radius + 0.03
      {2, -0.5f, 0.3f, NAN},    // two sub-steps blend the capsule through the particle
  };
  for (const auto& t : cases) {
    // Every case loads under the same name, so the table is emptied first.
    cloth_sims_clear();
    ASSERT_TRUE(load(capsule_cloth(t.substeps), "sleeve")) << thread_scratch_text();
    owner o({{t.from_x, 0, 0}});
    cloth_instance* c = make("sleeve.sim_pc", o);
    ASSERT_NE(c, nullptr);
    // The first frame sets the placement that the second one blends from. Both starting distances,
    // 0.5 and 1.0, exceed 0.23, so the particle must still be at 0.
    frames(c, o, 1);
    EXPECT_FLOAT_EQ(cloth_instance_particle(c, 0).x, 0.0f);
    o.move_bones({{t.to_x, 0, 0}});
    frames(c, o, 1);
    float x = cloth_instance_particle(c, 0).x;
    // NAN compares unequal to everything, itself included, so the marker has to be tested with
    // isnan.
    if (std::isnan(t.expected_x))
      EXPECT_GT(std::fabs(x), 0.01f) << t.substeps;
    else
      EXPECT_NEAR(x, t.expected_x, 1e-5f) << t.substeps << " " << t.to_x;
    cloth_instance_release(c);
    made.clear();
  }
}

// Brackets the jump distance from both sides: 0.5 m in a frame must not reset the cloth, 10 m
// must.
TEST_F(cloth_fixture, a_root_that_jumps_resets_the_cloth_to_its_rest_pose) {
  const std::string grid = "<columns>3</columns><rows>4</rows><pin><row>0</row></pin><wind_weight>0</wind_weight>";
  ASSERT_TRUE(load("<cloth><gravity>3</gravity><grid>" + grid + "</grid></cloth>", "cape"));
  owner walker, fresh;
  cloth_instance* c = make("cape", walker);
  frames(c, walker, 20);  // droops under gravity
  std::vector<vector3> drooped = particles(c);

  // 0.5 m in a 1/30 s frame is a walk: no reset.
  walker.root = {0.5f, 0, 0};
  frames(c, walker, 1);
  EXPECT_EQ(cloth_instance_flags(c) & CLOTH_RESET, 0u);

  // 10 m is a move: the cloth starts again from rest, as a new cloth there would.
  walker.root = {10.5f, 0, 0};
  fresh.root = walker.root;
  // The reference cloth is created at the new root and stepped in the same frame, so it shows what
  // one step from rest gives there.
  cloth_instance* reference = make("cape", fresh);
  frame({c, reference}, {&walker, &fresh});
  std::vector<vector3> moved = particles(c), rest = particles(reference);
  for (size_t i = 0; i < moved.size(); ++i) {
    EXPECT_TRUE(vector3_nearly_equal(moved[i], rest[i], 1e-5f)) << i;
  }
  // Had the droop merely been carried along by 10.5 m, this distance would be close to zero.
  EXPECT_GT(vector3_distance(drooped.back() + vector3{10.5f, 0, 0}, moved.back()), 0.01f);
}

// Rest length is 2 x 0.25 = 0.5, so the error is 0.25. Without a primary edge the ends move 0.25 x
// 0.25 = 0.0625 in total: the distance becomes 0.3125 and the top rises 0.03125. With one, the
// total is a fifth of that, 0.0125, and the distance becomes 0.2625.
TEST_F(cloth_fixture, a_compressed_edge_is_pushed_apart_by_a_quarter_of_its_error) {
  struct {
    const char* primary;
    float share_of_error;  // the ends' total move over the error
  } cases[] = {
      {"no", 0.25f}, {"yes", 0.25f * 0.2f},  // the lower particle's primary edge moves a fifth as far
  };
  for (const auto& t : cases) {
    cloth_sims_clear();
    // Two free particles 0.25 apart on an edge of rest length 0.5, tolerance 0.5.
    ASSERT_TRUE(load(description("", std::string("<rows>2</rows><rest_scale>2</rest_scale><tolerance>0.5</tolerance>"
                                                 "<wind_weight>0</wind_weight><primary>") +
                                         t.primary + "</primary>"),
                     "strap"));
    owner o;
    cloth_instance* c = make("strap", o);
    frames(c, o, 1);
    vector3 top = cloth_instance_particle(c, 0), bottom = cloth_instance_particle(c, 1);
    const float error = 0.25f;
    EXPECT_NEAR(vector3_distance(top, bottom), 0.25f + t.share_of_error * error, 1e-6f) << t.primary;
    // Particle 0 starts at y = 0 and neither end is pinned, so its height is exactly its own half
    // of the move.
    EXPECT_NEAR(top.y, t.share_of_error * error / 2, 1e-6f) << "each end takes half";
    cloth_instance_release(c);
    made.clear();
  }
}

TEST_F(cloth_fixture, wind_pushes_only_particles_with_wind_weight) {
  weather_set_wind_speed(80.0f);
  for (float weight : {0.0f, 1.0f}) {
    cloth_sims_clear();
    ASSERT_TRUE(load(description("", "<rows>2</rows><pin><row>0</row></pin><wind_weight>" + std::to_string(weight) +
                                         "</wind_weight>"),
                     "ribbon"));
    owner o;
    cloth_instance* c = make("ribbon", o);
    // Asks for a new gust direction at once, so the run does not depend on when one would come up.
    cloth_instance_set_flags(c, CLOTH_NEW_GUST_DIRECTION, true);
    frames(c, o, 60);
    // Row 0 is pinned, so particle 1 is the only one that can move. It hangs one row spacing,
    // 0.25, below the pin.
    vector3 free_end = cloth_instance_particle(c, 1);
    if (weight == 0.0f)
      EXPECT_TRUE(vector3_nearly_equal(free_end, {0, -0.25f, 0}, 1e-6f));
    else
      EXPECT_GT(std::fabs(free_end.z), 1e-3f);
    // Checked for both weights: the weightless ribbon stayed still although wind had reached the
    // cloth.
    EXPECT_GT(cloth_instance_wind_speed(c), 5.0f);
    cloth_instance_release(c);
    made.clear();
  }
}

TEST_F(cloth_fixture, damaged_files_are_refused_with_their_name) {
  // One pinned and one free particle, one edge, one capsule.
  const std::string desc =
      "<cloth><grid><rows>2</rows><pin><row>0</row></pin><collide>0</collide></grid>"
      "<capsule><radius>0.1</radius></capsule></cloth>";
  const std::vector<uint8_t> good = file_bytes(desc, "torn");
  // Particle records follow the header and edge records follow the two particles, so these offsets
  // reach the first of each.
  const size_t particle0 = CLOTH_SIM_HEADER_SIZE, constraint0 = particle0 + 2 * CLOTH_SIM_PARTICLE_SIZE;
  // Overwrites bytes in a copy without changing its length. Values are written low byte first: {0,
  // 0, 0, 0x80} sets bit 31, and {2, 0, 0, 0} sets bit 1, while a file with one capsule has only
  // bit 0 to use.
  auto patched = [&](size_t at, std::vector<uint8_t> value) {
    std::vector<uint8_t> bytes = good;
    memcpy(bytes.data() + at, value.data(), value.size());
    return bytes;
  };
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  struct {
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {patched(constraint0, {2, 0}), "particle index past"},          // edge end 2 of 2 particles
      {patched(constraint0 + 4, {2, 0, 0, 0}), "capsule bit past"},   // edge collides with capsule 1 of 1
      {patched(particle0 + 4, {0, 0, 0, 0x80}), "capsule bit past"},  // particle bit 31
      {patched(particle0 + 1, {2}), "linked particle"},               // link past the particles
      {patched(particle0 + 2, {5}), "primary constraint"},            // primary past the constraints
      {patched(32, {0, 0, 0, 0}), "sub-steps"},
      {patched(64, {0xff, 0xff, 0xff, 0x7f}), "constraint count"},
      {patched(56, {0xff, 0xff, 0xff, 0xff}), "particle count"},
      {patched(68, {2, 0, 0, 0}), "bytes, its counts need"},  // a capsule more than written
      {trailing, "bytes, its counts need"},
      {std::vector<uint8_t>(good.begin(), good.begin() + 60), "shorter than its header"},
      {patched(constraint0 + 8, {0, 0, 0, 0}), "rest length"},
  };
  // The untouched bytes must load first, which shows that each refusal below comes from its own
  // patch. The cases were copied from them before this call.
  ASSERT_TRUE(cloth_sim_load("torn.sim_pc", nullptr, const_cast<uint8_t*>(good.data()),
                             static_cast<uint32_t>(good.size()), nullptr, 0));
  for (auto& t : cases) {
    EXPECT_FALSE(
        cloth_sim_load("torn.sim_pc", nullptr, t.bytes.data(), static_cast<uint32_t>(t.bytes.size()), nullptr, 0))
        << t.reason;
    // The error must name both the file and the reason; the reason also shows that the intended
    // check refused it, not an earlier one.
    EXPECT_NE(strstr(thread_scratch_text(), "torn.sim_pc"), nullptr) << thread_scratch_text();
    EXPECT_NE(strstr(thread_scratch_text(), t.reason), nullptr) << thread_scratch_text();
  }
  // Still one entry: the refused loads neither added a file nor removed the good one.
  EXPECT_EQ(cloth_sim_count(), 1);
}

TEST_F(cloth_fixture, instances_need_a_known_file_the_files_bones_and_a_free_record) {
  ASSERT_TRUE(
      load(description("<bone><name>hand</name></bone>", "<rows>2</rows><pin><row>0</row><bone>hand</bone></pin>"),
           "glove"));
  owner boneless, handed({{0, 1, 0}});
  EXPECT_EQ(cloth_instance_create("mitten", &handed.root, &handed.orientation, &handed.player), nullptr);
  EXPECT_NE(strstr(thread_scratch_text(), "mitten"), nullptr);
  EXPECT_EQ(cloth_instance_create("glove", &boneless.root, &boneless.orientation, &boneless.player), nullptr);
  // Counts records already taken, so the loop fills exactly the rest of the pool.
  int before = cloth_instances_used();
  // Upper case and the extension are both accepted for the file loaded as "glove".
  for (int i = before; i < CLOTH_INSTANCE_COUNT; ++i) make("GLOVE.sim_pc", handed);
  EXPECT_EQ(cloth_instance_create("glove", &handed.root, &handed.orientation, &handed.player), nullptr);
  EXPECT_NE(strstr(thread_scratch_text(), "in use"), nullptr);
  // Giving back a single record must be enough for the next create. The pop keeps TearDown from
  // releasing it again.
  cloth_instance_release(made.back());
  made.pop_back();
  EXPECT_NE(make("glove", handed), nullptr);
}

TEST_F(cloth_fixture, without_the_characters_animation_players_a_cloth_finds_no_bones) {
  ASSERT_TRUE(
      load(description("<bone><name>hand</name></bone>", "<rows>2</rows><pin><row>0</row><bone>hand</bone></pin>"),
           "glove"));
  owner handed({{0, 1, 0}});
  // Bones are looked up through hooks. With them reset, the owner that has the bone fails just
  // like one without.
  anim_bone_hooks_reset();
  EXPECT_EQ(cloth_instance_create("glove", &handed.root, &handed.orientation, &handed.player), nullptr);
  EXPECT_NE(strstr(thread_scratch_text(), "bones"), nullptr) << thread_scratch_text();
  // Installing the wiring again restores the hooks, and the same owner then works.
  ASSERT_TRUE(render_wiring_install());
  EXPECT_NE(make("glove", handed), nullptr);
}

TEST_F(cloth_fixture, the_same_seed_gives_the_same_cloth_on_worker_threads) {
  std::vector<uint8_t> flag;
  ASSERT_TRUE(read_whole_file((build_paths::data_dir() + "/flag.sim_pc").c_str(), flag)) << thread_scratch_text();
  ASSERT_TRUE(cloth_sim_load("flag.sim_pc", nullptr, flag.data(), static_cast<uint32_t>(flag.size()), nullptr, 0));
  ASSERT_TRUE(job_scheduler_init(2));
  weather_set_wind_speed(40.0f);
  // Each run reseeds and builds new owners and cloths, so nothing carries over from the first to
  // the second.
  auto run = [&] {
    random_seed(7);
    // Owners cannot be copied; the array compiles because each element is constructed in place
    // from its initializer.
    owner owners[3] = {owner({{0, 0, 0}, {0, 3, 0}}), owner({{0, 0, 0}, {0, 3, 0}}), owner({{0, 0, 0}, {0, 3, 0}})};
    std::vector<cloth_instance*> cloths;
    std::vector<owner*> owner_list;
    for (owner& o : owners) {
      cloths.push_back(make("flag", o));
      owner_list.push_back(&o);
    }
    for (int i = 0; i < 100; ++i) frame(cloths, owner_list);
    std::vector<vector3> out;
    for (cloth_instance* c : cloths) {
      for (const vector3& p : particles(c)) out.push_back(p);
      cloth_instance_release(c);
    }
    made.clear();
    return out;
  };
  std::vector<vector3> first = run(), second = run();
  // Shut down before the assertions, since a failed ASSERT returns at once and would leave the
  // workers running.
  job_scheduler_shutdown();
  ASSERT_EQ(first.size(), second.size());
  // Compares bits, not values: even 0 against -0 would fail. The size check above keeps the read
  // within both vectors.
  EXPECT_EQ(memcmp(first.data(), second.data(), first.size() * sizeof(vector3)), 0);
}

TEST_F(cloth_fixture, the_demo_flag_swings_in_the_wind_and_poses_the_pole_top) {
  std::vector<uint8_t> flag;
  ASSERT_TRUE(read_whole_file((build_paths::data_dir() + "/flag.sim_pc").c_str(), flag)) << thread_scratch_text();
  ASSERT_TRUE(cloth_sim_load("flag.sim_pc", nullptr, flag.data(), static_cast<uint32_t>(flag.size()), nullptr, 0));
  weather_set_wind_speed(60.0f);
  owner pole({{0, 0, 0}, {0, 3, 0}});
  cloth_instance* c = make("flag", pole);
  frames(c, pole, 1);
  std::vector<vector3> start = particles(c);
  float widest_swing = 0.0f;
  for (int i = 0; i < 90; ++i) {
    frames(c, pole, 1);
    std::vector<vector3> now = particles(c);
    for (size_t p = 0; p < now.size(); ++p) {
      // std::max keeps its first argument when the second is NaN, so without this check a broken
      // particle would not show in the swing.
      ASSERT_TRUE(vector3_is_finite(now[p])) << p;
      widest_swing = std::max(widest_swing, vector3_distance(now[p], start[p]));
    }
  }
  EXPECT_GT(widest_swing, 0.05f);
  // Every frame hands the rewritten bones over twice and ends the pass; the pole top turned.
  EXPECT_EQ(pole.player.bone_list_calls, 2 * 91);
  EXPECT_EQ(pole.player.end_pass_calls, 91);
  EXPECT_EQ(pole.player.last_flags[0], 0);
  EXPECT_EQ(pole.player.last_flags[1], 1);
  ASSERT_GE(pole.player.last_list_count, 1);
  // Bone 1 is the pole top, placed at y = 3; bone 0 is the foot.
  EXPECT_EQ(pole.player.last_list[0], 1);
  EXPECT_FALSE(matrix33_nearly_equal(anim_player_get_rig(&pole.player)[1].orientation, matrix33{}, 1e-4f));
  EXPECT_TRUE(matrix33_is_rotation(anim_player_get_rig(&pole.player)[1].orientation));
}

TEST_F(cloth_fixture, a_flapping_item_plays_its_sound_only_near_the_listener) {
  ASSERT_TRUE(load(description("", "<rows>2</rows><pin><row>0</row></pin>"), "pennant"));
  weather_set_wind_speed(100.0f);
  // The owner is no item object: its sound comes from the characters' table of set sounds.
  cloth_owner_hooks hooks{};
  // Routes the sound lookup to the characters' table, which the next call fills for this owner.
  hooks.flap_sound = item_flap_sound;
  cloth_owner_install(hooks);
  const object* item = reinterpret_cast<const object*>(&item);  // any distinct owner address
  ASSERT_TRUE(cloth_owner_set_flap_sound(item, 42, {3, 0, 4}));
  // The sound sits at (3, 0, 4). A listener at x = 3 is 4 m away and must hear it; one at x = 20
  // is about 17.5 m away, from the root of 17 x 17 + 4 x 4, and must not.
  for (float listener_x : {3.0f, 20.0f}) {
    g_flaps = flap_sounds{};
    g_listener = {listener_x, 0, 0};
    owner o;
    cloth_instance* c = make("pennant", o);
    cloth_instance_set_flags(c, CLOTH_NEW_GUST_DIRECTION, true);
    // At 1/30 s a frame this is 8 s, which leaves at least 3 s of strong wind for a flap.
    frames(c, o, 240, item);  // the wind rises past 50 within 5 s
    if (listener_x < 10.0f) {
      EXPECT_GE(g_flaps.calls, 1);
      EXPECT_LE(g_flaps.calls, 2) << "3 to 5 s between flaps";
      EXPECT_EQ(g_flaps.last_sound, 42);
      EXPECT_TRUE(vector3_nearly_equal(g_flaps.last_position, {3, 0, 4}, 0.0f));
    } else {
      EXPECT_EQ(g_flaps.calls, 0);
    }
    cloth_instance_release(c);
    made.clear();
  }
  // The table entry and the hooks outlive this test and TearDown touches neither, so both are put
  // back here.
  cloth_owner_set_flap_sound(item, -1, {});
  ASSERT_TRUE(render_wiring_install());
}

TEST_F(cloth_fixture, switched_off_cloth_rests_and_is_not_stepped) {
  ASSERT_TRUE(load(description("", "<rows>3</rows><pin><row>0</row></pin>"), "scarf"));
  owner o;
  cloth_instance* c = make("scarf", o);
  cloth_set_enabled(false);
  frames(c, o, 5);
  // While cloth is off the reset flag stays up, and no pass is ended on the player.
  EXPECT_TRUE(cloth_instance_flags(c) & CLOTH_RESET);
  EXPECT_EQ(o.player.end_pass_calls, 0);
  cloth_set_enabled(true);
  frames(c, o, 1);
  // Exactly one pass: the five frames spent switched off are not made up afterwards.
  EXPECT_EQ(o.player.end_pass_calls, 1);
}
