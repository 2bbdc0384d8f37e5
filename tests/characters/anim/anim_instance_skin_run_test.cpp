// A headless run of one skinned character on the null render device: the demo humanoid's mesh
// (made by the content build's mesh writer, kind character, bound to the demo skeleton) posed by
// the demo walk cycle through an animation instance, its pose computed by animation jobs each
// frame, synced to its skin and drawn. The device's call log shows the bone palette uploaded from
// vertex register 64 and changing from frame to frame; the pose box holds every bone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/mempool.h"
#include "base/whole_file.h"
#include "characters/anim/anim_instance.h"
#include "characters/anim/anim_jobs.h"
#include "characters/anim/anim_pose.h"
#include "characters/anim/rig_instances.h"
#include "characters/anim_rig_registry.h"
#include "platform/gfx/gfx_null_device.h"
#include "render/assets/mesh_libraries.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_sampler_cache.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/object_pool.h"
#include "render/resources/skin_instance.h"
#include "tests/build_paths.h"
#include "tests/characters/anim/anim_controller_fixture.h"
#include "tests/render/render_fixture.h"

namespace {

// A file of the data folder in a 16-aligned block, as the streaming system hands images over.
struct skin_run_file {
  // Owns the block, while data points at the aligned start inside it. The images are handed on by
  // pointer, so this object has to outlive their use.
  std::unique_ptr<uint8_t[]> storage;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  // Returns false and leaves the fields as they were when the file cannot be read.
  bool read(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!read_whole_file(path.c_str(), bytes)) return false;
    // The 16 extra bytes leave room to move the start forward by up to 15.
    storage.reset(new uint8_t[bytes.size() + 16]);
    // The outer remainder keeps an aligned address in place. A start 8 past a multiple of 16 moves
    // by 8, and one on a multiple gives 16 % 16 = 0.
    data = storage.get() + (16 - reinterpret_cast<uintptr_t>(storage.get()) % 16) % 16;
    size = static_cast<uint32_t>(bytes.size());
    memcpy(data, bytes.data(), bytes.size());
    return true;
  }
};

// The null device keeping the vertex float registers that the skinned shader reads.
class skin_run_device : public rl_gfx_device {
 public:
  skin_run_device() : rl_gfx_device(new gfx_null_device(gfx_null_d3d10_profile())) {}
  // Copies the floats into the register table and then passes the call on, so the null device
  // still logs it. Floats past the last register are dropped from the copy. With first 64 and
  // count 3, floats 256 to 267 fill registers 64 to 66.
  void set_vs_float_constants(uint32_t first, const float* data, uint32_t count) override {
    for (uint32_t i = 0; i < count * 4 && first * 4 + i < sizeof registers / sizeof(float); ++i)
      registers[(first * 4 + i) / 4][(first * 4 + i) % 4] = data[i];
    rl_gfx_device::set_vs_float_constants(first, data, count);
  }
  // One row per register, zero until written. A bone takes three rows, so from row 64 the table
  // has room for 64 bones: 64 + 3 * 64 = 256.
  float registers[256][4] = {};
};

// The creator below is a plain function without arguments, so the test reaches the device's
// register copy through this pointer. TearDown clears it once the renderer is destroyed.
skin_run_device* g_skin_run_device = nullptr;

rl_device* make_skin_run_device() {
  g_skin_run_device = new skin_run_device;
  rl_display_settings settings;
  settings.flags = DISPLAY_FLAG_SAVED_OPTIONS;
  g_skin_run_device->init(settings);
  return g_skin_run_device;
}

class anim_instance_skin_run : public anim_controller_test {
 protected:
  void SetUp() override {
    anim_controller_test::SetUp();
    // Set before the context is bound, because main_device is used right after that call.
    renderer_.device_creators[0] = make_skin_run_device;
    ASSERT_TRUE(rl_bind_thread_context(&renderer_));
    rl_state_tables_create(&renderer_.tables, renderer_.main_device);
    rl_renderer_create_vertex_formats(&renderer_);
    rl_sampler_cache_clear();
    rl_device_reset_state(renderer_.main_device);
    // The casts hold only because make_skin_run_device made this device, around a gfx_null_device.
    gfx_ = static_cast<gfx_null_device*>(static_cast<rl_gfx_device*>(renderer_.main_device)->gfx());
    anim_instances_clear();
    rig_instances_clear();
    anim_rigs_clear();
    anim_rig_instance_maps_clear();
    // The page counts are set before the pools are created from them.
    rl_skin_bone_pools_set_pages(RL_SKIN_LARGE_PAGES, RL_SKIN_SMALL_PAGES);
    ASSERT_TRUE(rl_skin_bone_pools_create());
    ASSERT_TRUE(rl_skin_instance_pool().init(&memory_));
    container_.category = &category_;

    const std::string data = build_paths::data_dir() + "/";
    ASSERT_TRUE(cpu_.read(data + "demo_human.ccmesh_pc") && gpu_.read(data + "demo_human.gcmesh_pc") &&
                rig_.read(data + "demo_human.rig_pc") && walk_.read(data + "walk.anim_pc"))
        << "build the content first";
    load({{"walk.anim"}}, default_group(set_id("State", "stand", "walk.anim")));
    // The demo walk cycle in place of the fixture's clip.
    anim_unbind(lib("walk.anim"));
    // Binding returns the same library entry as before, so the set loaded above now plays the demo
    // cycle without being loaded again.
    ASSERT_EQ(anim_bind(lib("walk.anim"), walk_.data, walk_.size, true), lib("walk.anim")) << thread_scratch_text();
    anim_rig* rig = anim_rig_register("demo_human.rig_pc", rig_.data, rig_.size, true);
    ASSERT_NE(rig, nullptr) << thread_scratch_text();
    ASSERT_TRUE(character_mesh_load("demo_human.ccmesh_pc", &container_, cpu_.data, cpu_.size, gpu_.data, gpu_.size))
        << thread_scratch_text();
    const character_mesh* mesh = character_mesh_find("demo_human", &container_);
    ASSERT_NE(mesh, nullptr);
    // The record joins the mesh, its container and the rig, so all three must be in place first.
    // It is what the test attaches its instance to.
    rig_record_ = rig_instance_add(mesh, "demo_human", &container_, rig, nullptr);
    ASSERT_NE(rig_record_, nullptr) << thread_scratch_text();
    ASSERT_TRUE(rig_record_->has_map) << thread_scratch_text();
  }
  // Users go before what they use: instances before rigs and meshes, skins before the bone pools,
  // and the thread's context before the renderer. The file blocks are members and are still there
  // while the registries are cleared.
  void TearDown() override {
    anim_instances_clear();
    rig_instances_clear();
    anim_rigs_clear();
    mesh_libraries_clear();
    rl_skin_instance_pool().reset();
    rl_skin_bone_pools_destroy();
    rl_release_thread_context(&renderer_);
    rl_renderer_destroy(&renderer_);
    g_skin_run_device = nullptr;
    anim_controller_test::TearDown();
  }

