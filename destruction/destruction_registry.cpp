/*
 * Sets up the destruction module once: it adds the tweak records, registers the stress and chunk
 * preload checks, then the queue's hooks and the folder's hook tables. The steps run in that
 * order, and the first one that reports failure ends the work with false.
 */
#include "destruction/destruction_registry.h"

#include <iterator>

#include "base/hook_table.h"
#include "destruction/chunk_registry.h"
#include "destruction/destruction_queue.h"
#include "destruction/destruction_tweaks.h"
#include "destruction/stress.h"

bool destruction_register() {
  static bool registered = false;
  // Later calls return here, so the records and tables are not added a second time.
  if (registered) return true;
  registered = true;
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(building_damage_hooks),
      HOOK_TABLE(building_render_hooks),
      HOOK_TABLE(building_stimuli_hooks),
      HOOK_TABLE(collision_request_hooks),
      HOOK_TABLE(debris_budget_hooks),
      HOOK_TABLE(destroyable_shape_hooks),
      HOOK_TABLE(destruction_manager_hooks),
      HOOK_TABLE(destruction_queue_hooks),
      HOOK_TABLE(dynamic_links_hooks),
      HOOK_TABLE(effect_record_hooks),
      HOOK_TABLE(explosion_request_hooks),
      HOOK_TABLE(fracture_hooks),
      HOOK_TABLE(general_mover_hooks),
      HOOK_TABLE(general_mover_vehicle_queries),
      HOOK_TABLE(machine_mover_hooks),
      HOOK_TABLE(material_effect_hooks),
      HOOK_TABLE(mover_fader_hooks),
      HOOK_TABLE(object_mover_hooks),
      HOOK_TABLE(destruction_handler_hooks),
      HOOK_TABLE(shape_cutter_hooks),
      HOOK_TABLE(stress_hooks),
      HOOK_TABLE(zvk_mover_hooks),
      HOOK_TABLE(destruction_ai_services),
      HOOK_TABLE(destruction_level_object_services),
      HOOK_TABLE(destruction_vehicle_services),
      HOOK_TABLE(destruction_world_state_services),
  };
  // clang-format on
  destruction_tweaks_register();
  if (!stress_controls_check_register() || !chunk_preload_check_register()) return false;
  // The queue's hooks go first; if they are refused, the table list is not handed over at all. The
  // count is taken from the array, so a new table needs only its own line above.
  return destruction_queue_hooks_register() && hook_tables_register(tables, static_cast<int>(std::size(tables)));
}
