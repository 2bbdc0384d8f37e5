/*
 * Loads small buildings, written in memory by the fixture, through the stream callback and checks
 * how the registry finds them again by name, by id and by instance key. A name leads to a record,
 * the record to an id, and the id back to the record for as long as that load lasts. The fixture
 * starts each test with an empty registry and unloads what is left, so a test unloads only where
 * unloading is its subject.
 */
#include <gtest/gtest.h>

#include <string>

#include "destruction/chunk_registry.h"
#include "tests/destruction/chunk_fixture.h"

namespace {

TEST_F(chunk_test, a_second_load_of_a_name_fails_and_keeps_the_first) {
  chunk_desc first = sample_building(2, 1);
  ASSERT_TRUE(load("block.cchk_pc", write(first)));
  chunk_record* r = chunk_find_by_name("BLOCK");
  ASSERT_NE(r, nullptr);
  const chunk_id id = chunk_id_of(r);
  // Extension and letter case play no part in the match, so this is the same name again. The
  // refused chunk has 9 pieces against the first one's 2, which lets piece_count show whose data
  // survived.
  EXPECT_FALSE(load("block.cstch_pc", write(sample_building(3, 3))));
  EXPECT_EQ(chunk_find_by_name("block"), r);
  EXPECT_EQ(chunk_from_id(id), r);
  EXPECT_EQ(r->destroyables[0]->piece_count, 2u);
  EXPECT_EQ(chunk_registry_used_count(), 1);
}

TEST_F(chunk_test, names_are_compared_whole) {
  // The two names first differ at their 42nd character, so a comparison cut off at 40 would take
  // the second load for a duplicate.
  const std::string stem(40, 'n');
  ASSERT_TRUE(load((stem + "_a.cchk_pc").c_str(), write(sample_building(1, 1))));
  ASSERT_TRUE(load((stem + "_b.cchk_pc").c_str(), write(sample_building(1, 1)))) << thread_scratch_text();
  EXPECT_NE(chunk_find_by_name((stem + "_a").c_str()), chunk_find_by_name((stem + "_b").c_str()));
  EXPECT_EQ(chunk_find_by_name(stem.c_str()), nullptr);
}

TEST_F(chunk_test, stale_and_foreign_ids_give_null) {
  ASSERT_TRUE(load("a", write(sample_building(1, 1))));
  const chunk_id old_id = chunk_id_of(chunk_find_by_name("a"));
  chunk_unload_callback("a.cchk_pc", nullptr);
  EXPECT_EQ(chunk_from_id(old_id), nullptr);
  ASSERT_TRUE(load("b", write(sample_building(1, 1))));  // takes a slot again, maybe the same one
  const chunk_record* b = chunk_find_by_name("b");
  EXPECT_EQ(chunk_from_id(old_id), nullptr);
  EXPECT_EQ(chunk_from_id(chunk_id_of(b)), b);
  EXPECT_EQ(chunk_from_id(CHUNK_ID_NONE), nullptr);
  // Keeps the upper half of a live id and sets the lower half, the slot index, to one past the
  // last slot: the lookup must check the range before it reads a slot.
  EXPECT_EQ(chunk_from_id((chunk_id_of(b) & 0xFFFF0000u) | CHUNK_REGISTRY_SIZE), nullptr);
  EXPECT_EQ(chunk_id_of(nullptr), CHUNK_ID_NONE);
}

TEST_F(chunk_test, the_generation_counter_never_hands_out_the_unload_mark) {
  chunk_registry_set_generation_counter(0xFFFD);
  for (int i = 0; i < 4; ++i) {
    const std::string name = "g" + std::to_string(i);
    ASSERT_TRUE(load(name.c_str(), write(sample_building(1, 1))));
    EXPECT_NE(chunk_find_by_name(name.c_str())->generation, CHUNK_GENERATION_UNLOADED);
  }
  // Counting on from 0xFFFD, g1 has 0xFFFE and g2 already 0, so 0xFFFF is passed over.
  EXPECT_EQ(chunk_find_by_name("g1")->generation, 0xFFFE);
  EXPECT_EQ(chunk_find_by_name("g2")->generation, 0);
}

TEST_F(chunk_test, a_full_registry_refuses) {
  const chunk_files f = write(sample_building(1, 1));
  for (int i = 0; i < CHUNK_REGISTRY_SIZE; ++i) ASSERT_TRUE(load(("c" + std::to_string(i)).c_str(), f)) << i;
  EXPECT_FALSE(load("one_more", f));
  EXPECT_EQ(chunk_registry_used_count(), CHUNK_REGISTRY_SIZE);
}

TEST_F(chunk_test, key_lookups_answer_or_explain) {
  chunk_desc d = sample_building(1, 1);
  d.instances.push_back({0x300, "bad_general", 5, false});
  d.instances.push_back({0x400, "bad_destroyable", 3, true});
  ASSERT_TRUE(load("keys", write(d)));
  chunk_record* r = chunk_find_by_name("keys");
  EXPECT_EQ(chunk_general_object_by_key(0x200, r, nullptr), 0);
  EXPECT_EQ(chunk_destroyable_by_key(0x100, r, nullptr), r->destroyables[0]);
  EXPECT_STREQ(chunk_instance_name(chunk_id_of(r), 0x200), "crate_a");
  EXPECT_EQ(chunk_instance_name(chunk_id_of(r), 0x999), nullptr);
  struct lookup {
    uint32_t key;
    bool general;
    const char* message;
  } rows[] = {
      {0x999, true, ""},
      {0x999, false, ""},
      {0x100, true, "Found destroyable in keys while expecting a non-destroyable. Please resave zone"},
      {0x200, false,
       "Found non-destroyable object in chunk keys when we were expecting a destroyable. Please resave zone"},
      {0x300, true,
       "Found non-destroyable object in chunk keys with a bad index: 5, num_general_objects: 1. Please fix chunk"},
      {0x400, false,
       "Found destroyable object in chunk keys with a bad index: 3, num_base_destroyables: 1. Please fix chunk"},
  };
  for (const lookup& row : rows) {
    // The lookups leave their explanation in the scratch text. Without clearing it, a silent
    // lookup would be judged by an earlier message.
    msg_clear();
    if (row.general)
      EXPECT_EQ(chunk_general_object_by_key(row.key, r, nullptr), -1) << row.key;
    else
      EXPECT_EQ(chunk_destroyable_by_key(row.key, r, nullptr), nullptr) << row.key;
    EXPECT_STREQ(thread_scratch_text(), row.message);
  }
}

}  // namespace
