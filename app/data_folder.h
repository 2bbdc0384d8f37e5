#pragma once
// The data folder: where the game's files are read from. ZVK_DATA names it; otherwise it is the
// "data" folder beside the executable.

#include <cstddef>

// Picks the folder from the ZVK_DATA value (null or empty when unset) and the executable's
// path; false when the result does not fit.
bool data_folder_choose(char* out, size_t size, const char* env_value, const char* executable_path);

// The "data folder" start-up step: points the file layer at the folder. A missing folder
// fails with a one-line text naming it.
bool data_folder_step();
// The folder chosen by the step ("" before it ran).
const char* data_folder_path();
