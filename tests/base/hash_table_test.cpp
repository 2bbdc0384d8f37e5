#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/hash_table.h"
#include "base/message.h"

namespace {

uint32_t u32_at(const std::vector<uint8_t>& image, size_t offset) {
  return image[offset] | image[offset + 1] << 8 | image[offset + 2] << 16 | uint32_t(image[offset + 3]) << 24;
}

uint32_t link_at(const std::vector<uint8_t>& image, size_t offset, size_t width) {
  return width == 1 ? image[offset] : image[offset] | image[offset + 1] << 8;
}

// A key other than `key` that lands in the same bucket.
template <uint32_t N>
uint32_t colliding_key(uint32_t key) {
  uint32_t other = key + 1;
  while (uint_hash(other, N) != uint_hash(key, N)) ++other;
  return other;
}

struct layout {
  size_t table_size, heads, links, pad, keys, values, total;
};

// Writes a table holding two colliding keys and checks every field at its stated offset.
template <typename Table, typename V>
void check_image(const layout& expected, V first_value, V second_value) {
  auto table = std::make_unique<Table>();
  constexpr uint32_t N = Table::CAPACITY;
  constexpr size_t WIDTH = sizeof(typename Table::link_type);
  uint32_t a = 1000, b = colliding_key<N>(1000);
  ASSERT_EQ(table->insert(a, first_value), 0u);
  ASSERT_EQ(table->insert(b, second_value), 1u);
  memory_sink sink;
  ASSERT_TRUE(table->write(sink));
  const std::vector<uint8_t>& image = sink.bytes();
  ASSERT_EQ(Table::IMAGE_SIZE, expected.table_size);
  ASSERT_EQ(image.size(), expected.total);
  EXPECT_EQ(u32_at(image, 0), 0u);
  EXPECT_EQ(link_at(image, 4, WIDTH), 2u);  // free head after two inserts
  uint32_t bucket = uint_hash(a, N);
  for (uint32_t i = 0; i < N; ++i) {
    uint32_t head = link_at(image, expected.heads + i * WIDTH, WIDTH);
    ASSERT_EQ(head, i == bucket ? 1u : Table::NONE) << i;  // the newer key heads the bucket
  }
  EXPECT_EQ(link_at(image, expected.links + 1 * WIDTH, WIDTH), 0u);  // then the older one
  EXPECT_EQ(link_at(image, expected.links + 0 * WIDTH, WIDTH), Table::NONE);
  EXPECT_EQ(link_at(image, expected.links + 2 * WIDTH, WIDTH), 3u);
  EXPECT_EQ(link_at(image, expected.links + (N - 1) * WIDTH, WIDTH), Table::NONE);
  for (size_t i = expected.pad; i < expected.keys; ++i) EXPECT_EQ(image[i], 0) << i;
  EXPECT_EQ(u32_at(image, expected.keys), a);
  EXPECT_EQ(u32_at(image, expected.keys + 4), b);
  V stored;
  memcpy(&stored, &image[expected.values + sizeof(V)], sizeof(V));
  EXPECT_EQ(memcmp(&stored, &second_value, sizeof(V)), 0);
}

struct hierarchy_entry {
  uint32_t parent, first_child, next_sibling, flags;
};

}  // namespace

TEST(hash_table_image, fields_sit_at_their_stated_offsets) {
  // The zone file's handle index: 7280 slots, u32 keys and values, 87368 bytes.
  check_image<uint_data_hash_table<uint32_t, 7280>>({58248, 6, 14566, 29126, 29128, 58248, 87368}, 11u, 22u);
  // The material table: 5120 slots, a 40968-byte block and a 20480-byte value array.
  check_image<uint_data_hash_table<uint32_t, 5120>>({40968, 6, 10246, 20486, 20488, 40968, 61448}, 1u, 2u);
  // Byte links below 256 slots: 128 integer keys with float values.
  check_image<uint_data_hash_table<float, 128>>({776, 5, 133, 261, 264, 776, 1288}, 0.5f, -2.0f);
  // The object hierarchy: 65535 slots with 16-byte values.
  check_image<uint_data_hash_table<hierarchy_entry, 65535>>(
      {524288, 6, 131076, 262146, 262148, 524288, 524288 + 16 * 65535}, hierarchy_entry{1, 2, 3, 4},
      hierarchy_entry{5, 6, 7, 8});
}

