// zvktool zone: writes zone files (".zvkzone_pc") and layer files (".layer_pc") from an XML
// description, and prints what a zone or layer file holds. The description format is in
// docs/formats.md.
#include <strings.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "base/xml.h"
#include "tools/road_records.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"
#include "tools/zone_masks_writer.h"
#include "world/level/zone_streamer.h"
#include "world/level_objects/constraint.h"
#include "world/object_classes.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/zone_grid.h"
#include "world/zone_stream.h"

// Builds zone, layer and visibility-mask files from text descriptions and prints such files back
// as text. When creating, the description is parsed into XML nodes, each object becomes a record
// in an in-memory image, and the file is written only once the whole description has been
// accepted. Root settings are read before the objects because generated handles depend on the cell
// and the running id. Readers return false and leave a reason, either in the error object passed
// along or in the thread's message text, and the command that called them prints it. Printing goes
// the other way: it walks the records of a loaded file and turns class and key hashes back into
// names where the program's tables have them.
const char TOOL_ZONE_HELP[] =
    "usage: zvktool zone create OUT.zvkzone_pc|OUT.layer_pc DESC.xml\n"
    "       zvktool zone masks OUT.smsk_pc DESC\n"
    "       zvktool zone info FILE\n"
    "  create  writes a zone file (.zvkzone_pc) or a layer file (.layer_pc) from an XML description\n"
    "          of its objects: class, handle, parent, box, record flags and typed properties (roads\n"
    "          and navpoint data as packed records)\n"
    "  masks   writes a territory's visibility masks (.smsk_pc): every fine cell gets the default\n"
    "          mask (all bits unless a line \"default MASK\" says otherwise); lines \"cell COLUMN ROW\n"
    "          MASK\" set single cells of the 48 x 48 fine layer\n"
    "  info    prints the header, the handle index and every record with its property keys (of a\n"
    "          .smsk_pc file: its header and every mask that is not all bits)\n"
    "The description format: docs/formats.md (\"Zone descriptions\").\n";

