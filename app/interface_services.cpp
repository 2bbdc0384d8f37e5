/*
 * Holds the table of interface calls, which starts with do-nothing defaults, so callers need no
 * null check before an installer fills it.
 */
#include "app/interface_services.h"

#include "base/hook_table.h"

namespace {

void no_op() {}

constexpr app_interface_services DEFAULTS{no_op};
app_interface_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(app_interface_services, g_services, DEFAULTS);

app_interface_services& app_interface_services_get() { return g_services; }
void app_interface_services_reset() { g_services = DEFAULTS; }
