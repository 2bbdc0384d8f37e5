// Saved script node records: an argument list read back with every length and count checked; what
// loads is saved again and every node given back, so each run leaves the pools as they were.
#include <string>

#include "base/byte_stream.h"
#include "base/mempool.h"
#include "base/xml.h"
#include "script/script_arguments.h"
#include "script/script_memory.h"
#include "script/script_node_records.h"
#include "script/script_nodes.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) {
  const size_t mark = script_argument_memory().get_mark();
  byte_reader in(data, size);
  script_node** args = script_arguments_load(in, nullptr);
  if (args) {
    memory_sink sink;
    byte_writer out(sink);
    script_arguments_save(args, out);
    script_arguments_release(args);
  }
  script_argument_memory().release_to_mark(mark);
}

// The saved argument list of an action element's children.
fuzz_input saved_arguments(const char* element) {
  fixed_mempool<1 << 16> pool("fuzz seeds");
  const xml_node* root = xml_parse_text(element, &pool);
  const size_t mark = script_argument_memory().get_mark();
  script_node* args[16] = {};
  int count = 0;
  for (const xml_node* c = root ? root->child : nullptr; c && count < 15; c = c->next)
    if (script_node* node = script_parse_argument(c, nullptr)) args[count++] = node;
  memory_sink sink;
  byte_writer out(sink);
  script_arguments_save(args, out);
  script_arguments_release(args);
  script_argument_memory().release_to_mark(mark);
  return sink.bytes();
}

void seeds(fuzz_seed_list& out) {
  out.push_back(saved_arguments(
      "<a><number>2.5</number><flag>yes</flag><string>a saved text</string><object>1a2b</object>"
      "<object_list><object>1</object><object>2</object></object_list><script_point><a>c</a><b>3</b></script_point>"
      "<variable_ref>v</variable_ref><alert_level>red</alert_level></a>"));
  out.push_back(saved_arguments(
      "<a><function>then<flag>yes</flag><function>and<flag>no</flag><event>mission_failure</event></function>"
      "</function><event>player_enters_critical_area</event><function>random<number>1</number><number>4</number>"
      "</function></a>"));
}

}  // namespace

ZVK_FUZZ_TARGET(script_nodes, seeds, run, nullptr);
