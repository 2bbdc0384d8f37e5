#pragma once
// Field readers shared by the vehicle table parsers. Each names the record it reads in its
// messages ("Vehicle \"jeep\": ...") and sends what it meets to the caller's problem list; a value
// that is missing or does not parse leaves the field as it was (its default), never a stale text.

#include <cstdint>

#include "base/vector.h"

struct table_problems;
struct xml_node;

struct vehicle_field_reader {
  const char* kind = "";               // the record's element ("Vehicle", "Vehicle_Group", "Defaults", ...)
  const char* record = "";             // its name, once known
  table_problems* problems = nullptr;  // may be null: the message stays in the buffer
};

// Puts "KIND \"RECORD\": " before the message in the buffer and notes it as a problem.
void vehicle_field_note(const vehicle_field_reader& reader, const xml_node* node);
// Writes "KIND \"RECORD\": <text>" as the message; false, for the refusing reader to return.
bool vehicle_field_refuse(const vehicle_field_reader& reader, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The child's text; null when the child is missing or has no text (silent).
const char* vehicle_field_text(const xml_node* element, const char* name);
// The same for a required child: a missing one, or one without text, is noted.
const char* vehicle_field_required_text(const vehicle_field_reader& reader, const xml_node* element, const char* name);

// Optional fields: true and `out` written when the child has text that parses; a text that does
// not parse is noted and `out` kept.
bool vehicle_field_float(const vehicle_field_reader& reader, const xml_node* element, const char* name, float* out);
bool vehicle_field_uint(const vehicle_field_reader& reader, const xml_node* element, const char* name, uint32_t* out);
bool vehicle_field_int(const vehicle_field_reader& reader, const xml_node* element, const char* name, int32_t* out);
bool vehicle_field_bool(const vehicle_field_reader& reader, const xml_node* element, const char* name, bool* out);
bool vehicle_field_vector(const vehicle_field_reader& reader, const xml_node* element, const char* name, vector3* out);

// Required fields: as above, and a missing child (or one without text) is noted too.
bool vehicle_field_required_float(const vehicle_field_reader& reader, const xml_node* element, const char* name,
                                  float* out);
bool vehicle_field_required_uint(const vehicle_field_reader& reader, const xml_node* element, const char* name,
                                 uint32_t* out);
bool vehicle_field_required_int(const vehicle_field_reader& reader, const xml_node* element, const char* name,
                                int32_t* out);
bool vehicle_field_required_bool(const vehicle_field_reader& reader, const xml_node* element, const char* name,
                                 bool* out);
bool vehicle_field_required_vector(const vehicle_field_reader& reader, const xml_node* element, const char* name,
                                   vector3* out);

// A float field that must lie within [min, max]: a value outside is noted, naming the field, its
// value and its range, and `out` kept. `required` notes a missing child too.
bool vehicle_field_float_within(const vehicle_field_reader& reader, const xml_node* element, const char* name,
                                float* out, float min, float max, bool required);

// A float list ("Element" children) of at most `capacity` entries into out[]; false, with a
// refusal naming the record, when it holds more. `count` gets the number read.
bool vehicle_field_float_list(const vehicle_field_reader& reader, const xml_node* list, const char* name, float* out,
                              int capacity, uint32_t* count);
