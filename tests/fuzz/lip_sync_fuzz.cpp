// A voice line's lip-sync record from the persona's streamed line data: the bytes are the record
// (header with expression and length, then code and duration pairs), played by a speaking human's
// face over a run of frames. Whatever the bytes, the face reads nothing outside them and every
// weight stays within 0 and 1.
#include <cmath>
#include <vector>

#include "base/clock.h"
#include "characters/human_face.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

std::vector<uint8_t> g_bytes;

bool record(const voice_persona*, int32_t, lip_sync_record* out) {
  out->data = g_bytes.data();
  out->size = static_cast<int32_t>(g_bytes.size());
  return true;
}
int playing(int) { return FACE_SOUND_PLAYING; }
int32_t length(int) { return 1500; }

void run(const uint8_t* data, size_t size) {
  // A copy of exactly the bytes given, so that a read past them is seen.
  g_bytes.assign(data, data + size);
  clock_set_stepped_source();
  audio_services_get().lip_sync_data = record;
  audio_services_get().sound_length_ms = length;
  audio_services_get().foley_get_state = playing;
  static int persona = 0;
  npc h;
  h.voice.persona = reinterpret_cast<voice_persona*>(&persona);
  h.voice_sound = 1;
  human_face_block face;
  human_face_init(&face);
  face.lip_sync_id = 0;
  face.flags |= FACE_LIP_SYNC_START;
  for (int frame = 0; frame < 120 && face.lip_sync_id >= 0; ++frame) {
    human_lip_sync_update(&h, &face);
    for (const face_channel& c : face.channels)
      if (!(c.weight >= 0.0f && c.weight <= 1.0f)) __builtin_trap();
    game_clock_advance(33333, 33333);
  }
  audio_services_reset();
  interface_services_reset();
}

void seeds(fuzz_seed_list& out) {
  out.push_back({0x20, 0x08, 0x91, 0x04, 0x93, 0x02, 0xf5, 0x03});  // expression 2, three pairs
  out.push_back({0x0f, 0xff, 0x11, 0x01});                          // a length past the data
  out.push_back({0x00, 0x02});                                      // no pairs
  out.push_back({0x00});
}

}  // namespace

ZVK_FUZZ_TARGET(lip_sync, seeds, run, nullptr);
