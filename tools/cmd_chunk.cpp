// zvktool chunk: writes chunk file pairs from an XML description of a pre-fractured building and
// prints what a chunk file holds. The description format is in docs/formats.md ("Chunk
// descriptions").
#include <strings.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "base/xml.h"
#include "destruction/chunk_build.h"
#include "destruction/chunk_file.h"
#include "destruction/destroyable_base.h"
#include "physics/collision_model.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "render/resources/mesh.h"
#include "tools/chunk_writer.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Turns an XML description into chunk files, and prints what such files hold. On the writing side
// a set of readers walks the parsed XML into one chunk_desc, chunk_write turns that into a CPU and
// a GPU buffer, and both go to disk beside a fixed texture list. On the printing side a file pair
// is read and built into a chunk_record while the physics kit and the shape registry run, then
// dumped as text. The readers report failure as false plus a message that carries the XML line;
// the two command functions turn that into an exit code.
const char TOOL_CHUNK_HELP[] =
    "usage: zvktool chunk create OUT.cchk_pc DESC.xml [--stitch]\n"
    "       zvktool chunk info FILE.cchk_pc\n"
    "  create  writes a chunk's CPU file, its GPU file (.gchk_pc) and an empty texture list (.tlist)\n"
    "          from an XML description of a pre-fractured building: materials, pieces, links,\n"
    "          groups, general objects, instances, tags and lights. --stitch writes a stitch piece\n"
    "          (OUT.cstch_pc and .gstch_pc)\n"
    "  info    prints the header, counts, pieces, links, groups, instances and collision shapes\n"
    "The description format: docs/formats.md (\"Chunk descriptions\").\n";

namespace {

// ---- reading the description ----

bool child_vector(const xml_node* node, const char* name, vector3* out, std::string* error) {
  const xml_node* c = xml_find_child(node, name);
  // A missing element counts as success and leaves *out as the caller set it, so defaults live
  // with the caller. child_matrix and child_int keep the same rule.
  if (!c) return true;
  float v[3];
  // The numbers land in a local array first, so *out is not half overwritten when the text is
  // malformed.
  if (!tool_read_floats(xml_get_text(c, ""), v, 3)) {
    *error = std::string("line ") + std::to_string(c->line) + ": <" + name + "> takes three numbers";
    return false;
  }
  *out = {v[0], v[1], v[2]};
  return true;
}

// The nine numbers are taken row by row: the first three fill the first row of the matrix, so "1 0
// 0 0 1 0 0 0 1" gives the identity.
bool child_matrix(const xml_node* node, const char* name, matrix33* out, std::string* error) {
  const xml_node* c = xml_find_child(node, name);
  if (!c) return true;
  float v[9];
  if (!tool_read_floats(xml_get_text(c, ""), v, 9)) {
    *error = std::string("line ") + std::to_string(c->line) + ": <" + name + "> takes nine numbers (three rows)";
    return false;
  }
  *out = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}};
  return true;
}

