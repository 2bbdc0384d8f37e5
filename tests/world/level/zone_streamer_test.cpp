// The zone streamer over fake containers, hold regions and a driven clock.
#include "world/level/zone_streamer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/byte_stream.h"
#include "base/message.h"
#include "tests/base/file_fixture.h"
#include "tools/zone_masks_writer.h"

namespace {

// One test's containers, request log, count of open holds and clock. Map nodes keep their address
// when names are added, so a pointer from fake_find stays good until the whole map is replaced.
struct fake_world {
  std::map<std::string, stream2_container> containers;
  std::vector<std::string> requests;
  int holds = 0;
  int64_t now = 0;
};
// The ops are plain functions without a context argument, so they reach the running test's state
// through this pointer, which is null between tests.
fake_world* g_fake = nullptr;

stream2_container* fake_find(const char* name) {
  auto it = g_fake->containers.find(name);
  return it == g_fake->containers.end() ? nullptr : &it->second;
}
// Priority only rises, while each call adds a reference and a log entry, repeats included.
void fake_request(stream2_container* c, uint8_t priority) {
  if (priority >= c->priority) c->priority = priority;
  ++c->ref_count;
  g_fake->requests.push_back(c->name);
}
void fake_release(stream2_container* c) { --c->ref_count; }
void fake_unload(stream2_container* c) { c->ref_count = 0; }
// Makes a non-null handle that is not dereferenced here: 0x1001 for the first hold, 0x1002 for the
// second. It comes from the open count, so a value can repeat after an unhold.
spatial_entry* fake_hold(int, const vector3&, const vector3&) {
  ++g_fake->holds;
  return reinterpret_cast<spatial_entry*>(static_cast<uintptr_t>(0x1000 + g_fake->holds));
}
void fake_unhold(spatial_entry*) { --g_fake->holds; }
int64_t fake_now() { return g_fake->now; }

zone_streamer_ops fake_ops() {
  return {fake_find, fake_request, fake_release, fake_unload, fake_hold, fake_unhold, fake_now};
}

class zone_streamer_test : public ::testing::Test {
 protected:
  void SetUp() override { g_fake = &fake_; }
  void TearDown() override { g_fake = nullptr; }

  // Stores the container under its formatted name and copies the name into it, because
  // fake_request logs c->name. With "%d_c%02d%02d" and 1, 5, 7 the name is 1_c0507.
  void add(const char* format, int layer, int column, int row) {
    char name[64];
    std::snprintf(name, sizeof name, format, layer, column, row);
    stream2_container& c = fake_.containers[name];
    std::snprintf(c.name, sizeof c.name, "%s", name);
  }
  // Every zone of the 16 x 16 grid.
  std::unique_ptr<zone_streamer> make_all(bool package) {
    static char names[256][64];
    // Index 37 gives t_05_02: the column is the remainder by 16, the row the quotient.
    for (int i = 0; i < 256; ++i) std::snprintf(names[i], 64, "t_%02d_%02d", i % 16, i / 16);
    auto s = zone_streamer_create(256, names, fake_ops());
    zone_streamer_fill_containers(s.get(), package);
    return s;
  }
  // The centre of a fine cell.
  static vector3 fine_centre(const zone_streamer* s, int column, int row) {
    const zone_stream_layer& l = s->layers[0];
    return {l.grid_min.x + (column + 0.5f) * l.cell_size.x, 0, l.grid_min.z + (row + 0.5f) * l.cell_size.z};
  }
  bool requested(const std::string& name) const {
    for (const std::string& r : fake_.requests)
      if (r == name) return true;
    return false;
  }

  fake_world fake_;
};

TEST_F(zone_streamer_test, zones_cover_three_by_three_fine_cells_and_one_coarse_cell) {
  const char names[2][64] = {"t_00_00", "t_05_07"};
  auto s = zone_streamer_create(2, names, fake_ops());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->cells_used, 2 * 9 + 2);
  // Zone rows run from the north; layer rows from the grid minimum z.
  EXPECT_NE(s->layers[1].cells[5 + (15 - 7) * 16], nullptr);
  // Zone column 5 starts at fine column 5 * 3 = 15 and coarse row 8 at fine row 24. Columns 15 to
  // 17 exist; 18 belongs to a zone that is not in the list.
  EXPECT_NE(s->layers[0].cells[15 + 24 * 48], nullptr);
  EXPECT_EQ(s->layers[0].cells[18 + 24 * 48], nullptr);
}

