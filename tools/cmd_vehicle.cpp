// zvktool vehicle: writes vehicle mesh containers (".ccar_pc" + ".gcar_pc") from text
// descriptions and prints what the game reads from one. The formats are in docs/formats.md.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/message.h"
#include "base/path.h"
#include "base/whole_file.h"
#include "physics/collision_model.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"
#include "tools/vehicle_writer.h"

// Converts in two directions. For create, a text description becomes a vehicle_mesh_desc, then two
// byte buffers, then two files whose names differ only in extension. For info, both halves are
// read back and parsed into a vehicle_mesh, the collision model is parsed from a slice of the CPU
// half, and the printers walk the result. Prop points and groups carry a 32-bit hash that the
// printers look up, so info first builds a map from hash to text and passes it down through them.
// The printers index parts and shapes directly, so they run only after parsing has succeeded.
const char TOOL_VEHICLE_HELP[] =
    "usage: zvktool vehicle create OUT.ccar_pc DESC.txt\n"
    "       zvktool vehicle info FILE.ccar_pc [DESC.txt]\n"
    "  create  writes both halves of a vehicle mesh container (the GPU half .gcar_pc beside OUT)\n"
    "  info    prints the header, the part tree with kinds, flags, damage classes, shapes and mass\n"
    "          properties, the prop points (by name where DESC or the game's own list names them),\n"
    "          the prop point groups, point sets and constraints; a damaged file is refused (exit 1)\n"
    "The description format: docs/formats.md (\"Vehicle descriptions\").\n";

