/*
 * Checks which device, state manager, primitive state and shader state a thread draws with, and
 * who gives them back. A thread either shares the renderer's main objects or owns a private set,
 * whose virtual device wraps the main one and whose state manager starts as a copy of the main
 * one. State managers come from a pool of ten in which the main context holds one, so tests
 * compare the in-use counts before and after each switch. The refusals are covered too: no virtual
 * device, no state manager, or no device at all. Each test must return what it takes, because the
 * pool test needs to start with nothing in use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/message.h"
#include "render/core/rl_draw_state.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "render/core/rl_thread_states.h"
#include "render/core/rl_virtual_device.h"
#include "tests/render/render_fixture.h"

namespace {

using render_test::renderer_fixture;

// Holds plain pointers and takes no references. Equality compares the four addresses, so two equal
// snapshots mean the very same objects and not merely equal contents.
struct context_snapshot {
  rl_device* device;
  rl_state_manager* state;
  rl_primitive_renderer_state* primitive;
  rl_shader_library_state* shader;
  bool operator==(const context_snapshot&) const = default;
};

// Reads the context of the calling thread, so a snapshot says nothing about other threads.
context_snapshot current() {
  return {rl_context_device(), rl_context_state_manager(), rl_context_primitive_state(), rl_context_shader_state()};
}

using thread_contexts = renderer_fixture;

TEST_F(thread_contexts, binding_twice_keeps_the_main_objects_and_makes_nothing) {
  context_snapshot main = current();
  int managers = rl_state_managers_in_use();
  // The fixture has already bound this thread, so this is the second bind and must change neither
  // the objects nor the counts.
  ASSERT_TRUE(rl_bind_thread_context(&renderer));
  EXPECT_EQ(current(), main);
  EXPECT_EQ(render_test::g_devices_made, 1);
  EXPECT_EQ(rl_state_managers_in_use(), managers);
  EXPECT_EQ(main.device, renderer.main_device);
  EXPECT_EQ(main.state, renderer.main_state_manager);
  EXPECT_EQ(main.primitive, rl_primitive_renderer_state_shared());
  EXPECT_EQ(main.shader, rl_shader_library_state_shared());
}

TEST_F(thread_contexts, a_private_device_copies_the_main_state_and_going_back_releases_it) {
  context_snapshot main = current();
  int managers = rl_state_managers_in_use();
  int shader_states = rl_shader_library_state_live_count();
  renderer.main_state_manager->state_word = 0x7F800105;
  // A marker in the main manager: the private copy must show 0 here while the state word comes
  // across.
  renderer.main_state_manager->uncopied[0] = 7;

  ASSERT_TRUE(rl_set_thread_device(&renderer, true));
  context_snapshot own = current();
  EXPECT_TRUE(rl_context_is_private());
  EXPECT_NE(own.device, main.device);
  EXPECT_NE(own.state, main.state);
  EXPECT_NE(own.primitive, main.primitive);
  EXPECT_NE(own.shader, main.shader);
  // The private device is new, but it stands in front of the same real device.
  EXPECT_EQ(static_cast<rl_virtual_device*>(own.device)->real(), main.device);
  EXPECT_EQ(own.state->state_word, 0x7F800105u);
  EXPECT_EQ(own.state->uncopied[0], 0u) << "a copy leaves those words alone";
  EXPECT_EQ(rl_virtual_devices_in_use(), 1);

  // Asking again replaces the private objects instead of leaking them.
  ASSERT_TRUE(rl_set_thread_device(&renderer, true));
  EXPECT_EQ(rl_virtual_devices_in_use(), 1);
  // One more than at the start and not two: the second request gave back the first private
  // manager.
  EXPECT_EQ(rl_state_managers_in_use(), managers + 1);

  ASSERT_TRUE(rl_set_thread_device(&renderer, false));
  EXPECT_EQ(current(), main);
  EXPECT_EQ(rl_virtual_devices_in_use(), 0);
  EXPECT_EQ(rl_state_managers_in_use(), managers);
  // The private shader state is counted as well, so going back must release it along with the
  // device and the manager.
  EXPECT_EQ(rl_shader_library_state_live_count(), shader_states);
}

TEST_F(thread_contexts, the_virtual_device_forwards_creates_and_swallows_sets_and_draws) {
  ASSERT_TRUE(rl_set_thread_device(&renderer, true));
  rl_device* own = rl_context_device();
  EXPECT_TRUE(own->is_virtual());
  rl_texture_handle texture = own->create_texture(16, 8, 1, 8, 0, 0, nullptr);
  EXPECT_NE(texture.texture, 0u) << "the real device made it";
  uint32_t width = 0, height = 0, levels = 0;
  own->get_texture_size(texture, &width, &height, &levels);
  EXPECT_EQ(width, 16u);
  rl_query query = own->create_query();
  // The texture and query were created before this point, because creations do reach the real
  // device. From here on the log must stay empty.
  gfx->clear_log();

  rl_device_set_texture_cached(own, 0, texture);
  rl_device_commit_state(own);
  own->draw(2, 0, 1);
  own->clear(std::vector<float>{0, 0, 0, 0}.data(), GFX_CLEAR_COLOR, 1.0f, 0);
  // The real device never sees the query, so no result can arrive and the answer is -1.
  EXPECT_EQ(own->get_query_result(query, true), -1);
  EXPECT_FALSE(own->present()) << "never lost";
  EXPECT_EQ(own->check_device(), 0);
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(own->supports_d3d10_features(), device->supports_d3d10_features());
}

TEST_F(thread_contexts, a_release_through_the_virtual_device_clears_the_real_device_bindings) {
  rl_texture_handle texture = device->create_texture(16, 16, 1, 8, 0, 0, nullptr);
  rl_device_set_texture_cached(device, 2, texture);
  rl_device_set_texture_cached(device, 9, texture);
  // Committing makes the two bindings real on the device. Without it there would be nothing to
  // unbind in the log below.
  rl_device_commit_state(device);
  ASSERT_TRUE(rl_set_thread_device(&renderer, true));
  rl_device* own = rl_context_device();
  rl_device_set_texture_cached(own, 4, texture);

  gfx->clear_log();
  rl_device_release_texture(own, texture);
  // The release clears the pending slots of both devices, slot 4 on the virtual one and slots 2
  // and 9 on the real one.
  EXPECT_EQ(own->data().pending.textures[4], rl_texture_handle{});
  EXPECT_EQ(device->data().pending.textures[2], rl_texture_handle{});
  EXPECT_EQ(device->data().pending.textures[9], rl_texture_handle{});
  rl_device_commit_state(device);
  // The release is logged at once, while the unbinding waits for the real device's commit, which
  // sends slot 9 before slot 2. The virtual device's slot 4 adds no line.
  EXPECT_EQ(log(), (std::vector<std::string>{"release_texture " + std::to_string(texture.texture), "set_texture 9 0",
                                             "set_texture 2 0"}));
}

// A thread whose private context cannot be made is left without one and draws nothing.
TEST_F(thread_contexts, a_failed_private_context_leaves_the_thread_without_one) {
  // Each case uses up one resource: take keeps creating until it gets null and leaves the objects
  // in held, which the loop must release.
  struct exhaust_case {
    const char* what;
    void (*take)(rl_device* real, std::vector<rl_base_object*>& held);
  };
  const exhaust_case cases[] = {
      {"virtual devices",
       [](rl_device* real, std::vector<rl_base_object*>& held) {
         while (rl_virtual_device* d = rl_virtual_device::create(real)) held.push_back(d);
       }},
  };
  for (const exhaust_case& c : cases) {
    // A failed switch leaves the thread with no context, so each round binds again to start from
    // the main one.
    ASSERT_TRUE(rl_bind_thread_context(&renderer));
    int managers = rl_state_managers_in_use();
    std::vector<rl_base_object*> held;
    c.take(device, held);
    EXPECT_FALSE(rl_set_thread_device(&renderer, true)) << c.what;
    // All four pointers are null: the thread does not fall back to the main objects here.
    EXPECT_EQ(current(), (context_snapshot{nullptr, nullptr, nullptr, nullptr})) << c.what;

    rl_state_word word = 0x7F800005;
    EXPECT_FALSE(rl_state_apply(&word, &renderer, true)) << c.what;
    EXPECT_STREQ(thread_scratch_text(), "This thread has no renderer context: nothing is drawn.");
    // Each of these entry points has to cope with a missing context by returning false.
    EXPECT_FALSE(rl_draw_set_state(&word, true));
    EXPECT_FALSE(rl_draw_set_color(1, 2, 3, 4));
    EXPECT_FALSE(rl_state_commit_transforms());
    EXPECT_FALSE(rl_state_select_rasterizer(&renderer));

    for (rl_base_object* object : held) object->release();
    // The count was taken before the failed switch, so a manager acquired along the way must have
    // been returned.
    EXPECT_EQ(rl_state_managers_in_use(), managers) << c.what << ": nothing leaked";
    EXPECT_EQ(rl_virtual_devices_in_use(), 0);
  }
  // Bound again so that the fixture's teardown starts from the main context.
  ASSERT_TRUE(rl_bind_thread_context(&renderer));
}

// With every state manager held a thread is refused its private device and keeps drawing through
// the main context instead of copying state into a null manager.
TEST_F(thread_contexts, with_every_state_manager_held_the_thread_keeps_the_main_context) {
  ASSERT_TRUE(rl_bind_thread_context(&renderer));
  const context_snapshot main = current();
  std::vector<rl_state_manager*> held;
  while (rl_state_manager* s = rl_state_manager_new()) held.push_back(s);
  // The main manager is one of the ten, so the loop above obtained nine.
  EXPECT_EQ(rl_state_managers_in_use(), RL_STATE_MANAGER_CAPACITY);
  EXPECT_FALSE(rl_set_thread_device(&renderer, true));
  EXPECT_STREQ(thread_scratch_text(),
               "All render state managers are held: this thread keeps drawing through the main context.");
  // Unlike running out of virtual devices, running out of managers leaves the previous context in
  // place.
  EXPECT_EQ(current(), main);
  EXPECT_FALSE(rl_context_is_private());
  rl_state_word word = 0x7F800005;
  EXPECT_TRUE(rl_draw_set_state(&word, true)) << "drawing goes on through the main context";
  for (rl_state_manager* s : held) s->release();
  // The refused switch must not keep a virtual device either.
  EXPECT_EQ(rl_virtual_devices_in_use(), 0);
}

// The pool of ten: last in, first out, slot 9 first; a returned slot comes back next, constructed
// afresh with its tag; the eleventh take is refused.
TEST(state_manager_pool, hands_out_ten_slots_last_in_first_out) {
  // The pool can only be initialised while no manager is held, so a leak in an earlier test would
  // show up here.
  ASSERT_EQ(rl_state_managers_in_use(), 0) << "every earlier test gave its managers back";
  ASSERT_TRUE(rl_state_manager_pool_init());
  std::vector<rl_state_manager*> held;
  while (rl_state_manager* s = rl_state_manager_new()) held.push_back(s);
  ASSERT_EQ(int(held.size()), RL_STATE_MANAGER_CAPACITY) << "the eleventh is null";
  for (size_t i = 0; i < held.size(); ++i) {
    // Slots are handed out downward: the first take gets 9, the tenth gets 0.
    EXPECT_EQ(rl_state_manager_slot(held[i]), 9 - int(i));
    EXPECT_EQ(held[i]->debug_tag, RL_STATE_MANAGER_TAG);
  }
  EXPECT_FALSE(rl_state_manager_pool_init()) << "not while managers are held";
  // The fourth one taken, slot 9 - 3 = 6. Being the last returned, it is the next handed out.
  rl_state_manager* returned = held[3];
  returned->state_word = 0x1234;
  returned->release();
  EXPECT_EQ(rl_state_managers_in_use(), RL_STATE_MANAGER_CAPACITY - 1);
  rl_state_manager* again = rl_state_manager_new();
  EXPECT_EQ(again, returned) << "the same slot";
  EXPECT_EQ(again->debug_tag, RL_STATE_MANAGER_TAG);
  EXPECT_EQ(again->state_word, 0u) << "constructed afresh";
  EXPECT_EQ(rl_state_manager_new(), nullptr);
  // held[3] points to the manager taken again, so this loop releases each of the ten exactly once.
  for (rl_state_manager* s : held) s->release();
  EXPECT_EQ(rl_state_managers_in_use(), 0);
}

// With the main manager held, nine threads hold a private device and a tenth is refused.
TEST_F(thread_contexts, at_most_nine_threads_hold_a_private_device) {
  // Atomic because ten threads count at the same time.
  std::atomic<int> granted{0}, refused{0};
  std::atomic<int> arrived{0};
  std::atomic<bool> go_home{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 10; ++t) {
    threads.emplace_back([&] {
      if (rl_set_thread_device(&renderer, true)) {
        ++granted;
      } else {
        ++refused;
      }
      // Counted after the attempt, and the thread then waits with its device still held. If a
      // thread gave its device back early, the tenth could succeed and the totals would vary.
      ++arrived;
      while (!go_home.load()) std::this_thread::yield();
      // The context belongs to the thread, so each one has to go back to the main objects itself
      // before it ends.
      rl_set_thread_device(&renderer, false);
    });
  }
  while (arrived.load() < 10) std::this_thread::yield();
  EXPECT_EQ(granted.load(), 9);
  EXPECT_EQ(refused.load(), 1);
  go_home = true;
  for (std::thread& t : threads) t.join();
  // Only the main manager is left, which is also why 10 - 1 = 9 threads could be served.
  EXPECT_EQ(rl_state_managers_in_use(), 1);
}

TEST(thread_context_bind, no_device_from_any_creator_is_refused_with_the_start_up_text) {
  rl_renderer renderer;
  // The creator runs but returns null, so the bind must fail and leave the thread without a
  // device.
  renderer.device_creators[0] = [] { return static_cast<rl_device*>(nullptr); };
  EXPECT_FALSE(rl_bind_thread_context(&renderer));
  EXPECT_STREQ(thread_scratch_text(), "Failed to load Direct3D DLLs.");
  EXPECT_EQ(rl_context_device(), nullptr);
  // The renderer is destroyed even though its bind failed, so this call has to accept one that
  // never got a main device.
  rl_renderer_destroy(&renderer);
}

}  // namespace