TEST_F(zone_streamer_test, box_on_cell_borders_covers_only_inner_cells) {
  auto s = make_all(false);
  const zone_stream_layer& l = s->layers[1];
  // Coarse cells are 511 on a side, so the box runs from the start of column 1 to the start of
  // column 3 and fills row 2. Column 3 and row 3 are only touched at the border and do not count.
  const vector3 min{l.grid_min.x + 511, 0, l.grid_min.z + 511 * 2};
  const vector3 max{l.grid_min.x + 511 * 3, 0, l.grid_min.z + 511 * 3};
  bbox boxes[8];
  int index[8];
  ASSERT_EQ(zone_cells_in_box(&l, min, max, boxes, index, 8), 2);
  EXPECT_EQ(index[0], 1 + 2 * 16);
  EXPECT_EQ(index[1], 2 + 2 * 16);
  EXPECT_FLOAT_EQ(boxes[1].min.x, l.grid_min.x + 1022);
  EXPECT_EQ(zone_cells_in_box(&l, min, {max.x, 0, min.z}, boxes, index, 8), 0);
  // Beyond the grid: clamped, never outside the layer.
  EXPECT_EQ(zone_cells_in_box(&l, {-1e9f, 0, -1e9f}, {1e9f, 0, 1e9f}, nullptr, index, 8), 8);
  // The box before this one spans all 256 cells and stops at the capacity of 8. One wholly past
  // the far corner is empty and is not pulled back onto the last cell.
  EXPECT_EQ(zone_cells_in_box(&l, {1e9f, 0, 1e9f}, {2e9f, 0, 2e9f}, nullptr, index, 8), 0);
}

TEST_F(zone_streamer_test, without_current_cell_every_fine_cell_in_range_is_wanted) {
  const char names[1][64] = {"t_08_08"};
  auto s = zone_streamer_create(1, names, fake_ops());
  zone_streamer_fill_containers(s.get(), false);
  // Zero masks would hide each cell if they were consulted, so a wanted cell below can only come
  // from the range test.
  for (int i = 0; i < s->layers[0].cell_count; ++i)
    if (s->layers[0].cells[i]) s->layers[0].cells[i]->visibility_mask = 0;
  // Just outside the zone: no current cell.
  const zone_stream_layer& l = s->layers[0];
  zone_stream_cell* edge = nullptr;
  // Finds the lowest index in use. Zone t_08_08 covers fine columns 24 to 26 and rows 21 to 23, so
  // this is column 24, row 21.
  for (int i = 0; i < l.cell_count && !edge; ++i) edge = l.cells[i];
  vector3 p = fine_centre(s.get(), edge->column - 1, edge->row + 1);
  ASSERT_EQ(zone_streamer_cell_at(s.get(), p), nullptr);
  zone_streamer_update(s.get(), p);
  EXPECT_GT(s->layers[0].wanted_count, 0);
  EXPECT_EQ(s->layers[0].hold_count, 0);
  EXPECT_EQ(fake_.holds, 0);
}

// The cells around the current one map to a 5 x 5 window of mask bits with the centre at bit 12:
// bit = (current row - row) * 5 + 12 + (column - current column). Column 11, row 9 seen from 10,
// 10 is 5 + 12 + 1 = 18. A cleared bit keeps the neighbour off the wanted list and gives it a hold
// instead.
TEST_F(zone_streamer_test, mask_bit_decides_the_diagonal_neighbour_and_holds_it) {
  auto s = make_all(false);
  zone_stream_cell* current = s->layers[0].cells[10 + 10 * 48];
  zone_stream_cell* neighbour = s->layers[0].cells[11 + 9 * 48];
  for (uint32_t mask : {0xffffffffu & ~(1u << 18), 1u << 18}) {
    current->visibility_mask = mask;
    s->layers[0].wanted_count = 0;
    zone_streamer_update(s.get(), fine_centre(s.get(), 10, 10));
    const zone_stream_layer& l = s->layers[0];
    const bool wanted = std::find(l.wanted, l.wanted + l.wanted_count, neighbour) != l.wanted + l.wanted_count;
    EXPECT_EQ(wanted, (mask >> 18) & 1) << std::hex << mask;
    bool held = false;
    for (int i = 0; i < l.hold_count; ++i) held |= l.holds[i].cell == neighbour;
    EXPECT_EQ(held, !wanted);
    // The current cell itself uses bit 12, which the second mask clears.
    const bool self = std::find(l.wanted, l.wanted + l.wanted_count, current) != l.wanted + l.wanted_count;
    EXPECT_EQ(self, (mask >> 12) & 1);
  }
  zone_streamer_release(s.get());
  EXPECT_EQ(fake_.holds, 0);
  EXPECT_EQ(current->visibility_mask, 0xffffffffu);
}

