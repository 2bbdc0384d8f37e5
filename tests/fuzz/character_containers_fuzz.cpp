// The character container lists: one text read as both tables a container build reads (its
// "Item" records as "items_3d.xtbl", its "Character" records as "character.xtbl"), every character's
// file list made, with files present or not by their name's length.
#include <cstring>
#include <string>

#include "base/mempool.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/character_containers.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

bool even_names_exist(const char* name) { return strlen(name) % 2 == 0; }

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  std::string text(reinterpret_cast<const char*>(data), size);
  if (const xml_node* parsed = xtbl_open_text(text.c_str())) {
    alignas(16) static uint8_t buffer[1 << 18];
    mempool pool(buffer, sizeof buffer, "fuzz containers", 8);
    static character_prop_item_table items;
    items.clear();
    if (character_prop_items_read(parsed, &pool, &items)) {
      static character_container_plan plan;
      for (const xml_node* c = xml_find_child(parsed, "Character"); c; c = xml_find_next(parsed, c, "Character"))
        character_container_plan_build(c, &items, even_names_exist, &plan);
    }
    items.clear();
    xtbl_close(parsed);
  }
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/character.xtbl"));
  out.push_back(fuzz_source_file("content/items_3d.xtbl"));
  out.push_back(fuzz_bytes(
      "<root><Table><Item><Name>hat</Name><streaming_category>Character prop</streaming_category>"
      "<Mesh><Filename>hat.smesh</Filename></Mesh><character_mesh><Filename>hat_c.cmesh</Filename></character_mesh>"
      "</Item><Character><Name>guard</Name><Model><Filename>guard.cmesh_pc</Filename></Model>"
      "<shared_container>guards</shared_container><Heads><Head><Name>head_a</Name><Lod_Head>hat</Lod_Head>"
      "<Base_Head>hat</Base_Head></Head></Heads><Props><Prop><Items><Item><Name>hat</Name><Sub_Items><Sub_Item>"
      "<Name>hat</Name></Sub_Item></Sub_Items></Item></Items></Prop><Prop/></Props></Character></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(character_containers, seeds, run, nullptr);
