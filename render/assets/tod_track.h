#pragma once
// Time-of-day tracks: a day of 48 half-hour slots (slot k stands for k / 2 hours). Authored keys
// set some slots; filling gives every other slot its value from the keys around it, wrapping
// past midnight; sampling blends the two slots around an hour.

#include <cstdint>

#include "base/vector.h"

struct xml_node;

constexpr int TOD_SLOTS = 48;

template <typename T>
struct tod_track {
  T value[TOD_SLOTS] = {};
  uint8_t key[TOD_SLOTS] = {};
  T default_value = {};
};

// A colour (red, green, blue, intensity).
using tod_track_vec = tod_track<vector4>;
using tod_track_float = tod_track<float>;

// Clears the key flags and writes the default into every slot.
void tod_track_reset(tod_track_vec& track, const vector4& default_value);
void tod_track_reset(tod_track_float& track, float default_value);

// Fills every unkeyed slot from the keys: the default without keys, the key's value with one,
// else the linear blend between the keys before and after it (around midnight when they wrap).
void tod_track_fill_vec(tod_track_vec& track);
void tod_track_fill_float(tod_track_float& track);

// The value at `hours` (wrapped into 0..24): slot floor(2h) blended towards the next slot, slot 0
// following slot 47.
vector4 tod_track_sample_vec(const tod_track_vec& track, float hours);
float tod_track_sample_float(const tod_track_float& track, float hours);

// (r·i, g·i, b·i, i).
vector4 tod_color_premultiply(const vector4& color);

// Reads the "key" children of `element` into the track and fills it: "time" is the slot (decimal
// or "0x" hexadecimal, 0 when absent), "value" the key (one float, or four floats for a colour;
// zero when absent). A key whose time is not a whole number in 0..47, or whose value is not the
// right count of finite numbers, is skipped with a warning naming `file`, `parameter`, the line
// and the field. The key flags are cleared first; a null element leaves only the default.
void tod_read_color_keys(const xml_node* element, tod_track_vec& track, const char* file, const char* parameter);
void tod_read_float_keys(const xml_node* element, tod_track_float& track, const char* file, const char* parameter);
