/*
 * Expresses the half extents as opposite corners around the centre and leaves the search to the
 * general object query.
 */
#include "ai/driving/driving_queries.h"

#include "ai/population/spawn_helpers.h"
#include "world/level_objects/debris.h"

int debris_query_obb(const vector3& centre, const matrix33& orientation, const vector3& half_extents,
                     object_handle* out, int capacity) {
  return object_type_query_obb(DEBRIS_TYPE, half_extents * -1.0f, half_extents, centre, orientation, out, capacity);
}
