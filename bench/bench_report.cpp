/*
 * Helpers the benchmarks share for their reports: durations as fractional seconds, up to three
 * figures put through snprintf into a 160-byte buffer (longer text is cut short), the running
 * program's folder read from /proc/self/exe, and a Markdown table printed to standard output.
 */
#include "bench_report.h"

#include <algorithm>
#include <cstdio>

namespace velto::bench {

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::string Fmt(const char* format, double a, double b, double c) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

std::filesystem::path OwnFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

void PrintTable(const std::vector<std::string>& head,
                const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> width(head.size());
  for (std::size_t i = 0; i < head.size(); ++i) width[i] = head[i].size();
  for (const auto& row : rows) {
    // Cells beyond the head's column count never widen a column and are never printed, so the head
    // fixes the number of columns.
    for (std::size_t i = 0; i < row.size() && i < width.size(); ++i)
      width[i] = std::max(width[i], row[i].size());
  }
  auto line = [&](const std::vector<std::string>& cells) {
    std::string out = "|";
    for (std::size_t i = 0; i < width.size(); ++i) {
      // A row shorter than the head gets blank cells, padded like any other.
      const std::string cell = i < cells.size() ? cells[i] : "";
      out += " " + cell + std::string(width[i] - cell.size(), ' ') + " |";
    }
    std::puts(out.c_str());
  };
  line(head);
  std::vector<std::string> rule;
  // The second line holds dashes as wide as each column, the row Markdown needs under the head.
  for (std::size_t w : width) rule.push_back(std::string(w, '-'));
  line(rule);
  for (const auto& row : rows) line(row);
}

}  // namespace velto::bench
