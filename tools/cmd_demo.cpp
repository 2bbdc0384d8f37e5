// zvktool demo: writes the demo scene's records: a lit box mesh (every box scales it), the ground slab and
// the materials that tint it, each as the bare record the game's readers take.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "tools/demo_textures.h"
#include "tools/mesh_writer.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Builds a small scene's mesh and material records in memory and writes them to a folder, does the
// same for a set of generated textures, or parses one record file back and prints it.
// tool_demo_main picks the branch from the first word, and the info branch then goes by the file's
// extension. Calls that fail leave their reason in thread_scratch_text() for the caller to print.
// A wrong word count or an unusable output folder exits 2; a failed build, read or write exits 1.
const char TOOL_DEMO_HELP[] =
    "usage: zvktool demo scene FOLDER\n"
    "       zvktool demo textures FOLDER\n"
    "       zvktool demo info FILE\n"
    "  scene  writes the demo scene's records into FOLDER: demo_box.cmrec and demo_box.gmrec (the\n"
    "         CPU and GPU parts of a 2 m lit box mesh record), demo_ground.cmrec and .gmrec (an\n"
    "         80 m square slab), demo_materials.matrec (the tinted rigid materials, one record\n"
    "         each, in the order the demo scene uses them)\n"
    "  textures  writes the demo's textures into FOLDER as PNG images: the terrain's and buildings'\n"
    "         materials (demo_grass_d, demo_ridge_d, concrete_d, wood_d, glass_d, metal_d; 64 x 64,\n"
    "         tileable), the decals' marks (bullet_hole_d, bullet_hole_concrete_d, impact_mark_d,\n"
    "         blast_scorch_d, tire_track_d; 32 x 32), the effects' sprites (vfx_flash, vfx_fire,\n"
    "         vfx_smoke, vfx_spark; 32 x 32) and the HUD's corner bracket (hud_bracket; 32 x 32)\n"
    "  info   reads a demo scene record as the game does and prints it: a mesh (NAME.cmrec with\n"
    "         NAME.gmrec beside it: vertices, indices, LODs and their boxes) or the materials\n"
    "         (NAME.matrec: each record's name, shader, textures and vectors, named where known);\n"
    "         a refused file exits 1\n";

