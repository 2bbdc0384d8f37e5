// zvktool audio: the audio engine's bank files (wave banks, sound banks, global settings) from XML
// descriptions, what a bank file holds, and the demo's synthesised sounds.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "platform/audio/audio_bank_files.h"
#include "platform/audio/audio_errors.h"
#include "platform/os_file.h"
#include "tools/audio_demo_sounds.h"
#include "tools/audio_writer.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

const char TOOL_AUDIO_HELP[] =
    "usage: zvktool audio wave create OUT.xwb_pc DESC.xml\n"
    "       zvktool audio bank create OUT.xsb_pc DESC.xml\n"
    "       zvktool audio settings create OUT.xgs_pc DESC.xml\n"
    "       zvktool audio list FILE\n"
    "       zvktool audio demo OUT_DIR\n"
    "  wave create      a wave bank of 16-bit PCM WAV and Ogg Vorbis files (PCM kept, or encoded\n"
    "                   to Vorbis when the wave asks); the streaming layout when the bank asks\n"
    "  bank create      a sound bank: cues and their variations by wave bank and wave name (the\n"
    "                   wave bank files it names are read for the waves' places)\n"
    "  settings create  global settings: named global variables and their values\n"
    "  list             every header field, every cue with its variations, every wave with its\n"
    "                   encoding, rate, channels and length (a Vorbis wave that does not decode\n"
    "                   refuses the bank), every variable\n"
    "  demo             the demo's sounds as WAV files in OUT_DIR (the same bytes every time)\n"
    "Layouts and descriptions: docs/formats.md (\"Audio banks\", \"Audio descriptions\").\n";

