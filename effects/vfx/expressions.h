#pragma once
// Effect expressions and game variables. An expression ties one emitter parameter to a value of the
// running game through a clamped linear mapping ("clerp") of one game variable: the game writes the
// variables by index, effect files name them by checksum. The 40 expressions are found by the
// checksum of their name.
//
// Expressions write into the template's emitter, which every instance of the effect shares: each
// instance applies its own expressions right before its update (and before its render
// preparation), all on the main thread, so the values an instance is drawn with are its own.

#include <cstdint>

#include "base/hash_table.h"

class vfx_particle_system_emitter;
struct effect_instance;

constexpr int32_t VFX_VARIABLES_MAX = 100;
constexpr int32_t VFX_EXPRESSION_TABLE_SIZE = 500;
constexpr uint8_t VFX_INPUT_GAME_VARIABLE = 1;

// One input of an expression: input 0 is the game variable, 1 and 2 the input range, 3 and 4 the
// outputs at the range's ends (four floats for colour expressions), 5 the colour variance factor.
struct vfx_expression_input {
  uint8_t kind = 0;
  uint32_t variable_checksum = 0;
  int32_t variable = -1;  // kind 1: the game variable's index
  float value[4] = {};    // other kinds: the constant
};

using vfx_expression_fn = void (*)(vfx_particle_system_emitter* emitter, const vfx_expression_input* inputs,
                                   int32_t count);

struct vfx_expression {
  uint32_t name_checksum = 0;
  vfx_expression_fn callback = nullptr;
  int32_t emitter = -1;  // index of the emitter record it drives
  const vfx_expression_input* inputs = nullptr;
  int32_t input_count = 0;
};

// The parameter table: the name checksum of each expression parameter to its setter.
using vfx_expression_table = uint_data_hash_table<vfx_expression_fn, VFX_EXPRESSION_TABLE_SIZE>;
// Inserts the 40 parameters by name checksum, each with its setter; a name whose checksum is
// already present, or one that finds the table full, gets no setter. Answers how many got one.
int32_t vfx_expressions_register(vfx_expression_table* table);

// The expression of a name checksum (name_crc, seed 0), or null.
vfx_expression_fn vfx_expression_find(uint32_t name_checksum);
int32_t vfx_expression_count();

// The index of a game variable, entering it with the next index when new; -1 (with a reason)
// when all 100 are taken.
int32_t vfx_variable_index(uint32_t variable_checksum);
void vfx_variable_set(int32_t index, float value);
// 0 for an index out of range.
float vfx_variable_value(int32_t index);
int32_t vfx_variables_used();
// Forgets every variable (start of a test, restart).
void vfx_variables_reset();

// x clamped to the range between lo and hi (either order), mapped linearly onto the outputs.
float vfx_clerp(float x, float lo, float hi, float out_lo, float out_hi);
void vfx_clerp4(float out[4], float x, float lo, float hi, const float out_lo[4], const float out_hi[4]);
// The value an input stands for: the variable's value for a game variable, else the constant.
float vfx_input_value(const vfx_expression_input& input);

// Runs the instance template's expressions on the emitters of the instance's emitter instances and
// marks those changed, stopping at the first expression whose emitter has no instance.
void effect_instance_apply_expressions(effect_instance* instance);
