/*
 * Writes a capture to a temporary file beside its final name and renames it over the final name
 * only on Commit, so a capture that fails leaves the final file as it was. Open makes the missing
 * folders and the temporary file, first copying in the final file's bytes when appending. Write
 * adds bytes, and Commit flushes, closes and renames. Discard closes and deletes the temporary
 * file; the destructor runs it, and so does the start of Open, so a reused object never leaks an
 * earlier temporary file.
 */
#include "output_file.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace drenix {
namespace {

// Distinct temporary names for captures running at the same time in one
// process; "x" in the open mode keeps apart those of other processes.
std::atomic<unsigned> g_serial{0};

// Copies the whole of `from` onto the end of `to` in 8 KiB pieces. It is false when `from` cannot
// be opened, a write is short, or reading fails part way.
bool CopyInto(const std::filesystem::path& from, std::FILE* to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  char buf[8192];
  bool ok = true;
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
    if (std::fwrite(buf, 1, n, to) != n) {
      ok = false;
      break;
    }
  }
  if (std::ferror(in)) ok = false;
  std::fclose(in);
  return ok;
}

}  // namespace

OutputFile::~OutputFile() {
  Discard();
}

bool OutputFile::Open(const std::filesystem::path& final, bool append) {
  Discard();
  if (final.filename().empty()) return false;
  std::error_code ec;
  const std::filesystem::path folder = final.parent_path();
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
  }
  final_ = final;
  for (int tries = 0; tries < 100 && file_ == nullptr; ++tries) {
    temporary_ = final;
    // The temporary name is the final name plus ".part", the counter and "~", e.g. out.txt.part3~.
    // Mode "wbx" fails with EEXIST when that name is taken, and the loop then tries the next
    // counter, at most 100 times. Any other error stops the loop at once.
    temporary_ += ".part" + std::to_string(g_serial.fetch_add(1)) + "~";
    file_ = std::fopen(temporary_.c_str(), "wbx");
    if (file_ == nullptr && errno != EEXIST) break;
  }
  if (file_ == nullptr) {
    temporary_.clear();
    return false;
  }
  // When appending and the final file does not exist, the temporary file simply starts empty. A
  // failed copy discards the temporary file, so the final file is never replaced by a truncated
  // copy.
  if (append && std::filesystem::exists(final, ec) && !CopyInto(final, file_)) {
    Discard();
    return false;
  }
  return true;
}

bool OutputFile::Write(std::string_view bytes) {
  if (file_ == nullptr) return false;
  return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

bool OutputFile::Commit() {
  if (file_ == nullptr) return false;
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  std::error_code ec;
  // The rename is tried only after both the flush and the close succeed. Any failure removes the
  // temporary file and leaves the final name untouched.
  if (flushed && closed) std::filesystem::rename(temporary_, final_, ec);
  if (!flushed || !closed || ec) {
    std::filesystem::remove(temporary_, ec);
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
    temporary_.clear();
  }
}

}  // namespace drenix
