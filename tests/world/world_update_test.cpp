// The world update with fake containers and a driven clock: group streaming in and out, the
// missing-chunk substitutes, zone activation and the unload sequence, matches and saves.
#include "tests/world/stream_fixture.h"
#include "world/level/saved_world.h"
#include "world/spatial_index.h"

namespace {

using namespace stream_test;
using zone_test::level_handle;
using zone_test::zone_bytes;

// The name also gives the position: SetUp turns it into centre_ with zone_center_from_name, and
// the handles built with level_handle(7, 8, ...) carry the same two numbers.
constexpr const char* ZONE_NAME = "terr_07_08";

// Every test starts with the camera at the middle of the zone, so what it adds at centre_ is in
// range. To stream things out, a test moves the camera or stream_position away.
class world_update_test : public stream_world {
 protected:
  void SetUp() override {
    stream_world::SetUp();
    centre_ = zone_center_from_name(ZONE_NAME);
    camera_set_world_position(centre_);
  }

  // The cast is unchecked, so the class name and the cast type must change together.
  streamed* add_streamed(vector3 at, world_zone* in, object_handle parent = OBJECT_HANDLE_NONE) {
    return static_cast<streamed*>(add("test_streamed", at, in, parent));
  }

  vector3 centre_;
};

TEST_F(world_update_test, a_group_waits_for_its_last_container_and_then_streams_in_whole) {
  world_zone* z = zone(ZONE_NAME);
  // Setting the state by hand skips the container request and the zone file, which leaves object
  // streaming as the only thing under test.
  z->state = ZONE_STATE_OBJECTS_CREATED;
  streamed* top = add_streamed(centre_, z);
  // Passing top's handle as the parent puts the children in top's group, so the one container
  // still loading holds back all three objects.
  streamed* near = add_streamed(centre_ + vector3{1, 0, 0}, z, top->handle);
  streamed* loading = add_streamed(centre_ + vector3{2, 0, 0}, z, top->handle);
  stream2_container* chunk = fakes_.add("crate_chunk");
  loading->container = chunk;

  frames(2);
  for (streamed* o : {top, near, loading}) EXPECT_EQ(o->ins, 0);
  EXPECT_EQ(spatial_entry_group_type(top->spatial), SPATIAL_GROUP_ACTIVATE);
  // Three objects wait to stream in, but the count is 1: it covers the one whose container is
  // outstanding, and it drops to 0 once that has loaded.
  EXPECT_EQ(w_->streamed_object_count, 1);
  EXPECT_EQ(chunk->ref_count, 1);  // requested once, not again while it loads

  // The fake container changes state only when the test says so; frames alone do not finish a
  // load.
  chunk->state = STREAM2_LOADED;
  EXPECT_TRUE(world_update(w_, false) == false);  // nothing loads any more
  for (streamed* o : {top, near, loading}) EXPECT_EQ(o->ins, 1);
  EXPECT_EQ(spatial_entry_group_type(top->spatial), SPATIAL_GROUP_ACTIVE);
  EXPECT_EQ(w_->streamed_object_count, 0);
  EXPECT_GE(top->parent_events, 1);  // the subtree pass told the parent
}

TEST_F(world_update_test, groups_leaving_the_fine_radius_stream_out_within_two_milliseconds_unless_refused) {
  world_zone* z = zone(ZONE_NAME);
  z->state = ZONE_STATE_OBJECTS_CREATED;
  streamed* roots[4];
  // The roots have no parent and stand 3 units apart, so they form four separate groups that can
  // be refused or put off one by one.
  for (int i = 0; i < 4; ++i) roots[i] = add_streamed(centre_ + vector3{0, 0, 3.0f * i}, z);
  frames(1);  // the first update sets the activation box; the next frame's flush applies it
  for (streamed* r : roots) ASSERT_EQ(r->ins, 0);
  frames(1);
  for (streamed* r : roots) ASSERT_EQ(r->ins, 1);

  roots[0]->may_stream_out = false;
  // The cost is a static member, so it applies to every streamed object. With the driven clock,
  // the budget runs out at the same object on every run.
  streamed::out_cost_us = 1500;
  // Out of the fine radius, still inside the coarse one: the zone stays.
  camera_set_world_position(centre_ + vector3{700, 0, 0});
  frames(1);
  for (streamed* r : roots) EXPECT_EQ(r->outs, 0);  // the groups change at the next flush
  frames(1);
  EXPECT_EQ(roots[0]->outs, 0);
  EXPECT_EQ(roots[1]->outs, 1);
  EXPECT_EQ(roots[2]->outs, 1);  // started at 1.5 ms: still inside the budget
  EXPECT_EQ(roots[3]->outs, 0);  // 3 ms spent: waits for the next frame
  frames(1);
  EXPECT_EQ(roots[3]->outs, 1);
  // A refusal leaves the group in DEACTIVATE, so the object is asked again on later frames. That
  // is why clearing the refusal below is enough, without another camera move.
  EXPECT_EQ(spatial_entry_group_type(roots[0]->spatial), SPATIAL_GROUP_DEACTIVATE);
  EXPECT_TRUE(roots[0]->is_streamed_in());

  roots[0]->may_stream_out = true;
  frames(1);
  EXPECT_FALSE(roots[0]->is_streamed_in());
  EXPECT_EQ(spatial_entry_group_type(roots[0]->spatial), SPATIAL_GROUP_INACTIVE);
  EXPECT_EQ(z->state, ZONE_STATE_OBJECTS_CREATED);
}

TEST_F(world_update_test, a_full_update_flushes_the_index_after_moving_the_activation_box) {
  world_zone* z = zone(ZONE_NAME);
  z->state = ZONE_STATE_OBJECTS_CREATED;
  streamed* obj = add_streamed(centre_, z);
  // One call with true does what takes two frames elsewhere: it moves the box, flushes the index
  // and streams the object in. It returns false because nothing is left loading.
  EXPECT_FALSE(world_update(w_, true));
  EXPECT_EQ(obj->ins, 1);
  EXPECT_EQ(spatial_entry_group_type(obj->spatial), SPATIAL_GROUP_ACTIVE);
}

TEST_F(world_update_test, an_object_deleted_since_the_last_flush_is_not_collected_with_its_old_group) {
  world_zone* z = zone(ZONE_NAME);
  z->state = ZONE_STATE_OBJECTS_CREATED;
  streamed* top = add_streamed(centre_, z);
  streamed* gone = add_streamed(centre_, z);
  for (streamed* o : {top, gone}) object_refresh_spatial(o, true);  // the two chain into one group
  stream2_container* chunk = fakes_.add("crate_chunk");
  // The unloaded chunk keeps the group in ACTIVATE, so it is still waiting to be collected when
  // one of its members is deleted.
  top->container = chunk;
  frames(2);  // the group waits for the chunk
  ASSERT_EQ(spatial_entry_group_type(top->spatial), SPATIAL_GROUP_ACTIVATE);
  ASSERT_EQ(spatial_entry_group(gone->spatial), spatial_entry_group(top->spatial));

  // The entry outlives its object until the next flush, so its pointer is taken now, while gone
  // can still be read.
  const spatial_entry* old_entry = gone->spatial;
  object_destroy(gone, w_, false);
  world_run_pending(w_, PENDING_DELETE);
  ASSERT_EQ(spatial_entry_state(old_entry), SPATIAL_ENTRY_PENDING_REMOVAL);
  // The freed slot goes to an object outside the fine radius, which cannot stream in.
  const object* slot = gone;
  streamed* far = nullptr;
  // Objects are added until one gets the freed slot, at most 64 tries. The assert after the loop
  // stops the test if none did, since the case would then not be exercised.
  for (int i = 0; i < 64 && far != slot; ++i) far = add_streamed(centre_ + vector3{700, 0, 0}, z);
  ASSERT_EQ(far, slot);
  chunk->state = STREAM2_LOADED;
  world_update(w_, false);  // no flush since the delete: the old entry is still in the group
  EXPECT_EQ(top->ins, 1);
  // If the old entry were still followed, it would lead to the object now in that slot and stream
  // far in from outside the radius.
  EXPECT_EQ(far->ins, 0);
  EXPECT_EQ(spatial_entry_group_type(top->spatial), SPATIAL_GROUP_ACTIVE);
}

// The hook is a plain function with no context argument, so the name it receives reaches the test
// through this global, which is cleared for each case.
std::string g_taken_chunk;
void take_chunk(object*, const char* name) { g_taken_chunk = name; }

TEST_F(world_update_test, a_failed_container_gives_movers_the_substitute_chunk_and_destroys_anything_else) {
  const struct {
    const char* class_name;
    const char* substitute;  // null: the object is destroyed
  } cases[] = {
      {"test_building_mover", MISSING_DESTROYABLE_NAME},
      {"test_general_mover", MISSING_CHUNK_NAME},
      {"test_streamed", nullptr},
  };
  world_hooks_get().mover_take_chunk = take_chunk;
  world_zone* z = zone(ZONE_NAME);
  z->state = ZONE_STATE_OBJECTS_CREATED;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.class_name);
    g_debug_lines.clear();
    g_taken_chunk.clear();
    // Forgetting the earlier fakes means a row can find only its own substitute by name; the last
    // row has none at all.
    fakes_.by_name.clear();
    stream2_container* substitute_container = c.substitute ? fakes_.add(c.substitute) : nullptr;
    object* obj = add(c.class_name, centre_, z);
    // The object may be destroyed below, so it is looked up by handle, which gives null then,
    // instead of through a pointer to a freed slot.
    const object_handle handle = obj->handle;
    stream2_container* chunk = fakes_.add("broken_chunk");
    obj->container = chunk;
    frames(1);
    chunk->state = STREAM2_FAILED;
    frames(3);
    // The failed container gets its reference back in both outcomes, whether the object is
    // destroyed or given a substitute.
    EXPECT_EQ(chunk->ref_count, 0);
    EXPECT_EQ(w_->streamed_object_count, 0);
    if (!c.substitute) {
      EXPECT_EQ(object_from_handle(w_, handle), nullptr);
      EXPECT_EQ(warnings_containing("missing version"), 0);
      // The checks below use the substitute's name and container, both null in this row, so the
      // loop has to go on before them.
      continue;
    }
    ASSERT_EQ(object_from_handle(w_, handle), obj);
    EXPECT_TRUE(obj->is_streamed_in());
    // The substitute takes the place of the object's own container and holds one reference, which
    // deleting the object gives back at the end of the row.
    EXPECT_EQ(obj->container, substitute_container);
    EXPECT_EQ(substitute_container->ref_count, 1);
    EXPECT_EQ(g_taken_chunk, c.substitute);
    EXPECT_EQ(warnings_containing("*** Warning: Chunk (broken_chunk) is getting replaced with the missing version ***"),
              1);
    object_destroy(obj, w_, false);
    world_run_pending(w_, PENDING_DELETE);
    EXPECT_EQ(substitute_container->ref_count, 0);
  }
}

