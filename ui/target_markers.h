#pragma once
// Ground markers: a ring on the ground at a host object, made as an effect of the row
// "gp_marker_target_a" parented to the host, sized by a radius and coloured yellow each frame,
// placed again while the camera is near and stopped when the host is gone. A host may carry
// several; removing a host's markers stops every one of them.

#include <cstdint>

#include "base/object_handle.h"
#include "base/vector.h"

constexpr const char* TARGET_MARKER_EFFECT_ROW = "gp_marker_target_a";
// The marker stands this far above the ground point.
constexpr float TARGET_MARKER_RAISE = 0.02f;
// The marker's size is this times its radius.
constexpr float TARGET_MARKER_SIZE_PER_RADIUS = 0.65f;
// Within this distance of the camera the marker is placed again every frame.
constexpr float TARGET_MARKER_PLACE_DISTANCE = 30.0f;
// The radius of the callers that give none (the level nodes' and the upgrade nodes' markers).
constexpr float TARGET_MARKER_DEFAULT_RADIUS = 1.5f;
// Colour 1 of the highlight colours: yellow, neutral.
constexpr float TARGET_MARKER_COLOUR[4] = {0.9f, 0.3f, 0.0f, 1.0f};
// The effect parameter that keeps the marker's radius (past the parameters the effects write).
constexpr int TARGET_MARKER_RADIUS_PARAM = 14;

// A marker on the host: at the offset turned by the host's orientation from the host's place, or
// with `use_action_node` from the host's action node (itself, or its first child that is one) while
// no one occupies it; a vehicle's marker sits on the terrain under that point. Its effect's handle,
// or none when the host is unknown or the effect was not made (the reason in the message buffer).
object_handle target_marker_add(object_handle host, const vector3& offset, bool use_action_node, float radius);
// Stops every marker effect of the host.
void target_marker_remove(object_handle host);
// Stops one marker by its effect's handle; false when the handle names no marker.
bool target_marker_stop(object_handle marker);
// The host's markers still running (not stopped).
int target_marker_count(object_handle host);
