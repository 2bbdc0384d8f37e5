#pragma once
// A static mesh's collision shapes: the mesh library keeps each static mesh's collision block as
// bytes; this builds its shapes into the shape registry once the mesh is filed and releases them
// with the mesh (the game installs both as the library's collision hooks).

struct static_mesh;

// Loads the mesh's collision block, if any, and notes the shapes' registry indices in the record.
// A block that does not load leaves the mesh without collision (the reason is printed).
void static_mesh_collision_build(static_mesh* mesh);
// Releases the shapes the build registered; the mesh is left without collision.
void static_mesh_collision_release(static_mesh* mesh);
