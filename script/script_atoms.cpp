/*
 * Keeps three fixed tables, one for each atom kind, that pair a name with a descriptor address and
 * answer lookups in both directions. Registration goes through add(), which refuses bad input with
 * a message and leaves the table as it was. The entries hold untyped pointers, so the typed
 * functions below pair each kind with its descriptor type, and the cast back on lookup relies on
 * that pairing. Names and descriptors are kept by address, so both must outlive the tables.
 */
#include "script/script_atoms.h"

#include <strings.h>

#include "base/message.h"

namespace {

// Room for every atom of the game (70 functions, 75 events, 340 actions) and a margin for tests.
constexpr int ATOM_LIST_MAX = 512;

struct atom_registration {
  const char* name;
  const void* descriptor;
};

struct atom_list {
  atom_registration entries[ATOM_LIST_MAX];
  int count = 0;
};

// Built in registration order; lookups walk it from the last registered, as a list pushed at the
// front would be walked.
atom_list& list_of(script_atom_kind kind) {
  // Built on the first call, so registration does not depend on the order of static
  // initialisation. The kind is the array index: its values must stay 0 to 2.
  static atom_list lists[3];
  return lists[kind];
}

const char* kind_name(script_atom_kind kind) {
  return kind == SCRIPT_ATOM_FUNCTION ? "function" : kind == SCRIPT_ATOM_EVENT ? "event" : "action";
}

const void* find(script_atom_kind kind, const char* name) {
  if (!name) return nullptr;
  const atom_list& list = list_of(kind);
  for (int i = list.count - 1; i >= 0; --i)
    if (strcasecmp(list.entries[i].name, name) == 0) return list.entries[i].descriptor;
  return nullptr;
}

const char* name_of(script_atom_kind kind, const void* descriptor) {
  const atom_list& list = list_of(kind);
  // Compares addresses, not contents: a copy of a registered descriptor has no name here.
  for (int i = list.count - 1; i >= 0; --i)
    if (list.entries[i].descriptor == descriptor) return list.entries[i].name;
  return nullptr;
}

bool add(script_atom_kind kind, const char* name, const void* descriptor) {
  atom_list& list = list_of(kind);
  if (!name || !name[0] || !descriptor) {
    msg_set("script %s: no name or descriptor", kind_name(kind));
    return false;
  }
  // The match ignores case, so "Foo" is refused after "foo". It looks at one kind only; an event
  // and an action may share a name.
  if (find(kind, name)) {
    msg_set("script %s \"%s\" is already registered", kind_name(kind), name);
    return false;
  }
  if (list.count == ATOM_LIST_MAX) {
    msg_set("script %s \"%s\": the list of %d is full", kind_name(kind), name, ATOM_LIST_MAX);
    return false;
  }
  list.entries[list.count++] = {name, descriptor};
  return true;
}

}  // namespace

bool script_atom_signature_set(script_atom_signature* signature, int count, const int32_t* types) {
  if (count < -3 || count > SCRIPT_SIGNATURE_TYPES) {
    msg_set("script signature count %d is outside -3..5", count);
    return false;
  }
  // A count of -2 still copies two types; the sign is kept in the stored count to mark the atom as
  // variadic.
  int listed = count < 0 ? -count : count;
  for (int i = 0; i < listed; ++i) signature->types[i] = types[i];
  signature->count = count;
  return true;
}

int32_t script_signature_type_at(const script_atom_signature& signature, int position) {
  int listed = signature.count < 0 ? -signature.count : signature.count;
  if (listed == 0) return SCRIPT_VALUE_NONE;
  // With two listed types, position 0 gives types[0] and positions 1, 2 and 7 all give types[1].
  // The position must not be negative.
  return signature.types[position < listed - 1 ? position : listed - 1];
}

bool script_register_function(const char* name, script_function_descriptor* descriptor) {
  return add(SCRIPT_ATOM_FUNCTION, name, descriptor);
}
bool script_register_event(const char* name, script_event_descriptor* descriptor) {
  return add(SCRIPT_ATOM_EVENT, name, descriptor);
}
bool script_register_action(const char* name, script_action_descriptor* descriptor) {
  return add(SCRIPT_ATOM_ACTION, name, descriptor);
}

const script_function_descriptor* script_find_function(const char* name) {
  return static_cast<const script_function_descriptor*>(find(SCRIPT_ATOM_FUNCTION, name));
}
const script_event_descriptor* script_find_event(const char* name) {
  return static_cast<const script_event_descriptor*>(find(SCRIPT_ATOM_EVENT, name));
}
const script_action_descriptor* script_find_action(const char* name) {
  return static_cast<const script_action_descriptor*>(find(SCRIPT_ATOM_ACTION, name));
}

const char* script_function_name(const script_function_descriptor* descriptor) {
  return name_of(SCRIPT_ATOM_FUNCTION, descriptor);
}
const char* script_event_name(const script_event_descriptor* descriptor) {
  return name_of(SCRIPT_ATOM_EVENT, descriptor);
}
const char* script_action_name(const script_action_descriptor* descriptor) {
  return name_of(SCRIPT_ATOM_ACTION, descriptor);
}

int script_atom_count(script_atom_kind kind) { return list_of(kind).count; }

const char* script_atom_at(script_atom_kind kind, int index, const void** descriptor) {
  const atom_list& list = list_of(kind);
  if (index < 0 || index >= list.count) return nullptr;
  // Turns the index round: with three entries, index 0 reads entry 2, the last registered, and
  // index 2 reads entry 0.
  const atom_registration& entry = list.entries[list.count - 1 - index];
  if (descriptor) *descriptor = entry.descriptor;
  return entry.name;
}