  rl_renderer renderer_;
  gfx_null_device* gfx_ = nullptr;
  static_mempool memory_{1u << 20, "rl factory"};
  skin_run_file cpu_, gpu_, rig_, walk_;
  stream2_category category_{nullptr, nullptr, "each", STREAM2_CATEGORY_PER_INSTANCE, true};
  stream2_container container_{};
  rig_instance* rig_record_ = nullptr;
};

}  // namespace

TEST_F(anim_instance_skin_run, the_walk_cycle_poses_the_skin_and_its_palette_changes_every_frame) {
  anim_instance* r = anim_instance_alloc(1.0f, "human");
  ASSERT_NE(r, nullptr) << thread_scratch_text();
  ASSERT_TRUE(anim_instance_attach(r, rig_record_)) << thread_scratch_text();
  anim_controller_set_base_state(r->controller, 0.0f, id("stand"), -1, -1, -1);
  const int bones = anim_player_get_bone_count(r->player);
  // Also keeps the loops over bones from passing with nothing to check.
  ASSERT_GT(bones, 20);

  std::vector<float> previous;
  for (int frame = 0; frame < 8; ++frame) {
    frame_timer_tick();
    // Clears the done flags of the attached players' bones, so that the job below computes this
    // frame's pose anew. It therefore has to come before the job.
    anim_instances_frame();
    anim_controller_update(r->controller);
    ASSERT_TRUE(anim_player_alloc_bones(r->player)) << thread_scratch_text();  // the bone block's lease renewed
    anim_job job;
    job.player = r->player;
    job.dt_s = frame_time_step();
    job.flags = ANIM_JOB_UPDATE | ANIM_JOB_POSE | ANIM_JOB_MATRICES;
    anim_job_execute(job);
    anim_controller_remove_finished(r->controller);

    vector3 min, max;
    // This call takes max before min, unlike anim_instance_get_bbox. Both have the same type, so
    // the compiler does not notice a swap.
    anim_instance_get_pose_bbox(r, &max, &min);
    for (int b = 0; b < bones; ++b) {
      const vector3 p = anim_player_get_bone_matrix(r->player, b).position;
      EXPECT_TRUE(p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z)
          << "bone " << b << " of frame " << frame;
    }
    // With skip_bones false the pose is copied to the skin, so this has to follow the job and come
    // before the draw.
    anim_instance_sync_skin(max, min, r, vector3{30.0f, 10.0f, -30.0f}, matrix33{}, 0, false);
    gfx_->set_logging(true);
    // Emptied just before the draw, so that an upload from an earlier frame cannot be taken for
    // this one.
    gfx_->clear_log();
    r->skin->draw(nullptr, nullptr, 0);
    bool uploaded = false;
    // Each bone takes three registers, so 25 bones would need a line starting with
    // "set_vs_float_constants 64 75 ". The closing space keeps 75 from matching 750.
    for (const std::string& line : gfx_->log_text(gfx_op::set_vs_float_constants))
      uploaded = uploaded || line.rfind("set_vs_float_constants 64 " + std::to_string(3 * bones) + " ", 0) == 0;
    ASSERT_TRUE(uploaded) << "frame " << frame << ": no palette of " << bones << " bones from register 64";
    // The palette as the skinned shader reads it equals the player's skinning matrices.
    const matrix43* skin = anim_player_get_skin_matrices(r->player);
    ASSERT_NE(skin, nullptr);
    std::vector<float> palette(&g_skin_run_device->registers[64][0], &g_skin_run_device->registers[64 + 3 * bones][0]);
    // Each bone has 12 floats in three rows, and the fourth float of its first row is the x
    // position: for bone 2 that is float 27.
    for (int b = 0; b < bones; ++b)
      EXPECT_NEAR(palette[12 * b + 3], skin[b].position.x, 1e-5f) << "bone " << b << " of frame " << frame;
    // The first frame has no earlier palette to differ from.
    if (frame > 0) {
      EXPECT_NE(palette, previous) << "frame " << frame;
    }
    previous = palette;
  }
}
