// XML text: parsed in place into a pool, then every element walked and read as numbers and flags.
#include <cstdint>
#include <vector>

#include "base/mempool_virtual.h"
#include "base/xml.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// The input is copied into a writable buffer, since the parser works in place, and its nodes are
// put in a pool made once by init. The walk reads every node in several ways, whatever it holds,
// and the pool is reset only after it.
constexpr size_t POOL_SIZE = 64u << 20;
virtual_mempool g_pool;

void walk(const xml_node* node, int depth) {
  for (; node; node = node->next) {
    xml_get_int(node, 0);
    xml_get_uint(node, 0);
    xml_get_float(node, 0.0f);
    xml_get_bool(node, false);
    int32_t number = 0;
    xml_read_int(node, &number, INT32_MIN, INT32_MAX, true);
    float values[4];
    xml_read_floats(node, values, 4);
    float v[4];
    const float fallback[4] = {};
    xml_child_vector4(node, "Position", v, fallback);
    xml_count_children(node, "Element");
    // Siblings are taken by the loop and only children by a call, so the stack grows with depth
    // alone and stops at XML_MAX_DEPTH.
    if (depth < XML_MAX_DEPTH) walk(node->child, depth + 1);
  }
}

void run(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  // The closing zero is not counted in the size given to the parser.
  text.push_back(0);
  g_pool.reset();
  walk(xml_parse_buffer(text.data(), size, &g_pool, "fuzz"), 0);
  g_pool.reset();
}

void init() { g_pool.create("fuzz xml", POOL_SIZE); }

void seeds(fuzz_seed_list& out) {
  fuzz_content_tables(out);
  out.push_back(
      fuzz_bytes("<?xml version=\"1.0\"?>\n<!-- texture rules -->\n<rule><platform>pc<source>a.cqbm_pc</source>"
                 "<source>b &amp; c.cqbm_pc</source></platform><Position>1 2.5\n-3 4</Position>"
                 "<Element>0x1F</Element><Element>yes</Element><![CDATA[x<y]]></rule>"));
}

}  // namespace

ZVK_FUZZ_TARGET(xml, seeds, run, init);
