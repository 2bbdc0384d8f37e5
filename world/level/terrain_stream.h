#pragma once
// The stream types of terrain, terrain subzones and landmark LODs: "Terrain" (4, ".cterrain_pc" +
// ".gterrain_pc"), "Terrain Hi-LOD" (21, ".ctmesh_pc" + ".gtmesh_pc") and "Landmark LOD" (22,
// ".clandmark_pc" + ".glandmark_pc"), both parts aligned to 16, with their load and unload
// callbacks.

constexpr int TERRAIN_STREAM_TYPE = 4;
constexpr int TERRAIN_HI_LOD_STREAM_TYPE = 21;
constexpr int LANDMARK_LOD_STREAM_TYPE = 22;

bool terrain_stream_register();
