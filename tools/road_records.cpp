/*
 * Turns text into the packed byte records of roads, handle lists and navigation points, and prints
 * packed records as readable lines. The builders share one path: text is split into words or
 * floats, each value is checked, records gather in a memory_sink, and the outputs are replaced
 * only once the whole input has parsed. A road's layout buffer holds counts and byte offsets into
 * its data buffer, so the two belong together. The road and navpoint printers read fields in the
 * order the builders write them, so both sides must change together.
 */
#include "tools/road_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/byte_stream.h"
#include "base/message.h"
#include "base/xml.h"
#include "tools/tool_args.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"
#include "world/prop_keys.h"

namespace {

// Null or blank text gives an empty list and still true, so callers go by the words themselves.
bool read_words(const char* text, std::vector<std::string>* out) {
  out->clear();
  const char* p = text ? text : "";
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
    if (p > start) out->emplace_back(start, p);
  }
  return true;
}

// Base 0 accepts decimal, 0x hex and, after a leading 0, octal: "010" is 8. The whole word must be
// used up. strtoll clamps an overflowing word to a 64-bit limit, which lies outside the ranges
// asked for here.
bool read_number(const std::string& word, int64_t low, int64_t high, int64_t* out) {
  char* end = nullptr;
  const long long v = strtoll(word.c_str(), &end, 0);
  if (end == word.c_str() || *end || v < low || v > high) return false;
  *out = v;
  return true;
}

void put(std::vector<uint8_t>* out, const memory_sink& s) {
  out->insert(out->end(), s.bytes().begin(), s.bytes().end());
}

}  // namespace

// Nodes and junctions gather in separate sinks because their elements may be mixed in the XML,
// while the data buffer needs all nodes first. The nodes are counted before any junction is read,
// so a junction may refer to a node written below it.
bool road_records_from_xml(const xml_node* road, std::vector<uint8_t>* layout, std::vector<uint8_t>* data,
                           std::string* error) {
  memory_sink nodes, junctions;
  byte_writer n(nodes), j(junctions);
  int node_count = 0, junction_count = 0;
  for (const xml_node* c = xml_find_child(road, "node"); c; c = xml_find_next(road, c, "node"), ++node_count) {
    float v[7];
    if (!tool_read_floats(xml_get_text(c, ""), v, 7)) {
      *error = "<node> " + std::to_string(node_count) + " needs X Y Z TX TY TZ WIDTH";
      return false;
    }
    for (float f : v) n.f32(f);
  }
  for (const xml_node* c = xml_find_child(road, "junction"); c;
       c = xml_find_next(road, c, "junction"), ++junction_count) {
    std::vector<std::string> w;
    read_words(xml_get_text(c, ""), &w);
    int64_t handle = 0, a = 0, b = 0;
    // Handle -1 is stored as 0xffffffff. A must be a node of this road, so with no nodes its range
    // is 0..-1 and every junction is refused. B is a node of the other road, so only its 16-bit
    // range can be checked.
    if (w.size() != 3 || !read_number(w[0], -1, 0xffffffffll, &handle) || !read_number(w[1], 0, node_count - 1, &a) ||
        !read_number(w[2], 0, 0xffff, &b)) {
      *error = "<junction> " + std::to_string(junction_count) + " needs HANDLE A B (A a node of this road)";
      return false;
    }
    j.u32(static_cast<uint32_t>(handle));
    j.u16(static_cast<uint16_t>(a));
    j.u16(static_cast<uint16_t>(b));
  }
  memory_sink head;
  byte_writer h(head);
  h.i32(node_count);
  h.i32(node_count ? 0 : -1);
  h.i32(junction_count);
  // PATH_ROAD_NODE_BYTES has to match the seven floats written per node: at 28 bytes each, 3 nodes
  // put the junctions at byte 84. An offset of -1 marks an absent array, which the printer skips.
  h.i32(junction_count ? node_count * PATH_ROAD_NODE_BYTES : -1);
  layout->clear();
  data->clear();
  put(layout, head);
  put(data, nodes);
  put(data, junctions);
  // 3 nodes and 2 junctions take 3 * 28 + 2 * 8 = 100 bytes. Both outputs are already filled when
  // this check refuses them.
  if (data->size() > 0xffff) {
    *error = "the road's records pass the 65535 bytes a property holds";
    return false;
  }
  return true;
}

// An empty text is valid and gives zero bytes. One bad word refuses the whole list and leaves
// `out` as it was.
bool handle_list_from_text(const char* text, std::vector<uint8_t>* out, std::string* error) {
  std::vector<std::string> w;
  read_words(text, &w);
  memory_sink s;
  byte_writer o(s);
  for (const std::string& word : w) {
    int64_t h = 0;
    if (!read_number(word, -1, 0xffffffffll, &h)) {
      *error = "<handles> holds 32-bit handles, not \"" + word + "\"";
      return false;
    }
    o.u32(static_cast<uint32_t>(h));
  }
  out->clear();
  put(out, s);
  return true;
}

