#pragma once
// The world update with everything outside the world faked: containers whose state the test sets,
// a clock the test drives, test classes for movers (type 2), vehicles (type 3) and plain streamed
// objects that count their stream calls, and zone files made by the project's own writer.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/level_flow.h"
#include "app/match_state.h"
#include "app/stream2.h"
#include "app/system_event.h"
#include "base/clock.h"
#include "base/say_once.h"
#include "tests/world/world_fixture.h"
#include "tests/world/zone_fixture.h"
#include "world/camera_position.h"
#include "world/object_classes.h"
#include "world/object_hierarchy.h"
#include "world/object_stream.h"
#include "world/player_services.h"
#include "world/spatial_index.h"
#include "world/video_world_stop.h"
#include "world/world_hooks.h"
#include "world/world_update.h"
#include "world/zone_files.h"
#include "world/zone_objects.h"
#include "world/zone_state.h"

namespace stream_test {

// ---- containers the test drives ----

struct fake_containers {
  std::map<std::string, std::unique_ptr<stream2_container>> by_name;

  stream2_container* add(const std::string& name, int state = STREAM2_NOT_LOADED) {
    auto c = std::make_unique<stream2_container>();
    *c = stream2_container{};
    snprintf(c->name, sizeof c->name, "%s", name.c_str());
    c->state = static_cast<uint8_t>(state);
    stream2_container* raw = c.get();
    by_name[name] = std::move(c);
    return raw;
  }
};

inline fake_containers* g_fakes = nullptr;

inline bool fake_request(stream2_container* c) {
  if (c->state == STREAM2_FAILED) return false;
  ++c->ref_count;
  if (c->state == STREAM2_NOT_LOADED) c->state = STREAM2_LOADING;
  return true;
}
inline void fake_release(stream2_container* c) {
  if (c->ref_count > 0 && --c->ref_count == 0 && c->state != STREAM2_FAILED) c->state = STREAM2_NOT_LOADED;
}
inline int fake_state(const stream2_container* c) { return c ? static_cast<int>(c->state) : 0; }
inline stream2_container* fake_find(const char* name) {
  auto it = g_fakes->by_name.find(name);
  return it == g_fakes->by_name.end() ? nullptr : it->second.get();
}
inline bool fake_busy() {
  for (auto& [name, c] : g_fakes->by_name)
    if (c->state == STREAM2_LOADING) return true;
  return false;
}

// ---- a clock the test drives ----

inline int64_t g_now_us = 0;
inline int64_t fake_now(void*) { return g_now_us; }
inline void fake_sleep(void*, int64_t us) { g_now_us += us; }
inline const clock_source FAKE_CLOCK{fake_now, fake_sleep, nullptr};

// ---- test classes ----

// Counts its stream calls; may refuse to stream out; streaming out may take time on the clock.
class streamed : public object {
 public:
  const char* get_class_name() override { return "test_streamed"; }
  void release() override;
  bool stream_in_out(bool in) override {
    ++(in ? ins : outs);
    g_now_us += in ? 0 : out_cost_us;
    return object::stream_in_out(in);
  }
  bool can_stream_out() override { return may_stream_out; }
  void on_parent_event(int event) override { parent_events += event == PARENT_EVENT_STREAM_CHANGED; }
  int ins = 0, outs = 0, parent_events = 0;
  bool may_stream_out = true;
  static inline int64_t out_cost_us = 0;
};

// Movers (type 2; subtype 0 general, 1 building) and vehicles (type 3).
class typed_object : public object {
 public:
  const char* get_class_name() override { return "test_typed"; }
  void release() override;
  mover_facts facts;
};

inline object_class_pool<streamed, 64>& streamed_pool() {
  static object_class_pool<streamed, 64> pool("test streamed");
  return pool;
}
inline void streamed::release() { streamed_pool().give_back(this); }
inline object_class_pool<typed_object, 48>& typed_pool() {
  static object_class_pool<typed_object, 48> pool("test typed");
  return pool;
}
inline void typed_object::release() { typed_pool().give_back(this); }

template <uint8_t TYPE, uint8_t SUBTYPE>
bool register_typed(const char* name) {
  uint32_t id;
  return object_type_registry_register(
      &id, name, [] { return static_cast<object*>(typed_pool().take()); },
      [](uint8_t* type, uint8_t* subtype) {
        *type = TYPE;
        *subtype = SUBTYPE;
      },
      [] { return 0; }, [] { return "test_typed"; }, 0, 16);
}

// The game's classes come first: a subtype list takes its capacity from the first class of it.
inline bool stream_classes_register() {
  static const bool registered = [] {
    if (!world_classes_register()) return false;
    uint32_t id;
    return object_type_registry_register(
               &id, "test_streamed", [] { return static_cast<object*>(streamed_pool().take()); },
               [](uint8_t* type, uint8_t* subtype) {
                 *type = 6;
                 *subtype = 0xff;
               },
               [] { return 0; }, [] { return "test_streamed"; }, 0, 64) &&
           register_typed<OBJECT_TYPE_MOVER, OBJECT_SUBTYPE_GENERAL_MOVER>("test_general_mover") &&
           register_typed<OBJECT_TYPE_MOVER, OBJECT_SUBTYPE_ZVK_MOVER>("test_building_mover") &&
           register_typed<OBJECT_TYPE_VEHICLE, 0xff>("test_vehicle");
  }();
  return registered;
}

inline bool read_facts(object* obj, mover_facts* out) {
  if (obj->type != OBJECT_TYPE_MOVER) return false;
  *out = static_cast<typed_object*>(obj)->facts;
  return true;
}

inline std::vector<std::string> g_debug_lines;
inline void capture_debug(const char* line) { g_debug_lines.push_back(line); }

class stream_world : public world_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stream_classes_register()) << thread_scratch_text();
    world_test::SetUp();
    // The level start gives the index its sweeps (the physics level start's hook).
    spatial_index_level_start();
    g_fakes = &fakes_;
    world_hooks_reset();
    world_hooks& hooks = world_hooks_get();
    hooks.container_request = fake_request;
    hooks.container_release = fake_release;
    hooks.container_state = fake_state;
    hooks.container_find = fake_find;
    hooks.stream_busy = fake_busy;
    hooks.mover_read_facts = read_facts;
    g_now_us = 0;
    clock_set_source(&FAKE_CLOCK);
    timer_init();
    g_multi_match = {};
    level_flow_reset();
    object_hierarchy_init();
    video_world_stop = 0;
    stream_follow_player() = true;
    local_player_set_handle(OBJECT_HANDLE_NONE);
    local_player_set_vehicle(OBJECT_HANDLE_NONE);
    streamed::out_cost_us = 0;
    system_event_take();
    g_debug_lines.clear();
    say_once_reset();
    debug_set_sink(capture_debug);
  }
  void TearDown() override {
    debug_set_sink(nullptr);
    world_release_zone_states();
    world_test::TearDown();
    spatial_index_level_end();
    object_hierarchy_init();  // no restore set outlives the test
    camera_set_world_position({});
    local_player_set_vehicle(OBJECT_HANDLE_NONE);
    zone_files_reset();
    world_hooks_reset();
    clock_set_source(nullptr);
    timer_init();
    g_multi_match = {};
    level_flow_reset();
    g_fakes = nullptr;
  }

  // Registers a zone image under "<zone>.zvkzone_pc" (the bytes stay with the test).
  const zone_file* register_zone_file(const char* zone_name, std::vector<uint8_t> bytes) {
    images_.push_back(std::move(bytes));
    std::string name = std::string(zone_name) + ZONE_EXTENSION;
    EXPECT_TRUE(zone_file_loaded(name.c_str(), images_.back().data(), static_cast<uint32_t>(images_.back().size())))
        << thread_scratch_text();
    return zone_file_find(name.c_str());
  }

  // An object of a class at a position, added without streaming in.
  object* add(const char* class_name, vector3 position, world_zone* in, object_handle parent = OBJECT_HANDLE_NONE) {
    const uint8_t defer = w_->defer_stream;
    w_->defer_stream = 1;
    object* obj = create(class_name, position, in, nullptr, parent);
    w_->defer_stream = defer;
    EXPECT_NE(obj, nullptr) << message();
    return obj;
  }

  // Gameplay frames: the index's once-a-frame flush, then the time-limited world update. A move
  // of the activation box reaches the groups at the next frame's flush.
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      world_spatial_flush_pass(0.0f);
      world_update(w_, false);
    }
  }

  int warnings_containing(const char* text) const {
    int n = 0;
    for (const std::string& line : g_debug_lines) n += line.find(text) != std::string::npos;
    return n;
  }

  fake_containers fakes_;
  std::vector<std::vector<uint8_t>> images_;
};

}  // namespace stream_test
