// zvktool foley: the foley data ("foley.aud_pc") and persona voice data (".qfdvp_pc") from XML
// descriptions, and what such a file holds.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "audio/audiolib/foley_data.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "platform/audio/audio_bank_files.h"
#include "platform/audio/audio_errors.h"
#include "platform/os_file.h"
#include "tools/foley_writer.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Builds foley data or voice data from an XML description, or reads such a file back and prints
// its entries. tool_foley_main turns an optional leading voicedata word into a flag; create and
// list use that flag to pick the matching reader and builder, while both kinds share the path
// checks, write_output and print_foley. Banks are identified by CRC, so list can be given a folder
// of bank files whose names are hashed to label them.
const char TOOL_FOLEY_HELP[] =
    "usage: zvktool foley create OUT.aud_pc DESC.xml\n"
    "       zvktool foley list FILE [--banks DIR]\n"
    "       zvktool foley voicedata create OUT.qfdvp_pc DESC.xml\n"
    "       zvktool foley voicedata list FILE\n"
    "  create            the foley data: categories and foleys by name, with their sound and wave\n"
    "                    banks by name; a <banks> folder gives each foley the lengths of its cue's\n"
    "                    variations from the bank files NAME.xsb_pc and NAME.xwb_pc there\n"
    "  list              the header, every category and every foley with its CRCs, flags and\n"
    "                    variation lengths; --banks DIR names the banks of DIR's bank files\n"
    "  voicedata create  a persona's voice data: its records by name\n"
    "  voicedata list    every record of a persona's voice data\n"
    "Description (child elements; all but the names optional):\n"
    "  <foley_data> <version>6</version> <banks>DIR</banks>\n"
    "    <category> <name>SFX</name> <user_category>0</user_category> <kind>1</kind>\n"
    "      <instance_limit>0</instance_limit> <cone_angle>90</cone_angle> <cone_volume>0.8</cone_volume>\n"
    "      <flags>0</flags> </category>\n"
    "    <foley> <name>shot</name> <category>SFX</category> <sound_bank>S</sound_bank> <wave_bank>W</wave_bank>\n"
    "      <cue>0</cue> <volume>1</volume> <priority>4</priority> <distance_class>0</distance_class>\n"
    "      <instance_limit>0</instance_limit> <skip_chance>0</skip_chance> <looping>false</looping>\n"
    "      <group>1</group> <flag>always_audible|always_2d|voice_bit2|voice_bit3|pitch_control|streaming</flag>\n"
    "      <lengths>1000 800</lengths> </foley> </foley_data>\n"
    "  <voice_data> <record> the foley's elements without <lengths>, and <length>MS</length> </record>\n"
    "  </voice_data>\n"
    "Layouts: docs/formats.md (\"Foley data\", \"Persona voice data\").\n";

