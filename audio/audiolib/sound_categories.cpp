#include "audio/audiolib/sound_categories.h"

#include "base/hash.h"
#include "base/message.h"
#include "base/sync.h"

namespace {

struct category_table {
  audiolib_category categories[AUDIOLIB_CATEGORY_CAPACITY];
  int count = 0;
};

category_table g_categories;

critical_section* category_lock() { return critical_section_of<struct audiolib_category_lock>(); }

}  // namespace

void audiolib_categories_reset() {
  for (audiolib_category& c : g_categories.categories) c = audiolib_category();
  g_categories.count = 0;
}

int audiolib_category_add(const char* name, const audiolib_category& category) {
  if (!name || g_categories.count >= AUDIOLIB_CATEGORY_CAPACITY) {
    msg_set("audiolib: the category table is full (%d)", AUDIOLIB_CATEGORY_CAPACITY);
    return -1;
  }
  const int index = g_categories.count++;
  audiolib_category& c = g_categories.categories[index];
  c = category;
  c.name_crc = crc_string(name, 0);
  c.live_count = 0;
  return index;
}

audiolib_category* audiolib_category_at(int index) {
  return index >= 0 && index < g_categories.count ? &g_categories.categories[index] : nullptr;
}

int audiolib_category_count() { return g_categories.count; }

int audiolib_category_find_crc(uint32_t name_crc) {
  for (int i = 0; i < g_categories.count; ++i)
    if (g_categories.categories[i].name_crc == name_crc) return i;
  return -1;
}

bool audiolib_category_count_inc(int index) {
  critical_section_guard guard(category_lock());
  audiolib_category* c = audiolib_category_at(index);
  if (!c) return true;  // a foley without a category is not counted
  if (c->max_instances != 0 && c->live_count >= c->max_instances) return false;
  ++c->live_count;
  return true;
}

bool audiolib_category_count_dec(int index) {
  critical_section_guard guard(category_lock());
  audiolib_category* c = audiolib_category_at(index);
  if (!c || c->live_count == 0) return false;
  --c->live_count;
  return true;
}
