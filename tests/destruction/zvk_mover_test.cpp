/*
 * Takes movers through their life: read from a property block, streamed in with a shape and a
 * body, broken, streamed out and written back to properties. The fixture owns the movers and
 * records delete requests instead of carrying them out, so a case can still inspect a mover whose
 * stream-in failed. State buffers are held per shape key, and cases that test saved state either
 * change the key or let go of every holder, so that the properties alone can restore the pieces.
 * TearDown compares the free state pages with the count taken in SetUp, which makes a forgotten
 * holder fail its case. Separate cases cover class registration, control values and fading on a
 * clock moved by hand.
 */
#include "destruction/zvk_mover.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/message.h"
#include "destruction/destroyable_shape.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_query.h"
#include "tests/destruction/destroyable_fixture.h"
#include "world/gameplay_properties.h"
#include "world/object_classes.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

// Delete requests end up here and free nothing. The fixture's unique_ptrs own the movers, so a
// real delete would free them twice.
std::vector<object*> g_deleted;
void record_delete(object* obj) { g_deleted.push_back(obj); }

class zvk_mover_test : public destroyable_test {
 protected:
  // The page count is taken after the base SetUp, so pages it may have used do not count as leaks
  // of the case.
  void SetUp() override {
    destroyable_test::SetUp();
    zvk_mover_hooks_reset();
    zvk_mover_hooks_get().delete_object = record_delete;
    g_deleted.clear();
    pages_ = building_state_pool_free_pages();
  }
  // The movers go first, so that what they still hold is returned before the pages are compared.
  // The base teardown comes last, since shapes refer to the base of a loaded chunk.
  void TearDown() override {
    movers_.clear();
    zvk_mover_hooks_reset();
    EXPECT_EQ(building_state_pool_free_pages(), pages_) << "state buffers left behind";
    destroyable_test::TearDown();
  }

  // A failed ASSERT leaves only this helper, not the case that called it, and the case goes on
  // with the property missing.
  static void set(prop_block& block, const prop_key& key, uint32_t value) {
    ASSERT_TRUE(prop_block_set_value(&block, key.hash, &value, sizeof value));
  }

  // A mover read from a fresh block naming the chunk's building instance.
  zvk_mover* make(const char* chunk, uint32_t shape_key, prop_block* extra = nullptr) {
    // An extra block is moved from, so the caller must not use it again after the call. Loops
    // therefore build a new block for each mover.
    prop_block block;
    if (extra) block = std::move(*extra);
    // The transform at x = 10 is added only when the extra block brings none, so a case can place
    // its mover elsewhere.
    if (!prop_block_find(&block, pk_op.hash)) {
      EXPECT_TRUE(prop_block_set_transform(&block, pk_op, vector3{10, 0, 0}, matrix33()));
    }
    prop_block_add_string(chunk, &block, pk_chunk_name);
    set(block, pk_uid, 0x100);
    set(block, pk_shape_uid, shape_key);
    // The vector holds pointers to the movers, so the raw pointer returned stays valid when later
    // calls make the vector grow.
    movers_.push_back(std::make_unique<zvk_mover>());
    zvk_mover* m = movers_.back().get();
    // The second argument gives the direction: true reads the block into the mover, false writes
    // the mover into the block.
    EXPECT_TRUE(m->serialize_prop_block(&block, true)) << thread_scratch_text();
    return m;
  }

  // The mover's properties written, then read into a new mover (a zone state round trip).
  zvk_mover* copy(zvk_mover* from) {
    // Works on a mover that is streamed in as well as on one streamed out. The new mover gets the
    // same shape key, so while the old one keeps that key's state buffer, a stream-in would not
    // prove what the properties hold.
    prop_block block;
    EXPECT_TRUE(from->serialize_prop_block(&block, false));
    movers_.push_back(std::make_unique<zvk_mover>());
    zvk_mover* m = movers_.back().get();
    EXPECT_TRUE(m->serialize_prop_block(&block, true)) << thread_scratch_text();
    return m;
  }

