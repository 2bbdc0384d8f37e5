#pragma once
// Stitch pieces: the prebuilt chunk pieces a terrain subzone places at fixed positions. Attaching a
// subzone instantiates each of its stitch records (a mesh instance per chunk piece and skirt
// instances per seam); detaching releases them. At most 3000 stitch piece instances live at once.
//
// A stitch chunk's pieces are its general objects (sub-mesh index and box from the chunk file);
// the chunk files carry no seam records, so only a record's own seams (with the subzone's skirt
// mesh) make skirts.

#include <cstdint>

struct subzone_stitch;
struct subzone_record;
struct terrain_record;

constexpr int STITCH_INSTANCE_LIMIT = 3000;
// The record without a chunk: only skirts, placed by its own seams (the name compares case-blind).
constexpr const char* STITCH_ROAD_NAME = "_Road";

void stitch_instantiate(subzone_stitch* record, terrain_record* terrain, bool first_pass, subzone_record* subzone);
void stitch_release(subzone_stitch* record);
int stitch_live_count();
