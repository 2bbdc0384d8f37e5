#include "game/destruction_wiring.h"

#include "app/gameplay.h"
#include "app/level_flow.h"
#include "app/startup.h"
#include "destruction/building_render_model.h"
#include "destruction/debris_budget.h"
#include "destruction/destruction_console.h"
#include "destruction/destruction_queue.h"
#include "destruction/material_effect_requests.h"
#include "destruction/mover_fader.h"
#include "destruction/request_handlers.h"
#include "destruction/shape_cutter.h"

namespace {

// The handlers' effects records go to the building's render model.
void blast_record(zvk_mover* building, const building_blast& blast) {
  const uint8_t explosion_id = blast.info >= 0 && blast.info < 255 ? static_cast<uint8_t>(blast.info) : 255;
  building_blast_add(building, blast.position, blast.radius, blast.inner_radius, false, explosion_id);
}
void shake_record(zvk_mover* building, const vector3& position, float radius) {
  building_shake_add(building, position, radius);
}
void crumble_seed(zvk_mover* building, uint32_t piece) {
  building_crumble_seed_add(building, static_cast<uint16_t>(piece));
}
bool effect_play(uint8_t material, int kind, int size_class, const vector3& position) {
  return material_effect_play(material, kind, size_class, position, false, 0, nullptr);
}

// After the physics step: material effects and the render work the step's breakage asked for.
void effects_after_step(float frame_time) {
  material_effect_frame();
  mover_fader_update(frame_time);
  pending_render_pass();
}
// Once a frame: the shape cutters.
void cutters_pass(float) { shape_cutter_frame(); }

// Level unload: every effects record and fader released.
void effects_clear() {
  material_effect_clear();
  mover_fader_clear_all();
  building_render_model_clear();
  shape_cutter_reset();
}

bool destruction_step() {
  destruction_handlers_install(&destruction_queue_hooks_get());
  building_render_model_install();
  destruction_handler_hooks& h = destruction_handler_hooks_get();
  h.blast_record = blast_record;
  h.shake_record = shake_record;
  h.crumble_seed = crumble_seed;
  h.material_effect_play = effect_play;
  level_world flow = level_world_get();
  flow.material_effect_clear = effects_clear;
  level_world_install(flow);
  return destruction_debris_pass_register() &&
         world_pass_add(WORLD_PASS_DESTRUCTION_AFTER_STEP, "destruction effects", effects_after_step) &&
         world_pass_add(WORLD_PASS_DESTRUCTION_AGAIN, "shape cutters", cutters_pass) && destruction_console_register();
}

}  // namespace

bool destruction_wiring_register() { return startup_hook_add(STARTUP_SECOND_INIT, "destruction", destruction_step); }
