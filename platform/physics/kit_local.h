#pragma once
// Everything inside the physics kit at once, for the kit's tests and benchmarks that reach into its
// records. The kit's own sources never include this header: each includes the parts it uses, the
// records behind the kit's ids and pointers (kit_*_state.h), what the sources call of one another
// (kit_*_internal.h), the counting allocator (kit_heap.h), the math to Bullet (kit_bullet_math.h)
// and the refusals (kit_errors.h), none of which includes a header of the kit's operations, so the
// kit's sources include one another's headers in one direction only.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/physics/kit_action.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_cast_internal.h"
#include "platform/physics/kit_character.h"
#include "platform/physics/kit_character_state.h"
#include "platform/physics/kit_constraint.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_phantom_state.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_region.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"
