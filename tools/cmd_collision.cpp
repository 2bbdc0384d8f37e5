// zvktool collision: writes standalone collision-model blocks from an XML description and prints
// what a block holds. The formats are in docs/formats.md ("Collision-model blocks").
#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/mempool.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "base/xml.h"
#include "physics/collision_model.h"
#include "physics/physics_world_state.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "tools/collision_writer.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Converts XML shape descriptions into a collision-model block, and prints the shapes of an
// existing block. Both commands work on collision_shape_desc, a tree in which a list shape owns
// its children: desc_reader fills it from XML, print_shape walks it for output. What create writes
// has first passed the same parser that info uses. Printing also builds each shape in the physics
// kit to get its bounding box, so the kit has to be running for that part.
const char TOOL_COLLISION_HELP[] =
    "usage: zvktool collision create OUT DESC.xml\n"
    "       zvktool collision info FILE\n"
    "  create  writes a standalone collision-model block from an XML description of its shapes\n"
    "          (box, sphere, capsule, cylinder, convex, mesh, height_field, list)\n"
    "  info    prints each shape's kind, sizes and bounding box\n"
    "The block and description formats: docs/formats.md (\"Collision-model blocks\").\n";

namespace {

// ---- reading the description ----

// Blank-separated numbers, all of them; false for anything else in the text.
bool read_numbers(const char* text, std::vector<double>* out) {
  // Clearing first lets a caller reuse one vector for several elements, as desc_reader::shape does
  // for vertices, planes and triangles.
  out->clear();
  if (!text) return false;
  const char* p = text;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    // Text that is empty or blank succeeds with no numbers at all; checking the count is left to
    // the caller.
    if (!*p) return true;
    char* end;
    // strtod sets errno when a value is out of range but does not reset it on success, so an older
    // error would otherwise be taken for this number's.
    errno = 0;
    double value = strtod(p, &end);
    // Three different failures: nothing converted ("abc"), a value out of range ("1e999"), and the
    // words "inf" and "nan", which strtod accepts without an error.
    if (end == p || errno || !std::isfinite(value)) return false;
    out->push_back(value);
    p = end;
  }
}

// Reads shapes out of the XML tree and remembers why it failed. The methods return false on
// failure, so calls can be chained with && and stop at the first bad element.
struct desc_reader {
  std::string error;

  bool fail(const xml_node* node, const std::string& what) {
    // Only the first message is kept, so the most specific one survives when outer calls fail as
    // well. It always returns false, which lets callers write `return fail(...)`.
    if (error.empty()) error = "line " + std::to_string(node ? node->line : 0) + ": " + what;
    return false;
  }

  // Exactly `count` numbers of the named child (or `fallback` when it is missing and one is given).
  bool floats(const xml_node* node, const char* name, float* out, size_t count, const float* fallback = nullptr) {
    const xml_node* child = xml_find_child(node, name);
    // The fallback stands in for a missing element only. One that is present but malformed is
    // still an error.
    if (!child && fallback) {
      for (size_t i = 0; i < count; ++i) out[i] = fallback[i];
      return true;
    }
    std::vector<double> v;
    if (!child || !read_numbers(child->text, &v) || v.size() != count) {
      // The message points at the element itself if there is one, otherwise at the parent that
      // lacks it.
      return fail(child ? child : node, std::string("<") + name + "> needs " + std::to_string(count) + " numbers");
    }
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(v[i]);
    return true;
  }

  // Treats the vector as an array of three floats that starts at x, so vector3 must keep x, y and
  // z adjacent and in that order.
  bool vec(const xml_node* node, const char* name, vector3* out, const vector3* fallback = nullptr) {
    return floats(node, name, &out->x, 3, fallback ? &fallback->x : nullptr);
  }

  // A list of numbers in groups of `group`.
  bool list(const xml_node* node, const char* name, size_t group, std::vector<double>* out, bool required) {
    const xml_node* child = xml_find_child(node, name);
    // A missing optional element returns true without touching *out, which then still holds
    // whatever was in it before.
    if (!child) return !required || fail(node, std::string("<") + name + "> is missing");
    if (!read_numbers(child->text, out) || out->size() % group != 0) {
      return fail(child, std::string("<") + name + "> needs numbers in groups of " + std::to_string(group));
    }
    return true;
  }

  // Defined further down, after kind_from_name, which it calls.
  bool shape(const xml_node* node, collision_shape_desc* d);
};