namespace {

// These two endings are the only difference between the names of the halves; the CPU one is both
// tested for and cut off by its length.
constexpr const char* CPU_EXT = ".ccar_pc";
constexpr const char* GPU_EXT = ".gcar_pc";
// Names the game looks prop points and groups up by.
constexpr const char* KNOWN_NAMES[] = {"exhaust",
                                       "engine",
                                       "gas_tank",
                                       "turret_mount",
                                       "Taillight_Point_Glare",
                                       "Brakelight_Point_Glare",
                                       "Reverselight_Point_Glare",
                                       "headlight",
                                       "Headlight_Mesh",
                                       "Foglight_Mesh",
                                       "Taillight_Mesh",
                                       "Brakelight_Mesh",
                                       "Reverselight_Mesh",
                                       "Emergencylight_Mesh",
                                       "Strobelight_Mesh",
                                       "HeadlightSecondary_Glar"};

double d(float value) { return static_cast<double>(value); }

// The strict comparison refuses a string that is nothing but the extension, and it keeps
// file.size() - n from wrapping on shorter strings. "car.ccar_pc" has 11 characters against 8, so
// the comparison starts at index 3. Case matters here.
bool has_cpu_ext(const std::string& file) {
  const size_t n = strlen(CPU_EXT);
  return file.size() > n && file.compare(file.size() - n, n, CPU_EXT) == 0;
}

// Call this only after has_cpu_ext has accepted the name, as create and info do: it cuts by length
// without looking at the characters. "car.ccar_pc" becomes "car" and then "car.gcar_pc".
std::string gpu_file_of(const std::string& file) { return file.substr(0, file.size() - strlen(CPU_EXT)) + GPU_EXT; }

// On failure the reason is left in the thread message for the caller to print. The builder reports
// through its own string instead, so that text is copied there with the file name in front.
bool read_desc(const std::string& file, vehicle_mesh_desc* desc) {
  std::vector<uint8_t> text;
  if (!tool_read_text(file, &text)) return false;
  // The builder receives no length, so the text has to end in a zero.
  text.push_back(0);
  std::string error;
  if (vehicle_desc_build_text(reinterpret_cast<const char*>(text.data()), desc, &error)) return true;
  msg_set("%s: %s", file.c_str(), error.c_str());
  return false;
}

int create(const char* out_arg, const char* desc_arg) {
  std::string out_file, desc_file;
  // Evaluation stops at the first path that fails, so the message printed belongs to that path.
  if (!tool_output_path(out_arg, &out_file) || !tool_input_path(desc_arg, TOOL_FILE, &desc_file))
    return tool_usage_error("vehicle", thread_scratch_text());
  if (!has_cpu_ext(out_file)) return tool_usage_error("vehicle", "the output does not end in .ccar_pc");
  vehicle_mesh_desc desc;
  if (!read_desc(desc_file, &desc)) return tool_fail("vehicle", thread_scratch_text());
  std::vector<uint8_t> cpu, gpu;
  if (!vehicle_mesh_write(desc, &cpu, &gpu)) return tool_fail("vehicle", thread_scratch_text());
  const std::string gpu_file = gpu_file_of(out_file);
  // Both halves are complete in memory before this call, so a description that cannot be built or
  // encoded leaves no output written.
  if (!write_files({{out_file, &cpu}, {gpu_file, &gpu}})) return tool_fail("vehicle", thread_scratch_text());
  printf("%s: %zu parts, %zu sub-meshes, %zu shapes, %zu + %zu bytes\n", out_file.c_str(), desc.parts.size(),
         desc.mesh.lods.size(), desc.shapes.size(), cpu.size(), gpu.size());
  return 0;
}

using name_map = std::map<uint32_t, std::string>;

// Assignment replaces an existing entry, so when two names share a hash the one gathered last is
// shown.
void gather_names(const std::vector<vehicle_prop_point_desc>& points, name_map* names) {
  for (const vehicle_prop_point_desc& p : points) (*names)[p.name_crc] = p.name;
}

// The built-in names go in first, so a name from the description wins where the hashes are equal.
// With a null desc the map holds the built-in names alone. Points can sit directly on the mesh, on
// a part, or in either list of a group at both levels, and all of these are gathered.
name_map names_of(const vehicle_mesh_desc* desc) {
  name_map names;
  for (const char* name : KNOWN_NAMES) names[name_crc(name)] = name;
  if (!desc) return names;
  auto groups = [&names](const std::vector<vehicle_prop_group_desc>& list) {
    for (const vehicle_prop_group_desc& g : list) {
      names[g.name_crc] = g.name;
      gather_names(g.points, &names);
      gather_names(g.second_points, &names);
    }
  };
  gather_names(desc->prop_points, &names);
  groups(desc->prop_groups);
  for (const vehicle_part_desc& part : desc->parts) {
    gather_names(part.prop_points, &names);
    groups(part.prop_groups);
  }
  return names;
}

// An unknown hash is shown as eight padded hex digits, so 0x1a2b gives 0x00001a2b. That takes 11
// bytes with the terminator, within the 16 reserved.
std::string name_of(const name_map& names, uint32_t crc) {
  auto found = names.find(crc);
  char hex[16];
  snprintf(hex, sizeof hex, "0x%08x", crc);
  return found == names.end() ? std::string(hex) : found->second;
}

void print_points(const char* indent, const std::vector<prop_point>& points, const name_map& names) {
  for (const prop_point& p : points)
    printf("%sprop point %s at (%g %g %g)\n", indent, name_of(names, p.name_crc).c_str(), d(p.transform.position.x),
           d(p.transform.position.y), d(p.transform.position.z));
}

void print_groups(const char* indent, const std::vector<prop_point_group>& groups, const name_map& names) {
  for (const prop_point_group& g : groups) {
    // Both point lists follow this header without a separator, and the two counts tell them apart:
    // after "2 + 1 points" the first two lines come from points and the third from second_points.
    printf("%sgroup %s: on sub-mesh %d, off sub-mesh %d, %zu + %zu points\n", indent,
           name_of(names, g.name_crc()).c_str(), g.on_submesh(), g.off_submesh(), g.points.size(),
           g.second_points.size());
    std::string deeper = std::string(indent) + "  ";
    print_points(deeper.c_str(), g.points, names);
    print_points(deeper.c_str(), g.second_points, names);
  }
}

std::string shape_text(const collision_model& model, int32_t shape) {
  // A negative index means that no shape is stored, so it must be caught before the cast to size_t
  // would turn it into a huge index.
  if (shape < 0) return "none (a box of its sub-mesh at load)";
  const collision_shape_desc& s = model.shapes[static_cast<size_t>(shape)];
  std::string text = std::to_string(shape) + " (" + collision_shape_kind_name(s.kind);
  if (s.kind == COLLISION_SHAPE_LIST) text += ", " + std::to_string(s.children.size()) + " children";
  return text + ")";
}

// Prints a part, then its points and groups, then its children one level deeper, so every parent
// appears above its subtree. Each level adds two spaces: at depth 2 the part line is indented by 4
// and its details by 6. The recursion ends at parts without children, so the child links must not
// form a loop.
void print_part(const vehicle_mesh& m, const collision_model& model, const name_map& names, size_t i, int depth) {
  const vehicle_mesh_part& p = m.parts[i];
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  // The name may be null for a kind that has none; the raw value in hex is printed then, as %s
  // needs a real string.
  const char* kind = vehicle_part_kind_name(p.kind);
  char kind_hex[16];
  snprintf(kind_hex, sizeof kind_hex, "0x%08x", p.kind);
  printf("%spart %zu %s: kind %s, flags 0x%x, damage class %u, material 0x%08x, sub-mesh %d, shape %s\n",
         indent.c_str(), i, p.name, kind ? kind : kind_hex, p.flags, p.damage_class, p.material, p.submesh,
         shape_text(model, p.shape).c_str());
  // Only the diagonal of the inertia matrix is printed, one component from each of its three axis
  // vectors; the other six values are left out.
  printf("%s  position (%g %g %g), mass %g, centre of mass (%g %g %g), inertia diagonal (%g %g %g)\n", indent.c_str(),
         d(p.position.x), d(p.position.y), d(p.position.z), d(p.mass), d(p.centre_of_mass.x), d(p.centre_of_mass.y),
         d(p.centre_of_mass.z), d(p.inertia.right.x), d(p.inertia.up.y), d(p.inertia.forward.z));
  if (p.has_hinge)
    printf("%s  hinge axis (%g %g %g) pivot (%g %g %g) max angle %g\n", indent.c_str(), d(p.hinge.axis.x),
           d(p.hinge.axis.y), d(p.hinge.axis.z), d(p.hinge.pivot.x), d(p.hinge.pivot.y), d(p.hinge.pivot.z),
           d(p.hinge.max_angle));
  const std::string deeper = indent + "  ";
  print_points(deeper.c_str(), p.prop_points, names);
  print_groups(deeper.c_str(), p.prop_groups, names);
  for (int32_t child : p.children) print_part(m, model, names, static_cast<size_t>(child), depth + 1);
}

void print_mesh(const vehicle_mesh& m, const collision_model& model, const name_map& names) {
  // The version shown is the constant this tool was built with, not a value held in m.
  printf("version: %u\nparts: %zu\nmaterials: %zu\nmorph: %s\nshapes: %zu\nMOPP blocks: %zu\n", VEHICLE_MESH_VERSION,
         m.parts.size(), m.material_records.size(), m.morph_data ? "yes" : "no", model.shapes.size(),
         m.mopp_offsets.size());
  printf("chassis: sub-mesh %d, shape %s, inertia diagonal (%g %g %g)\n", m.chassis_submesh,
         shape_text(model, m.chassis_shape).c_str(), d(m.chassis_inertia.right.x), d(m.chassis_inertia.up.y),
         d(m.chassis_inertia.forward.z));
  print_points("  ", m.prop_points, names);
  print_groups("  ", m.prop_groups, names);
  // Only parts with a negative parent start a tree here. The rest are reached through their
  // parent's children list, which keeps them from being printed twice as roots.
  for (size_t i = 0; i < m.parts.size(); ++i)
    if (m.parts[i].parent < 0) print_part(m, model, names, i, 0);
  for (size_t i = 0; i < m.point_sets.size(); ++i)
    printf("point set %zu: %zu points, centre (%g %g %g)\n", i, m.point_sets[i].points.size(),
           d(m.point_sets[i].centre.x), d(m.point_sets[i].centre.y), d(m.point_sets[i].centre.z));
  for (size_t i = 0; i < m.constraints.size(); ++i) {
    const vehicle_mesh_constraint& c = m.constraints[i];
    // Part numbers in a constraint count from 1, so part 3 is parts[2]. In other, 0 stands for the
    // chassis; part has no such case and must be at least 1.
    printf("constraint %zu: %s, part %s, other %s, pivot (%g %g %g)\n", i, vehicle_constraint_kind_name(c.kind),
           m.parts[static_cast<size_t>(c.part - 1)].name,
           c.other == 0 ? "chassis" : m.parts[static_cast<size_t>(c.other - 1)].name, d(c.frame.position.x),
           d(c.frame.position.y), d(c.frame.position.z));
  }
}

int info(const char* arg, const char* desc_arg) {
  std::string file, desc_file;
  if (!tool_input_path(arg, TOOL_FILE, &file) || (desc_arg && !tool_input_path(desc_arg, TOOL_FILE, &desc_file)))
    return tool_usage_error("vehicle", thread_scratch_text());
  if (!has_cpu_ext(file)) return tool_usage_error("vehicle", "the file does not end in .ccar_pc");
  vehicle_mesh_desc desc;
  // The description is read before the mesh object exists, so a bad one can return at once with
  // nothing to release.
  if (desc_arg && !read_desc(desc_file, &desc)) return tool_fail("vehicle", thread_scratch_text());
  std::vector<uint8_t> cpu, gpu;
  if (!read_whole_file(file.c_str(), cpu)) return tool_fail("vehicle", thread_scratch_text());
  // The GPU half is optional: if it cannot be read, the buffer is emptied and the parser gets a
  // null pointer with size 0 instead of an error being raised.
  if (!read_whole_file(gpu_file_of(file).c_str(), gpu)) gpu.clear();
  vehicle_mesh m;
  collision_model model;
  bool ok = vehicle_mesh_parse(path_get_filename(file.c_str()), cpu.data(), cpu.size(),
                               gpu.empty() ? nullptr : gpu.data(), gpu.size(), &m);
  // The packfile offset counts from the start of the CPU half. When it is VEHICLE_OFFSET_NONE the
  // step is skipped and the model stays empty, so print_mesh reports 0 shapes. The offset is
  // looked at only after the mesh has parsed.
  if (ok && m.packfile != VEHICLE_OFFSET_NONE) {
    ok = collision_model_parse(cpu.data() + m.packfile, m.packfile_size, &model);
    if (!ok) {
      // The parser's reason is copied out first because msg_set writes to the same thread message;
      // formatting it from there directly would read the text while overwriting it.
      char reason[THREAD_MESSAGE_SIZE];
      snprintf(reason, sizeof reason, "%s", thread_scratch_text());
      msg_set("Vehicle mesh %s: packfile (%s)", m.name, reason);
    }
  }
  // The mesh is released after a failed parse as well as after printing, so whatever was attached
  // to it before the failure is given back. The message above uses m.name and is therefore built
  // before the release.
  if (!ok) {
    vehicle_mesh_release(&m);
    fprintf(stderr, "zvktool vehicle: %s\n", thread_scratch_text());
    return 1;
  }
  printf("file: %s\n", file.c_str());
  // The description is passed on only when one was named; otherwise the null pointer limits the
  // names to the built-in list, and other hashes print as hex.
  print_mesh(m, model, names_of(desc_arg ? &desc : nullptr));
  vehicle_mesh_release(&m);
  return 0;
}

}  // namespace

int tool_vehicle_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error("vehicle", thread_scratch_text());
  const std::vector<const char*>& words = args.words;
  if (words.size() == 3 && strcmp(words[0], "create") == 0) return create(words[1], words[2]);
  // The description is optional, so words[2] is read only when three words are present; info takes
  // null to mean that none was given.
  if ((words.size() == 2 || words.size() == 3) && strcmp(words[0], "info") == 0)
    return info(words[1], words.size() == 3 ? words[2] : nullptr);
  return tool_usage_error("vehicle",
                          "expected: vehicle create OUT.ccar_pc DESC.txt | vehicle info FILE.ccar_pc [DESC.txt]");
}
