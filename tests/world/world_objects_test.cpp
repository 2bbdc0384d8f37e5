// Creation, lists, deferred destruction and the pending passes.
#include "app/match_state.h"
#include "tests/world/world_fixture.h"
#include "world/object_classes.h"
#include "world/object_names.h"
#include "world/object_stream.h"

namespace {

using world_objects = world_test;

// Every listed object sits where its stored indices say.
void expect_lists_consistent(const world* w) {
  // The type and subtype lists hold positions in the objects array, not pointers. When a removal
  // moves an object to another slot, its list entries have to follow, which is what this walk
  // checks.
  for (int i = 0; i < w->object_count; ++i) {
    const object* obj = w->objects[i];
    ASSERT_EQ(obj->array_index, i);
    ASSERT_LT(obj->type, WORLD_TYPE_LISTS);
    EXPECT_EQ(w->type_lists[obj->type].items[obj->type_index], i);
    if (obj->subtype < WORLD_SUBTYPE_LISTS) {
      EXPECT_EQ(w->subtype_lists[obj->subtype].items[obj->subtype_index], i);
    }
  }
}

TEST_F(world_objects, destroy_is_deferred_to_the_pending_pass_and_calls_on_destroy_once) {
  world_zone* z = zone("terr_07_07");
  probe_object* p = probe({}, z);
  ASSERT_NE(p, nullptr) << message();
  const object_handle handle = p->handle;
  EXPECT_TRUE(object_destroy(p, w_, false));
  // The second call succeeds too, but finds the object already on its way out and does not run
  // on_destroy again.
  EXPECT_TRUE(object_destroy(p, w_, false));
  EXPECT_EQ(p->destroyed, 1);
  EXPECT_EQ(object_from_handle(w_, handle), p);  // still findable until the pass
  world_run_pending(w_, PENDING_SPATIAL_REFRESH);
  EXPECT_EQ(object_from_handle(w_, handle), p);
  // Here the probe goes back to its pool, and its handle and serial are freed. p is no longer
  // valid, so the checks below use the copied handle.
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(object_from_handle(w_, handle), nullptr);
  EXPECT_EQ(probe_pool().pool().used_count(), 0);
  EXPECT_EQ(w_->handle_count, 0);
  EXPECT_EQ(w_->pending_count, 0);
  EXPECT_FALSE(zone_serial_used(z, handle_serial(handle)));
  EXPECT_FALSE(object_destroy_by_handle(handle, w_, false));
}

TEST_F(world_objects, an_object_is_not_found_until_its_properties_are_read) {
  world_zone* z = zone("terr_07_07");
  object* obj = object_init_new(w_, class_id("test_probe"), z, OBJECT_HANDLE_NONE);
  ASSERT_NE(obj, nullptr);
  // Between object_init_new and object_add_to_world the object has a handle but is hidden from the
  // plain lookup; object_from_handle_any reaches it even then.
  EXPECT_EQ(object_from_handle(w_, obj->handle), nullptr);
  EXPECT_EQ(object_from_handle_any(w_, obj->handle), obj);
  prop_block block;
  ASSERT_TRUE(object_add_to_world(w_, obj, &block));
  // The probe looked itself up inside serialize_prop_block, so the object becomes visible just
  // before its properties are read, not after.
  EXPECT_TRUE(static_cast<probe_object*>(obj)->found_while_reading);
  EXPECT_EQ(object_from_handle(w_, obj->handle), obj);
  EXPECT_EQ(obj->properties_read, 0xff);
}

TEST_F(world_objects, a_failed_creation_undoes_everything) {
  world_zone* z = zone("terr_07_07");
  // Static, because the probe is made inside object_create and the test has no object to set it
  // on; SetUp clears it for the next test.
  probe_object::refuse_properties = true;
  prop_block block;
  float xyz[3] = {0, 0, 0};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string("doomed", &block, pk_display_name);
  // The probe refuses only after the base class has read the block, so the name is already stored
  // and has to be undone along with the handle, the serial and the pool slot.
  EXPECT_EQ(object_create(w_, class_id("test_probe"), &block, z, OBJECT_HANDLE_NONE), nullptr);
  EXPECT_EQ(probe_pool().pool().used_count(), 0);
  EXPECT_EQ(w_->handle_count, 0);
  EXPECT_EQ(w_->object_count, 0);
  EXPECT_FALSE(zone_serial_used(z, 0));
  EXPECT_EQ(object_names_used(), 0);    // the name read before the refusal is given back
  EXPECT_EQ(objects_moved_count(), 0);  // and the returned object is not left in the list

  EXPECT_EQ(object_create(w_, 0x12345678u, &block, z, OBJECT_HANDLE_NONE), nullptr);
  EXPECT_NE(message().find("no object class"), std::string::npos) << message();
  // No zone is passed here, so it is looked up from the position, and x = 9000 is beyond the
  // grid's edge at 4088.
  EXPECT_EQ(create("ladder", {9000.0f, 0, 0}), nullptr);  // no zone there
  EXPECT_NE(message().find("no zone"), std::string::npos) << message();
}

TEST_F(world_objects, lists_stay_consistent_when_objects_leave) {
  world_zone* z = zone("terr_07_07");
  object* made[12];
  const char* classes[] = {"ladder", "weapon", "item", "projectile"};
  for (int i = 0; i < 12; ++i) {
    made[i] = create(classes[i % 4], {}, z);
    ASSERT_NE(made[i], nullptr);
  }
  EXPECT_EQ(w_->type_lists[1].count, 9);
  EXPECT_EQ(w_->subtype_lists[7].count, 3);
  // Takes one object of each class (i % 4 gives 1, 0, 2, 3), the last one made among them. Three
  // of the four classes share type list 1, so it goes from 9 to 6, and subtype list 7 from 3 to 2.
  for (int i : {1, 4, 6, 11}) object_destroy(made[i], w_, false);
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(w_->object_count, 8);
  EXPECT_EQ(w_->type_lists[1].count, 6);
  EXPECT_EQ(w_->subtype_lists[7].count, 2);
  expect_lists_consistent(w_);
}

TEST_F(world_objects, pending_kinds_keep_an_object_listed_until_its_last_bit_is_done) {
  world_zone* z = zone("terr_07_07");
  probe_object* a = probe({}, z);
  probe_object* b = probe({}, z);
  object_queue_pending(a, PENDING_SPATIAL_REFRESH | PENDING_STREAM_SUBTREE, w_);
  object_queue_pending(b, PENDING_SPATIAL_REFRESH, w_);
  object_queue_pending(a, PENDING_SPATIAL_REFRESH, w_);  // already set: nothing moves
  EXPECT_EQ(w_->pending_head, a);
  EXPECT_EQ(w_->pending_count, 2);
  world_run_pending(w_, PENDING_SPATIAL_REFRESH);
  EXPECT_EQ(w_->pending_count, 1);  // b is done; a still waits for kind 2
  EXPECT_EQ(w_->pending_head, a);
  // a still waits for its stream pass, which never runs. The delete pass takes it off the list all
  // the same, so no entry is left pointing at a released object.
  object_destroy(a, w_, false);
  object_destroy(b, w_, false);
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(w_->pending_count, 0);
  EXPECT_EQ(w_->pending_head, nullptr);
  EXPECT_EQ(probe_pool().pool().used_count(), 0);
}

TEST_F(world_objects, destroying_a_parent_tells_its_children_and_takes_its_dependents) {
  world_zone* z = zone("terr_07_07");
  probe_object* parent = probe({}, z);
  probe_object* child = probe({}, z);
  probe_object* dependent = probe({}, z);
  probe_object* replicated = probe({}, z);
  ASSERT_TRUE(object_attach_child(child, parent));
  ASSERT_TRUE(object_attach_child(replicated, parent));
  ASSERT_TRUE(object_tie_add(parent, dependent, OBJECT_TIE_DEPENDENT));
  replicated->replication = REPLICATION_REPLICATED;  // owned by another machine
  g_multi_match = {1, 0};                            // a client of a networked match
  object_destroy(parent, w_, false);
  // Reset right after the call, ahead of the checks, because the match state is global and would
  // change how later destroys behave.
  g_multi_match = {};
  // Being a child brings a message at most, being a dependent brings destruction. Of the four
  // probes the pass therefore releases parent and dependent, and the two children remain.
  EXPECT_EQ(child->parent_events[PARENT_EVENT_DESTROYED], 1);
  EXPECT_EQ(replicated->parent_events[PARENT_EVENT_DESTROYED], 0);
  EXPECT_EQ(dependent->destroyed, 1);
  EXPECT_EQ(child->destroyed, 0);
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(probe_pool().pool().used_count(), 2);
  EXPECT_EQ(object_from_handle(w_, child->handle), child);
  EXPECT_EQ(child->parent_handle, OBJECT_HANDLE_NONE);
  EXPECT_EQ(child->next_sibling, nullptr);
}

TEST_F(world_objects, the_base_class_writes_its_placement_and_name_and_reads_them_back) {
  world_zone* z = zone("terr_07_07");
  object* ladder =
      create("object_safehouse", {1.0f, 2.0f, 3.0f}, z, "a ladder whose name is longer than forty-six characters");
  ASSERT_NE(ladder, nullptr);
  EXPECT_STREQ(object_get_name(ladder), "a ladder whose name is longer than forty-six c");
  EXPECT_EQ(strlen(object_get_name(ladder)), 46u);

  prop_block written;
  // An unturned object writes just_pos alone; once it is turned, as below, it writes op in its
  // place, which carries the orientation too.
  ASSERT_TRUE(ladder->serialize_prop_block(&written, false));
  EXPECT_NE(prop_block_find(&written, pk_just_pos.hash), nullptr);
  EXPECT_EQ(prop_block_find(&written, pk_op.hash), nullptr);

  matrix33 turned = matrix33_make_euler(0.0f, 0.0f, 0.5f);
  ladder->set_transform({4.0f, 5.0f, 6.0f}, turned, false);
  prop_block turned_block;
  ASSERT_TRUE(ladder->serialize_prop_block(&turned_block, false));
  EXPECT_EQ(prop_block_find(&turned_block, pk_just_pos.hash), nullptr);
  vector3 position;
  matrix33 orientation;
  ASSERT_TRUE(prop_block_get_transform(pk_op, &turned_block, &position, &orientation));
  EXPECT_EQ(position.x, 4.0f);
  EXPECT_EQ(orientation.forward.x, turned.forward.x);

  // With both, "just_pos" wins and the orientation is the identity.
  float xyz[3] = {7.0f, 8.0f, 9.0f};
  // The block now holds op with z = 6 and just_pos with z = 9. The copy ends up at 9 and unturned,
  // so nothing of op is used.
  prop_block_set_value(&turned_block, pk_just_pos.hash, xyz, sizeof xyz);
  object* copy = object_create(w_, class_id("object_safehouse"), &turned_block, z, OBJECT_HANDLE_NONE);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->position.z, 9.0f);
  EXPECT_EQ(copy->orientation.forward.z, 1.0f);
  EXPECT_STREQ(object_get_name(copy), object_get_name(ladder));
  // The box follows the object when it moves.
  EXPECT_EQ(ladder->world_box.min.x, 3.5f);
  EXPECT_EQ(ladder->world_box.max.y, 5.5f);
}

}  // namespace

