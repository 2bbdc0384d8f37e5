#include "ai/ai_npc.h"

namespace {
int g_resets = 0;
}

void ai_npc_reset(object*) { ++g_resets; }

int ai_npc_reset_count() { return g_resets; }
