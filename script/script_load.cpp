#include "script/script_load.h"

#include <cstdio>

#include "base/cfile.h"
#include "base/message.h"

bool script_load_file(const char* territory) {
  static char names[16][CF_NAME_SIZE];
  char pattern[CF_NAME_SIZE];
  std::snprintf(pattern, sizeof pattern, "%s*.scriptx", territory);
  if (cf_collect_names_by_pattern(names, 16, pattern) > 0) return true;
  msg_set("territory \"%s\": no mission scripts", territory);
  return false;
}

bool script_state_save(cfile*) { return true; }
bool script_state_load(cfile*) { return true; }
