/*
 * Checks how a building comes apart once links between its pieces break: which fragments are
 * found, what becomes of each, and how much debris the budget lets through. A typical building
 * test loads a grid of pieces, places a building, cuts links and runs the whole pass; where the
 * fragments themselves matter, it calls the classify, create and finish steps by hand and looks in
 * between. The budget, motion type, topple and support level tests call one function directly.
 * Hooks stand in for the game around the pass and record what it asks for, while the base fixture
 * gathers new buildings in parts and removed objects in destroyed.
 */
#include "destruction/fracture.h"

#include <gtest/gtest.h>

#include <thread>

#include "destruction/ai_services.h"
#include "destruction/building_render_model.h"
#include "destruction/destroyed_volumes.h"
#include "destruction/destruction_counts.h"
#include "tests/destruction/destruction_fixture.h"

namespace {

// Adds link cutting to the base fixture. cut leaves the building with broken links and queued
// pieces, so it has to come before the split or the pass; nothing comes apart until one of those
// runs.
class fracture_test : public destruction_test {
 protected:
  // Breaks every link between the pieces of a and those of b.
  static void cut(zvk_mover* m, const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    const zvk_destroyable_shape* s = m->shape;
    for (uint32_t link = 0; link < s->base->link_count; ++link) {
      const destroyable_link& l = s->base->links[link];
      // Going through uint16_t keeps an index within 0 to 65535 whatever the field's signedness,
      // so it compares equal to the unsigned numbers in the lists.
      const uint32_t pa = static_cast<uint16_t>(l.piece_a), pb = static_cast<uint16_t>(l.piece_b);
      auto in = [](const std::vector<uint32_t>& v, uint32_t p) { return std::find(v.begin(), v.end(), p) != v.end(); };
      // A link may name its two pieces in either order, so both are tried. The lists may overlap:
      // with a = {6} and b = 0 to 11, a link matches as soon as one of its ends is piece 6.
      if ((in(a, pa) && in(b, pb)) || (in(a, pb) && in(b, pa))) {
        destroyable_shape_break_link(link, m->shape);
        // Both ends are queued, since either side of the break may be the one that has lost its
        // support. Overlapping cuts can reach the same link and pieces again; nothing here filters
        // out repeats.
        destroyable_shape_queue_piece(m->shape, pa);
        destroyable_shape_queue_piece(m->shape, pb);
      }
    }
  }
  // The end is exclusive: range(0, 6) gives 0 to 5, and from equal to or above to gives an empty
  // list.
  static std::vector<uint32_t> range(uint32_t from, uint32_t to) {
    std::vector<uint32_t> v;
    for (uint32_t i = from; i < to; ++i) v.push_back(i);
    return v;
  }
  // Builds by hand the entry that the single steps of the pass work on, holding the building both
  // by pointer and by handle.
  static fracture_entry entry_of(zvk_mover* b) {
    fracture_entry e;
    e.building = b;
    e.handle = b->handle;
    return e;
  }
};

TEST_F(fracture_test, a_group_held_only_by_a_broken_link_is_one_fragment) {
  // A tower of 1 x 4 x 1: the top two pieces are cut from the bottom two, which stand anchored.
  ASSERT_NE(load_grid("tower", 1, 4, 1), nullptr);
  zvk_mover* b = building("tower", 700);
  anchor_bottom(b);
  // In this column only the link 1-2 has an end in each list. 0-1 and 2-3 stay whole, which is why
  // the upper pair comes off as one fragment of two.
  cut(b, {0, 1}, {2, 3});
  fracture_entry e = entry_of(b);
  ASSERT_TRUE(fracture_split(&e));
  ASSERT_EQ(e.fragments.size(), 1u);
  EXPECT_EQ(e.fragments[0].piece_count, 2);
  EXPECT_TRUE(e.fragments[0].flags & FRAGMENT_BROKEN_LINKS);
  // The split has used up the queue that cut filled.
  EXPECT_EQ(b->shape->work_head, PIECE_NONE);
  // The held pieces lost the pass's marks.
  EXPECT_EQ(b->shape->state->pieces[0].flags & (PIECE_STATE_VISITED | PIECE_STATE_HELD), 0u);
}

TEST_F(fracture_test, the_pass_makes_a_new_building_of_a_fragment_and_the_pieces_add_up) {
  ASSERT_NE(load_grid("tower", 2, 6, 1), nullptr);
  zvk_mover* b = building("tower", 701);
  anchor_bottom(b);
  // The grid numbers its pieces along x first, so with two to a row 0 to 5 are the three lower
  // rows and 6 to 11 the three upper ones. Six pieces stay on the anchor and six leave together.
  cut(b, range(0, 6), range(6, 12));
  fracture_pass_run();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0]->shape->owned_count, 6u);
  EXPECT_TRUE(parts[0]->mover_flags & MOVER_DEBRIS);
  // The tally follows the 12 pieces to wherever they are now: 6 in the building and 6 in the part,
  // with none lost or counted elsewhere.
  const piece_tally t = tally(b);
  EXPECT_EQ(t.building, 6u);
  EXPECT_EQ(t.parts, 6u);
  EXPECT_EQ(t.removed + t.other, 0u);
  EXPECT_FALSE(b->is_being_destroyed());
  EXPECT_GT(destruction_activity(), 0.0f);
}

