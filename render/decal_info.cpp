/*
 * Finds a decal's index by name, ignoring case, in the borrowed list that decal_info_stand_in last
 * set.
 */
#include "render/decal_info.h"

#include "base/text.h"

namespace {

const char* const* g_names = nullptr;
int g_count = 0;

}  // namespace

int decal_info_index_by_name(const char* name) { return str_list_find_nocase(g_names, g_count, name); }

void decal_info_stand_in(const char* const* names, int count) {
  g_names = names;
  g_count = names && count > 0 ? count : 0;
}
