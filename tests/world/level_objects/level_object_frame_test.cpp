// The level-object class frame: class pools, default and round-tripped properties, class tables.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/xtbl.h"
#include "tests/world/world_fixture.h"
#include "world/level_objects/constraint.h"
#include "world/level_objects/debris.h"
#include "world/level_objects/level_object_frame.h"
#include "world/object_classes.h"
#include "world/property_helpers.h"

namespace {

// One class built on the frame: how to make a block for a fresh object of it, and how many are in use.
struct frame_class_case {
  const char* name;
  int capacity;
  // Fills the block for one new object and answers false if that fails. The anchor is a live
  // object that a constraint takes as its child; debris has no use for it.
  std::function<bool(prop_block*, object* anchor)> block;
  std::function<int()> used;
};

// A further class on the frame is put through the pool test by adding a row here, since the test
// reads nothing about a class beyond these four fields.
std::vector<frame_class_case> classes() {
  return {
      {"constraint", CONSTRAINT_CAPACITY,
       [](prop_block* block, object* anchor) {
         constraint_template t;
         constraint_template_init(&t);
         t.kind = CONSTRAINT_KIND_LINK;
         // The host is left empty and only the child is given, so one anchor can serve every
         // constraint the test makes.
         return constraint_props_build(t, block, OBJECT_HANDLE_NONE, anchor->handle, -1, -1, -1, matrix43{});
       },
       constraints_used},
      {"object_debris", DEBRIS_CAPACITY,
       [](prop_block* block, object*) {
         debris_create_info info;
         info.position = {10, 2, 10};
         info.kept = 1;
         return debris_props_build(block, info);
       },
       debris_count},
  };
}

class level_object_frame : public world_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << message();
    world_test::SetUp();
    zone_ = zone("terr_07_07");
  }
  // Builds a new block for each object, because a debris creation record is accepted only once and
  // a shared block would fail on its second use. The answer is null both when the block cannot be
  // built and when the object is refused.
  object* make(const frame_class_case& c, object* anchor) {
    prop_block block;
    if (!c.block(&block, anchor)) return nullptr;
    return object_create(w_, class_id(c.name), &block, zone_, OBJECT_HANDLE_NONE);
  }
  world_zone* zone_ = nullptr;
};

TEST_F(level_object_frame, a_full_pool_refuses_one_more_and_a_release_hands_back_the_same_element_once) {
  for (const frame_class_case& c : classes()) {
    SCOPED_TRACE(c.name);
    object* anchor = probe({10, 2, 10}, zone_);
    ASSERT_NE(anchor, nullptr);
    // The pool need not be empty at the start, so the fill runs from the count found here and the
    // end is compared with it.
    const int before = c.used();
    std::vector<object*> made;
    for (int i = before; i < c.capacity; ++i) {
      object* o = make(c, anchor);
      ASSERT_NE(o, nullptr) << i << message();
      made.push_back(o);
    }
    // The refused object must leave no trace: the count stays at the capacity and no earlier
    // object is being destroyed to make room.
    EXPECT_EQ(make(c, anchor), nullptr) << "the pool is full";
    EXPECT_EQ(c.used(), c.capacity);
    for (object* o : made) ASSERT_FALSE(o->is_being_destroyed());
    EXPECT_EQ(object_from_handle(made.front()->handle), made.front()) << "the others are untouched";

    // Taken from the middle, so that getting it back cannot be put down to the pool handing out
    // its first or last element.
    object* gone = made[made.size() / 2];
    ASSERT_TRUE(object_destroy(gone, w_, false));
    world_run_pending(w_, PENDING_DELETE);
    EXPECT_EQ(c.used(), c.capacity - 1);
    // The pointer leads into the pool's own storage, which is still there after the object is
    // deleted. The count shows that the element is not given back twice.
    gone->release();  // a second release changes nothing
    EXPECT_EQ(c.used(), c.capacity - 1);
    object* again = make(c, anchor);
    EXPECT_EQ(again, gone) << "the released element comes back";
    EXPECT_EQ(c.used(), c.capacity);
    // The list still holds the pointer of the deleted object, and the new object has the same
    // address, so this loop destroys the refilled element too.
    for (object* o : made) object_destroy(o, w_, false);
    world_run_pending(w_, PENDING_DELETE);
    EXPECT_EQ(c.used(), before);
  }
}

