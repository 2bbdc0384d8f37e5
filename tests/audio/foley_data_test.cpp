// The foley data's loader over images made by the writer and then damaged, the name map, and the
// persona voice data's slots.

#include <cstring>
#include <functional>

#include "audio/audiolib/name_map.h"
#include "tests/audio/audiolib_fixture.h"

namespace {

// The smallest data that the tests below need: two categories and three foleys with five
// variations in all. Only foley_1 has more than one variation, and only foley_2 is in Music. The
// damage cases and the id checks count on these numbers.
foley_desc small_desc() {
  foley_desc d;
  d.categories = {audiolib_test_category("SFX", 0), audiolib_test_category("Music", 1)};
  for (int i = 0; i < 3; ++i) {
    foley_desc_foley f;
    f.name = "foley_" + std::to_string(i);
    f.category = i == 2 ? "Music" : "SFX";
    f.variation_lengths = i == 1 ? std::vector<uint32_t>{300, 400, 500} : std::vector<uint32_t>{250};
    d.foleys.push_back(f);
  }
  return d;
}

// Overwrites two bytes in place, low byte first, so 200 is stored as c8 00. The image doesn't
// grow; both bytes must already exist.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // The low half goes first, so 1 << 30 is stored as 00 00 00 40.
  put16(b, at, v & 0xffff);
  put16(b, at + 2, v >> 16);
}

// The 2 is the number of categories in small_desc. Adding a category there moves the foley
// records, and this offset must follow.
constexpr size_t FIRST_FOLEY = FOLEY_FILE_HEADER_SIZE + 2 * FOLEY_CATEGORY_RECORD_SIZE;

// The image loaded alone, from a buffer of exactly its size (the sanitizer sees a read past it).
int load_exact(const std::vector<uint8_t>& image) {
  // Whatever an earlier load left is dropped first, so a foley found afterwards can only come from
  // this image. The buffer is freed on return, which means that the loader must have copied what
  // later lookups need.
  audiolib_foley_unload();
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[image.size() ? image.size() : 1]);
  if (!image.empty()) memcpy(bytes.get(), image.data(), image.size());
  return audiolib_foley_load_image(bytes.get(), image.size(), 0, "damaged");
}

// Builds records named by prefix and number, with lengths of 100 ms and up: record 2 lasts 102 ms.
// The length thus tells which record a lookup reached. The default wave bank is one the tests
// never register, which audiolib_voice_data_place accepts and audiolib_voice_data_load refuses.
std::vector<uint8_t> voice_data(int count, const char* prefix, const char* wave_bank = "voice_waves") {
  std::vector<voice_desc_record> records(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    records[static_cast<size_t>(i)].name = std::string(prefix) + std::to_string(i);
    records[static_cast<size_t>(i)].category = "SFX";
    records[static_cast<size_t>(i)].wave_bank = wave_bank;
    records[static_cast<size_t>(i)].length_ms = static_cast<uint16_t>(100 + i);
  }
  return voice_data_build(records);
}

}  // namespace

