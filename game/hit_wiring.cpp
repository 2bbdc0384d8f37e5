/*
 * Connects hit processing to the game's effects, decals, sounds and match state through a table of
 * small adapter functions. It also slots two loading steps into start-up, the decal table ahead of
 * the level objects and the material effects ahead of the materials, and clears the marks and
 * effects of hits when a level ends.
 */
#include "game/hit_wiring.h"

#include "app/gameplay_tables.h"
#include "app/match_state.h"
#include "app/startup.h"
#include "audio/game_sounds.h"
#include "base/message.h"
#include "characters/stimuli.h"
#include "effects/decals.h"
#include "effects/effect_counts.h"
#include "effects/material_effects.h"
#include "effects/object_effect.h"
#include "render/assets/decal_library.h"
#include "weapons/hit_processing.h"
#include "world/level/impact_effects.h"
#include "world/materials.h"
#include "world/object.h"

namespace {

bool match_active() { return multi_match_active(); }
bool match_host() { return multi_is_host(); }

int32_t hit_effect_create(int32_t effect, const vector3& point, const matrix33& orientation, object_handle owner,
                          float strength) {
  // The new effect is counted under the impact origin, and the count's call hands back the handle
  // tested below.
  const object_handle made = effect_counts_created(
      EFFECT_ORIGIN_IMPACT,
      effect_create_by_index(effect, point, orientation, false, OBJECT_HANDLE_NONE, -1, owner, strength, false, 0));
  // Hit processing takes a plain integer, so the empty handle becomes -1.
  return made == OBJECT_HANDLE_NONE ? -1 : static_cast<int32_t>(made);
}

// The hook passes target before shooter, while bullet_decal_place takes the shooter first; the
// trailing float is ignored.
int32_t hit_bullet_decal(const shot_record& hit, object* target, object* shooter, float) {
  return bullet_decal_place(hit, hit.hit_point, hit.hit_normal, hit.info, shooter, target);
}

void hit_sound(int32_t sound, const vector3& point) { game_sounds_play(sound, &point); }

// A missing or damaged table leaves the game without those looks; it goes on.
bool material_effects_step() {
  if (!material_effect_init()) debug_printf("*** Warning: no material effects: %s ***\n", thread_scratch_text());
  if (!blood_decal_table_load()) debug_printf("*** Warning: no blood decals: %s ***\n", thread_scratch_text());
  glass_decals_init();
  return true;
}

// The bullet groups name their holes by decal row, and the materials (read with the level objects)
// look them up: the decal table is read before them. The "decals" step then finds it read.
bool decal_table_step() {
  if (!decal_library_init()) debug_printf("*** Warning: no decals: %s ***\n", thread_scratch_text());
  return true;
}

// Returns true so that the level-end hooks after this one still run.
bool hits_level_end(int) {
  material_effect_remove_all();
  blast_decal_history_clear();
  player_bullet_decals_clear();
  weapon_recovery_clear();
  return true;
}

}  // namespace

// Fills a zeroed local table and then installs it whole.
void hit_wiring_install_hooks() {
  hit_processing_hooks hooks{};
  hooks.multiplayer = match_active;
  hooks.multiplayer_host = match_host;
  hooks.effect_create = hit_effect_create;
  hooks.bullet_decal = hit_bullet_decal;
  hooks.sound_play = hit_sound;
  hooks.stimulus_raise = npc_sound_info_queue_record;
  hit_processing_hooks_install(hooks);
  impact_effect_hooks_get().material_effect = material_bullet_impact_effect;
}

bool hit_wiring_install() {
  hit_wiring_install_hooks();
  // The chain stops at the first refusal, so a refused decal step leaves the other two unadded.
  return startup_hook_insert_before(STARTUP_SECOND_INIT, "level objects", "decal table", decal_table_step) &&
         startup_hook_insert_before(STARTUP_SECOND_INIT, "materials", "material effects", material_effects_step) &&
         gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_END, "hits", hits_level_end);
}
