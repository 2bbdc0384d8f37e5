/*
 * Translates the effect calls of the renderer, the world, impacts, destruction and general movers
 * into calls on the effect system, and fills those systems' hook tables with the translations.
 * Callers keep a handle or an object, and the adapters look the effect up again at each use. The
 * groups differ in what stands for no effect: -1 for impacts and destruction's records, 0 for
 * debris trails, the plain none handle for general movers. Start-up loads the effect tables, level
 * end destroys the running effects, and shut-down resets the tables.
 */
#include "game/effects_wiring.h"

#include "app/gameplay_tables.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/stream2_package.h"
#include "audio/game_sounds.h"
#include "base/message.h"
#include "characters/human.h"
#include "characters/human_damage.h"
#include "destruction/effect_record_hooks.h"
#include "destruction/fracture.h"
#include "destruction/general_mover.h"
#include "effects/decals.h"
#include "effects/effect_counts.h"
#include "effects/effect_params.h"
#include "effects/effect_sound_hooks.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "effects/sight_blockers.h"
#include "effects/tracers.h"
#include "effects/vfx/particle_manager.h"
#include "effects/vfx/render_preparation.h"
#include "render/scene/effect_hooks.h"
#include "render/scene/render_callbacks.h"
#include "world/effect_hooks.h"
#include "world/level/impact_effects.h"
#include "world/world.h"
#include "world/world_hooks.h"

