/*
 * Counts capture blocks and bytes and redraws one status line on standard error at most every 100
 * ms; Finish draws the final totals and ends the line.
 */
#include "progress_line.h"

#include <cstdio>

namespace talpex::cli {

namespace {

std::string Size(double bytes) {
  char text[32];
  // Units of 1024: 1500 bytes show as "1.5 KB", 3000000 as "2.9 MB".
  if (bytes < 1024)
    std::snprintf(text, sizeof text, "%.0f B", bytes);
  else if (bytes < 1024 * 1024)
    std::snprintf(text, sizeof text, "%.1f KB", bytes / 1024);
  else
    std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024 * 1024));
  return text;
}

constexpr auto kRedraw = std::chrono::milliseconds(100);

}  // namespace

std::string ProgressText(std::size_t blocks, std::size_t bytes, double seconds) {
  // The rate is the average since start, 0 before time has passed; 125 seconds show as "2:05".
  const double rate = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
  const long whole = static_cast<long>(seconds);
  char text[128];
  std::snprintf(text, sizeof text, "%zu block%s  %s  %s/s  %ld:%02ld", blocks,
                blocks == 1 ? "" : "s", Size(static_cast<double>(bytes)).c_str(),
                Size(rate).c_str(), whole / 60, whole % 60);
  return text;
}

ProgressLine::ProgressLine(bool shown) : shown_(shown) {}

void ProgressLine::Block(std::size_t bytes) {
  blocks_ += 1;
  bytes_ += bytes;
  if (shown_ && Clock::now() - lastDraw_ >= kRedraw) Draw();
}

void ProgressLine::Finish() {
  // Hidden, or with no block yet, nothing is written, not even the newline.
  if (!shown_ || blocks_ == 0) return;
  Draw();
  std::fputc('\n', stderr);
}

void ProgressLine::Draw() {
  lastDraw_ = Clock::now();
  const double seconds = std::chrono::duration<double>(lastDraw_ - start_).count();
  // Back to the start of the line, the text, the rest of the line cleared.
  std::fprintf(stderr, "\r%s\x1b[K", ProgressText(blocks_, bytes_, seconds).c_str());
  std::fflush(stderr);
}

}  // namespace talpex::cli