TEST_F(world_update_test, a_zone_loads_in_range_and_unloads_one_step_per_frame_out_of_it) {
  const object_handle zone_object = level_handle(7, 8, 1), node = level_handle(7, 8, 2);
  register_zone_file(ZONE_NAME, zone_bytes({{"obj_zone", zone_object, centre_}, {"navpoint", node, centre_}}));
  world_zone* z = zone(ZONE_NAME);
  stream2_container* container = fakes_.add("terr_07_08_container");
  z->container = container;

  // While the container is loading the zone stays in the requested state, and the second frame
  // does not take a second reference.
  frames(2);
  EXPECT_EQ(z->state, ZONE_STATE_CONTAINER_REQUESTED);
  EXPECT_EQ(container->ref_count, 1);
  container->state = STREAM2_LOADED;
  frames(1);
  ASSERT_EQ(z->state, ZONE_STATE_OBJECTS_CREATED);
  EXPECT_EQ(z->zone_object, object_from_handle(w_, zone_object));
  ASSERT_NE(object_from_handle(w_, node), nullptr);

  // The position is moved directly and the steps are called by hand, so that the state can be
  // checked between one step and the next.
  w_->stream_position = centre_ + vector3{3000, 0, 0};
  world_zones_deactivate(w_);
  EXPECT_EQ(w_->unload_state, WORLD_UNLOAD_QUEUED);
  const int32_t expected[] = {WORLD_UNLOAD_COLLECT, WORLD_UNLOAD_COMPRESS, WORLD_UNLOAD_IDLE};
  for (int32_t state : expected) {
    EXPECT_NE(object_from_handle(w_, node), nullptr);  // nothing goes before the state is compressed
    ASSERT_TRUE(world_unload_step(w_)) << message();
    EXPECT_EQ(w_->unload_state, state);
  }
  // The objects are looked up only after the pending deletes have run. The compressed state stays
  // behind in the zone, which is what state_bytes shows.
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(z->state, ZONE_STATE_NOT_LOADED);
  EXPECT_EQ(z->zone_object, nullptr);
  EXPECT_EQ(object_from_handle(w_, node), nullptr);
  EXPECT_EQ(container->ref_count, 0);
  EXPECT_GT(z->state_bytes, 0);

  // Back in range the zone comes again from its file and its state.
  container->state = STREAM2_LOADED;
  // Only stream_position was moved and the camera is still at centre_, so plain frames bring the
  // zone back: one requests the container, the next creates the objects.
  frames(2);
  EXPECT_EQ(z->state, ZONE_STATE_OBJECTS_CREATED);
  EXPECT_NE(object_from_handle(w_, node), nullptr);
}

