/*
 * Answers every weapon name lookup with -1, whatever name is passed.
 */
#include "weapons/weapon_infos.h"

int weapon_info_index_by_name(const char* name) {
  (void)name;
  return -1;
}
