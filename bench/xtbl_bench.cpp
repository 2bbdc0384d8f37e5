// Opening a generated 5 MB table and reading every field, against pugixml parsing the same file
// and making the same reads on its own nodes (the anchor), and a bare pugixml parse (the limit for
// any reader built on it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <pugixml.hpp>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "base/xtbl.h"

namespace {

// Times four ways of getting through one generated table file, which table_file writes before the
// first timing loop and the later benchmarks reuse. The two reading benchmarks walk the same rows
// and fold what they read into a sum, so the work cannot be optimised away. The bare parse stops
// once the tree is built, and the in-memory one also leaves out the file read. The position of a
// name in this array is its bit number in the flags mask, so both readers depend on the order.
const char* const FLAG_NAMES[] = {"Wheels", "Turret", "Tracks", "Wings"};

// The generated table, removed when the process ends.
struct generated_file {
  std::string path;
  ~generated_file() {
    // The path is set before the file is opened, so the removal is tried even when nothing could
    // be written.
    if (!path.empty()) remove(path.c_str());
  }
};

// Writes a table of about `bytes` bytes once per process; returns its path.
const std::string& table_file(size_t bytes) {
  static generated_file generated;
  std::string& path = generated.path;
  // A non-empty path marks the table as written, so `bytes` counts only in the first call; a
  // second size would need its own file.
  if (!path.empty()) return path;
  std::string text = "<root>\n<Table>\n";
  char row[512];
  // The size is tested before a row is added, so the text ends up to one row, plus the closing
  // tags, above `bytes`.
  for (int i = 0; text.size() < bytes; ++i) {
    // Every field comes from i, so the table is the same in each run. Row 7 has Count -493, Mask
    // 0x31, Speed 7.07, Armed yes, Pos 7.5, -7.25, 7 and the flags Wings and Wheels. The &amp;
    // gives the parser an entity to decode.
    snprintf(row, sizeof row,
             "  <Row>\n    <Name>vehicle_%d</Name>\n    <Count>%d</Count>\n    <Mask>0x%X</Mask>\n"
             "    <Speed>%d.%02d</Speed>\n    <Armed>%s</Armed>\n"
             "    <Pos><X>%d.5</X><Y>-%d.25</Y><Z>%d</Z></Pos>\n"
             "    <Flag>%s</Flag>\n    <Flag>%s</Flag>\n    <Note>plain &amp; simple</Note>\n  </Row>\n",
             i, i % 1000 - 500, i * 7, i % 90, i % 100, i % 2 ? "yes" : "no", i % 50, i % 30, i % 10, FLAG_NAMES[i % 4],
             FLAG_NAMES[(i + 1) % 4]);
    text += row;
  }
  text += "</Table>\n</root>\n";
  // The process id keeps two benchmark processes running at once from writing to and removing the
  // same file.
  path = "/tmp/zvk_bench_table_" + std::to_string(getpid()) + ".xtbl";
  FILE* file = fopen(path.c_str(), "wb");
  if (file) {
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }
  return path;
}

void xtbl_open_and_read_every_field(benchmark::State& state) {
  // Called ahead of the loop, so generating the table is not timed.
  const std::string& path = table_file(5u << 20);
  for (auto _ : state) {
    xml_node* table = xtbl_open(path.c_str());
    if (!table) {
      state.SkipWithError("table refused");
      // SkipWithError does not leave the loop by itself, hence the break.
      break;
    }
    int64_t sum = 0;
    char name[64];
    for (xml_node* row = xml_find_child(table, "Row"); row; row = xml_find_next(table, row, "Row")) {
      // Set afresh for each row, so the sum never uses a value left over from the row before.
      int32_t count = 0;
      uint32_t mask = 0;
      float speed = 0;
      bool armed = false;
      float pos[3] = {};
      xtbl_read_string(name, sizeof name, row, "Name");
      xtbl_read_int(&count, row, "Count");
      xtbl_read_uint(&mask, row, "Mask");
      xtbl_read_float(&speed, row, "Speed");
      xtbl_read_bool(&armed, row, "Armed");
      xtbl_read_vector(pos, row, "Pos");
      uint32_t flags = xtbl_read_flags(row, FLAG_NAMES, 4, false);
      const char* note = xtbl_get_text(row, "Note");
      // Only the dependence on the fields matters, not the total; the first characters of name and
      // note bring the two strings in.
      sum +=
          count + mask + static_cast<int64_t>(speed) + armed + static_cast<int64_t>(pos[0]) + flags + name[0] + note[0];
    }
    benchmark::DoNotOptimize(sum);
    // Closing belongs to the timed work, as the destruction of the document does in the pugixml
    // loops.
    xtbl_close(table);
  }
  // Counts the nominal 5,242,880 bytes, not the slightly larger real size; all four benchmarks use
  // this figure, so their rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (5 << 20));
}
BENCHMARK(xtbl_open_and_read_every_field)->Unit(benchmark::kMillisecond);

// The same fields read from pugixml's nodes with the same text parsers.
void pugixml_parse_and_read_every_field(benchmark::State& state) {
  const std::string& path = table_file(5u << 20);
  for (auto _ : state) {
    pugi::xml_document document;
    if (!document.load_file(path.c_str())) {
      state.SkipWithError("parse failed");
      break;
    }
    // A missing element gives a null node in pugixml, whose children are null too, so the row loop
    // would simply not run.
    pugi::xml_node table = document.child("root").child("Table");
    int64_t sum = 0;
    char name[64];
    for (pugi::xml_node row = table.child("Row"); row; row = row.next_sibling("Row")) {
      int32_t count = 0;
      uint32_t mask = 0;
      float speed = 0;
      bool armed = false;
      float pos[3] = {};
      // Copies the name into a buffer of the same size as in the xtbl benchmark, to keep the work
      // alike.
      snprintf(name, sizeof name, "%s", row.child_value("Name"));
      xtbl_parse_int(row.child_value("Count"), &count);
      xtbl_parse_uint(row.child_value("Mask"), &mask);
      xtbl_parse_float(row.child_value("Speed"), &speed);
      xtbl_parse_bool(row.child_value("Armed"), &armed);
      pugi::xml_node at = row.child("Pos");
      xtbl_parse_float(at.child_value("X"), &pos[0]);
      xtbl_parse_float(at.child_value("Y"), &pos[1]);
      xtbl_parse_float(at.child_value("Z"), &pos[2]);
      uint32_t flags = 0;
      for (pugi::xml_node flag = row.child("Flag"); flag; flag = flag.next_sibling("Flag")) {
        for (int i = 0; i < 4; ++i) {
          // Row 3 holds Wings and Wheels, so bits 3 and 0 are set and flags becomes 9.
          if (strcasecmp(FLAG_NAMES[i], flag.child_value()) == 0) flags |= 1u << i;
        }
      }
      // Points into the document's own memory, so it must be used before the document goes out of
      // scope.
      const char* note = row.child_value("Note");
      sum +=
          count + mask + static_cast<int64_t>(speed) + armed + static_cast<int64_t>(pos[0]) + flags + name[0] + note[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (5 << 20));
}
BENCHMARK(pugixml_parse_and_read_every_field)->Unit(benchmark::kMillisecond);

void pugixml_bare_parse(benchmark::State& state) {
  const std::string& path = table_file(5u << 20);
  for (auto _ : state) {
    pugi::xml_document document;
    pugi::xml_parse_result result = document.load_file(path.c_str());
    benchmark::DoNotOptimize(result.status);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (5 << 20));
}
BENCHMARK(pugixml_bare_parse)->Unit(benchmark::kMillisecond);

// The parse alone: the text is already in memory (a reused buffer), parsed in place.
void pugixml_parse_in_place_from_memory(benchmark::State& state) {
  const std::string& path = table_file(5u << 20);
  std::string text;
  if (FILE* file = fopen(path.c_str(), "rb")) {
    char chunk[65536];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
    fclose(file);
  }
  std::string buffer = text;
  for (auto _ : state) {
    // Parsing in place overwrites the buffer with terminators and decoded text, so each round
    // needs a fresh copy. The length is unchanged, so nothing is reallocated, but the copy itself
    // is timed.
    buffer.replace(0, text.size(), text);
    // The nodes point into `buffer`, so the document is local to the round and gone before the
    // next copy overwrites it.
    pugi::xml_document document;
    pugi::xml_parse_result result = document.load_buffer_inplace(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(result.status);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (5 << 20));
}
BENCHMARK(pugixml_parse_in_place_from_memory)->Unit(benchmark::kMillisecond);

}  // namespace