TEST_F(level_object_frame, a_constraint_block_with_only_its_child_gets_the_defaults_and_writes_back_what_it_read) {
  object* child = probe({10, 2, 10}, zone_);
  object* host = probe({10, 5, 10}, zone_);
  // The block holds only a transform and a child, so every other field checked on this object must
  // come from a default.
  prop_block bare;
  ASSERT_TRUE(prop_block_set_transform(&bare, pk_op, {10, 2, 10}, matrix33()));
  ASSERT_TRUE(property_block_set_handle(pk_child_handle, &bare, child->handle));
  auto* plain = constraint_object_of(object_create(w_, class_id("constraint"), &bare, zone_, OBJECT_HANDLE_NONE));
  ASSERT_NE(plain, nullptr) << message();
  EXPECT_EQ(plain->kind(), CONSTRAINT_KIND_NONE);
  EXPECT_EQ(plain->host, OBJECT_HANDLE_NONE);
  EXPECT_EQ(plain->host_index, -1);
  EXPECT_EQ(plain->child_alt_index, -1);
  EXPECT_EQ(plain->tmpl.limit, -1.0f);

  constraint_template t;
  constraint_template_init(&t);
  t.kind = CONSTRAINT_KIND_LINK;
  t.first_frame.position = {0.5f, 0.25f, 0};
  constraint_values v;
  v.limits_on = 1;
  // These fractions are exact in binary, so the checks after the round trip can ask for equality
  // instead of closeness.
  v.min_limit = -0.5f;
  v.max_limit = 0.75f;
  v.friction = 2.0f;
  // Must come before the block is built, as the block is made from the template.
  constraint_template_set_values(&t, v);
  prop_block block;
  // The numbers 3, 4 and 5 differ so that swapped indices would show. The child's second index is
  // not passed and is expected back as -1.
  ASSERT_TRUE(constraint_props_build(t, &block, host->handle, child->handle, 3, 4, 5, matrix43{}));
  auto* first = constraint_object_of(object_create(w_, class_id("constraint"), &block, zone_, OBJECT_HANDLE_NONE));
  ASSERT_NE(first, nullptr) << message();
  // The second object is made from what the first one wrote, so a property lost in either writing
  // or reading shows up as a difference between them.
  prop_block written;
  ASSERT_TRUE(first->serialize_prop_block(&written, false));
  auto* second = constraint_object_of(object_create(w_, class_id("constraint"), &written, zone_, OBJECT_HANDLE_NONE));
  ASSERT_NE(second, nullptr) << message();
  EXPECT_EQ(second->host, host->handle);
  EXPECT_EQ(second->child, child->handle);
  EXPECT_EQ(second->host_index, 3);
  EXPECT_EQ(second->child_index, 4);
  EXPECT_EQ(second->host_alt_index, 5);
  EXPECT_EQ(second->child_alt_index, -1);
  // Comparing the encoded bytes covers all that is encoded in one check and does not depend on
  // padding inside the struct.
  uint8_t a[CONSTRAINT_TEMPLATE_BYTES], b[CONSTRAINT_TEMPLATE_BYTES];
  constraint_template_encode(first->tmpl, a);
  constraint_template_encode(second->tmpl, b);
  EXPECT_EQ(memcmp(a, b, sizeof a), 0);
  const constraint_values back = constraint_template_values(second->tmpl);
  EXPECT_EQ(back.limits_on, 1);
  EXPECT_EQ(back.max_limit, 0.75f);
}

