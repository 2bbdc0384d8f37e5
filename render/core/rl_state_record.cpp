// Snapshot records of a state manager: how draws recorded on one thread replay on another.
//
//   +0   magic 0x21436587          +4   scissor (4 x i32)        +20  tint (4 x f32)
//   +36  base colour (4 x f32)     +52  pixel vector 2          +68  pixel vector 15
//   +84  pixel scalar              +88  3 reserved words (not written)
//   +100 vertex parameters 12      +116 fog colour              +132 camera vector (3 x f32)
//   +144 texture, 3 video planes, custom material (5 x i32)    +164 draw colour (4 x f32)
//   +180 state word                +184 world matrix (12 x f32: right, up, forward, position)
//   +232 state-in-force byte       +233 3 bytes of padding; 236 bytes in all

#include <cstring>

#include "base/byte_stream.h"
#include "base/message.h"
#include "render/core/rl_draw_state.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"

namespace {

constexpr uint32_t RESERVED_SIZE = 12;

// Nothing here checks the end of the buffer, so the caller must have proved that the whole record
// fits before the first put.
struct record_writer {
  uint8_t* at;
  template <typename T>
  void put(const T& value) {
    // The copy length comes from the deduced type, so the type of each argument fixes the record
    // layout: a uint8_t takes one byte and an i32 or float four. memcpy also works at an address
    // that is not aligned for T.
    memcpy(at, &value, sizeof(T));
    at += sizeof(T);
  }
  void floats(const float* values, int count) {
    for (int i = 0; i < count; ++i) put(values[i]);
  }
  void vector(const vector3& v) {
    put(v.x);
    put(v.y);
    put(v.z);
  }
};

void read_floats(byte_reader& in, float* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = in.f32();
}

vector3 read_vector(byte_reader& in) {
  vector3 v;
  v.x = in.f32();
  v.y = in.f32();
  v.z = in.f32();
  return v;
}

}  // namespace

// Writes one record into the buffer and sets *count to the bytes used, counted from position and
// including the skipped ones. On false neither the buffer nor *count has changed.
bool rl_state_capture(uint8_t* position, const rl_state_manager* state, uint32_t* count, uint32_t room) {
  uintptr_t misalignment = reinterpret_cast<uintptr_t>(position) % 4;
  // A misaligned position is moved up to the next multiple of 4, and *count is then not used; an
  // address ending in 1 skips 3 bytes. At an aligned position the incoming *count is the skip.
  uint32_t skip = misalignment != 0 ? 4 - static_cast<uint32_t>(misalignment) : *count;
  // The sum is made in 64 bits so that a large skip cannot wrap round and pass. With a skip of 4,
  // a room of 240 just fits the 236 bytes and 239 is refused.
  if (uint64_t(skip) + RL_STATE_RECORD_SIZE > room) return false;
  const rl_state_manager& s = *state;
  record_writer out{position + skip};
  out.put(RL_STATE_RECORD_MAGIC);
  out.put(s.scissor.left), out.put(s.scissor.top), out.put(s.scissor.right), out.put(s.scissor.bottom);
  out.floats(s.tint, 4);
  out.floats(s.base_color, 4);
  out.floats(s.ps_vector2, 4);
  out.floats(s.ps_vector15, 4);
  out.put(s.pixel_scalar);
  // The reserved words keep whatever the buffer held, but the step over them is needed to put the
  // vertex parameters at +100.
  out.at += RESERVED_SIZE;
  out.floats(s.vs_params, 4);
  out.floats(s.fog_color, 4);
  out.vector(s.camera_vector);
  out.put(s.texture);
  out.put(s.video_planes[0]), out.put(s.video_planes[1]), out.put(s.video_planes[2]);
  out.put(s.custom_material);
  out.floats(s.draw_color, 4);
  out.put(s.state_word);
  // Only the world matrix currently selected by world_index is saved, not the whole array.
  const matrix43& world = s.world[s.world_index];
  out.vector(world.orientation.right), out.vector(world.orientation.up), out.vector(world.orientation.forward);
  out.vector(world.position);
  // Restore tests this byte only for non-zero, so the flag bit can be stored as it is. The three
  // padding bytes after it are not written.
  out.put(static_cast<uint8_t>(s.flags & RL_STATE_IN_FORCE));
  *count = skip + RL_STATE_RECORD_SIZE;
  return true;
}

bool rl_state_restore(const uint8_t* base, uint32_t* offset, uint32_t size) {
  // The first test keeps the unsigned subtraction in the second from wrapping when the offset is
  // past the end.
  if (*offset > size || size - *offset < RL_STATE_RECORD_SIZE) {
    msg_set("A state record at offset %u does not fit in %u bytes.", *offset, size);
    return false;
  }
  byte_reader in(base + *offset, RL_STATE_RECORD_SIZE);
  if (in.u32() != RL_STATE_RECORD_MAGIC) {
    msg_set("The state record at offset %u has a wrong magic.", *offset);
    return false;
  }
  // The whole record is read into locals, in exactly the order capture wrote it, before any setter
  // runs.
  rl_rect scissor;
  scissor.left = in.i32(), scissor.top = in.i32(), scissor.right = in.i32(), scissor.bottom = in.i32();
  float tint[4], base_color[4], vector2[4], vector15[4], params[4], fog[4], color[4];
  read_floats(in, tint, 4);
  read_floats(in, base_color, 4);
  read_floats(in, vector2, 4);
  read_floats(in, vector15, 4);
  float scalar = in.f32();
  in.skip(RESERVED_SIZE);
  read_floats(in, params, 4);
  read_floats(in, fog, 4);
  vector3 camera = read_vector(in);
  int32_t texture = in.i32();
  // Separate declarators are evaluated from left to right. Reading inside the argument list of the
  // setter would leave the order of the three planes unspecified.
  int32_t y = in.i32(), u = in.i32(), v = in.i32();
  int32_t material = in.i32();
  read_floats(in, color, 4);
  rl_state_word word = in.u32();
  matrix43 world;
  world.orientation.right = read_vector(in);
  world.orientation.up = read_vector(in);
  world.orientation.forward = read_vector(in);
  world.position = read_vector(in);
  bool in_force = in.u8() != 0;

  // This comes first because its failure ends the restore, so none of the setters below has run
  // and *offset still names this record.
  if (!rl_draw_set_scissor_rect(&scissor)) return false;
  rl_state_set_tint(tint[0], tint[1], tint[2], tint[3]);
  rl_state_set_base_color(base_color[0], base_color[1], base_color[2], base_color[3]);
  rl_state_set_ps_vector2(vector2[0], vector2[1], vector2[2], vector2[3]);
  rl_state_set_ps_vector15(vector15[0], vector15[1], vector15[2], vector15[3]);
  rl_state_set_pixel_scalar(scalar);
  rl_state_set_vs_params(params[0], params[1], params[2], params[3]);
  rl_state_set_fog_color(fog[0], fog[1], fog[2], fog[3]);
  rl_state_set_camera_vector(camera);
  rl_draw_set_texture(texture);
  rl_draw_set_video_planes(y, u, v);
  rl_draw_set_material(material);
  rl_draw_set_color_float(color[0], color[1], color[2], color[3]);
  // Cull, scissor flag, multisample flag and depth-bias level are not in the record; this call
  // derives them again from the word.
  rl_draw_set_state(&word, in_force);
  rl_state_set_world(world);
  rl_state_commit_transforms();
  *offset += RL_STATE_RECORD_SIZE;
  return true;
}
