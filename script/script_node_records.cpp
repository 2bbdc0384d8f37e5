/*
 * Writes script nodes to a byte stream and rebuilds them from it, recursing through argument
 * lists. The node kind and value kind at the head of a record select what follows, and loading
 * reads the fields in the order saving wrote them, so both sides have to change together.
 * Descriptors travel by name and are looked up again on load. Nodes come from the node pools,
 * while strings, lists and argument arrays come from the argument memory; when a record is refused
 * its nodes go back, but the argument memory stays taken until a mark returns it.
 */
#include "script/script_node_records.h"

#include <cstring>

#include "base/byte_stream.h"
#include "base/message.h"
#include "script/script_memory.h"
#include "script/script_nodes.h"

namespace {

// Argument lists nest inside functions and events; deeper records are refused.
constexpr int MAX_DEPTH = 32;
// The smallest node record: its two kinds.
constexpr size_t NODE_RECORD_MIN = 8;

// The constant false lets bool functions return the call directly; functions that return pointers
// follow it with a comma and nullptr.
bool refuse(const char* reason) {
  msg_set("saved script node: %s", reason);
  return false;
}

bool save_arguments(script_node* const* args, byte_writer& out);
script_node** load_arguments(byte_reader& in, triggered_script* owner, int depth);
script_node* load_node(byte_reader& in, triggered_script* owner, int depth);

bool save_node(script_node* node, byte_writer& out) {
  out.i32(node->node_kind);
  out.i32(node->value_kind);
  switch (node->node_kind) {
    case SCRIPT_NODE_ATOM: return script_value_save(node->value_kind, static_cast<script_atom*>(node)->value, out);
    case SCRIPT_NODE_EVENT: {
      auto* e = static_cast<script_event*>(node);
      const char* name = script_event_name(e->descriptor);
      if (!name) return refuse("an event node has no registered event");
      // The registered name stands in for the descriptor, whose address means nothing in another
      // run.
      script_string_save(name, out);
      if (!save_arguments(e->args, out)) return false;
      out.i32(e->fired);
      return out.ok;
    }
    case SCRIPT_NODE_FUNCTION: {
      auto* f = static_cast<script_function*>(node);
      const char* name = script_function_name(f->descriptor);
      if (!name) return refuse("a function node has no registered function");
      script_string_save(name, out);
      if (!save_arguments(f->args, out)) return false;
      script_value_word state{};
      state.word = f->state.word;  // the first four bytes
      // The return kind decides how the state word is written, so load_function reads it back by
      // the return kind of the descriptor it finds under the same name.
      return script_value_save(f->descriptor->return_kind, state, out);
    }
    case SCRIPT_NODE_VARIABLE: out.i32(static_cast<script_variable*>(node)->slot); return out.ok;
    default: return out.ok;
  }
}

bool save_arguments(script_node* const* args, byte_writer& out) {
  // A null array is written as count 0 and comes back as an empty array, not as null.
  out.i32(script_arguments_count(args));
  for (script_node* const* a = args; a && *a; ++a)
    if (!save_node(*a, out)) return false;
  return out.ok;
}

script_node* load_atom(byte_reader& in, int32_t value_kind) {
  script_atom* atom = script_atom_take();
  if (!atom) return nullptr;
  atom->value_kind = value_kind;
  if (script_value_load(value_kind, &atom->value, in)) return atom;
  atom->release();
  return nullptr;
}

script_node* load_event(byte_reader& in, int32_t value_kind, triggered_script* owner, int depth) {
  char name[SCRIPT_SAVED_STRING_MAX + 1];
  if (!script_string_load(in, name)) return nullptr;
  const script_event_descriptor* descriptor = script_find_event(name);
  if (!descriptor) return refuse("an event name is not registered"), nullptr;
  script_event* e = script_event_take();
  if (!e) return nullptr;
  e->value_kind = value_kind;
  e->descriptor = descriptor;
  e->owner = owner;
  e->args = load_arguments(in, owner, depth);
  // load_arguments has already set a reason when it returns null, so the message here is for the
  // missing count alone. No listener has been taken at this point.
  if (!e->args || !in.can_read(4)) {
    if (e->args) refuse("an event's fired count is cut short");
    e->release();
    return nullptr;
  }
  e->fired = in.i32();
  // Listens only once its own record is complete. If an enclosing record is refused later, release
  // drops this listener again.
  e->listen();
  return e;
}

// A function node keeps no owner itself; it hands the one given down to the events among its
// arguments.
script_node* load_function(byte_reader& in, int32_t value_kind, triggered_script* owner, int depth) {
  char name[SCRIPT_SAVED_STRING_MAX + 1];
  if (!script_string_load(in, name)) return nullptr;
  const script_function_descriptor* descriptor = script_find_function(name);
  if (!descriptor) return refuse("a function name is not registered"), nullptr;
  script_function* f = script_function_take();
  if (!f) return nullptr;
  f->value_kind = value_kind;
  f->descriptor = descriptor;
  f->args = load_arguments(in, owner, depth);
  script_value_word state{};
  if (!f->args || !script_value_load(descriptor->return_kind, &state, in)) {
    f->release();
    return nullptr;
  }
  f->state.word = state.word;
  return f;
}

script_node* load_node(byte_reader& in, triggered_script* owner, int depth) {
  // The outermost node is read at depth 0 and each event or function around a node adds one, so a
  // node inside 32 nested calls is read and one inside 33 is refused. The limit bounds the stack,
  // since every open event or function level holds a 1024-byte name buffer.
  if (depth > MAX_DEPTH) return refuse("arguments nest too deep"), nullptr;
  if (!in.can_read(NODE_RECORD_MIN)) return refuse("a node record is cut short"), nullptr;
  const int32_t node_kind = in.i32();
  const int32_t value_kind = in.i32();
  switch (node_kind) {
    case SCRIPT_NODE_ATOM: return load_atom(in, value_kind);
    case SCRIPT_NODE_EVENT: return load_event(in, value_kind, owner, depth + 1);
    case SCRIPT_NODE_FUNCTION: return load_function(in, value_kind, owner, depth + 1);
    case SCRIPT_NODE_VARIABLE: {
      if (!in.can_read(4)) return refuse("a variable's slot is cut short"), nullptr;
      script_variable* v = script_variable_take();
      if (!v) return nullptr;
      v->value_kind = value_kind;
      v->slot = in.i32();
      return v;
    }
    default: return refuse("unknown node kind"), nullptr;
  }
}

script_node** load_arguments(byte_reader& in, triggered_script* owner, int depth) {
  if (!in.can_read(4)) return refuse("an argument count is cut short"), nullptr;
  const int32_t count = in.i32();
  // Each node takes at least 8 bytes, so a count of 5 with 39 bytes left is refused (39 / 8 = 4)
  // before any array memory is taken. The sign is tested first because a negative count would turn
  // huge in the cast.
  if (count < 0 || static_cast<size_t>(count) > in.left() / NODE_RECORD_MIN)
    return refuse("an argument count is beyond the bytes left"), nullptr;
  script_node** args = script_argument_array(count);
  if (!args) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    args[i] = load_node(in, owner, depth);
    // The array starts zeroed, so the null at the failed index ends it and the release reaches
    // exactly the nodes read before it.
    if (!args[i]) {
      script_arguments_release(args);
      return nullptr;
    }
  }
  return args;
}

}  // namespace

