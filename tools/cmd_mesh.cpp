// zvktool mesh, material and rig: write character, static and foliage mesh files, material files
// and rig images from text descriptions, and print what such files hold as the game reads them.
// The description format is in docs/formats.md.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/path.h"
#include "base/whole_file.h"
#include "characters/anim_rig_registry.h"
#include "physics/collision_model.h"
#include "render/assets/material_library.h"
#include "render/assets/mesh_libraries.h"
#include "render/device/vertex_formats.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "tools/asset_desc.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Three commands share one shape, with run choosing between create and list. A create function
// parses a text description, builds the file bytes in memory and then writes them; a list function
// reads a file, passes it through the game's own reader and prints the result. The mesh and
// material lists load into shared libraries, look the entry up again by name and clear the
// libraries after printing, while the rig list parses into a local image. Material and shader
// names come from g_names, which names_load has to fill before anything is printed.
const char TOOL_MESH_HELP[] =
    "usage: zvktool mesh create OUT DESC.txt\n"
    "       zvktool mesh list FILE\n"
    "  create  writes a mesh file from a description: its kind (static, character, foliage),\n"
    "          vertices, triangles, boxes, capsules or a Wavefront OBJ subset, bone weights (with a\n"
    "          rig), LODs, sub-meshes drawn with named materials, materials by shader with\n"
    "          textures and vectors, tags. OUT ends in\n"
    "          the kind's extension (.csmesh_pc, .ccmesh_pc, .cfmesh_pc); the GPU half (.gsmesh_pc,\n"
    "          .gcmesh_pc) is written beside it\n"
    "  list    prints the header, LODs, sub-meshes, materials and tags of a mesh file (the GPU half\n"
    "          is read from beside it), and each skinned vertex's bones and weights; a damaged\n"
    "          file is refused with exit code 2. Materials and shaders are named from the list\n"
    "          zvk_material_names.txt beside the file (\"NAME SHADER\" lines), else by their hash\n"
    "The description format: docs/formats.md (\"Mesh, material and rig descriptions\").\n";

const char TOOL_MATERIAL_HELP[] =
    "usage: zvktool material create OUT.mat_pc DESC.txt\n"
    "       zvktool material list FILE.mat_pc\n"
    "  create  writes a material file from the \"material\", \"texture\" and \"vector\" statements\n"
    "  list    prints its materials, named as \"mesh list\" names them; a damaged file is refused\n"
    "          with exit code 2\n"
    "The description format: docs/formats.md (\"Mesh, material and rig descriptions\").\n";

const char TOOL_RIG_HELP[] =
    "usage: zvktool rig create OUT.rig_pc DESC.txt\n"
    "       zvktool rig list FILE.rig_pc\n"
    "  create  writes a rig image from \"bone\" and \"tag\" statements; the rig is named after OUT\n"
    "  list    prints its header, bones and tags; a damaged file is refused with exit code 2\n"
    "The description format: docs/formats.md (\"Mesh, material and rig descriptions\").\n";

