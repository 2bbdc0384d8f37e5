/*
 * Runs shape cutters against a fake surrounding: the sphere search returns a list the test chose,
 * deletions are only recorded, and the explosion table is a two-entry array. A cutter is filled
 * from a prop block, streamed in and then worked step by step while the test moves the game clock.
 * Its effects are read from the destruction queue, the last script event and the message text.
 * Hooks, queue and table are global, so the fixture sets them before each test and undoes them
 * afterwards.
 */
#include "destruction/shape_cutter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/clock.h"
#include "base/message.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_queue.h"
#include "destruction/zvk_mover.h"
#include "effects/explosion_table.h"
#include "script/script_events.h"
#include "services/script_services.h"
#include "tests/script_event_watch.h"
#include "world/effect_hooks.h"
#include "world/object_classes.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

std::vector<object*> g_in_range;
std::vector<object*> g_deleted;

// Ignores the centre and the radius, so what a cutter finds depends on g_in_range alone, even when
// its cut radius is still near zero. It writes no more than capacity entries.
int listed_objects(const vector3&, float, int, object** out, int capacity) {
  int n = 0;
  for (object* o : g_in_range)
    if (n < capacity) out[n++] = o;
  return n;
}
// Leaves the object alone, which the tests need: their cutters are local variables, and the same
// one may be reported more than once.
void record_delete(object* obj) { g_deleted.push_back(obj); }

explosion_info g_infos[2];

class shape_cutter_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks are reset before the fakes go in; a reset after that would throw them away.
    shape_cutter_hooks_reset();
    shape_cutter_hooks_get().objects_in_sphere = listed_objects;
    shape_cutter_hooks_get().delete_object = record_delete;
    shape_cutter_reset();
    destruction_queue_reset();
    script_services_get().raise_event = script_raise_event;  // the scripts' recording stand-in
    script_events_clear();
    g_in_range.clear();
    g_deleted.clear();
    g_infos[0] = explosion_info{"grow"};
    g_infos[0].id = 7;
    g_infos[0].radius = 10.0f;
    g_infos[0].duration_ms = 1000;
    g_infos[0].index_byte = 3;
    g_infos[0].building_damage = 900;
    g_infos[1] = explosion_info{"pulses"};
    g_infos[1].id = 8;
    g_infos[1].radius = 6.0f;
    g_infos[1].duration_ms = 1000;
    g_infos[1].pulse_interval_ms = 250;
    explosion_table_stand_in(g_infos, 2);
    // The copy has to be taken before the next line changes the hooks, because TearDown puts this
    // copy back.
    world_hooks_ = world_effect_hooks_get();
    world_effect_hooks_get().explosion_from_id = explosion_info_from_id;
    building_.type = OBJECT_TYPE_MOVER;
    building_.subtype = 1;
    building_.handle = 0x01ff0005;
    building_.flags_b |= OBJECT_B_STREAMED_IN;
  }
  void TearDown() override {
    // The building only borrows the shape. Members are destroyed in reverse order, so
    // stand_in_shape_ goes before building_, which would otherwise be left pointing at a dead
    // shape.
    building_.shape = nullptr;
    explosion_table_stand_in(nullptr, 0);
    world_effect_hooks_get() = world_hooks_;  // the binary's installed hooks
    destruction_queue_reset();
    shape_cutter_hooks_reset();
    script_services_reset();
  }
  // The clock takes microseconds. Widening to 64 bits before multiplying keeps long times from
  // overflowing an int.
  static void advance_ms(int ms) { game_clock_advance(int64_t{ms} * 1000, int64_t{ms} * 1000); }
  // A cutter read from a block with the explosion definition id (and an outer radius when > 0).
  static bool read(shape_cutter* c, uint32_t definition, float outer_radius) {
    prop_block block;
    EXPECT_TRUE(prop_block_set_value(&block, pk_exp_info.hash, &definition, 4));
    if (outer_radius > 0.0f) {
      EXPECT_TRUE(prop_block_set_value(&block, pk_outer_radius.hash, &outer_radius, 4));
    }
    // True reads the block into the cutter; false writes the cutter out to the block.
    return c->serialize_prop_block(&block, true);
  }
  // The newest request, or null when the queue is empty, so a test should assert the count before
  // it dereferences the result.
  static const destruction_request* last_request() {
    return destruction_queue_count() ? destruction_queue_at(destruction_queue_count() - 1) : nullptr;
  }

  world_effect_hooks world_hooks_{};
  zvk_mover building_;
  zvk_destroyable_shape stand_in_shape_;
};

