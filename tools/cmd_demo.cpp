// zvktool demo: writes the demo scene's records: a lit box mesh (every box scales it), the ground slab and
// the materials that tint it, each as the bare record the game's readers take.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/message.h"
#include "tools/demo_textures.h"
#include "tools/mesh_writer.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

const char TOOL_DEMO_HELP[] =
    "usage: zvktool demo scene FOLDER\n"
    "       zvktool demo textures FOLDER\n"
    "  scene  writes the demo scene's records into FOLDER: demo_box.cmrec and demo_box.gmrec (the\n"
    "         CPU and GPU parts of a 2 m lit box mesh record), demo_ground.cmrec and .gmrec (an\n"
    "         80 m square slab), demo_materials.matrec (the tinted rigid materials, one record\n"
    "         each, in the order the demo scene uses them)\n"
    "  textures  writes the demo's textures into FOLDER as PNG images: the terrain's and buildings'\n"
    "         materials (demo_grass_d, demo_ridge_d, concrete_d, wood_d, glass_d, metal_d; 64 x 64,\n"
    "         tileable) and the decals' marks (bullet_hole_d, impact_mark_d, blast_scorch_d; 32 x 32)\n";

namespace {

// Ground, red, blue, yellow.
constexpr float TINTS[4][4] = {
    {0.45f, 0.55f, 0.35f, 1.0f}, {0.85f, 0.2f, 0.15f, 1.0f}, {0.2f, 0.35f, 0.85f, 1.0f}, {0.9f, 0.8f, 0.2f, 1.0f}};

// A lit box's record pair.
bool box_record(const vector3& min, const vector3& max, std::vector<uint8_t>* cpu, std::vector<uint8_t>* gpu) {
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
  if (!box_record({-1, -1, -1}, {1, 1, 1}, &cpu, &gpu) ||
      !box_record({-40, -0.2f, -40}, {40, 0, 40}, &ground_cpu, &ground_gpu))
    return false;
  material_param_block names;
  memory_sink material_sink;
  byte_writer mw(material_sink);
  for (int i = 0; i < 4; ++i) {
    material_record_desc d;
    d.shader_crc = name_crc("mat_rigid");
    d.name_crc = name_crc(("demo_material_" + std::to_string(i)).c_str());
    d.vector_names = {name_crc("Tint"), name_crc("Specular_Power")};
    d.vectors = {{TINTS[i][0], TINTS[i][1], TINTS[i][2], TINTS[i][3]}, {16.0f, 0.1f, 0.0f, 0.0f}};
    if (!material_record_write(mw, d, names)) return false;
  }
  const std::vector<uint8_t> materials = material_sink.bytes();
  return write_files({{folder + "/demo_box.cmrec", &cpu},
                      {folder + "/demo_box.gmrec", &gpu},
                      {folder + "/demo_ground.cmrec", &ground_cpu},
                      {folder + "/demo_ground.gmrec", &ground_gpu},
                      {folder + "/demo_materials.matrec", &materials}});
}

}  // namespace

int tool_demo_main(int argc, char** argv) {
  const bool textures = argc == 2 && std::strcmp(argv[0], "textures") == 0;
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
    std::vector<demo_texture> all = demo_material_textures(), decals = demo_decal_textures();
    all.insert(all.end(), decals.begin(), decals.end());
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
