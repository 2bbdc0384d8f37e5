#pragma once
// Material effects on render instances that the destruction code starts and removes by handle,
// and the override material maps registered for render instances. The game installs them in
// destruction's effect record hooks (destruction/effect_record_hooks.h); the effects destruction
// starts, follows and stops by handle are effect objects (effects/object_effect.h).
//
// MINIMAL: material effects on render instances are not built. A material effect made here is a
// record (instance, row) that callers and tests count; nothing is drawn.

#include <cstdint>

// A material effect of the row on a render instance for `duration_ms` (-1 for a row below 0 or
// a full table); removing a handle twice does nothing.
int32_t material_effect_add(const void* instance, int row, int32_t duration_ms, uint32_t flags);
void material_effect_remove(int32_t handle);
int material_effect_live_count();
// Forgets every material effect record.
void effect_records_clear();

// The override material map registered for a render instance, or null (none are registered).
const void* instance_material_override_find(const void* instance);
