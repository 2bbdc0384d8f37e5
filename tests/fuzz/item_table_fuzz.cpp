// "items_3d.xtbl": the text read as the game reads the item table (base, then again as a content
// package and as the multiplayer pass over the same rows), then every row looked up.
#include <memory>
#include <string>

#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"
#include "weapons/item_table.h"

namespace {

// Feeds one parsed text to the item reader three times over a single table, then finds the rows by
// their own names. The message sink is silenced first and reset on the way out, whether or not the
// text parsed.
void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* parsed = xtbl_open_text(text.c_str())) {
    auto table = std::make_unique<item_table>();
    item_table_clear(*table);
    // The table is cleared once, before the loop and not between passes, so the package and
    // multiplayer passes meet the rows the base pass left. Each pass gets its own problem list.
    for (item_load_kind kind : {ITEM_LOAD_BASE, ITEM_LOAD_PACKAGE, ITEM_LOAD_MULTIPLAYER}) {
      table_problems problems{"item table", "fuzz"};
      if (item_table_read(*table, parsed, kind, problems)) problems.report();
    }
    for (int i = 0; i < table->count; ++i) item_table_find(*table, table->rows[i].name);
    xtbl_close(parsed);
  }
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/items_3d.xtbl"));
  // The first item carries seven props, a to g, the second a negative hitpoint value with two
  // flags, and the third no streaming category.
  out.push_back(
      fuzz_bytes("<root><Table><Item><Name>seven</Name><streaming_category>environmental</streaming_category><Props>"
                 "<Prop><Name>a.smeshx</Name><Attach_tag>(off-hand)</Attach_tag></Prop><Prop><Name>b</Name></Prop>"
                 "<Prop><Name>c</Name></Prop><Prop><Name>d</Name></Prop><Prop><Name>e</Name></Prop>"
                 "<Prop><Name>f</Name></Prop><Prop><Name>g</Name></Prop></Props></Item>"
                 "<Item><Name>doll</Name><streaming_category>Multiplayer</streaming_category><character_mesh>"
                 "<Filename>d.cmeshx</Filename><rig><Filename>d.rigx</Filename></rig><Anim_set>s</Anim_set>"
                 "</character_mesh><Item_Flags><Flag>wobble</Flag><Flag>spin</Flag></Item_Flags>"
                 "<Touch_Script>juggle</Touch_Script><Damage_Info><Hitpoints>-3</Hitpoints></Damage_Info></Item>"
                 "<Item><Name>nocat</Name></Item></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(item_table, seeds, run, nullptr);