bool navpoint_data_from_text(const char* text, std::vector<uint8_t>* out, std::string* error) {
  std::vector<std::string> w;
  read_words(text, &w);
  int64_t version = 0, type = 0, flags = 0, branch = 0;
  float radius = 0.0f, speed = 0.0f;
  bool ok = w.size() == 6 && read_number(w[0], 0, 0x7fffffff, &version) && read_number(w[2], 0, 3, &flags) &&
            tool_read_floats(w[3].c_str(), &radius, 1) && tool_read_floats(w[4].c_str(), &speed, 1) &&
            read_number(w[5], 0, 3, &branch);
  // TYPE is tried as a number first, then as a name. Words are split at blanks, so underscores
  // stand for the spaces in a name; a negative lookup result refuses the text.
  if (ok && !read_number(w[1], 0, 255, &type)) {
    std::string name = w[1];
    for (char& c : name)
      if (c == '_') c = ' ';
    type = navpoint_type_from_name(name.c_str());
    ok = type >= 0;
  }
  if (!ok) {
    *error = "<navpoint_data> needs VERSION TYPE FLAGS(0..3) RADIUS SPEED BRANCH(0..3)";
    return false;
  }
  memory_sink s;
  byte_writer o(s);
  o.i32(static_cast<int32_t>(version));
  o.i32(static_cast<int32_t>(type));
  // FLAGS becomes two separate integers with radius and speed between them: 2 writes 0 here and 1
  // after the speed, 3 writes 1 in both places.
  o.i32(static_cast<int32_t>(flags & 1));
  o.f32(radius);
  o.f32(speed);
  o.i32(static_cast<int32_t>(flags >> 1));
  o.i32(static_cast<int32_t>(branch));
  out->clear();
  put(out, s);
  return true;
}

void road_records_print(const prop_block* block) {
  const uint8_t* data = nullptr;
  if (prop_block_get_buffer_view(pk_navpoint_data, block, &data) == NAVPOINT_DATA_BYTES) {
    byte_reader in(data, NAVPOINT_DATA_BYTES);
    const int32_t version = in.i32(), type = in.i32(), follow = in.i32();
    const float radius = in.f32(), speed = in.f32();
    const int32_t lanes = in.i32(), branch = in.i32();
    printf("  navpoint: version %d, type %d, dont_follow_road %d, radius %g, speed %g, ignore_lanes %d, branch %d\n",
           version, type, follow & 1, double(radius), double(speed), lanes & 1, branch);
  }
  uint8_t head[PATH_ROAD_STRUCT_BYTES];
  const uint8_t* layout = nullptr;
  if (prop_block_get_buffer_view(pk_path_road_struct, block, &layout) != PATH_ROAD_STRUCT_BYTES) return;
  memcpy(head, layout, sizeof head);
  byte_reader h(head, sizeof head);
  const int32_t nodes = h.i32(), node_offset = h.i32(), junctions = h.i32(), junction_offset = h.i32();
  const uint16_t size = prop_block_get_buffer_view(pk_path_road_data, block, &data);
  printf("  road: %d nodes at %d, %d junctions at %d, %u bytes of data\n", nodes, node_offset, junctions,
         junction_offset, size);
  byte_reader in(data, size);
  // The stored counts and offsets may not fit the data's real size, so seek and can_read bound
  // both loops: a count that is too large stops at the last whole record.
  if (node_offset >= 0 && in.seek(static_cast<size_t>(node_offset)))
    for (int i = 0; i < nodes && in.can_read(PATH_ROAD_NODE_BYTES); ++i) {
      float v[7];
      for (float& f : v) f = in.f32();
      printf("    node %d: position (%g %g %g) tangent (%g %g %g) width %g\n", i, double(v[0]), double(v[1]),
             double(v[2]), double(v[3]), double(v[4]), double(v[5]), double(v[6]));
    }
  if (junction_offset >= 0 && in.seek(static_cast<size_t>(junction_offset)))
    for (int i = 0; i < junctions && in.can_read(PATH_ROAD_JUNCTION_BYTES); ++i) {
      const uint32_t road = in.u32();
      const uint16_t a = in.u16(), b = in.u16();
      printf("    junction %d: node %u to road 0x%08x node %u\n", i, a, road, b);
    }
}

// The section is a road count, then for each road a 32-bit handle, an entry count byte and one
// byte per entry. Two roads with 1 and 0 entries take 4 + 6 + 5 = 15 bytes.
size_t road_breaks_print(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // a save without level-object state
  byte_reader in(data, size);
  const int32_t count = in.i32();
  // A road takes at least 5 bytes (handle and entry count), so an impossible count is refused
  // before the loop. The product is made in 64 bits because a large count would overflow 32.
  if (!in.ok || count < 0 || static_cast<int64_t>(count) * 5 > static_cast<int64_t>(in.left())) {
    printf("road breaks: refused (%d roads in %zu bytes)\n", count, size);
    return size;
  }
  printf("road breaks: %d roads\n", count);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t road = in.u32();
    const uint8_t entries = in.u8();
    if (!in.ok || entries > ROAD_LINK_LIST_MAX || !in.can_read(entries)) {
      printf("  road %d: refused (%u entries)\n", i, entries);
      return size;
    }
    printf("  road 0x%08x:", road);
    for (uint8_t e = 0; e < entries; ++e) {
      const uint8_t entry = in.u8();
      // The low six bits are the link and the top two the kind: 0x85 is link 5, kind 2.
      printf(" link %u kind %u", entry & 0x3f, entry >> 6);
    }
    printf("\n");
  }
  return size - in.left();
}
