/*
 * Remembers for each thread which file is being loaded and which object it is at, so that warnings
 * can name both; nested scopes restore the outer pair.
 */
#include "world/object_load_source.h"

#include "base/message.h"

namespace {

thread_local const char* t_file = nullptr;
thread_local object_handle t_object = OBJECT_HANDLE_NONE;

}  // namespace

object_load_source_scope::object_load_source_scope(const char* file) : outer_file_(t_file), outer_object_(t_object) {
  t_file = file;
  // The new file has no current object yet; without this, early warnings would name the outer
  // file's object.
  t_object = OBJECT_HANDLE_NONE;
}

object_load_source_scope::~object_load_source_scope() {
  t_file = outer_file_;
  t_object = outer_object_;
}

void object_load_source_set_object(object_handle handle) { t_object = handle; }
const char* object_load_source_file() { return t_file; }
object_handle object_load_source_object() { return t_object; }

void object_load_source_warn(const char* property, const char* reason) {
  if (!t_file) return;
  debug_printf("*** Warning: %s, object 0x%08x: property \"%s\": %s ***\n", t_file, t_object, property ? property : "",
               reason ? reason : "");
}