  // Valid only while the mover has a shape. Indices come out in ascending order, so the result can
  // be compared directly with a literal list.
  static std::vector<int> present(const zvk_mover* m) {
    std::vector<int> out;
    for (uint32_t i = 0; i < m->shape->base->piece_count; ++i)
      if (destroyable_shape_owns(m->shape, i)) out.push_back(static_cast<int>(i));
    return out;
  }

  std::vector<std::unique_ptr<zvk_mover>> movers_;
  uint32_t pages_ = 0;
};

TEST_F(zvk_mover_test, streams_in_whole_and_answers_piece_queries) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  zvk_mover* m = make("bldg", 501);
  EXPECT_EQ(m->mover_props, gameplay_properties_default());
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  EXPECT_EQ(m->shape_kind, 1);
  // The grid of 4 x 3 x 1 gives 12 pieces with indices 0 to 11, which is why 11 is valid below and
  // 12 is not.
  EXPECT_EQ(present(m).size(), 12u);
  EXPECT_NE(m->body, BODY_NONE);
  EXPECT_GT(m->get_mass(), 0.0f);
  EXPECT_TRUE(m->is_valid_piece(11));
  EXPECT_FALSE(m->is_valid_piece(12));
  EXPECT_FALSE(m->is_valid_piece(-1));
  // The piece with index 0 is the box (0..1, 0..1, 0..1) in the building's frame at x = 10.
  EXPECT_EQ(m->find_piece({10.5f, 0.5f, 0.5f}, -1), 0);
  // A point just outside still finds the nearest piece: 0.8 m in front of the face at z = 0 is
  // within reach, 1.2 m is not.
  EXPECT_EQ(m->find_piece({10.5f, 0.5f, -0.8f}, -1), 0);
  EXPECT_EQ(m->find_piece({10.5f, 0.5f, -1.2f}, -1), -1);
  EXPECT_EQ(m->find_piece({30.0f, 0.5f, 0.5f}, -1), -1);
  ASSERT_TRUE(m->stream_in_out(false));
  EXPECT_EQ(m->shape, nullptr);
  EXPECT_EQ(m->body, BODY_NONE);
  EXPECT_EQ(m->state_block, nullptr) << "a whole building saves no state";
  // With the shape gone no index is valid, not even 0.
  EXPECT_FALSE(m->is_valid_piece(0));
}

TEST_F(zvk_mover_test, breakage_survives_stream_out_and_a_property_round_trip) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  zvk_mover* m = make("bldg", 502);
  ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
  // Removing 1, 5 and 6 leaves nine pieces, and the gaps are uneven, so a shifted or reversed mask
  // would not compare equal.
  for (uint32_t piece : {1u, 5u, 6u}) destroyable_shape_set_piece(m->shape, piece, false);
  m->shape->state->pieces[0].flags |= PIECE_ANCHORED;
  m->shape->state->pieces[4].flags |= PIECE_ANCHORED;
  m->damage_percent = 0.25f;
  // The list must be taken before the stream-out, because present() reads the shape, which is null
  // afterwards.
  const std::vector<int> before = present(m);
  ASSERT_TRUE(m->stream_in_out(false));

  zvk_mover* again = copy(m);
  EXPECT_EQ(again->damage_percent, 0.25f);
  // Nothing in this case sets the flag on the mover. It comes back because pieces of the saved
  // state are anchored.
  EXPECT_TRUE(again->mover_flags & MOVER_WORLD_ANCHORS);
  // Gives up the saved state of the first mover, so the second one cannot borrow anything from it.
  m->detach_all();
  EXPECT_EQ(m->state_block, nullptr);
  // Another key: a fresh state buffer, so only the saved state can give back the pieces.
  again->shape_key = 602;
  ASSERT_TRUE(again->stream_in_out(true)) << thread_scratch_text();
  EXPECT_EQ(present(again), before);
  for (uint32_t i = 0; i < 12; ++i)
    EXPECT_EQ((again->shape->state->pieces[i].flags & PIECE_ANCHORED) != 0, i == 0 || i == 4) << i;
  ASSERT_TRUE(again->stream_in_out(false));
  again->detach_all();
}

