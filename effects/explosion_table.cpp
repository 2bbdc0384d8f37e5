#include "effects/explosion_table.h"

#include <strings.h>

namespace {

const explosion_info* g_infos = nullptr;
int g_count = 0;

}  // namespace

const explosion_info* explosion_info_from_name(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < g_count; ++i) {
    if (g_infos[i].name && strcasecmp(g_infos[i].name, name) == 0) return &g_infos[i];
  }
  return nullptr;
}

const explosion_info* explosion_info_from_id(uint8_t id) {
  if (id == 255) return nullptr;
  for (int i = 0; i < g_count; ++i) {
    if (g_infos[i].id == id) return &g_infos[i];
  }
  return nullptr;
}

int explosion_definition_index(const explosion_info* info) {
  if (!info || !g_infos || info < g_infos || info >= g_infos + g_count) return -1;
  return static_cast<int>(info - g_infos);
}

const explosion_info* explosion_info_at(int index) {
  return g_infos && index >= 0 && index < g_count ? &g_infos[index] : nullptr;
}

void explosion_table_stand_in(const explosion_info* infos, int count) {
  g_infos = count > 0 ? infos : nullptr;
  g_count = infos && count > 0 ? count : 0;
}