// Does not test the length itself: script_string_load refuses text beyond SCRIPT_SAVED_STRING_MAX,
// which is why script_value_save tests it before calling.
void script_string_save(const char* text, byte_writer& out) {
  const size_t length = text ? std::strlen(text) : 0;
  out.u16(static_cast<uint16_t>(length));
  out.bytes(text, length);
}

// The string into `buffer` (SCRIPT_SAVED_STRING_MAX + 1 bytes); false with a reason when its length
// is beyond the limit or the bytes left.
bool script_string_load(byte_reader& in, char* buffer) {
  if (!in.can_read(2)) return refuse("a string's length is cut short");
  const uint16_t length = in.u16();
  // Tested before the copy because the buffer has room for 1023 characters and the end, whatever
  // length the stream gives.
  if (length > SCRIPT_SAVED_STRING_MAX) return refuse("a string is longer than 1023 characters");
  if (!in.can_read(length)) return refuse("a string is longer than the bytes left");
  in.bytes(buffer, length);
  buffer[length] = '\0';
  return true;
}

// A null node gives false without setting a message.
bool script_node_save(script_node* node, byte_writer& out) { return node && save_node(node, out); }

script_node* script_node_load(byte_reader& in, triggered_script* owner) { return load_node(in, owner, 0); }