// The motion type alone decides whether the body is held in place: world anchors carried over
// from the building a part broke off must not hang the part in the air.
TEST_F(zvk_mover_test, the_body_is_fixed_by_the_motion_type_not_by_inherited_anchors) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  // The second and third rows carry the same flags and differ only in the motion type, 0 against
  // 1. One body is fixed and the other dynamic, so the flags cannot be what decides.
  const struct {
    int32_t mtype;
    uint32_t flags;
    uint8_t motion;
  } cases[] = {{0, 0, KIT_MOTION_FIXED},
               {0, MOVER_DEBRIS | MOVER_WORLD_ANCHORS, KIT_MOTION_FIXED},
               {1, MOVER_DEBRIS | MOVER_WORLD_ANCHORS, KIT_MOTION_DYNAMIC},
               {2, MOVER_DEBRIS, KIT_MOTION_DYNAMIC}};
  // The key goes up with each row, so no row meets state left under the key of the one before.
  uint32_t key = 520;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mtype " << c.mtype << ", flags " << std::hex << c.flags);
    prop_block block;
    set(block, pk_flags, c.flags);
    set(block, pk_mtype, static_cast<uint32_t>(c.mtype));
    zvk_mover* m = make("bldg", key++, &block);
    ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
    EXPECT_EQ(kit_body_motion_type(m->body), c.motion);
    ASSERT_TRUE(m->stream_in_out(false));
    m->detach_all();
  }
}

TEST_F(zvk_mover_test, a_state_of_other_chunk_content_fails_the_stream_in) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  zvk_mover* m = make("bldg", 503);
  ASSERT_TRUE(m->stream_in_out(true));
  destroyable_shape_set_piece(m->shape, 3, false);
  ASSERT_TRUE(m->stream_in_out(false));
  zvk_mover* again = copy(m);
  m->detach_all();
  // There are two stamps to change: the mover's own here, and the one stored inside the saved
  // shape state, which starts at its byte 2.
  again->content_stamp ^= 1;
  again->shape_key = 603;
  // The saved stamp now differs from the chunk's.
  uint16_t size = 0;
  uint8_t* bytes = again->state_block->slot[STATE_SLOT_SHAPE];
  // The slot must be filled, or the byte changed below would not belong to a saved state at all.
  ASSERT_NE(state_block_slot(again->state_block, STATE_SLOT_SHAPE, &size), nullptr);
  bytes[2] ^= 1;
  EXPECT_FALSE(again->stream_in_out(true));
  EXPECT_NE(std::string(thread_message_buffer()).find("*** Warning: Failed to decompress destroyable shape: bldg"),
            std::string::npos)
      << thread_message_buffer();
  // A failed stream-in passes the mover to the delete hook exactly once. The hook only records it,
  // so the mover can still be read and detached below.
  ASSERT_EQ(g_deleted.size(), 1u);
  EXPECT_EQ(g_deleted[0], again);
  EXPECT_EQ(again->shape, nullptr);
  again->detach_all();
}

