#pragma once
// Object streaming: the per-frame group pass that streams the objects of activated groups in and
// those of deactivated groups out, the readiness test of one object (its container, with the
// substitute chunks for movers whose container failed), streaming one object in, the subtree
// pass that tells ancestors, and the collection of a group's objects.

#include <cstdint>

#include "world/world.h"

struct spatial_entry;

constexpr int WORLD_COLLECT_MAX = 4096;
constexpr int WORLD_COLLECT_CONSTRAINTS = 512;
// Microseconds per frame for groups to activate and to deactivate.
constexpr int64_t STREAM_IN_BUDGET_US = 5000;
constexpr int64_t STREAM_OUT_BUDGET_US = 2000;

constexpr const char* MISSING_CHUNK_NAME = "missing_chunk.zvkchunkx";
constexpr const char* MISSING_DESTROYABLE_NAME = "missing_destroyable.zvkchunkx";
constexpr uint8_t OBJECT_SUBTYPE_GENERAL_MOVER = 0;
constexpr uint8_t OBJECT_SUBTYPE_ZVK_MOVER = 1;

// The group pass: groups to activate stream in when every object is ready (5 ms), groups to
// deactivate stream out when none is in range or refuses (2 ms, single player only); then the
// pending stream kinds. True while some object waits for its container.
bool world_stream_objects(world* w, bool no_time_limit);
// Whether the object may stream in now; requests its container the first time. A failed container
// destroys the object, or gives a mover its substitute chunk (ready).
bool object_stream_check(object* obj, world* w);
// object_stream_check, and the parent is gone or streamed in.
bool object_stream_check_with_parent(object* obj, world* w);
// Marks the object streamed in, tells it, and queues the subtree pass on its ancestors.
void object_stream_in(object* obj, world* w);
// The pending pass of kind 2 on one object (see world_run_pending); whether it is streamed in.
bool object_subtree_stream_pass(object* obj, world* w);

// Gathers the objects of a group, each with its topmost ancestor and that one's whole subtree,
// constraints last; each gets the collected mark. The number collected.
int group_collect_objects(world* w, spatial_entry* group);
// The list the last collect filled.
object* const* world_collected_objects(int* count);