// A record with the wrong type or size counts as missing.
TEST(level_object_readers, a_record_of_another_type_or_size_is_missing) {
  const prop_key key("host_index");
  prop_block block;
  int16_t narrow = 7;
  ASSERT_TRUE(prop_block_set_value(&block, key.hash, &narrow, sizeof narrow));
  // The stored record has two bytes and this reader wants four, so it fails and leaves -1 in
  // place. The 16-bit reader then finds the same record, which shows that the size was the reason
  // and not the key.
  int32_t value = -1;
  EXPECT_FALSE(level_object_read_i32(&block, key, &value));
  EXPECT_EQ(value, -1);
  uint16_t word = 0;
  EXPECT_TRUE(level_object_read_u16(&block, key, &word));
  EXPECT_EQ(word, 7);
  prop_block text;
  // Text is not turned into a number: the string "12" counts as missing for the integer reader.
  ASSERT_NE(prop_block_add_string("12", &text, key), nullptr);
  EXPECT_FALSE(level_object_read_i32(&text, key, &value));
  // A NaN has the right type and size and is refused all the same, so the caller's 1.0 survives.
  float nan = std::numeric_limits<float>::quiet_NaN(), f = 1.0f;
  prop_block odd;
  ASSERT_TRUE(prop_block_set_value(&odd, key.hash, &nan, sizeof nan));
  EXPECT_FALSE(level_object_read_float(&odd, key, &f));
  EXPECT_EQ(f, 1.0f);
}

struct test_record {
  const char* name;
  int32_t value;
  const char* note;
};

// False makes the table drop the record, as happens to "broken", which has no Value. Note is
// optional and becomes an empty string. The name is not written here.
bool parse_test_record(test_record* r, const xml_node* e, string_pool* strings) {
  if (!xtbl_read_int(&r->value, e, "Value")) return false;
  char note[32] = "";
  xtbl_try_read_string(note, sizeof note, e, "Note");
  // The text sits in a local buffer, so the record keeps the interned copy.
  r->note = strings->intern(note);
  return true;
}

TEST(level_object_tables, a_package_updates_a_record_by_name_and_its_unload_gives_back_only_what_it_added) {
  level_object_table<test_record, 4> table("Record", parse_test_record);
  xml_node* base = xtbl_open_text(
      "<root><Table><Record><Name>alpha</Name><Value>1</Value></Record>"
      "<Record><Name>beta</Name><Value>2</Value></Record>"
      "<Record><Name>broken</Name></Record></Table></root>");
  ASSERT_NE(base, nullptr) << thread_scratch_text();
  // The second argument says who owns the new records: -1 is the base table and 3, further down,
  // is a package.
  EXPECT_EQ(table.load_from(base, -1), 2) << "a record that does not parse is not taken";
  // The tree is closed straight after loading, so the lookups below also show that records do not
  // rely on it.
  xtbl_close(base);
  xml_node* package = xtbl_open_text(
      "<root><Table><Record><Name>ALPHA</Name><Value>10</Value><Note>new</Note></Record>"
      "<Record><Name>gamma</Name><Value>3</Value></Record>"
      "<Record><Name>delta</Name><Value>4</Value></Record>"
      "<Record><Name>epsilon</Name><Value>5</Value></Record></Table></root>");
  ASSERT_NE(package, nullptr) << thread_scratch_text();
  // ALPHA matches alpha whatever the case and takes no new slot. Gamma and delta fill slots three
  // and four, and epsilon would be the fifth, which turns the answer into -1 while the earlier
  // records stay.
  EXPECT_EQ(table.load_from(package, 3), -1) << "the fifth record finds no room";
  xtbl_close(package);
  ASSERT_NE(table.find("Alpha"), nullptr);
  EXPECT_EQ(table.find("alpha")->value, 10);
  EXPECT_STREQ(table.find("alpha")->note, "new");
  EXPECT_EQ(table.count(), 4);
  // Gamma and delta came with package 3 and go. Alpha was only changed by it and belongs to the
  // base table, so it stays with the value 10.
  table.unload(3);
  EXPECT_EQ(table.count(), 2);
  EXPECT_EQ(table.find("gamma"), nullptr);
  ASSERT_NE(table.find("beta"), nullptr);
  EXPECT_EQ(table.find("alpha")->value, 10) << "an update stays";
  table.unload(-1);
  EXPECT_EQ(table.count(), 2) << "the base table is not a package";
}

}  // namespace