// Damaged saved properties are refused at stream-in with the warning, never read past.
TEST_F(zvk_mover_test, damaged_saved_properties_are_refused) {
  ASSERT_NE(load_grid("bldg", 4, 3, 1), nullptr);
  const uint16_t odd[] = {0};  // 1 byte used below
  // The grid has pieces 0 to 11, so 12 is the first index out of range, the tightest case for the
  // check. The two zeros after the first word are overwritten with the chunk's stamp further down.
  const uint16_t past_pieces[] = {3, 0, 0, 12, 0};
  // 12 again, one past the last piece, this time among the world anchors.
  const uint16_t anchors_past[] = {0, 12};
  // The buffer is 12 bytes long and cannot hold the five decals it announces.
  const uint32_t decals_past[] = {5, 0, 0};
  const uint8_t links_odd[21] = {};
  // The size is stored apart from the bytes because the first row uses a single byte of a two-byte
  // array.
  struct bad {
    const char* what;
    const prop_key* key;
    const void* bytes;
    uint16_t size;
  } cases[] = {
      {"odd shape state", &pk_shape_state, odd, 1},
      {"index past the pieces", &pk_shape_state, past_pieces, sizeof past_pieces},
      {"anchors past the pieces", &pk_world_anchors, anchors_past, sizeof anchors_past},
      {"decal count past the buffer", &pk_decal_list, decals_past, sizeof decals_past},
      {"broken link record", &pk_dynamic_links, links_odd, sizeof links_odd},
  };
  uint32_t key = 700;
  for (const bad& c : cases) {
    // Cleared per row, since each row expects exactly one delete request of its own.
    g_deleted.clear();
    prop_block block;
    // The record is created with exactly the size of the row, so the damaged length itself reaches
    // the mover along with the bytes.
    prop_record* r = prop_block_add(&block, *c.key, c.size, PROP_TYPE_BUFFER);
    ASSERT_NE(r, nullptr);
    std::memcpy(prop_record_value(r), c.bytes, c.size);
    // Saved with the chunk's content: a state of other content would be dropped, not checked.
    const uint32_t stamp = chunk_find_by_name("bldg")->content_stamp;
    set(block, pk_dest_checksum, stamp);
    zvk_mover* m = make("bldg", key++, &block);
    // The stamped index case must carry the chunk's stamp to reach the index check.
    if (c.key == &pk_shape_state && c.size > 2) {
      uint8_t* s = m->state_block->slot[STATE_SLOT_SHAPE];
      // Copied bytewise, because offset 2 is not aligned for a 32-bit write.
      std::memcpy(s + 2, &stamp, 4);
    }
    EXPECT_FALSE(m->stream_in_out(true)) << c.what;
    EXPECT_NE(std::string(thread_message_buffer()).find("Failed to decompress"), std::string::npos) << c.what;
    EXPECT_EQ(g_deleted.size(), 1u) << c.what;
    // Needed after a failed stream-in too: saved state still attached to the mover would show up
    // in the page count.
    m->detach_all();
  }
}

TEST_F(zvk_mover_test, game_destroyed_pct_is_written_only_away_from_the_default) {
  ASSERT_NE(load_grid("bldg", 2, 1, 1), nullptr);
  zvk_mover* m = make("bldg", 504);
  // 0.305 is the default and must leave no record, while 0.32 must leave one. The exact float
  // comparison below works because pct holds the very same literal.
  for (float pct : {0.305f, 0.32f}) {
    m->game_destroyed_pct = pct;
    prop_block block;
    ASSERT_TRUE(m->serialize_prop_block(&block, false));
    EXPECT_EQ(prop_block_find(&block, pk_game_destroyed_pct.hash) != nullptr, pct == 0.32f) << pct;
  }
}

TEST_F(zvk_mover_test, melee_hits_wait_for_the_damage_delay) {
  ASSERT_NE(load_grid("bldg", 2, 1, 1), nullptr);
  // Static so that the hook, a lambda without captures, can reach it. It is set to zero again
  // because it outlives the case.
  static int hits = 0;
  hits = 0;
  zvk_mover_hooks_get().take_hit = [](zvk_mover*, object_handle, float, const vector3*, int kind, int) {
    // Adds one for a melee hit and nothing for another kind, so a hit passed on with the wrong
    // kind is not counted.
    hits += kind == HIT_KIND_MELEE;
    return true;
  };
  zvk_mover* m = make("bldg", 505);
  ASSERT_TRUE(m->stream_in_out(true));
  // The call returns true although the hit does not reach the hook, so the return value alone does
  // not tell whether damage was passed on.
  EXPECT_TRUE(object_mover_hit_by_melee(m, OBJECT_HANDLE_NONE, 10.0f, m->position, vector3{1, 0, 0}, 0));
  EXPECT_EQ(hits, 0);
  timestamp_set(m->damage_delay, 0);  // the delay has run out
  EXPECT_TRUE(object_mover_hit_by_melee(m, OBJECT_HANDLE_NONE, 10.0f, m->position, vector3{1, 0, 0}, 0));
  EXPECT_EQ(hits, 1);
  ASSERT_TRUE(m->stream_in_out(false));
}

