#pragma once
// Effects that the destruction code starts, follows and stops by handle: one-shot and looping
// effects at a point or on an object, their float parameters and tint; material effects on render
// instances; and the override material maps registered for render instances. The game installs
// them in destruction's effect record hooks (destruction/effect_record_hooks.h).
//
// MINIMAL: effect objects and particles are not built. An effect made here is a record (row,
// place, owner, parameters, tint, stopped) that callers and tests read; nothing is emitted. The
// template radius of a row is 1.0 and its budget category 1 unless the stand-in setters gave others.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

constexpr int EFFECT_RECORD_CAPACITY = 512;
constexpr int EFFECT_RECORD_PARAMS = 14;

struct effect_record {
  int32_t row = -1;
  vector3 position;
  matrix33 orientation;
  object_handle owner = OBJECT_HANDLE_NONE;  // the object it follows or plays for
  float strength = 1.0f;
  bool looping = false;
  float params[EFFECT_RECORD_PARAMS] = {};
  float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  bool tinted = false;
  bool alive = false;
  uint16_t serial = 0;
};

// A live effect of the row; its handle, or -1 for a row below 0 or a full table.
int32_t effect_create_by_index(int row, const vector3& position, const matrix33& orientation, object_handle owner,
                               float strength, bool looping);
// The live record of a handle, or null.
effect_record* effect_record_from_handle(int32_t handle);
bool effect_alive(int32_t handle);
// The place of a live effect; false for a handle that names none.
bool effect_position(int32_t handle, vector3* out);
// Level 1 stops emitting; the record is gone at once.
void effect_stop(int32_t handle, int level);
void effect_set_param(int32_t handle, int index, float value);
void effect_set_tint(int32_t handle, const float rgba[4]);
void effect_set_transform(int32_t handle, const vector3& position, const matrix33& orientation);
// The radius of the row's template (1.0 when none is known).
float effect_template_radius(int row);
// The radius of a live effect: its row's template radius.
float effect_radius(int32_t handle);
int effect_live_count();
void effect_records_clear();
// The budget category (0 to 3) of the row's template: 1 unless effect_category_stand_in gave one.
int effect_category(int row);
// Gives row `row` the template radius or budget category (tests).
void effect_radius_stand_in(int row, float radius);
void effect_category_stand_in(int row, int category);

// A material effect of the row on a render instance for `duration_ms` (-1 for a row below 0 or
// a full table); removing a handle twice does nothing.
int32_t material_effect_add(const void* instance, int row, int32_t duration_ms, uint32_t flags);
void material_effect_remove(int32_t handle);
int material_effect_live_count();

// The override material map registered for a render instance, or null (none are registered).
const void* instance_material_override_find(const void* instance);