TEST_F(fracture_test, a_fragment_of_a_fixed_building_leaves_its_volume_for_the_navigation_repair) {
  // Static, because the hook's lambda captures nothing; cleared because a static outlives one run
  // of the test.
  static std::vector<int32_t> queued;
  queued.clear();
  destruction_ai_services_get().nav_repair_enqueue = [](int32_t volume) {
    // The pool's lock is let go before the repair queue is called: another thread can take it.
    bool free = false;
    // The try is made from a second thread because a re-entrant lock would let its own holder in
    // again, and the check would then pass even with the lock held.
    std::thread other([&free] {
      free = critical_section_try_enter(destroyed_volume_lock());
      if (free) critical_section_leave(destroyed_volume_lock());
    });
    // The join has to come before free is read: the other thread writes it through a reference to
    // this local.
    other.join();
    EXPECT_TRUE(free);
    queued.push_back(volume);
  };
  ASSERT_NE(load_grid("tower", 2, 6, 1), nullptr);
  // Placed away from the origin, so that a volume recorded at the origin, or a box given in world
  // space, would fail the comparisons below.
  zvk_mover* b = building("tower", 702, {5, 0, 3});
  anchor_bottom(b);
  cut(b, range(0, 6), range(6, 12));
  fracture_pass_run();
  ASSERT_EQ(queued.size(), 1u);
  const destroyed_volume* v = destroyed_volume_from_id(queued[0]);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->flags & (DESTROYED_VOLUME_IN_USE | DESTROYED_VOLUME_CREATED),
            DESTROYED_VOLUME_IN_USE | DESTROYED_VOLUME_CREATED);
  EXPECT_EQ(vector3_distance(v->position, b->position), 0.0f);
  // The box of the six pieces that broke off, in the building's frame.
  const vector3 min = parts[0]->shape->box_min, max = parts[0]->shape->box_max;
  // A distance of exactly zero: the recorded box must equal the part's box, not merely come close
  // to it.
  EXPECT_EQ(vector3_distance(v->local_min, min), 0.0f);
  EXPECT_EQ(vector3_distance(v->local_max, max), 0.0f);
  // Freed, the id no longer names a record.
  EXPECT_TRUE(destroyed_volume_free(queued[0]));
  EXPECT_EQ(destroyed_volume_from_id(queued[0]), nullptr);
  EXPECT_FALSE(destroyed_volume_free(queued[0]));
  // In a match nothing is recorded.
  g_multi_match.network_mode = 1;
  EXPECT_EQ(destroyed_volume_create(min, max, b->orientation, b->position, 0), DESTROYED_VOLUME_NONE);
  // Takes the enqueue lambda out again, so that later tests do not fill this test's list.
  destruction_ai_services_reset();
}

