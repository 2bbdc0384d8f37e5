// Stored hash-table images: read back into a table with byte links and one with 16-bit links,
// then searched, iterated and changed, so a table that passed the checks is shown to be sound.
// An input is the two images joined.
#include <memory>
#include <vector>

#include "base/hash_table.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

using small_table = uint_data_hash_table<uint32_t, 128>;
using large_table = uint_hash_table<500>;

void add(small_table& table, uint32_t key) { table.insert(key, key); }
void add(large_table& table, uint32_t key) { table.insert(key); }

template <typename Table>
void exercise(Table& table, const fuzz_input& image) {
  byte_reader in(image.data(), image.size());
  if (!table.read_image(in, "fuzz")) return;
  uint32_t seen = 0;
  for (uint32_t slot = table.first(); slot != Table::NONE; slot = table.next(slot)) {
    if (table.find_slot(table.key(slot)) != slot) __builtin_trap();
    ++seen;
  }
  if (seen != table.count()) __builtin_trap();
  uint32_t first = table.first();
  if (first != Table::NONE) table.remove(table.key(first));
  add(table, 0xdeadbeef);
}

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> images = fuzz_split(data, size, 2);
  auto small = std::make_unique<small_table>();
  auto large = std::make_unique<large_table>();
  exercise(*small, images[0]);
  exercise(*large, images[1]);
}

void seeds(fuzz_seed_list& out) {
  auto small = std::make_unique<small_table>();
  auto large = std::make_unique<large_table>();
  for (uint32_t key : {1u, 129u, 257u, 77u, 4000000000u}) small->insert(key, key * 3);
  for (uint32_t key : {5u, 505u, 1005u, 12u}) large->insert(key);
  small->remove(129u);
  memory_sink a, b;
  small->write(a);
  large->write(b);
  out.push_back(fuzz_join({a.bytes(), b.bytes()}));
}

}  // namespace

ZVK_FUZZ_TARGET(hash_table, seeds, run, nullptr);
