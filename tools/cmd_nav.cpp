// zvktool nav: builds the navigation sections of a territory's zones and reads them back from the
// terrains the way the game does.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/navigation/nav_mesh.h"
#include "base/message.h"
#include "base/path.h"
#include "base/whole_file.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "tools/nav_build.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"
#include "world/level/terrain.h"
#include "world/nav_hooks.h"
#include "world/nav_zones.h"

// Turns a territory description into navigation sections, or loads finished terrains and reports
// on the meshes inside them. tool_nav_main parses the arguments and picks build or info from the
// first word and the word count. build carries each zone from its description to section bytes and
// writes the files once every zone is meshed. info installs the mesh hook, loads the terrains,
// prints, stitches and exports, then undoes its global changes in order. The meshes belong to the
// terrain records, so nothing may use them after the terrains are unloaded.
const char TOOL_NAV_HELP[] =
    "usage: zvktool nav build OUT_DIR TERRITORY.xml\n"
    "       zvktool nav info FILE.cterrain_pc [NEIGHBOUR.cterrain_pc ...] [--obj OUT.obj]\n"
    "  build  meshes each zone of the territory from its terrain's height grid (a foot and a vehicle\n"
    "         mesh, movers cut out with the agent's radius) and writes OUT_DIR/ZONE.cnav_pc, the\n"
    "         navigation section that `zvktool terrain create` embeds through <navigation>\n"
    "  info   reads the terrain's meshes as the game does: counts, flags, bounds, rim edges and the\n"
    "         checks; with neighbours, how many rim edges facing them would stitch; --obj writes the\n"
    "         meshes as a Wavefront file\n"
    "The description format: docs/formats.md (\"Navigation descriptions\").\n";