// Asks collision_shape_kind_name for each kind in turn, ignoring case, so the names live in one
// place. This relies on the kinds from box to list being consecutive. 0 means no match, so it must
// not be the number of a kind.
uint32_t kind_from_name(const char* name) {
  for (uint32_t kind = COLLISION_SHAPE_BOX; kind <= COLLISION_SHAPE_LIST; ++kind) {
    if (name && strcasecmp(name, collision_shape_kind_name(kind)) == 0) return kind;
  }
  return 0;
}

// Fills *d from one <shape> element. The kind decides which elements are read; others are ignored.
// A missing or unknown kind comes back as 0 and ends in the default branch with a message that
// lists the valid names.
bool desc_reader::shape(const xml_node* node, collision_shape_desc* d) {
  d->kind = kind_from_name(xml_get_text(xml_find_child(node, "kind")));
  const float default_radius = PHYSICS_DEFAULT_CONVEX_RADIUS;
  std::vector<double> v;
  switch (d->kind) {
    case COLLISION_SHAPE_BOX:
      return vec(node, "half_extents", &d->half_extents) &&
             floats(node, "convex_radius", &d->convex_radius, 1, &default_radius);
    case COLLISION_SHAPE_SPHERE: return floats(node, "radius", &d->radius, 1);
    case COLLISION_SHAPE_CAPSULE:
      return vec(node, "a", &d->a) && vec(node, "b", &d->b) && floats(node, "radius", &d->radius, 1);
    case COLLISION_SHAPE_CYLINDER:
      return vec(node, "a", &d->a) && vec(node, "b", &d->b) && floats(node, "radius", &d->radius, 1) &&
             floats(node, "convex_radius", &d->convex_radius, 1, &default_radius);
    case COLLISION_SHAPE_CONVEX:
    case COLLISION_SHAPE_MESH: {
      if (!floats(node, "convex_radius", &d->convex_radius, 1, &default_radius)) return false;
      // The vertices have to be read before the triangles, because the index check below compares
      // against d->vertices.size().
      if (!list(node, "vertices", 3, &v, true)) return false;
      for (size_t i = 0; i < v.size(); i += 3) d->vertices.push_back({float(v[i]), float(v[i + 1]), float(v[i + 2])});
      if (d->kind == COLLISION_SHAPE_CONVEX) {
        if (!list(node, "planes", 4, &v, false)) return false;
        // Without this test a shape that has no <planes> would go wrong: the optional list() call
        // leaves `v` alone, so it still holds the vertex numbers, and they would be stored as
        // planes.
        if (xml_find_child(node, "planes")) {
          for (size_t i = 0; i < v.size(); i += 4) {
            d->planes.push_back({float(v[i]), float(v[i + 1]), float(v[i + 2]), float(v[i + 3])});
          }
        }
        return true;
      }
      if (!list(node, "triangles", 3, &v, true)) return false;
      for (double index : v) {
        // The range tests come first so that the cast to int only sees values that fit the vertex
        // list. With 8 vertices, 7 passes and 8 is refused; 2.5 is in range but differs from
        // int(2.5), which is 2, and is refused too.
        if (index < 0 || index >= double(d->vertices.size()) || index != double(int(index))) {
          return fail(node, "a triangle names no vertex");
        }
        d->triangles.push_back(static_cast<uint16_t>(index));
      }
      return true;
    }
    case COLLISION_SHAPE_HEIGHT_FIELD: {
      float size[2];
      const vector3 unit{1.0f, 1.0f, 1.0f};
      if (!floats(node, "width", &size[0], 1) || !floats(node, "depth", &size[1], 1) ||
          !vec(node, "scale", &d->scale, &unit) || !list(node, "heights", 1, &v, true)) {
        return false;
      }
      // Whole sample counts of a side the block takes, checked before they become integers.
      for (const float side : size) {
        // The range is tested before the cast to int for the same reason as with triangle indexes.
        // 16.5 lies in the range only if the maximum allows it, and is then refused because it
        // differs from 16.
        if (!(side >= 2.0f && side <= float(COLLISION_HEIGHT_FIELD_MAX_SIDE)) || side != float(int(side)))
          return fail(node, "<width> and <depth> take whole numbers from 2 to " +
                                std::to_string(COLLISION_HEIGHT_FIELD_MAX_SIDE));
      }
      d->width = static_cast<int>(size[0]);
      d->depth = static_cast<int>(size[1]);
      for (double h : v) d->heights.push_back(static_cast<float>(h));
      return true;
    }
    case COLLISION_SHAPE_LIST: {
      // A child without <position> sits at the origin, and one without <orientation> gets the
      // identity. Its <shape> is the one element it cannot do without.
      for (const xml_node* c = xml_find_child(node, "child"); c; c = xml_find_next(node, c, "child")) {
        collision_list_child child;
        const vector3 zero;
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        float rows[9];
        if (!vec(c, "position", &child.position, &zero) || !floats(c, "orientation", rows, 9, identity)) return false;
        child.orientation.right = {rows[0], rows[1], rows[2]};
        child.orientation.up = {rows[3], rows[4], rows[5]};
        child.orientation.forward = {rows[6], rows[7], rows[8]};
        const xml_node* info = xml_find_child(c, "filter_info");
        if (info) {
          int64_t value = 0;
          const char* end = nullptr;
          // The value is scanned as 64 bits, so a number too large for the field is seen and not
          // wrapped: 4294967295 passes, 4294967296 is refused. `end` is read only after a
          // successful scan.
          if (!xml_scan_int(xml_get_text(info, ""), true, &value, &end) || *end || value < 0 || value > 0xffffffff)
            return fail(info, "<filter_info> needs a 32-bit number");
          child.filter_info = static_cast<uint32_t>(value);
        }
        const xml_node* inner = xml_find_child(c, "shape");
        if (!inner) return fail(c, "a <child> needs a <shape>");
        // Recursion lets a list hold further lists. Each level has its own number vector, while
        // the error text is shared through the reader.
        if (!shape(inner, &child.shape)) return false;
        // The child may own a whole tree of vectors, so it is moved and not copied. It is not used
        // again; the next pass makes a new one.
        d->children.push_back(std::move(child));
      }
      return true;
    }
    default:
      return fail(node, "a <shape> needs a <kind>: box, sphere, capsule, cylinder, convex, mesh, height_field or list");
  }
}

