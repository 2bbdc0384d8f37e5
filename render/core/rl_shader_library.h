#pragma once
// The shader library: every shader file of the back end's extension loaded at start-up into an
// `rl_shader` (its tables, its device shaders and sampler states), filed under the file's base
// name with a type and variant from the name's suffix ("_s" 1/0, "_bs" 1/1, "_ms" 1/2, "_bms" 1/3,
// "_c" 2/0, "_mc" 2/2, "_bc" 2/1, "_bmc" 2/3, "_t" 3/0, "_ts" 3/2, none 0/0). Render code finds an
// entry by name once and binds it per draw: the thread's current type and variant pick the
// shader, and a technique group and offset pick the technique.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/hash_table.h"
#include "render/core/rl_base_object.h"
#include "render/core/rl_shader_file.h"
#include "render/core/rl_singleton.h"
#include "render/device/rl_device.h"

constexpr int32_t RL_SHADER_POOL_SIZE = 450;
constexpr int32_t RL_SHADER_LIBRARY_ENTRIES = 256;
constexpr int32_t RL_SHADER_TYPES = 4;
constexpr int32_t RL_SHADER_VARIANTS = 4;
constexpr int32_t RL_SHADER_FILE_LIMIT = 512;  // files listed per load

class rl_shader final : public rl_base_object {
 public:
  // From the class's pool of 450; null when it is empty.
  static rl_shader* create();
  // Releases the device shaders (unbinding them first) and the sampler states, and gives the
  // shader back to the pool.
  void release() override;

  rl_shader_file tables;
  std::vector<rl_vertex_shader_handle> vertex_shaders;  // per vertex record (null: no program)
  std::vector<rl_pixel_shader> pixel_shaders;
  std::vector<rl_state> sampler_states;  // per sampler record
  int32_t registers_above_19 = 0;        // constant registers above 19 the float parameters use

 private:
  rl_shader() = default;
  ~rl_shader() override = default;
};
int32_t rl_shader_live_count();

// Reads the file into the shader and makes its device objects through the calling thread's
// device. False with the reason in the message buffer: "%s is not a shader file!", "%s is an
// out-of-date shader version, it needs to be recrunched.", "Shader base mempool size needs to be
// increased! Could not load (%s).", a damaged file or a compile failure (naming the file).
bool rl_shader_load(rl_shader* shader, const char* file_name);
// The same over a file image already in memory.
bool rl_shader_load_image(rl_shader* shader, const char* file_name, const uint8_t* data, size_t size);

struct rl_shader_library_entry {
  rl_shader* shaders[RL_SHADER_TYPES][RL_SHADER_VARIANTS] = {};
  int32_t type = 0;  // the entry's own type and variant (of its first file)
  int32_t variant = 0;
};

class rl_shader_library : public rl_base_object, public rl_singleton<rl_shader_library> {
 public:
  // The library of the GL back ends (".fxo_gl" in both profiles); null when out of memory.
  static rl_shader_library* create();
  void release() override;
  // Loads every shader file; false when the shader pool ran out (loading stops) or the thread has
  // no shader-library state. Bad files are skipped with a note naming them.
  virtual bool load();
  // Binds no shader and releases every shader of every entry.
  virtual void unload();
  virtual const char* file_extension() const { return ".fxo_gl"; }

  rl_shader_library_entry entries[RL_SHADER_LIBRARY_ENTRIES];
  int32_t entry_count = 0;
  data_hash_table<uint_key_policy, int32_t, 512> names;  // base-name checksum -> entry
  int32_t highlight = -1;                                // the "rl_debug_highlight" entry
  size_t pool_mark = 0;                                  // the shader base pool's position before the first load

 protected:
  rl_shader_library() : rl_singleton<rl_shader_library>(this) {}
  ~rl_shader_library() override;
};

// Splits a file name into its base name (written to `base`, `room` bytes), type and variant.
void rl_shader_name_split(const char* file_name, char* base, size_t room, int32_t* type, int32_t* variant);
// Files the shader; false when that type and variant of the base name is taken or the library is
// full (the caller releases the shader).
bool rl_shader_library_register(rl_shader_library* library, const char* file_name, rl_shader* shader);

// ---- lookups (the global library; -1 when missing) ----
int32_t rl_shader_find(const char* name);
// In the shader of the entry's own type and variant:
int32_t rl_shader_find_param(int32_t entry, uint32_t name_checksum);
int32_t rl_shader_find_bool_param(int32_t entry, uint32_t name_checksum);
int32_t rl_shader_find_sampler_register(int32_t entry, uint32_t name_checksum);
int32_t rl_shader_float_param_count(int32_t entry);
// The technique with that name in group 3, relative to the group's first technique.
int32_t rl_shader_find_technique(const char* name, int32_t entry);
// Groups 0..2: the group's first technique; group 3: its first plus offset; 0 when the result
// is -1 or not below the technique count, or for another group.
int32_t rl_shader_technique_index(const rl_shader* shader, int32_t group, int32_t offset);

// ---- binding (calling thread's context) ----
// Binds the entry's shader for the thread's current type and variant ("rl_debug_highlight" when
// the entry has none); false when nothing was bound.
bool rl_shader_library_bind(rl_shader_library* library, int32_t entry, int32_t group, int32_t offset);
// Binds technique min(index, T - 1) of the shader (null shaders for a null shader). A shader
// without techniques binds nothing.
void rl_shader_bind(int32_t technique, const rl_shader* shader);
