// The mesh recompile thread driven through its hold protocol: every wait is on the thread's own
// events, so each test runs the thread to completion without sleeping.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/core/mesh_recompile.h"

namespace {

// A rebuild result that counts the live ones, so leaks and double frees show.
int g_live_results = 0;

struct result {
  int serial;
  explicit result(int s) : serial(s) { ++g_live_results; }
  ~result() { --g_live_results; }
};

void free_result(void* r) { delete static_cast<result*>(r); }

struct fake_object final : mesh_recompile_object {
  int rebuilds = 0;  // on the thread
  int applied = 0;
  int superseded = 0;
  result* installed = nullptr;

  ~fake_object() override { delete installed; }
  void* recompile(mesh_recompile_request*) override { return new result(++rebuilds); }
  void recompile_apply(void* r) override {
    ++applied;
    delete installed;
    installed = static_cast<result*>(r);
  }
  void recompile_superseded() override {
    ++superseded;
    delete installed;
    installed = nullptr;
  }
  mesh_recompile_release_fn result_release() const override { return free_result; }
};

struct recompile : testing::Test {
  void SetUp() override {
    g_live_results = 0;
    ASSERT_TRUE(mesh_recompile_start());
  }
  void TearDown() override {
    mesh_recompile_stop();
    EXPECT_EQ(mesh_recompile_hold_count(), 0);
  }
  // Lets the thread work through its queue, then installs what it finished.
  static void finish() {
    mesh_recompile_hold();
    mesh_recompile_drain();
    mesh_recompile_release();
  }
};

TEST_F(recompile, queuing_twice_before_the_thread_runs_rebuilds_once_and_passes_the_first_on_inactive) {
  fake_object object;
  mesh_recompile_hold();
  ASSERT_TRUE(mesh_recompile_queue(&object, true));
  mesh_recompile_request* first = object.recompile_request;
  ASSERT_TRUE(mesh_recompile_queue(&object, true));
  EXPECT_EQ(first->active.load(), 0);
  EXPECT_NE(object.recompile_request, first);
  mesh_recompile_release();
  finish();
  EXPECT_EQ(object.rebuilds, 1);
  EXPECT_EQ(object.superseded, 1) << "the first request came back without a rebuild";
  EXPECT_EQ(object.applied, 1);
  ASSERT_NE(object.installed, nullptr);
  EXPECT_EQ(object.installed->serial, 1);
  EXPECT_EQ(object.recompile_request, nullptr);
  EXPECT_EQ(mesh_recompile_free_requests(), MESH_RECOMPILE_REQUESTS);
}

TEST_F(recompile, a_hold_returns_once_the_queue_is_empty_and_queuing_while_holding_neither_waits_nor_signals) {
  std::vector<fake_object> objects(40);
  for (fake_object& o : objects) ASSERT_TRUE(mesh_recompile_queue(&o, false));
  mesh_recompile_hold();
  EXPECT_EQ(mesh_recompile_rebuild_count(), 40u) << "the hold returned before the queue was empty";
  // Holding already: a wait for the idle event here would never end, a go would start the thread.
  fake_object late;
  ASSERT_TRUE(mesh_recompile_queue(&late, true));
  EXPECT_EQ(mesh_recompile_hold_count(), 1);
  EXPECT_EQ(mesh_recompile_rebuild_count(), 40u);
  mesh_recompile_drain();
  mesh_recompile_release();
  finish();
  EXPECT_EQ(late.applied, 1);
  for (const fake_object& o : objects) EXPECT_EQ(o.applied, 1);
}

TEST_F(recompile, the_request_past_the_pool_is_dropped_and_the_objects_rebuild_in_flight_is_discarded) {
  fake_object building;
  std::vector<fake_object> others(MESH_RECOMPILE_REQUESTS - 1);
  mesh_recompile_hold();
  ASSERT_TRUE(mesh_recompile_queue(&building, true));
  for (fake_object& o : others) ASSERT_TRUE(mesh_recompile_queue(&o, true));
  EXPECT_EQ(mesh_recompile_free_requests(), 0);
  EXPECT_FALSE(mesh_recompile_queue(&building, true)) << "the 4,097th outstanding request";
  EXPECT_EQ(building.recompile_request, nullptr);
  mesh_recompile_release();
  finish();
  EXPECT_EQ(building.applied, 0) << "a rebuild of the old chunks would not match them any more";
  EXPECT_EQ(building.superseded, 1);
  EXPECT_EQ(building.installed, nullptr);
  EXPECT_EQ(others.back().applied, 1);
  EXPECT_EQ(mesh_recompile_free_requests(), MESH_RECOMPILE_REQUESTS);
}

TEST_F(recompile, a_forgotten_request_is_discarded_without_its_object) {
  auto object = std::make_unique<fake_object>();
  ASSERT_TRUE(mesh_recompile_queue(object.get(), false));
  mesh_recompile_forget(object.get(), false);
  object.reset();  // the drain must not reach it
  finish();
  EXPECT_EQ(g_live_results, 0);
}

TEST_F(recompile, stopping_with_requests_in_flight_releases_their_results) {
  std::vector<fake_object> done(3), waiting(2);
  for (fake_object& o : done) ASSERT_TRUE(mesh_recompile_queue(&o, false));
  mesh_recompile_hold();  // the three are finished and wait in the completed queue
  for (fake_object& o : waiting) ASSERT_TRUE(mesh_recompile_queue(&o, true));
  EXPECT_EQ(g_live_results, 3);
  mesh_recompile_stop();
  EXPECT_FALSE(mesh_recompile_running());
  EXPECT_EQ(g_live_results, 0);
  for (const fake_object& o : done) EXPECT_EQ(o.recompile_request, nullptr);
  for (const fake_object& o : waiting) EXPECT_EQ(o.recompile_request, nullptr);
  ASSERT_TRUE(mesh_recompile_start()) << "the thread starts again after a stop";
}

}  // namespace