TEST(hash_table_image, text_keyed_table_writes_272_then_values_from_a_4_aligned_position) {
  str_data_hash_table_cached<int, 44, 64> table;
  uint32_t slot = table.insert("Rifle", 7);
  EXPECT_EQ(table.find_slot("rifle"), slot);
  memory_sink sink;
  byte_writer(sink).u8(0xaa);  // start unaligned: the value array still starts at a multiple of 4
  ASSERT_TRUE(table.write(sink));
  const std::vector<uint8_t>& image = sink.bytes();
  EXPECT_EQ(image.size(), 1 + 272 + 3 + 176u);
  // Byte links: free head at 4, heads at 5, next links at 49, padding to 96, key words at 96.
  EXPECT_EQ(image[1 + 4], 1);
  EXPECT_EQ(image[1 + 5 + string_hash("Rifle", 44)], 0);
  EXPECT_EQ(image[1 + 49 + 0], 0xff);
  EXPECT_EQ(image[1 + 49 + 1], 2);
  EXPECT_EQ(image[1 + 49 + 43], 0xff);
  EXPECT_EQ(u32_at(image, 1 + 96), 0u);  // a key's address means nothing in a file
  EXPECT_EQ(u32_at(image, 1 + 272 + 3), 7u);
}

TEST(hash_table, inserts_at_the_front_and_reuses_removed_slots_first) {
  uint_hash_table<16> table;
  uint32_t a = 5, b = colliding_key<16>(5), c = colliding_key<16>(b);
  EXPECT_EQ(table.insert(a), 0u);
  EXPECT_EQ(table.insert(b), 1u);
  EXPECT_EQ(table.insert(c), 2u);
  EXPECT_EQ(table.insert(b), 1u);  // present: its slot, not a second entry
  EXPECT_EQ(table.count(), 3u);
  EXPECT_EQ(table.bucket_head(uint_hash(a, 16)), 2u);
  EXPECT_EQ(table.remove(b), 1u);  // middle of the chain c -> b -> a
  EXPECT_EQ(table.next_link(2), 0u);
  EXPECT_EQ(table.free_head(), 1u);
  EXPECT_FALSE(table.contains(b));
  EXPECT_TRUE(table.contains(a));
  EXPECT_EQ(table.remove(b), table.NONE);
  EXPECT_EQ(table.insert(99), 1u);
  uint32_t order[3], n = 0;
  for (uint32_t slot = table.first(); slot != table.NONE; slot = table.next(slot)) order[n++] = slot;
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(order[0] + order[1] + order[2], 0u + 1u + 2u);
  EXPECT_LT(order[0], order[1]);
  table.clear();
  EXPECT_EQ(table.first(), table.NONE);
  EXPECT_EQ(table.free_head(), 0u);
}

TEST(hash_table, full_table_and_present_keys_are_refused_as_callers_expect) {
  str_data_hash_table_cached<int, 44, 64> table;
  for (int i = 0; i < 44; ++i) ASSERT_NE(table.insert(("spawn " + std::to_string(i)).c_str(), i), table.NONE);
  EXPECT_EQ(table.insert("one more", 1), 0xffu);
  EXPECT_EQ(table.insert("SPAWN 3", 9), 0xffu);  // present: refused, value kept
  EXPECT_EQ(*table.find("spawn 3"), 3);
  EXPECT_TRUE(table.set("spawn 3", 30));
  EXPECT_FALSE(table.set("absent", 1));
  EXPECT_EQ(*table.find("Spawn 3"), 30);
  EXPECT_TRUE(table.erase("spawn 3"));
  EXPECT_EQ(table.find("spawn 3"), nullptr);
  EXPECT_NE(table.insert("one more", 1), 0xffu);
}

TEST(hash_table, text_keys_keep_their_first_characters) {
  str_hash_table<255, 32> table;
  const char* longer = "a_forty_character_key_for_the_world_stat";  // 40 characters
  uint32_t slot = table.insert(longer);
  ASSERT_NE(slot, table.NONE);
  EXPECT_EQ(strlen(table.key(slot)), 31u);
  EXPECT_EQ(table.find_slot(longer), slot);
  EXPECT_EQ(table.find_slot(std::string(longer, 31).c_str()), slot);
  EXPECT_EQ(table.find_in_bucket(table.bucket_of(longer), "A_FORTY_CHARACTER_KEY_FOR_THE_WORLD"), slot);
  EXPECT_EQ(table.find_slot("a_forty"), table.NONE);
}

namespace {

using small_table = uint_data_hash_table<uint32_t, 300>;

std::vector<uint8_t> small_image() {
  auto table = std::make_unique<small_table>();
  for (uint32_t key = 1; key <= 40; ++key) table->insert(key * 7919, key);
  table->remove(7 * 7919);
  memory_sink sink;
  table->write(sink);
  return sink.bytes();
}

void put_u16(std::vector<uint8_t>& image, size_t offset, uint16_t value) {
  image[offset] = value & 0xff;
  image[offset + 1] = value >> 8;
}

}  // namespace

