#pragma once
// Package sets: named groups of containers ("chunk_containers", "items_containers", ...). Callers
// describe each container the same way in both kinds of run: begin it by name and category, list
// its files, end it. In a packaged run the set's ".asm_pc" manifest already names the containers and
// their files (prebuilt ".str2_pc" files), so listing only checks the file against the manifest; in a
// loose run the listed files are gathered into a stream set. Main thread only; one set open at a time.
#include <cstdint>

#include "app/stream2.h"
#include "app/stream2_manifest.h"

class cfile;
class mempool_base;

// Open mode bit: ending a container waits for it to load unless told not to.
constexpr int PACKAGE_SET_WAIT = 0x1;
constexpr int PACKAGE_SET_MAX_FILES = STREAM2_SET_ENTRIES;  // files of one container in a loose run

// The program-wide packaged-run mode: sets are read from their manifests.
void package_set_set_packaged_run(bool packaged);
bool package_set_packaged_run();

// Opens the set `name` (in a packaged run, reads "<name>.asm_pc"). `pool` holds the dependency lists
// while they are read (the thread's scratch pool when null); `allocator` takes the containers' memory
// (the system allocator when null). False with a reason when a set is open already, or the manifest
// is missing or damaged.
bool package_set_open(int mode, mempool_base* pool, const char* name, stream2_allocator* allocator);
// Closes the open set; the containers it queued keep their references and stay loaded.
void package_set_close();
bool package_set_is_open();
// The open set's manifest; null in a loose run or when none is open.
const package_manifest* package_set_manifest();
// The manifest's entry for a file (case-insensitive); null when absent or in a loose run.
const package_file* package_set_find_file(const char* name);

// Begins a container of the open set in a category (30 normal, 31 always loaded for personas). In a
// packaged run the manifest must list it. False with a reason otherwise.
bool package_set_load_container(const char* name, int category);
// Lists a file of the container being built. In a loose run the file must exist and its type be
// registered; with `with_deps` the files named by "<stem>.slw3" (one per line) or else "<stem>.tlist"
// (its "pc" bitmap containers, stream type 1) join it too. In a packaged run the manifest must place
// the file in this container. `wait`, when given, tells whether the caller should wait for the
// container to load.
bool package_set_load_list(const char* file_name, int stream_type, bool with_deps, bool* wait = nullptr);
// Takes a listed file out of the container being built (true when it was listed); `set` must name
// the open set. In a packaged run the prebuilt container keeps the file.
bool package_set_skip_file(const char* set, const char* file_name);
// Ends the container being built: it is made (or found, when known already), takes one reference
// for the caller and is queued. In the set's waiting mode it is also loaded unless `no_wait`.
// `collect` adds it to the innermost collection. Null with a reason on failure (no reference held).
stream2_container* package_set_container_end(bool no_wait, bool collect);

// Enters the container names of a manifest into the streaming name table, so that look-ups see
// them before their containers are made. The number entered, or -1 with a reason when the table fills.
int stream2_name_table_add_set(const package_manifest* set);
// List mode: reads an opened ".asm_pc" manifest and queues every container it names (made in its
// category with `allocator` when not known yet, one reference taken each). The number queued, or -1
// with a reason naming `file_name` when the manifest is damaged or a container cannot be made.
int stream2_read_container_list(cfile* file, stream2_allocator* allocator, const char* file_name = "container list");
