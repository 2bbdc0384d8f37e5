#pragma once
// The profile's controls block: the scheme remembered at start-up and the custom bindings of 34
// button actions and 13 axis actions, 432 bytes little-endian, kept in the profile's options block
// after the active scheme's byte. Layout: docs/formats.md ("Profile settings").

#include <cstddef>
#include <cstdint>

#include "camera/controls/control_actions.h"

constexpr size_t CONTROL_CONFIG_BLOCK_SIZE = 432;
constexpr int CONTROL_CONFIG_BUTTON_ENTRIES = 34;
constexpr int CONTROL_CONFIG_AXIS_ENTRIES = 13;
// Offsets inside the profile's options block: the active scheme, then the controls block.
constexpr size_t OPTIONS_CONTROL_SCHEME_OFFSET = 24;
constexpr size_t OPTIONS_CONTROL_FLAGS_OFFSET = 2;  // bit 0: the look is inverted
constexpr size_t OPTIONS_CONTROLS_OFFSET = 28;

// The button and axis actions of the block's entries, in their order.
extern const control_button_action CONTROL_CONFIG_BUTTONS[CONTROL_CONFIG_BUTTON_ENTRIES];
extern const control_axis_action CONTROL_CONFIG_AXES[CONTROL_CONFIG_AXIS_ENTRIES];

// Writes the block from the custom copy and the start-up scheme.
void control_config_save(uint8_t out[CONTROL_CONFIG_BLOCK_SIZE]);
// Reads a block into a table (the block's scheme rows, then the saved entries, each saved button
// action's axis binding unbound) without touching the live state. False with a reason for a block
// of the wrong size or with a code no input has.
bool control_config_parse(const uint8_t* block, size_t size, int* scheme, control_bindings* out);
// Rebuilds the custom copy and the start-up scheme from a block; a refused block leaves both as
// they were.
bool control_config_load(const uint8_t* block, size_t size);

// The controls' part of the profile's options block: store, apply (load, links, the scheme, the
// look inversion, the connected devices) and defaults (scheme 3 with an XInput-layout pad, else 0).
void control_options_store(uint8_t* options_block);
bool control_options_apply(const uint8_t* options_block);
void control_options_reset(uint8_t* options_block);

// A readable name of a binding code ("W", "W/S", "mouse left", "pad 3", "pad axis 1"), for the help
// and the tools; `axis` tells an axis binding's code from a button binding's.
void control_binding_describe(control_binding code, bool axis, char* out, size_t size);
// The same for a button action's stick direction ("pad axis 1+").
void control_stick_describe(control_binding code, char* out, size_t size);
