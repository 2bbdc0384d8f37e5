// "decal_info.xtbl": the rows read as the decal library reads them (without containers), then
// looked up, walked in table order and turned into placement requests.
#include <string>

#include "render/assets/decal_library.h"
#include "render/scene/decal_request.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void seeds(fuzz_seed_list& out) { out.push_back(fuzz_source_file("content/decal_info.xtbl")); }

void run(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  decal_library_clear();
  decal_info_read_text(text.c_str(), false);
  int walked = 0;
  for (const decal_info* row = decal_info_first(); row && walked <= DECAL_INFO_CAPACITY;
       row = decal_info_next(row->name))
    ++walked;
  decal_request request;
  for (int i = -1; i <= decal_info_count(); ++i) decal_request_from_info(i, &request);
  decal_library_clear();
}

}  // namespace

ZVK_FUZZ_TARGET(decal_info, seeds, run, nullptr);