// Each case damages a new copy of one good image, so a single field is wrong at a time. A refusal
// must name that field in its message and leave no foley data loaded.
TEST_F(audiolib_test, damaged_foley_data_is_refused_naming_the_field) {
  struct damage_case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int code;
    const char* field;  // in the message
  };
  // The offsets are those of the header: version at 12, category count at 16, foley count at 28,
  // variation total at 30, single-variation count at 32, foley table at 36, further section at 44.
  // A count of 57700 fails on the table's capacity: rounded down to a multiple of 395 it is 57670,
  // and with 8109 added it is 65779, past 65535.
  const damage_case cases[] = {
      {"as written", [](std::vector<uint8_t>&) {}, 0, nullptr},
      {"version 0", [](std::vector<uint8_t>& b) { put16(b, 12, 0); }, 0, nullptr},
      {"version 7", [](std::vector<uint8_t>& b) { put16(b, 12, 7); }, FOLEY_LOAD_DAMAGED, "version 7"},
      {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, FOLEY_LOAD_DAMAGED, "magic"},
      {"platform", [](std::vector<uint8_t>& b) { b[4] = 'X'; }, FOLEY_LOAD_DAMAGED, "platform"},
      {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() - 100); }, FOLEY_LOAD_DAMAGED, "file size"},
      {"a short header", [](std::vector<uint8_t>& b) { b.resize(40); }, FOLEY_LOAD_DAMAGED, "header"},
      {"a foley table offset past the file", [](std::vector<uint8_t>& b) { put32(b, 36, 1u << 30); },
       FOLEY_LOAD_DAMAGED, "foley table offset"},
      {"a further section past the file",
       [](std::vector<uint8_t>& b) { put32(b, 44, static_cast<uint32_t>(b.size()) + 1); }, FOLEY_LOAD_DAMAGED,
       "further section offset"},
      {"a category count that disagrees with the table's size", [](std::vector<uint8_t>& b) { put16(b, 16, 40); },
       FOLEY_LOAD_DAMAGED, "category count 40"},
      {"a variation count of 9", [](std::vector<uint8_t>& b) { b[FIRST_FOLEY + 32] = 9; }, FOLEY_LOAD_DAMAGED,
       "variation count 9"},
      {"a variation total that disagrees with the records", [](std::vector<uint8_t>& b) { put16(b, 30, 200); },
       FOLEY_LOAD_DAMAGED, "variation total"},
      {"a single-variation count that disagrees", [](std::vector<uint8_t>& b) { put16(b, 32, 0); }, FOLEY_LOAD_DAMAGED,
       "single-variation count"},
      {"a table that would not fit 16-bit indices", [](std::vector<uint8_t>& b) { put16(b, 28, 57700); },
       FOLEY_LOAD_DAMAGED, "16-bit indices"},
      {"more foleys than the file holds", [](std::vector<uint8_t>& b) { put16(b, 28, 9); }, FOLEY_LOAD_DAMAGED,
       "foley count 9"},
  };
  const std::vector<uint8_t> image = foley_image_build(small_desc());
  for (const damage_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> damaged = image;
    c.damage(damaged);
    // Cleared so that the message of the previous case can't satisfy the search for this field.
    msg_set("%s", "");
    EXPECT_EQ(load_exact(damaged), c.code);
    if (c.field) {
      EXPECT_NE(strstr(thread_scratch_text(), c.field), nullptr) << thread_scratch_text();
      EXPECT_FALSE(audiolib_foley_loaded());
      EXPECT_EQ(audiolib_foley_lookup("foley_0"), -1);
    } else {
      // An accepted image must also be usable, not just return 0.
      EXPECT_NE(audiolib_foley_lookup("foley_0"), -1);
    }
  }
}