namespace {

// Spells out the float to double promotion that printf's variable arguments make anyway.
double d(float value) { return static_cast<double>(value); }

// On failure *out is left alone and the reason is in the scratch text, where read_desc picks it
// up.
bool read_text(const std::string& file, std::string* out) {
  std::vector<uint8_t> bytes;
  if (!tool_read_text(file, &bytes)) return false;
  out->assign(bytes.begin(), bytes.end());
  return true;
}

// Keeps the slash so a file name can be appended directly: "a/b.txt" gives "a/", and "b.txt" gives
// an empty string, meaning the current folder.
std::string folder_of(const std::string& file) {
  size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// Reads the description file of a create command; 0 when read, else the exit code.
int read_desc(const char* command, const char* out_arg, const char* desc_arg, std::string* out_file,
              std::string* desc_file, std::string* text) {
  // Both paths are settled before the description is read. The create functions treat any nonzero
  // result as the final exit code, so the failure helpers used here have to return nonzero.
  if (!tool_output_path(out_arg, out_file) || !tool_input_path(desc_arg, TOOL_FILE, desc_file))
    return tool_usage_error(command, thread_scratch_text());
  if (!read_text(*desc_file, text)) return tool_fail(command, thread_scratch_text());
  return 0;
}

// The description parsers hand back their reason in a string of their own, not in the scratch
// text, so these errors are printed here with the description's file name.
int desc_error(const char* command, const std::string& file, const std::string& error) {
  fprintf(stderr, "zvktool %s: %s: %s\n", command, file.c_str(), error.c_str());
  return 1;
}

// A damaged file given to a list command: one line, exit code 2.
// A file the game's reader refuses: the work failed (exit 1), with the reader's reason.
int refuse_file(const char* command, const std::string& file) {
  // Prints whatever the scratch text holds now, so call it straight after the reader refuses,
  // before another call can replace the message.
  fprintf(stderr, "zvktool %s: %s: %s\n", command, file.c_str(), thread_scratch_text());
  return 1;
}

// The material and shader names of the list the content build writes beside the files
// (zvk_material_names.txt, a material a line: "NAME SHADER"), by their hashes; the files keep
// only the hashes.
constexpr const char* MATERIAL_NAMES_FILE = "zvk_material_names.txt";
// Filled by names_load and read by named. It is shared by the whole file and has no lock, so
// loading and printing belong on one thread.
std::map<uint32_t, std::string> g_names;

void names_load(const std::string& folder) {
  // Emptied before the read, so a folder without a list leaves no names over from an earlier one.
  g_names.clear();
  std::vector<uint8_t> bytes;
  const std::string file = folder + MATERIAL_NAMES_FILE;
  // A missing list is not an error: the map stays empty and named falls back to bare hashes.
  if (!tool_read_text(file, &bytes)) return;
  std::istringstream words(std::string(bytes.begin(), bytes.end()));
  // Splitting on whitespace puts material names and shader names into the same map, and line
  // breaks carry no meaning. emplace keeps the first word when two share a hash.
  for (std::string word; words >> word;) g_names.emplace(name_crc(word.c_str()), word);
}

// "\"NAME\" (0xHASH)" when the list names the hash, else "0xHASH".
std::string named(uint32_t crc) {
  // "0x", eight digits and the terminator need 11 bytes.
  char hex[16];
  snprintf(hex, sizeof hex, "0x%08x", crc);
  const auto found = g_names.find(crc);
  return found == g_names.end() ? std::string(hex) : "\"" + found->second + "\" (" + hex + ")";
}

void print_material(uint32_t i, const rl_material* m) {
  // An empty slot still prints its number, so the materials after it keep their positions in the
  // set.
  if (!m || !m->params) {
    printf("material %u: none\n", i);
    return;
  }
  const rl_material_params& p = *m->params;
  // The strings returned by named are temporaries that live until the end of this statement, which
  // is long enough for printf to read them.
  printf("material %u: name %s shader %s flags 0x%x textures %u vectors %u\n", i, named(p.name_crc).c_str(),
         named(p.shader_crc).c_str(), p.flags, p.texture_count, p.vector_count);
  for (uint16_t t = 0; t < p.texture_count; ++t)
    printf("  texture %u: %s sampler 0x%08x\n", t, p.textures[t].name ? p.textures[t].name : "(none)",
           p.textures[t].sampler_crc);
  for (uint8_t v = 0; v < p.vector_count; ++v)
    printf("  vector %u: 0x%08x (%g %g %g %g)\n", v, p.vector_names[v], d(p.vectors[v][0]), d(p.vectors[v][1]),
           d(p.vectors[v][2]), d(p.vectors[v][3]));
}

void print_materials(const asset_material_set& set) {
  printf("materials: %u\n", set.count);
  for (uint32_t i = 0; i < set.count; ++i) print_material(i, set.materials[i]);
}

// Each vertex of a format with bone indices: its bones and weights (those above 0, as fractions
// of 255), written as the "weights" statement takes them.
void print_vertex_weights(const rl_mesh_data* m) {
  const rl_vertex_format_desc format = rl_vertex_format_elements(m->vertex_format);
  // -1 marks an element not found, since 0 is a valid offset.
  int bones_at = -1, weights_at = -1;
  for (uint32_t i = 0; i < format.count; ++i) {
    const gfx_vertex_element& e = format.elements[i];
    // Only stream 0 counts, because the offsets are applied to vertex_data below.
    if (e.stream == 0 && e.semantic == GFX_BLENDINDICES) bones_at = e.offset;
    if (e.stream == 0 && e.semantic == GFX_BLENDWEIGHT) weights_at = e.offset;
  }
  // A format lacking either element has no skinning to show, so nothing is printed for it.
  if (bones_at < 0 || weights_at < 0 || !m->vertex_data) return;
  // Vertices lie stride plus extra bytes apart: with a stride of 28 and 4 extra bytes, vertex 2
  // starts at byte 64. Using size_t keeps the later product from being computed in 32 bits where
  // size_t is wider.
  const size_t step = size_t{m->vertex_stride} + m->extra_vertex_bytes;
  for (uint32_t v = 0; v < m->vertex_count; ++v) {
    const uint8_t* vertex = m->vertex_data + step * v;
    printf("vertex %u:", v);
    // Bone and weight bytes are paired by position, so slot k of one belongs to slot k of the
    // other. A weight byte of 128 prints as 0.502; zero slots are skipped, and a vertex with no
    // weights prints just its number.
    for (int k = 0; k < 4; ++k)
      if (vertex[weights_at + k]) printf(" %u %.3f", vertex[bones_at + k], vertex[weights_at + k] / 255.0);
    printf("\n");
  }
}

// The part common to the three mesh kinds; mesh_list adds what is particular to each. b.mesh must
// point to a loaded mesh, because it is dereferenced without a test.
void print_block(const mesh_block& b) {
  const rl_mesh_data* m = b.mesh->data;
  printf("vertices: %u (stride %u, format %u)\n", m->vertex_count, m->vertex_stride, m->vertex_format);
  printf("indices: %u (%u bytes each)\n", m->index_count, m->index_size);
  printf("lods: %u\n", m->lod_count);
  for (uint32_t l = 0; l < m->lod_count; ++l) {
    const rl_mesh_lod& lod = m->lods[l];
    printf("lod %u: centre (%g %g %g) box (%g %g %g)-(%g %g %g) sub-meshes %u\n", l, d(lod.centre.x), d(lod.centre.y),
           d(lod.centre.z), d(lod.box_min.x), d(lod.box_min.y), d(lod.box_min.z), d(lod.box_max.x), d(lod.box_max.y),
           d(lod.box_max.z), lod.submesh_count);
    for (uint32_t s = 0; s < lod.submesh_count; ++s) {
      const rl_submesh& sm = lod.submeshes[s];
      // Indices are shown as start+count, so "30+12" covers indices 30 to 41.
      printf("  sub-mesh %u: material %u indices %u+%u vertices %u+%u\n", s, sm.material, sm.start_index,
             sm.index_count, sm.vertex_range[0], sm.vertex_range[1]);
    }
  }
  print_materials(b.materials);
}

// Matches the extension without regard to case. The static kind is also the fallback result, so a
// caller must test *known before using the return value.
mesh_file_kind kind_of(const std::string& file, bool* known) {
  const char* ext = path_get_extension(file.c_str());
  *known = true;
  for (mesh_file_kind k : {MESH_FILE_STATIC, MESH_FILE_CHARACTER, MESH_FILE_FOLIAGE})
    if (strcasecmp(ext, mesh_file_cpu_extension(k)) == 0) return k;
  *known = false;
  return MESH_FILE_STATIC;
}

int mesh_create(const char* out_arg, const char* desc_arg) {
  std::string out_file, desc_file, text, error;
  if (int code = read_desc("mesh", out_arg, desc_arg, &out_file, &desc_file, &text)) return code;
  mesh_file_desc desc;
  // The folder passed along is that of the description, not that of the output file.
  if (!mesh_desc_build_text(text.c_str(), folder_of(desc_file), &desc, &error))
    return desc_error("mesh", desc_file, error);
  // The kind is known only once the description is parsed, so the extension cannot be checked
  // earlier. Nothing has been written at this point, so a wrong name leaves no files behind.
  if (strcasecmp(path_get_extension(out_file.c_str()), mesh_file_cpu_extension(desc.kind)) != 0) {
    std::string reason = out_file + ": a file of this kind ends in " + mesh_file_cpu_extension(desc.kind);
    return tool_usage_error("mesh", reason.c_str());
  }
  std::vector<uint8_t> cpu, gpu;
  // Both halves are completed in memory before any file is written.
  if (!mesh_file_write(desc, &cpu, &gpu)) return tool_fail("mesh", thread_scratch_text());
  // Each entry holds a pointer to its byte vector, so cpu and gpu must stay in place and unchanged
  // until write_files returns.
  std::vector<tool_output> outputs = {{out_file, &cpu}};
  std::string gpu_file;
  if (const char* gpu_ext = mesh_file_gpu_extension(desc.kind)) {
    // Swaps the CPU extension for the GPU one. Cutting by length is right only because the check
    // above proved that out_file ends in an extension of exactly this length, whatever its case.
    gpu_file = out_file.substr(0, out_file.size() - strlen(mesh_file_cpu_extension(desc.kind))) + gpu_ext;
    outputs.push_back({gpu_file, &gpu});
  }
  if (!write_files(outputs)) return tool_fail("mesh", thread_scratch_text());
  // Totalled over the LODs: two LODs of three sub-meshes each count as 6.
  uint32_t submeshes = 0;
  for (const mesh_lod_desc& l : desc.mesh.lods) submeshes += static_cast<uint32_t>(l.submeshes.size());
  // The last figure is the size of the GPU half, given as 0 for a kind that has no GPU file.
  printf("%s: %u vertices, %u indices, %zu lods, %u sub-meshes, %zu materials, %zu tags, %zu + %zu bytes\n",
         out_file.c_str(), desc.mesh.vertex_count, desc.mesh.index_count, desc.mesh.lods.size(), submeshes,
         desc.materials.size(), desc.tags.size(), cpu.size(), gpu_file.empty() ? size_t{0} : gpu.size());
  return 0;
}

int mesh_list(const char* arg) {
  std::string file;
  if (!tool_input_path(arg, TOOL_FILE, &file)) return tool_usage_error("mesh", thread_scratch_text());
  bool known = false;
  // The extension alone picks the loader and the name of the GPU half; the file's contents are not
  // looked at yet.
  const mesh_file_kind kind = kind_of(file, &known);
  if (!known) return tool_usage_error("mesh", "the file does not end in .csmesh_pc, .ccmesh_pc or .cfmesh_pc");
  std::vector<uint8_t> cpu, gpu;
  if (!read_whole_file(file.c_str(), cpu)) return tool_fail("mesh", thread_scratch_text());
  if (const char* gpu_ext = mesh_file_gpu_extension(kind)) {
    std::string gpu_file = file.substr(0, file.size() - strlen(mesh_file_cpu_extension(kind))) + gpu_ext;
    // An unreadable GPU half does not end the command here. The loader is given a null pointer and
    // size 0 instead, and decides whether the mesh can do without it.
    if (!read_whole_file(gpu_file.c_str(), gpu)) gpu.clear();
  }
  const char* name = path_get_filename(file.c_str());
  // Has to run before the first material is printed, since named consults only the map.
  names_load(folder_of(file));
  // A category and container made up for this one load. The mesh is loaded under &container, and
  // the static and character lookups below must pass the same address to find it again.
  stream2_category each{nullptr, nullptr, "each", STREAM2_CATEGORY_PER_INSTANCE, true};
  stream2_container container{};
  container.category = &each;
  uint8_t* g = gpu.empty() ? nullptr : gpu.data();
  const uint32_t cs = static_cast<uint32_t>(cpu.size()), gs = static_cast<uint32_t>(gpu.size());
  // Whatever is neither static nor character goes to the foliage loader, so a new kind needs its
  // own branch here and in the printing below.
  bool loaded = kind == MESH_FILE_STATIC      ? static_mesh_load(name, &container, cpu.data(), cs, g, gs)
                : kind == MESH_FILE_CHARACTER ? character_mesh_load(name, &container, cpu.data(), cs, g, gs)
                                              : foliage_mesh_load(name, &container, cpu.data(), cs, g, gs);
  if (!loaded) return refuse_file("mesh", file);
  // Indexed by the kind's enum value, so the order of these words must follow the enum.
  const char* kinds[] = {"static", "character", "foliage"};
  printf("file: %s (%s mesh, magic 0x%08x, version %u)\n", name, kinds[kind], mesh_file_magic(kind),
         mesh_file_version(kind));
  if (kind == MESH_FILE_STATIC) {
    // Looked up with the name and container just loaded; the result is used without a null test,
    // so both must match the load call.
    const static_mesh* m = static_mesh_find(name, &container);
    print_block(m->block);
    printf("tags: %u\n", m->tag_list.count);
    for (uint32_t t = 0; t < m->tag_list.count; ++t) {
      const static_mesh_tag& tag = m->tag_list.tags[t];
      printf("tag %u: 0x%08x at (%g %g %g)\n", t, tag.name_crc, d(tag.transform.position.x),
             d(tag.transform.position.y), d(tag.transform.position.z));
    }
    // The tool builds no kit shapes: it counts the shapes the collision block holds.
    collision_model model;
    // The data pointer is tested first, so the parser is not called for a mesh without a collision
    // block. Such a mesh, or one whose block does not parse, shows 0 shapes.
    const bool parsed =
        m->collision_block.data && collision_model_parse(m->collision_block.data, m->collision_block.size, &model);
    printf("collision shapes: %zu\n", parsed ? model.shapes.size() : size_t{0});
  } else if (kind == MESH_FILE_CHARACTER) {
    const character_mesh* m = character_mesh_find(name, &container);
    print_block(m->block);
    // Weights are printed for character meshes alone.
    print_vertex_weights(m->block.mesh->data);
    printf("bone map: %zu entries\n", m->bone_map.size());
    printf("24-byte records: %d, 40-byte records: %d\n", m->record24_count, m->record40_count);
  } else {
    // Foliage is looked up by name only; its find function takes no container.
    print_block(foliage_mesh_find(name)->block);
  }
  // Comes after the last print because the mesh pointers above were obtained from the libraries,
  // and before container goes out of scope.
  mesh_libraries_clear();
  return 0;
}

int material_create(const char* out_arg, const char* desc_arg) {
  std::string out_file, desc_file, text, error;
  if (int code = read_desc("material", out_arg, desc_arg, &out_file, &desc_file, &text)) return code;
  std::vector<material_record_desc> materials;
  if (!material_desc_build_text(text.c_str(), &materials, &error)) return desc_error("material", desc_file, error);
  std::vector<uint8_t> bytes;
  // The short circuit keeps a refused description from touching the output file; either failure
  // leaves its reason in the scratch text.
  if (!material_file_write(materials, &bytes) || !write_whole_file(out_file.c_str(), bytes))
    return tool_fail("material", thread_scratch_text());
  printf("%s: %zu materials, %zu bytes\n", out_file.c_str(), materials.size(), bytes.size());
  return 0;
}

int material_list(const char* arg) {
  std::string file;
  if (!tool_input_path(arg, TOOL_FILE, &file)) return tool_usage_error("material", thread_scratch_text());
  std::vector<uint8_t> bytes;
  if (!read_whole_file(file.c_str(), bytes)) return tool_fail("material", thread_scratch_text());
  // Materials load under a shared category, where mesh_list uses a per-instance one. As there, the
  // container is local and its address is used for both load and lookup.
  stream2_category shared{nullptr, nullptr, "shared", STREAM2_CATEGORY_SHARED, true};
  stream2_container container{};
  container.category = &shared;
  const char* name = path_get_filename(file.c_str());
  names_load(folder_of(file));
  // The null pointer and 0 stand for the GPU half, which a material file does not have.
  if (!material_library_load(name, &container, bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, 0))
    return refuse_file("material", file);
  printf("file: %s (magic 0x%08x, version %u)\n", name, MATERIAL_FILE_MAGIC, MATERIAL_FILE_VERSION);
  print_materials(material_library_lookup(name, &container)->set);
  // Kept until after printing, since the set just printed was reached through the library.
  material_library_clear();
  return 0;
}

int rig_create(const char* out_arg, const char* desc_arg) {
  std::string out_file, desc_file, text, error;
  if (int code = read_desc("rig", out_arg, desc_arg, &out_file, &desc_file, &text)) return code;
  // The rig takes its name from the output file, without folder or extension: "rigs/wolf.rig_pc"
  // gives "wolf". The description does not supply it.
  char stem[256];
  path_strip_extension(stem, sizeof stem, path_get_filename(out_file.c_str()));
  rig_desc rig;
  if (!rig_desc_build_text(text.c_str(), stem, &rig, &error)) return desc_error("rig", desc_file, error);
  std::vector<uint8_t> bytes;
  // A rig that the writer refuses is reported as a usage error, while a failed disk write below is
  // reported as failed work.
  if (!rig_image_write(rig, &bytes)) return tool_usage_error("rig", thread_scratch_text());
  if (!write_whole_file(out_file.c_str(), bytes)) return tool_fail("rig", thread_scratch_text());
  printf("%s: %zu bones, %zu tags, %zu bytes\n", out_file.c_str(), rig.bones.size(), rig.tags.size(), bytes.size());
  return 0;
}

int rig_list(const char* arg) {
  std::string file;
  if (!tool_input_path(arg, TOOL_FILE, &file)) return tool_usage_error("rig", thread_scratch_text());
  std::vector<uint8_t> bytes;
  if (!read_whole_file(file.c_str(), bytes)) return tool_fail("rig", thread_scratch_text());
  // Parsed into a local object, so unlike the other two lists there is no library to look in or
  // clear.
  anim_rig_image rig;
  if (!anim_rig_image_parse(bytes.data(), bytes.size(), &rig)) return refuse_file("rig", file);
  printf("name: %s\n", rig.name);
  printf("bones: %u (base %u)\n", rig.bone_count, rig.base_bone_count);
  printf("tags: %u\n", rig.tag_count);
  // Runs over the parsed bones, while the lines above print the counts held in the image header.
  for (size_t i = 0; i < rig.bones.size(); ++i) {
    const anim_rig_bone_info& b = rig.bones[i];
    // The file's bind position (the record keeps its negation).
    const vector3 bind = vector3{} - b.bind;  // 0 - 0 prints as 0, not -0
    // A stored bind x of -1.5 therefore prints as 1.5, the value on the file's side.
    printf("bone %zu: %s parent %d offset (%g %g %g) bind (%g %g %g)\n", i, b.name ? b.name : "(none)", b.parent,
           d(b.from_parent.x), d(b.from_parent.y), d(b.from_parent.z), d(bind.x), d(bind.y), d(bind.z));
  }
  for (size_t i = 0; i < rig.tags.size(); ++i) {
    const anim_rig_tag_info& t = rig.tags[i];
    printf("tag %zu: %s bone %d at (%g %g %g)\n", i, t.name ? t.name : "(none)", t.bone, d(t.transform.position.x),
           d(t.transform.position.y), d(t.transform.position.z));
  }
  return 0;
}

// The create / list words of the three commands.
int run(const char* command, int argc, char** argv, int (*create)(const char*, const char*), int (*list)(const char*),
        const char* usage) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error(command, thread_scratch_text());
  // A reference into args, valid while args lives, which covers the calls below.
  const std::vector<const char*>& words = args.words;
  // The count is tested before words[0] is read, so an empty command line falls through to the
  // usage message.
  if (words.size() == 3 && strcmp(words[0], "create") == 0) return create(words[1], words[2]);
  if (words.size() == 2 && strcmp(words[0], "list") == 0) return list(words[1]);
  return tool_usage_error(command, usage);
}

}  // namespace

// The three entry points differ only in command name, handlers and usage line; run does the rest.
int tool_mesh_main(int argc, char** argv) {
  return run("mesh", argc, argv, mesh_create, mesh_list, "expected: mesh create OUT DESC.txt | mesh list FILE");
}
int tool_material_main(int argc, char** argv) {
  return run("material", argc, argv, material_create, material_list,
             "expected: material create OUT.mat_pc DESC.txt | material list FILE");
}
int tool_rig_main(int argc, char** argv) {
  return run("rig", argc, argv, rig_create, rig_list, "expected: rig create OUT.rig_pc DESC.txt | rig list FILE");
}
