/*
 * Turns a named effect parameter into a setter and runs those setters on an instance's emitters. A
 * checksum goes through vfx_expression_find to a callback, which maps its inputs through vfx_clerp
 * and writes the result into a field, colour key or curve of the emitter. Input 0 usually follows
 * a game variable, which other code writes by index through vfx_variable_set. The setter table and
 * the variable store are function-local statics, built on first use. An index has to come from
 * vfx_variable_index first, and vfx_variables_reset makes earlier indexes stale.
 */
#include "effects/vfx/expressions.h"

#include <cmath>

#include "base/hash.h"
#include "base/hash_table.h"
#include "base/message.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/effect_template.h"
#include "effects/vfx/emitters.h"

namespace {

// Checksums map to indexes into values. next is both the number handed out and the next free
// index, so indexes run from 0 without gaps and stay fixed until a reset.
struct game_variables {
  uint_data_hash_table<int32_t, VFX_VARIABLES_MAX> table;
  float values[VFX_VARIABLES_MAX] = {};
  int32_t next = 0;
};

game_variables& game_vars() {
  static game_variables v;
  return v;
}

// The scalar result of an expression's mapping (inputs 0 to 4); false when it has too few inputs.
bool scalar_result(const vfx_expression_input* in, int32_t count, float* out) {
  // On false, out is left unwritten, so a caller must test the answer before it reads its result.
  // Only input 0 may follow a game variable here; the range and the outputs are read as constants.
  if (!in || count < 5) return false;
  *out = vfx_clerp(vfx_input_value(in[0]), in[1].value[0], in[2].value[0], in[3].value[0], in[4].value[0]);
  return true;
}

// One scalar input drives all four channels. The range uses the first float of inputs 1 and 2,
// while inputs 3 and 4 supply four floats as the two end colours.
bool colour_result(const vfx_expression_input* in, int32_t count, float out[4]) {
  if (!in || count < 5) return false;
  vfx_clerp4(out, vfx_input_value(in[0]), in[1].value[0], in[2].value[0], in[3].value, in[4].value);
  return true;
}

// Colour expressions: the additive form sets the key's variance, the scaling form the key and its
// variance (input 5 times the result).
template <int KEY>
void additive_colour(vfx_particle_system_emitter* e, const vfx_expression_input* in, int32_t count) {
  float c[4];
  if (!colour_result(in, count, c)) return;
  // A key's variance lies four floats after the key in the colour block: start 0 and 4, end 8 and
  // 12, middle A 16 and 20, middle B 25 and 29.
  for (int i = 0; i < 4; ++i) e->colour[KEY + 4 + i] = c[i];
}
template <int KEY>
void scale_colour(vfx_particle_system_emitter* e, const vfx_expression_input* in, int32_t count) {
  float c[4];
  // The count is tested first because input 5 is read below, one more than colour_result checks
  // for. A null input pointer is still caught by colour_result.
  if (count < 6 || !colour_result(in, count, c)) return;
  for (int i = 0; i < 4; ++i) {
    e->colour[KEY + i] = c[i];
    // The variance scales with the mapped colour, not with the input: a channel mapped to 0.5 with
    // a factor of 0.2 gets a variance of 0.1.
    e->colour[KEY + 4 + i] = in[5].value[i] * c[i];
  }
}
template <int KEY>
void opacity_key(vfx_particle_system_emitter* e, const vfx_expression_input* in, int32_t count) {
  float r;
  // Opacity is the fourth float of a colour key, so middle B writes float 28 and leaves its three
  // colour channels as they were.
  if (scalar_result(in, count, &r)) e->colour[KEY + 3] = r;
}

// Scalar expressions writing one field of the emitter.
template <float vfx_particle_system_emitter::*FIELD>
void set_field(vfx_particle_system_emitter* e, const vfx_expression_input* in, int32_t count) {
  float r;
  // The field is a template argument, so each instantiation is a plain function that fits
  // vfx_expression_fn without carrying extra data.
  if (scalar_result(in, count, &r)) e->*FIELD = r;
}

template <int SLOT>
void set_curve(vfx_particle_system_emitter* e, const vfx_expression_input* in, int32_t count) {
  float r;
  if (scalar_result(in, count, &r)) e->set_curve_value(SLOT, r);
}
// Size curves: the additive form sets the variance curve, the scaling form both.
template <int SLOT>
void scale_size(vfx_particle_system_emitter* e, const vfx_expression_input* in, int32_t count) {
  float r;
  if (!scalar_result(in, count, &r)) return;
  e->set_curve_value(SLOT, r);
  // Relies on the slot order, where each size key's variance follows directly: 8 and 9, 10 and 11,
  // 13 and 14, 16 and 17.
  e->set_curve_value(SLOT + 1, r);
}

void scale_lifetime(vfx_particle_system_emitter* e, const vfx_expression_input* in, int32_t count) {
  float r;
  if (!scalar_result(in, count, &r)) return;
  e->lifetime = r;
  // Base and variance get the same value, so the variance stays in proportion to the lifetime.
  e->lifetime_variance = r;
}
void scale_speed(vfx_particle_system_emitter* e, const vfx_expression_input* in, int32_t count) {
  float r;
  if (!scalar_result(in, count, &r)) return;
  e->set_curve_value(VFX_CURVE_SPEED, r);
  e->speed_variance = r;
}
template <float vfx_particle_system_emitter::*FIELD>
void additive_angular(vfx_particle_system_emitter* e, const vfx_expression_input* in, int32_t count) {
  float r;
  if (scalar_result(in, count, &r)) e->*FIELD = std::fabs(r);
}
template <float vfx_particle_system_emitter::*FIELD, int SLOT>
void scale_angular(vfx_particle_system_emitter* e, const vfx_expression_input* in, int32_t count) {
  float r;
  if (!scalar_result(in, count, &r)) return;
  // The variance is kept as a magnitude while the curve keeps the sign, which gives the turning
  // direction: a result of -90 stores 90 here and -90 in the curve.
  e->*FIELD = std::fabs(r);
  e->set_curve_value(SLOT, r);
}
void scale_all(vfx_particle_system_emitter* e, const vfx_expression_input* in, int32_t count) {
  float r;
  if (!scalar_result(in, count, &r)) return;
  for (int i = 0; i < 3; ++i) e->set_scale_component(i, r);
}
template <int COMPONENT>
void scale_component(vfx_particle_system_emitter* e, const vfx_expression_input* in, int32_t count) {
  float r;
  if (scalar_result(in, count, &r)) e->set_scale_component(COMPONENT, r);
}

using emitter = vfx_particle_system_emitter;

struct named_expression {
  const char* name;
  vfx_expression_fn callback;
};

// The checksum of the text is the key, so changing a name cuts off effects that refer to the old
// one. Additive entries aim at a variance: for sizes that is the key's slot plus one, passed to
// the plain set_curve.
constexpr named_expression EXPRESSIONS[] = {
    {"clerp_additive_color_start", additive_colour<VFX_COLOUR_START>},
    {"clerp_scale_color_start", scale_colour<VFX_COLOUR_START>},
    {"clerp_additive_color_mid_A", additive_colour<VFX_COLOUR_MID_A>},
    {"clerp_scale_color_mid_A", scale_colour<VFX_COLOUR_MID_A>},
    {"clerp_additive_color_mid_B", additive_colour<VFX_COLOUR_MID_B>},
    {"clerp_scale_color_mid_B", scale_colour<VFX_COLOUR_MID_B>},
    {"clerp_additive_color_end", additive_colour<VFX_COLOUR_END>},
    {"clerp_scale_color_end", scale_colour<VFX_COLOUR_END>},
    {"clerp_opacity_scale", set_field<&emitter::opacity_scale>},
    {"clerp_opacity_start", opacity_key<VFX_COLOUR_START>},
    {"clerp_opacity_mid_A", opacity_key<VFX_COLOUR_MID_A>},
    {"clerp_opacity_mid_B", opacity_key<VFX_COLOUR_MID_B>},
    {"clerp_opacity_end", opacity_key<VFX_COLOUR_END>},
    {"clerp_additive_lifetime", set_field<&emitter::lifetime_variance>},
    {"clerp_scale_lifetime", scale_lifetime},
    {"clerp_additive_speed", set_field<&emitter::speed_variance>},
    {"clerp_scale_speed", scale_speed},
    {"clerp_emission_rate", set_curve<VFX_CURVE_EMISSION_RATE>},
    {"clerp_emission_rate_scale", set_field<&emitter::emission_rate_scale>},
    {"clerp_size_scale", set_field<&emitter::size_scale>},
    {"clerp_additive_size_start", set_curve<VFX_CURVE_SIZE_START + 1>},
    {"clerp_scale_size_start", scale_size<VFX_CURVE_SIZE_START>},
    {"clerp_additive_size_mida", set_curve<VFX_CURVE_SIZE_MID_A + 1>},
    {"clerp_scale_size_mida", scale_size<VFX_CURVE_SIZE_MID_A>},
    {"clerp_additive_size_midb", set_curve<VFX_CURVE_SIZE_MID_B + 1>},
    {"clerp_scale_size_midb", scale_size<VFX_CURVE_SIZE_MID_B>},
    {"clerp_additive_size_end", set_curve<VFX_CURVE_SIZE_END + 1>},
    {"clerp_scale_size_end", scale_size<VFX_CURVE_SIZE_END>},
    {"clerp_additive_angular_speed_start", additive_angular<&emitter::angular_variance_birth>},
    {"clerp_scale_angular_speed_start", scale_angular<&emitter::angular_variance_birth, VFX_CURVE_ANGULAR_BIRTH>},
    {"clerp_additive_angular_speed_end", additive_angular<&emitter::angular_variance_death>},
    {"clerp_scale_angular_speed_end", scale_angular<&emitter::angular_variance_death, VFX_CURVE_ANGULAR_DEATH>},
    {"clerp_scale", scale_all},
    {"clerp_scale_x", scale_component<0>},
    {"clerp_scale_y", scale_component<1>},
    {"clerp_scale_z", scale_component<2>},
    {"clerp_weight_start", set_field<&emitter::weight_birth>},
    {"clerp_weight_end", set_field<&emitter::weight_death>},
    {"clerp_weight_scale", set_field<&emitter::weight_scale>},
    {"clerp_texture_anim_rate", set_curve<VFX_CURVE_TEXTURE_ANIM_RATE>},
};

// The lambda fills the table once, on the first call; later calls return the same table.
const vfx_expression_table& expressions() {
  static const vfx_expression_table table = [] {
    vfx_expression_table t;
    vfx_expressions_register(&t);
    return t;
  }();
  return table;
}

}  // namespace

