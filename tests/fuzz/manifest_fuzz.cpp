// Package manifests (".asm_pc"): read from an open file, then every container and file looked up.
#include "app/stream2_manifest.h"
#include "base/cfile.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// Opens the input as an in-memory file, reads a manifest from it and searches that manifest for
// its own names. The file is closed whether the manifest was accepted or refused; only a failed
// open returns earlier.
void run(const uint8_t* data, size_t size) {
  cfile* file = cf_open_memory(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return;
  package_manifest m;
  if (package_manifest_read(file, "fuzz.asm_pc", &m)) {
    for (const package_container& c : m.containers) package_manifest_find_container(m, c.name);
    for (const package_file& f : m.files) package_manifest_find_file(m, f.name);
  }
  cf_close(file);
}

void seeds(fuzz_seed_list& out) {
  package_manifest m;
  package_manifest_add_container(&m, "chunk_a", 30, 0);
  package_manifest_add_file(&m, "rock.cchk_pc", 2, PACKAGE_FILE_WAIT);
  package_manifest_add_file(&m, "tree.cchk_pc", 2, 0);
  package_manifest_add_container(&m, "items", 31, 8);
  package_manifest_add_file(&m, "knife.cpeg_pc", 1, 0);
  memory_sink sink;
  // The seed comes from the manifest writer itself, and is added only when the write succeeds.
  if (package_manifest_write(sink, m)) out.push_back(sink.bytes());
}

}  // namespace

ZVK_FUZZ_TARGET(manifest, seeds, run, nullptr);