namespace {

constexpr const char* COMMAND = "audio";

double d(float v) { return static_cast<double>(v); }

// The common end of the three create branches; `what` is the plural noun printed after the count.
int write_output(const std::string& out, const std::vector<uint8_t>& bytes, const char* what, size_t count) {
  if (!write_whole_file(out.c_str(), bytes)) return tool_fail(COMMAND, thread_scratch_text());
  printf("%s: %zu %s, %zu bytes\n", out.c_str(), count, what, bytes.size());
  return 0;
}

// Expects `kind` to be checked by the caller. Whatever is not "wave" or "bank" is handled as
// settings, so a new kind needs its own branch before that last part.
int create(const char* kind, const char* out_arg, const char* desc_arg) {
  std::string out, desc;
  if (!tool_output_path(out_arg, &out) || !tool_input_path(desc_arg, TOOL_FILE, &desc))
    return tool_usage_error(COMMAND, thread_scratch_text());
  std::vector<uint8_t> bytes;
  if (strcmp(kind, "wave") == 0) {
    audio_wave_bank_input bank;
    // The writer runs only if the description was read. Either one leaves its reason in the
    // thread's message, so a single failure path serves both.
    if (!audio_wave_desc_read(desc, &bank) || !audio_wave_bank_write(bank, &bytes))
      return tool_fail(COMMAND, thread_scratch_text());
    return write_output(out, bytes, "waves", bank.waves.size());
  }
  if (strcmp(kind, "bank") == 0) {
    audio_sound_bank_input bank;
    if (!audio_sound_desc_read(desc, &bank) || !audio_sound_bank_write(bank, &bytes))
      return tool_fail(COMMAND, thread_scratch_text());
    return write_output(out, bytes, "cues", bank.cues.size());
  }
  std::vector<std::pair<std::string, float>> variables;
  if (!audio_settings_desc_read(desc, &variables) || !audio_settings_write(variables, &bytes))
    return tool_fail(COMMAND, thread_scratch_text());
  return write_output(out, bytes, "variables", variables.size());
}

int list_sound_bank(const std::string& path, const std::vector<uint8_t>& bytes) {
  audio_sound_bank_image bank;
  // The bank parsers report through audio_last_error, not through the thread's message that the
  // path and file helpers use.
  if (!audio_sound_bank_parse(path.c_str(), bytes.data(), bytes.size(), &bank))
    return tool_fail(COMMAND, audio_last_error());
  printf("%s: sound bank, version %u, name CRC 0x%08x, %zu cues, %zu variations\n", path.c_str(), AUDIO_BANK_VERSION,
         bank.name_crc, bank.cues.size(), bank.variations.size());
  for (size_t i = 0; i < bank.cues.size(); ++i) {
    const audio_cue_record& c = bank.cues[i];
    printf("cue %zu: name CRC 0x%08x%s%s volume %g, %u variations\n", i, c.name_crc,
           c.flags & AUDIO_CUE_LOOPING ? " looping" : "", c.flags & AUDIO_CUE_PITCH_CONTROL ? " pitch-control" : "",
           d(c.volume), c.variation_count);
    for (uint32_t k = 0; k < c.variation_count; ++k) {
      // The variations of all cues share one array, and a cue owns a run of it. With
      // first_variation 4 and variation_count 3 the cue shows entries 4, 5 and 6, printed as
      // variations 0, 1 and 2.
      const audio_variation_record& v = bank.variations[c.first_variation + k];
      printf("  variation %u: wave bank CRC 0x%08x, wave %u, weight %g\n", k, v.wave_bank_crc, v.wave_index,
             d(v.weight));
    }
  }
  return 0;
}

int list_wave_bank(const std::string& path, const std::vector<uint8_t>& bytes) {
  audio_wave_bank_image bank;
  // The whole file has been read into memory, for a streaming bank too, so both sizes passed are
  // the same.
  if (!audio_wave_bank_parse(path.c_str(), bytes.data(), bytes.size(), bytes.size(), &bank))
    return tool_fail(COMMAND, audio_last_error());
  // Decodes each Vorbis wave before the first line is printed, so a wave that fails gives an error
  // and no partial listing. The decoded samples are thrown away; PCM waves skip this step.
  for (uint32_t i = 0; i < bank.waves.size(); ++i) {
    audio_pcm pcm;
    if (bank.waves[i].encoding == AUDIO_WAVE_VORBIS &&
        !audio_wave_decode(path.c_str(), i, bank.waves[i], bytes.data(), &pcm))
      return tool_fail(COMMAND, audio_last_error());
  }
  printf("%s: wave bank, version %u, name CRC 0x%08x, %s, %zu waves\n", path.c_str(), AUDIO_BANK_VERSION, bank.name_crc,
         bank.flags & AUDIO_WAVE_BANK_STREAMING ? "streaming" : "in memory", bank.waves.size());
  for (size_t i = 0; i < bank.waves.size(); ++i) {
    const audio_wave_record& w = bank.waves[i];
    // The loop is shown as its start plus its length, not as start and end.
    printf("wave %zu: name CRC 0x%08x, %s, %u channels, %u Hz, %u frames (%u ms), loop %u + %u, data %u bytes at %u\n",
           i, w.name_crc, audio_wave_encoding_name(w.encoding), w.channels, w.rate, w.length, audio_wave_length_ms(w),
           w.loop_start, w.loop_length, w.data_size, w.data_offset);
  }
  return 0;
}

int list_settings(const std::string& path, const std::vector<uint8_t>& bytes) {
  audio_settings_image settings;
  if (!audio_settings_parse(path.c_str(), bytes.data(), bytes.size(), &settings))
    return tool_fail(COMMAND, audio_last_error());
  printf("%s: global settings, version %u, %zu variables\n", path.c_str(), AUDIO_BANK_VERSION,
         settings.variables.size());
  for (const audio_global_variable& v : settings.variables) printf("variable %s = %g\n", v.name, d(v.value));
  return 0;
}

// Chooses the parser by the first four bytes, so the file's name and extension play no part.
int list(const char* arg) {
  std::string path;
  if (!tool_input_path(arg, TOOL_FILE, &path)) return tool_usage_error(COMMAND, thread_scratch_text());
  std::vector<uint8_t> bytes;
  if (!read_whole_file(path.c_str(), bytes)) return tool_fail(COMMAND, thread_scratch_text());
  // The size test keeps the load from reading beyond the end of a file shorter than four bytes.
  const uint32_t magic = bytes.size() >= 4 ? load_le32(bytes.data()) : 0;
  if (magic == AUDIO_SOUND_BANK_MAGIC) return list_sound_bank(path, bytes);
  if (magic == AUDIO_WAVE_BANK_MAGIC) return list_wave_bank(path, bytes);
  if (magic == AUDIO_SETTINGS_MAGIC) return list_settings(path, bytes);
  return tool_fail(COMMAND, (path + ": not a sound bank, wave bank or global settings file").c_str());
}

// Encodes all the sounds first and then hands them to write_files in one call, so nothing is
// written while encoding is still going on.
int demo(const char* arg) {
  std::string folder;
  if (!tool_output_path(arg, &folder, TOOL_FOLDER)) return tool_usage_error(COMMAND, thread_scratch_text());
  if (!os_make_dir(folder.c_str())) return tool_fail(COMMAND, (folder + ": the folder cannot be made").c_str());
  const auto sounds = audio_demo_sounds();
  std::vector<std::vector<uint8_t>> files;
  std::vector<tool_output> outputs;
  // Needed for correctness, not just speed: each output keeps a pointer to an element of `files`,
  // and a reallocation during push_back would leave the earlier pointers dangling. One file is
  // added per sound, so the reserved room is enough. A loop that adds more must reserve more.
  files.reserve(sounds.size());
  for (const auto& [name, pcm] : sounds) {
    files.push_back(audio_wav_write(pcm));
    outputs.push_back({folder + "/" + name, &files.back()});
  }
  if (!write_files(outputs)) return tool_fail(COMMAND, thread_scratch_text());
  // The outputs were added in the order of the sounds, so one index fits both lists.
  for (size_t i = 0; i < sounds.size(); ++i)
    printf("%s: %zu frames, %d channels\n", outputs[i].path.c_str(), sounds[i].second.frames(),
           sounds[i].second.channels);
  return 0;
}

}  // namespace

int tool_audio_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error(COMMAND, thread_scratch_text());
  const std::vector<const char*>& w = args.words;
  // "audio wave create OUT DESC" arrives as four words with the kind in front of the verb, which
  // is why w[0] is passed on and w[1] only tested. The size is compared first, so the later words
  // exist when they are read.
  if (w.size() == 4 && strcmp(w[1], "create") == 0 &&
      (strcmp(w[0], "wave") == 0 || strcmp(w[0], "bank") == 0 || strcmp(w[0], "settings") == 0))
    return create(w[0], w[2], w[3]);
  if (w.size() == 2 && strcmp(w[0], "list") == 0) return list(w[1]);
  if (w.size() == 2 && strcmp(w[0], "demo") == 0) return demo(w[1]);
  return tool_usage_error(COMMAND,
                          "expected: audio wave|bank|settings create OUT DESC.xml | audio list FILE | audio demo DIR");
}
