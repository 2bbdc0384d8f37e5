#include "characters/anim/anim_lib.h"

#include <strings.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> g_names;
std::vector<std::string> g_markers;
}  // namespace

int anim_add_name(const char* name) {
  int found = anim_find(name);
  if (found >= 0) return found;
  g_names.emplace_back(name);
  return static_cast<int>(g_names.size()) - 1;
}
int anim_find(const char* name) {
  for (size_t i = 0; name && i < g_names.size(); ++i)
    if (strcasecmp(g_names[i].c_str(), name) == 0) return static_cast<int>(i);
  return -1;
}
int anim_marker_name_add(const char* name) {
  int found = anim_marker_name_find(name);
  if (found >= 0) return found;
  if (g_markers.size() == 28) return -1;
  g_markers.emplace_back(name);
  return static_cast<int>(g_markers.size()) - 1;
}
int anim_marker_name_find(const char* name) {
  for (size_t i = 0; name && i < g_markers.size(); ++i)
    if (strcasecmp(g_markers[i].c_str(), name) == 0) return static_cast<int>(i);
  return -1;
}
bool anim_marker_add(int, int, int) { return true; }
void anim_lib_reset_for_tests() {
  g_names.clear();
  g_markers.clear();
}