// In modes 1 and 2 the values 0, 2 and 3 have results of their own and the other rows collapse to
// one: 0.5 and 7 both give 1, while 1 and 9 both give 10. In mode 3 the value 5 is kept, but 1 and
// -2 become 80. Mode 4 hands 42 through unchanged.
TEST(object_mover, control_rule) {
  struct row {
    int mode;
    float value;
    float expected;
  } rows[] = {{0, 5, 0},  {1, 0, 0},  {1, 0.5f, 1}, {1, 7, 1},   {1, 2, 2},  {1, 3, 3}, {2, 0, 0},  {2, 1, 10},
              {2, 9, 10}, {2, 2, 12}, {2, 3, 15},   {3, -2, 80}, {3, 1, 80}, {3, 5, 5}, {4, 42, 42}};
  for (const row& r : rows)
    EXPECT_EQ(object_mover_control_value(r.mode, r.value), r.expected) << r.mode << " " << r.value;
}

}  // namespace

namespace {

TEST(zvk_mover_class, registers_its_own_class_and_answers_the_world_hooks) {
  // Registration has to come first, because the lookup of the slot depends on it.
  ASSERT_TRUE(world_classes_register()) << thread_scratch_text();
  const object_type_slot* slot = object_type_registry_find(object_type_id("zvk_mover"));
  ASSERT_NE(slot, nullptr);
  // Counts are compared with this starting value and not with zero, so objects still alive from
  // elsewhere do not disturb the case.
  const int used = world_class_objects_used("zvk_mover");
  object* obj = slot->alloc();
  ASSERT_NE(obj, nullptr);
  // The slot hands out a plain object pointer. The cast proves that it really built a zvk_mover
  // and not just something with the right name.
  auto* m = dynamic_cast<zvk_mover*>(obj);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(obj->get_class_name(), "zvk_mover");
  EXPECT_EQ(world_class_objects_used("zvk_mover"), used + 1);

  m->shape_key = 77;
  m->mover_flags = MOVER_DEBRIS;
  mover_facts facts;
  ASSERT_TRUE(object_mover_read_facts(m, &facts));
  EXPECT_EQ(facts.shape_key, 77u);
  EXPECT_EQ(facts.mover_flags, MOVER_DEBRIS);
  // The name is stored without its extension. No chunk of that name is loaded, so the id stays at
  // none instead of the call failing.
  object_mover_take_chunk(m, "missing_destroyable.zvkchunkx");
  EXPECT_STREQ(m->chunk_name, "missing_destroyable");
  EXPECT_EQ(m->chunk, CHUNK_ID_NONE);

  // A mover of another class has no such facts, and the result is false.
  test_mover plain;
  EXPECT_FALSE(object_mover_read_facts(&plain, &facts));

  // Returns the object to its class, so neither obj nor m may be used after this line.
  obj->release();
  EXPECT_EQ(world_class_objects_used("zvk_mover"), used);
}

}  // namespace