TEST(hash_table_image, reads_back_what_it_wrote) {
  std::vector<uint8_t> image = small_image();
  auto table = std::make_unique<small_table>();
  byte_reader in(image.data(), image.size());
  ASSERT_TRUE(table->read_image(in, "zone.czn")) << thread_scratch_text();
  EXPECT_EQ(table->count(), 39u);
  EXPECT_EQ(*table->find(40 * 7919), 40u);
  EXPECT_EQ(table->find(7 * 7919), nullptr);
  memory_sink again;
  table->write(again);
  EXPECT_EQ(again.bytes(), image);
  // New entries go where the writer's would have gone.
  EXPECT_EQ(table->insert(12345, 1), 6u);
}

TEST(hash_table_image, hostile_images_are_refused) {
  const size_t heads = 6, links = 6 + 2 * 300, keys = small_table::KEYS_OFFSET;
  uint32_t bucket = uint_hash(1 * 7919, 300);
  struct {
    const char* fault;
    void (*damage)(std::vector<uint8_t>&, size_t, size_t, size_t, uint32_t);
  } cases[] = {
      {"link past the end",
       [](std::vector<uint8_t>& im, size_t h, size_t, size_t, uint32_t b) { put_u16(im, h + 2 * b, 300); }},
      {"free list loops",
       [](std::vector<uint8_t>& im, size_t, size_t l, size_t, uint32_t) { put_u16(im, l + 2 * 299, 41); }},
      {"slot in two chains",
       [](std::vector<uint8_t>& im, size_t h, size_t, size_t, uint32_t b) { put_u16(im, h + 2 * ((b + 1) % 300), 0); }},
      {"key in the wrong bucket", [](std::vector<uint8_t>& im, size_t, size_t, size_t k, uint32_t) { im[k] ^= 1; }},
      {"slot left out", [](std::vector<uint8_t>& im, size_t, size_t, size_t, uint32_t) { put_u16(im, 4, 41); }},
      {"truncated", [](std::vector<uint8_t>& im, size_t, size_t, size_t, uint32_t) { im.resize(im.size() - 1); }},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> image = small_image();
    c.damage(image, heads, links, keys, bucket);
    auto table = std::make_unique<small_table>();
    byte_reader in(image.data(), image.size());
    EXPECT_FALSE(table->read_image(in, "zone.czn")) << c.fault;
    EXPECT_NE(std::string(thread_scratch_text()).find("zone.czn"), std::string::npos) << c.fault;
    EXPECT_EQ(table->count(), 0u) << c.fault;
  }
}

TEST(hash_table_image, duplicate_key_in_a_chain_is_refused) {
  auto table = std::make_unique<small_table>();
  uint32_t a = 10, b = colliding_key<300>(10);
  table->insert(a, 1);
  table->insert(b, 2);
  memory_sink sink;
  table->write(sink);
  std::vector<uint8_t> image = sink.bytes();
  memcpy(&image[small_table::KEYS_OFFSET + 4], &a, 4);  // slot 1 now repeats slot 0's key
  byte_reader in(image.data(), image.size());
  EXPECT_FALSE(table->read_image(in, "state.sav"));
}

namespace {

// Fills a table of 10,000 slots with distinct random keys and checks every lookup, the refusal
// when full, the bucket function and the image round trip.
template <typename Table, typename K>
void check_random_keys(uint32_t (*hash)(K, uint32_t), uint64_t key_mask) {
  constexpr uint32_t N = Table::CAPACITY;
  auto table = std::make_unique<Table>();
  std::mt19937_64 random(N ^ key_mask);
  std::vector<K> keys;
  std::unordered_set<K> seen;
  while (keys.size() < N) {
    K key = static_cast<K>(random() & key_mask);
    if (seen.insert(key).second) keys.push_back(key);
  }
  for (uint32_t i = 0; i < N; ++i) ASSERT_NE(table->insert(keys[i], i), Table::NONE) << i;
  EXPECT_TRUE(table->full());
  K extra = static_cast<K>(random() & key_mask);
  while (seen.count(extra)) extra = static_cast<K>(random() & key_mask);
  EXPECT_EQ(table->insert(extra, 0), Table::NONE);
  EXPECT_EQ(table->insert(keys[5], 0), Table::NONE);  // present: refused, value kept
  EXPECT_EQ(table->count(), N);
  for (uint32_t i = 0; i < N; ++i) {
    uint32_t* value = table->find(keys[i]);
    ASSERT_NE(value, nullptr) << i;
    ASSERT_EQ(*value, i);
    ASSERT_EQ(table->bucket_of(keys[i]), hash(keys[i], N));
  }
  EXPECT_EQ(table->find(extra), nullptr);
  ASSERT_TRUE(table->erase(keys[77]));
  EXPECT_NE(table->insert(extra, 9), Table::NONE);  // the freed slot takes the new key

  memory_sink sink;
  ASSERT_TRUE(table->write(sink));
  EXPECT_EQ(sink.bytes().size(), (Table::IMAGE_SIZE + 3) / 4 * 4 + 4 * size_t{N});
  auto copy = std::make_unique<Table>();
  byte_reader in(sink.bytes().data(), sink.bytes().size());
  ASSERT_TRUE(copy->read_image(in, "keys")) << thread_scratch_text();
  EXPECT_EQ(*copy->find(extra), 9u);
  EXPECT_EQ(*copy->find(keys[N - 1]), N - 1);
  EXPECT_EQ(copy->find(keys[77]), nullptr);
}

}  // namespace