TEST_F(world_update_test, a_zone_whose_objects_cannot_be_created_gives_its_container_back_and_tries_again) {
  world_zone* z = zone(ZONE_NAME);  // no zone file is registered for it
  stream2_container* container = fakes_.add("terr_07_08_container", STREAM2_LOADED);
  z->container = container;
  // The container is loaded from the start, so no frame is spent waiting: the first requests it,
  // the second fails for lack of a zone file and releases it, the third asks again.
  frames(1);
  EXPECT_EQ(z->state, ZONE_STATE_CONTAINER_REQUESTED);
  frames(1);
  EXPECT_EQ(z->state, ZONE_STATE_NOT_LOADED);
  EXPECT_EQ(container->ref_count, 0);
  EXPECT_EQ(warnings_containing("its objects were not created"), 1);
  frames(1);
  EXPECT_EQ(z->state, ZONE_STATE_CONTAINER_REQUESTED);
  EXPECT_EQ(container->ref_count, 1);  // one reference, not one per try
}

// A zone asked for again every frame says each of its warnings once, not once a try: a zone with no
// zone file, one whose container fails while it is asked for, and one whose container had failed.
TEST_F(world_update_test, a_zone_that_cannot_load_says_so_once_per_cause) {
  const struct {
    int state_before;  // the container's state when the zone first asks for it
    int state_after;   // its state from the second frame on
    const char* warning;
  } rows[] = {
      {STREAM2_LOADED, STREAM2_LOADED, "its objects were not created: its zone file is not loaded"},
      {STREAM2_LOADING, STREAM2_FAILED, "its container did not load"},
      {STREAM2_FAILED, STREAM2_FAILED, "its container did not load"},
  };
  int row_number = 0;
  world_zone* z = zone(ZONE_NAME);  // no zone file is registered for it
  for (const auto& row : rows) {
    SCOPED_TRACE(row_number);
    // The last two rows expect the same text for the same zone, so the record of what was already
    // said is cleared along with the captured lines.
    say_once_reset();
    g_debug_lines.clear();
    stream2_container* container = fakes_.add("c" + std::to_string(row_number++), row.state_before);
    z->container = container;
    z->state = ZONE_STATE_NOT_LOADED;
    frames(1);
    container->state = static_cast<uint8_t>(row.state_after);
    // This makes 120 frames in all. In the first row a try takes two frames, a request and a
    // failure, so about 60 tries must give a single warning.
    frames(119);
    EXPECT_EQ(warnings_containing(row.warning), 1) << row.warning;
    EXPECT_EQ(g_debug_lines.size(), 1u);
    EXPECT_NE(z->state, ZONE_STATE_OBJECTS_CREATED);
    // The run can end in the middle of a try, with a reference still held. It is dropped by hand
    // because the zone is about to be detached from this container and reused.
    if (z->state == ZONE_STATE_CONTAINER_REQUESTED) container->ref_count = 0;
    z->state = ZONE_STATE_NOT_LOADED;
    z->container = nullptr;
  }
}