// The first work call queues a shatter with the definition's building damage, and later calls
// queue cuts. The radius follows the elapsed share of the life: 500 of 1000 ms at a full radius of
// 10 gives 5. The tolerances leave room for a few milliseconds on the clock.
TEST_F(shape_cutter_test, the_cut_grows_from_nothing_to_the_full_radius_over_the_life) {
  shape_cutter c;
  ASSERT_TRUE(read(&c, 7, 0.0f)) << thread_scratch_text();
  ASSERT_TRUE(c.stream_in_out(true));
  building_.shape = &stand_in_shape_;
  g_in_range.push_back(&building_);
  EXPECT_TRUE(shape_cutter_work(&c)) << "the explosion goes off once";
  ASSERT_EQ(destruction_queue_count(), 1);
  EXPECT_EQ(last_request()->kind, DESTRUCTION_SHATTER);
  EXPECT_EQ(last_request()->amount.damage, 900u);
  EXPECT_EQ(script_last_event(), 1);
  EXPECT_TRUE(shape_cutter_work(&c));
  ASSERT_EQ(last_request()->kind, DESTRUCTION_CUT);
  EXPECT_NEAR(last_request()->amount.radius, 0.0f, 0.05f);
  EXPECT_EQ(last_request()->info, 3);
  advance_ms(500);
  EXPECT_TRUE(shape_cutter_work(&c));
  EXPECT_NEAR(last_request()->amount.radius, 5.0f, 0.1f);
}

TEST_F(shape_cutter_test, a_building_that_is_not_streamed_in_only_gets_the_message) {
  shape_cutter c;
  // The table has no id 255, yet this reads fine because the block brings its own radius.
  ASSERT_TRUE(read(&c, 255, 4.0f));
  c.stream_in_out(true);
  // The building still carries OBJECT_B_STREAMED_IN; what it lacks is a shape, and that is what
  // brings up the message. The number in the text is its handle, 0x01ff0005, in decimal.
  g_in_range.push_back(&building_);
  msg_set("-");
  EXPECT_TRUE(shape_cutter_work(&c));
  EXPECT_EQ(destruction_queue_count(), 0);
  EXPECT_STREQ(thread_scratch_text(), "uh... trying to cut a zvk_mover that isn't streamed in: 33488901");
}

TEST_F(shape_cutter_test, a_zone_state_keeps_the_definition_by_id_and_unknown_ids_are_refused) {
  shape_cutter c;
  ASSERT_TRUE(read(&c, 7, 0.0f));
  c.owner = 0x01ff0009;
  prop_block saved;
  ASSERT_TRUE(c.serialize_prop_block(&saved, false));
  shape_cutter back;
  ASSERT_TRUE(back.serialize_prop_block(&saved, true)) << thread_scratch_text();
  EXPECT_EQ(back.definition(), &g_infos[0]);
  EXPECT_EQ(back.has_exp_info, 1);
  EXPECT_EQ(back.owner, 0x01ff0009u);
  // The block held no radius at first, so this value came from definition 7.
  EXPECT_FLOAT_EQ(back.outer_radius, 10.0f);

  shape_cutter bad;
  EXPECT_FALSE(read(&bad, 99, 0.0f));
  EXPECT_NE(std::string(thread_scratch_text()).find("unknown explosion definition id 99"), std::string::npos);
  EXPECT_FALSE(read(&bad, 0x12345678, 3.0f)) << "an address-like value is no id";
  prop_block empty;
  EXPECT_FALSE(bad.serialize_prop_block(&empty, true)) << "a cutter without a radius needs a definition";
  // Id 7 is valid, so the radius alone causes each refusal. NaN needs its own case because every
  // ordered comparison with it is false, so a plain test for less than zero would let it through.
  for (float radius : {-1.0f, std::nanf(""), INFINITY}) {
    prop_block saved;
    const uint32_t id = 7;
    prop_block_set_value(&saved, pk_exp_info.hash, &id, 4);
    prop_block_set_value(&saved, pk_outer_radius.hash, &radius, 4);
    EXPECT_FALSE(bad.serialize_prop_block(&saved, true)) << "a saved radius of " << radius << " is no length";
  }
}