namespace {

// Indexed by mesh kind. The same index selects the entries of nav_meshes, prepare and zone.meshes,
// so the order here must match theirs.
constexpr const char* KIND_NAMES[2] = {"foot", "vehicle"};

int build(const char* out_arg, const char* desc_arg) {
  std::string out_dir, desc;
  if (!tool_output_path(out_arg, &out_dir, TOOL_FOLDER) || !tool_input_path(desc_arg, TOOL_FILE, &desc))
    return tool_usage_error("nav", thread_scratch_text());
  nav_build_settings settings;
  std::vector<nav_zone_source> zones;
  if (!nav_territory_read(desc, &settings, &zones)) return tool_fail("nav", thread_scratch_text());
  // Sized once before the loop, because outputs stores pointers to these elements. Growing the
  // vector later would move them and leave those pointers dangling.
  std::vector<std::vector<uint8_t>> sections(zones.size());
  std::vector<tool_output> outputs;
  for (size_t i = 0; i < zones.size(); ++i) {
    // The zone's name becomes a file of OUT_DIR: it must be a plain name, never a path out of it.
    const char* name = zones[i].name.c_str();
    // The separator test adds to the relative-path test: a name like "north/zone1" stays below
    // OUT_DIR but would still land in a subfolder.
    if (!path_is_safe_relative(name) || strpbrk(name, "/\\"))
      return tool_fail("nav", (std::string("the zone name \"") + name + "\" is not a plain file name").c_str());
    if (!nav_build_zone(zones[i], settings, &sections[i])) return tool_fail("nav", thread_scratch_text());
    outputs.push_back({out_dir + "/" + zones[i].name + ".cnav_pc", &sections[i]});
  }
  // Runs after the last zone is meshed, so a zone that fails returns before any section is
  // written.
  if (!write_files(outputs)) return tool_fail("nav", thread_scratch_text());
  for (size_t i = 0; i < zones.size(); ++i) printf("%s: %zu bytes\n", outputs[i].path.c_str(), sections[i].size());
  return 0;
}

// A terrain loaded by the game's reader, its meshes in a loaded zone.
struct loaded_zone {
  // The file name without its folder, which is also the key for terrain_find and terrain_unload.
  // It stays empty when loading stops before the terrain loader is called, and info uses that to
  // decide what to unload.
  std::string name;
  // Its mesh pointers are borrowed from the terrain record and end with terrain_unload. A null
  // entry means the terrain has no mesh of that kind.
  nav_zone zone;
};

// Reads the file and its second half, hands both to the terrain loader and points the zone at the
// resulting meshes. On false the reason is in the scratch text, and the terrain may already be
// registered under out->name, so the caller still has to unload it.
bool load_terrain(const char* arg, object_handle handle, loaded_zone* out) {
  std::string path;
  std::vector<uint8_t> cpu, gpu;
  if (!tool_input_path(arg, TOOL_FILE, &path) || !read_whole_file(path.c_str(), cpu)) return false;
  std::string gpu_path = path;
  const size_t dot = gpu_path.rfind(".c");
  // The second file's name differs in one letter: in "a.cterrain_pc" the last ".c" is at 1, so
  // index 2 becomes 'g' and gives "a.gterrain_pc".
  if (dot != std::string::npos) gpu_path[dot + 1] = 'g';
  // A second half that can't be read is not an error here: the loader then gets a null pointer and
  // size 0.
  if (!read_whole_file(gpu_path.c_str(), gpu)) gpu.clear();
  out->name = path_get_filename(path.c_str());
  if (!terrain_load_terrain(out->name.c_str(), cpu.data(), cpu.size(), gpu.empty() ? nullptr : gpu.data(),
                            gpu.size())) {
    // The reader's reason names the file already when it has one.
    const char* reason = thread_scratch_text();
    if (!*reason)
      msg_set("%s: refused", path.c_str());
    else if (!strstr(reason, out->name.c_str()))
      msg_set("%s: %s", path.c_str(), reason);
    return false;
  }
  const terrain_record* r = terrain_find(out->name.c_str())->record;
  // A mesh the file holds and the reader refused is a damaged file, not a zone without meshes.
  for (int k = 0; k < 2; ++k) {
    if (r->nav.prepare[k] && !r->nav_meshes[k])
      return msg_set("%s: its %s navigation mesh is damaged and refused", path.c_str(), KIND_NAMES[k]), false;
  }
  out->zone.handle = handle;
  for (int k = 0; k < 2; ++k) out->zone.meshes[k] = r->nav_meshes[k].get();
  return true;
}

void print_mesh(const nav_mesh& m) {
  int blocked = 0, crossable = 0, down = 0;
  for (const nav_cell& c : m.cells) {
    blocked += (c.flags & NAV_CELL_BLOCKED) != 0;
    crossable += (c.flags & NAV_CELL_CROSSABLE) != 0;
    const vector3 &a = m.vertices[c.vertices[0]], &b = m.vertices[c.vertices[1]], &d = m.vertices[c.vertices[2]];
    // This is the Y component of the cross product of edges a-b and a-d. With a at the origin, b =
    // (0,0,1) and d = (1,0,0) it is 1, facing up; with b and d swapped it is -1 and the cell is
    // counted. The <= also counts cells whose value is 0, such as vertical or zero-area ones.
    down += (b.z - a.z) * (d.x - a.x) - (b.x - a.x) * (d.z - a.z) <= 0.0f;
  }
  printf("%s mesh: %zu cells, %zu vertices, %zu rim edges, %d blocked, %d crossable, %d not facing up\n",
         KIND_NAMES[m.kind], m.cells.size(), m.vertices.size(), m.rim.size(), blocked, crossable, down);
  printf("  bounds %g %g %g .. %g %g %g\n", double(m.bounds_min.x), double(m.bounds_min.y), double(m.bounds_min.z),
         double(m.bounds_max.x), double(m.bounds_max.y), double(m.bounds_max.z));
}

bool inside(const vector3& p, const nav_mesh& m) {
  // Widens the box on all sides, so an edge lying slightly outside the neighbour's bounds still
  // counts as facing it. A bounds_max.x of 100 accepts x up to 102.5.
  constexpr float GROW = 2.5f;
  return p.x >= m.bounds_min.x - GROW && p.x <= m.bounds_max.x + GROW && p.y >= m.bounds_min.y - GROW &&
         p.y <= m.bounds_max.y + GROW && p.z >= m.bounds_min.z - GROW && p.z <= m.bounds_max.z + GROW;
}

// The target's rim edges facing a neighbour's mesh box, and how many stitched.
void print_stitching(const loaded_zone& target, const std::vector<loaded_zone>& neighbours) {
  // Needs the zones to be attached already, because the match count comes from the neighbour
  // pointers in the cells. Called before attaching, it could not tell what stitching achieves.
  for (int k = 0; k < 2; ++k) {
    const nav_mesh* m = target.zone.meshes[k];
    if (!m) continue;
    int facing = 0, matched = 0;
    for (const nav_border_edge& r : m->rim) {
      const nav_cell& c = m->cells[r.cell];
      const vector3& a = m->vertices[c.vertices[r.edge]];
      // Edge e joins corner e to the next one, and the modulo closes the triangle: edge 2 runs
      // from corner 2 to corner 0.
      const vector3& b = m->vertices[c.vertices[(r.edge + 1) % 3]];
      bool faces = false;
      // Both ends must lie in the box of the same neighbour, and that neighbour needs a mesh of
      // the same kind. An edge with its ends in two different boxes, and in no common one, is left
      // out of both counts.
      for (const loaded_zone& n : neighbours)
        faces = faces || (n.zone.meshes[k] && inside(a, *n.zone.meshes[k]) && inside(b, *n.zone.meshes[k]));
      if (!faces) continue;
      ++facing;
      matched += c.neighbours[r.edge] != nullptr;
    }
    printf("%s rim: %d edges face a neighbour, %d match, %d do not\n", KIND_NAMES[k], facing, matched,
           facing - matched);
  }
}

bool write_obj(const std::string& path, const nav_zone& zone) {
  std::string text;
  // Wavefront vertex numbers start at 1 and run on through the whole file, so each mesh is offset
  // by the vertices written before it. After a foot mesh of 10 vertices, vertex 0 of the vehicle
  // mesh is written as 11.
  size_t base = 1;
  char line[128];
  for (const nav_mesh* m : zone.meshes) {
    if (!m) continue;
    text += std::string("o ") + KIND_NAMES[m->kind] + "\n";
    for (const vector3& v : m->vertices) {
      snprintf(line, sizeof line, "v %g %g %g\n", double(v.x), double(v.y), double(v.z));
      text += line;
    }
    for (const nav_cell& c : m->cells) {
      snprintf(line, sizeof line, "f %zu %zu %zu\n", base + c.vertices[0], base + c.vertices[1], base + c.vertices[2]);
      text += line;
    }
    base += m->vertices.size();
  }
  return write_whole_file(path.c_str(), std::vector<uint8_t>(text.begin(), text.end()));
}

int info(const tool_args& args) {
  const std::vector<const char*>& words = args.words;
  std::string obj;
  if (const char* o = args.value("--obj"); o && !tool_output_path(o, &obj))
    return tool_usage_error("nav", thread_scratch_text());
  // The kit is started here, and stopped at the end, only when nobody had it running; one that was
  // already running is left as it was.
  const bool own_kit = !kit_system_is_started();
  if (own_kit && (!kit_system_init(kit_system_info{}) || !shape_registry_init()))
    return tool_fail("nav", "the physics kit did not start");
  nav_hooks& hooks = nav_hooks_get();
  // A full copy, while hooks refers to the live table. The hook has to be in place before the
  // first terrain is loaded, and the copy goes back at the end.
  const nav_hooks saved = hooks;
  hooks.mesh_prepare = nav_mesh_prepare;
  // words[0] is the verb, and tool_nav_main lets info through with at least one file, so zones[0]
  // exists. The vector must not be resized later, because nav_zone_attach receives addresses of
  // its elements.
  std::vector<loaded_zone> zones(words.size() - 1);
  int code = 0;
  size_t loaded = 0;
  // The increment also runs after a failed load, so loaded includes the terrain that failed. If
  // the second of three fails, loaded ends at 2 and the cleanup visits zones 0 and 1. Handles
  // start at 1, which the target gets.
  for (; loaded < zones.size() && code == 0; ++loaded)
    if (!load_terrain(words[1 + loaded], object_handle(loaded + 1), &zones[loaded]))
      code = tool_fail("nav", thread_scratch_text());
  if (code == 0) {
    loaded_zone& target = zones[0];
    if (!target.zone.meshes[0] && !target.zone.meshes[1]) printf("%s: no navigation meshes\n", target.name.c_str());
    for (const nav_mesh* m : target.zone.meshes)
      if (m) print_mesh(*m);
    if (zones.size() > 1) {
      // The neighbours are loaded first; attaching the target stitches it to them.
      for (size_t i = 1; i < zones.size(); ++i) nav_zone_attach(&zones[i].zone);
      nav_zone_attach(&target.zone);
      // The neighbours are passed as copies, which is enough for their mesh pointers and names;
      // the attached zones remain the ones in this vector.
      print_stitching(target, std::vector<loaded_zone>(zones.begin() + 1, zones.end()));
      for (loaded_zone& z : zones) nav_zone_detach(&z.zone);
    }
    if (!obj.empty() && !write_obj(obj, target.zone)) code = tool_fail("nav", thread_scratch_text());
  }
  // Failures after loading set code instead of returning, so they reach this cleanup too. The
  // zones are cleared before the terrains are unloaded, because they point at meshes the terrains
  // own.
  nav_zones_clear();
  for (size_t i = 0; i < loaded; ++i)
    if (!zones[i].name.empty()) terrain_unload(zones[i].name.c_str());
  hooks = saved;
  if (own_kit) {
    shape_registry_shutdown();
    kit_system_shutdown();
  }
  return code;
}

}  // namespace

int tool_nav_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {{"--obj", true}}, &args)) return tool_usage_error("nav", thread_scratch_text());
  const std::vector<const char*>& words = args.words;
  // build needs exactly its two arguments, while info accepts one target followed by any number of
  // neighbours. Other combinations fall through to the usage error.
  if (words.size() == 3 && strcmp(words[0], "build") == 0) return build(words[1], words[2]);
  if (words.size() >= 2 && strcmp(words[0], "info") == 0) return info(args);
  return tool_usage_error("nav", "expected: nav build OUT_DIR TERRITORY.xml | nav info FILE [NEIGHBOUR ...]");
}
