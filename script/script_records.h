#pragma once
// The saved record of one script: its condition, counters, group and both action lists. A managed
// group's activation copies its templates through it, and the saved game keeps every script in it.

struct byte_reader;
struct byte_writer;
struct triggered_script;

// The condition's node record; the actions run; the milliseconds since the action clock started
// (0 when it never did); the pending firings; the repeat count; the group's name (empty for none);
// the pending actions and the done actions, each list as a count and its actions (the atom's
// name, the delay in ms, the variable slot and the argument list).
bool script_record_save(const triggered_script* script, byte_writer& out);
// Fills a record just taken: false with a reason for a damaged or unknown record (an action or
// group name not registered, a slot outside the variables, a count beyond the bytes left); what
// was read stays on the script for its destroy to give back.
bool script_record_load(triggered_script* script, byte_reader& in);