TEST_F(shape_cutter_test, pulses_cut_at_their_interval_and_a_full_queue_drops_quietly) {
  shape_cutter c;
  ASSERT_TRUE(read(&c, 8, 0.0f));
  c.stream_in_out(true);
  // A life of 1000 ms at one pulse per 250 ms.
  EXPECT_EQ(c.pulse_count, 4);
  building_.shape = &stand_in_shape_;
  g_in_range.push_back(&building_);
  EXPECT_TRUE(shape_cutter_work(&c));
  EXPECT_EQ(destruction_queue_count(), 0);
  EXPECT_FALSE(shape_cutter_work(&c)) << "waits for the next pulse";
  advance_ms(250);
  EXPECT_TRUE(shape_cutter_work(&c));
  ASSERT_EQ(destruction_queue_count(), 1);
  // A quarter of the life has passed, so the cut has a quarter of the full radius of 6.
  EXPECT_NEAR(last_request()->amount.radius, 1.5f, 0.1f);
  // Fills the remaining slots, so the next pulse finds no room for its cut. That call must still
  // return true and leave the "-" marker untouched.
  while (destruction_queue_count() < DESTRUCTION_QUEUE_CAPACITY) {
    ASSERT_NE(destruction_request_add(DESTRUCTION_REPAIR, 1, OBJECT_HANDLE_NONE, -1, -1, 0, nullptr, REQUEST_KEY_EMPTY,
                                      {}, {}, 0),
              nullptr);
  }
  msg_set("-");
  advance_ms(250);
  EXPECT_TRUE(shape_cutter_work(&c));
  EXPECT_STREQ(thread_scratch_text(), "-");
}

TEST_F(shape_cutter_test, two_active_cutters_alternate_one_per_frame) {
  shape_cutter a, b;
  ASSERT_TRUE(read(&a, 255, 2.0f));
  ASSERT_TRUE(read(&b, 255, 2.0f));
  a.type = b.type = SHAPE_CUTTER_TYPE;
  a.stream_in_out(true);
  b.stream_in_out(true);
  world w;
  object* objects[2] = {&a, &b};
  uint16_t items[2] = {0, 1};
  w.objects = objects;
  w.type_lists[SHAPE_CUTTER_TYPE] = {items, 2, 2};
  // Each frame should work one cutter, and each of these asks for deletion when worked, so the
  // recorded deletions show whose turn it was. Both stay in the list because the hook removes
  // nothing.
  for (int frame = 0; frame < 4; ++frame) shape_cutter_frame(&w);
  ASSERT_EQ(g_deleted.size(), 4u);
  EXPECT_EQ(g_deleted[0], &a);
  EXPECT_EQ(g_deleted[1], &b);
  EXPECT_EQ(g_deleted[2], &a);
  EXPECT_EQ(g_deleted[3], &b);
  // The two arrays are declared after the world and die before it, so it has to let go of them
  // first.
  w.objects = nullptr;
  w.type_lists[SHAPE_CUTTER_TYPE] = {};
}

TEST(shape_cutter_class, registers_its_own_class) {
  ASSERT_TRUE(world_classes_register()) << thread_scratch_text();
  const int used = world_class_objects_used("shape_cutter");
  // Zero is enough: the class must be known, but no cutter has to exist.
  EXPECT_GE(used, 0);
}

}  // namespace
