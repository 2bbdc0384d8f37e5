/*
 * Builds a small fallback scene from record files, a ground and three boxes, and takes it down
 * again. All its state sits in g_demo: materials are loaded first, then the two meshes, then the
 * instances that join a mesh to a material map. Materials, maps, meshes and instances are stored
 * there as soon as they exist, so a load that stops halfway can be undone by demo_scene_release.
 * demo_scene_request only sets a flag and links a callback; the scene is made when that callback
 * runs.
 */
#include "world/level/demo_scene.h"

#include <array>
#include <cstdio>
#include <vector>

#include "base/message.h"
#include "base/whole_file.h"
#include "render/core/rl_renderer.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/mesh_instance.h"
#include "render/scene/render_callbacks.h"

namespace {

constexpr int MATERIAL_COUNT = 4;

// Where each instance stands: centre, scale of the mesh and material (0 ground, 1 red, 2 blue,
// 3 yellow). The ground is its own mesh at scale 1; the boxes scale the 2 m box evenly.
struct placement {
  vector3 centre;
  float scale;
  int material;
};
// A box's centre height equals its scale, which stands it on y = 0: at scale 2.5 the 2 m box is 5
// m high, so a centre at 2.5 puts its underside at 0.
constexpr placement PLACEMENTS[] = {
    {{0.0f, 0.0f, 10.0f}, 1.0f, 0},
    {{-5.0f, 1.5f, 8.0f}, 1.5f, 1},
    {{1.5f, 2.5f, 14.0f}, 2.5f, 2},
    {{6.0f, 1.0f, 6.0f}, 1.0f, 3},
};
constexpr int PLACEMENT_COUNT = int(sizeof(PLACEMENTS) / sizeof(PLACEMENTS[0]));

struct demo_state {
  bool active = false;
  std::array<std::vector<uint8_t>, 2> cpu, gpu;  // the records are read in place
  std::vector<uint8_t> materials;
  rl_mesh* mesh[2] = {};  // the box, the ground
  rl_material* material[MATERIAL_COUNT] = {};
  uint32_t handles[MATERIAL_COUNT] = {};
  rl_material_map* maps[MATERIAL_COUNT] = {};
  rl_mesh_instance* instances[PLACEMENT_COUNT] = {};
};
demo_state g_demo;

constexpr const char* MATERIALS_FILE = "demo_materials.matrec";

// Puts the file's name before the reason the reader left; false for the caller to pass on.
bool refused(const char* file_name) {
  // The reason is copied out first because msg_set would otherwise format the scratch text from
  // itself.
  char reason[THREAD_MESSAGE_SIZE];
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  msg_set("%s: %s", file_name, reason);
  return false;
}

// The position runs on from one record to the next, so the order in the file decides which
// material index, and so which placements, a record serves.
bool load_materials() {
  size_t pos = 0;
  for (int i = 0; i < MATERIAL_COUNT; ++i) {
    rl_material* material = rl_material_new();
    if (material == nullptr) return false;
    // Stored before the read, so that a refused record still leaves the material where the release
    // finds it.
    g_demo.material[i] = material;
    material->params = rl_material_read(g_demo.materials.data(), g_demo.materials.size(), &pos, nullptr, 0);
    if (material->params == nullptr) return refused(MATERIALS_FILE);
    const int32_t handle = rl_material_library_add(material);
    if (handle < 0) return msg_set("The material library is full."), false;
    g_demo.handles[i] = uint32_t(handle);
    g_demo.maps[i] = rl_material_map_new(&g_demo.handles[i], 1);
    if (g_demo.maps[i] == nullptr) return false;
  }
  return true;
}

bool load_mesh(int which, const char* cpu_name, const char* gpu_name) {
  std::vector<uint8_t>& cpu = g_demo.cpu[which];
  std::vector<uint8_t>& gpu = g_demo.gpu[which];
  if (!read_whole_file(cpu_name, cpu) || !read_whole_file(gpu_name, gpu)) return false;
  size_t cpu_pos = 0, gpu_pos = 0;
  // A GPU file cut short is named by the size its CPU file states; other faults name the CPU file.
  if (!rl_mesh_gpu_part_fits(cpu.data(), cpu.size(), cpu_pos, gpu.size(), gpu_pos, gpu_name)) return false;
  rl_mesh_data* data = rl_mesh_read_both(cpu.data(), cpu.size(), &cpu_pos, gpu.data(), gpu.size(), &gpu_pos);
  if (data == nullptr) return refused(cpu_name);
  g_demo.mesh[which] = rl_mesh_new();
  if (g_demo.mesh[which] == nullptr) {
    // Without a mesh to take the data, it has to be freed here.
    rl_mesh_data_free(data);
    return false;
  }
  rl_mesh_create_buffers(g_demo.mesh[which], data);
  return true;
}

bool place_instances() {
  for (int i = 0; i < PLACEMENT_COUNT; ++i) {
    const placement& p = PLACEMENTS[i];
    rl_mesh_instance* instance = rl_mesh_instance::create();
    if (instance == nullptr) return msg_set("The mesh-instance pool is empty."), false;
    g_demo.instances[i] = instance;
    // Material 0 selects mesh 1, the ground; the other materials go on the box, mesh 0.
    instance->init(g_demo.mesh[p.material == 0 ? 1 : 0], g_demo.maps[p.material], 0);
    matrix43 t;
    t.orientation.right = {p.scale, 0.0f, 0.0f};
    t.orientation.up = {0.0f, p.scale, 0.0f};
    t.orientation.forward = {0.0f, 0.0f, p.scale};
    t.position = p.centre;
    instance->set_transform(t);
    // The bounds depend on the transform, so they are refreshed after it is set.
    rl_mesh_instance_refresh_bounds(instance);
  }
  return true;
}

}  // namespace

