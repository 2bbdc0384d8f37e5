#pragma once
// The ways animation images reach the library: loose ".anim_pc" files read for names the tables
// registered, stream containers (asset type 17, "Anim file") and packages of ".anim" and ".rig"
// entries. Registry keys are the names with the extension ".anim" (".rig" for rigs). A resident
// binding (loose files, packages) stays until the world unload; a streamed one goes with its
// container. Binding never replaces data already bound. Every refusal leaves its reason in the
// thread's message buffer and in the log.

#include <cstddef>
#include <cstdint>

struct packfile;

constexpr int ANIM_FILE_STREAM_TYPE = 17;
// Name buffers (with the terminator) of the stream callbacks and of package entries; longer names
// are refused, never cut.
constexpr size_t ANIM_STREAM_NAME_SIZE = 128;
constexpr size_t ANIM_PACKAGE_NAME_SIZE = 64;
// The block that loose files and compressed package entries are read into.
constexpr size_t ANIM_STATIC_POOL_SIZE = 4u << 20;
// Puts the loose-file loader in the animation file tables' extension table under "anim"; an
// existing row keeps its place and gets the loader. False when the table is full.
bool anim_file_loader_register();

// For a registered, unbound name: reads the name with the extension ".anim_pc" through the file
// layer into the static animation pool and binds it resident. Null, without reading, for an
// unknown or bound name; null with "Unable to load %s as an animation file.  File probably doesn't
// exist.\n " for a file that cannot be opened, and with a reason for one that cannot be read or
// bound.
const uint8_t* anim_file_load_loose(const char* name);

// Stream callbacks: a container's ".anim_pc" file binds (not resident) to the entry of its ".anim"
// name; false when no table registered the name; true at once when the entry is bound.
bool anim_stream_loaded(const char* name, const uint8_t* data, uint32_t size);
// Unbinds the entry of the name (resident entries stay bound).
void anim_stream_unloaded(const char* name);
// Registers the stream type with the two callbacks.
bool anim_file_stream_register();

// Loads a package through the file layer and keeps it: ".anim" entries are added to the registry
// and bound resident at their data, ".rig" entries registered as persistent rigs (the entry's data
// offset as the owner word). The mounted package; null with a reason when the package reader
// cannot load it (nothing registered). A damaged entry is skipped with its reason in the log.
packfile* anim_package_load(const char* package);

// At the end of the run, after the library dropped its data: the static animation pool is emptied.
void anim_file_release_all();
