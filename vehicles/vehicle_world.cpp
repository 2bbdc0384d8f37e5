#include "vehicles/vehicle_world.h"

#include "effects/effect_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_hooks.h"
#include "world/materials.h"

namespace {

constexpr const char* DEFAULT_MATERIAL = "Steel-Normal";
constexpr const char* GLASS_SHATTER_EFFECT = "veh_shatter_glass_a";

struct start_of_play {
  bool done = false;
  int material = -1;
  int effect_material = -1;
  int glass_effect = -1;
};
start_of_play g_play;

}  // namespace

vehicle_contact_state* vehicle_state_of(object* obj) {
  vehicle* v = vehicle_from_object(obj);
  return v ? &v->contact : nullptr;
}

void vehicles_level_setup() {
  if (!g_play.done) {
    g_play.done = true;
    g_play.material = material_id_from_name(DEFAULT_MATERIAL);
    g_play.effect_material = material_effect_index(static_cast<uint8_t>(g_play.material));
    g_play.glass_effect = effect_find_index(GLASS_SHATTER_EFFECT);
  }
  vehicle_ai_hooks_get().vehicle_lists_reset();
}

int vehicle_default_material() { return g_play.material; }
int vehicle_default_effect_material() { return g_play.effect_material; }
int vehicle_glass_shatter_effect() { return g_play.glass_effect; }
