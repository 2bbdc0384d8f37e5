/*
 * Reads the object and numbers from the console arguments, passes them to the marker functions and
 * reports the outcome as a message. Bad arguments end in the usage text before any marker is
 * touched.
 */
#include "ui/target_marker_console.h"

#include "base/console.h"
#include "base/message.h"
#include "ui/target_markers.h"
#include "world/console_objects.h"
#include "world/object.h"

namespace {

void marker_add_command() {
  const object* host = console_arg_object(0);
  float radius = 0.0f;
  vector3 offset;
  const int n = console_arg_count();
  // Two arguments leave the offset as constructed, and four fill x and z from arguments 2 and 3;
  // three fail, as does an unreadable number.
  const bool offset_read = n == 2 || (n == 4 && console_arg_float(2, &offset.x) && console_arg_float(3, &offset.z));
  if (!host || !console_arg_float(1, &radius) || radius <= 0.0f || !offset_read) {
    msg_set("%s", "Usage: target_marker_add OBJECT RADIUS [X Z]\nPuts a ground marker on the object.\n");
    return;
  }
  const object_handle marker = target_marker_add(host->handle, offset, false, radius);
  if (marker == OBJECT_HANDLE_NONE) {
    msg_set("target_marker_add: no marker made: %s\n", thread_scratch_text());
    return;
  }
  msg_set("target_marker_add: marker 0x%08x on 0x%08x\n", marker, host->handle);
}

void marker_remove_command() {
  const object* host = console_arg_object(0);
  if (!host || console_arg_count() != 1) {
    msg_set("%s", "Usage: target_marker_remove OBJECT\nTakes the object's ground markers away.\n");
    return;
  }
  target_marker_remove(host->handle);
  msg_set("target_marker_remove: the markers of 0x%08x stop\n", host->handle);
}

}  // namespace

bool target_marker_console_register() {
  // Looking for each name first lets a repeated call succeed without creating it twice. If the
  // first command is refused, the second is not tried.
  return (console_find("target_marker_add") ||
          console_command_create("target_marker_add", "target_marker_add OBJECT RADIUS [X Z]", 0,
                                 marker_add_command)) &&
         (console_find("target_marker_remove") ||
          console_command_create("target_marker_remove", "target_marker_remove OBJECT", 0, marker_remove_command));
}
