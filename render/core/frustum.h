#pragma once
// Frustum geometry over the base library's `view_frustum`: the frustums of perspective and
// orthographic cameras and of two field-of-view angles, the volume of possible shadow casters
// under a directional light, corners, bounding box, a frustum moved into another frame, and the
// look-at view matrix.
//
// Slot order of a camera frustum: 0 left, 1 top, 2 right, 3 bottom (the side planes in order
// around the view), 4 far (normal forward), 5 near (normal -forward). A point p is outside a plane
// when normal . p + d > 0. Corner 0 is the apex; 1-4 lie on the far plane and 5-8 on the near one,
// at the side-plane pairs (0,1), (1,2), (2,3), (3,0).

#include "base/geometry.h"

constexpr int VIEW_FRUSTUM_SLOT_FAR = 4;
constexpr int VIEW_FRUSTUM_SLOT_NEAR = 5;
constexpr int VIEW_FRUSTUM_CORNER_COUNT = 9;

// Writes plane slot `slot` with its corner indices and sets the changed flag.
void view_frustum_set_plane(view_frustum& f, int slot, const plane& p);

// Six planes from the projection's m00, m11 and m22 (half extents m22 / m00 across and
// m22 / m11 up at unit distance).
void view_frustum_build_perspective(view_frustum& out, const matrix33& orientation, const vector3& position,
                                    const matrix44& projection, float near_distance, float far_distance);
// Six planes of a box-shaped view.
void view_frustum_build_ortho(view_frustum& out, const vector3& position, const matrix33& orientation,
                              float near_distance, float far_distance, float half_width, float half_height);
// Six planes from the horizontal and vertical field of view in degrees.
void view_frustum_build_fov(view_frustum& out, const matrix33& orientation, const vector3& position,
                            float horizontal_degrees, float vertical_degrees, float near_distance, float far_distance);

// The convex volume of everything that can cast a shadow into the view frustum under a light
// along `light` (pointing from the scene toward the light): the faces turned away from the light,
// the planes through the silhouette edges along the light, and a cap of normal `light` through
// origin + light x cap distance. The changed flag ends at 0.
void view_frustum_caster_volume(view_frustum& out, const view_frustum& view, const vector3& light, float cap_distance);

// Corner 0-8 (see above); false, writing nothing, for another index or a corner at infinity.
bool view_frustum_corner(const view_frustum& f, int index, vector3& out);
// The box of the apex and the four far corners.
void view_frustum_bbox(const view_frustum& f, vector3& out_min, vector3& out_max);
// The frustum expressed in the frame of (orientation, position): points p of that frame are
// position + p turned by the orientation.
void view_frustum_transform(const view_frustum& f, view_frustum& out, const matrix33& orientation,
                            const vector3& position);
void view_frustum_copy(view_frustum& destination, const view_frustum& source);
// A frustum made from the planes of another (the visibility views' frustums): every slot made
// fresh, the source's planes copied, the changed flag clear; the destination's origin is kept.
view_frustum& view_frustum_copy_planes(view_frustum& destination, const view_frustum& source);

// Row-vector view matrix of a camera at the eye looking at the target.
void view_matrix_look_at(const vector3& target, matrix44& out, const vector3& eye, const vector3& up_hint);
// The view matrix of an orientation at a point: rows (r.x, u.x, f.x, 0), (r.y, u.y, f.y, 0),
// (r.z, u.z, f.z, 0), (-r.p, -u.p, -f.p, 1).
void view_matrix_from_frame(matrix44& out, const matrix33& orientation, const vector3& point);