bool script_arguments_save(script_node* const* args, byte_writer& out) { return save_arguments(args, out); }

script_node** script_arguments_load(byte_reader& in, triggered_script* owner) { return load_arguments(in, owner, 0); }

bool script_value_save(int32_t kind, const script_value_word& value, byte_writer& out) {
  switch (kind) {
    case SCRIPT_VALUE_NUMBER:
    case SCRIPT_VALUE_FLAG: out.f32(value.number); break;
    case SCRIPT_VALUE_STRING: {
      // Word 0 gives null here and is written as an empty string; loading then yields a word that
      // names an empty copy, not 0.
      const char* text = static_cast<const char*>(script_memory_at(value.word));
      if (text && std::strlen(text) > SCRIPT_SAVED_STRING_MAX) return refuse("a string is longer than 1023 characters");
      script_string_save(text, out);
      break;
    }
    case SCRIPT_VALUE_OBJECT:
    case SCRIPT_VALUE_ENUMERATED: out.u32(value.word); break;
    case SCRIPT_VALUE_SCRIPT_POINT:
      out.u32(value.point.handle);
      out.i32(value.point.index);
      break;
    case SCRIPT_VALUE_OBJECT_LIST: {
      // The closing 0xffffffff is neither counted nor written, and loading appends it again:
      // handles 7 and 9 are stored as 2, 7, 9. A null list is stored as count 0.
      const auto* handles = static_cast<const uint32_t*>(script_memory_at(value.word));
      int32_t count = 0;
      while (handles && handles[count] != 0xffffffffu) ++count;
      out.i32(count);
      for (int32_t i = 0; i < count; ++i) out.u32(handles[i]);
      break;
    }
    default: return refuse("a value of a kind without a saved form");
  }
  return out.ok;
}

bool script_value_load(int32_t kind, script_value_word* value, byte_reader& in) {
  *value = {};
  switch (kind) {
    case SCRIPT_VALUE_NUMBER:
    case SCRIPT_VALUE_FLAG:
    case SCRIPT_VALUE_OBJECT:
    case SCRIPT_VALUE_ENUMERATED:
      if (!in.can_read(4)) return refuse("a value is cut short");
      // One 32-bit read serves the float kinds too: their bits go into the word as they are, with
      // no conversion.
      value->word = in.u32();
      return true;
    case SCRIPT_VALUE_SCRIPT_POINT:
      if (!in.can_read(8)) return refuse("a script point is cut short");
      value->point.handle = in.u32();
      value->point.index = in.i32();
      return true;
    case SCRIPT_VALUE_STRING: {
      char text[SCRIPT_SAVED_STRING_MAX + 1];
      if (!script_string_load(in, text)) return false;
      // The text buffer ends with this block, so the value has to name a copy in the argument
      // memory.
      char* copy = script_strdup(text);
      if (!copy) return false;
      value->word = script_memory_word(copy);
      return true;
    }
    case SCRIPT_VALUE_OBJECT_LIST: {
      if (!in.can_read(4)) return refuse("an object list's count is cut short");
      const int32_t count = in.i32();
      // With 10 bytes left at most two handles fit (10 / 4 = 2), so a count of 3 is refused before
      // memory is taken for it.
      if (count < 0 || static_cast<size_t>(count) > in.left() / 4)
        return refuse("an object list's count is beyond the bytes left");
      auto* handles = static_cast<uint32_t*>(script_memory_take(4 * (static_cast<size_t>(count) + 1), 4));
      if (!handles) return false;
      for (int32_t i = 0; i < count; ++i) handles[i] = in.u32();
      handles[count] = 0xffffffffu;
      value->word = script_memory_word(handles);
      return true;
    }
    default: return refuse("a value of a kind without a saved form");
  }
}
