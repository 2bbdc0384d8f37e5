#include "ai/ai_npc.h"

namespace {

constexpr uint8_t AWARENESS_REEVALUATE = 0x2;
constexpr uint8_t AWARENESS_REEVALUATE_BOTH = 0x6;

int g_resets = 0;
npc_ai_info g_infos[NPC_AI_INFOS_MAX];
ai_npc_counts g_counts;

}  // namespace

void ai_npc_reset(object*) { ++g_resets; }

int ai_npc_reset_count() { return g_resets; }

npc_ai_info* npc_ai_info_alloc() {
  for (npc_ai_info& info : g_infos) {
    if (!info.in_use) {
      info = npc_ai_info{};
      info.in_use = true;
      return &info;
    }
  }
  return nullptr;
}

void npc_ai_info_free(npc_ai_info* info) {
  if (!info || info < g_infos || info >= g_infos + NPC_AI_INFOS_MAX) return;
  *info = npc_ai_info{};
}

int npc_ai_infos_used() {
  int used = 0;
  for (const npc_ai_info& info : g_infos) used += info.in_use ? 1 : 0;
  return used;
}

void ai_npc_init(npc_ai_info* info, object* owner) {
  if (!info) return;
  *info = npc_ai_info{};
  info->in_use = true;
  info->owner = owner;
}

void ai_pre_pass() { ++g_counts.pre_passes; }
void ai_npc_check_replan(npc_ai_info*) { ++g_counts.replan_checks; }
void ai_npc_think(npc_ai_info*) { ++g_counts.thinks; }
void ai_npc_stand_down(npc_ai_info*) { ++g_counts.stand_downs; }
bool ai_npc_leave_squad(npc_ai_info* info) {
  if (!info || info->squad == OBJECT_HANDLE_NONE) return false;
  info->squad = OBJECT_HANDLE_NONE;
  return true;
}
int ai_npc_combat_alert(const npc_ai_info* info) { return info ? info->combat_alert : 0; }

void ai_npc_mark_reevaluate(npc_ai_info* info) {
  if (info && !(info->awareness_flags & AWARENESS_REEVALUATE)) info->awareness_flags |= AWARENESS_REEVALUATE_BOTH;
}

const ai_npc_counts& ai_npc_counts_get() { return g_counts; }
void ai_npc_counts_clear() { g_counts = ai_npc_counts{}; }