namespace {

constexpr const char* COMMAND = "foley";

double d(float v) { return static_cast<double>(v); }

// Bit i adds names[i] with a space in front, so the result can be put straight after another field
// and is empty when no bit is set. Flags 0x41 have bits 0 and 6, giving " always-audible
// streaming".
std::string flag_names(uint8_t flags) {
  static const char* const names[] = {"always-audible", "always-2d", "voice-bit2", "voice-bit3",
                                      "pitch-control",  "bit5",      "streaming",  "bit7"};
  std::string out;
  for (int i = 0; i < 8; ++i)
    if (flags & (1u << i)) out += std::string(" ") + names[i];
  return out;
}

// The names of the banks in a folder by their CRCs.
bool bank_names(const char* folder, std::map<uint32_t, std::string>* out) {
  const auto visit = [](const char* entry, bool is_dir, void* context) {
    // The map to fill arrives through context, as the lambda captures nothing. Folders and names
    // without a dot are passed over, and true is returned for them as well as for the banks.
    const std::string name = entry;
    const size_t dot = name.rfind('.');
    if (is_dir || dot == std::string::npos) return true;
    const std::string ext = name.substr(dot), stem = name.substr(0, dot);
    // For shots.xsb_pc the key is the CRC of shots, without folder or extension. A sound bank and
    // a wave bank of the same name share one key and the same text, so one entry serves both.
    if (ext == ".xsb_pc" || ext == ".xwb_pc")
      (*static_cast<std::map<uint32_t, std::string>*>(context))[crc_string(stem.c_str(), 0)] = stem;
    return true;
  };
  if (os_list_dir(folder, visit, out)) return true;
  // The message is set here because list reports the failure through thread_scratch_text().
  msg_set("%s: the folder cannot be read", folder);
  return false;
}

std::string bank_name(const std::map<uint32_t, std::string>& banks, uint32_t crc) {
  // A CRC that is not in the map yields an empty string, so the line shows the bare number. That
  // is also the result for every bank when no folder was given.
  const auto found = banks.find(crc);
  return found == banks.end() ? std::string() : " (" + found->second + ")";
}

void print_foley(const char* what, size_t i, const foley_list_foley& f, const std::map<uint32_t, std::string>& banks) {
  printf("%s %zu: name CRC 0x%08x, category CRC 0x%08x, sound bank CRC 0x%08x%s, wave bank CRC 0x%08x%s\n", what, i,
         f.name_crc, f.category_crc, f.sound_bank_crc, bank_name(banks, f.sound_bank_crc).c_str(), f.wave_bank_crc,
         bank_name(banks, f.wave_bank_crc).c_str());
  // The trailing strings bring their own separators, so a foley that neither loops nor has flags
  // ends after the group number.
  printf("  cue %u, volume %g, priority %u, distance class %u, instance limit %u, skip %u%%, group %u%s%s\n", f.cue,
         d(f.volume), f.priority, f.distance_class, f.instance_limit, f.skip_chance, f.group,
         f.looping ? ", looping" : "", flag_names(f.flags).c_str());
  printf("  variations (ms):");
  for (uint32_t length : f.variation_lengths) printf(" %u", length);
  printf("\n");
}

int write_output(const std::string& out, const std::vector<uint8_t>& bytes, const char* what, size_t count) {
  // The summary is printed only once the file is written, so a failure leaves just the error.
  if (!write_whole_file(out.c_str(), bytes)) return tool_fail(COMMAND, thread_scratch_text());
  printf("%s: %zu %s, %zu bytes\n", out.c_str(), count, what, bytes.size());
  return 0;
}

int create(bool voice, const char* out_arg, const char* desc_arg) {
  std::string out, desc;
  if (!tool_output_path(out_arg, &out) || !tool_input_path(desc_arg, TOOL_FILE, &desc))
    return tool_usage_error(COMMAND, thread_scratch_text());
  // Both branches read the whole description and build the bytes in memory before write_output
  // runs, so a refused description is reported before anything is written.
  if (voice) {
    std::vector<voice_desc_record> records;
    if (!voice_desc_read(desc, &records)) return tool_fail(COMMAND, thread_scratch_text());
    return write_output(out, voice_data_build(records), "records", records.size());
  }
  foley_desc foleys;
  if (!foley_desc_read(desc, &foleys)) return tool_fail(COMMAND, thread_scratch_text());
  return write_output(out, foley_image_build(foleys), "foleys", foleys.foleys.size());
}

int list(bool voice, const char* arg, const char* banks_folder) {
  std::string path;
  if (!tool_input_path(arg, TOOL_FILE, &path)) return tool_usage_error(COMMAND, thread_scratch_text());
  std::map<uint32_t, std::string> banks;
  // The folder is read before the data file, so an unreadable one fails the command without any
  // listing. A null folder leaves the map empty, which is allowed.
  if (banks_folder && !bank_names(banks_folder, &banks)) return tool_fail(COMMAND, thread_scratch_text());
  std::vector<uint8_t> bytes;
  if (!read_whole_file(path.c_str(), bytes)) return tool_fail(COMMAND, thread_scratch_text());
  if (voice) {
    std::vector<foley_list_foley> records;
    if (!voice_data_read(path.c_str(), bytes.data(), bytes.size(), &records))
      return tool_fail(COMMAND, thread_scratch_text());
    printf("%s: voice data, %zu records, %zu bytes\n", path.c_str(), records.size(), bytes.size());
    // Voice records use the same struct as foleys, which is why print_foley serves both and only
    // the leading word differs.
    for (size_t i = 0; i < records.size(); ++i) print_foley("record", i, records[i], banks);
    return 0;
  }
  foley_list l;
  if (!foley_image_read(path.c_str(), bytes.data(), bytes.size(), &l)) return tool_fail(COMMAND, thread_scratch_text());
  printf("%s: foley data, version %u, %u bytes, %zu categories, %zu foleys\n", path.c_str(), l.version, l.file_size,
         l.categories.size(), l.foleys.size());
  for (size_t i = 0; i < l.categories.size(); ++i) {
    const foley_list_category& c = l.categories[i];
    printf("category %zu: name CRC 0x%08x, user category %u, kind %u, instance limit %u, cone %g deg at %g, flags %u\n",
           i, c.name_crc, c.user_category, c.kind, c.instance_limit, d(c.cone_angle), d(c.cone_volume), c.flags);
  }
  for (size_t i = 0; i < l.foleys.size(); ++i) print_foley("foley", i, l.foleys[i], banks);
  return 0;
}

}  // namespace

int tool_foley_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {{"--banks", true}}, &args)) return tool_usage_error(COMMAND, thread_scratch_text());
  const std::vector<const char*>& w = args.words;
  const bool voice = !w.empty() && strcmp(w[0], "voicedata") == 0;
  // This is the index of the verb: 1 after voicedata, 0 otherwise. "voicedata create OUT DESC" has
  // 1 + 3 words, "create OUT DESC" has 0 + 3.
  const size_t at = voice ? 1 : 0;
  // The word count is compared first, so w[at] is read only when it exists.
  if (w.size() == at + 3 && strcmp(w[at], "create") == 0) return create(voice, w[at + 1], w[at + 2]);
  if (w.size() == at + 2 && strcmp(w[at], "list") == 0) return list(voice, w[at + 1], args.value("--banks"));
  return tool_usage_error(COMMAND,
                          "expected: foley create OUT DESC.xml | foley list FILE [--banks DIR] | foley voicedata "
                          "create OUT DESC.xml | foley voicedata list FILE");
}
