/*
 * Identifies the running binary by its version joined with the GNU build-id note of the loaded
 * executable, or with a hash of the executable file when there is no note. dl_iterate_phdr hands
 * the executable's program headers to read_executable_notes, which searches each PT_NOTE segment
 * with build_id_note.
 */
#include "marlox-cache/build_id.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <string_view>

#include "marlox-base/files.h"
#include "marlox-base/hash.h"
#include "marlox-base/text.h"

namespace marlox::cache {

namespace {

constexpr std::string_view kVersion = MARLOX_VERSION;

std::size_t aligned4(std::size_t size) {
  // Rounds up to a multiple of 4, the padding of note names and descriptors: 5 becomes 8, and 4
  // stays 4.
  return (size + 3) & ~std::size_t{3};
}

// The descriptor of the NT_GNU_BUILD_ID note among the notes of one segment.
std::optional<std::string> build_id_note(const unsigned char* notes, std::size_t size) {
  std::size_t at = 0;
  while (at + sizeof(ElfW(Nhdr)) <= size) {
    ElfW(Nhdr) header;
    // Copied out rather than read in place, so no alignment of the note bytes is assumed.
    std::memcpy(&header, notes + at, sizeof header);
    const std::size_t name_at = at + sizeof header;
    const std::size_t desc_at = name_at + aligned4(header.n_namesz);
    const std::size_t next = desc_at + aligned4(header.n_descsz);
    // A note that runs past the segment ends the search with nothing.
    if (next > size) return std::nullopt;
    // A name size of 4 and a 4-byte compare take in the terminating NUL, so only exactly "GNU"
    // matches.
    const bool gnu = header.n_namesz == 4 && std::memcmp(notes + name_at, "GNU", 4) == 0;
    if (gnu && header.n_type == NT_GNU_BUILD_ID && header.n_descsz > 0) {
      return std::string(reinterpret_cast<const char*>(notes + desc_at), header.n_descsz);
    }
    at = next;
  }
  return std::nullopt;
}

// The first object dl_iterate_phdr reports is the executable itself.
int read_executable_notes(dl_phdr_info* info, std::size_t, void* data) {
  auto& found = *static_cast<std::optional<std::string>*>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum && !found; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_NOTE) continue;
    // The loader reports where the segment is as an address.
    const auto* notes =
        reinterpret_cast<const unsigned char*>(  // NOLINT(performance-no-int-to-ptr)
            info->dlpi_addr + segment.p_vaddr);
    found = build_id_note(notes, segment.p_memsz);
  }
  // A nonzero answer stops dl_iterate_phdr after this first object.
  return 1;
}

std::optional<std::string> executable_hash() {
  auto bytes = read_file("/proc/self/exe");
  if (!bytes) return std::nullopt;
  // The prefix keeps a file hash apart from the hex of a build id.
  return "file-" + hash128({*bytes}).hex();
}

}  // namespace

std::optional<std::string> build_identity() {
  std::optional<std::string> note;
  dl_iterate_phdr(read_executable_notes, &note);
  std::optional<std::string> id = note ? std::optional(hex(*note)) : executable_hash();
  if (!id) return std::nullopt;
  return std::string(kVersion) + "/" + *id;
}

}  // namespace marlox::cache
