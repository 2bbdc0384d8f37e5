#pragma once
#include <cstddef>
#include <cstdint>
class mempool_base;
int foley_settings_read(const char* file_name, int pass);
void audiolib_duck_configure(float level, int32_t fade_ms);
int audiolib_foley_load(int flag);
void audiolib_foley_unload();
bool audiolib_foley_cat_process(void* user, int64_t now_ms, int64_t elapsed_ms);
bool audiolib_soundbank_process(void* user, int64_t now_ms, int64_t elapsed_ms);
int audiolib_bank_tables_load();
int audiolib_banks_count();
void audiolib_banks_shutdown();
void audiolib_banks_release_engine_objects();
void audiolib_banks_reload();
int audiolib_bank_read_file(const char* name, int type, mempool_base* pool, uint8_t** data, size_t* size);
int audiolib_wavebank_find(const char* name, int type);
