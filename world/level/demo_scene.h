#pragma once
// The fallback scene of a run without a level to start: a ground plane and a few boxes as mesh
// instances made from the demo records the content build writes into the data folder
// ("demo_box.cmrec" / ".gmrec", "demo_ground.cmrec" / ".gmrec", "demo_materials.matrec"), lit by
// the scene's sun.

// Loads the records and places the instances in the render world's scene; false with a reason
// (nothing left behind) when a record is missing or refused or the renderer is not up.
bool demo_scene_create();
// Has the demo scene made at the next hand-off of the gameplay state (its pre-render callbacks run
// while the main thread holds the renderer's context); false when the callback cannot be added.
bool demo_scene_request();
// Releases the instances, materials and the mesh (nothing when there is no demo scene).
void demo_scene_release();
bool demo_scene_active();
// Instances placed (the ground first).
int demo_scene_instance_count();
class rl_mesh_instance;
rl_mesh_instance* demo_scene_instance(int index);
