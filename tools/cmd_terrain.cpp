// zvktool terrain: writes a zone's terrain and its nine subzones from a grey PNG height map, writes
// landmark LOD files, and prints any of the three. The description formats are in
// docs/formats.md ("Terrain descriptions").
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/path.h"
#include "base/whole_file.h"
#include "base/xml.h"
#include "physics/collision_model.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "tools/nav_writer.h"
#include "tools/png_image.h"
#include "tools/terrain_writer.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"
#include "world/level/landmark_lod.h"
#include "world/level/terrain.h"

// Turns XML descriptions and grey height maps into terrain, subzone and landmark files, and prints
// such files back. To write, the description is parsed into a pool, read into a terrain_desc or
// landmark_desc, turned into CPU and GPU bytes and saved in one call at the end. To print, the
// bytes go through the game's load callbacks first, and the details follow only if they are
// accepted. The description readers return false with the reason in *error, while library calls
// leave theirs in the scratch text; the commands print whichever applies.
const char TOOL_TERRAIN_HELP[] =
    "usage: zvktool terrain create OUT.cterrain_pc DESC.xml\n"
    "       zvktool terrain landmark OUT.clandmark_pc DESC.xml\n"
    "       zvktool terrain info FILE\n"
    "  create    writes a zone's terrain (OUT.cterrain_pc + .gterrain_pc) from a grey PNG height map\n"
    "            (8 or 16 bits; row 0 at the zone's minimum z) and its nine subzones\n"
    "            (OUT_0.ctmesh_pc + .gtmesh_pc ... OUT_8)\n"
    "  landmark  writes a landmark LOD file pair (one material and a mesh: the ground of a grey PNG\n"
    "            height map, or a box)\n"
    "  info      reads a terrain, subzone or landmark file as the game does (with its GPU file) and\n"
    "            prints its header, counts, sections and height range (a landmark: its place, box,\n"
    "            mesh and material records); a refused file exits 1\n"
    "The description formats: docs/formats.md (\"Terrain descriptions\").\n";

