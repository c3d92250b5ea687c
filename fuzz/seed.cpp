// Sorts source files into seed corpora: each file the registry scores goes into
// OUT/<name>/ for its language's fuzz target, and into OUT/suppression/ behind the byte
// that picks its language there.
// Usage: fuzz-seed OUT FILE...

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "fuzz_languages.h"
#include "marlox-engine/registry.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_all(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The file's position in the fuzz targets' language list, or nothing.
std::optional<std::size_t> language_index(const fs::path& file) {
  const marlox::LanguageDescriptor* descriptor = marlox::for_path(file);
  const std::span languages(marlox::fuzz::kFuzzLanguages);
  for (std::size_t i = 0; i < languages.size(); ++i) {
    if (languages[i].descriptor == descriptor) return i;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz-seed OUT FILE...\n");
    return 2;
  }
  const fs::path out = argv[1];
  int sorted = 0;
  for (int i = 2; i < argc; ++i) {
    const fs::path file = argv[i];
    const std::optional<std::size_t> index = language_index(file);
    if (!index) continue;
    const std::string text = read_all(file);
    const std::string name = file.filename().string();
    write_all(out / marlox::fuzz::kFuzzLanguages[*index].name / name, text);
    write_all(
        out / "suppression" / (std::string(marlox::fuzz::kFuzzLanguages[*index].name) + "-" + name),
        std::string(1, static_cast<char>(*index)) + text);
    ++sorted;
  }
  std::printf("fuzz-seed: %d source file(s) sorted\n", sorted);
  return 0;
}