int create(const char* out_arg, const char* desc_arg) {
  std::string out_file, desc_file;
  if (!tool_output_path(out_arg, &out_file) || !tool_input_path(desc_arg, TOOL_FILE, &desc_file)) {
    return tool_usage_error("collision", thread_scratch_text());
  }
  std::vector<uint8_t> text;
  if (!tool_read_text(desc_file, &text)) return tool_fail("collision", thread_scratch_text());
  dynamic_mempool pool;
  // The pool gets 16 bytes for each byte of text plus 1 MiB, and stays alive until the function
  // returns, which covers all use of the parsed nodes.
  if (!pool.create(text.size() * 16 + (1u << 20), "collision description")) {
    return tool_fail("collision", "no memory for the description");
  }
  // Added before data() is taken, since growing the vector may move it; the parser is told the
  // length without this byte.
  text.push_back(0);
  xml_node* root = xml_parse_buffer(reinterpret_cast<char*>(text.data()), text.size() - 1, &pool, desc_file.c_str());
  if (!root) return tool_fail("collision", thread_scratch_text());
  desc_reader reader;
  std::vector<collision_shape_desc> shapes;
  // Only the <shape> children of the root are looked up, whatever the root is called. Their order
  // gives the shape numbers that info prints.
  for (const xml_node* s = xml_find_child(root, "shape"); s; s = xml_find_next(root, s, "shape")) {
    shapes.emplace_back();
    if (!reader.shape(s, &shapes.back())) {
      return tool_fail("collision", (desc_file + ": " + reader.error).c_str());
    }
  }
  // Written blocks are read back as the game reads them, so that a value it would refuse (a
  // number that is not finite, a negative radius) fails here and not at load.
  std::vector<uint8_t> block = collision_block_bytes(shapes);
  collision_model check;
  // An empty block means that the writer itself failed, so it is tested before the parser is given
  // the data. Both cases take their message from the scratch text.
  if (block.empty() || !collision_model_parse(block.data(), block.size(), &check)) {
    return tool_fail("collision", (desc_file + ": " + thread_scratch_text()).c_str());
  }
  if (!write_whole_file(out_file.c_str(), block)) return tool_fail("collision", thread_scratch_text());
  printf("%s: %zu shapes, %zu bytes\n", out_file.c_str(), shapes.size(), block.size());
  return 0;
}

// ---- printing a block ----

