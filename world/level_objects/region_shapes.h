#pragma once
// What the spawn and trigger regions share: the "bb" box as the zone files hold it (six floats,
// minimum then maximum, in the region's own frame), and the allocator-tag test of a handle.

#include "base/geometry.h"
#include "base/matrix.h"
#include "world/object_handle.h"

class prop_block;

// The "bb" box of a block; false (box zero) when absent, of another size or not finite. With
// `deepen`, an axis whose maximum is not above its minimum is made 1 m deep (the maximum moves up).
bool region_read_box(const prop_block* block, bbox* out, bool deepen = true);
bool region_write_box(prop_block* block, const bbox& box);

// A high-tag handle: its allocator tag (bits 23..16) is 0x80 or above.
inline bool region_handle_is_high_tag(object_handle handle) { return ((handle >> 16) & 0xffu) >= 0x80u; }

// Whether the point lies in the box placed at the position with the orientation.
bool region_box_contains(const bbox& local, const vector3& position, const matrix33& orientation, const vector3& point);