namespace {

// Time in microseconds that moves only when a case adds to it or something sleeps, so a fade can
// be stopped at an exact point.
int64_t g_fade_now_us = 0;
int64_t fade_now(void*) { return g_fade_now_us; }
// Sleeping moves the clock on instead of waiting, so a wait would end at once.
void fade_sleep(void*, int64_t us) { g_fade_now_us += us; }
const clock_source FADE_CLOCK{fade_now, fade_sleep, nullptr};

// The smallest concrete mover the fade needs. release() is empty because the object lives on the
// stack of the case.
class fade_mover : public object_mover {
 public:
  const char* get_class_name() override { return "fade_mover"; }
  void release() override {}
};

TEST(object_mover_fade, fades_out_beyond_the_threshold_and_back_in_when_closer) {
  // The source is replaced before timer_init, so the timers start from the same clock that the
  // case moves.
  clock_set_source(&FADE_CLOCK);
  timer_init();
  fade_mover m;
  // Distances are squared, so 40 m lies beyond the 35 m threshold and 20 m inside it without a
  // square root.
  const float far = 40.0f * 40.0f, near = 20.0f * 20.0f, threshold = 35.0f * 35.0f;
  EXPECT_TRUE(object_mover_fade_update(&m, far, threshold));  // starts
  // A whole fade takes 350000 microseconds, so this is the halfway point, where alpha is near 127.
  // The same step again completes the fade.
  g_fade_now_us += 175000;
  EXPECT_TRUE(object_mover_fade_update(&m, far, threshold));
  EXPECT_NEAR(m.alpha, 127, 1);
  g_fade_now_us += 175000;
  // True means a fade is still running. The call that reaches zero already returns false and sets
  // the faded-out flag.
  EXPECT_FALSE(object_mover_fade_update(&m, far, threshold));
  EXPECT_EQ(m.alpha, 0);
  EXPECT_TRUE(m.mover_flags & MOVER_FADED_OUT);
  EXPECT_FALSE(object_mover_fade_update(&m, far, threshold)) << "stays faded out";

  object_mover_fade_update(&m, near, threshold);  // fade in starts
  // 100 of 350 milliseconds leave the level strictly between nothing and full, which the turn
  // below depends on.
  g_fade_now_us += 100000;
  object_mover_fade_update(&m, near, threshold);
  const uint16_t part = m.alpha;
  EXPECT_GT(part, 0);
  EXPECT_LT(part, MOVER_ALPHA_FULL);
  // Turning round keeps the level.
  object_mover_fade_update(&m, far, threshold);
  // The clock does not move between these calls, so a change in alpha would be a jump caused by
  // the change of direction itself.
  object_mover_fade_update(&m, far, threshold);
  EXPECT_NEAR(m.alpha, part, 1);
  object_mover_fade_update(&m, near, threshold);
  // The fade resumes from a partial level, so the time of a whole fade is more than enough to
  // finish it.
  g_fade_now_us += 350000;
  object_mover_fade_update(&m, near, threshold);
  EXPECT_EQ(m.alpha, MOVER_ALPHA_FULL);
  EXPECT_FALSE(m.mover_flags & (MOVER_FADING_IN | MOVER_FADING_OUT | MOVER_FADED_OUT));
  // The normal clock returns and the timers start again from it, or later cases would run on a
  // clock that stands still.
  clock_set_source(nullptr);
  timer_init();
}

}  // namespace

namespace {

// Three buildings of one chunk stream in with fixed bodies whose rays hit the present pieces, and
// out again leaving no shape, body or state behind.
TEST_F(zvk_mover_test, three_buildings_stream_in_with_bodies_that_rays_hit) {
  ASSERT_NE(load_grid("bldg", 3, 1, 1), nullptr);
  // Taken as a baseline, since other shapes may be alive. The count must be back at this value at
  // the end.
  const int shapes = destroyable_shape_live_count();
  zvk_mover* m[3];
  for (int i = 0; i < 3; ++i) {
    // Keys 800 to 802 give each building its own state, so the piece removed from the middle one
    // stays in the others.
    m[i] = make("bldg", 800 + i);
    ASSERT_TRUE(m[i]->stream_in_out(true)) << thread_scratch_text();
    EXPECT_EQ(m[i]->mtype, 0);
  }
  EXPECT_EQ(destroyable_shape_live_count(), shapes + 3);
  destroyable_shape_set_piece(m[1]->shape, 1, false);
  // Removing a piece changes the shape alone. The ray tests the body, which has to be brought into
  // line first.
  ASSERT_TRUE(destroyable_shape_sync_kit(m[1]->shape, m[1]->body));
  for (int i = 0; i < 3; ++i) {
    // Down through the piece with index 1 (x 1..2), in the body's frame.
    kit_closest_ray_collector hit;
    ASSERT_TRUE(kit_body_ray_cast(m[i]->body, kit_ray_input{{1.5f, 5.0f, 0.5f}, {1.5f, -5.0f, 0.5f}}, &hit));
    // Only the building with index 1 lost the piece under the ray, so it alone lets the ray
    // through.
    EXPECT_EQ(hit.has_hit(), i != 1) << i;
    if (hit.has_hit()) {
      // The innermost key of the hit path is the piece index, which ties a hit on the body back to
      // a piece of the shape.
      EXPECT_EQ(kit_key_path_innermost(hit.hit.path), 1u);
    }
  }
  for (zvk_mover* each : m) {
    ASSERT_TRUE(each->stream_in_out(false));
    EXPECT_EQ(each->body, BODY_NONE);
    each->detach_all();
  }
  EXPECT_EQ(destroyable_shape_live_count(), shapes);
}

}  // namespace