int32_t vfx_expressions_register(vfx_expression_table* table) {
  if (table == nullptr) return 0;
  int32_t registered = 0;
  for (const named_expression& e : EXPRESSIONS) {
    // An insert that answers NONE is not counted, so a result below the number of entries reveals
    // a checksum clash or a full table.
    if (table->insert(name_crc(e.name, 0), e.callback) != vfx_expression_table::NONE) ++registered;
  }
  return registered;
}

vfx_expression_fn vfx_expression_find(uint32_t name_checksum) {
  vfx_expression_fn* found = const_cast<vfx_expression_table&>(expressions()).find(name_checksum);
  // The callback is copied out, so callers never hold a pointer into the table.
  return found ? *found : nullptr;
}

int32_t vfx_expression_count() { return static_cast<int32_t>(expressions().count()); }

int32_t vfx_variable_index(uint32_t variable_checksum) {
  game_variables& v = game_vars();
  // Looking up first gives the same checksum the same index however many effects name it.
  if (int32_t* found = v.table.find(variable_checksum)) return *found;
  // The limit is tested before the insert, so a full store gains no entry. A failed insert leaves
  // next unchanged and the index free for another variable.
  if (v.next >= VFX_VARIABLES_MAX ||
      v.table.insert(variable_checksum, v.next) == uint_data_hash_table<int32_t, VFX_VARIABLES_MAX>::NONE) {
    msg_set("effect variables: all %d game variables are taken (checksum 0x%08x)", VFX_VARIABLES_MAX,
            variable_checksum);
    return -1;
  }
  return v.next++;
}