namespace {

TEST_F(world_objects, removed_objects_go_now_or_when_they_stream_out) {
  world_zone* z = zone("terr_07_07");
  w_->stream_position = {4000.0f, 0.0f, 4000.0f};  // out of range: nothing streams in by itself
  probe_object* resting = probe({}, z);
  probe_object* streamed = probe({}, z);
  ASSERT_FALSE(resting->is_streamed_in());
  object_stream_in(streamed, w_);
  ASSERT_TRUE(streamed->is_streamed_in());
  // An object that is not streamed in is destroyed on the spot; a streamed-in one is only marked
  // and goes when it streams out.
  object_remove(resting);
  object_remove(streamed);
  EXPECT_EQ(resting->destroyed, 1);
  EXPECT_EQ(streamed->destroyed, 0);
  EXPECT_TRUE(streamed->has_flag_a(OBJECT_A_NOT_IN_ZONE_STATE | OBJECT_A_REMOVE_ON_STREAM_OUT));
  // Streaming out calls on_destroy, but both probes stay in the pool until the delete pass.
  streamed->stream_in_out(false);
  EXPECT_EQ(streamed->destroyed, 1);
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(probe_pool().pool().used_count(), 0);
}

TEST_F(world_objects, the_world_level_flag_passes_down_and_stays_while_a_child_has_it) {
  world_zone* z = zone("terr_07_07");
  probe_object* top = probe({}, z);
  probe_object* child = probe({}, z);
  ASSERT_TRUE(object_attach_child(child, top));
  // Has no effect: a child can take the flag only when its parent has it. Hence top comes first
  // when the flag is set, and child first when it is cleared.
  object_set_world_level(child, true);  // its parent is not world-level
  EXPECT_FALSE(child->has_flag_b(OBJECT_B_WORLD_LEVEL));
  object_set_world_level(top, true);
  object_set_world_level(child, true);
  EXPECT_TRUE(child->has_flag_b(OBJECT_B_WORLD_LEVEL));
  object_set_world_level(top, false);  // a child still carries it
  EXPECT_TRUE(top->has_flag_b(OBJECT_B_WORLD_LEVEL));
  object_set_world_level(child, false);
  object_set_world_level(top, false);
  EXPECT_FALSE(top->has_flag_b(OBJECT_B_WORLD_LEVEL));
}

}  // namespace
