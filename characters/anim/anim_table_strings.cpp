/*
 * Hands out one string pool laid over a fixed static buffer, attached on first use.
 */
#include "characters/anim/anim_table_strings.h"

namespace {

char g_buffer[ANIM_TABLE_STRINGS_SIZE];

}  // namespace

string_pool& anim_table_strings() {
  static string_pool pool = [] {
    string_pool made;
    made.attach(g_buffer, sizeof g_buffer, "Anim table strings");
    return made;
  }();
  return pool;
}