TEST_F(audiolib_test, foley_records_take_the_file_fields_as_mapped) {
  foley_desc d = small_desc();
  d.categories[0].kind = 2;
  d.categories[1].kind = 3;
  d.categories[1].user_category = 9;
  d.categories[1].flags = 3;
  d.foleys[0].volume = 0.0f;
  d.foleys[0].priority = 12;
  d.foleys[0].instance_limit = 16;
  d.foleys[2].volume = 0.555f;
  d.foleys[2].flags = FOLEY_FILE_ALWAYS_AUDIBLE | FOLEY_FILE_PITCH_CONTROL;
  d.foleys[2].looping = true;
  d.foleys[2].group = 0x17;
  const std::vector<uint8_t> image = foley_image_build(d);
  ASSERT_EQ(load_exact(image), 0) << thread_scratch_text();
  EXPECT_EQ(audiolib_category_kind(audiolib_category_find("SFX")), 0) << "byte 17 of 2";
  const int music = audiolib_category_find("Music");
  EXPECT_EQ(audiolib_category_kind(music), 2) << "byte 17 of 3";
  EXPECT_EQ(audiolib_category_at(music)->user_category, 4) << "a user category past 5";
  EXPECT_TRUE(audiolib_category_flag08(music));
  EXPECT_TRUE(audiolib_category_flag10(music));
  const audiolib_foley_record* quiet = audiolib_foley_get(audiolib_foley_lookup("foley_0"));
  ASSERT_NE(quiet, nullptr);
  EXPECT_EQ(quiet->volume_percent, 80) << "a file volume of 0";
  EXPECT_EQ(quiet->priority, 4);
  EXPECT_EQ(quiet->max_instances, 0);
  const audiolib_foley_record* three = audiolib_foley_get(audiolib_foley_lookup("foley_1"));
  ASSERT_NE(three, nullptr);
  ASSERT_EQ(three->variation_count, 3);
  for (int v = 0; v < 3; ++v) EXPECT_EQ(audiolib_foley_variation_length(*three, v), 300u + 100u * v);
  // An index one past the last variation answers 0 instead of reading on.
  EXPECT_EQ(audiolib_foley_variation_length(*three, 3), 0u);
  const foley_id loud_id = audiolib_foley_lookup("foley_2");
  const audiolib_foley_record* loud = audiolib_foley_get(loud_id);
  ASSERT_NE(loud, nullptr);
  EXPECT_EQ(loud->volume_percent, 55);
  EXPECT_EQ(loud->category, music);
  // The file's looping field is separate from its flags, but in the record it becomes one more
  // flag bit beside the two mapped ones.
  EXPECT_EQ(loud->flags, FOLEY_ALWAYS_AUDIBLE | FOLEY_PITCH_CONTROL | FOLEY_LOOPING);
  EXPECT_EQ(loud->group, 7);
  // Ids: never 0 or -1, the same after a reload, refused with another tag or past the table.
  ASSERT_EQ(load_exact(image), 0);
  EXPECT_EQ(audiolib_foley_lookup("foley_2"), loud_id);
  // An id holds the table index in its low 16 bits and a tag above them. This flips one bit of the
  // tag and keeps the index, so only the tag check can refuse it.
  EXPECT_EQ(audiolib_foley_get(loud_id ^ 0x10000), nullptr);
  EXPECT_EQ(audiolib_foley_get(2), nullptr) << "a bare index";
  // The opposite case: the tag is right, and the index is the first one past the table.
  EXPECT_EQ(audiolib_foley_get(audiolib_foley_capacity() | (loud_id & ~0xffff)), nullptr);
  // With three foleys the rounded-down part is 0, which leaves the reserve alone.
  EXPECT_EQ(audiolib_foley_capacity(), FOLEY_TABLE_RESERVE) << "(3 - 3 mod 395) + 8109";
  audiolib_foley_unload();
  EXPECT_EQ(audiolib_foley_get(loud_id), nullptr);
  EXPECT_EQ(audiolib_category_find("Music"), -1);
}

