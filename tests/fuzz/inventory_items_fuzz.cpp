// "items_inventory.xtbl": the text read as the game reads that table, then every item looked up.
#include <memory>
#include <string>

#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/inventory_items.h"

namespace {

// Messages go to an empty sink while the text is read, and the sink is reset at the end. The
// string copy adds the terminator the bytes lack. Lookups sit outside the read's condition, so
// rows counted in a table whose read returned false are looked up too.
void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* parsed = xtbl_open_text(text.c_str())) {
    auto table = std::make_unique<inventory_item_table>();
    table_problems problems{"inventory item table", "fuzz"};
    if (inventory_items_read(*table, parsed, problems)) problems.report();
    for (int i = 0; i < table->count; ++i) inventory_item_table_find(*table, table->items[i].name);
    xtbl_close(parsed);
  }
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) { out.push_back(fuzz_source_file("content/items_inventory.xtbl")); }

}  // namespace

ZVK_FUZZ_TARGET(inventory_items, seeds, run, nullptr);
