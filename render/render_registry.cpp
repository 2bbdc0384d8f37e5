/*
 * Registers the render code's hook tables with the hook registry, once per process, after the
 * decal library check.
 */
#include "render/render_registry.h"

#include <iterator>

#include "base/hook_table.h"
#include "render/assets/decal_library.h"
#include "render/scene/hud_render_services.h"

bool render_register() {
  static bool registered = false;
  // Later calls return true without registering again, so only the first call's result tells
  // whether registration succeeded.
  if (registered) return true;
  registered = true;
  hud_render_stand_ins(false);
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(anim_bone_hooks),
      HOOK_TABLE(cloth_owner_hooks),
      HOOK_TABLE(static_mesh_collision_hooks),
      HOOK_TABLE(rig_registry_hooks),
      HOOK_TABLE(tod_world_hooks),
      HOOK_TABLE(rl_reset_hooks),
      HOOK_TABLE(rl_destroyable_hooks),
      HOOK_TABLE(rl_decal_hooks),
      HOOK_TABLE(render_effect_hooks),
      HOOK_TABLE(rl_scene_hooks),
      HOOK_TABLE(rl_scene_renderer_hooks),
      HOOK_TABLE(rl_factory_steps),
  };
  // clang-format on
  if (!decal_library_check_register()) return false;
  // The count comes from the array itself, so a new row needs no second edit.
  return hook_tables_register(tables, static_cast<int>(std::size(tables)));
}
