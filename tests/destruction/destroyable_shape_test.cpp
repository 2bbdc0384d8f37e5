#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "destruction/destroyable_shape.h"
#include "tests/destruction/destroyable_fixture.h"

namespace {

TEST_F(destroyable_test, shapes_of_one_key_share_a_buffer_that_the_last_teardown_frees) {
  const destroyable_base* b = load_grid("keys", 3, 2, 1);
  ASSERT_NE(b, nullptr) << thread_scratch_text();
  zvk_destroyable_shape* first = destroyable_shape_create(b, 77);
  zvk_destroyable_shape* second = destroyable_shape_create(b, 77);
  zvk_destroyable_shape* other = destroyable_shape_create(b, 78);
  ASSERT_TRUE(first && second && other) << thread_scratch_text();
  EXPECT_EQ(first->state, second->state);
  EXPECT_NE(first->state, other->state);
  EXPECT_EQ(destroyable_shape_find(77), first);
  // A piece moved between the two shapes is seen by both without a copy.
  destroyable_shape_set_piece(first, 2, true);
  EXPECT_TRUE(destroyable_shape_owns(first, 2));
  destroyable_shape_set_piece(second, 2, true);
  EXPECT_FALSE(destroyable_shape_owns(second, 2));
  destroyable_shape_set_piece(first, 2, false);
  destroyable_shape_set_piece(second, 2, true);
  EXPECT_TRUE(destroyable_shape_owns(second, 2));
  // The first leaves the ring; the buffer stays with the second (ASan checks the use below).
  destroyable_shape_release(first);
  EXPECT_EQ(destroyable_shape_find(77), second);
  EXPECT_TRUE(destroyable_shape_owns(second, 2));
  destroyable_shape_release(second);
  EXPECT_EQ(destroyable_shape_find(77), nullptr);
  // A new shape of the key starts from the image again.
  zvk_destroyable_shape* again = destroyable_shape_create(b, 77);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(destroyable_shape_owns(again, 2));
  EXPECT_EQ(again->state->pieces[2].flags & PIECE_STATE_OWNER_SHAPE, 0u);
  destroyable_shape_release(again);
  destroyable_shape_release(other);
}

// A piece left in a shape's ring while another shape of the key owns it (a fault elsewhere) must
// not hold the teardown: the walk ends, and the other shape keeps its piece.
TEST_F(destroyable_test, teardown_ends_when_a_piece_in_the_ring_is_owned_elsewhere) {
  const destroyable_base* b = load_grid("stray", 3, 2, 1);
  ASSERT_NE(b, nullptr) << thread_scratch_text();
  zvk_destroyable_shape* first = destroyable_shape_create(b, 91);
  zvk_destroyable_shape* second = destroyable_shape_create(b, 91);
  ASSERT_TRUE(first && second) << thread_scratch_text();
  for (uint32_t piece = 0; piece < 4; ++piece) destroyable_shape_set_piece(first, piece, true);
  destroyable_shape_queue_piece(first, 1);
  // The piece at index 1 changes hands without leaving the first shape's ring.
  first->state->pieces[1].owner_shape = second;
  destroyable_shape_release(first);
  EXPECT_TRUE(destroyable_shape_owns(second, 1));
  EXPECT_EQ(destroyable_shape_find(91), second);
  for (uint32_t piece : {0u, 2u, 3u}) EXPECT_FALSE(destroyable_shape_owns(second, piece)) << piece;
  EXPECT_EQ(second->state->pieces[1].next, PIECE_NONE);
  destroyable_shape_release(second);
}

// The ring's members from its head along next links, each checked against its previous link;
// empty when a link names no piece, does not link back, or the walk runs past the piece count.
std::vector<uint16_t> ring_of(const zvk_destroyable_shape* s, uint16_t head, bool work = false) {
  std::vector<uint16_t> out;
  const uint32_t count = s->base->piece_count;
  uint16_t at = head;
  while (at != PIECE_NONE) {
    if (at >= count || out.size() > count) return {};
    const destroyable_piece_state& p = s->state->pieces[at];
    const uint16_t next = work ? p.work_next : p.next;
    if (next >= count || (work ? s->state->pieces[next].work_previous : s->state->pieces[next].previous) != at)
      return {};
    out.push_back(at);
    if (next == head) break;
    at = next;
  }
  return out;
}

// A ring link that is empty or names no piece (a fault elsewhere) is never followed past the piece
// array: unlinking next to it relinks the ring from what the shape owns or has queued.
TEST_F(destroyable_test, unlinking_beside_a_broken_ring_link_stays_inside_the_piece_array) {
  const destroyable_base* b = load_grid("broken_ring", 3, 2, 1);
  ASSERT_NE(b, nullptr) << thread_scratch_text();
  ASSERT_EQ(b->piece_count, 6u);
  const struct {
    const char* fault;
    bool previous;  // which link of the piece with index 3 is damaged
    uint16_t value;
  } cases[] = {{"empty previous", true, PIECE_NONE},
               {"previous past the array", true, 200},
               {"previous that does not link back", true, 5},
               {"empty next", false, PIECE_NONE},
               {"next past the array", false, 4000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    zvk_destroyable_shape* s = destroyable_shape_create(b, 61);
    ASSERT_NE(s, nullptr);
    attach_all(s);
    for (uint32_t piece : {1u, 3u, 4u}) destroyable_shape_queue_piece(s, piece);
    destroyable_piece_state& damaged = s->state->pieces[3];
    (c.previous ? damaged.previous : damaged.next) = c.value;
    (c.previous ? damaged.work_previous : damaged.work_next) = c.value == PIECE_NONE ? 1 : c.value;
    destroyable_shape_set_piece(s, 3, false);  // leaves the work ring and the piece ring
    EXPECT_FALSE(destroyable_shape_owns(s, 3));
    EXPECT_EQ(s->owned_count, 5u);
    std::vector<uint16_t> ring = ring_of(s, s->piece_head);
    std::sort(ring.begin(), ring.end());
    EXPECT_EQ(ring, (std::vector<uint16_t>{0, 1, 2, 4, 5}));
    std::vector<uint16_t> work = ring_of(s, s->work_head, true);
    std::sort(work.begin(), work.end());
    EXPECT_EQ(work, (std::vector<uint16_t>{1, 4}));
    EXPECT_EQ(damaged.next, PIECE_NONE);
    EXPECT_EQ(damaged.previous, PIECE_NONE);
    // A walk over the ring sees every piece once, and stops at a link that names no piece.
    int seen = 0;
    destroyable_shape_for_each_piece(s, [&](uint16_t) { ++seen; });
    EXPECT_EQ(seen, 5);
    // A work ring whose head names no piece is relinked from the queued pieces when the head is
    // taken off, so a loop that empties the ring from its head ends.
    s->work_head = 9000;
    destroyable_shape_unqueue_piece(s, s->work_head);
    work = ring_of(s, s->work_head, true);
    std::sort(work.begin(), work.end());
    EXPECT_EQ(work, (std::vector<uint16_t>{1, 4}));
    s->state->pieces[s->piece_head].next = 900;
    seen = 0;
    destroyable_shape_for_each_piece(s, [&](uint16_t) { ++seen; });
    EXPECT_EQ(seen, 1);
    destroyable_shape_release(s);  // the teardown ends too (ASan checks every read above)
  }
}

// The pending-removal ring gives its pieces up one by one, and a head that names no piece ends it.
TEST_F(destroyable_test, the_pending_removal_ring_is_taken_piece_by_piece_and_a_broken_head_ends_it) {
  const destroyable_base* b = load_grid("removal_ring", 3, 1, 1);
  ASSERT_NE(b, nullptr) << thread_scratch_text();
  zvk_destroyable_shape* s = destroyable_shape_create(b, 62);
  ASSERT_NE(s, nullptr);
  for (uint32_t piece = 0; piece < 3; ++piece) destroyable_shape_remove_piece(s, piece, false);
  std::vector<uint16_t> taken;
  for (uint16_t piece; (piece = destroyable_shape_removal_take(s)) != PIECE_NONE && taken.size() < 8;)
    taken.push_back(piece);
  EXPECT_EQ(taken, (std::vector<uint16_t>{0, 1, 2}));
  destroyable_shape_remove_piece(s, 1, false);
  s->removal_head = 7000;
  EXPECT_EQ(destroyable_shape_removal_take(s), PIECE_NONE);
  EXPECT_EQ(s->removal_head, PIECE_NONE);
  destroyable_shape_release(s);
}

// Saved pieces bring their links back: the family's first shape breaks every link and makes
// its own whole; a later shape of the key makes its own whole and breaks only its crossing links.
TEST_F(destroyable_test, restored_shapes_make_their_own_links_whole_and_break_the_crossing_ones) {
  const destroyable_base* b = load_grid("restore_links", 3, 2, 1);
  ASSERT_NE(b, nullptr) << thread_scratch_text();
  zvk_destroyable_shape* root = destroyable_shape_create(b, 63);
  zvk_destroyable_shape* part = destroyable_shape_create(b, 63);
  ASSERT_TRUE(root && part);
  auto whole = [&](uint32_t link) { return root->state->links[link] >= 0; };
  auto owner = [&](int16_t piece) -> int { return piece <= 2 ? 0 : piece <= 4 ? 1 : 2; };
  for (uint32_t piece = 0; piece <= 2; ++piece) destroyable_shape_set_piece(root, piece, true);
  destroyable_shape_restore_links(root);
  for (uint32_t link = 0; link < b->link_count; ++link) {
    const destroyable_link& l = b->links[link];
    EXPECT_EQ(whole(link), owner(l.piece_a) == 0 && owner(l.piece_b) == 0) << link;
  }
  // The piece with index 5 belongs to neither: a link between two pieces of nobody keeps its state.
  for (uint32_t piece = 3; piece <= 4; ++piece) destroyable_shape_set_piece(part, piece, true);
  for (uint32_t link = 0; link < b->link_count; ++link) destroyable_shape_restore_link(link, root);
  destroyable_shape_restore_links(part);
  for (uint32_t link = 0; link < b->link_count; ++link) {
    const int a = owner(b->links[link].piece_a), c = owner(b->links[link].piece_b);
    EXPECT_EQ(whole(link), a == c || (a != 1 && c != 1)) << link;
  }
  EXPECT_TRUE(destroyable_shape_family_holds_pieces(part));
  destroyable_shape_release(root);
  EXPECT_FALSE(destroyable_shape_family_holds_pieces(part));
  destroyable_shape_release(part);
}

TEST_F(destroyable_test, a_full_key_table_refuses_new_keys_but_serves_known_ones) {
  const destroyable_base* b = load_grid("full", 2, 1, 1);
  ASSERT_NE(b, nullptr);
  std::vector<zvk_destroyable_shape*> shapes;
  for (uint32_t k = 0; k < DESTROYABLE_KEY_TABLE_SIZE; ++k) {
    zvk_destroyable_shape* s = destroyable_shape_create(b, 1000 + k);
    ASSERT_NE(s, nullptr) << k << ": " << thread_scratch_text();
    shapes.push_back(s);
  }
  EXPECT_EQ(destroyable_shape_create(b, 5), nullptr);
  EXPECT_NE(std::string(thread_scratch_text()).find("key table is full"), std::string::npos);
  zvk_destroyable_shape* known = destroyable_shape_create(b, 1000);
  ASSERT_NE(known, nullptr);
  EXPECT_EQ(known->state, shapes[0]->state);
  destroyable_shape_release(known);
  for (zvk_destroyable_shape* s : shapes) destroyable_shape_release(s);
}

TEST_F(destroyable_test, attaching_a_piece_carried_by_an_object_does_nothing) {
  const destroyable_base* b = load_grid("carried", 3, 1, 1);
  ASSERT_NE(b, nullptr);
  static test_mover general;
  general.handle = 0x01ff0005u;
  destroyable_shape_hooks_get().object_from_handle = [](object_handle h) -> object* {
    return h == general.handle ? &general : nullptr;
  };
  zvk_destroyable_shape* s = destroyable_shape_create(b, 1);
  ASSERT_NE(s, nullptr);
  destroyable_shape_assign_owner(&general, 1, s);
  EXPECT_EQ(destroyable_shape_piece_owner(1, s), &general);
  attach_all(s);
  EXPECT_EQ(owned(s), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(s->owned_count, 2u);
  destroyable_shape_assign_owner(nullptr, 1, s);
  destroyable_shape_set_piece(s, 1, true);
  EXPECT_TRUE(destroyable_shape_owns(s, 1));
  destroyable_shape_release(s);
}

TEST_F(destroyable_test, detaching_keeps_masses_centre_and_group_counts_exact) {
  const destroyable_base* b = load_grid("masses", 3, 3, 2, true);
  ASSERT_NE(b, nullptr);
  const std::vector<std::vector<uint32_t>> detach_sets = {
      {}, {0}, {17}, {0, 1, 2, 3, 4, 5}, {1, 4, 7, 10, 13, 16}, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}};
  for (const auto& gone : detach_sets) {
    zvk_destroyable_shape* s = destroyable_shape_create(b, 9);
    ASSERT_NE(s, nullptr);
    attach_all(s);
    for (uint32_t p : gone) destroyable_shape_set_piece(s, p, false);
    destroyable_shape_set_piece(s, gone.empty() ? 0 : gone[0], false);  // twice: nothing more
    if (!gone.empty()) destroyable_shape_set_piece(s, gone[0], false);
    std::vector<uint32_t> kept = owned(s);
    const bool detached_first = !gone.empty();
    (void)detached_first;
    double total = 0, structural = 0;
    vector3 sum{};
    std::vector<int> present(b->group_count, 0);
    for (uint32_t p : kept) {
      total += b->pieces[p].mass;
      if (!(b->pieces[p].flags & (PIECE_NON_STRUCTURAL | PIECE_INDESTRUCTIBLE))) structural += b->pieces[p].mass;
      sum += b->pieces[p].center_of_mass * b->pieces[p].mass;
      ++present[b->pieces[p].group];
    }
    SCOPED_TRACE(testing::Message() << gone.size() << " detached");
    EXPECT_EQ(s->owned_count, kept.size());
    EXPECT_NEAR(s->total_mass, total, 0.01);
    EXPECT_NEAR(s->structural_mass, structural, 0.01);
    destroyable_shape_update(s);
    if (total > 0) {
      EXPECT_NEAR(s->center_of_mass.x, sum.x / total, 1e-3);
      EXPECT_NEAR(s->center_of_mass.y, sum.y / total, 1e-3);
      EXPECT_NEAR(s->center_of_mass.z, sum.z / total, 1e-3);
    }
    for (uint32_t g = 0; g < b->group_count; ++g) {
      EXPECT_EQ(s->state->groups[g].present, present[g]) << "group " << g;
    }
    for (uint32_t p : gone) {
      const uint16_t g = b->pieces[p].group;
      EXPECT_EQ(s->state->groups[g].flags & (GROUP_STATE_DETACHED | GROUP_STATE_OWNER_STALE),
                GROUP_STATE_DETACHED | GROUP_STATE_OWNER_STALE);
    }
    destroyable_shape_release(s);
  }
}

TEST_F(destroyable_test, links_break_and_restore_in_the_intact_front_of_both_lists) {
  const destroyable_base* b = load_grid("links", 3, 1, 1);  // 0-1, 1-2
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->link_count, 2u);
  zvk_destroyable_shape* s = destroyable_shape_create(b, 3);
  ASSERT_NE(s, nullptr);
  attach_all(s);
  const destroyable_piece_state& middle = s->state->pieces[1];
  EXPECT_EQ(middle.intact_links, 2);
  const uint32_t link = s->state->link_lists[middle.link_list];
  destroyable_shape_break_link(link, s);
  EXPECT_EQ(s->state->links[link], -1);
  EXPECT_EQ(middle.intact_links, 1);
  EXPECT_NE(s->state->link_lists[middle.link_list], link);
  EXPECT_EQ(s->state->link_lists[middle.link_list + 1], link);
  s->state->links[link] = -5;  // already further gone: kept
  destroyable_shape_break_link(link, s);
  EXPECT_EQ(s->state->links[link], -5);
  destroyable_shape_restore_link(link, s);
  EXPECT_EQ(s->state->links[link], b->links[link].strength);
  EXPECT_EQ(middle.intact_links, 2);
  destroyable_shape_restore_link(link, s);
  EXPECT_EQ(middle.intact_links, 2);
  // Isolating the middle piece breaks both links and queues it first, its neighbours after.
  destroyable_shape_isolate_piece(s, 1);
  EXPECT_EQ(middle.intact_links, 0);
  EXPECT_EQ(s->state->pieces[0].intact_links, 0);
  EXPECT_TRUE(middle.flags & PIECE_STATE_ISOLATED);
  EXPECT_EQ(s->work_head, 1);
  EXPECT_EQ(middle.flags & (PIECE_STATE_QUEUED | PIECE_STATE_QUEUED_WORK),
            PIECE_STATE_QUEUED | PIECE_STATE_QUEUED_WORK);
  EXPECT_EQ(s->state->pieces[middle.work_next].work_next, middle.work_previous);
  destroyable_shape_unqueue_piece(s, 1);
  EXPECT_FALSE(s->state->pieces[1].flags & PIECE_STATE_QUEUED);
  EXPECT_NE(s->work_head, 1);
  destroyable_shape_release(s);
}

TEST_F(destroyable_test, loosening_and_removing_set_the_flags_rings_and_hit_points) {
  const destroyable_base* b = load_grid("remove", 4, 1, 1);
  ASSERT_NE(b, nullptr);
  static int refreshes, loosened;
  refreshes = loosened = 0;
  destroyable_shape_hooks_get().mover_refresh_pieces = [](object*) { ++refreshes; };
  destroyable_shape_hooks_get().mover_mark_dirty = [](object*, uint8_t bits) { EXPECT_EQ(bits, 8); };
  destroyable_shape_hooks_get().piece_loosened = [](object*, uint32_t) { ++loosened; };
  test_mover mover(1);
  zvk_destroyable_shape* s = destroyable_shape_create(b, 4);
  ASSERT_NE(s, nullptr);
  destroyable_shape_set_owner_mover(s, &mover);
  attach_all(s);
  const float structural = s->structural_mass;
  destroyable_shape_loosen_piece(&mover, 0, s);
  EXPECT_EQ(loosened, 1);
  EXPECT_TRUE(s->state->pieces[0].flags & PIECE_STATE_LOOSENED);
  EXPECT_TRUE(s->flags & SHAPE_CHANGED);
  EXPECT_NEAR(s->structural_mass, structural - b->pieces[0].mass, 0.01);
  // 1 m x 1 m x 256, times concrete's 4000 x 256, >> 16.
  EXPECT_EQ(s->state->pieces[0].hit_points, 4000);
  // Without debris: a piece in no ring joins the pending-removal ring.
  destroyable_shape_set_piece(s, 1, false);
  destroyable_shape_remove_piece(s, 1, false);
  EXPECT_EQ(s->state->pieces[1].flags & (PIECE_STATE_PENDING_REMOVAL | PIECE_STATE_NO_DEBRIS),
            PIECE_STATE_PENDING_REMOVAL | PIECE_STATE_NO_DEBRIS);
  EXPECT_EQ(s->removal_head, 1);
  EXPECT_EQ(refreshes, 1);
  // With debris: flagged for removal on the shape.
  destroyable_shape_remove_piece(s, 2, true);
  EXPECT_EQ(s->state->pieces[2].flags & (PIECE_STATE_REMOVE | PIECE_STATE_DEBRIS),
            PIECE_STATE_REMOVE | PIECE_STATE_DEBRIS);
  EXPECT_TRUE(s->flags & SHAPE_REMOVAL_PENDING);
  destroyable_shape_release(s);
  EXPECT_EQ(refreshes, 1);
}

// Pieces built, pieces left, first request: compacted?
TEST_F(destroyable_test, compaction_follows_the_built_left_and_first_request_rules) {
  struct row {
    int pieces;
    int remaining;
    bool first;
    bool compacted;
  } rows[] = {
      {12, 6, false, true},    {11, 5, false, true},   {10, 4, false, false},
      {12, 7, false, false},   {300, 49, false, true},  // 251 left
      {300, 200, true, true},                           // first: 66 % remain
      {300, 226, true, false},                          // first: 75.3 % remain, 74 left
      {200, 151, true, false}, {200, 150, true, true},  // 75 % is not more than 75 %
  };
  int key = 100;
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.pieces << " built, " << r.remaining << " left, first " << r.first);
    const std::string name = "compact" + std::to_string(key);
    const destroyable_base* b = load_grid(name.c_str(), r.pieces, 1, 1);
    ASSERT_NE(b, nullptr) << thread_scratch_text();
    zvk_destroyable_shape* s = destroyable_shape_create(b, static_cast<uint32_t>(key++));
    ASSERT_NE(s, nullptr);
    attach_all(s);
    for (int i = r.remaining; i < r.pieces; ++i) destroyable_shape_set_piece(s, static_cast<uint32_t>(i), false);
    if (r.first) s->flags |= SHAPE_FIRST_COMPACTION;
    destroyable_shape_compact_tree(s);
    EXPECT_EQ(s->compacted != nullptr, r.compacted);
    EXPECT_EQ(s->built_count, static_cast<uint32_t>(r.compacted ? r.remaining : r.pieces));
    if (r.compacted) {
      // The tree names exactly the owned pieces; the box shrank to them.
      kit_array<uint32_t> hits;
      EXPECT_TRUE(piece_tree_query_sphere(s, {0, 0, 0}, 1e4f, &hits));
      EXPECT_EQ(hits.count(), r.remaining);
      EXPECT_NEAR(s->box_max.x, static_cast<float>(r.remaining), 0.07f);
    }
    destroyable_shape_release(s);
  }
}

