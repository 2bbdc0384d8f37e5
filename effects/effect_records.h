#pragma once
// Material effects for owners that hand a pointer of their own rather than a render instance
// (destruction's effect record hooks, the items' services), and the override material maps of
// render instances. The material effects on render instances are effects/material_effects.h.
//
// missing: the material effects of these owners (mover faders, items) on their render instances; a
// material effect made here is a record (owner, row) that callers and tests count. The owner
// pointer is never read.

#include <cstdint>

// A material effect of the row on the owner for `duration_ms`; -1 for a row below 0 or a full
// table. Removing a handle twice does nothing.
int32_t material_effect_add(const void* instance, int row, int32_t duration_ms, uint32_t flags);
// Removal of either kind goes through material_effect_remove (effects/material_effects.h), which
// hands a record's handle (marked with this bit) here.
constexpr int32_t EFFECT_RECORD_HANDLE_MARK = 0x40000000;
void effect_record_remove(int32_t handle);
void material_effect_remove(int32_t handle);
int material_effect_live_count();
// Forgets every material effect record.
void effect_records_clear();

// The effect material map a render instance shows while a material effect is on it, or null. The
// address is only compared.
const void* instance_material_override_find(const void* instance);