// Both bounds are inclusive. They are of type long, and callers pass UINT32_MAX as the upper one,
// so this depends on a long of 64 bits.
bool child_int(const xml_node* node, const char* name, long low, long high, long* out, std::string* error) {
  const xml_node* c = xml_find_child(node, name);
  if (!c) return true;
  const char* text = xml_get_text(c, "");
  int64_t value = 0;
  const char* end = nullptr;
  // The order of the tests matters: `end` starts as null and is read only once the scan has
  // succeeded. Whatever text the scan leaves unread refuses the value, so a number with something
  // behind it is not quietly cut to its leading digits.
  if (!xml_scan_int(text, true, &value, &end) || *end || value < low || value > high) {
    *error = std::string("line ") + std::to_string(c->line) + ": <" + name + "> takes a whole number from " +
             std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  *out = static_cast<long>(value);
  return true;
}

std::string child_text(const xml_node* node, const char* name) { return xml_get_text(xml_find_child(node, name), ""); }

// Fills one piece from its element and stops at the first error, which can leave the piece partly
// filled; the callers then give up on the whole description.
bool read_piece(const xml_node* e, chunk_piece_desc* p, std::string* error) {
  // child_int writes a long, so the defaults sit in locals and are narrowed afterwards. A piece
  // without these elements gets group 0 and hit points -1, and a description may also write that
  // -1 itself.
  long group = 0, hit_points = -1;
  if (!child_vector(e, "position", &p->position, error) || !child_vector(e, "half_extents", &p->half_extents, error) ||
      !child_int(e, "group", 0, 0xFFFF, &group, error) ||
      !child_int(e, "hit_points", -1, INT32_MAX, &hit_points, error))
    return false;
  p->group = static_cast<int>(group);
  p->hit_points = static_cast<int32_t>(hit_points);
  p->material = child_text(e, "material");
  // Without a <points> element the piece keeps an empty point list and the checks below are
  // skipped. An element that is present but empty is an error, since it yields fewer than 12
  // numbers.
  if (const xml_node* pts = xml_find_child(e, "points")) {
    std::vector<float> v;
    const char* s = xml_get_text(pts, "");
    // Each pass resumes where strtof stopped. When nothing could be converted, `end` stays equal
    // to `s`, and that ends the loop.
    for (char* end;; s = end) {
      const float f = strtof(s, &end);
      if (end == s) break;
      // strtof accepts words such as "inf" and "nan" and returns infinity for a number too large
      // for a float, for example 1e39, so a successful conversion is not enough.
      if (!std::isfinite(f)) {
        *error = "line " + std::to_string(pts->line) + ": <points> holds a number that is not finite";
        return false;
      }
      v.push_back(f);
    }
    // Twelve numbers make four points, the fewest that can enclose a volume. 13 numbers are
    // refused because one is left over after the fourth point, while 15 give five points.
    if (v.size() < 12 || v.size() % 3) {
      *error = "line " + std::to_string(pts->line) + ": <points> takes at least four points of three numbers";
      return false;
    }
    for (size_t i = 0; i < v.size(); i += 3) p->points.push_back({v[i], v[i + 1], v[i + 2]});
  }
  const std::string flags = child_text(e, "flags");
  for (size_t at = 0; at < flags.size();) {
    // For the last word find() returns npos, which the minimum turns into the end of the text.
    // With "shatter indestructible" (22 characters) the first word ends at 7 and the scan goes on
    // at 8; the second ends at 22, `at` becomes 23 and the loop stops. Two blanks in a row give an
    // empty word, which is skipped. Only the blank separates words, so a tab or a line break
    // becomes part of a word and makes it unknown.
    const size_t end = std::min(flags.find(' ', at), flags.size());
    const std::string word = flags.substr(at, end - at);
    if (word == "indestructible")
      p->indestructible = true;
    else if (word == "non_structural")
      p->non_structural = true;
    else if (word == "shatter")
      p->shatter = true;
    else if (!word.empty()) {
      *error = "line " + std::to_string(e->line) + ": unknown piece flag \"" + word + "\"";
      return false;
    }
    at = end + 1;
  }
  return true;
}

// Groups, pieces and links are appended in document order, so the position of an element among its
// siblings becomes its index. Reordering pieces in a description therefore means renumbering the
// links that name them.
bool read_destroyable(const xml_node* e, chunk_destroyable_desc* d, std::string* error) {
  d->auto_links = xml_get_bool(xml_find_child(e, "auto_links"), false);
  d->link_tolerance = xml_get_float(xml_find_child(e, "link_tolerance"), CHUNK_LINK_TOLERANCE);
  for (const xml_node* g = xml_find_child(e, "group"); g; g = xml_find_next(e, g, "group")) {
    chunk_group_desc group{child_text(g, "name"), matrix33()};
    if (!child_matrix(g, "orientation", &group.orientation, error)) return false;
    d->groups.push_back(group);
  }
  for (const xml_node* p = xml_find_child(e, "piece"); p; p = xml_find_next(e, p, "piece")) {
    // The piece is added first and filled in place. The reference from back() is good only until
    // the vector grows again, so it must not be kept beyond this pass.
    d->pieces.emplace_back();
    if (!read_piece(p, &d->pieces.back(), error)) return false;
  }
  for (const xml_node* l = xml_find_child(e, "link"); l; l = xml_find_next(e, l, "link")) {
    // -1 lies outside the range that the description may use, so a link that lacks <a> or <b>
    // reaches chunk_write with -1 in that place. A missing <area> is likewise passed on as -1. The
    // upper bound is only that of a 16-bit signed number; the count of pieces is not looked at
    // here.
    long a = -1, b = -1;
    if (!child_int(l, "a", 0, 0x7FFF, &a, error) || !child_int(l, "b", 0, 0x7FFF, &b, error)) return false;
    d->links.push_back({static_cast<int>(a), static_cast<int>(b), xml_get_float(xml_find_child(l, "area"), -1.0f)});
  }
  return true;
}

// Reads the whole tree into *d, one kind of element after the other, so the order in which
// different kinds appear in the XML makes no difference. Only the order within a kind is kept.
bool read_description(const xml_node* root, chunk_desc* d, std::string* error) {
  if (!root || strcmp(root->name, "chunk") != 0) {
    *error = "the description's root element must be <chunk>";
    return false;
  }
  long stamp = 0, static_shape = -1;
  if (!child_int(root, "content_stamp", 0, UINT32_MAX, &stamp, error) ||
      !child_int(root, "static_shape", -1, 0x7FFF, &static_shape, error))
    return false;
  d->content_stamp = static_cast<uint32_t>(stamp);
  d->static_shape = static_cast<int32_t>(static_shape);
  const xml_node* materials = xml_find_child(root, "materials");
  for (const xml_node* m = xml_find_child(materials, "material"); m; m = xml_find_next(materials, m, "material"))
    d->materials.push_back(xml_get_text(m, ""));
  for (const xml_node* t = xml_find_child(root, "material_tint"); t; t = xml_find_next(root, t, "material_tint")) {
    std::array<float, 4> tint{1.0f, 1.0f, 1.0f, 1.0f};
    const std::string name = child_text(t, "material");
    // Both children are required here, unlike those read through the child_ helpers: the tint is
    // stored under its material's name, so one without a name would belong to nothing.
    if (name.empty() || !tool_read_floats(child_text(t, "colour").c_str(), tint.data(), 4)) {
      *error =
          "line " + std::to_string(t->line) + ": <material_tint> takes a <material> name and a <colour> of 4 numbers";
      return false;
    }
    d->material_tints.emplace_back(name, tint);
  }
  for (const xml_node* e = xml_find_child(root, "destroyable"); e; e = xml_find_next(root, e, "destroyable")) {
    d->destroyables.emplace_back();
    if (!read_destroyable(e, &d->destroyables.back(), error)) return false;
  }
  for (const xml_node* e = xml_find_child(root, "general_object"); e; e = xml_find_next(root, e, "general_object")) {
    chunk_general_object_desc g;
    long submesh = -1, second = -1;
    g.name = child_text(e, "name");
    // Presence is recorded apart from the size, because half extents alone cannot tell a missing
    // <box> from one whose numbers equal the defaults.
    g.has_box = xml_find_child(e, "box") != nullptr;
    if (!child_vector(e, "body_a", &g.body_a, error) || !child_vector(e, "body_b", &g.body_b, error) ||
        !child_vector(e, "box", &g.half_extents, error) || !child_int(e, "submesh", -1, 0x7FFF, &submesh, error) ||
        !child_int(e, "second_submesh", -1, 0x7FFF, &second, error))
      return false;
    // The range checks above keep both values between -1 and 0x7FFF, so the casts to 16 bits lose
    // nothing.
    g.submesh = static_cast<int16_t>(submesh);
    g.second_submesh = static_cast<int16_t>(second);
    g.material = child_text(e, "material");
    // An object with a material and a box passes, even if it spells out <submesh> as -1, which is
    // the same as leaving it out. With submesh 3, or without a box, it is refused.
    if (!g.material.empty() && (!g.has_box || submesh != -1)) {
      *error = "line " + std::to_string(e->line) +
               ": a <general_object> drawn in a <material> needs a <box> and no <submesh>";
      return false;
    }
    d->general_objects.push_back(g);
  }
  for (const xml_node* e = xml_find_child(root, "instance"); e; e = xml_find_next(root, e, "instance")) {
    // An instance that leaves out <key> or <index> gets 0 for it; an index of -1 has to be written
    // out.
    long key = 0, index = 0;
    if (!child_int(e, "key", 0, UINT32_MAX, &key, error) || !child_int(e, "index", -1, INT32_MAX, &index, error))
      return false;
    d->instances.push_back({static_cast<uint32_t>(key), child_text(e, "name"), static_cast<int32_t>(index),
                            xml_get_bool(xml_find_child(e, "destroyable"), false)});
  }
  for (const xml_node* e = xml_find_child(root, "tag"); e; e = xml_find_next(root, e, "tag")) {
    chunk_tag_desc t;
    t.name = child_text(e, "name");
    t.parent = child_text(e, "parent");
    if (!child_vector(e, "position", &t.transform.position, error) ||
        !child_matrix(e, "orientation", &t.transform.orientation, error))
      return false;
    d->tags.push_back(t);
  }
  for (const xml_node* e = xml_find_child(root, "light"); e; e = xml_find_next(root, e, "light"))
    d->lights.push_back({child_text(e, "name")});
  return true;
}

// Compares without regard to case, so "WALL.CCHK_PC" ends in ".cchk_pc". The length test comes
// first because the pointer arithmetic would otherwise start before the text.
bool ends_with(const std::string& text, const char* suffix) {
  const size_t n = strlen(suffix);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// Reading, parsing and chunk_write all finish before write_files is called, so a description that
// fails in these steps leaves the output files untouched.
int create(const char* out_arg, const char* desc_arg, bool stitch) {
  std::string out_file, desc_file;
  if (!tool_output_path(out_arg, &out_file) || !tool_input_path(desc_arg, TOOL_FILE, &desc_file))
    return tool_usage_error("chunk", thread_scratch_text());
  const char* cpu_ext = stitch ? ".cstch_pc" : ".cchk_pc";
  if (!ends_with(out_file, cpu_ext))
    return tool_usage_error("chunk", (std::string("the output must end in ") + cpu_ext).c_str());
  // The other two file names are derived from this stem: "out/wall.cchk_pc" gives "out/wall", then
  // "out/wall.gchk_pc" and "out/wall.tlist".
  const std::string stem = out_file.substr(0, out_file.size() - strlen(cpu_ext));
  std::vector<uint8_t> text;
  if (!tool_read_text(desc_file, &text)) return tool_fail("chunk", thread_scratch_text());
  dynamic_mempool pool;
  // The pool is sized from the text: 16 bytes for each byte of XML plus 1 MiB, so a description of
  // 10,000 bytes gets 1,208,576. It has to outlive every use of the parsed nodes.
  if (!pool.create(text.size() * 16 + (1u << 20), "chunk description")) return tool_fail("chunk", "no memory");
  // The terminator is appended before data() is taken, because push_back may move the buffer. The
  // length given to the parser leaves it out again.
  text.push_back(0);
  xml_node* root = xml_parse_buffer(reinterpret_cast<char*>(text.data()), text.size() - 1, &pool, desc_file.c_str());
  if (!root) return tool_fail("chunk", thread_scratch_text());
  chunk_desc d;
  std::string error;
  // Errors arrive by two routes: read_description fills the string passed to it, while the message
  // for a failed chunk_write is taken from the thread's scratch text.
  if (!read_description(root, &d, &error)) return tool_fail("chunk", (desc_file + ": " + error).c_str());
  chunk_files files;
  if (!chunk_write(d, &files)) return tool_fail("chunk", (desc_file + ": " + thread_scratch_text()).c_str());
  static constexpr char EMPTY_TLIST[] = "<tlist>\n  <rule>\n    <platform>pc</platform>\n  </rule>\n</tlist>\n";
  // strlen leaves out the terminating zero, so the file ends with the line break after </tlist>.
  const std::vector<uint8_t> tlist(EMPTY_TLIST, EMPTY_TLIST + strlen(EMPTY_TLIST));
  // The list holds pointers to the three buffers, not copies, so all of them must stay alive and
  // unchanged until the call returns.
  if (!write_files({{out_file, &files.cpu},
                    {stem + (stitch ? ".gstch_pc" : ".gchk_pc"), &files.gpu},
                    {stem + ".tlist", &tlist}}))
    return tool_fail("chunk", thread_scratch_text());
  size_t pieces = 0;
  for (const chunk_destroyable_desc& x : d.destroyables) pieces += x.pieces.size();
  printf("%s: %zu destroyables, %zu pieces, %zu + %zu bytes\n", out_file.c_str(), d.destroyables.size(), pieces,
         files.cpu.size(), files.gpu.size());
  return 0;
}

// ---- printing a file ----

void print_destroyable(const destroyable_base* b, uint32_t index) {
  printf(
      "destroyable %u: %u pieces, %u links, %u groups, %u hierarchy nodes (depth %u), state image %u bytes, "
      "structural mass %g\n",
      index, b->piece_count, b->link_count, b->group_count, b->node_count, b->hierarchy_depth, b->state_size,
      b->structural_mass);
  for (uint32_t i = 0; i < b->piece_count; ++i) {
    const destroyable_piece& p = b->pieces[i];
    // One row joins three sources by the same index: the piece itself, the parallel piece_shapes
    // array, and the hit points, which are looked up through the destroyable's state and not in
    // the piece.
    printf(
        "  piece %u: box (%g %g %g) - (%g %g %g) material %u group %u mass %g links %u flags 0x%02x shape %u "
        "hit points %d\n",
        i, p.box_min.x, p.box_min.y, p.box_min.z, p.box_max.x, p.box_max.y, p.box_max.z, p.material_id, p.group, p.mass,
        p.link_count, p.flags, b->piece_shapes[i].shape, destroyable_state_piece_hit_points(b, i));
  }
  for (uint32_t i = 0; i < b->link_count; ++i) {
    const destroyable_link& l = b->links[i];
    printf("  link %u: pieces %d %d area %g strength %d flags 0x%02x\n", i, l.piece_a, l.piece_b, l.area, l.strength,
           l.flags);
  }
  for (uint32_t i = 0; i < b->group_count; ++i) {
    const matrix33& m = b->groups[i].orientation;
    printf("  group %u: name crc 0x%08x first piece %u rows (%g %g %g) (%g %g %g) (%g %g %g)\n", i,
           b->groups[i].name_crc, b->groups[i].first_piece, m.right.x, m.right.y, m.right.z, m.up.x, m.up.y, m.up.z,
           m.forward.x, m.forward.y, m.forward.z);
  }
}

// Takes the raw CPU bytes beside the record, because the collision shapes are parsed again from
// the file data for their kinds. The buffer must be the one the record was read from.
void print_record(const chunk_record& r, const uint8_t* cpu, size_t cpu_size) {
  printf("chunk %s: version %u, content stamp 0x%08x, %u bytes\n", r.file_name, r.version, r.content_stamp,
         r.data_size);
  printf(
      "counts: %u materials, %u general objects, %u destroyables, %u tags, %u instances, %u groups, %u lights, "
      "%u collision shapes, static shape %d\n",
      r.material_count, r.general_object_count, r.destroyable_count, r.tag_count, r.instance_count, r.group_count,
      r.light_count, r.shape_count, r.static_shape);
  if (r.mesh && r.mesh->data)
    printf("mesh: version %u, %u vertices, %u indices, %u LODs, %u sub-meshes\n", r.mesh->data->version,
           r.mesh->data->vertex_count, r.mesh->data->index_count, r.mesh->data->lod_count, r.mesh->data->submesh_total);
  for (uint32_t i = 0; i < r.general_object_count; ++i)
    printf("general object %u: %s shape %u second shape %u submesh %d\n", i, r.general_objects[i].name,
           r.general_objects[i].shape, r.general_objects[i].second_shape, r.general_objects[i].submesh);
  for (uint32_t i = 0; i < r.destroyable_count; ++i) print_destroyable(r.destroyables[i], i);
  for (uint32_t i = 0; i < r.instance_count; ++i)
    printf("instance %u: key 0x%08x name %s index %d%s\n", i, r.instances[i].key, r.instances[i].name,
           r.instances[i].index, r.instances[i].destroyable ? " destroyable" : "");
  for (uint32_t i = 0; i < r.tag_count; ++i) printf("tag %u: %s parent %s\n", i, r.tags[i].name, r.tags[i].parent);
  for (uint32_t i = 0; i < r.light_count; ++i) printf("light %u: %s\n", i, r.lights[i].name);
  collision_model model;
  // The parser gets everything from the collision block to the end of the file: with an offset of
  // 0x400 in a file of 0x1000 bytes that is 0xC00 bytes. If the block does not parse, the listing
  // just ends without shape lines.
  if (collision_model_parse(cpu + r.collision_offset, cpu_size - r.collision_offset, &model))
    for (size_t i = 0; i < model.shapes.size(); ++i)
      printf("collision shape %zu: %s\n", i, collision_shape_kind_name(model.shapes[i].kind));
}

// The path checks and both file reads come before the kit starts, so their early returns have
// nothing to shut down. From the start of the kit onwards the result is carried in `code` and the
// function leaves through the one exit at its end.
int info(const char* path_arg) {
  std::string path;
  if (!tool_input_path(path_arg, TOOL_FILE, &path)) return tool_usage_error("chunk", thread_scratch_text());
  const bool stitch = ends_with(path, ".cstch_pc");
  if (!stitch && !ends_with(path, ".cchk_pc"))
    return tool_usage_error("chunk", "FILE must end in .cchk_pc or .cstch_pc");
  // 9 and 8 are the lengths of ".cstch_pc" and ".cchk_pc": "wall.cstch_pc" has 13 characters,
  // keeps 4 and becomes "wall.gstch_pc". A changed extension needs a changed number here.
  const std::string gpu_path = path.substr(0, path.size() - (stitch ? 9 : 8)) + (stitch ? ".gstch_pc" : ".gchk_pc");
  std::vector<uint8_t> cpu, gpu;
  if (!read_whole_file(path.c_str(), cpu) || !read_whole_file(gpu_path.c_str(), gpu))
    return tool_fail("chunk", thread_scratch_text());
  if (!kit_system_init(kit_system_info{})) return tool_fail("chunk", "the physics kit did not start");
  shape_registry_init();
  chunk_record* r = new chunk_record();
  int code = 0;
  // A record that chunk_read refuses is only deleted. Once it has been read, chunk_release runs
  // whether or not the build succeeds.
  if (!chunk_read(r, path.c_str(), cpu.data(), cpu.size(), gpu.data(), gpu.size())) {
    code = tool_fail("chunk", thread_scratch_text());
  } else if (!chunk_build(r)) {
    // The message is used before the release, so that nothing chunk_release does can replace the
    // scratch text first.
    code = tool_fail("chunk", thread_scratch_text());
    chunk_release(r);
  } else {
    print_record(*r, cpu.data(), cpu.size());
    chunk_release(r);
  }
  // Teardown mirrors the start: the record goes first, then the registry, then the kit, so that
  // nothing is still held when the system below it stops.
  delete r;
  shape_registry_shutdown();
  kit_system_shutdown();
  return code;
}

}  // namespace

// The word counts include the subcommand and must match exactly, so a missing or extra word ends
// in the usage error. --stitch is looked at only for create; info tells a stitch piece by its
// extension.
int tool_chunk_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {{"--stitch", false}}, &args))
    return tool_usage_error("chunk", thread_scratch_text());
  const std::vector<const char*>& words = args.words;
  if (words.size() == 3 && strcmp(words[0], "create") == 0) return create(words[1], words[2], args.has("--stitch"));
  if (words.size() == 2 && strcmp(words[0], "info") == 0) return info(words[1]);
  return tool_usage_error("chunk", "expected: chunk create OUT DESC.xml [--stitch] | chunk info FILE");
}
