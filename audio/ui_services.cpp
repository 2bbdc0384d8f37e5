#include "audio/ui_services.h"

#include "base/hook_table.h"

namespace {

const object_handle* no_brackets(int* count) {
  *count = 0;
  return nullptr;
}
void no_removal(object_handle) {}
// MINIMAL: the HUD subsystem: the HUD and popup screens' reticles; the aim target's reticle shows
// no kind, so its brackets stay yellow.
int32_t no_reticle_kind() { return RETICLE_KIND_NONE; }
int32_t no_bitmap() { return -1; }
void no_quad(int32_t, float, float, float, float, float, const uint8_t*) {}

constexpr audio_ui_services DEFAULTS{
    .bracket_list = no_brackets,
    .bracket_list_remove = no_removal,
    .aim_reticle_kind = no_reticle_kind,
    .bracket_bitmap = no_bitmap,
    .ui_quad_draw_bitmap = no_quad,
};
audio_ui_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(audio_ui_services, g_services, DEFAULTS);

audio_ui_services& audio_ui_services_get() { return g_services; }
void audio_ui_services_reset() { g_services = DEFAULTS; }
