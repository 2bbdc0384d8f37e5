/*
 * Exercises the small containers on storage the tests can inspect, mostly memory handed in by the
 * caller. Expected results are exact slots, offsets and link values, so a change in layout or
 * probing order shows up as well as a wrong answer. Several storages are larger than the capacity
 * announced, or have spare bits, to catch writes past the end.
 */
#include <gtest/gtest.h>

#include "base/bit_array.h"
#include "base/bounded_array.h"
#include "base/index_list.h"
#include "base/list_interface.h"
#include "base/qhashtable.h"
#include "base/string_pool.h"

TEST(string_pool, interns_once_in_any_case_and_releases_to_a_mark) {
  char buffer[32];
  string_pool pool("names");
  EXPECT_EQ(pool.intern("x"), nullptr);  // no memory yet
  // From here on texts are packed one after another into the caller's 32 bytes, each with its
  // terminator: Rifle at 0, the added rifle at 6, so the mark below stands at 12.
  pool.attach(buffer, sizeof buffer, "names");
  const char* rifle = pool.intern("Rifle");
  EXPECT_EQ(rifle, buffer);
  EXPECT_EQ(pool.intern("RIFLE"), rifle);
  // add stores a new copy without looking for an equal text; intern is the one that searches.
  EXPECT_NE(pool.add("rifle"), rifle);
  pool.get_mark();
  EXPECT_NE(pool.intern("pistol"), nullptr);
  EXPECT_EQ(pool.count(), 3u);
  pool.release_to_saved_mark();
  EXPECT_EQ(pool.count(), 2u);
  // The same place pistol had before the release. It takes 7 bytes and leaves 13: too few for the
  // long text, enough for fits, so a refused add uses up no room.
  EXPECT_EQ(pool.intern("pistol"), buffer + 12);
  EXPECT_EQ(pool.add("a text too long for the rest"), nullptr);
  EXPECT_NE(pool.add("fits"), nullptr);
  pool.reset();
  EXPECT_EQ(pool.intern("again"), buffer);
}

TEST(index_list, circular_lists_append_insert_unlink_and_pop) {
  index_link links[6];
  index_list list;
  // The order goes from 3 1 4 to 5 3 1 4 and then 5 3 1 0 4. The list stores just indexes; the
  // links stand in the separate array that each call is given.
  for (uint16_t i : {3, 1, 4}) index_list_append(&list, links, i);
  index_list_insert(&list, links, 3, 5);  // before the first: becomes first
  index_list_insert(&list, links, 4, 0);
  uint16_t order[5], n = 0;
  // index_list_next answers INDEX_NONE after the last element although the links form a ring, and
  // this is what ends the loop.
  for (uint16_t i = list.first; i != INDEX_NONE; i = index_list_next(&list, links, i)) order[n++] = i;
  ASSERT_EQ(n, 5);
  EXPECT_EQ(list.count, 5);
  const uint16_t expected[] = {5, 3, 1, 0, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(order[i], expected[i]);
  index_list_unlink(&list, links, 1);
  EXPECT_EQ(index_list_next(&list, links, 3), 0);
  EXPECT_EQ(index_list_pop_front(&list, links), 5);
  EXPECT_EQ(list.first, 3);
  // The raw link of the last element leads to the new first one: taking 5 off the front had to
  // repair the ring here too.
  EXPECT_EQ(links[4].next, 3);
  while (index_list_pop_front(&list, links) != INDEX_NONE) {
  }
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.first, INDEX_NONE);
}

TEST(bit_array, bit_i_is_bit_i_mod_8_of_byte_i_div_8) {
  // 20 bits need 3 bytes, and the last 4 bits of the third lie beyond the array's end.
  uint8_t bytes[bit_array_bytes(20)];
  ASSERT_EQ(sizeof bytes, 3u);
  bit_array bits;
  bit_array_init(&bits);
  bit_array_attach(&bits, bytes, 20);
  // The bytes are uninitialised stack memory, so the exact values checked below depend on this
  // reset.
  bit_array_reset(&bits);
  bit_array_set(&bits, 11, true);
  bit_array_set(&bits, 20, true);  // past the end: ignored
  // Bit 11 is byte 1, bit 3, hence 0x08. Bit 20 would be 0x10 in byte 2, memory that exists, so
  // the zero there shows that the limit is counted in bits.
  EXPECT_EQ(bytes[1], 0x08);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_TRUE(bit_array_test(&bits, 11));
  EXPECT_FALSE(bit_array_test(&bits, 20));
  bit_array_fill(&bits, true);
  bit_array_set(&bits, 0, false);
  EXPECT_EQ(bytes[0], 0xfe);
}

