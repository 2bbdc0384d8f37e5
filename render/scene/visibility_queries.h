#pragma once
// The GPU visibility query records. Every entity the main view tests owns one. The render thread
// draws each record's box with "rl_vis_query" between the begin and end of an occlusion query;
// results arrive a frame or more later and are smoothed, so an entity counts as hidden only after
// several reads in a row found no visible pixel. Queries are never waited for.
//
// The record pool is process-wide and has one lock: records are created, read and issued on the
// render thread and released by entity destructors on any thread.

#include <cstdint>

#include "base/geometry.h"
#include "render/core/rl_query_pool.h"

class rl_camera;
class rl_scene_entity;

constexpr int32_t RL_VIS_QUERY_CAPACITY = 2048;
constexpr int32_t RL_VIS_QUERY_INITIAL_RESULT = 1000000000;  // no result received yet
constexpr int32_t RL_VIS_QUERY_SLOTS = 3;                    // queries a record can hold
constexpr int32_t RL_VIS_QUERY_ISSUE_LIMIT = 2;              // a new query only below this many
constexpr float RL_VIS_QUERY_CAMERA_JUMP = 3.0f;             // a larger move releases every record
// Record flags.
constexpr uint32_t RL_VIS_QUERY_CAMERA_INSIDE = 0x1;  // the camera was in the guard box at the last issue
constexpr uint32_t RL_VIS_QUERY_READ = 0x2;           // read this frame
// Read verdicts.
constexpr int32_t RL_VIS_UNDECIDED = 0, RL_VIS_HIDDEN = 1, RL_VIS_VISIBLE = 2;
// Entity flags that keep an entity out of GPU queries (bits 2 and 3).
constexpr uint16_t RL_ENTITY_NO_QUERIES = 0x000C;
// Render flag bit 8: no GPU queries while the first overlay view exists.
constexpr uint16_t RL_RENDER_NO_OVERLAY_QUERIES = 0x0100;

struct rl_vis_query {
  int32_t result = RL_VIS_QUERY_INITIAL_RESULT;
  rl_scene_entity* owner = nullptr;
  uint32_t flags = 0;
  uint8_t pending = 0;
  int8_t countdown = 0;
  rl_query_handle queries[RL_VIS_QUERY_SLOTS];  // oldest first
  vector3 guard_min, guard_max;                 // the entity's local frame
  vector3 centre;
  vector3 size;
};

// Takes a record for the entity and computes its box with the camera's near distance; false (the
// entity's visibility_slot stays -1) when every record is taken or there is no query pool.
bool rl_vis_query_create(rl_scene_entity* entity, float near_distance);
// The verdict of the entity's record (RL_VIS_UNDECIDED without one); takes at most one new result.
int32_t rl_vis_query_read(rl_scene_entity* entity);
// Reseeds the records' own generator of the countdown's jitter (a visible read sets 3 + raw mod 3).
void rl_vis_query_seed(uint32_t seed);
// Frees the entity's record and its queries in flight; its visibility_slot becomes -1. Any thread.
void rl_vis_query_release(rl_scene_entity* entity);
// Render thread, once a frame after the depth pre-pass: draws the box of every record under a new
// query (at most two in flight each) with the camera's view-projection.
void rl_vis_query_issue(rl_camera* camera);
// Drops the records not read since the last call and clears the read bits; when the camera moved
// more than 3 units since the last call every record is released.
void rl_vis_query_end_frame(const vector3& camera_position);
// The query drawing for the calling thread's device: the unit box and "rl_vis_query" with its
// parameters (renderer start-up). False when the library lacks the shader or the device gives no
// buffers; the queries are then not drawn.
bool rl_vis_query_startup();
// Releases every record and the device objects of the query drawing (renderer shut-down).
void rl_vis_query_shutdown();
int32_t rl_vis_query_used_count();
// A copy of record `index` (tests and debug displays); false for a free record or a bad index.
bool rl_vis_query_get(int32_t index, rl_vis_query* out);
// The drawn box (size s x 1.1 + 0.1 about the local box's centre) and the guard box (the local box
// grown by s x 0.05 + near + 1.1) of a local box.
void rl_vis_query_box(const vector3& local_min, const vector3& local_max, float near_distance, rl_vis_query& record);