// Outside a match, every piece that leaves a fixed building not yet partly destroyed seeds a
// crumble (the game plays it on the pieces it was joined to); a damaged or a dynamic building
// seeds none.
TEST_F(fracture_test, pieces_leaving_an_untouched_fixed_building_seed_its_crumble) {
  // One row seeds, and each of the other two changes a single condition. The 6 is the number of
  // pieces in the upper three rows, one seed per piece that leaves.
  const struct {
    float damage_percent;
    int32_t mtype;
    int seeds;
  } cases[] = {{0.0f, 0, 6}, {0.25f, 0, 0}, {0.0f, 1, 0}};
  ASSERT_NE(load_grid("tower", 2, 6, 1), nullptr);
  uint32_t shape_key = 710;
  for (const auto& c : cases) {
    // Drops the seeds of the round before. Otherwise the second row would still count the first
    // one's 6 instead of 0.
    building_render_model_clear();
    fracture_hooks_get().crumble_piece = [](zvk_mover* b, uint32_t piece) {
      building_crumble_seed_add(b, static_cast<uint16_t>(piece));
    };
    // A new key for each round, 710 to 712, gives each row its own undamaged building.
    zvk_mover* b = building("tower", shape_key++);
    anchor_bottom(b);
    b->damage_percent = c.damage_percent;
    b->mtype = c.mtype;
    cut(b, range(0, 6), range(6, 12));
    fracture_pass_run();
    EXPECT_EQ(building_crumble_seed_count(), c.seeds) << "damage " << c.damage_percent << " motion " << c.mtype;
  }
  building_render_model_clear();
}

TEST_F(fracture_test, a_light_fragment_counts_as_mass_1) {
  chunk_desc d;
  d.materials = {"default"};
  chunk_destroyable_desc w;
  w.groups.push_back({"g", matrix33()});
  for (int i = 0; i < 2; ++i) {
    chunk_piece_desc p;
    // The centres lie at 0.05 and 0.15 with half extents of 0.05, so the boxes span 0 to 0.1 and
    // 0.1 to 0.2. They meet face to face, which gives auto_links a contact to link.
    p.position = {0.5f, 0.05f + 0.1f * i, 0.5f};
    p.half_extents = {0.05f, 0.05f, 0.05f};  // a volume below the density floor: mass 0.001
    p.material = "default";
    w.pieces.push_back(p);
  }
  w.auto_links = true;
  d.destroyables.push_back(w);
  d.instances.push_back({0x100, "pebbles", 0, true});
  ASSERT_TRUE(load("pebbles", write(d)));
  zvk_mover* b = building("pebbles", 702);
  anchor_bottom(b);
  cut(b, {0}, {1});
  fracture_entry e = entry_of(b);
  // Classify leaves its fragments in the entry, where they can be read before create and finish
  // carry them out.
  ASSERT_TRUE(fracture_classify(&e));
  ASSERT_EQ(e.fragments.size(), 1u);
  // The piece keeps its own small mass; only the fragment's figure is raised to 1.
  EXPECT_LT(b->shape->base->pieces[1].mass, 1.0f);
  EXPECT_EQ(e.fragments[0].mass, 1.0f);
  EXPECT_TRUE(e.fragments[0].flags & FRAGMENT_LIGHT);
  fracture_create_objects(&e);
  fracture_finish(&e);
}

TEST_F(fracture_test, a_dynamic_building_split_in_two_keeps_the_larger_part) {
  ASSERT_NE(load_grid("slab", 5, 1, 1), nullptr);
  zvk_mover* b = building("slab", 703, {0, 0, 0}, 1);
  // With no anchor nothing holds either half, so size decides: the three pieces 2 to 4 stay with
  // the original building, and 0 and 1 become the new part.
  cut(b, {0, 1}, {2, 3, 4});
  fracture_pass_run();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0]->shape->owned_count, 2u);
  EXPECT_EQ(b->shape->owned_count, 3u);
  for (uint32_t piece : {2u, 3u, 4u}) EXPECT_TRUE(destroyable_shape_owns(b->shape, piece)) << piece;
}