namespace {

// ---- the renderer's and the world's effect calls ----

uint32_t create_at(int row, const vector3& position, const matrix33& orientation) {
  return effect_create_by_index(row, position, orientation, false, OBJECT_HANDLE_NONE, -1, OBJECT_HANDLE_NONE, 1.0f,
                                false, 0);
}

void orbital_set(uint32_t effect, int orbital) { object_effect_set_orbital(object_from_handle(effect), orbital); }

void stop_object(object* effect, int level) { object_effect_stop(object_effect_from_object(effect), level); }

uint32_t create_on_object(int row, uint32_t owner, int tag, bool looping) {
  return effect_create_on_object_by_index(owner, row, tag, looping, OBJECT_HANDLE_NONE, 1.0f);
}

void stop_handle(uint32_t effect, int level) { object_effect_stop(object_effect_from_handle(effect), level); }

// An object that is not an effect answers -1, here and in the state query below.
int32_t host_tag(object* effect) {
  const object_effect* e = object_effect_from_object(effect);
  return e ? e->host_tag : -1;
}

int effect_state(object* effect) {
  const object_effect* e = object_effect_from_object(effect);
  return e ? e->state : -1;
}

// ---- the level's impact effects ----

int32_t impact_at(int32_t row, const vector3& point, const matrix33& orientation, object_handle owner, float strength) {
  // The owner goes in the argument after the tag, while the attachment before it stays empty with
  // tag -1: the effect stands at the point in the world and is not fixed to its owner.
  const object_handle made = effect_counts_created(
      EFFECT_ORIGIN_IMPACT,
      effect_create_by_index(row, point, orientation, false, OBJECT_HANDLE_NONE, -1, owner, strength, false, 0));
  // The hook answers a signed number, so no effect becomes -1 and a real handle keeps its bits
  // through the cast.
  return made == OBJECT_HANDLE_NONE ? -1 : static_cast<int32_t>(made);
}

int32_t impact_on_mover(int32_t row, object_handle mover, int tag, const vector3& point, const matrix33& orientation) {
  // Here the mover and tag fill the attachment arguments, and the strength is fixed at 1.0 because
  // this hook has no parameter for it.
  const object_handle made = effect_counts_created(
      EFFECT_ORIGIN_IMPACT,
      effect_create_by_index(row, point, orientation, false, mover, tag, OBJECT_HANDLE_NONE, 1.0f, false, 0));
  return made == OBJECT_HANDLE_NONE ? -1 : static_cast<int32_t>(made);
}

// ---- destruction's effects by handle ----

int32_t record_create(int row, const vector3& position, const matrix33& orientation, object_handle owner,
                      float strength, bool looping) {
  // The owner is passed as the attachment here, unlike in impact_at, and the effect is counted
  // under debris.
  const object_handle made = effect_counts_created(
      EFFECT_ORIGIN_DEBRIS,
      effect_create_by_index(row, position, orientation, looping, owner, -1, OBJECT_HANDLE_NONE, strength, false, 1));
  return made == OBJECT_HANDLE_NONE ? -1 : static_cast<int32_t>(made);
}

object_effect* record_effect(int32_t handle) {
  // Undoes the cast made in record_create; -1 is caught first so that it is not looked up as a
  // handle.
  return handle == -1 ? nullptr : object_effect_from_handle(static_cast<object_handle>(handle));
}

bool record_position(int32_t handle, vector3* out) {
  const object_effect* e = record_effect(handle);
  // When the effect is gone the output is left unwritten, so a caller must test the result before
  // using the position.
  if (e) *out = e->position;
  return e != nullptr;
}

void record_stop(int32_t handle, int level) { object_effect_stop(record_effect(handle), level); }

void record_set_param(int32_t handle, int index, float value) {
  object_effect_set_param(record_effect(handle), index, value);
}

void record_set_tint(int32_t handle, const float rgba[4]) { object_effect_set_tint(record_effect(handle), rgba); }

void record_set_transform(int32_t handle, const vector3& position, const matrix33& orientation) {
  // The test is needed because this is a member call; the setters above pass the looked-up pointer
  // to free functions instead.
  if (object_effect* e = record_effect(handle)) e->set_transform(position, orientation, false);
}

float record_radius(int32_t handle) {
  const object_effect* e = record_effect(handle);
  const vfx_info* v = e ? vfx_info_from_index(e->visual) : nullptr;
  // Three cases: a handle with no effect gives 0, an effect whose visual has no row gives 1, and
  // otherwise the row's radius is used. A visual of radius 4 gives 4, for example, whatever
  // strength the effect was created with.
  return e ? (v ? v->radius : 1.0f) : 0.0f;
}

// ---- destruction's debris trails: looping effects on the piece (0: none) ----

uint32_t trail_start(int32_t row, object* at) {
  // Tested first because the piece's handle is read below.
  if (!at) return 0;
  const object_handle made = effect_counts_created(
      EFFECT_ORIGIN_DEBRIS, effect_create_on_object_by_index(at->handle, row, -1, true, OBJECT_HANDLE_NONE, 1.0f));
  // Trails use 0 for none where the records use -1, so a failed creation must be mapped to 0: the
  // two functions below test the handle for zero before they look it up.
  return made == OBJECT_HANDLE_NONE ? 0 : made;
}

void trail_parameter(uint32_t effect, int index, float value) {
  if (effect) object_effect_set_param(object_effect_from_handle(effect), index, value);
}

void trail_stop(uint32_t effect) {
  if (effect) object_effect_stop(object_effect_from_handle(effect), 1);
}

// ---- general movers' effects: at a transform, attached to the owner when there is one ----

object_handle general_effect_play(int32_t row, const vector3& position, const matrix33& orientation,
                                  object_handle owner, bool looping) {
  // The handle is returned as it is, with no mapping to -1 or 0, so callers compare it with
  // OBJECT_HANDLE_NONE.
  return effect_counts_created(EFFECT_ORIGIN_DEBRIS, effect_create_by_index(row, position, orientation, looping, owner,
                                                                            -1, OBJECT_HANDLE_NONE, 1.0f, false, 0));
}

void general_effect_stop(object_handle effect) { stop_handle(effect, 1); }

// ---- the audio subsystem's sounds ----

int alr_play(int sound, const vector3& position, float volume) {
  return game_sounds_alr_play(sound, &position, volume);
}

void install_sounds() {
  // Starts from an empty table, so a hook not assigned below stays null when the table is
  // installed.
  effect_sound_hooks s{};
  s.foley_id = game_sounds_foley_find;
  s.alr_id = game_sounds_alr_find;
  s.foley_looping = game_sounds_looping;
  s.play_at_object = game_sounds_play_at_object;
  s.alr_play = alr_play;
  s.set_position = game_sounds_set_position;
  s.stop = game_sounds_stop;
  // Releasing an alr sound is the same call as stopping one.
  s.alr_release = game_sounds_stop;
  s.is_playing = game_sounds_playing;
  effect_sound_hooks_install(s);
}

// ---- start-up, passes and the game end ----

// The effect tables request their templates' containers from the "vfx_containers" set while it is
// open; a set that cannot be opened leaves the rows without templates (the effects draw nothing).
bool effects_load_tables() {
  // A failure here only prints a warning; the function's result comes from effects_init alone.
  const bool set_open = package_set_open(0, nullptr, "vfx_containers", nullptr);
  if (!set_open) debug_printf("*** Warning: effects: %s ***\n", thread_scratch_text());
  const bool ok = effects_init();
  // Closed only if this function opened it, and only after effects_init has made its requests.
  if (set_open) package_set_close();
  return ok;
}

bool effects_step() {
  // The order matters: the stream type and the engine hooks are set up before the tables load, and
  // a failure in either skips the load.
  return effect_template_stream_type_register() && effect_engine_hooks_init() && effects_load_tables();
}

// At the hand-off the particle renderer receives this frame's draw records.
game_render_callback g_particles_handoff = {[](void*) { vfx_render_handoff(); }};

// Clears what belongs to the level and leaves the effect tables loaded, in contrast to
// effects_shutdown, which resets them.
bool effects_level_end(int) {
  tracers_reset();
  sight_blockers_clear();
  object_effect_destroy_all();
  return true;
}

// Registered to run before the "render world" shut-down step, so the tables are reset while the
// render world still exists.
void effects_shutdown() {
  sight_blockers_clear();
  effect_tables_reset();
}

// ---- the decals' question to the characters ----

// The characters that take no decals: the protected ones (story characters outside a mission).
bool decal_protected_character(object* obj) { return human_is_protected_character(human_of(obj)); }

}  // namespace

