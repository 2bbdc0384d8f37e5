// A tower on the ground in a kit scene collapses through the stress pass once its ground floor
// is taken away. The request handlers and the fracture pass are stand-ins here: sub-pieces are
// detached, broken links break, and the pieces no longer joined to an anchored piece count as
// the part that breaks away.
#include <gtest/gtest.h>

#include <vector>

#include "tests/destruction/building_scene.h"

namespace {

zvk_mover* g_tower = nullptr;

void detach_pieces(destruction_request& r) {
  object* o = object_from_handle(r.target);
  if (o != g_tower) return;
  for (int e = 0; e < r.entry_count; ++e) destroyable_shape_set_piece(g_tower->shape, r.entries.pieces[e], false);
  building_damage_update(g_tower);
  stress_register(g_tower, false, true);
}

void break_links(destruction_request& r) {
  if (object_from_handle(r.target) != g_tower || (r.flags & REQUEST_PIECE_ENTRIES)) return;
  for (int e = 0; e < r.entry_count; ++e)
    destroyable_shape_break_link(static_cast<uint32_t>(r.entries.links[e]), g_tower->shape);
}

// The owned pieces joined through intact links to an anchored piece.
std::vector<uint8_t> supported(const zvk_mover* m) {
  const destroyable_state* s = m->shape->state;
  std::vector<uint8_t> seen(m->shape->base->piece_count, 0);
  std::vector<uint32_t> open;
  for (uint32_t p = 0; p < seen.size(); ++p)
    if (destroyable_shape_owns(m->shape, p) && (s->pieces[p].flags & PIECE_ANCHORED)) {
      seen[p] = 1;
      open.push_back(p);
    }
  while (!open.empty()) {
    const uint32_t p = open.back();
    open.pop_back();
    const uint16_t* list = s->link_lists + s->pieces[p].link_list;
    for (uint8_t k = 0; k < s->pieces[p].intact_links; ++k) {
      const destroyable_link& l = m->shape->base->links[list[k]];
      const uint32_t other =
          static_cast<uint16_t>(l.piece_a) == p ? static_cast<uint16_t>(l.piece_b) : static_cast<uint16_t>(l.piece_a);
      if (seen[other] || !destroyable_shape_owns(m->shape, other)) continue;
      seen[other] = 1;
      open.push_back(other);
    }
  }
  return seen;
}

class collapse_test : public building_scene {
 protected:
  void TearDown() override {
    destruction_queue_hooks_install(nullptr);
    destruction_handler_set(DESTRUCTION_SUB_PIECES, nullptr);
    destruction_handler_set(DESTRUCTION_LINK_BROKEN, nullptr);
    g_tower = nullptr;
    building_scene::TearDown();
    EXPECT_EQ(building_runtime_count(), 0);
    EXPECT_EQ(destruction_queue_count(), 0);
  }
};

TEST_F(collapse_test, a_tower_without_its_ground_floor_breaks_apart_under_its_own_weight) {
  ground();
  stress_hooks_get().random_range = [](int32_t min, int32_t) { return min; };
  constexpr int SIDE = 3, HEIGHT = 8;
  ASSERT_NE(load_grid("tower", SIDE, HEIGHT, SIDE), nullptr);
  g_tower = building("tower", {0, -0.01f, 0}, 990);
  ASSERT_NE(g_tower, nullptr);
  ASSERT_TRUE(building_collect_anchors(g_tower));
  int anchored = 0;
  for (uint32_t p = 0; p < g_tower->shape->base->piece_count; ++p)
    anchored += (g_tower->shape->state->pieces[p].flags & PIECE_ANCHORED) ? 1 : 0;
  EXPECT_EQ(anchored, SIDE * SIDE) << "the ground floor rests on the world";

  destruction_queue_hooks queue_hooks;
  queue_hooks.piece_count = [](object* o) {
    return o == g_tower ? static_cast<int>(g_tower->shape->base->piece_count) : -1;
  };
  destruction_queue_hooks_install(&queue_hooks);
  destruction_handler_set(DESTRUCTION_SUB_PIECES, detach_pieces);
  destruction_handler_set(DESTRUCTION_LINK_BROKEN, break_links);
  // The ground floor goes but for one corner: the piece with index 0 carries everything.
  std::vector<int32_t> floor;
  for (int32_t p = 1; p < SIDE * SIDE; ++p) floor.push_back(p);
  ASSERT_TRUE(destruction_queue_add_sub_pieces(g_tower->handle, floor.data(), static_cast<int>(floor.size()), false))
      << thread_scratch_text();
  destruction_queue_process();
  EXPECT_EQ(g_tower->shape->owned_count, static_cast<uint32_t>(SIDE * SIDE * HEIGHT - (SIDE * SIDE - 1)));
  EXPECT_TRUE(stress_is_registered(g_tower));

  int frames = 0;
  int standing = 0;
  for (; frames < 2000; ++frames) {
    destruction_manager_update();
    destruction_queue_process();
    const std::vector<uint8_t> held = supported(g_tower);
    standing = 0;
    for (uint8_t h : held) standing += h;
    if (standing < SIDE * SIDE) break;
  }
  EXPECT_LT(frames, 2000) << "collapsed within a bounded number of frames";
  EXPECT_LT(standing, 4) << "the upper part broke away from the remaining corner";
  EXPECT_GT(g_tower->damage_percent, 0.1f);
}

}  // namespace
