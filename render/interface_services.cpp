/*
 * Keeps one table of callbacks, handed out by reference to be filled or called; a reset puts the
 * null default back.
 */
#include "render/interface_services.h"

#include "base/hook_table.h"

namespace {

constexpr render_interface_services DEFAULTS{nullptr};
render_interface_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(render_interface_services, g_services, DEFAULTS);

render_interface_services& render_interface_services_get() { return g_services; }
void render_interface_services_reset() { g_services = DEFAULTS; }
