#pragma once
// The physics world made once for the test binary (it is made once per program), a recording kit
// that stands in for the kit's memory and island figures, and small world objects to own bodies.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "base/clock.h"
#include "base/message.h"
#include "physics/collision_filter.h"
#include "physics/physics_kit_view.h"
#include "physics/physics_memory.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "world/object.h"

class owner_object : public object {
 public:
  const char* get_class_name() override { return "owner"; }
  void release() override {}
  void set_transform(const vector3& p, const matrix33& m, bool move_body) override {
    position = p;
    ++moves;
  }
  int moves = 0;
};

// Islands, memory and owners as a test sets them; removals and merges as the layer asked.
struct recording_kit {
  struct island {
    bool active = true;
    int constraints = 0;
    std::vector<kit_object_id> bodies;
    uint64_t solver_memory = 0;
  };
  static inline uint64_t used = 0;
  static inline uint64_t free_bytes = PHYSICS_ARENA_SIZE;
  static inline std::vector<island> islands;
  static inline std::map<kit_object_id, int> levels;
  static inline std::map<kit_object_id, object*> owners;
  static inline std::vector<object*> destroyed;
  static inline std::vector<std::pair<int, int>> merges;

  static island* find(bool active, int index) {
    for (island& i : islands) {
      if (i.active == active && index-- == 0) return &i;
    }
    return nullptr;
  }

  static void install() {
    used = 0;
    free_bytes = PHYSICS_ARENA_SIZE;
    islands.clear();
    levels.clear();
    owners.clear();
    destroyed.clear();
    merges.clear();
    physics_kit_view view{};
    view.memory_statistics = [](kit_memory_statistics* out) {
      *out = kit_memory_statistics{};
      out->budget = PHYSICS_ARENA_SIZE;
      out->used = used;
      out->total_free = free_bytes;
      out->largest_block = free_bytes;
    };
    view.memory_can_provide = [](uint64_t bytes) { return bytes <= free_bytes; };
    view.island_count = [](kit_world*, bool active) {
      int n = 0;
      for (const island& i : islands) n += i.active == active ? 1 : 0;
      return n;
    };
    view.island_get = [](kit_world*, bool active, int index, kit_island_info* out) {
      island* i = find(active, index);
      if (!i) return false;
      out->active = active;
      out->entity_count = int(i->bodies.size());
      out->constraint_count = i->constraints;
      out->solver_memory = i->solver_memory;
      return true;
    };
    view.island_bodies = [](kit_world*, bool active, int index, kit_object_id* out, int capacity) {
      island* i = find(active, index);
      if (!i) return 0;
      for (int k = 0; k < int(i->bodies.size()) && k < capacity; ++k) out[k] = i->bodies[size_t(k)];
      return int(i->bodies.size());
    };
    view.island_merge = [](kit_world*, bool, int first, int second) {
      merges.push_back({first, second});
      return true;
    };
    view.auto_remove_level = [](kit_object_id body) { return int8_t(levels[body]); };
    view.owner = [](kit_object_id body) { return owners.count(body) ? owners[body] : nullptr; };
    view.destroy_owner = [](object* owner) {
      owner->flags_a |= OBJECT_A_BEING_DESTROYED;
      destroyed.push_back(owner);
    };
    physics_kit_view_install(&view);
  }
  static void uninstall() { physics_kit_view_install(nullptr); }
};

// A test over the program's physics world; bodies made here leave the world at the end.
class physics_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }

  void SetUp() override {
    game_clock_reset();
    for (physics_load_warning_slot& s : physics_load_warning) s = physics_load_warning_slot{};
    physics_step_accumulator = 0.0f;
  }

  void TearDown() override {
    recording_kit::uninstall();
    for (kit_object_id id : bodies_) {
      physics_entity_remove(id, false);
      kit_object_remove_reference(id);
    }
    if (sphere_) kit_shape_remove_reference(sphere_);
    physics_entity_remove_flush();
  }

  // A dynamic ball held by the test (not in the world).
  kit_object_id ball(kit_vec3 at, int8_t level = 0) {
    if (!sphere_) sphere_ = kit_shape_create_sphere(0.5f);
    kit_body_info info;
    info.shape = sphere_;
    info.position = at;
    info.auto_remove_level = level;
    kit_object_id id = kit_body_create(info);
    EXPECT_NE(id, KIT_NO_OBJECT) << kit_last_error();
    bodies_.push_back(id);
    return id;
  }

  static bool in_world(kit_object_id id) { return kit_object_world(id) == physics_world_get(); }

 private:
  std::vector<kit_object_id> bodies_;
  kit_shape* sphere_ = nullptr;
};

// The world is shut down once at the end of the binary, as the program does at exit.
class physics_world_environment : public ::testing::Environment {
 public:
  void TearDown() override { physics_world_shutdown(); }
};
inline ::testing::Environment* g_physics_world_environment =
    ::testing::AddGlobalTestEnvironment(new physics_world_environment);