namespace {

// Ground, red, blue, yellow.
constexpr float TINTS[4][4] = {
    {0.45f, 0.55f, 0.35f, 1.0f}, {0.85f, 0.2f, 0.15f, 1.0f}, {0.2f, 0.35f, 0.85f, 1.0f}, {0.9f, 0.8f, 0.2f, 1.0f}};

// A lit box's record pair.
bool box_record(const vector3& min, const vector3& max, std::vector<uint8_t>* cpu, std::vector<uint8_t>* gpu) {
  // mesh_record_write splits one description over two streams, so each part gets a sink and a
  // writer of its own. The outputs are assigned only after the write succeeds, so a false return
  // leaves the caller's vectors as they were.
  mesh_record_desc box;
  mesh_lit_box(min, max, 0, &box);
  memory_sink cpu_sink, gpu_sink;
  byte_writer cw(cpu_sink), gw(gpu_sink);
  if (!mesh_record_write(cw, gw, box)) return false;
  *cpu = cpu_sink.bytes();
  *gpu = gpu_sink.bytes();
  return true;
}

bool write_scene(const std::string& folder) {
  // The ground has a mesh of its own: scaling the box that flat would tilt its normals.
  std::vector<uint8_t> cpu, gpu, ground_cpu, ground_gpu;
  // The first box spans -1 to 1 on each axis, hence 2 m a side. The slab is 80 m by 80 m and 0.2 m
  // thick, with its top face at y = 0.
  if (!box_record({-1, -1, -1}, {1, 1, 1}, &cpu, &gpu) ||
      !box_record({-40, -0.2f, -40}, {40, 0, 40}, &ground_cpu, &ground_gpu))
    return false;
  material_param_block names;
  memory_sink material_sink;
  byte_writer mw(material_sink);
  // The count has to match the rows of TINTS, the demo_material_ names listed in known_name and
  // the 4 in tool_demo_main's closing message.
  for (int i = 0; i < 4; ++i) {
    material_record_desc d;
    d.shader_crc = name_crc("mat_rigid");
    d.name_crc = name_crc(("demo_material_" + std::to_string(i)).c_str());
    // Names and vectors pair up by position: Tint takes the row from TINTS, Specular_Power takes
    // {16, 0.1, 0, 0}. An addition to one list needs its partner at the same index in the other.
    d.vector_names = {name_crc("Tint"), name_crc("Specular_Power")};
    d.vectors = {{TINTS[i][0], TINTS[i][1], TINTS[i][2], TINTS[i][3]}, {16.0f, 0.1f, 0.0f, 0.0f}};
    if (!material_record_write(mw, d, names)) return false;
  }
  const std::vector<uint8_t> materials = material_sink.bytes();
  // The entries hold addresses of the vectors above, which therefore have to stay alive and
  // unchanged until write_files returns. Nothing reaches the folder before all the records are
  // built.
  return write_files({{folder + "/demo_box.cmrec", &cpu},
                      {folder + "/demo_box.gmrec", &gpu},
                      {folder + "/demo_ground.cmrec", &ground_cpu},
                      {folder + "/demo_ground.gmrec", &ground_gpu},
                      {folder + "/demo_materials.matrec", &materials}});
}

// A name for a checksum the demo records store, or null when none of the known names gives it.
const char* known_name(uint32_t crc) {
  // A checksum cannot be turned back into text, so each candidate is hashed and compared. A name
  // that write_scene starts to use has to be added here, or info prints it as a hex number.
  static const char* const names[] = {
      "mat_rigid",       "Tint",           "Specular_Power", "demo_material_0", "demo_material_1",
      "demo_material_2", "demo_material_3"};
  for (const char* n : names)
    if (name_crc(n) == crc) return n;
  return nullptr;
}

void print_crc(const char* label, uint32_t crc) {
  const char* name = known_name(crc);
  if (name)
    printf("%s \"%s\"", label, name);
  else
    printf("%s 0x%08X", label, crc);
}

bool ends_with(const std::string& text, const char* suffix) {
  // The length test comes first because size() - n is unsigned: for a 4-character text and the
  // 6-character ".cmrec" it would wrap to a huge offset. The comparison is case-sensitive.
  const size_t n = strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

int info_mesh(const std::string& path) {
  std::vector<uint8_t> cpu, gpu;
  // Relies on info having checked the ending: the last 6 characters are cut, so demo_box.cmrec
  // becomes demo_box.gmrec in the same folder.
  const std::string gpu_path = path.substr(0, path.size() - strlen(".cmrec")) + ".gmrec";
  if (!read_whole_file(path.c_str(), cpu) || !read_whole_file(gpu_path.c_str(), gpu)) {
    fprintf(stderr, "zvktool demo: %s\n", thread_scratch_text());
    return 1;
  }
  size_t cpu_pos = 0, gpu_pos = 0;
  // Emptying the message first means that any text found after a refusal comes from this read; if
  // the reader left none, the word "refused" stands in.
  msg_clear();
  rl_mesh_data* m = rl_mesh_read_both(cpu.data(), cpu.size(), &cpu_pos, gpu.data(), gpu.size(), &gpu_pos);
  if (!m) {
    fprintf(stderr, "zvktool demo: %s: %s\n", path.c_str(), *thread_scratch_text() ? thread_scratch_text() : "refused");
    return 1;
  }
  printf("%s: mesh record version %u, %u vertices of %u bytes, %u indices, %u lods\n", path.c_str(), m->version,
         m->vertex_count, m->vertex_stride, m->index_count, m->lod_count);
  for (uint32_t i = 0; i < m->lod_count; ++i) {
    const rl_mesh_lod& l = m->lods[i];
    printf("  lod %u: %u sub-meshes, box %g %g %g .. %g %g %g\n", i, l.submesh_count, double(l.box_min.x),
           double(l.box_min.y), double(l.box_min.z), double(l.box_max.x), double(l.box_max.y), double(l.box_max.z));
  }
  rl_mesh_data_free(m);
  return 0;
}

int info_materials(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!read_whole_file(path.c_str(), bytes)) {
    fprintf(stderr, "zvktool demo: %s\n", thread_scratch_text());
    return 1;
  }
  // The pointers in this list are owned by this function: the refusal path frees them together,
  // the printing loop one by one.
  std::vector<rl_material_params*> records;
  size_t pos = 0;
  msg_clear();
  // The whole file is read before the listing starts, so a refused record yields an error and no
  // partial listing. An empty file skips the loop and prints 0 materials.
  while (pos < bytes.size()) {
    rl_material_params* p = rl_material_read(bytes.data(), bytes.size(), &pos, nullptr, 0);
    if (!p) {
      for (rl_material_params* r : records) rl_material_params_free(r);
      fprintf(stderr, "zvktool demo: %s: material %zu: %s\n", path.c_str(), records.size(),
              *thread_scratch_text() ? thread_scratch_text() : "refused");
      return 1;
    }
    // The gap after a record is skipped up to the next multiple of 16, but only over zero bytes: a
    // record that ends at 100 and is followed by zeros puts the next read at 112. A non-zero byte
    // stops the skip early and is taken as the next record's start.
    records.push_back(p);
    while (pos < bytes.size() && pos % 16 != 0 && bytes[pos] == 0) ++pos;
  }
  printf("%s: %zu materials\n", path.c_str(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const rl_material_params* p = records[i];
    printf("  material %zu:", i);
    print_crc(" name", p->name_crc);
    print_crc(", shader", p->shader_crc);
    printf(", %u textures\n", p->texture_count);
    for (uint8_t v = 0; v < p->vector_count; ++v) {
      print_crc("    vector", p->vector_names[v]);
      printf(": %g %g %g %g\n", double(p->vectors[v][0]), double(p->vectors[v][1]), double(p->vectors[v][2]),
             double(p->vectors[v][3]));
    }
    rl_material_params_free(records[i]);
  }
  return 0;
}

int info(const char* arg) {
  std::string path;
  if (!tool_input_path(arg, TOOL_FILE, &path)) return tool_usage_error("demo", thread_scratch_text());
  if (ends_with(path, ".cmrec")) return info_mesh(path);
  if (ends_with(path, ".matrec")) return info_materials(path);
  return tool_usage_error("demo", (path + ": demo info takes a .cmrec or a .matrec file").c_str());
}

}  // namespace

int tool_demo_main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[0], "info") == 0) return info(argv[1]);
  const bool textures = argc == 2 && std::strcmp(argv[0], "textures") == 0;
  // argc is tested before argv[0] is touched, so a call without words gets the help text.
  if (argc != 2 || (!textures && std::strcmp(argv[0], "scene") != 0)) {
    fputs(TOOL_DEMO_HELP, stderr);
    return 2;
  }
  std::string folder;
  if (!tool_output_path(argv[1], &folder, TOOL_FOLDER)) {
    fprintf(stderr, "zvktool demo: %s\n", thread_scratch_text());
    return 2;
  }
  if (textures) {
    std::vector<demo_texture> all = demo_material_textures(), decals = demo_decal_textures(),
                              sprites = demo_effect_textures(), hud = demo_hud_textures();
    all.insert(all.end(), decals.begin(), decals.end());
    all.insert(all.end(), sprites.begin(), sprites.end());
    all.insert(all.end(), hud.begin(), hud.end());
    if (!demo_textures_write(folder, all)) {
      fprintf(stderr, "zvktool demo: %s\n", thread_scratch_text());
      return 1;
    }
    printf("%s: %zu textures\n", folder.c_str(), all.size());
    return 0;
  }
  if (!write_scene(folder)) {
    fprintf(stderr, "zvktool demo: %s\n", thread_scratch_text());
    return 1;
  }
  printf("%s: the demo box, the ground and 4 materials\n", folder.c_str());
  return 0;
}
