/*
 * Turns the text of XML children into typed fields and gives failures a message that names the
 * field and the record. The scalar readers go through read_value and the vector readers through
 * read_vector; both write the output only after a successful parse. A failure leaves its reason in
 * the thread's message buffer, where vehicle_field_note adds the record's name and passes the node
 * to the problem list, if there is one. Since that buffer carries the reason from step to step, a
 * note has to follow its message directly.
 */
#include "vehicles/tables/vehicle_table_fields.h"

#include <cstdarg>
#include <cstdio>

#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"

namespace {

using parse_fn = bool (*)(const char* text, void* out);

// These adapters give the parsers one signature. The compiler cannot check the cast from void*, so
// a caller of read_value must pair the output type with the matching parser.
bool parse_float(const char* text, void* out) { return xtbl_parse_float(text, static_cast<float*>(out)); }
bool parse_uint(const char* text, void* out) { return xtbl_parse_uint(text, static_cast<uint32_t*>(out)); }
bool parse_int(const char* text, void* out) { return xtbl_parse_int(text, static_cast<int32_t*>(out)); }
bool parse_bool(const char* text, void* out) { return xtbl_parse_bool(text, static_cast<bool*>(out)); }

// While it lives, the xtbl readers' refusals are not told to the thread's watch: the vehicle
// reader notes the field itself, with its record's name, and it is counted once.
struct own_notes {
  // The watch that was in place before, which the destructor puts back.
  xtbl_watch outer;
  // Without a problem list nothing is silenced: the current watch stays, and the destructor merely
  // sets it again.
  explicit own_notes(const vehicle_field_reader& reader)
      : outer(reader.problems ? xtbl_set_watch({ignore_field, nullptr}) : xtbl_current_watch()) {}
  ~own_notes() { xtbl_set_watch(outer); }
  own_notes(const own_notes&) = delete;
  own_notes& operator=(const own_notes&) = delete;
  static void ignore_field(void*, const xml_node*, const xml_node*) {}
};

// Puts the field's name before the reader's reason ("Field \"Mass\": Could not convert ...").
void name_field(const char* name) { msg_set("Field \"%s\": %s", name, thread_scratch_text()); }

// Parses into a temporary first so that a bad text leaves `out` as it was.
template <typename T>
bool read_value(const vehicle_field_reader& reader, const xml_node* element, const char* name, T* out, parse_fn parse,
                bool required) {
  const xml_node* child = xtbl_find(element, name);
  const char* text = child ? child->text : nullptr;
  // A missing child and one without text are treated alike: silent when optional. When required,
  // vehicle_field_required_text is called just for its message and note.
  if (!text || !*text) {
    if (required) {
      vehicle_field_required_text(reader, element, name);
    }
    return false;
  }
  T value{};
  if (!parse(text, &value)) {
    // The field's name goes in first and the record's second, which gives: Vehicle "jeep": Field
    // "Mass": Could not convert ...
    name_field(name);
    vehicle_field_note(reader, child);
    return false;
  }
  *out = value;
  return true;
}

bool read_vector(const vehicle_field_reader& reader, const xml_node* element, const char* name, vector3* out,
                 bool required) {
  const xml_node* child = xtbl_find(element, name);
  // Unlike read_value, this tests only that the child exists, not that it has text.
  if (!child) {
    if (required) vehicle_field_required_text(reader, element, name);
    return false;
  }
  // Components land in a local array, so a vector that fails halfway does not leave a half-written
  // output.
  float xyz[3] = {};
  own_notes quiet(reader);
  if (!xtbl_read_vector(xyz, child, nullptr)) {
    name_field(name);
    vehicle_field_note(reader, child);
    return false;
  }
  *out = {xyz[0], xyz[1], xyz[2]};
  return true;
}

}  // namespace

void vehicle_field_note(const vehicle_field_reader& reader, const xml_node* node) {
  // Expects the reason to be in the message buffer already. The copy has a fixed size, so an
  // overlong reason is cut short.
  char reason[THREAD_MESSAGE_SIZE];
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  msg_set("%s \"%s\": %s", reader.kind, reader.record ? reader.record : "", reason);
  if (reader.problems) reader.problems->note(node);
}