TEST_F(destroyable_test, owners_groups_transform_and_inertia) {
  const destroyable_base* b = load_grid("groups", 2, 2, 1, true);
  ASSERT_NE(b, nullptr);
  static test_mover zvk(1);
  zvk.position = {10, 0, 0};
  matrix33_rotation_y(zvk.orientation, 1.5707963f);
  zvk_destroyable_shape* s = destroyable_shape_create(b, 5);
  ASSERT_NE(s, nullptr);
  destroyable_shape_set_owner_mover(s, &zvk);
  attach_all(s);
  EXPECT_EQ(destroyable_group_by_name(s, "LAYER1"), 1);
  EXPECT_EQ(destroyable_group_by_name(s, "roof"), -1);
  EXPECT_EQ(destroyable_group_owner(s, 0), &zvk);
  uint32_t pieces[8];
  EXPECT_EQ(destroyable_group_owned_pieces(s, 1, pieces, 0, 8), 2);
  EXPECT_EQ(pieces[0], 2u);
  destroyable_shape_set_piece(s, 2, false);
  EXPECT_EQ(destroyable_group_owner(s, 1), nullptr);  // mixed
  EXPECT_TRUE(destroyable_group_is_sound(s, 1));
  s->state->pieces[3].flags |= PIECE_STATE_UNSOUND_B;
  EXPECT_TRUE(destroyable_group_is_sound(s, 1));  // cached
  s->state->groups[1].flags |= GROUP_STATE_SOUND_STALE;
  EXPECT_FALSE(destroyable_group_is_sound(s, 1));
  vector3 at;
  matrix33 turn;
  destroyable_shape_piece_transform(1, s, &at, &turn);
  EXPECT_NEAR(at.x, 10.5f, 1e-4f);  // piece (1.5, 0.5, 0.5) turned a quarter about y
  EXPECT_NEAR(at.z, -1.5f, 1e-4f);
  destroyable_shape_set_piece(s, 2, true);
  destroyable_shape_update(s);
  vector3 lo, hi;
  destroyable_shape_aabb(s, zvk.position, zvk.orientation, 0.1f, &lo, &hi);
  EXPECT_NEAR(lo.x, 10.0f - 0.1f, 1e-4f);  // z 0..1 turned onto x 10..11
  EXPECT_NEAR(hi.z, 0.1f, 1e-4f);          // x 0..2 turned onto z -2..0
  EXPECT_NEAR(lo.z, -2.1f, 1e-4f);
  const matrix33 inertia = destroyable_shape_box_inertia(s);
  const vector3 h = (s->box_max - s->box_min) * 0.5f;
  EXPECT_NEAR(inertia.right.x, s->total_mass / 3 * (h.y * h.y + h.z * h.z), 1e-2);
  EXPECT_NEAR(inertia.forward.z, s->total_mass / 3 * (h.x * h.x + h.y * h.y), 1e-2);
  EXPECT_EQ(inertia.right.y, 0.0f);
  destroyable_shape_release(s);
}

