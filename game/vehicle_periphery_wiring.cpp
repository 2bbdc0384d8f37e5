#include "game/vehicle_periphery_wiring.h"

#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "camera/vehicle_services.h"
#include "effects/decals.h"
#include "physics/vehicle_contact.h"
#include "render/resources/deformable_mesh_instance.h"
#include "render/scene/decal_request.h"
#include "render/scene/decals.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/tire_tracks.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "vehicles/vehicle_contact_sounds.h"
#include "vehicles/vehicle_damage_hooks.h"
#include "vehicles/vehicle_dents.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_light_switching.h"
#include "vehicles/vehicle_sounds.h"
#include "vehicles/vehicle_update.h"
#include "world/world.h"

namespace {

decal_hooks g_previous_decals;

// A decal on a vehicle goes on the part's own instance, else on the vehicle's.
int32_t place_on_other(object* obj, const decal_request* request, int piece) {
  vehicle* v = vehicle_from_object(obj);
  if (!v) return g_previous_decals.place_on_other(obj, request, piece);
  if (!v->model_present) return -1;
  rl_renderable_instance* instance = v->model.mesh_instance;
  if (piece >= 0 && static_cast<uint32_t>(piece) < v->model.part_count && v->model.parts[piece].render_instance)
    instance = v->model.parts[piece].render_instance;
  if (!instance) return -1;
  int32_t group = -1;
  return rl_decal_create(request, &group, instance) ? group : -1;
}

// The tyre tracks and sounds of a vehicle leaving the world.
void tire_tracks_release(vehicle* v) {
  if (automobile* car = automobile_from_object(v)) automobile_physics_clear_effects(car);
}

// A missing table leaves tracks without decals; one that exists and does not parse stops the start.
bool tire_tracks_step() { return tire_track_decals_load(); }

// The tracks of a world that is left go with it: the ring's decals are released while the decals
// still stand, and the next level starts with an empty ring. The cars' tracks in progress end
// first, or the cars' physics teardown after this would put them into the emptied ring.
bool tire_tracks_world_left(int) {
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i)
    if (automobile* car = automobile_from_object(w.objects[i])) automobile_physics_clear_effects(car);
  tire_tracks_reset();
  return true;
}

}  // namespace

bool vehicle_periphery_wiring_install() {
  vehicle_damage_hooks_get().add_dent = vehicle_add_dent;
  automobile_hooks_get().shake_gear_shift = [](automobile* car) { vehicle_shake_gear_shift(car); };
  vehicle_object_hooks& object = vehicle_object_hooks_get();
  object.engine_sounds_start = vehicle_engine_sounds_start;
  object.engine_sounds_stop = vehicle_engine_sounds_stop;
  object.engine_sound_playing = vehicle_engine_sound_playing;
  object.shake_engine_start = vehicle_shake_engine_start;
  object.tire_tracks_release = tire_tracks_release;
  vehicle_update_hooks& update = vehicle_update_hooks_get();
  update.lights_update = vehicle_lights_update;
  update.passby_check = vehicle_passby_check;
  update.tire_tracks_fade = tire_tracks_fade;
  // A second install in one process keeps the first's fallback rather than calling itself.
  if (decal_hooks_get().place_on_other != place_on_other) g_previous_decals = decal_hooks_get();
  decal_hooks hooks = decal_hooks_get();
  hooks.place_on_other = place_on_other;
  decal_hooks_install(hooks);
  static const bool hooks_added = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LEFT, "tyre tracks", tire_tracks_world_left);
  return hooks_added && startup_hook_insert_before(STARTUP_SECOND_INIT, "saved games and profile", "tyre track decals",
                                                   tire_tracks_step);
}
