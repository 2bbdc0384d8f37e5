/*
 * Turns a camera's placement and lens into matrices and frustums, and projects points and boxes to
 * pixels. rl_camera_set makes a camera current for the calling thread and writes its matrices to
 * the state manager; the screen projection functions read those matrices back, so they need that
 * call first. Positions are made relative to the state's render origin before they meet a matrix.
 * Apart from this, the hand-off keeps a separate render camera, a snapshot of the main one.
 */
#include "render/core/camera.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "base/message.h"
#include "render/core/frustum.h"
#include "render/core/rl_context.h"
#include "render/core/rl_state_manager.h"

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453f;
constexpr float RADIANS_TO_DEGREES = 57.29583f;
// The clip plane of a box crossing the camera plane lies this far beyond the near distance.
constexpr float NEAR_CLIP_MARGIN = 0.001f;

std::atomic<int32_t> g_live_cameras{0};
// One per thread: a camera made current on one thread is not current on another.
thread_local rl_camera* t_current = nullptr;
// The main camera is only pointed at and stays its owner's to release; the render camera is owned
// here and is replaced at each hand-off.
rl_camera* g_main_camera = nullptr;
rl_camera* g_render_camera = nullptr;

// Perspective widens the tangent, not the angle: 90 degrees at aspect 2 gives 2 * atan(2), about
// 126.9 degrees, not 180. For an orthographic camera the field of view is a length, and so is the
// result.
float horizontal_fov(const rl_camera* camera, float aspect) {
  if (camera->orthographic != 0) return aspect * camera->field_of_view;
  float t = std::tan(camera->field_of_view * DEGREES_TO_RADIANS * 0.5f);
  return 2.0f * std::atan(aspect * t) * RADIANS_TO_DEGREES;
}