// The third foley takes the name of the first, and its cue of 2 shows which of them a lookup
// reached. Lookup by name and by checksum must both end at the later one.
TEST_F(audiolib_test, the_name_map_keeps_the_later_of_two_foleys_of_one_name) {
  foley_desc d = small_desc();
  d.foleys[2].name = "foley_0";
  d.foleys[2].cue = 2;
  ASSERT_EQ(load_exact(foley_image_build(d)), 0);
  const audiolib_foley_record* r = audiolib_foley_get(audiolib_foley_lookup("foley_0"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->cue_index, 2);
  foley_id by_crc = 0;
  ASSERT_EQ(audiolib_foley_get_id_by_crc(crc_string("foley_0", 0), &by_crc), 0);
  EXPECT_EQ(by_crc, audiolib_foley_lookup("foley_0"));
  // The bucket of a key is the hash as given.
  struct bucket_case {
    uint32_t key, bucket;
  };
  const bucket_case buckets[] = {{0, 0}, {1, 951}, {12345, 544}, {0xffffffffu, 223}};
  for (const bucket_case& c : buckets) EXPECT_EQ(audiolib_name_map_bucket(c.key), c.bucket) << c.key;
}

// Places personas in turn, each refusal depending on what came before. A persona that belongs to a
// named slot never falls back to a general one: x_pcm01_again is refused because its slot is
// taken, and gang_ZVC with 266 records is refused although a general slot holds 395. The match
// minds case, so the_tutorial goes to a general slot.
TEST_F(audiolib_test, persona_voice_data_takes_its_slot_and_gives_it_back) {
  struct slot_case {
    const char* persona;
    int records;
    int code;
    int slot;  // in the table's order after the general slots; -1 a general slot
  };
  const slot_case cases[] = {
      {"x_pcm01_TUTORIAL", 469, 0, 0}, {"x_pcm01_again", 3, VOICE_DATA_NO_SLOT, 0},
      {"ped_offcam", 345, 0, 1},       {"gang_ZVC", 266, VOICE_DATA_NO_SLOT, 2},
      {"Safehouse", 3, 0, 3},          {"the_HANDBOOK", 38, 0, 4},
      {"the_tutorial", 4, 0, -1},      {"TUTORIAL", 48, VOICE_DATA_NO_SLOT, 5},
      {"crowd", 395, 0, -1},           {"crowd_big", 396, VOICE_DATA_NO_SLOT, -1},
  };
  // The slots begin at the next multiple of the slot size above the foley count, even when the
  // count is itself a multiple. With slots of 395, a count of 3 gives 395, and a count of 395
  // gives 790.
  const int base =
      audiolib_foley_file_count() - audiolib_foley_file_count() % FOLEY_GENERAL_SLOT_SIZE + FOLEY_GENERAL_SLOT_SIZE;
  const int named_base = base + FOLEY_GENERAL_SLOTS * FOLEY_GENERAL_SLOT_SIZE;
  // When this outer vector grows, the inner vectors are moved and their buffers stay where they
  // are, so pointers already handed to the library remain good.
  std::vector<std::vector<uint8_t>> kept;  // the slots keep the data they were given
  int n = 0;
  for (const slot_case& c : cases) {
    SCOPED_TRACE(c.persona);
    // Each case gets a prefix of its own, vo0_, vo1_ and so on, so that no refusal comes from a
    // name already taken. The counter moves on here, which is why the lookup below uses n - 1.
    kept.push_back(voice_data(c.records, ("vo" + std::to_string(n++) + "_").c_str()));
    EXPECT_EQ(audiolib_voice_data_place(c.persona, kept.back().data(), kept.back().size()), c.code);
    if (c.code != 0) continue;
    int start = named_base;
    // Named slots differ in size, so the start of one is the sum of all those before it.
    for (int i = 0; i < c.slot; ++i) start += FOLEY_NAMED_SLOT_SIZES[i];
    const int at = audiolib_voice_data_slot_start(c.persona);
    if (c.slot >= 0) {
      EXPECT_EQ(at, start);
    } else {
      // Which general slot is chosen is left open; the start only has to fall on a slot boundary
      // within the general range.
      EXPECT_TRUE(at >= base && at < named_base && (at - base) % FOLEY_GENERAL_SLOT_SIZE == 0) << at;
    }
    const foley_id last =
        audiolib_foley_lookup(("vo" + std::to_string(n - 1) + "_" + std::to_string(c.records - 1)).c_str());
    ASSERT_NE(last, -1);
    // Records lie one after another from the slot's start. For the first persona with 469 records,
    // the last is at start + 468 and its length is 100 + 468 = 568.
    EXPECT_EQ(last & 0xffff, at + c.records - 1);
    EXPECT_EQ(audiolib_foley_variation_length(*audiolib_foley_get(last), 0), 100u + c.records - 1);
  }
  // The same record names as the first persona's, under a new persona. The refusal must leave no
  // slot assigned to it.
  const std::vector<uint8_t> taken = voice_data(3, "vo0_");
  EXPECT_EQ(audiolib_voice_data_place("other", taken.data(), taken.size()), VOICE_DATA_NAME_TAKEN)
      << "its names are taken";
  EXPECT_EQ(audiolib_voice_data_slot_start("other"), -1);
  // Kept from before the unload, to show that an old id stops working together with its name.
  const foley_id first = audiolib_foley_lookup("vo0_0");
  ASSERT_EQ(audiolib_voice_data_unload("x_pcm01_TUTORIAL"), 0);
  EXPECT_EQ(audiolib_foley_lookup("vo0_0"), -1);
  EXPECT_EQ(audiolib_foley_get(first), nullptr);
  EXPECT_EQ(audiolib_voice_data_unload("x_pcm01_TUTORIAL"), VOICE_DATA_NO_SLOT);
  EXPECT_EQ(audiolib_voice_data_unload("CROWD"), 0) << "a general slot by its name in any case";
  // Placing the same records again shows that the unload gave back their names as well as the
  // slot.
  EXPECT_EQ(audiolib_voice_data_place("x_pcm01_TUTORIAL", kept[0].data(), kept[0].size()), 0) << "the slot is free";
}

TEST_F(audiolib_test, voice_data_is_checked_against_its_size_and_its_bank) {
  std::vector<uint8_t> data = voice_data(3, "vo_");
  const std::vector<uint8_t> whole = data;
  EXPECT_EQ(audiolib_voice_data_load(nullptr, data.data(), data.size()), AUDIOLIB_BAD_ARGUMENT);
  EXPECT_EQ(audiolib_voice_data_load("p", data.data(), 0), AUDIOLIB_BAD_ARGUMENT);
  // A header count past the data, and a minimum size past it, read nothing past the data.
  data[10] = 4;
  // The copy is exactly as long as the data, so a read by the wrong count of 4 over three records
  // would run off the allocation.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[data.size()]);
  memcpy(exact.get(), data.data(), data.size());
  EXPECT_EQ(audiolib_voice_data_load("p", exact.get(), data.size()), VOICE_DATA_SHORT);
  EXPECT_EQ(audiolib_voice_data_place("p", exact.get(), data.size()), VOICE_DATA_SHORT);
  EXPECT_EQ(audiolib_voice_data_load("p", exact.get(), 12), VOICE_DATA_SHORT);
  // The good bytes are put back first, so the minimum size is the only thing wrong in the next
  // load.
  memcpy(exact.get(), whole.data(), whole.size());
  exact[12] = 0xff;
  EXPECT_EQ(audiolib_voice_data_load("p", exact.get(), whole.size()), VOICE_DATA_SHORT);
  // The group's wave bank must be one the registry knows and does not load at boot.
  EXPECT_EQ(audiolib_voice_data_load("p", whole.data(), whole.size()), VOICE_DATA_NO_BANK);
  EXPECT_NE(strstr(thread_scratch_text(), "unknown"), nullptr) << thread_scratch_text();
  put_audio_file("boot_waves.xwb_pc", banks_.waves);
  ASSERT_EQ(audiolib_bank_register_flagged("boot_waves", "", nullptr, BANK_TYPE_WAVE_MEMORY, -1, true, nullptr,
                                           BANK_FLAG_BOOT),
            0);
  // This bank is registered, but with the boot flag, and it is refused with the same code as an
  // unknown one. Only the message tells the two reasons apart.
  const std::vector<uint8_t> at_boot = voice_data(3, "vb_", "boot_waves");
  EXPECT_EQ(audiolib_voice_data_load("p", at_boot.data(), at_boot.size()), VOICE_DATA_NO_BANK);
  EXPECT_NE(strstr(thread_scratch_text(), "loaded at boot"), nullptr) << thread_scratch_text();
  // The fixture's wave bank is registered by name, not at boot: the persona's lines go to their slot.
  const std::vector<uint8_t> lines = voice_data(3, "vt_", "test_waves");
  ASSERT_EQ(audiolib_voice_data_load("x_pcm01_TUTORIAL", lines.data(), lines.size()), 0) << thread_scratch_text();
  const audiolib_foley_record* line = audiolib_foley_get(audiolib_foley_lookup("vt_1"));
  ASSERT_NE(line, nullptr);
  // The record carries the registry's number for the bank, found from the name in the data.
  EXPECT_EQ(line->wave_bank, wave_bank_);
  EXPECT_EQ(audiolib_voice_data_unload("x_pcm01_TUTORIAL"), 0);
  EXPECT_EQ(audiolib_foley_lookup("vt_1"), -1);
  // Stopping comes last because the calls above need a running library. The data passed is whole,
  // but the stopped library answers first.
  audiolib_shutdown();
  EXPECT_EQ(audiolib_voice_data_load("p", whole.data(), whole.size()), AUDIOLIB_NOT_STARTED);
}
