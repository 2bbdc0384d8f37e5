/*
 * Checks the tree over a shape's pieces at three levels. Queries are compared with a plain loop
 * over the owned pieces, first on the building's own hierarchy and then on a packed copy; building
 * and packing are checked for what they keep and how they fail; and a physics world casts rays at
 * the shape while a listener detaches a piece in the middle of a step. A tree is built in the
 * thread's scratch pool, packed into a second pool, and then read through the view stored in the
 * shape, so that second pool has to outlive the view's use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/geometry.h"
#include "base/mempool.h"
#include "base/random.h"
#include "base/thread.h"
#include "destruction/destroyable_tree.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "tests/destruction/destroyable_fixture.h"

namespace {

// Queries report pieces in whatever order they meet them, so a sorted copy is compared and the
// query's own array stays as it was.
std::vector<uint32_t> sorted(const kit_array<uint32_t>& a) {
  std::vector<uint32_t> v(a.data(), a.data() + a.count());
  std::sort(v.begin(), v.end());
  return v;
}

// Packs the shape's tree over its owned pieces into a block of the test's own.
struct packed_tree {
  // The pool is constructed over this array and the shape's view points into it, so the object
  // must stay at one address while either is in use. At 64 KB it is kept on the heap by the tests.
  alignas(16) uint8_t bytes[1 << 16];
  static_mempool_base pool{bytes, sizeof bytes, "test tree", 4};
  // Builds from the base hierarchy, not from the shape's current view, so it can be called
  // whatever s->tree holds. The view is replaced only after both steps succeed; on failure the
  // shape keeps its old tree. Blocks for several shapes may share the pool, as long as they fit.
  bool use(zvk_destroyable_shape* s) {
    piece_tree_built built;
    const piece_tree base{s->base->nodes, s->base->items, s->base->node_count, s->base->item_count};
    if (!piece_tree_build(s, base, &built)) return false;
    destroyable_node* block = piece_tree_pack(&built, &pool);
    if (!block) return false;
    s->tree = piece_tree_view(block);
    return true;
  }
};

// Linear map of a unit float onto the range: 0.25 with lo -1 and hi 7 gives -1 + 8 * 0.25 = 1.
float frand(mt_random_generator& r, float lo, float hi) { return lo + (hi - lo) * r.unit_float(); }

TEST_F(destroyable_test, tree_queries_find_exactly_the_owned_pieces_a_brute_force_finds) {
  const destroyable_base* b = load_grid("random", 6, 5, 4);
  ASSERT_NE(b, nullptr) << thread_scratch_text();
  zvk_destroyable_shape* mine = destroyable_shape_create(b, 1);
  zvk_destroyable_shape* theirs = destroyable_shape_create(b, 1);
  ASSERT_TRUE(mine && theirs);
  mt_random_generator r(1234);
  // Both shapes draw on the same base, and about 60 percent of its 120 pieces go to the first.
  // Neighbours thus often differ in owner, and a query that ignored ownership would report too
  // many.
  for (uint32_t i = 0; i < b->piece_count; ++i)
    destroyable_shape_set_piece(r.unit_float() < 0.6f ? mine : theirs, i, true);
  auto packed = std::make_unique<packed_tree>();
  for (int pass = 0; pass < 2; ++pass) {
    // First the building's own hierarchy, then the packed tree over the owned pieces.
    if (pass == 1) {
      ASSERT_TRUE(packed->use(mine)) << thread_scratch_text();
    }
    for (int n = 0; n < 200; ++n) {
      // Points run one unit past the 6 by 5 by 4 grid on each side, so some queries miss partly or
      // wholly.
      const vector3 a{frand(r, -1, 7), frand(r, -1, 6), frand(r, -1, 5)};
      const vector3 c{frand(r, -1, 7), frand(r, -1, 6), frand(r, -1, 5)};
      const float radius = frand(r, 0.05f, 2.0f);
      matrix33 turn;
      // The fixed y of 1 keeps the axis from having zero length before it is normalized.
      matrix33_from_axis_angle(turn, vector3_normalized({frand(r, -1, 1), 1.0f, frand(r, -1, 1)}), frand(r, 0, 3));
      const vector3 half{frand(r, 0.1f, 1.5f), frand(r, 0.1f, 1.5f), frand(r, 0.1f, 1.5f)};
      // The two random points become opposite corners once ordered per axis: x values 5 and 2 give
      // lo.x 2 and hi.x 5.
      const vector3 lo{std::min(a.x, c.x), std::min(a.y, c.y), std::min(a.z, c.z)};
      const vector3 hi{std::max(a.x, c.x), std::max(a.y, c.y), std::max(a.z, c.z)};
      std::vector<uint32_t> seg, ball, box, aligned;
      // The expected lists are not sorted afterwards, so the comparisons rely on owned() giving
      // ascending indices. Each test is made against the piece's box, not its exact shape.
      for (uint32_t p : owned(mine)) {
        const destroyable_piece& piece = b->pieces[p];
        vector3 at;
        if (segment_intersects_box(a, c, piece.box_min, piece.box_max, at)) seg.push_back(p);
        if (bbox_intersects_sphere(piece.box_min, piece.box_max, a, radius)) ball.push_back(p);
        if (obb_box_overlap(obb{c, turn, half}, bbox{piece.box_min, piece.box_max})) box.push_back(p);
        if (bbox_overlap(bbox{lo, hi}, bbox{piece.box_min, piece.box_max})) aligned.push_back(p);
      }
      kit_array<uint32_t> q1, q2, q3;
      ASSERT_TRUE(piece_tree_query_segment(mine, a, c, &q1));
      ASSERT_TRUE(piece_tree_query_sphere(mine, a, radius, &q2));
      ASSERT_TRUE(piece_tree_query_obb(mine, c, turn, half, &q3));
      EXPECT_EQ(sorted(q1), seg) << "segment " << n;
      EXPECT_EQ(sorted(q2), ball) << "sphere " << n;
      EXPECT_EQ(sorted(q3), box) << "box " << n;
      kit_array<uint32_t> q4;
      ASSERT_TRUE(destroyable_shape_keys_in_aabb(mine, lo, hi, &q4));
      EXPECT_EQ(sorted(q4), aligned) << "aligned box " << n;
      // Into a caller's buffer: at most its capacity.
      uint32_t buffer[4];
      // The return value is the number written: seven matches give 4 here, two give 2.
      EXPECT_EQ(destroyable_shape_keys_in_aabb(mine, lo, hi, buffer, 4), std::min<int>(4, int(aligned.size())));
    }
  }
  destroyable_shape_release(theirs);
  destroyable_shape_release(mine);
}

TEST_F(destroyable_test, a_tree_keeps_only_what_the_shape_owns_inside_its_box) {
  const destroyable_base* b = load_grid("branches", 8, 1, 1);
  ASSERT_NE(b, nullptr);
  zvk_destroyable_shape* left = destroyable_shape_create(b, 2);
  zvk_destroyable_shape* right = destroyable_shape_create(b, 2);
  ASSERT_TRUE(left && right);
  // Pieces lie in a row along x, one unit each: the left shape takes 0 to 3, covering x 0 to 4,
  // and the right takes 4 to 7.
  for (uint32_t i = 0; i < 8; ++i) destroyable_shape_set_piece(i < 4 ? left : right, i, true);
  auto packed = std::make_unique<packed_tree>();
  ASSERT_TRUE(packed->use(left));
  // The right half's branch is gone: the tree holds the four left pieces and fewer nodes.
  EXPECT_LT(left->tree.node_count, b->node_count);
  EXPECT_EQ(left->tree.item_count, 4u);
  for (uint32_t i = 0; i < left->tree.item_count; ++i) EXPECT_LT(left->tree.items[i], 4);
  vector3 min, max;
  bbox16_to_min_max(left->tree.nodes[0].box, min, max);
  // The root box has to shrink to the pieces that were kept; with the whole row it would reach x
  // 8.
  EXPECT_FLOAT_EQ(max.x, 4.0f);
  // A shape whose box holds none of its pieces: an empty root, and every query finds nothing.
  right->box_min = {-10, -10, -10};
  right->box_max = {-5, -5, -5};
  ASSERT_TRUE(packed->use(right));
  EXPECT_EQ(right->tree.nodes[0].count, -1);
  kit_array<uint32_t> hits;
  // These volumes all reach the right half's pieces at x 4 to 8, so an empty result comes from the
  // tree and not from a miss. A true return means that the query ran, not that it found something.
  EXPECT_TRUE(piece_tree_query_sphere(right, {4, 0, 0}, 100.0f, &hits));
  EXPECT_TRUE(piece_tree_query_segment(right, {-1, 0.5f, 0.5f}, {9, 0.5f, 0.5f}, &hits));
  EXPECT_TRUE(piece_tree_query_obb(right, {4, 0, 0}, matrix33(), {10, 10, 10}, &hits));
  EXPECT_EQ(hits.count(), 0);
  destroyable_shape_release(right);
  destroyable_shape_release(left);
}

TEST_F(destroyable_test, packing_without_room_gives_null_and_releases_the_scratch) {
  const destroyable_base* b = load_grid("room", 10, 2, 1);
  ASSERT_NE(b, nullptr);
  zvk_destroyable_shape* s = destroyable_shape_create(b, 3);
  ASSERT_NE(s, nullptr);
  attach_all(s);
  // Taken just before the build, so any later difference belongs to the built tree.
  const size_t mark = thread_scratch_pool()->get_mark();
  piece_tree_built built;
  const piece_tree base{b->nodes, b->items, b->node_count, b->item_count};
  ASSERT_TRUE(piece_tree_build(s, base, &built));
  // The packed size is 20 bytes a node and 4 an item. With 20 items that is 80 bytes before the
  // first node is counted, so the 64-byte pool below can't hold it.
  EXPECT_EQ(built.size, 20u * piece_tree_node_count(built.root) + 4u * piece_tree_item_count(built.root));
  EXPECT_EQ(piece_tree_item_count(built.root), 20u);
  EXPECT_GT(thread_scratch_pool()->get_mark(), mark);
  alignas(16) uint8_t small[64];
  static_mempool_base pool(small, sizeof small, "small", 4);
  EXPECT_EQ(piece_tree_pack(&built, &pool), nullptr);
  // Packing gives the scratch back even when it fails, so the built tree must not be read after
  // the call.
  EXPECT_EQ(thread_scratch_pool()->get_mark(), mark);
  destroyable_shape_release(s);
}

// Detaches a piece inside the step, after collision detection, and has the shape refresh.
class detach_in_step : public kit_world_listener {
 public:
  zvk_destroyable_shape* shape = nullptr;
  uint32_t piece = 0;
  bool done = false;
  // Runs from within the world's step. The flag limits the edit to the first call, since the
  // listener stays registered for a second step. The piece must be detached before the update,
  // which is what carries the change to the physics shape.
  void post_collide(kit_world*, float) override {
    if (done) return;
    destroyable_shape_set_piece(shape, piece, false);
    destroyable_shape_update(shape);
    done = true;
  }
};

TEST_F(destroyable_test, kit_rays_name_pieces_and_pass_where_a_detached_piece_was) {
  const destroyable_base* b = load_grid("kit", 4, 3, 1);
  ASSERT_NE(b, nullptr);
  zvk_destroyable_shape* s = destroyable_shape_create(b, 4);
  ASSERT_NE(s, nullptr);
  attach_all(s);
  // The physics shape has to be synced before the body is made from s->kit.
  ASSERT_TRUE(destroyable_shape_sync_kit(s, 0xffffffffu)) << thread_scratch_text();
  kit_world* world = kit_world_create(kit_world_info{});
  ASSERT_NE(world, nullptr) << kit_last_error();
  kit_body_info info;
  info.shape = s->kit;
  info.motion_type = KIT_MOTION_FIXED;
  const kit_object_id body = kit_body_create(info);
  ASSERT_NE(body, KIT_NO_OBJECT) << kit_last_error();
  ASSERT_TRUE(kit_world_add_body(world, body, false));
  // Something resting on the building keeps pairs alive through the edit.
  kit_body_info ball;
  ball.shape = kit_shape_create_sphere(0.4f);
  // The wall's top is at y 3, so a ball of radius 0.4 centred at 3.41 starts 0.01 above it.
  ball.position = {1.5f, 3.41f, 0.5f};
  const kit_object_id dropped = kit_body_create(ball);
  kit_shape_remove_reference(ball.shape);
  ASSERT_TRUE(kit_world_add_body(world, dropped, true));
  test_mover mover(1);
  mover.body = body;
  destroyable_shape_set_owner_mover(s, &mover);

  // The piece with index 5 sits at (1.5, 1.5, 0.5): a ray along z through it.
  kit_ray_input ray;
  // Index 5 is column 1, row 1 of a wall four wide: 1 + 4 * 1. The ray stays within that cell, x 1
  // to 2 and y 1 to 2.
  ray.from = {1.3f, 1.6f, -3.0f};
  ray.to = {1.3f, 1.6f, 3.0f};
  kit_closest_ray_collector closest;
  ASSERT_TRUE(kit_world_ray_cast(world, ray, &closest));
  ASSERT_TRUE(closest.has_hit());
  EXPECT_EQ(closest.hit.root, body);
  EXPECT_EQ(kit_key_path_innermost(closest.hit.path), 5u);
  kit_closest_ray_collector alone;
  // Casting at the piece's shape by itself gives the reference fraction; the body and the tree
  // around it must not change it.
  ASSERT_TRUE(kit_shape_ray_cast(b->piece_shapes[5].child, ray, &alone));
  EXPECT_FLOAT_EQ(closest.hit.fraction, alone.hit.fraction);
  // The tree's own casts agree, the collector form with the normal turned into the world.
  kit_ray_hit tree_hit;
  ASSERT_TRUE(piece_tree_cast_ray(s, ray, 0, &tree_hit));
  EXPECT_EQ(tree_hit.path.keys[0], 5u);
  EXPECT_FLOAT_EQ(tree_hit.fraction, alone.hit.fraction);
  kit_all_ray_collector all;
  matrix33 half_turn;
  // Half a turn about y negates z, so the collected normal must be the opposite of the single
  // cast's. The ray itself isn't turned: it still meets piece 5.
  matrix33_rotation_y(half_turn, 3.14159265f);
  ASSERT_TRUE(piece_tree_cast_ray_collect(s, ray, half_turn, 0, &all));
  ASSERT_EQ(all.hits.count(), 1);  // a one-deep wall
  all.sort();
  EXPECT_EQ(all.hits[0].path.keys[0], 5u);
  EXPECT_NEAR(all.hits[0].normal.z, -tree_hit.normal.z, 1e-5f);
  // The ray filter: glass-like skips leave concrete alone.
  piece_tree_set_ray_filter(PIECE_RAY_SKIP_SHATTER);
  kit_ray_hit filtered;
  EXPECT_TRUE(piece_tree_cast_ray(s, ray, 0, &filtered));
  // The filter stays set between casts, so it is put back before the world is queried again.
  piece_tree_set_ray_filter(0);

  detach_in_step listener;
  listener.shape = s;
  listener.piece = 5;
  ASSERT_TRUE(kit_world_add_listener(world, &listener));
  ASSERT_TRUE(kit_world_step(world, 1.0f / 30.0f)) << kit_last_error();
  ASSERT_TRUE(listener.done);
  EXPECT_FALSE(s->flags & SHAPE_BODY_STALE);
  // The second step runs with the piece already gone, after pairs were found for the old shape in
  // the first.
  ASSERT_TRUE(kit_world_step(world, 1.0f / 30.0f));
  // Without the reset the collector would still hold the hit from before the edit.
  closest.reset();
  ASSERT_TRUE(kit_world_ray_cast(world, ray, &closest));
  EXPECT_FALSE(closest.has_hit() && closest.hit.root == body) << kit_key_path_innermost(closest.hit.path);
  kit_array<uint32_t> keys;
  // A radius of 0.2 around the cell's centre spans 1.3 to 1.7, clear of the neighbours, so only
  // piece 5 could be reported.
  ASSERT_TRUE(kit_shape_keys_in_sphere(s->kit, {1.5f, 1.5f, 0.5f}, 0.2f, &keys));
  EXPECT_EQ(keys.count(), 0);
  // The listener lives on this stack frame, so it is unregistered before the world goes; the
  // bodies and then the shape they use are let go after that.
  ASSERT_TRUE(kit_world_remove_listener(world, &listener));
  ASSERT_TRUE(kit_world_destroy(world));
  kit_object_remove_reference(body);
  kit_object_remove_reference(dropped);
  destroyable_shape_release(s);
}

}  // namespace