TEST_F(world_update_test, in_a_match_every_zone_is_activated_and_none_deactivated) {
  g_multi_match.network_mode = 1;
  world_zone* near = zone(ZONE_NAME);
  near->state = ZONE_STATE_OBJECTS_CREATED;
  world_zone* far_loaded = zone("terr_15_15");
  // This zone is marked as loaded far from the camera, where it would be queued for unloading
  // outside a match.
  far_loaded->state = ZONE_STATE_OBJECTS_CREATED;
  world_zone* far = zone("terr_00_00");
  far->container = fakes_.add("terr_00_00_container");
  frames(2);
  EXPECT_EQ(far->state, ZONE_STATE_CONTAINER_REQUESTED);
  EXPECT_EQ(far_loaded->state, ZONE_STATE_OBJECTS_CREATED);
  EXPECT_EQ(w_->unload_count, 0);
  EXPECT_EQ(w_->unload_state, WORLD_UNLOAD_IDLE);
}

uint8_t g_save_bytes[256];
// The real begin runs first and a file is opened before the failure is reported, so the failure
// path has a started save and an open file to clean up.
bool begin_and_fail(world* w) {
  world_save_begin(w);
  w->save_file = cf_open_memory(g_save_bytes, sizeof g_save_bytes, "wb");
  return false;
}

