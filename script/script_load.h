#pragma once
// Loading mission script files (".scriptx") into the script table.

class cfile;
struct xml_node;

constexpr int SCRIPT_TERRITORY_FILES_MAX = 192;

// Reads one file: the number of scripts built, or -1 (with "<file> (line N): reason" in the
// message) when it cannot be read or its root has no "version" element.
int script_load_file(const char* path);
// The same over text held in memory; `name` stands for the file in messages.
int script_load_text(const char* text, const char* name);
// The scripts of an element tree already parsed.
int script_load_root(const xml_node* root, const char* name);
// Every "<territory file without extension>*.scriptx", at most 192 in the order found; false as
// soon as one answers -1 (the later ones are not read).
bool world_load_territory_scripts(const char* territory);

// Each script that is not built is told here once: the file, the element's line and the reason.
// The default prints it as a warning; null restores the default.
using script_drop_reporter = void (*)(const char* file, int line, const char* reason);
void script_load_set_drop_reporter(script_drop_reporter reporter);

// Files read, scripts built and scripts dropped since the last clear.
struct script_load_counts {
  int files = 0;
  int built = 0;
  int dropped = 0;
};
const script_load_counts& script_load_totals();
void script_load_totals_clear();
// A script text that every territory's load reads after its files, under `name` (a test seam: a
// fixture's scripts reach a forked game run without a file in the data); null clears it.
void script_load_set_extra(const char* text, const char* name);
