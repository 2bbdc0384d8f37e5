/*
 * Runs arbitrary bytes through the XML parser, one table reader or chain of readers, and then the
 * look-up functions over whatever records came out. Each entry first wraps the input in a
 * fuzz_table, gives up with 0 if nothing was parsed, and otherwise reads into a table backed by a
 * static pool that is reset for each use. Readers that depend on each other are joined with &&, so
 * a refusal stops the later ones. The look-ups still run after a refusal, and finish then settles
 * what stays in the message buffer.
 */
#include "tests/world/world_tables_fuzz.h"

#include <memory>
#include <new>
#include <string>

#include "app/table_check.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/string_pool.h"
#include "base/xtbl.h"
#include "world/gameplay_properties.h"
#include "world/level_objects.h"
#include "world/materials.h"
#include "world/territories.h"

namespace {

// The parsed input; the reader's lines go nowhere while it lives.
class fuzz_table {
 public:
  // The copy adds the terminating zero that raw fuzz bytes lack. No length is passed on, so the
  // text ends at the first zero byte in the input.
  fuzz_table(const uint8_t* data, size_t size) {
    debug_set_sink([](const char*) {});
    std::string text(reinterpret_cast<const char*>(data), size);
    parsed_ = xtbl_open_text(text.c_str());
  }
  // The tree is closed while the empty sink is still set, so lines written by the close are
  // dropped too.
  ~fuzz_table() {
    if (parsed_) xtbl_close(parsed_);
    debug_set_sink(nullptr);
  }
  // A copy would hold the same tree and close it a second time.
  fuzz_table(const fuzz_table&) = delete;
  fuzz_table& operator=(const fuzz_table&) = delete;
  const xml_node* parsed() const { return parsed_; }

 private:
  xml_node* parsed_;
};

// A pool over a buffer kept for the next input.
template <size_t SIZE>
mempool& fuzz_pool(const char* name) {
  // Each SIZE has one buffer and one pool. The gameplay and territory entries both ask for 4 << 20
  // and so share them, under the name given by whichever called first. Another call with the same
  // SIZE resets the pool, which ends the use of earlier allocations.
  alignas(16) static uint8_t buffer[SIZE];
  static mempool pool(buffer, SIZE, name, 8);
  pool.reset();
  return pool;
}

// Ends an entry: the refusal stays in the message buffer, else the first problem.
int finish(bool read, const table_problems& problems) {
  // After a refused read the noted problems are not reported, so a report cannot replace the
  // refusal.
  if (read) problems.report();
  return 0;
}

}  // namespace

int lod_properties_fuzz_one(const uint8_t* data, size_t size) {
  fuzz_table input(data, size);
  if (!input.parsed()) return 0;
  lod_table table;
  table_problems problems{"level-of-detail table", "fuzz"};
  bool read = lod_table_read(table, input.parsed(), &fuzz_pool<(1 << 20)>("fuzz LOD"), problems);
  // Names that were just read are searched for again; the results are dropped, because only
  // running the search matters.
  for (int i = 0; i < table.count; ++i) lod_table_find(table, table.records[i].name);
  return finish(read, problems);
}

int gameplay_properties_fuzz_one(const uint8_t* data, size_t size) {
  fuzz_table input(data, size);
  if (!input.parsed()) return 0;
  auto lods = std::make_unique<lod_table>();
  auto table = std::make_unique<gameplay_table>();
  string_pool names("fuzz gameplay names");
  table->names_pool = &names;
  table->lod = lods.get();
  // Fetched once and passed to both readers: a second fuzz_pool call would reset the pool under
  // the LOD records.
  mempool& pool = fuzz_pool<(4 << 20)>("fuzz gameplay");
  table_problems problems{"gameplay property table", "fuzz"};
  // The same text serves as both tables. The LOD table comes first because the gameplay table
  // points to it through its lod member.
  bool read = lod_table_read(*lods, input.parsed(), &pool, problems) && gameplay_table_clear(*table, &pool) &&
              gameplay_table_read(*table, input.parsed(), &pool, problems);
  const gameplay_properties* found = nullptr;
  for (int i = 0; i < table->count; ++i) gameplay_table_find(*table, table->records[i].name, &found);
  return finish(read, problems);
}

int territories_fuzz_one(const uint8_t* data, size_t size) {
  fuzz_table input(data, size);
  if (!input.parsed()) return 0;
  static char texts[3][1024];
  string_pool names, thumbnails, radio;
  names.attach(texts[0], sizeof texts[0], "fuzz district names");
  thumbnails.attach(texts[1], sizeof texts[1], "fuzz thumbnails");
  radio.attach(texts[2], sizeof texts[2], "fuzz radio lines");
  auto table = std::make_unique<territory_name_table<TERRITORY_SLOTS>>();
  table_problems problems{"territory table", "fuzz"};
  bool read = territories_read(*table, input.parsed(),
                               {&fuzz_pool<(4 << 20)>("fuzz territories"), &names, &thumbnails, &radio}, problems);
  // The inner loop tries 16 zone words, 0x0000, 0x1100, 0x2200 and so on up to 0xFF00, on each
  // territory held.
  for (uint32_t slot = table->first(); slot != table->NONE; slot = table->next(slot))
    for (int word = 0; word < 0x10000; word += 0x1100) territory_district_at_zone(&table->value(slot), word);
  return finish(read, problems);
}

int level_objects_fuzz_one(const uint8_t* data, size_t size) {
  fuzz_table input(data, size);
  if (!input.parsed()) return 0;
  level_object_table table;
  table_problems problems{"level object table", "fuzz"};
  bool read = level_objects_read(table, input.parsed(), &fuzz_pool<(8 << 20)>("fuzz level objects"), problems);
  for (int i = 0; i < table.count; ++i) level_object_table_find(table, table.records[i].name);
  return finish(read, problems);
}

int materials_fuzz_one(const uint8_t* data, size_t size) {
  fuzz_table input(data, size);
  if (!input.parsed()) return 0;
  materials_tables tables;
  tables.pool = &fuzz_pool<MATERIALS_POOL_SIZE>("fuzz materials");
  table_problems problems{"material tables", "fuzz"};
  bool read = effect_materials_read(tables, input.parsed(), problems) &&
              destruction_materials_read(tables, input.parsed(), problems);
  // Settling comes after both material readers have succeeded and before the melee and bullet
  // groups are read.
  if (read) materials_defaults_settle(tables);
  read = read && melee_groups_read(tables, input.parsed(), problems) &&
         bullet_groups_read(tables, input.parsed(), problems);
  // An event slot may be null and is then skipped. The others are asked for each impact type, with
  // the material's index narrowed to a byte.
  for (int i = 0; i < tables.effect_material_count; ++i)
    for (int event = 0; event < EFFECT_EVENT_COUNT; ++event)
      if (const base_event_candidate* candidate = tables.effect_materials[i].events[event])
        for (int type = 0; type < IMPACT_TYPE_COUNT; ++type)
          candidate->get(type, IMPACT_MEDIUM, static_cast<uint8_t>(i), 0, 0);
  return finish(read, problems);
}
