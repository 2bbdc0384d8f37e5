/*
 * Turns one console word into a handle and looks up the object it names.
 */
#include "world/console_objects.h"

#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "world/object.h"
#include "world/world.h"

object* console_arg_object(int index) {
  const char* word = console_arg(index);
  if (!word) return nullptr;
  if (strcmp(word, "player") == 0) return object_from_handle(local_player_handle());
  char* end = nullptr;
  const unsigned long h = strtoul(word, &end, 0);
  // The whole word must be a number: base 0 reads 0x10 as 16 and 010 as 8, while "12x" or an empty
  // word gives null.
  return end != word && *end == 0 ? object_from_handle(static_cast<object_handle>(h)) : nullptr;
}
