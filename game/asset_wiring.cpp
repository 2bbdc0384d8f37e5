#include "game/asset_wiring.h"

#include <cstdio>

#include "app/entry.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/stream2.h"
#include "base/bitmap.h"
#include "base/cfile.h"
#include "base/message.h"
#include "characters/anim/anim_file.h"
#include "characters/anim/anim_keys.h"
#include "characters/anim_rig_registry.h"
#include "render/assets/decal_library.h"
#include "render/assets/material_library.h"
#include "render/assets/mesh_libraries.h"
#include "render/assets/morph_library.h"
#include "render/assets/rig_library.h"

namespace {

// The demo's static meshes: one container of a shared category of its own.
constexpr int DEMO_CATEGORY = 40;
constexpr const char* DEMO_CONTAINER = "demo_meshes";
constexpr const char* DEMO_MESHES[] = {"crate", "lamp_post", "wall"};
// The demo humanoid's rig and clips as one package.
constexpr const char* DEMO_ANIMATION_PACKAGE = "demo_human.qpf_pc";
stream2_container* g_demo = nullptr;

// Texture containers that packages deliver (a character's textures): their bitmaps join the
// package name table while the container is loaded.
constexpr int TEXTURE_STREAM_TYPE = 1;

bool texture_container_load(const char* name, stream2_container*, void* cpu, uint32_t cpu_size, void* gpu,
                            uint32_t gpu_size) {
  return name && peg_register(name, static_cast<const uint8_t*>(cpu), cpu_size, static_cast<const uint8_t*>(gpu),
                              gpu_size, nullptr, true);
}

void texture_container_unload(const char* name, stream2_container*) {
  if (name) peg_release(name);
}

bool texture_stream_type_register() {
  const stream2_ext_pair pairs[] = {{".cpeg_pc", ".gpeg_pc"}};
  return stream_type_register(TEXTURE_STREAM_TYPE, "Textures", 16, 16, texture_container_load, texture_container_unload,
                              pairs, 1);
}

bool stream_types_step() {
  return mesh_stream_types_register() && morph_stream_type_register() && anim_file_stream_register() &&
         anim_file_loader_register() && texture_stream_type_register();
}

bool rigs_step() {
  rig_library_preload();
  return true;
}

// The demo's animation package, once the animation library has made its tables (they hold the
// key-scale table); a run without the package goes on.
bool animation_packages_step() {
  cf_find_record found;
  if (!anim_keys_scale_table_built() || !cf_find_file(&found, DEMO_ANIMATION_PACKAGE, CF_SEARCH_ALL)) return true;
  if (!anim_package_load(DEMO_ANIMATION_PACKAGE))
    debug_printf("*** Warning: demo animations not loaded: %s ***\n", thread_scratch_text());
  return true;
}

// A missing or damaged decal table leaves the game without decals.
bool decals_step() {
  if (!decal_library_init()) debug_printf("*** Warning: no decals: %s ***\n", thread_scratch_text());
  return true;
}

// Streams the demo container and reports the meshes it holds (with "-verbose"); a run without
// it goes on.
bool demo_meshes_step() {
  if (!stream_category_register(DEMO_CATEGORY, "Demo Meshes", STREAM2_CATEGORY_SHARED, nullptr, nullptr)) return false;
  g_demo = stream2_container_add(DEMO_CONTAINER, DEMO_CATEGORY, nullptr);
  if (!g_demo || !stream2_container_wait(g_demo)) {
    debug_printf("*** Warning: demo meshes not loaded: %s ***\n",
                 g_demo ? stream2_container_error(g_demo) : thread_scratch_text());
    return true;
  }
  int found = 0;
  for (const char* name : DEMO_MESHES) found += static_mesh_find(name, g_demo) != nullptr;
  if (app_verbose()) printf("zvk: demo meshes: %d of %zu static meshes loaded\n", found, std::size(DEMO_MESHES));
  return true;
}

void release_assets() {
  if (g_demo) {
    stream2_container_release(g_demo);
    stream2_container_unload_now(g_demo);
    g_demo = nullptr;
  }
  anim_file_release_all();
  decal_library_clear();
  mesh_morph_slots_init();
  mesh_libraries_clear();
  material_library_clear();
  rig_library_clear();
  anim_rigs_clear();
}

}  // namespace

bool asset_wiring_register() {
  return startup_hook_insert_before(STARTUP_FIRST_INIT, "user interface", "render asset types", stream_types_step) &&
         startup_hook_replace(STARTUP_SECOND_INIT, "rigs", rigs_step) &&
         startup_hook_insert_before(STARTUP_SECOND_INIT, "decals", "animation packages", animation_packages_step) &&
         startup_hook_replace(STARTUP_SECOND_INIT, "decals", decals_step) &&
         startup_hook_insert_before(STARTUP_SECOND_INIT, "effects", "demo meshes", demo_meshes_step) &&
         shutdown_hook_insert_before("render world", "render assets", release_assets);
}