namespace {

// A bare class on the frame's pool, for what the pool does on its own.
class pooled_probe : public object {
 public:
  const char* get_class_name() override { return "pooled_probe"; }
  // Does nothing, so a probe goes back to its pool only through the test's own calls.
  void release() override {}
};

std::vector<pooled_probe*> g_released;
void note_release(pooled_probe* p) { g_released.push_back(p); }

}  // namespace

TEST(level_object_pool_release, the_callback_sees_each_record_once_and_a_free_or_foreign_record_changes_nothing) {
  static level_object_pool<pooled_probe, 3> pool("probe pool", note_release);
  // Its records have the same type as those of the first pool, so only the address can tell the
  // two apart.
  static level_object_pool<pooled_probe, 4> other("other probe pool");
  g_released.clear();
  pooled_probe* a = pool.alloc();
  pooled_probe* b = pool.alloc();
  pooled_probe* c = pool.alloc();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(pool.alloc(), nullptr) << "a full pool refuses";
  pooled_probe* foreign = other.alloc();
  ASSERT_NE(foreign, nullptr);

  EXPECT_EQ(pool.release(b), c) << "answers the next used record";
  EXPECT_EQ(pool.release(b), nullptr) << "already free";
  EXPECT_EQ(pool.release(foreign), nullptr) << "a record of another pool";
  pooled_probe outside;
  EXPECT_EQ(pool.release(&outside), nullptr) << "a record of no pool";
  // Four calls to release leave one entry: the repeated one, the foreign record and the one on the
  // stack never reached the callback.
  EXPECT_EQ(g_released, std::vector<pooled_probe*>{b});
  EXPECT_EQ(pool.used(), 2);
  EXPECT_EQ(other.used(), 1);
  EXPECT_TRUE(other.pool().is_used(foreign));

  EXPECT_EQ(pool.alloc(), b) << "the freed record is the one handed out next";
  pool.release(a);
  pool.release(b);
  pool.release(c);
  // The record b is listed twice because it was handed out again in between. The callback runs
  // once per use, not once per address.
  EXPECT_EQ(g_released, (std::vector<pooled_probe*>{b, a, b, c}));
  EXPECT_EQ(pool.used(), 0);
}

TEST(level_object_helpers, the_aim_settles_in_three_levels_and_pointer_equal_compares_addresses) {
  // Both limits belong to the lower level: 500 ms still gives 0 and 501 gives 1, and 2000 gives 1
  // and 2001 gives 2.
  const std::pair<int32_t, int> cases[] = {{0, 0}, {500, 0}, {501, 1}, {2000, 1}, {2001, 2}, {60000, 2}};
  for (const auto& [held_ms, level] : cases) {
    timestamp aim;
    // A negative time puts the stamp in the past, as if the aim had begun held_ms ago.
    timestamp_set(aim, -held_ms);
    EXPECT_EQ(player_aim_settled_level(aim), level) << held_ms;
    EXPECT_EQ(player_aim_settled(aim), level == 2) << held_ms;
  }
  EXPECT_TRUE(player_aim_settled(timestamp{})) << "an aim never set is settled";
  int x = 0, y = 0;
  EXPECT_TRUE(pointer_equal(&x, &x));
  EXPECT_FALSE(pointer_equal(&x, &y));
  EXPECT_FALSE(pointer_equal(&x, nullptr));
}