// New cells in one row are fetched through the 0h_ containers, those in one column through the 0v_
// containers, and the other set must stay unrequested.
TEST_F(zone_streamer_test, new_cells_in_a_row_or_column_are_one_strip) {
  struct strip_case {
    int cells[3][2];
    char want;
  };
  const strip_case cases[] = {{{{20, 20}, {21, 20}, {22, 20}}, 'h'}, {{{20, 20}, {20, 21}, {20, 22}}, 'v'}};
  for (const strip_case& c : cases) {
    // The previous pass's streamer is already destroyed, so none of its cells point into the map
    // replaced here.
    fake_ = fake_world{};
    for (auto& cell : c.cells) {
      add("%dh_c%02d%02d", 0, cell[0], cell[1]);
      add("%dv_c%02d%02d", 0, cell[0], cell[1]);
    }
    auto s = make_all(true);
    // Only the three cells are visible from the current one.
    zone_stream_cell* current = s->layers[0].cells[c.cells[0][0] + c.cells[0][1] * 48];
    current->visibility_mask = 0;
    // The row case sets bits 12, 13 and 14, mask 0x7000. The column case sets 12, 7 and 2, mask
    // 0x1084, since each higher row lowers the bit by 5.
    for (auto& cell : c.cells)
      current->visibility_mask |= 1u << ((c.cells[0][1] - cell[1]) * 5 + 12 + (cell[0] - c.cells[0][0]));
    zone_streamer_update(s.get(), fine_centre(s.get(), c.cells[0][0], c.cells[0][1]));
    for (auto& cell : c.cells) {
      char h[32], v[32];
      std::snprintf(h, sizeof h, "0h_c%02d%02d", cell[0], cell[1]);
      std::snprintf(v, sizeof v, "0v_c%02d%02d", cell[0], cell[1]);
      EXPECT_EQ(requested(h), c.want == 'h') << h;
      EXPECT_EQ(requested(v), c.want == 'v') << v;
      EXPECT_EQ(fake_find(c.want == 'h' ? h : v)->priority, ZONE_STREAM_PRIORITY_FINE);
    }
  }
}

TEST_F(zone_streamer_test, leaving_cells_release_their_containers) {
  auto s = make_all(false);
  // make_all ran its fill before these containers existed, hence the second fill below.
  for (int i = 0; i < s->layers[1].cell_count; ++i) add("%d_c%02d%02d", 1, i % 16, i / 16);
  zone_streamer_fill_containers(s.get(), false);
  zone_streamer_update(s.get(), fine_centre(s.get(), 10, 10));
  zone_stream_cell* first = s->layers[1].wanted[0];
  EXPECT_EQ(first->main->ref_count, 1);
  EXPECT_EQ(first->main->priority, ZONE_STREAM_PRIORITY_COARSE);
  // Thirty fine cells are ten coarse cells, 5110 units on each axis, far past the coarse radius.
  zone_streamer_update(s.get(), fine_centre(s.get(), 40, 40));
  EXPECT_EQ(first->main->ref_count, 0);
  zone_streamer_release(s.get());
  for (auto& [name, c] : fake_.containers) EXPECT_EQ(c.ref_count, 0) << name;
}

TEST_F(zone_streamer_test, reduction_flag_drives_two_reduced_phases) {
  auto s = make_all(false);
  zone_streamer_update(s.get(), fine_centre(s.get(), 24, 24));
  struct step {
    int64_t at_ms;
    bool raise;
    float fine, coarse;
  };
  // The full radii are 340 and 510. The flag at 0 takes them to 0.5 and 0.66 of that for 5000 ms.
  // The flag at 10000 shows nothing until 15000, then gives 0.3 and 0.33 until 21500. The flag at
  // 40000 begins with the first phase again. The rows one ms before a change pin its exact edge.
  const step steps[] = {{0, true, 170, 336.6f},
                        {4999, false, 170, 336.6f},
                        {5000, false, 340, 510},
                        {10000, true, 340, 510},
                        {14999, false, 340, 510},
                        {15000, false, 102.00001f, 168.3f},
                        {21499, false, 102.00001f, 168.3f},
                        {21500, false, 340, 510},
                        {35000, false, 340, 510},
                        {40000, true, 170, 336.6f}};
  for (const step& st : steps) {
    fake_.now = st.at_ms;
    if (st.raise) s->reduce_flag = 1;
    zone_streamer_radius_control(s.get());
    EXPECT_FLOAT_EQ(s->layers[0].radius, st.fine) << st.at_ms;
    EXPECT_FLOAT_EQ(s->layers[1].radius, st.coarse) << st.at_ms;
  }
  // The box keeps its centre.
  EXPECT_FLOAT_EQ(s->layers[0].box_max.x - s->layers[0].box_min.x, 340.0f);
}