bool effects_wiring_install_hooks() {
  // Comes first so that a refused class registration returns before any hook has been changed.
  if (!object_effect_class_register()) return false;
  install_sounds();
  render_effect_hooks& r = render_effect_hooks_get();
  r.effect_find_index = effect_find_index;
  r.effect_create = create_at;
  r.effect_set_orbital = orbital_set;
  r.sun_offset = object_effect_sun_offset;
  world_effect_hooks& w = world_effect_hooks_get();
  w.object_effect_stop = stop_object;
  w.effect_create_on_object = create_on_object;
  w.effect_stop_handle = stop_handle;
  w.effect_host_tag = host_tag;
  world_hooks_get().object_effect_state = effect_state;
  impact_effect_hooks& i = impact_effect_hooks_get();
  i.create_at = impact_at;
  i.create_on_mover = impact_on_mover;
  // Filled in place, entry by entry: destruction_wiring.cpp sets other entries of this table and
  // of the fracture and general mover tables below, and replacing a whole table would drop them.
  effect_record_hooks& d = effect_record_hooks_get();
  d.create = record_create;
  d.position = record_position;
  d.stop = record_stop;
  d.set_param = record_set_param;
  d.set_tint = record_set_tint;
  d.set_transform = record_set_transform;
  d.template_radius = effect_template_radius;
  d.category = effect_category;
  d.radius = record_radius;
  fracture_hooks& f = fracture_hooks_get();
  f.trail_start = trail_start;
  f.trail_parameter = trail_parameter;
  f.trail_stop = trail_stop;
  general_mover_hooks& g = general_mover_hooks_get();
  g.effect_play = general_effect_play;
  g.effect_stop = general_effect_stop;
  decal_hooks_get().is_protected_character = decal_protected_character;
  return true;
}

// The chain stops at the first refusal, and what was registered before it stays registered. The
// particle hand-off is added only while it is not linked, so a second install does not put the
// same callback in the list twice.
bool effects_wiring_install() {
  // The effect tables load before the level objects and the materials, whose tables name effect
  // rows; the "effects" step keeps its place and finds them loaded (effects_init reads them once).
  return effects_wiring_install_hooks() &&
         startup_hook_insert_before(STARTUP_SECOND_INIT, "level objects", "effect tables", effects_step) &&
         startup_hook_replace(STARTUP_SECOND_INIT, "effects", effects_load_tables) &&
         (g_particles_handoff.linked || game_prerender_callback_add(&g_particles_handoff)) &&
         gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_END, "effects", effects_level_end) &&
         gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_LOAD, "effect tables", effect_tables_package_load) &&
         gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "effect tables", effect_tables_package_unload) &&
         shutdown_hook_insert_before("render world", "effects", effects_shutdown);
}