TEST(bounded_array, push_beyond_capacity_writes_nothing) {
  // The array is told of two cells; the third holds a guard value that a push past the capacity
  // would overwrite.
  int storage[3] = {0, 0, -7};
  fixed_array<int> array{storage, 2, 0};
  EXPECT_EQ(bounded_array_push(&array, 10), 0);
  EXPECT_EQ(bounded_array_push(&array, 11), 1);
  EXPECT_EQ(bounded_array_push(&array, 12), -1);
  EXPECT_EQ(array.count, 2);
  EXPECT_EQ(storage[2], -7);
}

TEST(bounded_array, add_unique_answers_the_existing_index_and_refuses_when_full) {
  uint32_t storage[3] = {0, 0, 0xdead};
  fixed_array<uint32_t> array{storage, 2, 0};
  struct add_case {
    uint32_t value;
    int index;
    // The rows run on one array in order. 40 and 41 fill it, after which they still get their
    // indexes 0 and 1, while the new value 42 gets -1: the search comes before the check for room.
    int count;
  } cases[] = {{40, 0, 1}, {41, 1, 2}, {40, 0, 2}, {41, 1, 2}, {42, -1, 2}};
  for (const add_case& c : cases) {
    EXPECT_EQ(int_array_add_unique(&array, c.value), c.index) << c.value;
    EXPECT_EQ(array.count, c.count) << c.value;
  }
  EXPECT_EQ(int_array_find(&array, 42u), -1);
  EXPECT_EQ(storage[2], 0xdeadu);
}

namespace {
// Values stand for themselves: a slot matches when its value is the key.
struct same_value {
  // The table stores bare 16-bit values and asks this functor whether a stored one belongs to the
  // key.
  bool operator()(uint16_t value, uint32_t key) const { return value == key; }
};
}  // namespace

TEST(qhashtable, probes_linearly_with_wrap_and_survives_removals) {
  // With five slots, 4, 9 and 14 share home slot 4 and end up in 4, 0 and 1, so finding 14 takes
  // three probes.
  qhashtable<same_value, 5> table;
  EXPECT_EQ(table.longest_probe(), 1u);
  EXPECT_EQ(table.find(4), table.EMPTY);
  EXPECT_EQ(table.insert(4, 4), 4);
  EXPECT_EQ(table.insert(9, 9), 0);  // home slot 4 taken: wraps to 0
  EXPECT_EQ(table.insert(14, 14), 1);
  EXPECT_EQ(table.longest_probe(), 3u);
  // Emptying slot 0 must not end the search for 14, which passes through it on the way to slot 1.
  // The slot is free again for the insert of 0 below.
  EXPECT_TRUE(table.remove(9));
  EXPECT_EQ(table.find(14), 14);  // still found behind the emptied slot
  EXPECT_EQ(table.insert(0, 0), 0);
  EXPECT_EQ(table.insert(2, 2), 2);
  EXPECT_EQ(table.insert(3, 3), 3);
  EXPECT_EQ(table.insert(8, 8), -1);  // every slot used
  EXPECT_EQ(table.used(), 5u);
  table.clear();
  EXPECT_EQ(table.used(), 0u);
  EXPECT_EQ(table.longest_probe(), 1u);
  EXPECT_EQ(table.find(14), table.EMPTY);
}

namespace {
struct queued_event {
  // Has to stay the first member: the test casts a node pointer straight back to its queued_event.
  list_node node;
  int id;
};
}  // namespace

TEST(list_interface, intrusive_queue_keeps_order_and_refuses_linked_nodes) {
  queued_event events[4] = {{{}, 0}, {{}, 1}, {{}, 2}, {{}, 3}};
  list_interface queue;
  EXPECT_EQ(queue.pop_front(), nullptr);
  queue.push_back(&events[1].node);
  queue.push_back(&events[2].node);
  queue.push_front(&events[0].node);
  // The first argument is the place, the second the new node: 0 1 2 becomes 0 1 3 2.
  queue.insert_before(&events[2].node, &events[3].node);
  queue.push_back(&events[1].node);  // already linked: stays where it is
  EXPECT_EQ(queue.count(), 4u);
  const int expected[] = {0, 1, 3, 2};
  int n = 0;
  for (list_node* node = queue.first(); node; node = queue.next(node))
    EXPECT_EQ(reinterpret_cast<queued_event*>(node)->id, expected[n++]);
  EXPECT_EQ(n, 4);
  queue.remove(&events[3].node);
  queue.remove(&events[3].node);  // not linked: nothing happens
  EXPECT_FALSE(list_interface::linked(&events[3].node));
  // Pops 0 and leaves 1 and 2, so the unlinked 3 has also vanished from between its neighbours.
  EXPECT_EQ(queue.pop_front(), &events[0].node);
  EXPECT_EQ(queue.last(), &events[2].node);
  EXPECT_EQ(queue.count(), 2u);
}
