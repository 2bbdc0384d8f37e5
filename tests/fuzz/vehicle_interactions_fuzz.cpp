// The vehicle interaction table: one text read as the base table, a second as a content package's
// into the spare records, then rolled back, in an arena and pool of the harness's own.
#include <memory>
#include <string>

#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"
#include "vehicles/tables/vehicle_interactions.h"

namespace {

constexpr int PARTS = 2;

struct fuzz_interactions {
  alignas(16) unsigned char arena[VEHICLE_INTERACTION_ARENA_SIZE];
  char strings[VEHICLE_INTERACTION_STRINGS_SIZE];
  vehicle_interaction_table table;
};

void run(const uint8_t* data, size_t size) {
  auto t = std::make_unique<fuzz_interactions>();
  vehicle_interactions_attach(&t->table, t->arena, sizeof t->arena, t->strings, sizeof t->strings);
  const std::vector<fuzz_input> parts = fuzz_split(data, size, PARTS);
  for (int i = 0; i < PARTS && i < static_cast<int>(parts.size()); ++i) {
    const std::string text(parts[i].begin(), parts[i].end());
    xml_node* table = xtbl_open_text(text.c_str());
    if (!table) continue;
    if (i == 1) vehicle_interactions_mark(&t->table);
    vehicle_interactions_read(&t->table, table, i == 0 ? -1 : 0, nullptr);
    xtbl_close(table);
  }
  for (int i = 0; i < t->table.count; ++i) vehicle_interaction_find_in(&t->table, t->table.records[i].name);
  vehicle_interactions_unload_dlc(&t->table);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_join(
      {fuzz_source_file("content/vehicle_interactions.xtbl"), fuzz_source_file("content/vehicle_interactions.xtbl")}));
}

}  // namespace

ZVK_FUZZ_TARGET(vehicle_interactions, seeds, run, nullptr);