bool same_floats(const void* a, const void* b, size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

// Skips the work while the inputs equal those of the last build. The aspect is not compared
// itself; a change of it shows through the projection, so camera->projection must be rebuilt
// before this is called.
void rebuild_frustums(rl_camera* camera, float aspect) {
  rl_camera::frustum_source source{camera->transform,    camera->projection,          camera->near_distance,
                                   camera->far_distance, camera->second_far_distance, camera->field_of_view,
                                   camera->orthographic};
  if (source == camera->frustum_built_from) return;
  camera->frustum_built_from = source;
  // The frustums use the world position, unlike the view matrix, which is relative to the render
  // origin. The two differ in their far distance alone.
  const matrix43& t = camera->transform;
  if (camera->orthographic != 0) {
    float h = camera->field_of_view;
    view_frustum_build_ortho(camera->frustum, t.position, t.orientation, camera->near_distance, camera->far_distance,
                             aspect * h, h);
    view_frustum_build_ortho(camera->far_frustum, t.position, t.orientation, camera->near_distance,
                             camera->second_far_distance, aspect * h, h);
    return;
  }
  view_frustum_build_perspective(camera->frustum, t.orientation, t.position, camera->projection, camera->near_distance,
                                 camera->far_distance);
  view_frustum_build_perspective(camera->far_frustum, t.orientation, t.position, camera->projection,
                                 camera->near_distance, camera->second_far_distance);
}

// Tests in clip space, where a visible point has x and y within -w..w. Clip z is 0 at the near
// distance, so "behind" includes points in front of the camera but nearer than that. No bit marks
// a point beyond the far distance.
uint8_t outcode_of(const vector4& c) {
  uint8_t code = 0;
  if (c.x < -c.w) code |= RL_OUTCODE_LEFT;
  if (c.x > c.w) code |= RL_OUTCODE_RIGHT;
  if (c.y < -c.w) code |= RL_OUTCODE_BOTTOM;
  if (c.y > c.w) code |= RL_OUTCODE_TOP;
  if (c.z <= 0.0f) code |= RL_OUTCODE_BEHIND;
  return code;
}

// The growing screen rectangle of a box.
struct screen_bounds {
  // These four have no starting values: whoever creates the struct must seed them before the first
  // add.
  float min_x, min_y, max_x, max_y;
  int points = 0;
  void add(const vector3& p) {
    min_x = std::fmin(min_x, p.x);
    min_y = std::fmin(min_y, p.y);
    max_x = std::fmax(max_x, p.x);
    max_y = std::fmax(max_y, p.y);
    ++points;
  }
};

// Neighbours of each box corner (corners 0-3 one face in ring order, corner i joined to i + 4).
constexpr int CORNER_NEIGHBOURS[BBOX_CORNER_COUNT][3] = {{1, 3, 4}, {2, 0, 5}, {3, 1, 6}, {0, 2, 7},
                                                         {5, 7, 0}, {6, 4, 1}, {7, 5, 2}, {4, 6, 3}};

// A box some of whose corners lie behind the camera: the corners in front of a plane just beyond
// the near distance and the points where edges cross that plane. False when a point cannot be
// projected or none is left.
bool clipped_bounds(const rl_camera* camera, const vector3& min, const vector3& max, const vector3& origin,
                    const matrix44& view_projection, const matrix44& viewport, screen_bounds& bounds) {
  const matrix43& t = camera->transform;
  // Plane and corners are both relative to the render origin. The margin puts crossing points
  // slightly past the near distance (0.101 for a near distance of 0.1), so their clip z stays
  // above 0 and the divide below fills in the screen position, which `project` reads without
  // checking the state.
  plane clip;
  plane_from_normal_point(clip, t.orientation.forward,
                          t.position - origin + t.orientation.forward * (camera->near_distance + NEAR_CLIP_MARGIN));
  vector3 corners[BBOX_CORNER_COUNT];
  bbox_corners(corners, min - origin, max - origin);
  bool behind[BBOX_CORNER_COUNT];
  for (int i = 0; i < BBOX_CORNER_COUNT; ++i) behind[i] = vector3_distance_to_plane(corners[i], clip) < 0.0f;
  auto project = [&](const vector3& relative) {
    rl_projected_point p;
    rl_projected_point_set(p, relative, vector3{}, view_projection);
    if (p.clip.w <= 0.0f) return false;
    rl_projected_point_divide(p, viewport);
    bounds.add(p.screen);
    return true;
  };
  for (int i = 0; i < BBOX_CORNER_COUNT; ++i) {
    if (!behind[i]) {
      if (!project(corners[i])) return false;
      continue;
    }
    // Edges are followed from their hidden end to a visible one, so each crossing edge adds its
    // point once; a hidden corner with three hidden neighbours adds nothing.
    for (int n : CORNER_NEIGHBOURS[i]) {
      vector3 crossing;
      if (behind[n] || !segment_plane_intersect(crossing, corners[i], corners[n], clip)) continue;
      if (!project(crossing)) return false;
    }
  }
  return bounds.points > 0;
}

}  // namespace

// ---- the camera object ----

// Bit for bit: a frustum is rebuilt for any change at all.
bool rl_camera::frustum_source::operator==(const frustum_source& o) const {
  return same_floats(&transform, &o.transform, sizeof(transform)) &&
         same_floats(&projection, &o.projection, sizeof(projection)) && near_distance == o.near_distance &&
         far_distance == o.far_distance && second_far_distance == o.second_far_distance &&
         field_of_view == o.field_of_view && orthographic == o.orthographic;
}

rl_camera* rl_camera_new() {
  auto* camera = new (std::nothrow) rl_camera;
  if (camera == nullptr) {
    msg_set("Out of memory for a camera.");
    return nullptr;
  }
  view_frustum_init(camera->frustum);
  view_frustum_init(camera->far_frustum);
  g_live_cameras.fetch_add(1);
  return camera;
}

// Only the calling thread's pointer can be cleared here. A camera that is current on another
// thread, or set as the main one, must be unset there before it is released.
rl_camera::~rl_camera() {
  if (t_current == this) t_current = nullptr;
}

// Cameras from rl_camera_new must end here rather than by a plain delete, or the live count stays
// too high.
void rl_camera::release() {
  g_live_cameras.fetch_sub(1);
  delete this;
}

int32_t rl_camera_live_count() { return g_live_cameras.load(); }

