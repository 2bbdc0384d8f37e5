/*
 * Declares the settings, ducking and foley-table operations used at library start and stop;
 * startup treats a nonzero int as failure.
 */
#pragma once
#include <cstddef>
#include <cstdint>
class mempool_base;
int foley_settings_read(const char* file_name, int pass);
void audiolib_duck_configure(float level, int32_t fade_ms);
int audiolib_foley_load(int flag);
void audiolib_foley_unload();
bool audiolib_foley_cat_process(void* user, int64_t now_ms, int64_t elapsed_ms);
