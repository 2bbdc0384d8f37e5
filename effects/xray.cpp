/*
 * Loads the effect material containers, resolves two materials for each x-ray mode and publishes
 * the active mode's values to the renderer. Preloading comes before initialisation, which looks in
 * the preloaded container first. Changing a mode's active flag reaches the renderer's values only
 * at the next selection, whereas the slot query reads the flags directly.
 */
#include "effects/xray.h"

#include "app/stream2.h"
#include "app/stream2_package.h"
#include "base/message.h"
#include "render/assets/material_library.h"
#include "render/resources/material.h"
#include "render/scene/view_materials.h"

namespace {

constexpr const char* PRELOAD_SET = "material_preload";
constexpr const char* XRAY_CONTAINER = "xray_effect";
constexpr int PRELOAD_CATEGORY = 30;

struct preload_entry {
  const char* container;
  const char* file;
};
// The order matters: g_preloaded uses the same indices, and initialisation expects the x-ray
// container at index 0.
constexpr preload_entry PRELOADS[] = {{"xray_effect", "xray_effect.mat_pc"},
                                      {"distortion_effect", "vfx_stealth_dist_matfx.mat_pc"}};

struct mode_materials {
  const char* a;
  const char* b;
  float strength;
  uint8_t show_friendly;
};
constexpr mode_materials MODES[XRAY_MODES] = {{"xray_vision", "xray_vision", 1.5f, 0},
                                              {"xray_mpfriendly", "xray_enemy", 0.3f, 1}};

xray_mode g_modes[XRAY_MODES];
stream2_container* g_preloaded[2] = {nullptr, nullptr};

// Searches from the last mode down, so mode 1 wins when both are active.
const xray_mode* active_mode() {
  for (int m = XRAY_MODES - 1; m >= 0; --m)
    if (g_modes[m].active) return &g_modes[m];
  return nullptr;
}

// The material of that name in the map: its id and a view-material slot for it.
void material_enter(const rl_material_map* map, const asset_material_set& set, const char* name, uint32_t* id,
                    uint8_t* slot) {
  if (!map) return;
  const int number = rl_material_map_find(name, map);
  // A name that is not in the map, or an index beyond the set's handles, leaves the id and slot at
  // the values the mode was reset to.
  if (number < 0 || static_cast<uint32_t>(number) >= set.count) return;
  *id = set.handles[number];
  *slot = rl_view_material_add(*id);
}

}  // namespace

bool effect_materials_preload() {
  if (!package_set_open(0, nullptr, PRELOAD_SET, nullptr)) return false;
  bool ok = true;
  for (int i = 0; i < 2; ++i) {
    // A container that is already held is skipped, so a repeated call retries only the ones that
    // are still null.
    if (g_preloaded[i]) continue;
    stream2_container* c = nullptr;
    if (package_set_load_container(PRELOADS[i].container, PRELOAD_CATEGORY) &&
        package_set_load_list(PRELOADS[i].file, MATERIAL_STREAM_TYPE, false))
      c = package_set_container_end(true, false);
    if (c && stream2_container_wait(c)) stream2_container_release(c);  // the wait's own reference
    g_preloaded[i] = c;
    // One failure makes the result false but does not stop the other container from loading.
    ok = ok && c;
  }
  package_set_close();
  return ok;
}

// Resets each mode completely, its active flag included. Strength and the friendly flag are set
// even when no material file is found; only the materials then keep their defaults.
void xray_init() {
  const material_file* file = material_library_find(XRAY_CONTAINER, g_preloaded[0]);
  if (!file) file = material_library_find(XRAY_CONTAINER, nullptr);
  for (int m = 0; m < XRAY_MODES; ++m) {
    xray_mode& mode = g_modes[m];
    mode = xray_mode{};
    mode.strength = MODES[m].strength;
    mode.show_friendly = MODES[m].show_friendly;
    if (!file) continue;
    material_enter(file->set.map, file->set, MODES[m].a, &mode.material_a, &mode.slot_a);
    material_enter(file->set.map, file->set, MODES[m].b, &mode.material_b, &mode.slot_b);
  }
}

void xray_select() {
  rl_xray_values& out = rl_xray_values_get();
  const xray_mode* mode = active_mode();
  if (!mode) {
    out = rl_xray_values{};
    return;
  }
  // The mode points into g_modes, so the pointer difference is its index.
  out.mode = static_cast<int32_t>(mode - g_modes);
  out.enabled = 1;
  out.strength = mode->strength;
  out.show_friendly = mode->show_friendly;
}

// Selecting again after clearing the flags puts the renderer's values back to their defaults at
// once.
void xray_reset() {
  for (xray_mode& m : g_modes) m.active = 0;
  xray_select();
}

// Any `which` other than 0 means the second material.
uint8_t xray_slot(int which) {
  const xray_mode* mode = active_mode();
  if (!mode) return XRAY_SLOT_NONE;
  return which == 0 ? mode->slot_a : mode->slot_b;
}

xray_mode* xray_mode_get(int mode) { return mode >= 0 && mode < XRAY_MODES ? &g_modes[mode] : nullptr; }