namespace {

// Compared with the first four bytes of the file, read low byte first, so a landmark file starts
// with 0B B1 16 AB.
constexpr uint32_t LANDMARK_FILE_MAGIC = 0xAB16B10Bu;
constexpr int SUBZONE_MESH_STEP = 2;

// The size test comes first so that the pointer cannot start before the text. Case is ignored, but
// the matched part always has the suffix's length, which lets the commands cut it off by strlen.
bool ends_with(const std::string& text, const char* suffix) {
  const size_t n = strlen(suffix);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

std::string where(const xml_node* node) { return "line " + std::to_string(node->line) + ": "; }

// A missing element is no error: out keeps what the caller put there, which is how the numeric
// defaults in these readers work. An element that is present must give count numbers, or the error
// names its line.
bool child_floats(const xml_node* node, const char* name, float* out, int count, std::string* error) {
  const xml_node* c = xml_find_child(node, name);
  if (!c) return true;
  if (tool_read_floats(xml_get_text(c, ""), out, count)) return true;
  *error = where(c) + "<" + name + "> takes " + std::to_string(count) + " numbers";
  return false;
}

bool child_vector(const xml_node* node, const char* name, vector3* out, std::string* error) {
  // The numbers go into a copy, so *out keeps its old value when they are refused.
  float v[3] = {out->x, out->y, out->z};
  if (!child_floats(node, name, v, 3, error)) return false;
  *out = {v[0], v[1], v[2]};
  return true;
}

// A whole number that a 32-bit word holds, checked before it becomes one.
bool is_word(float value) { return value >= 0.0f && value < 4294967296.0f && value == std::floor(value); }

// The order of the elements matters to read_terrain, where the first material takes the ground
// colour. An empty element still adds an empty string.
std::vector<std::string> child_texts(const xml_node* node, const char* name) {
  std::vector<std::string> out;
  for (const xml_node* c = xml_find_child(node, name); c; c = xml_find_next(node, c, name))
    out.push_back(xml_get_text(c, ""));
  return out;
}

// A terrain material named `name` whose ground colour takes the bitmap "<name>_d.tga" on the
// terrain shader's diffuse sampler.
material_record_desc textured_material(const std::string& name) {
  material_record_desc m = terrain_plain_material(stri_hash(name.c_str()));
  m.textures.push_back({name + "_d.tga", name_crc("Diffuse_map"), 0, 0});
  return m;
}

// Serves both read_terrain and landmark_mesh. The map is written only after the image and all the
// numbers have passed, so a refusal leaves it as it was.
bool read_height_map(const xml_node* root, const std::string& desc_file, terrain_height_map* map, std::string* error) {
  const xml_node* node = xml_find_child(root, "heightmap");
  if (!node || !*xml_get_text(node, "")) {
    *error = "a terrain takes a <heightmap> PNG file";
    return false;
  }
  const std::string png = tool_file_beside(desc_file, xml_get_text(node, ""));
  grey_image image;
  // The side limit is the one for collision height fields, so an image too large for the ground's
  // collision is refused at the read.
  if (!png_read_grey(png.c_str(), image, COLLISION_HEIGHT_FIELD_MAX_SIDE)) {
    *error = thread_scratch_text();
    return false;
  }
  float scale = 100.0f, base = 0.0f, spacing = 1.0f;
  if (!child_floats(root, "height_scale", &scale, 1, error) || !child_floats(root, "height_base", &base, 1, error) ||
      !child_floats(root, "spacing", &spacing, 1, error))
    return false;
  // Two samples a side are the least that span one cell. Written as !(spacing > 0), the test also
  // refuses NaN, which spacing <= 0 would let through.
  if (image.width < 2 || image.height < 2 || !(spacing > 0.0f)) {
    *error = "the height map takes at least 2 x 2 pixels and a positive <spacing>";
    return false;
  }
  map->width = static_cast<int>(image.width);
  map->depth = static_cast<int>(image.height);
  map->spacing = spacing;
  map->heights.resize(image.samples.size());
  // Dividing by the image's own maximum gives 8 and 16 bit maps the same range. With scale 100 and
  // base 10, sample 51 of 255 becomes 10 + 100 * 51 / 255 = 30.
  for (size_t i = 0; i < image.samples.size(); ++i)
    map->heights[i] = base + scale * static_cast<float>(image.samples[i]) / static_cast<float>(image.max);
  return true;
}

// A foliage layer: its numbers, its entries and a 64 x 64 grey PNG of cell densities.
bool read_foliage_layer(const xml_node* node, const std::string& desc_file, terrain_desc* d, std::string* error) {
  foliage_layer l;
  float density = 10.0f, radius = 32.0f, mode = 0.0f, seed = 0.0f;
  if (!child_floats(node, "density", &density, 1, error) || !child_floats(node, "radius", &radius, 1, error) ||
      !child_floats(node, "mode", &mode, 1, error) || !child_floats(node, "seed", &seed, 1, error))
    return false;
  // Tested before the cast below, because converting a float outside the range of uint32_t is
  // undefined.
  if (!is_word(seed)) {
    *error = where(node) + "<seed> takes a whole number from 0 to 4294967295";
    return false;
  }
  l.density = density;
  // Unlike the seed, a radius out of range is corrected without an error: 600 becomes 512 and -1
  // becomes 0. For the mode, any number but 0 counts as 1.
  l.radius = std::clamp(radius, 0.0f, 512.0f);
  l.mode = mode != 0.0f ? 1 : 0;
  l.seed = static_cast<uint32_t>(seed);
  for (const xml_node* e = xml_find_child(node, "entry"); e; e = xml_find_next(node, e, "entry")) {
    foliage_entry entry;
    entry.name = xml_get_text(xml_find_child(e, "mesh"), "");
    float weight = 1.0f, flags = 0.0f, variation = 0.0f;
    if (entry.name.empty() || !child_floats(e, "weight", &weight, 1, error) ||
        !child_floats(e, "flags", &flags, 1, error) || !child_floats(e, "scale_variation", &variation, 1, error)) {
      // An entry fails either for want of a mesh name, with no message yet, or in child_floats,
      // which has written one that must be kept. Telling them apart this way needs *error to be
      // empty on entry.
      if (error->empty()) *error = where(e) + "<entry> takes a <mesh> name";
      return false;
    }
    // Clamping before the casts keeps them in range: a weight of 70000 becomes 65535 and flags of
    // 300 become 255. Fractions are cut off.
    entry.weight = static_cast<uint16_t>(std::clamp(weight, 0.0f, 65535.0f));
    entry.flags = static_cast<uint8_t>(std::clamp(flags, 0.0f, 255.0f));
    entry.scale_variation = static_cast<uint8_t>(std::clamp(variation, 0.0f, 255.0f));
    entry.colour[0] = entry.colour[1] = 0xffffffffu;
    l.entries.push_back(entry);
  }
  // The message spells out 16, so it has to be changed along with FOLIAGE_MAX_ENTRIES.
  if (l.entries.empty() || l.entries.size() > FOLIAGE_MAX_ENTRIES) {
    *error = where(node) + "<foliage_layer> takes 1 to 16 <entry> elements";
    return false;
  }
  grey_image map;
  const std::string png = tool_file_beside(desc_file, xml_get_text(xml_find_child(node, "density_map"), ""));
  // The size is passed as the read limit and compared again afterwards, since a limit alone would
  // let smaller images through.
  if (!png_read_grey(png.c_str(), map, FOLIAGE_CELLS) || map.width != FOLIAGE_CELLS || map.height != FOLIAGE_CELLS) {
    *error = where(node) + "<density_map> takes a 64 x 64 grey PNG";
    return false;
  }
  std::vector<uint8_t> cells(map.samples.size());
  // Integer scaling to 0..255, whatever the bit depth: sample 32768 of 65535 gives 127 and the
  // maximum gives 255.
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<uint8_t>(map.samples[i] * 255 / map.max);
  // Both lists grow together as the last step, so index i means the same layer in each and a
  // refused layer is added to neither.
  d->foliage_layers.push_back(l);
  d->foliage_density.push_back(cells);
  return true;
}

// Fills d as it goes and stops at the first refusal, so after false d may be partly filled and
// should not be used. The navigation section is left to read_navigation, since it is found from
// the output path and not from the description's.
bool read_terrain(const xml_node* root, const std::string& desc_file, terrain_desc* d, std::string* error) {
  if (strcmp(root->name, "terrain") != 0) {
    *error = "the root element must be <terrain>";
    return false;
  }
  if (!read_height_map(root, desc_file, &d->ground, error) || !child_vector(root, "origin", &d->origin, error))
    return false;
  std::vector<std::string> materials = child_texts(root, "material");
  // The fallback name guarantees that materials[0] exists for the colour and the copies below.
  if (materials.empty()) materials.push_back("terrain");
  if (materials.size() > 2) {
    *error = "a terrain takes one or two <material> names";
    return false;
  }
  for (const std::string& m : materials) d->materials.push_back(textured_material(m));
  // The ground's colour, which its texture multiplies; the first material takes it.
  if (!child_floats(root, "colour", d->materials[0].vectors[0].data(), 4, error)) return false;
  // Copied only now so that the copies carry the colour read just above. With a single name, front
  // and back are the same element, and both fields hold the same material.
  d->terrain_material = d->materials[0];
  d->second_material = d->materials.back();
  d->textures = child_texts(root, "texture");
  d->material_names = child_texts(root, "destruction_material");
  for (const xml_node* c = xml_find_child(root, "static_object"); c; c = xml_find_next(root, c, "static_object")) {
    terrain_static_object_desc s;
    s.chunk = xml_get_text(xml_find_child(c, "chunk"), "");
    // The identity, kept when <orientation> is left out. The nine numbers are the right, up and
    // forward vectors, in that order.
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (s.chunk.empty()) {
      *error = where(c) + "<static_object> takes a <chunk> name";
      return false;
    }
    if (!child_vector(c, "position", &s.position, error) || !child_floats(c, "orientation", m, 9, error)) return false;
    s.orientation.right = {m[0], m[1], m[2]};
    s.orientation.up = {m[3], m[4], m[5]};
    s.orientation.forward = {m[6], m[7], m[8]};
    d->static_objects.push_back(s);
  }
  for (const xml_node* c = xml_find_child(root, "stitch"); c; c = xml_find_next(root, c, "stitch")) {
    terrain_stitch_desc s;
    s.name = xml_get_text(xml_find_child(c, "name"), "");
    float v[4] = {0, 0, 0, 0};
    if (s.name.empty() || !child_floats(c, "values", v, 4, error)) {
      if (error->empty()) *error = where(c) + "<stitch> takes a <name>";
      return false;
    }
    for (int i = 0; i < 4; ++i) {
      // Each value is tested before its cast: -1 has no unsigned form and 1.5 would lose its
      // fraction without a word.
      if (!is_word(v[i])) {
        *error = where(c) + "<values> takes four whole numbers from 0 to 4294967295";
        return false;
      }
      s.values[i] = static_cast<uint32_t>(v[i]);
    }
    d->stitches.push_back(s);
  }
  for (const xml_node* c = xml_find_child(root, "foliage_layer"); c; c = xml_find_next(root, c, "foliage_layer"))
    if (!read_foliage_layer(c, desc_file, d, error)) return false;
  // Skirts are on unless the description gives 0.
  float skirts = 1.0f;
  if (!child_floats(root, "skirts", &skirts, 1, error)) return false;
  d->skirts = skirts != 0.0f;
  return true;
}

// The navigation section named by <navigation>, found beside the output file (where
// `zvktool nav build` writes it).
bool read_navigation(const xml_node* root, const std::string& out_file, terrain_desc* d, std::string* error) {
  const xml_node* node = xml_find_child(root, "navigation");
  // The section is optional; without the element d->navigation stays as it was.
  if (!node) return true;
  const std::string path = tool_file_beside(out_file, xml_get_text(node, ""));
  if (!nav_section_file_read(path, &d->navigation)) {
    *error = where(node) + path + ": " + thread_scratch_text();
    return false;
  }
  return true;
}

// The tree is built in the caller's pool from the caller's text, so callers keep both alive for as
// long as they use the root. Null means failure, with the reason in the scratch text.
xml_node* parse_description(const std::string& desc_file, std::vector<uint8_t>* text, dynamic_mempool* pool) {
  if (!tool_read_text(desc_file, text)) return nullptr;
  // Sixteen pool bytes for each byte of text plus 1 MiB: a description of 10000 bytes gets 160000
  // + 1048576 = 1208576.
  if (!pool->create(text->size() * 16 + (1u << 20), "terrain description")) {
    msg_set("no memory");
    return nullptr;
  }
  // A zero byte is added behind the text and left out of the length: 100 bytes are stored as 101
  // and passed as 100. The push may move the buffer, so data() is taken only after it.
  text->push_back(0);
  return xml_parse_buffer(reinterpret_cast<char*>(text->data()), text->size() - 1, pool, desc_file.c_str());
}

int create(const char* out_arg, const char* desc_arg) {
  std::string out_file, desc_file;
  if (!tool_output_path(out_arg, &out_file) || !tool_input_path(desc_arg, TOOL_FILE, &desc_file))
    return tool_usage_error("terrain", thread_scratch_text());
  if (!ends_with(out_file, ".cterrain_pc")) return tool_usage_error("terrain", "the output must end in .cterrain_pc");
  // The other output names are built on the stem: zone.cterrain_pc leads to zone.gterrain_pc,
  // zone_0.ctmesh_pc, zone_0.gtmesh_pc and so on.
  const std::string stem = out_file.substr(0, out_file.size() - strlen(".cterrain_pc"));
  std::vector<uint8_t> text;
  dynamic_mempool pool;
  xml_node* root = parse_description(desc_file, &text, &pool);
  if (!root) return tool_fail("terrain", thread_scratch_text());
  terrain_desc d;
  std::string error;
  if (!read_terrain(root, desc_file, &d, &error) || !read_navigation(root, out_file, &d, &error))
    return tool_fail("terrain", (desc_file + ": " + error).c_str());
  terrain_files terrain;
  std::vector<subzone_desc> subzones;
  if (!terrain_write(d, &terrain) || !terrain_subzones_from(d, SUBZONE_MESH_STEP, &subzones))
    return tool_fail("terrain", (desc_file + ": " + thread_scratch_text()).c_str());
  // Sized once and not grown again, because outputs keeps pointers to the byte vectors inside; a
  // reallocation would leave them dangling.
  std::vector<terrain_files> subzone_files(subzones.size());
  std::vector<tool_output> outputs = {{out_file, &terrain.cpu}, {stem + ".gterrain_pc", &terrain.gpu}};
  for (size_t i = 0; i < subzones.size(); ++i) {
    if (!subzone_write(subzones[i], &subzone_files[i])) return tool_fail("terrain", thread_scratch_text());
    const std::string name = stem + "_" + std::to_string(i);
    outputs.push_back({name + ".ctmesh_pc", &subzone_files[i].cpu});
    outputs.push_back({name + ".gtmesh_pc", &subzone_files[i].gpu});
  }
  // Reached only when the terrain and every subzone have been built, so an earlier failure leaves
  // existing output files untouched.
  if (!write_files(outputs)) return tool_fail("terrain", thread_scratch_text());
  printf("%s: %d x %d samples, %zu + %zu bytes, 9 subzones\n", out_file.c_str(), d.ground.width, d.ground.depth,
         terrain.cpu.size(), terrain.gpu.size());
  return 0;
}

// A landmark's mesh: the ground of a <heightmap> (read as a terrain's, from the position as its
// minimum corner) when there is one, else the box of <box_min> and <box_max> about the position.
bool landmark_mesh(const xml_node* root, const std::string& desc_file, landmark_desc* d, std::string* error) {
  if (xml_find_child(root, "heightmap")) {
    terrain_height_map map;
    if (!read_height_map(root, desc_file, &map, error)) return false;
    // The corners are sample indices and the last ones are included: a 65 x 65 map runs from 0 to
    // 64.
    if (!terrain_mesh_from_heights(map, 0, 0, map.width - 1, map.depth - 1, 1, vector3{}, &d->mesh)) {
      *error = thread_scratch_text();
      return false;
    }
    // The box comes from the finished mesh, so <box_min> and <box_max> have no effect beside a
    // <heightmap>.
    d->box_min = d->mesh.lods[0].box_min;
    d->box_max = d->mesh.lods[0].box_max;
    return true;
  }
  // A cube two units wide about the position, unless the description gives other corners.
  d->box_min = {-1, -1, -1};
  d->box_max = {1, 1, 1};
  if (!child_vector(root, "box_min", &d->box_min, error) || !child_vector(root, "box_max", &d->box_max, error))
    return false;
  mesh_geometry g;
  g.add_box(d->box_min, d->box_max);
  g.store(&d->mesh);
  // The box gets one LOD with one submesh covering every index; the count is read after add_box
  // has filled the geometry.
  mesh_lod_desc lod;
  lod.box_min = d->box_min;
  lod.box_max = d->box_max;
  lod.submeshes.push_back({0, 0, static_cast<uint32_t>(g.indices.size()), {0, 7}});
  d->mesh.lods.push_back(lod);
  return true;
}

int landmark(const char* out_arg, const char* desc_arg) {
  std::string out_file, desc_file;
  if (!tool_output_path(out_arg, &out_file) || !tool_input_path(desc_arg, TOOL_FILE, &desc_file))
    return tool_usage_error("terrain", thread_scratch_text());
  if (!ends_with(out_file, ".clandmark_pc")) return tool_usage_error("terrain", "the output must end in .clandmark_pc");
  std::vector<uint8_t> text;
  dynamic_mempool pool;
  xml_node* root = parse_description(desc_file, &text, &pool);
  if (!root) return tool_fail("terrain", thread_scratch_text());
  landmark_desc d;
  std::string error;
  // A wrong root stops the || chain before any reader runs, so error is still empty. The message
  // below uses that to tell it from a reader's refusal.
  if (strcmp(root->name, "landmark") != 0 || !child_vector(root, "position", &d.position, &error) ||
      !landmark_mesh(root, desc_file, &d, &error))
    return tool_fail("terrain", (desc_file + ": " + (error.empty() ? "the root must be <landmark>" : error)).c_str());
  // Built before the colour is read, since the colour overwrites this material's first vector.
  // Without a <material> the name is "landmark".
  d.material = textured_material(xml_get_text(xml_find_child(root, "material"), "landmark"));
  // A distant landmark may take its own colour (rock, haze) in place of the ground's.
  if (!child_floats(root, "colour", d.material.vectors[0].data(), 4, &error))
    return tool_fail("terrain", (desc_file + ": " + error).c_str());
  terrain_files files;
  if (!landmark_write(d, &files)) return tool_fail("terrain", thread_scratch_text());
  const std::string gpu = out_file.substr(0, out_file.size() - strlen(".clandmark_pc")) + ".glandmark_pc";
  if (!write_files({{out_file, &files.cpu}, {gpu, &files.gpu}})) return tool_fail("terrain", thread_scratch_text());
  printf("%s: %zu + %zu bytes\n", out_file.c_str(), files.cpu.size(), files.gpu.size());
  return 0;
}

// ---- info ----

uint32_t word(const std::vector<uint8_t>& b, size_t at) { return at + 4 <= b.size() ? load_le32(&b[at]) : 0; }

// The height range of a ground collision block (a height field as the first shape).
void print_ground(const std::vector<uint8_t>& cpu) {
  // Searches the whole file in four-byte steps instead of following offsets. A candidate has the
  // list magic 16 bytes in and the shape kind 32 bytes in, so it needs at least 36 bytes.
  for (size_t at = 0; at + 36 <= cpu.size(); at += 4) {
    if (word(cpu, at + 16) != COLLISION_LIST_MAGIC || word(cpu, at + 32) != COLLISION_SHAPE_HEIGHT_FIELD) continue;
    collision_model model;
    // Both words may turn up by chance in other data, so a match that does not parse is passed
    // over and the search goes on.
    if (!collision_model_parse(&cpu[at], cpu.size() - at, &model) || model.shapes.empty()) continue;
    const collision_shape_desc& s = model.shapes[0];
    if (s.heights.empty()) continue;
    const auto [lo, hi] = std::minmax_element(s.heights.begin(), s.heights.end());
    // The model's heights are unscaled: a stored 40 with a y scale of 0.5 prints as 20. The x
    // scale is the distance between samples.
    printf("ground: %d x %d samples at %g m, heights %g .. %g\n", s.width, s.depth, double(s.scale.x),
           double(*lo * s.scale.y), double(*hi * s.scale.y));
    return;
  }
  printf("ground: none\n");
}

// The GPU side beside a CPU file: ".c..." becomes ".g...".
std::string gpu_path_of(const std::string& path) {
  const size_t dot = path.rfind('.');
  // An empty result means there is no GPU name to try: no dot, nothing behind it, or an extension
  // that does not start with a lower-case c. zone.cterrain_pc gives zone.gterrain_pc, notes.xml
  // gives the empty string.
  if (dot == std::string::npos || dot + 1 >= path.size() || path[dot + 1] != 'c') return std::string();
  std::string gpu = path;
  gpu[dot + 1] = 'g';
  return gpu;
}

// Hands the file to the game's own load callback of its kind (by magic); true when loaded.
bool load_as_game(uint32_t magic, const char* name, const std::vector<uint8_t>& cpu, const std::vector<uint8_t>& gpu) {
  // A missing GPU side is passed as null with size 0, and the load callback decides whether it can
  // do without.
  const uint8_t* g = gpu.empty() ? nullptr : gpu.data();
  if (magic == TERRAIN_MAGIC) return terrain_load_terrain(name, cpu.data(), cpu.size(), g, gpu.size());
  if (magic == SUBZONE_MAGIC) return terrain_subzone_load(name, cpu.data(), cpu.size(), g, gpu.size());
  // Any magic other than the first two ends up here, so the caller must have narrowed it to the
  // three kinds, as info does.
  return landmark_lod_load(name, cpu.data(), cpu.size(), g, gpu.size());
}

// Pairs with a load_as_game that returned true and needs the same magic and name.
void unload_as_game(uint32_t magic, const char* name) {
  if (magic == TERRAIN_MAGIC) terrain_unload(name);
  if (magic == SUBZONE_MAGIC) terrain_subzone_unload(name);
  if (magic == LANDMARK_FILE_MAGIC) landmark_lod_unload(name);
}

// The figures come from the raw bytes. word gives 0 for an offset past the end, so a short file
// prints zeros instead of being read out of bounds.
void print_info(uint32_t magic, const std::vector<uint8_t>& cpu) {
  if (magic == TERRAIN_MAGIC) {
    printf("terrain: version %u, %u textures, %u foliage meshes, object names %u bytes, %u stitch records, %zu bytes\n",
           word(cpu, 4), word(cpu, 8), word(cpu, 16), word(cpu, 24), word(cpu, 32), cpu.size());
    print_ground(cpu);
  } else if (magic == SUBZONE_MAGIC) {
    // The record lies behind 20 bytes and a run whose length is stored at offset 16, rounded up to
    // a multiple of four. A length of 10 gives 20 + 10 + 3 = 33, cut down to 32.
    const size_t record = (20 + size_t{word(cpu, 16)} + 3) & ~size_t{3};
    printf(
        "subzone: version %u, number %u, %u placements, %u groups, %u stitch instances, %u mesh records, "
        "%zu bytes\n",
        word(cpu, 4), word(cpu, record), word(cpu, record + 16), word(cpu, record + 72), word(cpu, record + 88),
        word(cpu, record + 96), cpu.size());
  } else {
    printf("landmark: version %u, %zu bytes\n", word(cpu, 4), cpu.size());
  }
}

void print_xyz(const char* label, const vector3& v) {
  printf("%s %g %g %g", label, double(v.x), double(v.y), double(v.z));
}

// The records of a loaded landmark: its place and box, its mesh and its material.
void print_landmark_records(const char* name) {
  // Looks up the record by the name it was loaded under, so this has to run after the load and
  // before the unload.
  const landmark_record* r = landmark_lod_find(name);
  if (!r) return;
  print_xyz("place: position", r->position);
  print_xyz(", box", r->box_min);
  print_xyz(" ..", r->box_max);
  printf("\n");
  // Null when the record has no mesh or the mesh has no data; the block is then skipped and the
  // material is still printed.
  if (const rl_mesh_data* m = r->mesh ? r->mesh->data : nullptr) {
    printf("mesh: %u vertices of %u bytes, %u indices, %u lods\n", m->vertex_count, m->vertex_stride, m->index_count,
           m->lod_count);
    for (uint32_t i = 0; i < m->lod_count; ++i) {
      printf("  lod %u: %u sub-meshes", i, m->lods[i].submesh_count);
      print_xyz(", box", m->lods[i].box_min);
      print_xyz(" ..", m->lods[i].box_max);
      printf("\n");
    }
  }
  const rl_material_params* p = r->material ? r->material->params : nullptr;
  if (!p) {
    printf("material: none\n");
    return;
  }
  printf("material: name 0x%08X, shader 0x%08X, %u textures, %u vectors\n", p->name_crc, p->shader_crc,
         p->texture_count, p->vector_count);
  for (uint16_t i = 0; i < p->texture_count; ++i)
    printf("  texture %u: \"%s\"\n", i, p->textures[i].name ? p->textures[i].name : "");
  for (uint8_t i = 0; i < p->vector_count; ++i)
    printf("  vector 0x%08X: %g %g %g %g\n", p->vector_names[i], double(p->vectors[i][0]), double(p->vectors[i][1]),
           double(p->vectors[i][2]), double(p->vectors[i][3]));
}

// The file is read the game's way (its load callback, with the GPU side beside it) before its
// header is printed: a file the game refuses is refused here with the reader's reason.
int info(const char* path_arg) {
  std::string path;
  std::vector<uint8_t> cpu, gpu;
  if (!tool_input_path(path_arg, TOOL_FILE, &path)) return tool_usage_error("terrain", thread_scratch_text());
  if (!read_whole_file(path.c_str(), cpu)) return tool_fail("terrain", thread_scratch_text());
  const uint32_t magic = word(cpu, 0);
  if (magic != TERRAIN_MAGIC && magic != SUBZONE_MAGIC && magic != LANDMARK_FILE_MAGIC)
    return tool_fail("terrain", (path + ": not a terrain, subzone or landmark file").c_str());
  const std::string gpu_path = gpu_path_of(path);
  // An unreadable GPU file is no error at this point. Clearing drops anything a failed read left,
  // so the loader is told there is none.
  if (gpu_path.empty() || !read_whole_file(gpu_path.c_str(), gpu)) gpu.clear();
  // The collision shapes need the physics kit; a caller that runs one already keeps it.
  const bool own_kit = !kit_system_is_started();
  // The kit comes up before the shape registry and goes down after it. With a kit already running
  // neither is started here, nor shut down at the end, as other code still uses them.
  if (own_kit && (!kit_system_init(kit_system_info{}) || !shape_registry_init()))
    return tool_fail("terrain", "the physics kit did not start");
  const char* name = path_get_filename(path.c_str());
  // Drops text left by earlier calls, such as a failed read of the GPU file, so a refusal shows
  // the loader's own reason. If the loader leaves none, "refused" is printed.
  msg_clear();
  int code = 0;
  if (load_as_game(magic, name, cpu, gpu)) {
    print_info(magic, cpu);
    if (magic == LANDMARK_FILE_MAGIC) print_landmark_records(name);
    unload_as_game(magic, name);
  } else {
    code = tool_fail("terrain", (path + ": " + (*thread_scratch_text() ? thread_scratch_text() : "refused")).c_str());
  }
  if (own_kit) {
    shape_registry_shutdown();
    kit_system_shutdown();
  }
  return code;
}

}  // namespace

// Reads a description exactly as create does, for callers outside this file, but without the
// navigation section. The file name is not put in front of the reader's errors here.
bool terrain_description_read(const std::string& desc_file, terrain_desc* d, std::string* error) {
  std::vector<uint8_t> text;
  dynamic_mempool pool;
  xml_node* root = parse_description(desc_file, &text, &pool);
  if (!root) {
    *error = thread_scratch_text();
    return false;
  }
  return read_terrain(root, desc_file, d, error);
}

// The word counts are exact, so a surplus word leads to the usage error instead of being ignored.
int tool_terrain_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error("terrain", thread_scratch_text());
  const std::vector<const char*>& words = args.words;
  if (words.size() == 3 && strcmp(words[0], "create") == 0) return create(words[1], words[2]);
  if (words.size() == 3 && strcmp(words[0], "landmark") == 0) return landmark(words[1], words[2]);
  if (words.size() == 2 && strcmp(words[0], "info") == 0) return info(words[1]);
  return tool_usage_error("terrain",
                          "expected: terrain create OUT DESC.xml | terrain landmark OUT DESC.xml | "
                          "terrain info FILE");
}