TEST_F(fracture_test, in_a_match_small_fragments_never_become_movers_and_few_removals_remove_none) {
  ASSERT_NE(load_grid("wall", 6, 2, 1), nullptr);
  zvk_mover* b = building("wall", 704);
  anchor_bottom(b);
  g_multi_match.network_mode = 1;
  g_multi_match.host = 1;
  // The top row falls apart into six single pieces.
  for (uint32_t i = 6; i < 12; ++i) {
    // Cuts the piece from its neighbours beside and below it. The link 6-7 is met twice, once for
    // each of its ends.
    cut(b, {i}, range(0, 12));
  }
  fracture_entry e = entry_of(b);
  ASSERT_TRUE(fracture_classify(&e));
  ASSERT_EQ(e.fragments.size(), 6u);
  for (const fracture_fragment& f : e.fragments) {
    EXPECT_EQ(f.motion_type, 4) << "no new mover in a match";
    EXPECT_FALSE(f.flags & FRAGMENT_REMOVE) << "a removal count below 5 removes none";
  }
  fracture_create_objects(&e);
  fracture_finish(&e);
}

TEST_F(fracture_test, a_building_left_without_pieces_or_mass_is_removed) {
  ASSERT_NE(load_grid("pair", 2, 1, 1), nullptr);
  zvk_mover* b = building("pair", 705);
  // No anchor and no root: both pieces break away, leaving nothing.
  b->shape->flags |= 0x20;
  cut(b, {0}, {1});
  fracture_pass_run();
  EXPECT_TRUE(b->is_being_destroyed());
  // One entry: the building is handed over for destruction once, even though both of its pieces
  // left.
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(destroyed[0], b);
}

TEST_F(fracture_test, refused_single_pieces_are_removed) {
  ASSERT_NE(load_grid("tower", 1, 3, 1), nullptr);
  zvk_mover* b = building("tower", 706);
  anchor_bottom(b);
  cut(b, {0, 1}, {2});
  // The lone upper piece needs a piece object rather than a new building. Under this fixture none
  // is made, so the piece counts as removed; the fixture further down makes one from the same
  // tower and cut.
  fracture_pass_run();
  const piece_tally t = tally(b);
  EXPECT_EQ(t.building, 2u);
  EXPECT_EQ(t.removed, 1u) << "the general mover stand-in refuses the piece";
  EXPECT_TRUE(parts.empty());
}

TEST_F(fracture_test, the_budget_follows_load_flags_and_the_match) {
  // Outside a match the rows follow allowed = min(n - removals, 10): 10 - 6 leaves 4, while 30 -
  // 10 = 20 is held to 10. In a match allowed is 0 whatever the removals are.
  struct row {
    int n;
    uint32_t flags;
    float activity;
    bool networked;
    int allowed, removals;
  };
  const row rows[] = {
      {5, 0, 0.0f, false, 5, 0},                      // quiet: all may move
      {30, 0, 0.0f, false, 10, 10},                   // at least n - 20 go, at most 10 move
      {10, FRACTURE_HEAVY, 100.0f, false, 0, 10},     // 100 x 0.015 x 1.5 x 1.5 x 10 = 33 -> all
      {10, FRACTURE_OFF_SCREEN, 20.0f, false, 4, 6},  // 20 x 0.015 x 2.25 x 10 = 6
      {10, 0, 20.0f, true, 0, 0},                     // a match: no movers; load 0 removes none
      {30, 0, 0.0f, true, 0, 10},                     // n - 20 = 10 removals (5 or more)
      {24, 0, 0.0f, true, 0, 0},                      // 4 removals: below 5 become 0
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.n);
    // The activity adds up over calls, so each row starts from nothing. With the 100 of the third
    // row left over, the fourth would work out 120 x 0.015 x 2.25 x 10 = 40 and remove all 10
    // instead of 6.
    debris_budget_reset();
    g_multi_match.network_mode = r.networked ? 1 : 0;
    // The activity comes from noted debris movers.
    zvk_mover noted;
    noted.type = 2;
    noted.subtype = 1;
    noted.mover_flags = MOVER_DEBRIS;
    noted.mtype = 4;
    // The same mover may be noted again and again; each call counts as about 1, so 20 calls give
    // the 20 used in the row's sum.
    for (int i = 0; i < static_cast<int>(r.activity); ++i) destruction_note_dynamic(&noted);
    const fracture_budget_result got = fracture_budget(r.n, r.flags);
    EXPECT_EQ(got.allowed, r.allowed);
    EXPECT_EQ(got.removals, r.removals);
  }
  g_multi_match = multi_match_state{};
}

