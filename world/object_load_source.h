#pragma once
// The zone or layer file whose objects this thread is adding, and the object it is at, so that a
// property a reader refuses is said with both ("zone file, object, property, reason") instead of
// being left in the message buffer.

#include "world/object_handle.h"

// Names the file for the life of the scope; scopes nest (the outer one comes back).
class object_load_source_scope {
 public:
  explicit object_load_source_scope(const char* file);
  ~object_load_source_scope();
  object_load_source_scope(const object_load_source_scope&) = delete;
  object_load_source_scope& operator=(const object_load_source_scope&) = delete;

 private:
  const char* outer_file_;
  object_handle outer_object_;
};

// The object being added now (OBJECT_HANDLE_NONE between objects).
void object_load_source_set_object(object_handle handle);
// The file being read, or null outside a load.
const char* object_load_source_file();
object_handle object_load_source_object();

// Says a property the object's reader refused: "*** Warning: FILE, object 0xHANDLE: property
// "NAME": REASON ***" (the reader keeps its default, or refuses the object, which is said after).
// Outside a load it says nothing (the reason stays in the message buffer for the caller).
void object_load_source_warn(const char* property, const char* reason);