void print_sizes(const collision_shape_desc& d) {
  switch (d.kind) {
    case COLLISION_SHAPE_BOX:
      printf(" half_extents %g %g %g convex_radius %g", d.half_extents.x, d.half_extents.y, d.half_extents.z,
             d.convex_radius);
      break;
    case COLLISION_SHAPE_SPHERE: printf(" radius %g", d.radius); break;
    case COLLISION_SHAPE_CAPSULE:
    case COLLISION_SHAPE_CYLINDER:
      printf(" a %g %g %g b %g %g %g radius %g", d.a.x, d.a.y, d.a.z, d.b.x, d.b.y, d.b.z, d.radius);
      break;
    case COLLISION_SHAPE_CONVEX: printf(" vertices %zu planes %zu", d.vertices.size(), d.planes.size()); break;
    // The triangles are stored as a flat list of vertex indexes, three to a triangle, so 12
    // entries print as 4.
    case COLLISION_SHAPE_MESH: printf(" vertices %zu triangles %zu", d.vertices.size(), d.triangles.size() / 3); break;
    case COLLISION_SHAPE_HEIGHT_FIELD:
      printf(" samples %d x %d scale %g %g %g", d.width, d.depth, d.scale.x, d.scale.y, d.scale.z);
      break;
    case COLLISION_SHAPE_LIST: printf(" children %zu", d.children.size()); break;
    default: break;
  }
}

// Prints one shape on one line and then its children below it. The kit must be running, because
// the shape is built only to ask for its bounding box.
void print_shape(const collision_shape_desc& d, const char* indent, const char* label) {
  printf("%s%s: %s", indent, label, collision_shape_kind_name(d.kind));
  print_sizes(d);
  kit_shape* shape = collision_shape_build(d);
  kit_vec3 min, max;
  // If the build gives no shape, the box call is skipped and `min` and `max` stay unused. A
  // refused shape does not stop the listing: its line says why, and its children are still
  // printed.
  if (shape && kit_shape_get_aabb(shape, kit_transform{}, 0.0f, &min, &max)) {
    printf(" bbox %g %g %g .. %g %g %g", min.x, min.y, min.z, max.x, max.y, max.z);
  } else {
    printf(" (refused: %s)", thread_scratch_text());
  }
  // Gives back the reference obtained from the build, before the recursion, so nested lists do not
  // pile up built shapes.
  kit_shape_remove_reference(shape);
  printf("\n");
  // Each level adds two blanks for the child line and two more for the child's shape: a top-level
  // shape starts at column 0, its child at 2, that child's shape at 4.
  std::string inner = std::string(indent) + "  ";
  for (size_t i = 0; i < d.children.size(); ++i) {
    const collision_list_child& c = d.children[i];
    std::string name = "child " + std::to_string(i);
    printf("%s%s: position %g %g %g filter_info 0x%08x\n", inner.c_str(), name.c_str(), c.position.x, c.position.y,
           c.position.z, c.filter_info);
    print_shape(c.shape, (inner + "  ").c_str(), "shape");
  }
}

int info(const char* arg) {
  std::string file;
  if (!tool_input_path(arg, TOOL_FILE, &file)) return tool_usage_error("collision", thread_scratch_text());
  std::vector<uint8_t> bytes;
  collision_model model;
  if (!read_whole_file(file.c_str(), bytes) || !collision_model_parse(bytes.data(), bytes.size(), &model)) {
    return tool_fail("collision", (file + ": " + thread_scratch_text()).c_str());
  }
  printf("file: %s\n", file.c_str());
  printf("size: %u\n", model.total_size);
  printf("shapes: %zu\n", model.shapes.size());
  // The bounding boxes come from the kit's own shapes (the kit started unless it runs already).
  bool started = !kit_system_is_started() && kit_system_init(kit_system_info{});
  for (size_t i = 0; i < model.shapes.size(); ++i)
    print_shape(model.shapes[i], "", ("shape " + std::to_string(i)).c_str());
  // `started` is true only if this call started the kit, so a kit that was already running is left
  // running.
  if (started) kit_system_shutdown();
  return 0;
}

}  // namespace

// create needs exactly two paths and info exactly one; the counts of 3 and 2 include the
// subcommand word. Everything else ends in the usage error.
int tool_collision_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error("collision", thread_scratch_text());
  const std::vector<const char*>& words = args.words;
  if (words.size() == 3 && strcmp(words[0], "create") == 0) return create(words[1], words[2]);
  if (words.size() == 2 && strcmp(words[0], "info") == 0) return info(words[1]);
  return tool_usage_error("collision", "expected: collision create OUT DESC.xml | collision info FILE");
}