TEST_F(fracture_test, the_motion_type_follows_size_and_piece_count) {
  // 12 pieces count as many and 3 as few; where the limit lies between them is not pinned here.
  EXPECT_EQ(fracture_motion_type(12, FRAGMENT_LARGE), 1);
  EXPECT_EQ(fracture_motion_type(3, FRAGMENT_LARGE), 2);
  EXPECT_EQ(fracture_motion_type(12, 0), 2);
  EXPECT_EQ(fracture_motion_type(3, 0), 3);
  // Fragment and entry flags travel in the same argument, so their bits must differ: with 3
  // pieces, large gives 2 but far gives 4.
  EXPECT_EQ(fracture_motion_type(3, FRACTURE_FAR), 4);
  g_multi_match.network_mode = 1;
  EXPECT_EQ(fracture_motion_type(3, 0), 4);
  g_multi_match = multi_match_state{};
}

TEST_F(fracture_test, a_large_fragment_topples_away_from_the_centre_or_straight_down) {
  // The box is taller than it is wide, 4 against 1, so the push runs sideways along the offset: 2
  // in x becomes 1, with nothing up or down.
  const vector3 tall = fracture_topple_push({1.0f, 4.0f, 1.0f}, {2.0f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(tall.x, 1.0f);
  EXPECT_FLOAT_EQ(tall.y, 0.0f);
  // Wider than it is tall, so it is pushed down instead, by 3 x 0.22 = 0.66.
  const vector3 flat = fracture_topple_push({4.0f, 1.0f, 5.0f}, {2.0f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(flat.y, -3.0f * 0.22f);
}

TEST_F(fracture_test, support_levels_pass_down_to_the_building_that_rests_on_a_link) {
  struct link_side {
    uint16_t mine, other;
  };
  static link_side side{3, 5};
  static uint16_t level = 7;
  fracture_hooks& h = fracture_hooks_get();
  // The hooks reduce the link and the building to two variables, side and level. A bare mover
  // without shape or links is therefore enough for the calls below.
  h.link_levels = [](zvk_mover*, uint32_t, uint16_t* mine, uint16_t* other, zvk_mover** b) {
    *mine = side.mine;
    *other = side.other;
    *b = nullptr;
    return true;
  };
  h.link_set_level = [](zvk_mover*, uint32_t, bool other_side, uint16_t l) {
    (other_side ? side.other : side.mine) = l;
  };
  h.building_level = [](zvk_mover*) { return level; };
  h.building_set_level = [](zvk_mover*, uint16_t l) { level = l; };
  zvk_mover a;
  // The answer is 2 for the levels 3 and 5 here, and again for 1 and 2 further down, so it is not
  // the gap between them, which is 2 and then 1.
  EXPECT_EQ(dynamic_link_support(0, &a), 2);
  // Setting this side to 1 also pulls the other down from 5, since it may stand at most one level
  // above: 1 + 1 = 2.
  dynamic_link_set_level(&a, 0, 1, false);
  EXPECT_EQ(side.mine, 1);
  EXPECT_EQ(side.other, 2) << "the other side drops to level + 1";
  EXPECT_EQ(dynamic_link_support(0, &a), 2);
  building_lower_support_level(&a, 2);
  EXPECT_EQ(level, 2);
  building_lower_support_level(&a, 4);
  EXPECT_EQ(level, 2) << "a level only goes down";
}

// A general mover carrying one piece.
class piece_carrier : public object_mover {
 public:
  piece_carrier() {
    type = 2;
    subtype = 0;
  }
  const char* get_class_name() override { return "piece_carrier"; }
  // Does nothing, because the carriers belong to the list in carrier_world or to a test's stack;
  // deleting one here would destroy it twice.
  void release() override {}
};

// Static storage that the capture-free hooks can reach. made, shape_ids, pieces and originals grow
// together, so one index means the same piece in all four.
struct carrier_world {
  static inline std::vector<std::unique_ptr<piece_carrier>> made;
  static inline std::vector<uint32_t> shape_ids, pieces;
  static inline std::vector<object_handle> originals;
  static inline int salvage = 0;
  static inline int trails_started = 0, trails_stopped = 0;
};

class fracture_objects_test : public fracture_test {
 protected:
  // The base is set up first, so the hooks installed here are the ones in force. The records are
  // cleared because statics carry over from test to test.
  void SetUp() override {
    fracture_test::SetUp();
    carrier_world::made.clear();
    carrier_world::shape_ids.clear();
    carrier_world::pieces.clear();
    carrier_world::originals.clear();
    carrier_world::salvage = carrier_world::trails_started = carrier_world::trails_stopped = 0;
    fracture_hooks& h = fracture_hooks_get();
    h.create_piece_object = [](zvk_mover*, prop_block* props) -> object* {
      uint32_t id = 0, index = 0;
      object_handle original = OBJECT_HANDLE_NONE;
      // Despite the key's name, the value is a 32-bit id and not a pointer; the first test below
      // compares it with the shape's key.
      prop_block_get_value(pk_sh_ptr.hash, props, &id, sizeof id);
      prop_block_get_value(pk_idx.hash, props, &index, sizeof index);
      prop_block_get_value(pk_original_object.hash, props, &original, sizeof original);
      carrier_world::shape_ids.push_back(id);
      carrier_world::pieces.push_back(index);
      carrier_world::originals.push_back(original);
      carrier_world::made.push_back(std::make_unique<piece_carrier>());
      piece_carrier* c = carrier_world::made.back().get();
      // The carrier is enlisted with the fixture because the resolve hook looks handles up there.
      current()->enlist(c);
      c->position = {100, 0, 0};
      return c;
    };
    h.salvage_drops_enabled = [] { return true; };
    // Adds 1 only for an impulse of at least 3 upward, so a drop thrown weakly or downward leaves
    // the count short and fails the test.
    h.salvage_spawn = [](object*, const vector3& impulse) { carrier_world::salvage += impulse.y >= 3.0f; };
    h.resolve = [](object_handle handle) { return current()->find(handle); };
    // Counting up before returning makes the first id 1, so 0 is not handed out for a trail.
    h.trail_start = [](int32_t, object*) { return uint32_t(++carrier_world::trails_started); };
    h.trail_stop = [](uint32_t) { ++carrier_world::trails_stopped; };
  }
  void TearDown() override {
    // The order matters: the fracture state and the fixture's object list let go of the carriers
    // before made destroys them.
    fracture_reset();
    objects.clear();
    carrier_world::made.clear();
    fracture_test::TearDown();
  }
};

TEST_F(fracture_objects_test, a_single_piece_becomes_a_carried_piece_named_by_ids) {
  ASSERT_NE(load_grid("tower", 1, 3, 1), nullptr);
  zvk_mover* b = building("tower", 720);
  anchor_bottom(b);
  cut(b, {0, 1}, {2});
  fracture_pass_run();
  ASSERT_EQ(carrier_world::made.size(), 1u);
  EXPECT_EQ(carrier_world::shape_ids[0], b->shape->key);
  EXPECT_EQ(carrier_world::pieces[0], 2u);
  EXPECT_EQ(carrier_world::originals[0], b->handle);
  EXPECT_EQ(destroyable_shape_piece_owner(2, b->shape), carrier_world::made[0].get());
  const piece_tally t = tally(b);
  EXPECT_EQ(t.carried, 1u);
  EXPECT_EQ(t.building + t.carried, 3u);
}

// The piece object keeps what the pass chose for it: a piece an explosion cut away is removed
// after 1 to 2 s, a light fragment's piece after 2 to 5 s, any other stays; each is made once
// from the pass's own creation properties.
TEST_F(fracture_objects_test, a_piece_object_keeps_its_removal_delay) {
  ASSERT_NE(load_grid("tower", 1, 4, 1), nullptr);
  zvk_mover* b = building("tower", 724);
  const struct {
    uint32_t piece;
    uint32_t marks;
    bool delayed;
    bool removed;
    int64_t min_ms, max_ms;
  } cases[] = {
      {1, PIECE_STATE_CUT_DEBRIS, false, true, 1000, 2000}, {2, 0, true, true, 2000, 5000}, {3, 0, false, false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.piece);
    b->shape->state->pieces[c.piece].flags |= c.marks;
    destroyable_shape_set_piece(b->shape, c.piece, false);  // the pass takes it off the building first
    const size_t made = carrier_world::made.size();
    object* o = fracture_piece_object(b, c.piece, 4, c.delayed);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(carrier_world::made.size(), made + 1) << "one object per piece";
    // Reading the last entry is valid because the assertion above proved that the hook ran for
    // this piece.
    EXPECT_EQ(carrier_world::pieces.back(), c.piece) << "made from the pass's properties";
    EXPECT_EQ(destroyable_shape_piece_owner(c.piece, b->shape), o);
    const auto* m = static_cast<const object_mover*>(o);
    EXPECT_EQ((m->mover_flags & MOVER_REMOVAL_PENDING) != 0, c.removed);
    // Without a pending removal the timer has no delay to check.
    if (!c.removed) continue;
    // The delay falls within a range, so only the range is checked, with a millisecond of slack at
    // the lower end: 999 to 2000 for piece 1, 1999 to 5000 for piece 2.
    EXPECT_GE(timestamp_time_left(m->removal_timer), c.min_ms - 1);
    EXPECT_LE(timestamp_time_left(m->removal_timer), c.max_ms);
  }
}

// The pass hands its new part and piece mover to the debris budget's lists; once they rest away
// from the camera the cleanup takes both out of the world and counts them with their pieces.
TEST_F(fracture_objects_test, what_the_pass_makes_joins_the_debris_lists_and_the_cleanup_takes_it) {
  ASSERT_NE(load_grid("tower", 1, 6, 1), nullptr);
  zvk_mover* b = building("tower", 722);
  anchor_bottom(b);
  // The two cuts break the links 1-2 and 4-5. Pieces 2 to 4 come off as a part of three, and piece
  // 5 comes off alone and gets a carrier, so both debris lists receive one entry.
  cut(b, {0, 1}, range(2, 6));
  cut(b, range(2, 5), {5});
  fracture_pass_run();
  ASSERT_EQ(parts.size(), 1u);
  ASSERT_EQ(carrier_world::made.size(), 1u);
  piece_carrier* carrier = carrier_world::made[0].get();
  ASSERT_EQ(debris_list_count(DEBRIS_BUILDING_MOVERS), 1);
  EXPECT_EQ(debris_list_at(DEBRIS_BUILDING_MOVERS, 0), parts[0]);
  ASSERT_EQ(debris_list_count(DEBRIS_GENERAL_MOVERS), 1);
  EXPECT_EQ(debris_list_at(DEBRIS_GENERAL_MOVERS, 0), carrier);
  // Adding a mover that is already listed still reports success, but makes no second entry.
  EXPECT_TRUE(debris_list_add(DEBRIS_GENERAL_MOVERS, carrier));
  EXPECT_EQ(debris_list_count(DEBRIS_GENERAL_MOVERS), 1) << "listed once";
  EXPECT_FALSE(debris_list_add(3, carrier)) << "no such list";

  carrier->mover_flags |= MOVER_DEBRIS;  // the creation properties' flags
  debris_budget_hooks& h = debris_budget_hooks_get();
  // Reports the bodies as at rest, which the cleanup waits for before it takes debris away.
  h.body_active = [](object*) { return false; };
  h.destroy_object = destruction_handler_hooks_get().destroy_object;
  // Reset after the pass, so that the figures below come from the cleanup alone.
  destruction_counts_reset();
  debris_cleanup();
  const destruction_counts& c = destruction_counts_get();
  EXPECT_EQ(c.debris_cleanups, 1u);
  EXPECT_EQ(c.debris_movers_removed, 1u);
  EXPECT_EQ(c.debris_parts_removed, 1u);
  EXPECT_EQ(c.debris_pieces_removed, 1u + 3u) << "the carried piece and the part's three";
  EXPECT_EQ(c.pieces_removed, c.debris_pieces_removed);
  EXPECT_TRUE(carrier->is_being_destroyed());
  EXPECT_TRUE(parts[0]->is_being_destroyed());
  EXPECT_FALSE(b->is_being_destroyed()) << "the placed building is no debris";
  EXPECT_EQ(debris_list_count(DEBRIS_GENERAL_MOVERS) + debris_list_count(DEBRIS_BUILDING_MOVERS), 0)
      << "what is gone leaves the lists";
  destruction_counts_reset();
}

TEST_F(fracture_objects_test, salvage_drops_from_a_building_made_by_the_pass_one_each) {
  ASSERT_NE(load_grid("tower", 1, 5, 1), nullptr);
  zvk_mover* b = building("tower", 721);
  anchor_bottom(b);
  b->mover_flags |= MOVER_DEBRIS;  // made by an earlier fracture: q = 1
  b->salvage_num_pieces = 2;
  // Cutting 2, 3 and 4 from all their neighbours gives three single pieces, while 0 and 1 stay on
  // the anchor. Three pieces leave but only two salvage drops are in stock, so the third gets
  // none.
  for (uint32_t top : {2u, 3u, 4u}) cut(b, {top}, range(0, 5));
  fracture_pass_run();
  EXPECT_EQ(carrier_world::made.size(), 3u);
  EXPECT_EQ(carrier_world::salvage, 2) << "thrown upward; it stops when the building has none left";
  EXPECT_EQ(b->salvage_num_pieces, 0u);
}

TEST_F(fracture_objects_test, a_trail_runs_its_time_and_ends_with_its_object) {
  piece_carrier c;
  enlist(&c);
  piece_carrier gone;
  enlist(&gone);
  // Fills all but one record, so that the trail on gone takes the last and the next request finds
  // the table full.
  for (int i = 0; i < DEBRIS_TRAIL_RECORDS - 1; ++i) ASSERT_TRUE(debris_trail_queue(&c, 5, false));
  ASSERT_TRUE(debris_trail_queue(&gone, 5, true));
  EXPECT_FALSE(debris_trail_queue(&c, 5, false)) << "ten records";
  debris_trail_frame();
  EXPECT_EQ(carrier_world::trails_started, DEBRIS_TRAIL_RECORDS);
  gone.flags_a |= OBJECT_A_BEING_DESTROYED;
  // By the next frame the clock has moved on and one object is marked as being destroyed. All ten
  // records must then be empty, with one stop for each start.
  game_clock_advance(2001 * 1000, 2001 * 1000);
  debris_trail_frame();
  EXPECT_EQ(debris_trail_count(), 0);
  EXPECT_EQ(carrier_world::trails_stopped, DEBRIS_TRAIL_RECORDS);
}

}  // namespace