TEST_F(world_update_test, a_failing_save_closes_its_file_empties_the_list_and_posts_the_event) {
  world_hooks_get().world_save_begin = begin_and_fail;
  world_zone* z = zone(ZONE_NAME);
  z->state = ZONE_STATE_OBJECTS_CREATED;
  level_flags() |= LEVEL_FLAG_SAVE_REQUESTED;
  world_update(w_, false);
  EXPECT_EQ(system_event_take(), SYSTEM_EVENT_WORLD_UNLOAD_FAILED);
  EXPECT_EQ(w_->save_file, nullptr);
  EXPECT_EQ(w_->unload_count, 0);
  EXPECT_EQ(w_->unload_state, WORLD_UNLOAD_IDLE);
  // Both flags are cleared, so the next update does not start the failed save again.
  EXPECT_EQ(level_flags() & (LEVEL_FLAG_SAVE_REQUESTED | LEVEL_FLAG_SAVE_IN_PROGRESS), 0u);
  EXPECT_EQ(z->state, ZONE_STATE_OBJECTS_CREATED);
}

TEST_F(world_update_test, a_save_collects_and_compresses_every_zone_and_keeps_its_objects) {
  const object_handle node = level_handle(7, 8, 2);
  const zone_file* file = register_zone_file(
      ZONE_NAME, zone_bytes({{"obj_zone", level_handle(7, 8, 1), centre_}, {"navpoint", node, centre_}}));
  world_zone* z = zone(ZONE_NAME);
  // Loading from the file gives the zone the state buffer that the compress step needs; the
  // failed-unload test below leaves this out on purpose.
  ASSERT_TRUE(zone_load_objects(w_, z, file, false)) << message();
  z->state = ZONE_STATE_OBJECTS_CREATED;
  ASSERT_TRUE(saved_world_init());
  // The lambda sets the position and returns true through the comma operator.
  saved_world_player_install(
      {[](save_transform* out) { return out->position = zone_center_from_name(ZONE_NAME), true; }, nullptr});
  level_flags() |= LEVEL_FLAG_SAVE_REQUESTED;
  // Each update takes one step. The first handles the request and already ends in COLLECT, and a
  // save has a SAVE_FINISH step that a plain unload does not.
  const int32_t expected[] = {WORLD_UNLOAD_COLLECT, WORLD_UNLOAD_COMPRESS, WORLD_UNLOAD_SAVE_FINISH, WORLD_UNLOAD_IDLE};
  for (int32_t state : expected) {
    world_update(w_, false);
    EXPECT_EQ(w_->unload_state, state);
  }
  EXPECT_EQ(system_event_take(), 0);
  EXPECT_EQ(level_flags() & (LEVEL_FLAG_SAVE_REQUESTED | LEVEL_FLAG_SAVE_IN_PROGRESS), 0u);
  EXPECT_GT(z->state_bytes, 0);
  EXPECT_EQ(z->state, ZONE_STATE_OBJECTS_CREATED);
  EXPECT_NE(object_from_handle(w_, node), nullptr);
  EXPECT_GT(saved_world().slots[0].used, 0);
  // The callbacks are removed again so that they do not stay installed for later tests.
  saved_world_player_install({nullptr, nullptr});
}

