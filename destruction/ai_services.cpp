/*
 * Keeps the single table of AI callbacks that the destruction code calls through; it starts with
 * entries that do nothing, the obstacle one answering -1 for none, and a reset puts those back.
 */
#include "destruction/ai_services.h"

#include "base/hook_table.h"

namespace {

void no_mover(zvk_mover*) {}
void ai_nothing(zvk_mover*, bool) {}
int32_t obstacle_none(object_mover*) { return -1; }
void obstacle_release_nothing(int32_t) {}
void enqueue_nothing(int32_t) {}

constexpr destruction_ai_services DEFAULTS{
    no_mover, no_mover, ai_nothing, obstacle_none, obstacle_release_nothing, enqueue_nothing};
destruction_ai_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(destruction_ai_services, g_services, DEFAULTS);

destruction_ai_services& destruction_ai_services_get() { return g_services; }
void destruction_ai_services_reset() { g_services = DEFAULTS; }
