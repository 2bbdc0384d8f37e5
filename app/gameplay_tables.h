#pragma once
// The gameplay-table hub: gameplay modules hook into a few central calls (table loading at
// start-up and for a content package, world load, start of play, the per-frame update, world
// left, level end, game start and end, the per-package load and unload, and the step after a saved
// game's progress was loaded). Hooks are added by the folders' registrations and the game's wiring
// at start-up and run in the order they were added; unload hooks run in the reverse order, so each
// one undoes its load after the modules loaded later have undone theirs. The per-frame hooks are
// the game's list (game/frame_passes.cpp), put in place whole.

struct xml_node;

constexpr int GAMEPLAY_HOOKS_MAX = 64;

enum gameplay_hook_kind {
  GAMEPLAY_HOOK_TABLES_LOAD,  // argument: package number, -1 for the base tables
  GAMEPLAY_HOOK_WORLD_LOAD,
  GAMEPLAY_HOOK_LEVEL_START,  // start of play in a loaded world
  GAMEPLAY_HOOK_FRAME,
  GAMEPLAY_HOOK_WORLD_LEFT,
  GAMEPLAY_HOOK_LEVEL_END,
  GAMEPLAY_HOOK_GAME_START,
  GAMEPLAY_HOOK_GAME_END,
  GAMEPLAY_HOOK_PACKAGE_LOAD,    // argument: package number
  GAMEPLAY_HOOK_PACKAGE_UNLOAD,  // argument: package number; runs in reverse order
  GAMEPLAY_HOOK_POST_LOAD,       // after a saved game's progress block was read into the player
  GAMEPLAY_HOOK_KIND_COUNT
};

// A hook gets the call's argument (0 where the call has none); false stops the run.
using gameplay_hook_fn = bool (*)(int argument);

struct gameplay_hook {
  const char* name;
  gameplay_hook_fn hook;
};

struct gameplay_hook_list {
  gameplay_hook hooks[GAMEPLAY_HOOKS_MAX] = {};
  int count = 0;
};

// False when the list is full or the hook is null.
bool gameplay_hook_list_add(gameplay_hook_list& list, const char* name, gameplay_hook_fn hook);
// Runs the hooks in order (or reversed); false at the first hook that fails, whose reason is
// in the message buffer.
bool gameplay_hook_list_run(const gameplay_hook_list& list, int argument, bool reverse);

// The program's lists, created empty on first use.
gameplay_hook_list& gameplay_hooks(gameplay_hook_kind kind);
bool gameplay_hook_add(gameplay_hook_kind kind, const char* name, gameplay_hook_fn hook);
bool gameplay_hooks_run(gameplay_hook_kind kind, int argument = 0);
// The wall-clock time each hook of the kind's last run took (none for the per-frame kind).
struct step_times;
const step_times& gameplay_hook_times(gameplay_hook_kind kind);
void gameplay_hooks_clear();
// Puts the rows in place of the per-frame hooks, in their order. False, with a reason, when there
// are more than the list holds (the hooks stay as they were).
bool gameplay_frame_hooks_install(const gameplay_hook* hooks, int count);

// Opens the table `name`, or its "dlc%02d_%s" variant for `package` >= 0. An absent file gives
// null with `failed` false (for the base game only when `base_required` is false, said once as a
// warning naming the file); a damaged one null with `failed` true and the reader's message.
xml_node* gameplay_table_open(const char* name, int package, bool base_required, bool* failed);

// A table reader gets the parsed table and its name (for messages); false refuses the table.
using gameplay_table_reader = bool (*)(const xml_node* table, const char* label);

// The gameplay tables: each module registers the table it reads. A load opens every listed
// table once, in the order the names were first added, and hands it to each of its readers in
// the order they were added.
constexpr int GAMEPLAY_TABLE_READERS_MAX = 64;

struct gameplay_table_entry {
  const char* name;
  gameplay_table_reader read;
  bool replaced;  // a package's variant was read since the last restore
};

struct gameplay_table_list {
  gameplay_table_entry entries[GAMEPLAY_TABLE_READERS_MAX] = {};
  int count = 0;
};

// False when the list is full or an argument is null.
bool gameplay_table_list_add(gameplay_table_list& list, const char* name, gameplay_table_reader read);
// Reads the listed tables for `package` (-1 the base game, where each one must exist; a package
// supplies only the variants it has). False at the first table that is damaged or refused.
bool gameplay_table_list_load(gameplay_table_list& list, int package);
// Reads the base game's version of every table that a package's variant replaced since the last
// restore, so unloading a package puts the tables back.
bool gameplay_table_list_restore(gameplay_table_list& list);

// The program's list, created empty on first use.
gameplay_table_list& gameplay_tables();
bool gameplay_table_add(const char* name, gameplay_table_reader read);

// Loads the program's tables for `package`, then runs the table-load hooks with it.
bool gameplay_tables_load(int package);
// Restores the program's tables after a package.
bool gameplay_tables_restore();
// The "gameplay tables" start-up step: the base tables.
bool gameplay_tables_init();
// The world update's passes of the hub: its per-frame hooks, and the checkpoint step.
void gameplay_hub_frame_pass(float frame_time);
// The frame time (seconds) the hub's current or last frame hooks ran with; 0 while paused.
float gameplay_frame_time();
void gameplay_checkpoint_pass(float frame_time);
