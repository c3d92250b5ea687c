// A baseline file's text through the reader as a run loads it; a baseline that loads is
// written back and must read back the same.

#include "fuzz/fuzz_support.h"
#include "marlox-engine/baseline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const marlox::fuzz::ScratchFile scratch(".marlox-lint-baseline.json");
  const std::filesystem::path& path = scratch.write(marlox::fuzz::as_text(data, size));
  auto loaded = marlox::Baseline::load(path);
  if (!loaded) {
    marlox::fuzz::check(!loaded.error().message.empty(), "a baseline error has a message");
    return 0;
  }
  const marlox::Baseline& baseline = *loaded;
  marlox::fuzz::check(baseline.save(path).ok(), "a loaded baseline can be saved");
  auto reloaded = marlox::Baseline::load(path);
  marlox::fuzz::check(reloaded.ok() && *reloaded == baseline,
                      "a saved baseline reads back the same");
  return 0;
}