rl_camera* rl_camera_current() { return t_current; }
// Moves the pointer only; the state manager keeps the matrices of the last rl_camera_set.
void rl_camera_make_current(rl_camera* camera) { t_current = camera; }

// Laid out for row vectors, with depth running from 0 at the near distance to 1 at the far one, so
// the two distances must differ. For near 1 and far 101 in perspective, m[2][2] is 1.01 and
// m[3][2] is -1.01: z = 1 gives 0, and z = 101 gives 101, which divided by w = 101 is 1.
void rl_camera_build_projection(const rl_camera* camera, float aspect, matrix44& out) {
  float zn = camera->near_distance, zf = camera->far_distance;
  out = matrix44{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
  if (camera->orthographic != 0) {
    float h = camera->field_of_view;
    // The field of view acts as half the visible height here: with 10 and aspect 2, the point x =
    // 20, y = 10 lands on the corner 1, 1.
    out.m[0][0] = 1.0f / (aspect * h);
    out.m[1][1] = 1.0f / h;
    out.m[2][2] = 1.0f / (zf - zn);
    out.m[3][2] = -zn / (zf - zn);
    out.m[3][3] = 1.0f;
    return;
  }
  float t = std::tan(camera->field_of_view * DEGREES_TO_RADIANS * 0.5f);
  out.m[0][0] = 1.0f / std::tan(horizontal_fov(camera, aspect) * DEGREES_TO_RADIANS * 0.5f);
  out.m[1][1] = 1.0f / t;
  out.m[2][2] = zf / (zf - zn);
  // Copies view depth into w, so the later division by w makes distant things smaller.
  out.m[2][3] = 1.0f;
  out.m[3][2] = -zn * zf / (zf - zn);
}

bool rl_camera_set(rl_camera* camera) {
  rl_device* device;
  rl_state_manager* s;
  if (camera == nullptr) {
    msg_set("No camera to make current.");
    return false;
  }
  // Checked before anything is changed, so a thread without a context keeps its previous current
  // camera.
  if (!rl_context_get(&device, &s)) return false;
  t_current = camera;
  // The aspect is read at this moment; a later change of it reaches the camera's matrices and
  // frustums at the next rl_camera_set.
  float aspect = device->data().aspect;
  // The view matrix expects points with this same origin subtracted, so the camera must be set
  // again after the render origin moves.
  vector3 relative = camera->transform.position - s->render_origin;
  view_matrix_from_frame(camera->view, camera->transform.orientation, relative);
  rl_camera_build_projection(camera, aspect, camera->projection);
  s->view = camera->view;
  s->projection = camera->projection;
  rl_state_update_matrices();
  // Has to follow the projection build above, since the frustums are made from camera->projection
  // and compared against it.
  rebuild_frustums(camera, aspect);
  s->flags |= RL_STATE_DIRTY;
  rl_state_set_camera_vector(relative);
  rl_state_upload_view_projection();
  return true;
}

void rl_camera_get_fov(const rl_camera* camera, float* vertical, float* horizontal) {
  rl_device* device = rl_context_device();
  // Without a device the horizontal value rests on the default aspect of rl_device_data.
  float aspect = device != nullptr ? device->data().aspect : rl_device_data{}.aspect;
  if (vertical != nullptr) *vertical = camera->field_of_view;
  if (horizontal != nullptr) *horizontal = horizontal_fov(camera, aspect);
}

// ---- the hand-off copy ----

void render_copy_camera(rl_camera* destination, const rl_camera* source) {
  if (destination == nullptr || source == nullptr || destination == source) return;
  destination->copy_entity_fields(*source);
  destination->projection = source->projection;
  destination->view = source->view;
  destination->field_of_view = source->field_of_view;
  view_frustum_copy(destination->frustum, source->frustum);
  view_frustum_copy(destination->far_frustum, source->far_frustum);
  destination->near_distance = source->near_distance;
  destination->far_distance = source->far_distance;
  destination->second_far_distance = source->second_far_distance;
  destination->orthographic = source->orthographic;
  destination->settings = source->settings;
  destination->effects = source->effects;
  // Travels with the frustums copied above, so the copy does not rebuild them for unchanged
  // inputs. Copied without them, it would make old frustums pass for current ones.
  destination->frustum_built_from = source->frustum_built_from;
}

void rl_camera_set_main(rl_camera* camera) { g_main_camera = camera; }
rl_camera* rl_camera_main() { return g_main_camera; }
rl_camera* rl_camera_render() { return g_render_camera; }

void rl_camera_release_render() {
  if (g_render_camera != nullptr) g_render_camera->release();
  g_render_camera = nullptr;
}

// The old copy is deleted first, so a pointer taken from rl_camera_render does not outlive the
// next hand-off. Without a main camera, or when the new one cannot be allocated, the render camera
// is left null.
void rl_camera_handoff_copy() {
  rl_camera_release_render();
  if (g_main_camera == nullptr) return;
  g_render_camera = rl_camera_new();
  render_copy_camera(g_render_camera, g_main_camera);
}

// ---- projection ----

void rl_projected_point_set(rl_projected_point& point, const vector3& world, const vector3& render_origin,
                            const matrix44& view_projection) {
  vector3 relative = world - render_origin;
  vector4_transform(point.clip, vector4{relative.x, relative.y, relative.z, 1.0f}, view_projection);
  point.outcode = outcode_of(point.clip);
  // Forgets any earlier divide; otherwise a reused point would keep its old screen position.
  point.state = 0;
}

void rl_projected_point_divide(rl_projected_point& point, const matrix44& viewport) {
  // A point is divided at most once per rl_projected_point_set. One found behind leaves `screen`
  // untouched, so callers look at the outcode or state before reading it.
  if ((point.state & (RL_POINT_PROJECTED | RL_POINT_BEHIND)) != 0) return;
  if (point.clip.z <= 0.0f) {
    point.state |= RL_POINT_BEHIND;
    return;
  }
  vector4 pixel;
  vector4_transform(pixel, point.clip, viewport);
  point.screen = {pixel.x / pixel.w, pixel.y / pixel.w, pixel.z / pixel.w};
  point.state |= RL_POINT_PROJECTED;
}

bool rl_project_to_screen(const vector3& point, bool allow_off_screen, float* x, float* y, float* depth) {
  if (x == nullptr || y == nullptr || depth == nullptr) return false;
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  rl_projected_point p;
  rl_projected_point_set(p, point, s->render_origin, s->view_projection);
  // Allowing off-screen points lifts the four side tests only; a point behind still fails, and the
  // outputs are then left unwritten.
  uint8_t failing = allow_off_screen
                        ? RL_OUTCODE_BEHIND
                        : RL_OUTCODE_LEFT | RL_OUTCODE_RIGHT | RL_OUTCODE_BOTTOM | RL_OUTCODE_TOP | RL_OUTCODE_BEHIND;
  if ((p.outcode & failing) != 0) return false;
  rl_projected_point_divide(p, s->viewport);
  *x = p.screen.x;
  *y = p.screen.y;
  *depth = p.screen.z;
  return true;
}

// Projects just the corners on the box's outline, which bound the whole box on screen. `clip` is
// left, top, right, bottom; it supplies the answer for an empty outline and the starting sides for
// a clipped box, but the rectangle is not cut to it. On failure the outputs are left unwritten.
rl_box_projection rl_project_box_classify(const vector3& min, const vector3& max, const float clip[4],
                                          const matrix44& viewport, float* x, float* y, float* width, float* height) {
  rl_device* device;
  rl_state_manager* s;
  // The clip plane comes from this camera but the matrices from the state, so both must stem from
  // the same rl_camera_set.
  const rl_camera* camera = t_current;
  if (camera == nullptr) {
    msg_set("No current camera to project a box with.");
    return RL_BOX_FAILED;
  }
  if (!rl_context_get(&device, &s)) return RL_BOX_FAILED;
  const vector3& origin = s->render_origin;
  vector3 outline[BBOX_SILHOUETTE_MAX];
  int count = bbox_silhouette(outline, camera->transform.position - origin, min - origin, max - origin);
  if (count == 0) {
    *x = clip[0];
    *y = clip[1];
    *width = clip[2] - clip[0];
    *height = clip[3] - clip[1];
    return RL_BOX_WHOLE_CLIP;
  }
  // Starting sides for the clipped case: points inside the clip size replace them, while a box
  // wholly left of 0 keeps its right side at 0.
  screen_bounds bounds{clip[2] - clip[0], clip[3] - clip[1], 0.0f, 0.0f};
  bool behind = false;
  rl_projected_point points[BBOX_SILHOUETTE_MAX];
  // Stops at the first point behind, leaving the rest of `points` unset; they are read only when
  // the loop ran to its end.
  for (int i = 0; i < count && !behind; ++i) {
    rl_projected_point_set(points[i], outline[i], vector3{}, s->view_projection);
    behind = (points[i].outcode & RL_OUTCODE_BEHIND) != 0;
  }
  if (behind) {
    if (!clipped_bounds(camera, min, max, origin, s->view_projection, viewport, bounds)) return RL_BOX_FAILED;
  } else {
    for (int i = 0; i < count; ++i) {
      rl_projected_point_divide(points[i], viewport);
      const vector3& p = points[i].screen;
      // Replaces the starting sides with the first point, so an unclipped box gets its exact
      // rectangle even when it is wholly off screen.
      if (i == 0) bounds = {p.x, p.y, p.x, p.y};
      bounds.add(p);
    }
  }
  *x = bounds.min_x;
  *y = bounds.min_y;
  *width = bounds.max_x - bounds.min_x;
  *height = bounds.max_y - bounds.min_y;
  return RL_BOX_RECTANGLE;
}

int32_t rl_project_box_to_screen(const vector3& min, const vector3& max, const float clip[4], const matrix44& viewport,
                                 float* x, float* y, float* width, float* height) {
  // 0 also stands for a box that takes the whole clip rectangle; the outputs are written in that
  // case, but not after a failure.
  return rl_project_box_classify(min, max, clip, viewport, x, y, width, height) == RL_BOX_RECTANGLE ? 1 : 0;
}

namespace {

rl_box_projection classify_in_viewport(const vector3& min, const vector3& max, float* x, float* y, float* width,
                                       float* height) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return RL_BOX_FAILED;
  const float clip[4] = {0.0f, 0.0f, float(device->width()), float(device->height())};
  return rl_project_box_classify(min, max, clip, s->viewport, x, y, width, height);
}

// Both ends, max(edge, 0) truncated, kept within [low, high], so a box beside the scissor gives an
// empty span on the scissor's edge rather than one outside it.
void clamp_span(float start, float size, int32_t low, int32_t high, int32_t& out_low, int32_t& out_high) {
  auto clamp = [low, high](float edge) {
    // The cap keeps the cast within 32 bits. With a scissor of 100..500, a span from 450 of size
    // 200 gives 450..500, and one from 20 of size 60 gives the empty 100..100.
    int32_t v = static_cast<int32_t>(std::fmin(std::fmax(edge, 0.0f), 2.0e9f));
    return v < low ? low : (v > high ? high : v);
  };
  out_low = clamp(start);
  out_high = clamp(start + size);
  if (out_high < out_low) out_low = out_high;
}

}  // namespace

int32_t rl_project_box_to_viewport(const vector3& min, const vector3& max, float* x, float* y, float* width,
                                   float* height) {
  return classify_in_viewport(min, max, x, y, width, height) == RL_BOX_RECTANGLE ? 1 : 0;
}

bool rl_project_box_to_scissor(const vector3& min, const vector3& max, int32_t out[4]) {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return false;
  const rl_rect& scissor = s->scissor;
  float x, y, w, h;
  // A box that cannot be projected, such as one wholly behind the camera, gets the full scissor,
  // so nothing is cut away by mistake. The false result is left for a missing context.
  if (classify_in_viewport(min, max, &x, &y, &w, &h) == RL_BOX_FAILED) {
    out[0] = scissor.left;
    out[1] = scissor.top;
    out[2] = scissor.right;
    out[3] = scissor.bottom;
    return true;
  }
  clamp_span(x, w, scissor.left, scissor.right, out[0], out[2]);
  clamp_span(y, h, scissor.top, scissor.bottom, out[1], out[3]);
  return true;
}