TEST(hash_table, integer_key_policies_store_and_find_10000_random_keys) {
  check_random_keys<hash_uint_data_table<uint32_t, 10000>, uint32_t>(hash_uint, 0xffffffffu);
  check_random_keys<uint64_data_hash_table<uint32_t, 10000>, uint64_t>(uint64_hash, ~0ull);
  check_random_keys<hash_uint64_data_table<uint32_t, 10000>, uint64_t>(hash_uint64, ~0ull);
  // Keys that differ only in their high half stay apart in 64-bit tables.
  auto table = std::make_unique<hash_uint64_data_table<uint32_t, 256>>();
  ASSERT_NE(table->insert(0x0000000100000042ull, 1), table->NONE);
  ASSERT_NE(table->insert(0x0000000200000042ull, 2), table->NONE);
  EXPECT_EQ(*table->find(0x0000000200000042ull), 2u);
  EXPECT_EQ(table->find(0x42), nullptr);
}

TEST(hash_table, name_tables_are_built_from_pairs_up_to_the_null_name) {
  const str_value_table::pair types[] = {
      {"Communications", 0x1}, {"Player_Base", 0x2}, {"Force_Field", 0x20}, {nullptr, 0}, {"after_end", 9}};
  str_value_table table(types);
  EXPECT_EQ(table.count(), 3u);
  uint32_t slot = table.find_slot("force_field");
  ASSERT_NE(slot, 0xffu);
  EXPECT_EQ(table.value(slot), 0x20u);
  EXPECT_EQ(*table.find("PLAYER_BASE"), 0x2u);
  EXPECT_EQ(table.find_slot("after_end"), 0xffu);
  EXPECT_EQ(table.find_slot("House"), 0xffu);

  str_value_table repeated;
  const str_value_table::pair twice[] = {{"metal", 0}, {"METAL", 1}, {nullptr, 0}};
  EXPECT_FALSE(repeated.insert_pairs(twice));
  EXPECT_NE(std::string(thread_scratch_text()).find("METAL"), std::string::npos);
  EXPECT_EQ(*repeated.find("metal"), 0u);

  std::vector<std::string> names(34);
  std::vector<str_value_table::pair> many;
  for (uint32_t i = 0; i < 33; ++i) {
    names[i] = "name " + std::to_string(i);
    many.push_back({names[i].c_str(), i});
  }
  many.push_back({nullptr, 0});
  str_value_table full;
  EXPECT_FALSE(full.insert_pairs(many.data()));
  EXPECT_TRUE(full.full());
  EXPECT_EQ(*full.find("name 31"), 31u);
}

// Both fixed sets start (and restart) with every bucket empty and the free chain 0, 1, ... in order.
template <typename table_type>
void expect_emptied(const table_type& table) {
  EXPECT_EQ(table.count(), 0u);
  EXPECT_EQ(table.free_head(), 0u);
  for (uint32_t i = 0; i < table.CAPACITY; ++i) {
    ASSERT_EQ(table.bucket_head(i), table.NONE);
    ASSERT_EQ(table.next_link(i), i + 1 < table.CAPACITY ? i + 1 : table.NONE);
  }
}

TEST(hash_table, byte_index_pools_and_handle_lists_empty_and_find) {
  auto names = std::make_unique<str_hash_table<255, 64>>();
  ASSERT_EQ(names->insert("level_one"), 0u);
  ASSERT_EQ(names->insert("level_two"), 1u);
  byte_index_pool_init(names.get());
  expect_emptied(*names);
  EXPECT_EQ(names->find_slot("level_one"), 0xffu);
  EXPECT_EQ(names->NONE, 0xffu);

  auto handles = std::make_unique<item_handle_list>();
  for (uint32_t i = 0; i < 500; ++i) ASSERT_EQ(handles->insert(0x10000 + i * 37), i);
  EXPECT_EQ(handles->insert(7), 0xffffu);
  EXPECT_EQ(handle_list_find(handles.get(), 0x10000 + 123 * 37), 123u);
  EXPECT_EQ(handles->bucket_of(0x10000), uint32_t(uint_hash(0x10000, 500)));
  EXPECT_EQ(handle_list_find(handles.get(), 7), 0xffffu);
  item_handle_list_init(handles.get());
  expect_emptied(*handles);
  EXPECT_EQ(handle_list_find(handles.get(), 0x10000), 0xffffu);
}