namespace {

// ---- reading the description ----

// The description's reason for refusing, with the object it was reading.
struct desc_error {
  // Holds the finished message, object prefix included; the command puts the description's path in
  // front of it when printing.
  std::string text;
  // Returns false in every case, so a reader can record the reason and fail in one statement.
  // Object numbers count from 0 in file order: index 2 gives "object 2: no <class>". An index of
  // -1 marks an error of the root element and leaves the prefix out.
  bool set(int object_index, const std::string& what) {
    text = object_index >= 0 ? "object " + std::to_string(object_index) + ": " + what : what;
    return false;
  }
};

// A whole integer (decimal, 0x hex, or negative; a leading zero is still decimal) in low..high.
bool read_int(const char* text, int64_t low, int64_t high, int64_t* out) {
  // The whole text must be the number: the check of *end refuses "12abc". On failure *out keeps
  // its old value, which lets callers pass a field that already holds its default.
  int64_t value = 0;
  const char* end = nullptr;
  if (!xml_scan_int(text, true, &value, &end) || *end || value < low || value > high) return false;
  *out = value;
  return true;
}

// The range joins the signed and unsigned 32-bit ranges, so a description may write the same bits
// either way: "-1" and "4294967295" both give 0xffffffff.
bool read_u32(const char* text, uint32_t* out) {
  int64_t value;
  if (!read_int(text, INT32_MIN, UINT32_MAX, &value)) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

// A property key: a known name, or a hash written as a number.
bool read_key(const char* text, uint32_t* out) {
  // The number is tried before the name, so a key made only of digits is taken as a hash and not
  // hashed itself. Any other non-empty text is accepted as a name; a misspelt one gives a
  // different hash, not an error.
  if (!text || !*text) return false;
  if (read_u32(text, out)) return true;
  *out = name_crc(text, 0);
  return true;
}

// Accepts both letter cases and leaves *out alone for any other character, the terminating zero
// included; read_hex relies on that to stop at the end of the text.
bool hex_digit(char c, uint8_t* out) {
  if (c >= '0' && c <= '9')
    *out = static_cast<uint8_t>(c - '0');
  else if (c >= 'a' && c <= 'f')
    *out = static_cast<uint8_t>(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F')
    *out = static_cast<uint8_t>(c - 'A' + 10);
  else
    return false;
  return true;
}

// Hex bytes, blanks between them allowed.
bool read_hex(const char* text, std::vector<uint8_t>* out) {
  // Blanks may stand between bytes but not inside one: "0a ff" gives two bytes, while "0 a" is
  // refused. Bytes are appended to *out, and those read before a bad digit stay there, so callers
  // drop the vector on failure.
  if (!text) return false;
  for (const char* p = text; *p;) {
    if (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r') {
      ++p;
      continue;
    }
    uint8_t high, low;
    // With an odd number of digits p[1] is the terminating zero, which hex_digit refuses, so p
    // never steps past the end of the text.
    if (!hex_digit(p[0], &high) || !hex_digit(p[1], &low)) return false;
    out->push_back(static_cast<uint8_t>(high << 4 | low));
    p += 2;
  }
  return true;
}

// Adds a record of `type` holding the bytes; false when the block refuses.
bool add_bytes(prop_block* block, uint32_t key, uint16_t type, const void* bytes, size_t size) {
  // The record's size field is 16 bits wide. Without this check the cast below would cut 65536
  // bytes down to a size of 0 and the memcpy would still copy them all. The message set here is
  // what the caller appends to "property refused".
  if (size > 0xffff) {
    msg_set("%zu bytes are more than a property holds", size);
    return false;
  }
  prop_record* record = prop_block_add(block, key, static_cast<uint16_t>(size), type);
  // An empty value makes a record without data. The copy is skipped then, since an empty vector
  // may hand in a null pointer.
  if (record && size) memcpy(prop_record_value(record), bytes, size);
  return record != nullptr;
}

// One <prop>: a <key> (a name, or its hash as a number) and one value element.
bool add_property(const xml_node* prop, prop_block* block, int index, desc_error* error) {
  // The value element's name picks the type and packing of the record. Some kinds end up stored
  // alike: "int", "handle" and "float" all make 4-byte values, so the file does not tell them
  // apart and print_property has to show several readings.
  uint32_t key;
  if (!read_key(xml_get_text(xml_find_child(prop, "key")), &key)) return error->set(index, "a property without <key>");
  const xml_node* value = nullptr;
  // Takes the children in any order, so <key> may follow the value. With more than one value
  // element the last one is used.
  for (const xml_node* child = prop->child; child; child = child->next)
    if (strcasecmp(child->name, "key") != 0) value = child;
  if (!value) return error->set(index, "a property without a value element");
  // An element without text counts as an empty string, so an empty <text> still makes a property
  // of one byte, the terminating zero.
  const char* text = xml_get_text(value, "");
  const std::string kind = value->name;
  auto is = [&](const char* name) { return strcasecmp(kind.c_str(), name) == 0; };
  const struct {
    const char* name;
    int floats;
  } float_kinds[] = {{"float", 1}, {"vector", 3}, {"box", 6}, {"transform", 12}};
  bool ok;
  if (is("text")) {
    // The terminating zero is stored as part of the value, so "abc" takes 4 bytes; print_property
    // prints the text as a zero-terminated string.
    ok = add_bytes(block, key, PROP_TYPE_TEXT, text, strlen(text) + 1);
  } else if (is("int") || is("handle")) {
    uint32_t number;
    if (!read_u32(text, &number))
      return error->set(index, "<" + kind + "> needs a 32-bit number, not \"" + text + "\"");
    ok = add_bytes(block, key, PROP_TYPE_VALUE, &number, 4);
  } else if (is("byte")) {
    int64_t number;
    if (!read_int(text, 0, 255, &number)) return error->set(index, "<byte> needs 0 to 255");
    const uint8_t b = static_cast<uint8_t>(number);
    ok = add_bytes(block, key, PROP_TYPE_VALUE, &b, 1);
  } else if (is("buffer")) {
    std::vector<uint8_t> bytes;
    if (!read_hex(text, &bytes)) return error->set(index, "<buffer> needs hex bytes");
    ok = add_bytes(block, key, PROP_TYPE_BUFFER, bytes.data(), bytes.size());
  } else if (is("raw")) {
    // A packed value of one of the sizes the classes read (a constraint template is 156 bytes).
    std::vector<uint8_t> bytes;
    // The size is checked here because the raw bytes carry no kind of their own. An empty <raw> is
    // refused as well, as 0 is not in the list. The error text below spells the sizes out, so a
    // change here needs one there.
    const size_t sizes[] = {1, 2, 4, 6, 12, 24, 48, CONSTRAINT_TEMPLATE_BYTES};
    bool sized = false;
    if (!read_hex(text, &bytes)) return error->set(index, "<raw> needs hex bytes");
    for (size_t s : sizes) sized = sized || bytes.size() == s;
    if (!sized)
      return error->set(index,
                        "<raw> holds " + std::to_string(bytes.size()) + " bytes, not 1, 2, 4, 6, 12, 24, 48 or 156");
    ok = add_bytes(block, key, PROP_TYPE_VALUE, bytes.data(), bytes.size());
  } else if (is("floats")) {
    // A buffer of 32-bit floats (a restricted area's point lists: x, z pairs).
    std::vector<uint8_t> bytes;
    // strtof skips leading blanks but reports no progress when only blanks are left. That case and
    // bad text both give end == p; the inner loop tells them apart by skipping the blanks and
    // looking for anything after them. "1.5 2 " thus gives two floats, 8 bytes.
    for (const char* p = text; *p;) {
      char* end = nullptr;
      const float v = strtof(p, &end);
      if (end == p) {
        while (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r') ++p;
        if (*p) return error->set(index, "<floats> needs numbers, not \"" + std::string(p) + "\"");
        break;
      }
      // strtof accepts "nan" and "inf" and returns infinity for numbers too large for a float; all
      // of these are refused here.
      if (!std::isfinite(v)) return error->set(index, "<floats> holds a number that is not finite");
      uint32_t bits;
      memcpy(&bits, &v, 4);
      // Writes the lowest byte first whatever the host's byte order: 1.0, bits 0x3f800000, becomes
      // 00 00 80 3f.
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(bits >> shift));
      p = end;
    }
    ok = add_bytes(block, key, PROP_TYPE_BUFFER, bytes.data(), bytes.size());
  } else if (is("handles") || is("navpoint_data")) {
    // Packed records of navigation points: a handle list, or the 28-byte navpoint data.
    std::vector<uint8_t> bytes;
    std::string why;
    // Both converters share one shape: they fill the bytes or put the reason in `why`, which goes
    // to the user with the object's number.
    if (!(is("handles") ? handle_list_from_text(text, &bytes, &why) : navpoint_data_from_text(text, &bytes, &why)))
      return error->set(index, why);
    ok = add_bytes(block, key, PROP_TYPE_BUFFER, bytes.data(), bytes.size());
  } else {
    // Zero floats means that no name matched, which makes this the branch for unknown kinds too.
    // The array below has room for the largest kind, "transform" with 12 numbers; a kind with more
    // would need a larger one.
    int floats = 0;
    for (const auto& k : float_kinds)
      if (is(k.name)) floats = k.floats;
    if (!floats) return error->set(index, "unknown property kind <" + kind + ">");
    float values[12];
    if (!tool_read_floats(text, values, floats))
      return error->set(index, "<" + kind + "> needs " + std::to_string(floats) + " numbers");
    ok = add_bytes(block, key, PROP_TYPE_VALUE, values, static_cast<size_t>(floats) * 4);
  }
  // Reached for each kind once its text has been parsed, so a failure here comes from add_bytes,
  // whose reason is in the message text.
  if (!ok) return error->set(index, std::string("property refused: ") + thread_scratch_text());
  return true;
}

// The state carried from the root element through all the objects. Reading an object changes it:
// the running id moves on, the handle set grows and the image gains a record.
struct description {
  uint32_t flags = 0;
  uint32_t zone_hash = 0;
  // Column in the high four bits and row in the low four: column 3, row 5 is 0x35. It stays -1
  // when neither the output name nor <cell> gives one, and then each object needs its own
  // <handle>.
  int cell = -1;  // cell byte of generated handles
  // Low 24 bits of the next generated handle. It advances only when a handle is generated, so
  // objects with an explicit <handle> use up no id.
  uint32_t next_id = 1;
  zone_image image;
  std::set<uint32_t> handles;  // every object's handle so far: the level refuses a second object on one
};

// The position the properties give ("just_pos", else "op"), for a default box.
bool property_position(const prop_block* block, vector3* out) {
  // "just_pos" wins when an object has both properties. The orientation read along with "op" is
  // dropped, so the default box does not turn with the object.
  if (prop_block_get_vector(pk_just_pos, out, block)) return true;
  matrix33 orientation;
  return prop_block_get_transform(pk_op, block, out, &orientation);
}

// Fills one record and adds it to the image as the last step, so a refused object is not added.
// The properties are read before the box because the default box takes its position from them.
bool read_object(const xml_node* node, int index, description* d, desc_error* error) {
  zone_object_record record;
  const char* class_name = xml_get_text(xml_find_child(node, "class"));
  if (!class_name || !*class_name) return error->set(index, "no <class>");
  record.class_id = object_type_id(class_name);
  if (const xml_node* handle = xml_find_child(node, "handle")) {
    if (!read_u32(xml_get_text(handle), &record.handle)) return error->set(index, "bad <handle>");
  } else {
    if (d->cell < 0) return error->set(index, "no <handle> and no <cell> to make one from");
    // Ids from 0x00ff0000 up are not handed out, so the last usable one is 0x00feffff. The second
    // test catches a <first_id> so large that it would spill into the cell byte.
    if ((d->next_id & 0x00ff0000u) == 0x00ff0000u || d->next_id > 0x00ffffffu)
      return error->set(index, "the running id has run out of level handles");
    // With cell 0x35 and next_id 1 the handle is 0x35000001, and the next generated one is
    // 0x35000002.
    record.handle = static_cast<uint32_t>(d->cell) << 24 | d->next_id++;
  }
  // Explicit and generated handles share this set. The running id does not step over handles
  // already taken: if an earlier object names 0x35000002 itself, the generated handle with that
  // value is refused.
  if (!d->handles.insert(record.handle).second) {
    char text[64];
    snprintf(text, sizeof text, "handle 0x%08x is an earlier object's", record.handle);
    return error->set(index, text);
  }
  // Each link is optional, and one left out keeps the record's default. The numbers are only
  // parsed at this point, so a link may name an object that comes later in the description.
  for (const auto& link : {std::pair<const char*, object_handle*>{"parent", &record.parent},
                           {"next_sibling", &record.next_sibling},
                           {"first_child", &record.first_child}}) {
    const xml_node* child = xml_find_child(node, link.first);
    if (child && !read_u32(xml_get_text(child), link.second))
      return error->set(index, std::string("bad <") + link.first + ">");
  }
  const struct {
    const char* name;
    uint16_t bit;
  } flags[] = {{"world_level", ZONE_RECORD_WORLD_LEVEL},
               {"respawn_root", ZONE_RECORD_RESPAWN_ROOT},
               {"never_created", ZONE_RECORD_NEVER_CREATED},
               {"spatial", ZONE_RECORD_SPATIAL},
               {"flag_a6", ZONE_RECORD_FLAG_A6}};
  // A flag element that is absent counts as false. Bits are only added, so these flags and the
  // mode bits below can be combined freely.
  for (const auto& f : flags)
    if (xml_get_bool(xml_find_child(node, f.name), false)) record.flags |= f.bit;
  if (const xml_node* modes = xml_find_child(node, "modes")) {
    const char* p = xml_get_text(modes, "");
    while (*p) {
      // Each mode sets one bit of its own: "0 3" sets the bits at ZONE_RECORD_MODE_SHIFT and three
      // above it. Naming a mode twice changes nothing. Blanks after a number are skipped so that
      // the loop ends at the end of the text; otherwise strtol would find no number there and the
      // list would be refused.
      char* end;
      long mode = strtol(p, &end, 10);
      if (end == p || mode < 0 || mode > 7) return error->set(index, "<modes> holds mode numbers 0 to 7");
      record.flags |= static_cast<uint16_t>(1u << (ZONE_RECORD_MODE_SHIFT + mode));
      p = end;
      while (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r') ++p;
    }
  }
  for (const xml_node* prop = xml_find_child(node, "prop"); prop; prop = xml_find_next(node, prop, "prop"))
    if (!add_property(prop, &record.properties, index, error)) return false;
  // The road's two buffers are added after the <prop> elements and form a pair: if either is
  // refused, the whole object is.
  if (const xml_node* road = xml_find_child(node, "road")) {
    // A road's nodes and junctions: "path_road_struct" and "path_road_data".
    std::vector<uint8_t> layout, data;
    std::string why;
    if (!road_records_from_xml(road, &layout, &data, &why)) return error->set(index, why);
    if (!add_bytes(&record.properties, pk_path_road_struct.hash, PROP_TYPE_BUFFER, layout.data(), layout.size()) ||
        !add_bytes(&record.properties, pk_path_road_data.hash, PROP_TYPE_BUFFER, data.data(), data.size()))
      return error->set(index, std::string("road refused: ") + thread_scratch_text());
  }
  if (const xml_node* box = xml_find_child(node, "box")) {
    float v[6];
    if (!tool_read_floats(xml_get_text(box), v, 6)) return error->set(index, "<box> needs 6 numbers");
    record.box = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
  } else {
    // The result of property_position is ignored, so the position starts at zero for an object
    // that has neither property. The box is a cube of side 1 around the position: (10, 2, -4)
    // gives (9.5, 1.5, -4.5) to (10.5, 2.5, -3.5).
    vector3 position{};
    property_position(&record.properties, &position);
    const vector3 half{0.5f, 0.5f, 0.5f};
    record.box = {position - half, position + half};
  }
  if (!zone_image_add(&d->image, record)) return error->set(index, thread_scratch_text());
  return true;
}

// Stops at the first error. Absent root elements keep the defaults of `description`; the objects
// come last because they use the cell and the first id, wherever those elements stand in the XML.
bool read_description(const xml_node* root, const char* out_path, description* d, desc_error* error) {
  if (!root || strcasecmp(root->name, "zone") != 0) return error->set(-1, "the root element must be <zone>");
  if (const xml_node* flags = xml_find_child(root, "flags"); flags && !read_u32(xml_get_text(flags), &d->flags))
    return error->set(-1, "bad <flags>");
  if (const xml_node* hash = xml_find_child(root, "zone_hash"); hash && !read_u32(xml_get_text(hash), &d->zone_hash))
    return error->set(-1, "bad <zone_hash>");
  int column, row, sub;
  // The output file's name supplies the cell when it parses as a zone name. An explicit <cell>
  // below replaces it, so this has to run first.
  if (zone_name_parse(out_path, nullptr, 0, &column, &row, &sub)) d->cell = column << 4 | row;
  if (const xml_node* cell = xml_find_child(root, "cell")) {
    float values[2];
    // The values are read as floats, so the comparison with their integer part is what refuses
    // "3.5". The range check keeps each number within its four bits of the cell byte.
    if (!tool_read_floats(xml_get_text(cell), values, 2) || values[0] < 0 || values[0] > 15 || values[1] < 0 ||
        values[1] > 15 || values[0] != static_cast<int>(values[0]) || values[1] != static_cast<int>(values[1]))
      return error->set(-1, "<cell> needs a column and a row, 0 to 15");
    d->cell = static_cast<int>(values[0]) << 4 | static_cast<int>(values[1]);
  }
  if (const xml_node* first = xml_find_child(root, "first_id"); first && !read_u32(xml_get_text(first), &d->next_id))
    return error->set(-1, "bad <first_id>");
  if (const xml_node* list = xml_find_child(root, "handle_list")) {
    const char* p = xml_get_text(list, "");
    while (*p) {
      int64_t value = 0;
      const char* end = nullptr;
      // The list is scanned number by number, so read_u32, which wants the whole text to be one
      // number, does not fit. The range is the same one.
      if (!xml_scan_int(p, true, &value, &end) || value < INT32_MIN || value > int64_t{UINT32_MAX})
        return error->set(-1, "<handle_list> holds numbers");
      d->image.handles.push_back(static_cast<uint32_t>(value));
      p = end;
      while (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r') ++p;
    }
  }
  // The index counts objects only, not the other elements of the root, and serves just to name the
  // object in errors.
  int index = 0;
  for (const xml_node* node = xml_find_child(root, "object"); node; node = xml_find_next(root, node, "object"))
    if (!read_object(node, index++, d, error)) return false;
  return true;
}

// Bad paths are reported as usage errors; failures in reading, parsing or writing print a message
// and return 1.
int create(const char* out_arg, const char* desc_arg) {
  std::string out_file, desc_file;
  if (!tool_output_path(out_arg, &out_file) || !tool_input_path(desc_arg, TOOL_FILE, &desc_file))
    return tool_usage_error("zone", thread_scratch_text());
  const char* out_path = out_file.c_str();
  const char* desc_path = desc_file.c_str();
  std::vector<uint8_t> text;
  if (!tool_read_text(desc_path, &text)) {
    fprintf(stderr, "zvktool zone: %s\n", thread_scratch_text());
    return 1;
  }
  dynamic_mempool pool;
  // The pool grows with the description, plus 1 MiB so that a tiny file has room too: 64 KiB of
  // text gives 2 MiB. It is a local, as is the text, so both outlive the reading of the nodes
  // below.
  if (!pool.create(text.size() * 16 + (1u << 20), "zone description")) {
    fprintf(stderr, "zvktool zone: no memory for %s\n", desc_path);
    return 1;
  }
  // The parser gets the text with a terminating zero behind it, but the length passed leaves that
  // zero out.
  text.push_back(0);
  xml_node* root = xml_parse_buffer(reinterpret_cast<char*>(text.data()), text.size() - 1, &pool, desc_path);
  if (!root) {
    fprintf(stderr, "zvktool zone: %s\n", thread_scratch_text());
    return 1;
  }
  description d;
  desc_error error;
  if (!read_description(root, out_path, &d, &error)) {
    fprintf(stderr, "zvktool zone: %s: %s\n", desc_path, error.text.c_str());
    return 1;
  }
  memory_sink sink;
  // The image is built in memory first, and the output file is written only if that succeeds, so a
  // refused image does not touch an existing file.
  if (!zone_image_write(d.image, d.flags, d.zone_hash, sink) || !write_whole_file(out_path, sink.bytes())) {
    fprintf(stderr, "zvktool zone: %s: %s\n", out_path, thread_scratch_text());
    return 1;
  }
  printf("%s: %u objects, %zu handles, %zu bytes\n", out_path, d.image.record_count, d.image.handles.size(),
         sink.bytes().size());
  return 0;
}

// ---- printing a file ----

const char* class_name_of(uint32_t id) {
  // Records hold only the class id, so the name is found by computing the id of each known class
  // in turn. Null means no known class has it, and the caller prints the number instead.
  const world_class_row* rows = world_class_rows();
  for (int i = 0; i < WORLD_CLASS_COUNT; ++i)
    if (object_type_id(rows[i].name) == id) return rows[i].name;
  return nullptr;
}

// The same kind of search over the known property keys, whose hashes are already stored. Null
// makes print_property show the hash, which read_key accepts in a description in place of a name.
const char* key_name_of(uint32_t hash) {
  const prop_key* const* keys = world_prop_keys();
  for (int i = 0; i < WORLD_PROP_KEY_COUNT; ++i)
    if (keys[i]->hash == hash) return keys[i]->name;
  return nullptr;
}

void print_handle(object_handle handle) {
  if (handle == OBJECT_HANDLE_NONE)
    printf("none");
  else
    printf("0x%08x", handle);
}

void print_frame(const char* name, const matrix43& m) {
  const matrix33& r = m.orientation;
  printf("    %s: rows (%g %g %g) (%g %g %g) (%g %g %g), pivot (%g %g %g)\n", name, double(r.right.x),
         double(r.right.y), double(r.right.z), double(r.up.x), double(r.up.y), double(r.up.z), double(r.forward.x),
         double(r.forward.y), double(r.forward.z), double(m.position.x), double(m.position.y), double(m.position.z));
}

// A constraint template: its kind, both frames and the limits the kind reads.
void print_constraint_template(const uint8_t* value) {
  // The stored bytes are decoded first, and the limits are then derived from the decoded template.
  // For a motor the minimum limit stands for its force and is scaled before printing, so the motor
  // line shows no limits.
  constraint_template t;
  constraint_template_decode(value, &t);
  const constraint_values v = constraint_template_values(t);
  printf(" constraint template, kind %d, strength %g\n", t.kind, double(t.limit));
  print_frame("child frame", t.first_frame);
  print_frame("host frame", t.second_frame);
  if (t.kind == CONSTRAINT_KIND_MOTOR)
    printf("    target velocity %g, force %g\n", double(v.target_velocity),
           double(v.min_limit * CONSTRAINT_MOTOR_FORCE_SCALE));
  else
    printf("    limits %s %g..%g, friction %g, cone %g, twist %g\n", v.limits_on ? "on" : "off", double(v.min_limit),
           double(v.max_limit), double(v.friction), double(v.cone), double(v.twist));
}

void print_property(const prop_record* record) {
  const uint32_t key = prop_record_key(record);
  const uint16_t size = prop_record_size(record);
  const uint8_t* value = prop_record_value(record);
  if (const char* name = key_name_of(key))
    printf("  %s", name);
  else
    printf("  0x%08x", key);
  switch (prop_record_type(record)) {
    case PROP_TYPE_TEXT: printf(" text \"%s\"\n", reinterpret_cast<const char*>(value)); return;
    case PROP_TYPE_VALUE:
      // The record does not say whether four bytes are an integer, a handle or a float, so all
      // readings are shown: 0x3f800000 prints as 1065353216 and as 1. memcpy avoids any demand on
      // the alignment of the value.
      if (size == 4) {
        uint32_t word;
        float f;
        memcpy(&word, value, 4);
        memcpy(&f, value, 4);
        printf(" value 0x%08x (%d, %g)\n", word, static_cast<int32_t>(word), static_cast<double>(f));
        return;
      }
      if (size == CONSTRAINT_TEMPLATE_BYTES) {
        print_constraint_template(value);
        return;
      }
      // Covers the vector, box and transform sizes: 12, 24 and 48 bytes print as 3, 6 and 12
      // floats. Raw values of these sizes look the same in the file and print as floats too. Sizes
      // 1, 2 and 6 fall through to the hex dump.
      if (size % 4 == 0 && size >= 12 && size <= 48) {
        printf(" floats");
        for (uint16_t i = 0; i < size; i += 4) {
          float f;
          memcpy(&f, value + i, 4);
          printf(" %g", static_cast<double>(f));
        }
        printf("\n");
        return;
      }
      printf(" value");
      break;
    default: printf(" buffer"); break;
  }
  printf(" (%u bytes)", size);
  // At most 64 bytes are shown, with " ..." marking that more follow; the size printed before them
  // is the full one. The digits run together without blanks, a form read_hex accepts.
  for (uint16_t i = 0; i < size && i < 64; ++i) printf("%s%02x", i ? "" : " ", value[i]);
  printf("%s\n", size > 64 ? " ..." : "");
}

// ---- visibility masks ----

bool ends_with(const char* text, const char* tail) {
  // Ignores letter case. The length test comes first so that a text shorter than the tail does not
  // put the pointer before its start.
  const size_t n = strlen(text), m = strlen(tail);
  return n >= m && strcasecmp(text + n - m, tail) == 0;
}

// The description: "default MASK" and "cell COLUMN ROW MASK" lines; '#' starts a comment.
bool read_masks(const std::vector<uint8_t>& text, std::vector<uint32_t>* masks, std::string* error) {
  std::string all(text.begin(), text.end());
  size_t at = 0;
  // Blank and comment lines are counted too, so the number in an error matches the file. A last
  // line without a newline ends at the end of the text, and `at` then lies past it and stops the
  // loop.
  for (int line = 1; at < all.size(); ++line) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string row = all.substr(at, end - at);
    at = end + 1;
    if (size_t hash = row.find('#'); hash != std::string::npos) row.resize(hash);
    char word[16];
    char values[3][32];
    // The widths leave one byte in each array for the terminating zero. The word count n is part
    // of the check below, so "default" without a mask is refused.
    const int n = sscanf(row.c_str(), "%15s %31s %31s %31s", word, values[0], values[1], values[2]);
    if (n <= 0) continue;
    uint32_t mask = 0;
    int64_t column = 0, row_index = 0;
    if (strcmp(word, "default") == 0 && n == 2 && read_u32(values[0], &mask)) {
      // Overwrites all cells, including those set by earlier lines, so a "default" line belongs
      // before the "cell" lines it should not undo.
      for (uint32_t& m : *masks) m = mask;
    } else if (strcmp(word, "cell") == 0 && n == 4 && read_int(values[0], 0, ZONE_STREAM_FINE_WIDTH - 1, &column) &&
               read_int(values[1], 0, ZONE_STREAM_FINE_WIDTH - 1, &row_index) && read_u32(values[2], &mask)) {
      (*masks)[static_cast<size_t>(column + row_index * ZONE_STREAM_FINE_WIDTH)] = mask;
    } else {
      *error = "line " + std::to_string(line) + ": expected \"default MASK\" or \"cell COLUMN ROW MASK\" (0..47)";
      return false;
    }
  }
  return true;
}

// The file holds a mask for each fine cell, not just the ones named in the description.
int masks_create(const char* out_arg, const char* desc_arg) {
  std::string out_file, desc_file;
  if (!tool_output_path(out_arg, &out_file) || !tool_input_path(desc_arg, TOOL_FILE, &desc_file))
    return tool_usage_error("zone", thread_scratch_text());
  std::vector<uint8_t> text;
  if (!tool_read_text(desc_file, &text, 1u << 20)) return tool_fail("zone", thread_scratch_text());
  // Starting with all bits set means an empty description is valid and a "default" line is
  // optional. The file is written only after every line has been accepted.
  std::vector<uint32_t> masks(ZONE_STREAM_FINE_CELLS, 0xffffffffu);
  std::string error;
  if (!read_masks(text, &masks, &error)) {
    fprintf(stderr, "zvktool zone: %s: %s\n", desc_file.c_str(), error.c_str());
    return 1;
  }
  if (!write_whole_file(out_file.c_str(), zone_masks_write(masks.data(), static_cast<uint32_t>(masks.size()))))
    return tool_fail("zone", thread_scratch_text());
  return 0;
}

// Reads the header words in file order; the two after the version are skipped but have to be read
// to reach the count.
int masks_info(const char* path, const std::vector<uint8_t>& bytes) {
  byte_reader in(bytes.data(), bytes.size());
  const uint32_t magic = in.u32(), version = in.u32();
  in.u32();
  in.u32();
  const uint32_t count = in.u32();
  // The count is checked against the bytes left before the loop trusts it. Dividing avoids the
  // wrap that count * 4 would have in 32 bits, where 0x40000001 becomes 4.
  if (!in.ok || magic != ZONE_MASK_MAGIC || version != ZONE_MASK_VERSION || count > in.left() / 4) {
    fprintf(stderr, "zvktool zone: %s: not a visibility-mask file of version %u\n", path, ZONE_MASK_VERSION);
    return 1;
  }
  printf("file: %s\n", path);
  printf("magic: 0x%x\nversion: %u\nmasks: %u\n", magic, version, count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t mask = in.u32();
    // Prints only masks that differ from all bits. The index is split the reverse of the way
    // read_masks builds it: with a width of 48, index 50 is column 2, row 1.
    if (mask != 0xffffffffu)
      printf("cell %u %u: 0x%08x%s\n", i % ZONE_STREAM_FINE_WIDTH, i / ZONE_STREAM_FINE_WIDTH, mask,
             i >= static_cast<uint32_t>(ZONE_STREAM_FINE_CELLS) ? " (outside the layer)" : "");
  }
  return 0;
}

int info(const char* arg) {
  std::string file;
  if (!tool_input_path(arg, TOOL_FILE, &file)) return tool_usage_error("zone", thread_scratch_text());
  const char* path = file.c_str();
  // The file name's extension alone picks the format; anything else is read as a zone or layer
  // file.
  if (ends_with(path, ZONE_MASK_EXTENSION)) {
    std::vector<uint8_t> bytes;
    if (!read_whole_file(path, bytes)) return tool_fail("zone", thread_scratch_text());
    return masks_info(path, bytes);
  }
  // The view is made from these bytes, so they stay in scope until the last record has been
  // printed.
  std::vector<uint8_t> bytes;
  zone_stream_view view;
  if (!read_whole_file(path, bytes) || !zone_stream_read(&view, bytes.data(), bytes.size(), path)) {
    fprintf(stderr, "zvktool zone: %s\n", thread_scratch_text());
    return 1;
  }
  printf("file: %s\n", path);
  printf("size: %u\n", view.size);
  printf("version: %u\n", ZONE_STREAM_VERSION);
  printf("records: %u\n", view.record_count);
  printf("handles: %u\n", view.handle_count);
  printf("zone hash: 0x%08x\n", view.zone_hash);
  printf("flags: 0x%x%s%s%s\n", view.flags, view.flags & ZONE_FLAG_SMALL ? " small" : "",
         view.flags & ZONE_FLAG_CREATE_WORLD_LEVEL ? " create-world-level" : "",
         view.flags & ZONE_FLAG_NO_INDEX ? " no-index" : "");
  if (view.has_index) {
    zone_index_stats stats = zone_stream_index_stats(&view);
    printf("index: %u entries in %u buckets, longest chain %u, free head %u\n", stats.entries, stats.buckets_used,
           stats.longest_chain, stats.free_head);
  } else {
    printf("index: none\n");
  }
  if (view.handle_count) {
    printf("handle list:");
    for (uint32_t i = 0; i < view.handle_count; ++i) printf(" 0x%08x", zone_stream_handle(&view, i));
    printf("\n");
  }
  uint32_t offset = 0, index = 0;
  zone_object_record record;
  // zone_stream_next moves offset and index on to the following record before the body runs. For
  // that reason `at` keeps the offset where the current record began, and the body prints index -
  // 1.
  for (uint32_t at = 0; zone_stream_next(&view, &offset, &index, &record); at = offset) {
    const char* name = class_name_of(record.class_id);
    printf("record %u at %u: ", index - 1, at);
    if (name)
      printf("%s", name);
    else
      printf("class 0x%08x", record.class_id);
    printf(" handle ");
    print_handle(record.handle);
    printf(" parent ");
    print_handle(record.parent);
    printf(" flags 0x%04x\n", record.flags);
    // The links line appears if either link is set, and the one that is not set then prints as
    // "none".
    if (record.next_sibling != OBJECT_HANDLE_NONE || record.first_child != OBJECT_HANDLE_NONE) {
      printf("  links: next sibling ");
      print_handle(record.next_sibling);
      printf(" first child ");
      print_handle(record.first_child);
      printf("\n");
    }
    printf("  box: %g %g %g %g %g %g\n", static_cast<double>(record.box.min.x), static_cast<double>(record.box.min.y),
           static_cast<double>(record.box.min.z), static_cast<double>(record.box.max.x),
           static_cast<double>(record.box.max.y), static_cast<double>(record.box.max.z));
    for (const prop_record* p = prop_block_next(&record.properties, nullptr); p;
         p = prop_block_next(&record.properties, p))
      print_property(p);
    // Runs for every record, after its plain properties, and is handed the same property block.
    road_records_print(&record.properties);
  }
  return 0;
}

}  // namespace

// The number of words must match exactly, so a surplus argument gives a usage error instead of
// being ignored. The command takes no options, hence the empty list given to the parser.
int tool_zone_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error("zone", thread_scratch_text());
  const std::vector<const char*>& words = args.words;
  if (words.size() == 3 && strcmp(words[0], "create") == 0) return create(words[1], words[2]);
  if (words.size() == 3 && strcmp(words[0], "masks") == 0) return masks_create(words[1], words[2]);
  if (words.size() == 2 && strcmp(words[0], "info") == 0) return info(words[1]);
  return tool_usage_error("zone", "expected: zone create OUT DESC.xml | zone masks OUT.smsk_pc DESC | zone info FILE");
}
