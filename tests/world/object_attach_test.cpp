// Attaching objects, the follow pass and the moved-objects list.
#include "tests/world/world_fixture.h"

namespace {

// Checks how objects hang from a parent, follow it, and queue themselves as moved. Each test
// builds probes in a zone, joins them with object_attach_child, which uses no attach record, or
// with object_attach_to_tag, which takes one, then runs a pass or an update by hand and compares
// positions, links and counts. The moved list is a second path: marking an object queues it, and
// objects_moved_pass serves the queue and empties it.
class object_attach : public world_test {
 protected:
  void SetUp() override {
    world_test::SetUp();
    z_ = zone("terr_07_07");
  }
  // The bit is set by hand because the follow pass keeps a child's offset only while the child is
  // streamed in; without it the child lands on its parent's origin.
  probe_object* streamed_probe(vector3 position) {
    probe_object* p = probe(position, z_);
    p->flags_b |= OBJECT_B_STREAMED_IN;
    return p;
  }
  world_zone* z_ = nullptr;
};

void expect_near(const vector3& actual, const vector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(object_attach, refuses_world_level_children_and_loops) {
  probe_object* a = probe({}, z_);
  probe_object* b = probe({}, z_);
  probe_object* c = probe({}, z_);
  b->flags_b |= OBJECT_B_WORLD_LEVEL;
  // The argument orders differ: object_attach_child takes the child first, object_attach_to_tag
  // the parent first. Both calls here try to hang b from a.
  EXPECT_FALSE(object_attach_child(b, a));
  EXPECT_FALSE(object_attach_to_tag(a, b, -1, -1, true, false));
  EXPECT_EQ(a->first_child, nullptr);
  // A refused attach must not keep a record.
  EXPECT_EQ(attach_records_used(), 0);

  ASSERT_TRUE(object_attach_child(c, a));
  EXPECT_FALSE(object_attach_child(a, c));  // c hangs from a
  EXPECT_FALSE(object_attach_child(a, a));
  EXPECT_EQ(object_child_count(a), 1);
  EXPECT_EQ(object_child_count(c), 0);
}

TEST_F(object_attach, detaching_from_another_parent_changes_nothing) {
  probe_object* parent = probe({}, z_);
  probe_object* other = probe({}, z_);
  probe_object* child = probe({}, z_);
  ASSERT_TRUE(object_attach_to_tag(parent, child, -1, -1, true, false));
  // Naming the wrong parent fails before anything is undone: handle, record and child ring all
  // stay as they were.
  EXPECT_FALSE(object_detach_child(child, other));
  EXPECT_EQ(child->parent_handle, parent->handle);
  EXPECT_NE(child->attach, nullptr);
  EXPECT_EQ(parent->first_child, child);
  // Attaching elsewhere takes the child out of its old ring first.
  ASSERT_TRUE(object_attach_child(child, other));
  EXPECT_EQ(parent->first_child, nullptr);
  EXPECT_EQ(other->first_child, child);
  EXPECT_EQ(child->attach, nullptr);
  // The new link needs no record, so the one taken by the tag attach has been given back.
  EXPECT_EQ(attach_records_used(), 0);
  EXPECT_TRUE(object_detach_from_parent(child));
  EXPECT_EQ(child->parent_handle, OBJECT_HANDLE_NONE);
}

TEST_F(object_attach, a_chain_of_three_follows_its_top_in_one_pass) {
  probe_object* top = streamed_probe({10.0f, 0.0f, 10.0f});
  probe_object* middle = streamed_probe({12.0f, 0.0f, 10.0f});
  probe_object* bottom = streamed_probe({12.0f, 1.0f, 10.0f});
  ASSERT_TRUE(object_attach_to_tag(top, middle, -1, -1, true, false));
  ASSERT_TRUE(object_attach_to_tag(middle, bottom, -1, -1, true, false));

  // A quarter turn in radians. The expected positions are rotated with the same matrix, so they
  // hold whichever way it turns.
  matrix33 turned = matrix33_make_euler(0.0f, 0.0f, 1.5707964f);
  top->set_transform({20.0f, 0.0f, 20.0f}, turned, false);
  // Middle has to be placed before bottom, since bottom's place is worked out from middle's new
  // one.
  object_attach_pass(0.0f);

  vector3 middle_expected = vector3{20.0f, 0.0f, 20.0f} + vector3_rotated({2.0f, 0.0f, 0.0f}, turned);
  expect_near(middle->position, middle_expected);
  expect_near(bottom->position, middle_expected + vector3_rotated({0.0f, 1.0f, 0.0f}, turned));
  expect_near(bottom->orientation.forward, turned.forward);
  EXPECT_TRUE(middle->attach->flags & ATTACH_VISITED);
  EXPECT_TRUE(bottom->attach->flags & ATTACH_VISITED);

  // Not streamed in: children snap to their parent's origin.
  bottom->flags_b &= static_cast<uint8_t>(~OBJECT_B_STREAMED_IN);
  top->set_transform({30.0f, 0.0f, 30.0f}, matrix33(), false);
  object_attach_pass(0.0f);
  // Bottom stood 1 metre from middle; that offset is now dropped.
  expect_near(bottom->position, middle->position);
}

TEST_F(object_attach, a_child_tag_hangs_the_child_by_that_tag) {
  probe_object* parent = streamed_probe({5.0f, 0.0f, 5.0f});
  probe_object* child = streamed_probe({0.0f, 0.0f, 0.0f});
  child->tag_offset = {0.0f, 0.0f, 2.0f};
  ASSERT_TRUE(object_attach_to_tag(parent, child, 0, 0, false, false));
  object_update_attached_children(parent, false, false);
  // The child's tag 0 sits on the parent's tag 0, one metre in front of the parent.
  expect_near(child->position, {5.0f, 0.0f, 4.0f});
  expect_near(vector3_to_world(child->tag_offset, child->position, child->orientation), {5.0f, 0.0f, 6.0f});
}

TEST_F(object_attach, the_chain_update_gives_up_on_chains_longer_than_twenty) {
  // One object more than the limit: the last has 20 ancestors, which makes a chain of 21.
  probe_object* chain[ATTACH_CHAIN_MAX + 1];
  for (int i = 0; i <= ATTACH_CHAIN_MAX; ++i) {
    chain[i] = streamed_probe({static_cast<float>(i), 0.0f, 0.0f});
    if (i) {
      ASSERT_TRUE(object_attach_to_tag(chain[i - 1], chain[i], -1, -1, true, false));
    }
  }
  chain[0]->position = {100.0f, 0.0f, 0.0f};  // moved without the follow pass
  object_update_attach_chain(chain[ATTACH_CHAIN_MAX]);
  // Giving up leaves the old position, x = 20, rather than a half-updated one.
  EXPECT_EQ(chain[ATTACH_CHAIN_MAX]->position.x, static_cast<float>(ATTACH_CHAIN_MAX));
  object_update_attach_chain(chain[ATTACH_CHAIN_MAX - 1]);  // 20 objects: recomputed
  EXPECT_NEAR(chain[ATTACH_CHAIN_MAX - 1]->position.x, 100.0f + ATTACH_CHAIN_MAX - 1, 1e-3f);
  // The ancestors on the way down are updated too, not just the object asked for.
  EXPECT_NEAR(chain[1]->position.x, 101.0f, 1e-4f);
}

TEST_F(object_attach, navigation_points_and_cover_nodes_never_enter_the_moved_list) {
  objects_moved_clear();
  object* cover = create("cover_node", {}, z_);
  object* navpoint = create("navpoint", {}, z_);
  ASSERT_TRUE(cover && navpoint);
  cover->set_transform({1.0f, 0, 0}, matrix33(), false);
  object_mark_moved(navpoint, true);
  object_mark_dirty(navpoint, 0xf);
  EXPECT_EQ(objects_moved_count(), 0);
  // A refused object keeps no request bit, yet its position change is still flagged.
  EXPECT_EQ(navpoint->flags_d & OBJECT_D_REQUEST_MASK, 0);
  EXPECT_TRUE(navpoint->has_flag_c(OBJECT_C_POSITION_CHANGED));

  probe_object* p = probe({}, z_);
  EXPECT_EQ(objects_moved_count(), 1);  // reading its properties marked it moved
  objects_moved_pass();
  EXPECT_EQ(p->renders, 1);
  EXPECT_EQ(p->flags_d & OBJECT_D_REQUEST_MASK, 0);
  EXPECT_EQ(objects_moved_count(), 0);
}

TEST_F(object_attach, a_full_moved_list_keeps_the_request_for_the_next_frame) {
  world_zone* second = zone("terr_08_07");
  objects_moved_clear();
  int made = 0;
  for (const char* name : {"zvk_mover", "general_mover", "object_action_node", "item"}) {
    while (made < MOVED_OBJECTS_MAX) {
      object* obj = create(name, {}, made < 7000 ? z_ : second);
      // When no more objects of one type can be made, the loop goes on with the next type name.
      if (!obj) break;
      ++made;
    }
  }
  ASSERT_EQ(made, MOVED_OBJECTS_MAX);
  ASSERT_EQ(objects_moved_count(), MOVED_OBJECTS_MAX);

  probe_object* late = probe({}, second);
  ASSERT_NE(late, nullptr);
  EXPECT_TRUE(late->has_flag_d(OBJECT_D_MOVED));        // the request bit is set
  EXPECT_EQ(objects_moved_count(), MOVED_OBJECTS_MAX);  // but the object is not queued
  objects_moved_pass();
  EXPECT_EQ(late->renders, 0);
  // The request bit is still set from before, so marking must not take that bit as proof that the
  // object is already queued.
  object_mark_moved(late, false);
  EXPECT_EQ(objects_moved_count(), 1);
  objects_moved_pass();
  EXPECT_EQ(late->renders, 1);
}

TEST_F(object_attach, deleted_objects_leave_the_moved_list) {
  probe_object* p = probe({}, z_);
  ASSERT_EQ(objects_moved_count(), 1);
  object_destroy(p, w_, false);
  // The destroy call leaves the deletion to this step, after which the list must not hold the
  // object.
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(objects_moved_count(), 0);
}

}  // namespace
