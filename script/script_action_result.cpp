/*
 * Keeps one shared result word, which each new write replaces.
 */
#include "script/script_action_result.h"

namespace {
uint32_t g_result = 0xffffffffu;
}

uint32_t script_action_result() { return g_result; }
void script_action_result_set(uint32_t handle) { g_result = handle; }