void vfx_variable_set(int32_t index, float value) {
  // An index of -1 from a failed vfx_variable_index is ignored here. The check is against the
  // array size, not against next, so an index not handed out yet is accepted too.
  if (index >= 0 && index < VFX_VARIABLES_MAX) game_vars().values[index] = value;
}

float vfx_variable_value(int32_t index) {
  return index >= 0 && index < VFX_VARIABLES_MAX ? game_vars().values[index] : 0.0f;
}

int32_t vfx_variables_used() { return game_vars().next; }

// Numbering restarts at 0, so an index kept from before the reset may now belong to a different
// variable and has to be looked up again.
void vfx_variables_reset() { game_vars() = game_variables{}; }

// The range may run backwards: with lo 10, hi 0 and outputs 0 to 1, an x of 2.5 gives w = (2.5 -
// 10) / (0 - 10) = 0.75. When lo equals hi, w stays 0 and the result is out_lo, which avoids a
// division by zero.
float vfx_clerp(float x, float lo, float hi, float out_lo, float out_hi) {
  const float low = lo < hi ? lo : hi;
  const float high = lo < hi ? hi : lo;
  if (x < low) x = low;
  if (x > high) x = high;
  float w = hi != lo ? (x - lo) / (hi - lo) : 0.0f;
  // Written as a negated test so that a NaN, which fails every comparison, also becomes 0 and
  // yields out_lo.
  if (!(w >= 0.0f)) w = 0.0f;
  if (w > 1.0f) w = 1.0f;
  return out_lo + w * (out_hi - out_lo);
}

void vfx_clerp4(float out[4], float x, float lo, float hi, const float out_lo[4], const float out_hi[4]) {
  for (int i = 0; i < 4; ++i) out[i] = vfx_clerp(x, lo, hi, out_lo[i], out_hi[i]);
}

float vfx_input_value(const vfx_expression_input& input) {
  return input.kind == VFX_INPUT_GAME_VARIABLE ? vfx_variable_value(input.variable) : input.value[0];
}

// Expressions run in template order, so when two write the same field the later one wins.
void effect_instance_apply_expressions(effect_instance* instance) {
  const vfx_effect_template* t = instance ? instance->effect_template : nullptr;
  if (!t) return;
  for (const vfx_expression& e : t->expressions) {
    vfx_emitter_instance* target = effect_instance_emitter(instance, e.emitter);
    // This ends the whole pass, not just this expression; values written by earlier expressions
    // stay in place.
    if (!target || !target->emitter) return;
    if (e.callback) e.callback(target->emitter, e.inputs, e.input_count);
    target->changed = true;
  }
}
