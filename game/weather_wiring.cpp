/*
 * Ties the weather, glass, glare and x-ray code to the start-up and gameplay hooks, and gives the
 * destruction movers their glass callbacks. A mover's broken piece becomes a pane in glass_create,
 * which hands back the pane's link record; glass_release finds the pane again from that record.
 * Weather and glass have separate start-up steps, but the weather's level end tears down the glass
 * and x-ray state too.
 */
#include "game/weather_wiring.h"

#include "ai/perception/ai_checks.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "base/message.h"
#include "base/say_once.h"
#include "destruction/chunk_file.h"
#include "destruction/destroyable_base.h"
#include "destruction/destroyable_shape.h"
#include "destruction/object_mover.h"
#include "destruction/zvk_mover.h"
#include "effects/ambient_weather.h"
#include "effects/glares.h"
#include "effects/glass.h"
#include "effects/vfx/particle_manager.h"
#include "effects/weather.h"
#include "effects/xray.h"
#include "render/resources/mesh.h"

namespace {

// ---- destruction's glass ----

// The pane of a broken shatter piece: the piece in its group's orientation at its world position,
// its box about that position, the building's material map and the piece's material number.
glass_record* glass_create(zvk_mover* mover, int piece, const vector3& position, const vector3& impulse) {
  // The sign test must come before the unsigned comparison with piece_count; a null result means
  // no pane was made.
  if (!mover || !mover->shape || piece < 0) return nullptr;
  const destroyable_base* base = mover->shape->base;
  if (static_cast<uint32_t>(piece) >= base->piece_count) return nullptr;
  const destroyable_piece& p = base->pieces[piece];
  glass_pane_desc desc;
  // A group index outside the table falls back to a value-initialised matrix, so groups is not
  // read past its end.
  const matrix33 group = p.group < base->group_count ? base->groups[p.group].orientation : matrix33{};
  matrix33_multiply(desc.piece_transform.orientation, group, mover->orientation);
  desc.piece_transform.position = position;
  // Corners become offsets from the piece's position before the group's rotation is taken out,
  // since piece_transform puts both back. A corner at x 3 on a piece at x 5 enters the rotation as
  // -2.
  desc.box_min = vector3_unrotated(p.box_min - p.position, group);
  desc.box_max = vector3_unrotated(p.box_max - p.position, group);
  desc.owner = mover->handle;
  // Without a chunk the description keeps its default material fields; without piece_shapes the
  // piece uses submesh 0.
  if (const chunk_record* chunk = object_mover_chunk(mover)) {
    desc.material_map = chunk->material_map;
    const uint16_t submesh = base->piece_shapes ? base->piece_shapes[piece].submesh : 0;
    if (const rl_submesh* s = rl_mesh_get_submesh(chunk->mesh, 0, submesh))
      desc.material_index = static_cast<int16_t>(s->material);
  }
  glass_pane* pane = glass_pane_create(desc, position, impulse);
  return pane ? &pane->owner_link : nullptr;
}

void glass_release(glass_record* record) { glass_pane_release(glass_pane_from_record(record)); }

// ---- start-up, passes and the level ----

bool weather_step() {
  ambient_weather_init();
  return weather_table_load();
}

bool glass_step() {
  // A failure here ends the step before the x-ray and stealth material set-up.
  if (!glass_init() || !glare_table_load()) return false;
  glare_spare_list_reset();
  // The preloaded materials are optional: without them x-ray draws nothing special.
  if (!effect_materials_preload())
    say_once("effect materials", "effect materials not preloaded: %s", thread_scratch_text());
  xray_init();
  vfx_stealth_material_init();
  return true;
}

bool weather_level_start(int) {
  wind_level_start();
  // Run again for each level, because weather_level_end stops the ambient weather.
  ambient_weather_init();
  return true;
}

bool weather_level_end(int) {
  ambient_weather_stop();
  glass_teardown();
  xray_reset();
  return true;
}

bool glares_game_end(int) {
  glare_spare_list_reset();
  return true;
}

}  // namespace

bool weather_wiring_install_hooks() {
  ambient_weather_hooks_get().collect_objects = ai_collect_objects_in_sphere_objects;
  ambient_weather_hooks_get().particle_load = vfx_parametric_load;
  zvk_mover_hooks& z = zvk_mover_hooks_get();
  z.glass_create = glass_create;
  z.glass_release = glass_release;
  return true;
}

bool weather_wiring_install() {
  // The chain stops at the first hook that cannot be added, leaving the earlier ones in place.
  return weather_wiring_install_hooks() && startup_hook_add(STARTUP_SECOND_INIT, "weather", weather_step) &&
         gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, "weather", weather_level_start) &&
         gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_END, "weather", weather_level_end);
}

bool glass_wiring_install() {
  return startup_hook_add(STARTUP_SECOND_INIT, "glass", glass_step) &&
         gameplay_hook_add(GAMEPLAY_HOOK_GAME_END, "glares", glares_game_end);
}