TEST_F(world_update_test, a_failed_unload_step_posts_the_event_and_leaves_the_zone_and_its_objects_whole) {
  world_zone* z = zone(ZONE_NAME);
  z->state = ZONE_STATE_OBJECTS_CREATED;  // never loaded from a file: it has no state buffer
  streamed* obj = add_streamed(centre_, z);
  camera_set_world_position(centre_ + vector3{3000, 0, 0});
  frames(2);  // queued, then collected
  EXPECT_EQ(w_->unload_state, WORLD_UNLOAD_COMPRESS);
  EXPECT_EQ(system_event_take(), 0);
  world_update(w_, false);  // the state does not fit a buffer of 0 bytes
  EXPECT_EQ(system_event_take(), SYSTEM_EVENT_WORLD_UNLOAD_FAILED);
  EXPECT_EQ(w_->unload_state, WORLD_UNLOAD_IDLE);
  EXPECT_EQ(w_->unload_count, 0);
  // The failed step must also close its state session, not just reset the unload state and the
  // list.
  EXPECT_FALSE(zone_state_session_open());
  EXPECT_EQ(z->state, ZONE_STATE_OBJECTS_CREATED);
  EXPECT_EQ(object_from_handle(w_, obj->handle), obj);
  EXPECT_FALSE(obj->is_being_destroyed());
}

TEST_F(world_update_test, the_world_stops_while_the_front_end_says_so) {
  video_world_stop = 1;
  world_zone* z = zone(ZONE_NAME);
  z->container = fakes_.add("terr_07_08_container");
  // False alone could also mean that nothing is loading, so the zone's unchanged state is what
  // shows that the update did no work.
  EXPECT_FALSE(world_update(w_, false));
  EXPECT_EQ(z->state, ZONE_STATE_NOT_LOADED);
  // The flag is a global, so it is put back for the tests that follow. The EXPECT checks above do
  // not return early, so this line is reached even when one fails.
  video_world_stop = 0;
}

}  // namespace
