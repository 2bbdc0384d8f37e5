#pragma once
// The bank tables of the tables folder: "soundbanks.xtbl" ("SndBnk" entries with "File" and
// "Directory") and "wavebanks.xtbl" ("WvBnk" entries with "File", "Directory", "WBTyp" and the
// optional "load_at_boot"), and their downloadable-content variants "dlcNN_...". Every entry stands
// alone: one without a required field, or whose bank does not register, is said once (file, line,
// field or reason) and left out, and the reader answers 253 after the rest.
//
// A sound bank entry registers a sound bank loaded now. A wave bank entry whose "WBTyp" is exactly
// "streaming" registers a streaming wave bank loaded now; any other value an in-memory wave bank,
// loaded now only when it is loaded at boot (else its data arrives through streaming). "mus_" in
// the name marks a music bank.

struct xml_node;

constexpr int AUDIOLIB_TABLE_ENTRIES_REFUSED = 253;

// Reads both tables into the library's pool; 0, 253, or -1 when a table exists and does not parse.
// A missing table is no failure.
int audiolib_bank_tables_load();
// The game's check of either table (the table_check_fn shape): false with the first refused entry.
bool audiolib_bank_table_check(const xml_node* table, const char* label);
