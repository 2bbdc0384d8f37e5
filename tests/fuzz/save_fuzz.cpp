// Saved games: the envelope parsed from memory, then the file listed and read from the save folder
// and read by name through the file layer.
#include <cstring>
#include <vector>

#include "app/save.h"
#include "base/cfile.h"
#include "base/digest.h"
#include "platform/online.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

constexpr const char* SAVE_NAME = "save_000.zvks_pc";

void exercise(const uint8_t* data, size_t size) {
  save_envelope envelope;
  save_envelope_parse(data, size, "fuzz", &envelope);
  std::string path = fuzz_put_file(SAVE_NAME, data, size);
  save_slot_info list[SAVE_LIST_MAX];
  int count = save_list_enumerate(list);
  std::vector<uint8_t> body;
  for (int i = 0; i < count; ++i) save_read(list[i], body);
  save_read_named(path.c_str(), body);
}

void run(const uint8_t* data, size_t size) {
  exercise(data, size);
  if (size < SAVE_ENVELOPE_HEADER_SIZE + SAVE_DIGEST_SIZE) return;
  // The digest recomputed, so that damage in the body gets past it.
  fuzz_input sealed(data, data + size);
  uint8_t* body = sealed.data() + SAVE_ENVELOPE_HEADER_SIZE;
  size_t body_size = size - SAVE_ENVELOPE_HEADER_SIZE - SAVE_DIGEST_SIZE;
  save_digest(body + body_size, body, body_size);
  exercise(sealed.data(), sealed.size());
}

void init() {
  online_set_folder(fuzz_scratch_folder().c_str());
  cf_init(fuzz_scratch_folder().c_str());
}

void seeds(fuzz_seed_list& out) {
  for (size_t size : {size_t{0}, size_t{700}}) {
    save_slot_info info;
    info.missions_completed = 12;
    info.autosave = size == 0;
    info.save_number = 0;
    info.holds_save = true;
    std::vector<uint8_t> data(save_commit_length(size), 0x5a);
    uint8_t digest[SAVE_DIGEST_SIZE];
    save_digest(digest, data.data(), data.size());
    fuzz_input file(SAVE_ENVELOPE_HEADER_SIZE);
    save_envelope_header(info, static_cast<uint32_t>(data.size() + SAVE_DIGEST_SIZE), file.data());
    file.insert(file.end(), data.begin(), data.end());
    file.insert(file.end(), digest, digest + SAVE_DIGEST_SIZE);
    out.push_back(file);
  }
}

}  // namespace

ZVK_FUZZ_TARGET(save, seeds, run, init);