// Builds the file word by word so that one header field can be wrong: magic, version, two zeros
// and the count make 20 bytes, then the masks follow. A positive extra_count states more masks
// than there are.
std::vector<uint8_t> mask_file(uint32_t magic, uint32_t version, std::vector<uint32_t> masks, int extra_count = 0) {
  memory_sink sink;
  byte_writer out(sink);
  out.u32(magic);
  out.u32(version);
  out.u32(0);
  out.u32(0);
  out.u32(static_cast<uint32_t>(masks.size()) + extra_count);
  for (uint32_t m : masks) out.u32(m);
  return sink.bytes();
}

TEST_F(zone_streamer_test, mask_file_sets_existing_fine_cells_or_keeps_all) {
  const char names[1][64] = {"t_00_15"};  // covers fine cells 0..2 of rows 0..2
  auto s = zone_streamer_create(1, names, fake_ops());
  ASSERT_NE(s->layers[0].cells[1], nullptr);
  // In turn a wrong magic, a wrong version, a count of 3 over two masks, and a file shorter than
  // the header.
  const std::vector<uint8_t> bad[] = {
      mask_file(0xDAEC, 1, {5, 6}), mask_file(0xDAEB, 2, {5, 6}), mask_file(0xDAEB, 1, {5, 6}, 1), {1, 2, 3}};
  for (const auto& bytes : bad) {
    EXPECT_FALSE(zone_masks_read(s.get(), bytes.data(), bytes.size()));
    EXPECT_EQ(s->layers[0].cells[1]->visibility_mask, 0xffffffffu);
  }
  // 2400 is more than the 48 x 48 = 2304 fine cells, and the surplus does not cause a refusal.
  std::vector<uint32_t> masks(2400, 7);
  const auto good = mask_file(0xDAEB, 1, masks);
  EXPECT_TRUE(zone_masks_read(s.get(), good.data(), good.size()));
  EXPECT_EQ(s->layers[0].cells[1]->visibility_mask, 7u);
  EXPECT_EQ(s->layers[0].cells[3], nullptr);
}

// A mask file must be exactly its header and the masks it states, with its reserved words zero; a
// mask file that does not read is refused naming the file, and the masks stay as they were.
TEST_F(zone_streamer_test, damaged_mask_files_are_refused_naming_the_file) {
  const char names[1][64] = {"t_00_15"};
  auto s = zone_streamer_create(1, names, fake_ops());
  const std::vector<uint32_t> masks(9, 5);
  const std::vector<uint8_t> good = zone_masks_write(masks.data(), 9);
  std::vector<uint8_t> longer = good, reserved = good;
  longer.insert(longer.end(), {0, 0, 0, 0});
  reserved[8] = 1;
  for (const auto& bytes : {longer, reserved}) EXPECT_FALSE(zone_masks_read(s.get(), bytes.data(), bytes.size()));
  temp_folder folder;
  // Nine masks make 20 + 36 = 56 bytes. Half is 28, so the header is whole and states nine masks
  // while two follow.
  const std::string half(good.begin(), good.begin() + good.size() / 2);
  const std::string path = folder.put("t.smsk_pc", half);
  EXPECT_FALSE(zone_masks_load(s.get(), path.c_str()));
  EXPECT_NE(strstr(thread_scratch_text(), "t.smsk_pc"), nullptr) << thread_scratch_text();
  EXPECT_EQ(s->layers[0].cells[1]->visibility_mask, 0xffffffffu);
  // A mask file that does not exist is no error: the load succeeds.
  EXPECT_TRUE(zone_masks_load(s.get(), (folder.path + "/none.smsk_pc").c_str()));
  folder.put("t.smsk_pc", std::string(good.begin(), good.end()));
  EXPECT_TRUE(zone_masks_load(s.get(), path.c_str())) << thread_scratch_text();
  EXPECT_EQ(s->layers[0].cells[1]->visibility_mask, 5u);
}

}  // namespace
