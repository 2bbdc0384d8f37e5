#pragma once
// The stream containers of the vehicle meshes: one container per distinct mesh, named after it with
// ".ccar_pc", holding the mesh with its dependency list and the animation files of the animation set
// its interaction record names, without the files anim_files.xtbl preloads for the whole game. A
// mesh whose container exists already is skipped, so a reload or a package builds nothing twice.

#include <cstddef>
#include <cstdint>

struct xml_node;

constexpr int VEHICLE_CONTAINER_MESH_MAX = 100;        // meshes of one vehicles table
constexpr int VEHICLE_CONTAINER_INTERACTION_MAX = 50;  // interaction names with their animation set
constexpr int VEHICLE_CONTAINER_FILES_MAX = 50;        // animation files of one container
constexpr size_t VEHICLE_CONTAINER_NAME_SIZE = 64;
constexpr int VEHICLE_CONTAINER_CATEGORY = 29;
constexpr int VEHICLE_MESH_STREAM_TYPE = 10;
constexpr const char* VEHICLE_CONTAINER_EXTENSION = ".ccar_pc";

// What the builder needs of one "Vehicle" record.
struct vehicle_parse_info {
  char mesh[VEHICLE_CONTAINER_NAME_SIZE];
  char interaction[VEHICLE_CONTAINER_NAME_SIZE];  // "" none
  char wavebank[VEHICLE_CONTAINER_NAME_SIZE];     // "" none
};

struct vehicle_parse_info_list {
  vehicle_parse_info items[VEHICLE_CONTAINER_MESH_MAX];
  int count = 0;
};

// Interaction names with the animation set each names.
struct vehicle_interaction_anim_sets {
  char names[VEHICLE_CONTAINER_INTERACTION_MAX][VEHICLE_CONTAINER_NAME_SIZE];
  char sets[VEHICLE_CONTAINER_INTERACTION_MAX][VEHICLE_CONTAINER_NAME_SIZE];
  int count = 0;
};

// The animation files of one container in listing order.
struct vehicle_container_plan {
  char name[VEHICLE_CONTAINER_NAME_SIZE];
  int file_count = 0;
  char files[VEHICLE_CONTAINER_FILES_MAX][VEHICLE_CONTAINER_NAME_SIZE];
};

using vehicle_file_exists_fn = bool (*)(const char* name);

// Adds each "Vehicle"'s "Name" and "Anim_Set" of an interaction table (a name once). False, with a
// message naming it, at a 51st name; the names before stay.
bool vehicle_interaction_anim_sets_read(const xml_node* table, vehicle_interaction_anim_sets* out);
// The animation set of an interaction name (any case), null when none.
const char* vehicle_interaction_anim_set_of(const vehicle_interaction_anim_sets* sets, const char* name);
// Adds each "Vehicle"'s mesh ("Mesh_Name"/"Filename") once, unless `skip` (may be null) has it.
// False, with a message naming it, at a 101st mesh.
bool vehicle_parse_infos_read(const xml_node* table, vehicle_parse_info_list* out, const vehicle_parse_info_list* skip);
// Lists the "Animation"/"Filename" files of a state or action element as ".anim_pc" files: a file
// marked preloaded, one that exists nowhere (`exists`) or one listed already is skipped. False,
// with a message naming it, at a 51st file.
bool vehicle_container_add_animations(const xml_node* element, vehicle_file_exists_fn exists,
                                      vehicle_container_plan* plan);
// The same over every state and action of an animation set table.
bool vehicle_container_add_anim_set(const xml_node* set_table, vehicle_file_exists_fn exists,
                                    vehicle_container_plan* plan);
// The container name of a mesh: its name with ".ccar_pc"; false when it does not fit.
bool vehicle_container_name(char* out, size_t size, const char* mesh);

// Builds the containers of the base game (-1) or of a package's own meshes, in the package set
// "vehicle_containers" or "dlc_vehicle_containers". Tables that are missing build nothing; what
// cannot be built is written as a warning.
bool vehicle_containers_build(int package);
// The containers the last package build gathered (released with the package).
int vehicle_containers_collected();