TEST(dynamic_link_side, the_lower_handle_or_a_free_side_decides) {
  struct row {
    object_handle a, b;
    uint16_t piece_a, piece_b;
    object_handle mover;
    bool dependent;
  } rows[] = {
      {5, 9, 1, 2, 9, true},           {5, 9, 1, 2, 5, false}, {5, 9, 1, PIECE_NONE, 5, true},
      {5, 9, PIECE_NONE, 2, 5, false}, {5, 9, 1, 2, 7, false},
  };
  for (const row& r : rows) {
    dynamic_link l;
    l.movers[0] = r.a;
    l.movers[1] = r.b;
    l.pieces[0] = r.piece_a;
    l.pieces[1] = r.piece_b;
    EXPECT_EQ(dynamic_link_is_dependent(&l, r.mover), r.dependent) << r.mover;
  }
  EXPECT_FALSE(dynamic_link_is_dependent(nullptr, 5));
}

TEST(destroyable_contact_area, overlap_facing_and_apart) {
  struct row {
    bbox a, b;
    float area;
  } rows[] = {
      // Overlapping: the largest face of the overlap (1 x 0.5 x 2).
      {{{0, 0, 0}, {2, 2, 2}}, {{1, 1.5f, 0}, {3, 3, 2}}, 2.0f},
      // Aligned and facing 1 cm apart along x: their common 2 x 2 face.
      {{{0, 0, 0}, {1, 2, 2}}, {{1.01f, 0, 0}, {2, 2, 2}}, 4.0f},
      // Two flat sheets side by side: seen along the line between them each is an edge.
      {{{0, 0, 0}, {1, 1, 0}}, {{5, 0, 0}, {6, 1, 0}}, 0.0f},
      // A rod end on to a box: its outline is a point.
      {{{0, 0.5f, 0.5f}, {1, 0.5f, 0.5f}}, {{3, 0, 0}, {4, 1, 1}}, 0.0f},
  };
  for (const row& r : rows) EXPECT_NEAR(destroyable_piece_contact_area(r.a, r.b), r.area, 0.05f);
}

}  // namespace