bool demo_scene_create() {
  if (g_demo.active) return true;
  if (rl_renderer::instance() == nullptr) return msg_set("demo scene: the renderer is not up"), false;
  bool ok = read_whole_file(MATERIALS_FILE, g_demo.materials) && load_materials() &&
            load_mesh(0, "demo_box.cmrec", "demo_box.gmrec") &&
            load_mesh(1, "demo_ground.cmrec", "demo_ground.gmrec") && place_instances();
  // Set even after a failed load, since demo_scene_release returns at once while this is false.
  g_demo.active = true;
  if (!ok) {
    char reason[256];
    snprintf(reason, sizeof reason, "%s", thread_scratch_text());
    demo_scene_release();
    msg_set("demo scene: %s", reason);
  }
  return ok;
}

void demo_scene_release() {
  if (!g_demo.active) return;
  // Users go before what they use: instances, then material maps and materials, then meshes.
  for (rl_mesh_instance*& instance : g_demo.instances) {
    if (instance != nullptr) instance->release();
    instance = nullptr;
  }
  for (int i = 0; i < MATERIAL_COUNT; ++i) {
    if (g_demo.maps[i] != nullptr) rl_material_map_release(g_demo.maps[i]);
    if (g_demo.material[i] != nullptr) rl_material_release(g_demo.material[i]);
  }
  for (rl_mesh* mesh : g_demo.mesh)
    if (mesh != nullptr) rl_mesh_release(mesh);
  // Resetting the state frees the record bytes, which must come last because materials and meshes
  // read them in place.
  g_demo = demo_state{};
}

namespace {

bool g_requested = false;

// At the hand-off the main thread holds the renderer's context, so the mesh buffers can be made.
void create_when_requested(void*) {
  if (!g_requested || g_demo.active) return;
  // Cleared before the attempt, so a failure is printed once and not repeated at each hand-off.
  g_requested = false;
  if (!demo_scene_create()) debug_printf("%s\n", thread_scratch_text());
}

game_render_callback g_node{create_when_requested, nullptr, nullptr};

}  // namespace

bool demo_scene_request() {
  g_requested = true;
  // The node is added once; later requests only raise the flag.
  return g_node.linked || game_prerender_callback_add(&g_node);
}

bool demo_scene_active() { return g_demo.active; }
int demo_scene_instance_count() { return g_demo.active ? PLACEMENT_COUNT : 0; }
rl_mesh_instance* demo_scene_instance(int index) {
  return g_demo.active && index >= 0 && index < PLACEMENT_COUNT ? g_demo.instances[index] : nullptr;
}
