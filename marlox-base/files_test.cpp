/*
 * Tests the bounded readers in a fresh scratch directory per test: files read up to their limit or
 * refused past it, special files refused without blocking, an endless stream cut off, and the size
 * text.
 */
#include "marlox-base/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "marlox-base/scratch_testing.h"

namespace marlox {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::scratch_directory("marlox-files"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Folds a result into one string, the error text or the byte count, so each check compares
  // strings.
  static std::string failure_text(const Result<std::string>& read) {
    if (!read) return read.error().text();
    return "(read " + std::to_string(read->size()) + " bytes)";
  }

  fs::path dir_;
};

TEST_F(Files, ReadsRegularFilesUpToTheirLimit) {
  const fs::path path = dir_ / "a.txt";
  std::ofstream(path, std::ios::binary) << std::string(100, 'x');
  // A limit equal to the size reads; one byte less is refused from the size seen after opening.
  EXPECT_EQ(failure_text(read_file(path, ReadOptions{.limit = 100})), "(read 100 bytes)");
  EXPECT_EQ(failure_text(read_file(path, ReadOptions{.limit = 99, .kind = "test file"})),
            "larger than 99 bytes, the most a test file may hold");
  // No path shows in these texts, since read_file leaves naming the path to callers.
  EXPECT_EQ(failure_text(read_file(dir_ / "missing")), "No such file or directory (os error 2)");
  EXPECT_EQ(failure_text(read_file(dir_)), "Is a directory (os error 21)");
}

// A named pipe without a writer would block an ordinary open; a device would be read
// without end. Both are refused at once.
TEST_F(Files, RefusesSpecialFilesWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(failure_text(read_file(dir_ / "pipe")), "not a regular file");
  EXPECT_EQ(failure_text(read_file("/dev/zero")), "not a regular file");
  fs::create_symlink("/dev/zero", dir_ / "zero");
  // The link is followed to the device, whose type check refuses it; with DoNotFollow the open
  // itself fails.
  EXPECT_EQ(failure_text(read_file(dir_ / "zero")), "not a regular file");
  EXPECT_EQ(failure_text(read_file(dir_ / "zero", ReadOptions{.links = LinkPolicy::DoNotFollow})),
            "Too many levels of symbolic links (os error 40)");
}

// A stream that never ends (standard input from /dev/zero) stops one byte past the limit.
TEST_F(Files, StreamsStopPastTheLimit) {
  const int fd = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(failure_text(read_fd(fd, 3 * kMiB, "source file")),
            "larger than 3 MiB, the most a source file may hold");
  ::close(fd);
}

TEST(SizeText, UsesTheLargestUnitThatDivides) {
  EXPECT_EQ(size_text(0), "0 bytes");
  EXPECT_EQ(size_text(1000), "1000 bytes");
  // 1536 is not a whole number of KiB, so it stays in bytes.
  EXPECT_EQ(size_text(1536), "1536 bytes");
  EXPECT_EQ(size_text(kMiB), "1 MiB");
  EXPECT_EQ(size_text(256 * kMiB), "256 MiB");
  EXPECT_EQ(size_text(4096 * kMiB), "4 GiB");
}

}  // namespace
}  // namespace marlox
