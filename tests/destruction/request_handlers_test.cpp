/*
 * Drives the destruction request handlers directly and checks what they leave behind in a
 * building's shape state, the impulse pool and the request queue. A typical test loads a chunk,
 * makes a building from it, fills in one request and calls the matching handler. The asserts then
 * read piece flags, hit points and link strengths from the shape's state, and compare them with
 * earlier values or with the unchanging data in its base. Pushes are collected in a pool that is
 * separate from the buildings, so tests that cause pushes empty it when they finish.
 */
#include "destruction/request_handlers.h"

#include <gtest/gtest.h>

#include "tests/destruction/destruction_fixture.h"

namespace {

class request_handlers_test : public destruction_test {
 protected:
  // Sets just the kind and the target. Which other fields count depends on the kind, so each test
  // adds its own, such as scale for an explosion, entries for link breaks and hits, or
  // amount.radius for a repair.
  static destruction_request request(int kind, object_handle target) {
    destruction_request r;
    r.kind = kind;
    r.target = target;
    return r;
  }
  // A broken link reads as negative, so tests use the sign to tell broken from weakened.
  static int32_t strength(const zvk_mover* b, uint32_t link) { return b->shape->state->links[link]; }
  // The piece's link_list is an offset into the shared link_lists array, whose entries index
  // links; the number of entries comes from the base piece. The result is a copy, so it can be
  // held as the "before" value while the handlers change the state.
  static std::vector<int32_t> strengths_of(const zvk_mover* b, uint32_t piece) {
    std::vector<int32_t> out;
    const destroyable_piece_state& p = b->shape->state->pieces[piece];
    for (int k = 0; k < b->shape->base->pieces[piece].link_count; ++k)
      out.push_back(b->shape->state->links[b->shape->state->link_lists[p.link_list + k]]);
    return out;
  }
};

TEST_F(request_handlers_test, an_outer_radius_above_5_5_marks_a_big_blast) {
  ASSERT_NE(load_grid("bldg", 3, 3, 1), nullptr);
  // The limit is strict: info 0 has an outer radius of 6.0 and sets the flag, info 1 sits exactly
  // on 5.5 and doesn't. Each pass uses its own building, so a flag from the first can't show up in
  // the second.
  explosions = {{2.0f, 6.0f, 100, 0.0f, 0, false}, {2.0f, 5.5f, 100, 0.0f, 0, false}};
  for (int info : {0, 1}) {
    zvk_mover* b = building("bldg", 600 + info);
    destruction_request r = request(DESTRUCTION_EXPLOSION, b->handle);
    r.info = info;
    r.scale = 1.0f;
    r.position = {1.5f, 1.5f, -1.0f};
    destruction_handle_explosion(r);
    EXPECT_EQ((b->zvk_flags & ZVK_BIG_BLAST) != 0, info == 0) << info;
  }
}

TEST_F(request_handlers_test, an_explosion_breaks_near_pieces_loose_and_pushes_them) {
  ASSERT_NE(load_grid("bldg", 3, 3, 1), nullptr);
  explosions = {{1.5f, 3.0f, 100000, 500.0f, 0, false}};
  zvk_mover* b = building("bldg", 610);
  destruction_request r = request(DESTRUCTION_EXPLOSION, b->handle);
  r.info = 0;
  r.scale = 1.0f;
  // The blast is centred on the middle piece in x and y and lies just in front of the wall at
  // negative z, so a push away from it has a positive z.
  r.position = {1.5f, 1.5f, -0.2f};
  destruction_handle_explosion(r);
  // The middle piece (index 4) is nearest: queued, marked as broken by an explosion, pushed.
  const destroyable_piece_state& middle = b->shape->state->pieces[4];
  EXPECT_TRUE(middle.flags & PIECE_STATE_QUEUED);
  EXPECT_TRUE(middle.flags & PIECE_STATE_EXPLODED);
  const piece_impulse* push = piece_impulse_find(b->shape, 4);
  ASSERT_NE(push, nullptr);
  EXPECT_GT(push->impulse.z, 0.0f) << "pushed away from the blast";
  piece_impulse_reset();
}

TEST_F(request_handlers_test, a_large_piece_with_hit_points_left_keeps_its_links_a_small_one_passes_damage_on) {
  chunk_desc d;
  d.materials = {"concrete"};
  chunk_destroyable_desc wall;
  wall.groups.push_back({"g", matrix33()});
  // The x extents are 0 to 4, 4 to 5 and 5 to 6, so neighbours touch face to face and auto_links
  // can join them. Piece 0 is the large one, with four times the volume of piece 2.
  for (float x : {2.0f, 4.5f, 5.5f}) {
    chunk_piece_desc p;
    p.position = {x, 0.5f, 0.5f};
    p.half_extents = x == 2.0f ? vector3{2.0f, 0.5f, 0.5f} : vector3{0.5f, 0.5f, 0.5f};
    p.material = "concrete";
    wall.pieces.push_back(p);
  }
  wall.auto_links = true;
  d.destroyables.push_back(wall);
  d.instances.push_back({0x100, "wall", 0, true});
  ASSERT_TRUE(load("wall", write(d)));
  zvk_mover* b = building("wall", 620);
  const std::vector<int32_t> large_before = strengths_of(b, 0), small_before = strengths_of(b, 2);
  ASSERT_FALSE(large_before.empty());
  ASSERT_FALSE(small_before.empty());
  const int32_t hp = b->shape->state->pieces[0].hit_points;
  ASSERT_NE(
      piece_apply_damage(b, 0, 100, {3.9f, 0.5f, 0.5f}, DESTRUCTION_DIRECT_HIT, false, false, false, nullptr, nullptr),
      nullptr);
  // The large piece absorbs the hit: its hit points fall by exactly the damage, and its links must
  // stay identical while some are left.
  EXPECT_EQ(b->shape->state->pieces[0].hit_points, hp - 100);
  EXPECT_EQ(strengths_of(b, 0), large_before);
  piece_apply_damage(b, 2, 100, {5.9f, 0.5f, 0.5f}, DESTRUCTION_DIRECT_HIT, false, false, false, nullptr, nullptr);
  const std::vector<int32_t> small_after = strengths_of(b, 2);
  // The same 100 damage does reach the links of the small piece, but weakens the first one without
  // breaking it.
  EXPECT_LT(small_after[0], small_before[0]);
  EXPECT_GT(small_after[0], 0);
  // A piece of another building's shape is not this building's.
  EXPECT_EQ(piece_apply_damage(b, 99, 100, {}, 1, false, false, false, nullptr, nullptr), nullptr);
}

TEST_F(request_handlers_test, the_link_loss_follows_distance_area_and_the_caps) {
  struct row {
    uint32_t damage;
    float distance_squared, area;
    bool shatter, total;
    int32_t strength, loss;
  };
  // With 100 damage L is 15 x 100 = 1500, and f = 1 - 1.5 / 3 gives the 0.5 of the second row.
  // Factors are cut down to whole 256ths: 0.01 becomes 2/256, and 1500 x 2 / 256 = 11.7 gives 11.
  // The cap matters because 0x7FFFFF x 256 still fits a signed 32-bit integer, where 15 x 10000000
  // x 256 would not.
  const row rows[] = {
      {100, 0.0f, 1.0f, false, false, 4000, 1500},                 // f = 1: L = 1500 x 256, all of it
      {100, 1.5f, 1.0f, false, false, 4000, 750},                  // half the diagonal away: f = 0.5
      {100, 0.0f, 0.5f, false, false, 4000, 750},                  // half the area
      {100, 3.0f, 1.0f, false, false, 4000, 11},                   // f below 0.01 uses 0.01: 2/256 of L
      {10000000, 0.0f, 1.0f, false, false, 0x7FFFFFFF, 0x7FFFFF},  // 15 d capped at 0x7FFFFF
      {100, 0.0f, 1.0f, true, false, 4000, 3953},                  // shattering links: 253/256 of the strength
      {1, 3.0f, 1.0f, false, true, 4000, 4000},                    // isolated or forced: at least the strength
  };
  for (const row& r : rows) {
    EXPECT_EQ(piece_link_loss(r.strength, r.damage, r.distance_squared, 3.0f, r.area, r.shatter, r.total), r.loss)
        << r.damage << " " << r.distance_squared << " " << r.area;
  }
}

TEST_F(request_handlers_test, a_slice_cuts_only_when_it_finds_more_than_10_pieces) {
  for (int n : {10, 11}) {
    SCOPED_TRACE(n);
    const std::string name = "row" + std::to_string(n);
    ASSERT_NE(load_grid(name.c_str(), n, 2, 1), nullptr);
    zvk_mover* b = building(name.c_str(), 630 + n);
    destruction_request r = request(DESTRUCTION_SLICE, b->handle);
    // Axis 1 is y, so the plane at y = 0.5 runs through the bottom row of n pieces and misses the
    // row above. Those are the first n indices, which is why the loop below stops at n.
    r.entries.axis = 1;
    r.position = {0.0f, 0.5f, 0.0f};
    destruction_handle_slice(r);
    int queued = 0, cut_off = 0;
    for (int i = 0; i < n; ++i) {
      queued += (b->shape->state->pieces[i].flags & PIECE_STATE_QUEUED) != 0;
      cut_off += b->shape->state->pieces[i].intact_links == 0;
    }
    EXPECT_EQ(queued, n == 11 ? 11 : 0);
    EXPECT_EQ(cut_off, n == 11 ? 11 : 0);
  }
}

TEST_F(request_handlers_test, a_slice_trigger_needs_a_long_enough_axis_and_waits_ten_frames) {
  ASSERT_NE(load_grid("tall", 4, 12, 4), nullptr);
  zvk_mover* b = building("tall", 635);
  // The building is 12 m high, so its middle 60 percent runs from 2.4 to 9.6: a point at 1 is
  // refused and one at 6 is accepted.
  EXPECT_FALSE(building_slice(b, {2.0f, 1.0f, 2.0f}, true)) << "below the middle 60 percent of the height";
  EXPECT_TRUE(building_slice(b, {2.0f, 6.0f, 2.0f}, true));
  EXPECT_FALSE(building_slice(b, {2.0f, 6.0f, 2.0f}, true)) << "within 9 frames of the last slice";
  for (int i = 0; i < 10; ++i) destruction_frame_advance();
  EXPECT_TRUE(building_slice(b, {2.0f, 6.0f, 2.0f}, false));
  ASSERT_EQ(destruction_queue_count(), 1);
  EXPECT_EQ(destruction_queue_at(0)->kind, DESTRUCTION_SLICE);
  EXPECT_EQ(destruction_queue_at(0)->entries.axis, 1);
  ASSERT_NE(load_grid("low", 6, 2, 1), nullptr);
  zvk_mover* low = building("low", 636);
  // Lets the wait after the previous slice run out, so that the refusal below can only come from
  // the axis length.
  for (int i = 0; i < 10; ++i) destruction_frame_advance();
  EXPECT_FALSE(building_slice(low, {3.0f, 1.0f, 0.5f}, true)) << "6 m along x or z is below 7.5";
}

TEST_F(request_handlers_test, a_networked_link_request_waits_while_destruction_is_heavy) {
  ASSERT_NE(load_grid("bldg", 3, 1, 1), nullptr);
  zvk_mover* b = building("bldg", 640);
  g_multi_match.network_mode = 1;
  g_multi_match.host = 1;
  // Static, so that the hook's lambda can read it without a capture.
  static int total;
  destruction_handler_hooks_get().handled_moving_total = [] { return total; };
  // The order matters: at 450 the request is deferred and link 0 stays whole, then at 449 it
  // breaks. The other way round, the link would already be broken when the deferred case is
  // checked.
  for (int t : {450, 449}) {
    total = t;
    destruction_request r = request(DESTRUCTION_LINK_BROKEN, b->handle);
    r.entries.links[0] = 0;
    r.entry_count = 1;
    destruction_handle_link_broken(r);
    EXPECT_EQ((r.flags & REQUEST_DEFERRED) != 0, t == 450);
    EXPECT_EQ(strength(b, 0) < 0, t == 449);
  }
}

TEST_F(request_handlers_test, direct_hits_push_the_pieces_they_break_loose) {
  ASSERT_NE(load_grid("bldg", 3, 1, 1), nullptr);
  zvk_mover* b = building("bldg", 650);
  destruction_request r = request(DESTRUCTION_DIRECT_HIT, b->handle);
  // A hit entry pairs a piece index with an encoded damage, not the raw number. 5000 is enough to
  // use up the hit points of piece 1, so it comes loose and gets a push along the request's
  // direction.
  r.entries.hits[0] = {1, destruction_damage_encode(5000)};
  r.entry_count = 1;
  r.position = {1.5f, 0.5f, 0.0f};
  r.direction = {0.0f, 0.0f, 1.0f};
  destruction_handle_direct_hit(r);
  EXPECT_LE(b->shape->state->pieces[1].hit_points, 0);
  EXPECT_TRUE(b->shape->state->pieces[1].flags & PIECE_STATE_ISOLATED);
  const piece_impulse* push = piece_impulse_find(b->shape, 1);
  ASSERT_NE(push, nullptr);
  EXPECT_GT(push->impulse.z, 0.0f);
  piece_impulse_reset();
}

TEST_F(request_handlers_test, the_impulse_pool_drops_impulses_beyond_500_records) {
  // 26 x 20 gives 520 pieces, 20 more than the pool can hold, so the last 20 adds must be refused.
  ASSERT_NE(load_grid("big", 26, 20, 1), nullptr);
  zvk_mover* b = building("big", 660);
  for (uint32_t i = 0; i < 520; ++i) EXPECT_EQ(piece_add_impulse(b->shape, i, {1, 0, 0}, {}), i < 500) << i;
  EXPECT_EQ(piece_impulse_count(), PIECE_IMPULSE_CAPACITY);
  // The pool is still full here, but piece 3 needs no new record: its impulse goes from 1 to 2.
  EXPECT_TRUE(piece_add_impulse(b->shape, 3, {1, 0, 0}, {2, 0, 0})) << "a piece with a record adds to it";
  EXPECT_EQ(piece_impulse_find(b->shape, 3)->impulse.x, 2.0f);
  piece_impulse_reset();
  EXPECT_EQ(piece_impulse_find(b->shape, 3), nullptr);
  // A reset clears every record the pool handed out, so the next pass starts from an empty table.
  for (int round = 0; round < 2; ++round) {
    for (uint32_t i = 0; i < 520; ++i) ASSERT_EQ(piece_impulse_find(b->shape, i), nullptr) << round << " " << i;
    // Runs backwards, so pieces 519 to 20 get the records and 19 to 0 are refused, a different set
    // from the first fill. The value of exactly 1 afterwards shows that nothing from an earlier
    // round was added to.
    for (uint32_t i = 0; i < 520; ++i) EXPECT_EQ(piece_add_impulse(b->shape, 519 - i, {1, 0, 0}, {}), i < 500) << i;
    EXPECT_EQ(piece_impulse_find(b->shape, 519)->impulse.x, 1.0f);
    piece_impulse_reset();
  }
}

TEST_F(request_handlers_test, the_push_factor_grows_with_mass_up_to_1_75) {
  // The values fit 1.75 x mass / 100 with the mass held between 1 and 100: 0.2 counts as 1, 50
  // gives 0.875 and 5000 reaches the full 1.75.
  EXPECT_FLOAT_EQ(material_impulse_factor(255, 0.2f), 1.75f / 100.0f);
  EXPECT_FLOAT_EQ(material_impulse_factor(1, 50.0f), 0.875f);
  EXPECT_FLOAT_EQ(material_impulse_factor(1, 5000.0f), 1.75f);
}

TEST_F(request_handlers_test, a_repair_raises_links_to_their_initial_strength_and_not_across_shatter_links) {
  ASSERT_NE(load_grid("bldg", 3, 1, 1, true), nullptr);
  zvk_mover* b = building("bldg", 670);
  zvk_destroyable_shape* s = b->shape;
  // Weakens every link first, so the repair has something to raise. Breaking link 0 has to come
  // after this loop, which would otherwise overwrite its negative value with 10.
  for (uint32_t link = 0; link < s->base->link_count; ++link) s->state->links[link] = 10;
  destroyable_shape_break_link(0, s);
  destruction_request r = request(DESTRUCTION_REPAIR, b->handle);
  r.position = {1.5f, 0.5f, 0.5f};
  r.amount.radius = 5.0f;
  r.info = -1;  // unlimited
  destruction_handle_repair(r);
  for (uint32_t link = 0; link < s->base->link_count; ++link) {
    const destroyable_link& l = s->base->links[link];
    // Links with the shatter flag only have to stay within their initial strength, while the
    // others must be back at exactly that value. The radius of 5 reaches over the whole 3 m row,
    // so distance excuses no link.
    if (l.flags & LINK_ONE_SHATTERS) {
      EXPECT_LE(s->state->links[link], l.strength);
      if (link == 0) {
        EXPECT_LT(s->state->links[link], 0) << "not restored across a shatter link";
      }
    } else {
      EXPECT_EQ(s->state->links[link], l.strength) << link;
    }
  }
}

}  // namespace