namespace {

// A zone-state write while streamed in must not freeze the state: later breakage still counts.
TEST_F(zvk_mover_test, breakage_after_a_property_write_is_kept_at_stream_out) {
  ASSERT_NE(load_grid("bldg", 4, 1, 1), nullptr);
  zvk_mover* m = make("bldg", 900);
  ASSERT_TRUE(m->stream_in_out(true));
  destroyable_shape_set_piece(m->shape, 0, false);
  prop_block written;
  // Written while the shape is live, with only piece 0 missing. The block is not read back; what
  // matters is the effect of the write on the mover.
  ASSERT_TRUE(m->serialize_prop_block(&written, false));
  destroyable_shape_set_piece(m->shape, 2, false);
  ASSERT_TRUE(m->stream_in_out(false));
  zvk_mover* again = copy(m);
  m->detach_all();
  again->shape_key = 901;
  ASSERT_TRUE(again->stream_in_out(true)) << thread_scratch_text();
  // Pieces 0 and 2 are gone. Had the stream-out reused the state from the earlier write, piece 2
  // would come back and the list would read 1, 2, 3.
  EXPECT_EQ(present(again), (std::vector<int>{1, 3}));
  ASSERT_TRUE(again->stream_in_out(false));
  again->detach_all();
}

// What a zone state keeps of a building (slot 6): its level record while it is untouched and
// fixed, its properties once changed, nothing for a wrecked dynamic part.
TEST_F(zvk_mover_test, a_zone_state_keeps_an_untouched_building_by_handle_and_a_changed_one_by_properties) {
  ASSERT_NE(load_grid("bldg", 2, 1, 1), nullptr);
  zvk_mover* m = make("bldg", 910);
  m->flags_b |= OBJECT_B_WORLD_LEVEL;  // no zone grid here: its own zone is not asked
  // Neighbouring rows isolate one condition each: an untouched building is kept by handle when
  // fixed but needs properties when dynamic, and a dynamic part is dropped at damage 0.9995 but
  // saved at 0.5. The last row shows that a mover flag alone can rule out keeping an untouched,
  // fixed building by handle.
  const struct {
    uint32_t zvk_flags, mover_flags;
    int32_t mtype;
    float damage;
    int kind;
  } cases[] = {{ZVK_UNTOUCHED, 0, 0, 0.0f, SAVE_KIND_KEEP},
               {0, 0, 0, 0.2f, SAVE_KIND_PROPERTIES},
               {ZVK_UNTOUCHED, 0, 1, 0.0f, SAVE_KIND_PROPERTIES},
               {0, 0, 1, 0.9995f, SAVE_KIND_NONE},
               {0, 0, 1, 0.5f, SAVE_KIND_PROPERTIES},
               {ZVK_UNTOUCHED, 0x20000, 0, 0.0f, SAVE_KIND_PROPERTIES}};
  for (const auto& c : cases) {
    // The mover is not streamed in, so the fields are simply assigned. All four are written in
    // every round, so nothing carries over from the row before.
    m->zvk_flags = c.zvk_flags;
    m->mover_flags = c.mover_flags;
    m->mtype = c.mtype;
    m->damage_percent = c.damage;
    EXPECT_EQ(m->get_save_kind(), c.kind) << c.zvk_flags << " " << c.mover_flags << " " << c.mtype << " " << c.damage;
  }
}

// A zone that unloads takes a broken building and the part that broke away from it; the state
// buffer of their key goes with them. Read back, whichever streams in first, each holds its own
// pieces again, the links inside each are whole and the links between them broken.
TEST_F(zvk_mover_test, a_building_and_its_part_come_back_from_their_properties_with_their_pieces_and_links) {
  const destroyable_base* base = load_grid("bldg", 4, 1, 1);  // links 0-1, 1-2, 2-3
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(base->link_count, 3u);
  for (const bool part_first : {true, false}) {
    SCOPED_TRACE(part_first ? "part first" : "building first");
    // Each order gets a key of its own, so the second round cannot pick up state from the first.
    const uint32_t key = part_first ? 920 : 921;
    zvk_mover* building = make("bldg", key);
    ASSERT_TRUE(building->stream_in_out(true)) << thread_scratch_text();
    // The fracture's work: the pieces with index 2 and 3 move to a new shape of the key, the link
    // between the two groups breaks.
    prop_block part_block;
    set(part_block, pk_flags, MOVER_DEBRIS);
    zvk_mover* part = make("bldg", key, &part_block);
    // The part gets its shape before its stream-in, under the same key as the building. Both
    // therefore share one state buffer, and each piece must be present in just one of the two
    // shapes.
    part->shape = destroyable_shape_create(base, key);
    ASSERT_NE(part->shape, nullptr);
    for (uint32_t piece : {2u, 3u}) {
      destroyable_shape_set_piece(building->shape, piece, false);
      destroyable_shape_set_piece(part->shape, piece, true);
    }
    // Finds the link by its ends, whichever way round they are stored. Link 0-1 touches 1 but not
    // 2, link 2-3 touches 2 but not 1, so 1-2 alone is broken.
    for (uint32_t link = 0; link < 3; ++link)
      if (base->links[link].piece_a == 1 || base->links[link].piece_b == 1)
        if (base->links[link].piece_a == 2 || base->links[link].piece_b == 2)
          destroyable_shape_break_link(link, building->shape);
    destroyable_shape_update(part->shape);
    ASSERT_TRUE(part->stream_in_out(true)) << thread_scratch_text();
    // The pieces were moved directly, so the building still counts as untouched, and an untouched
    // fixed building is kept by its level record and not by properties.
    building->zvk_flags &= ~ZVK_UNTOUCHED;
    // The zone's state is written while both hold their shapes; then they are gone.
    zvk_mover* building_again = copy(building);
    zvk_mover* part_again = copy(part);
    // Both have to let go. The buffer belongs to the key, and one remaining holder would keep it
    // alive and hide a gap in the saved properties.
    for (zvk_mover* m : {building, part}) {
      ASSERT_TRUE(m->stream_in_out(false));
      m->detach_all();
    }
    ASSERT_EQ(destroyable_shape_find(key), nullptr) << "the key's state buffer went with them";
    EXPECT_TRUE(part_again->mover_flags & MOVER_DEBRIS);
    // Whichever comes first creates the key's state anew and the other joins it, so the second
    // must add its own pieces without undoing those of the first.
    for (zvk_mover* m : part_first ? std::vector{part_again, building_again} : std::vector{building_again, part_again})
      ASSERT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
    EXPECT_EQ(present(building_again), (std::vector<int>{0, 1}));
    EXPECT_EQ(present(part_again), (std::vector<int>{2, 3}));
    for (uint32_t link = 0; link < 3; ++link) {
      const int a = base->links[link].piece_a, b = base->links[link].piece_b;
      // A strength of zero or more counts as whole, a negative one as broken. Ends on the same
      // side of the split give whole, so 0-1 and 2-3 hold and 1-2 does not.
      EXPECT_EQ(building_again->shape->state->links[link] >= 0, (a < 2) == (b < 2)) << link;
    }
    for (zvk_mover* m : {building_again, part_again}) {
      ASSERT_TRUE(m->stream_in_out(false));
      m->detach_all();
    }
  }
}

}  // namespace
