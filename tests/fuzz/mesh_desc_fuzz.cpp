// Mesh descriptions of the data tool (`zvktool mesh create`) with the Wavefront OBJ file, the
// collision block and the rig description they may name ("obj wall.obj", "collision wall.coll",
// "rig demo_human.txt" beside the description): the text read into a mesh, and an accepted mesh
// written as a mesh file pair. An input is the description, the OBJ file, the collision block and
// the rig description joined.
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_target.h"
#include "tools/asset_desc.h"

namespace {

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> parts = fuzz_split(data, size, 4);
  fuzz_put_file("wall.obj", parts[1].data(), parts[1].size());
  fuzz_put_file("wall.coll", parts[2].data(), parts[2].size());
  fuzz_put_file("demo_human.txt", parts[3].data(), parts[3].size());
  const std::string text(parts[0].begin(), parts[0].end());
  mesh_file_desc desc;
  std::string error;
  if (!mesh_desc_build_text(text.c_str(), fuzz_scratch_folder(), &desc, &error)) return;
  std::vector<uint8_t> cpu, gpu;
  mesh_file_write(desc, &cpu, &gpu);
}

void seeds(fuzz_seed_list& out) {
  const fuzz_input obj = fuzz_source_file("content/meshes/wall.obj");
  for (const char* file : {"content/meshes/wall.txt", "content/meshes/crate.txt", "content/meshes/lamp_post.txt",
                           "content/sky/zvk_skybox.txt", "content/sky/skybox_clouds.txt"}) {
    fuzz_input desc = fuzz_source_file(file);
    if (!desc.empty()) out.push_back(fuzz_join({desc, obj, {}}));
  }
  out.push_back(fuzz_join({fuzz_bytes("kind character\nmaterial skin standard\nbox 0 0 0 1 2 1\nbone_map 0 1 2\n"
                                      "record24 0 0 0 0 0 10\nrecord40 0 0 0 0 0 0 0 0 1 2\nuser 1 2 3\n"
                                      "collision wall.coll\n"),
                           {},
                           fuzz_bytes("collision block")}));
  // Skinned: the demo humanoid's mesh with its rig, and bones by number and name over shared
  // vertices.
  const fuzz_input rig = fuzz_source_file("content/characters/demo_human/demo_human.txt");
  const fuzz_input human = fuzz_source_file("content/characters/demo_human/demo_human_mesh.txt");
  if (!human.empty()) out.push_back(fuzz_join({human, {}, {}, rig}));
  out.push_back(fuzz_join({fuzz_bytes("kind character\nrig demo_human.txt\nmaterial skin mat_rigid\nbone_map 0 1 2\n"
                                      "capsule 0 0 0 0 1 0 0.2\nweights 0 0.5 b 0.5\nvertex 0 0 0\n"
                                      "weights 2 0.25 a 0.25 1 0.25 0 0.25\ntriangle 0 1 74\n"),
                           {},
                           {},
                           fuzz_bytes("bone a - 0 0 0\nbone b a 0 1 0\n")}));
  out.push_back(fuzz_join({fuzz_bytes("kind foliage\nmaterial leaf foliage\nvertex 0 0 0\nvertex 1 0 0\n"
                                      "vertex 0 1 0\ntriangle 0 1 2\nlod 0 1 0\nobj wall.obj\n"),
                           fuzz_bytes("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1/1 2/2 3/3 4/4\nf -1 -2 -3\n"),
                           {}}));
}

}  // namespace

ZVK_FUZZ_TARGET(mesh_desc, seeds, run, nullptr);