// Adds nothing to the problem list, unlike vehicle_field_note: the caller is expected to give up
// and hand the false on.
bool vehicle_field_refuse(const vehicle_field_reader& reader, const char* format, ...) {
  char reason[THREAD_MESSAGE_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(reason, sizeof reason, format, args);
  va_end(args);
  msg_set("%s \"%s\": %s", reader.kind, reader.record ? reader.record : "", reason);
  return false;
}

const char* vehicle_field_text(const xml_node* element, const char* name) {
  const char* text = xtbl_get_text(element, name);
  // Empty text becomes null, so callers need just one test.
  return text && *text ? text : nullptr;
}

const char* vehicle_field_required_text(const vehicle_field_reader& reader, const xml_node* element, const char* name) {
  const char* text = xtbl_get_required_text(element, name);
  if (text && *text) return text;
  // Reached with text that is present but empty, a case that needs its own message. Both failures
  // are noted on the parent element, as the child may not exist.
  if (text) msg_set("Attribute \"%s\" contains no text.", name);
  vehicle_field_note(reader, element);
  return nullptr;
}

// False can mean an absent field or a bad one; only the bad one leaves a note.
bool vehicle_field_float(const vehicle_field_reader& reader, const xml_node* element, const char* name, float* out) {
  return read_value(reader, element, name, out, parse_float, false);
}
bool vehicle_field_uint(const vehicle_field_reader& reader, const xml_node* element, const char* name, uint32_t* out) {
  return read_value(reader, element, name, out, parse_uint, false);
}
bool vehicle_field_int(const vehicle_field_reader& reader, const xml_node* element, const char* name, int32_t* out) {
  return read_value(reader, element, name, out, parse_int, false);
}
bool vehicle_field_bool(const vehicle_field_reader& reader, const xml_node* element, const char* name, bool* out) {
  return read_value(reader, element, name, out, parse_bool, false);
}
bool vehicle_field_vector(const vehicle_field_reader& reader, const xml_node* element, const char* name, vector3* out) {
  return read_vector(reader, element, name, out, false);
}

bool vehicle_field_required_float(const vehicle_field_reader& reader, const xml_node* element, const char* name,
                                  float* out) {
  return read_value(reader, element, name, out, parse_float, true);
}
bool vehicle_field_float_within(const vehicle_field_reader& reader, const xml_node* element, const char* name,
                                float* out, float min, float max, bool required) {
  float value = *out;
  if (!read_value(reader, element, name, &value, parse_float, required)) return false;
  // Both ends are allowed, and a NaN fails the comparison. With a range of 0 to 1 and 0.5 in the
  // output, a text of 1.5 is noted, 0.5 stays and the result is false.
  if (value >= min && value <= max) {
    *out = value;
    return true;
  }
  msg_set("Field \"%s\" is %g, outside %g to %g; %g is kept.", name, static_cast<double>(value),
          static_cast<double>(min), static_cast<double>(max), static_cast<double>(*out));
  // The child is looked up again because read_value does not hand it back; it exists, since its
  // text was just parsed.
  vehicle_field_note(reader, xtbl_find(element, name));
  return false;
}
bool vehicle_field_required_uint(const vehicle_field_reader& reader, const xml_node* element, const char* name,
                                 uint32_t* out) {
  return read_value(reader, element, name, out, parse_uint, true);
}
bool vehicle_field_required_int(const vehicle_field_reader& reader, const xml_node* element, const char* name,
                                int32_t* out) {
  return read_value(reader, element, name, out, parse_int, true);
}
bool vehicle_field_required_bool(const vehicle_field_reader& reader, const xml_node* element, const char* name,
                                 bool* out) {
  return read_value(reader, element, name, out, parse_bool, true);
}
bool vehicle_field_required_vector(const vehicle_field_reader& reader, const xml_node* element, const char* name,
                                   vector3* out) {
  return read_vector(reader, element, name, out, true);
}

bool vehicle_field_float_list(const vehicle_field_reader& reader, const xml_node* list, const char* name, float* out,
                              int capacity, uint32_t* count) {
  // Counting comes before reading, so a list that is too long changes neither the output nor the
  // count: 5 entries against a capacity of 4 are refused whole.
  int entries = xml_count_children(list, "Element");
  if (entries > capacity)
    return vehicle_field_refuse(reader, "\"%s\" lists %d entries; at most %d fit.", name, entries, capacity);
  // An entry that does not parse reads as 0 and leaves its reason: noted, for the table check.
  msg_clear();
  own_notes quiet(reader);
  *count = static_cast<uint32_t>(xtbl_read_float_list(out, capacity, list));
  // The buffer was cleared before the read, so any text in it now comes from this list; otherwise
  // an earlier field's message would be noted here. Bad entries give one note for the list and the
  // result is still true.
  if (thread_scratch_text()[0]) vehicle_field_note(reader, list);
  return true;
}
