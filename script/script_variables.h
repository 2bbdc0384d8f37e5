#pragma once
// Script variables: the names a file declares and the slots that hold their handles.

#include <cstdint>

constexpr int SCRIPT_VARIABLE_SLOTS = 128;

// Forgets the declared names (each file starts with none); the slot numbers keep counting.
void script_variable_names_clear();
// Declares a name: the next slot number, or its first slot when the file declared it already (the
// second declaration still uses a number up); -1 when the slot would be 128 or more or the table is
// full.
int script_variable_declare(const char* name);
// The slot of a name declared by the current file, -1 when unknown.
int script_variable_slot(const char* name);
// Every slot to not set and the declared count to 0 (level start).
void script_variables_reset();
int script_variable_declared_count();

// A slot's handle when the slot is 0..127 and set, else -1.
uint32_t script_variable_value(int slot);
// False for a slot outside 0..127.
bool script_variable_set(int slot, uint32_t handle);

// Whether the slot is 0..127 and holds a handle.
bool script_variable_is_set(int slot);
// The slot back to not set (its value -1); false for a slot outside 0..127.
bool script_variable_clear(int slot);
// A slot's stored value as a saved game keeps it (-1 when it never was set).
uint32_t script_variable_stored(int slot);
// False for a slot outside 0..127.
bool script_variable_restore(int slot, bool set, uint32_t value);
// A saved game's declared count; false for a count outside 0..128.
bool script_variable_declared_restore(int count);
