// What the benchmarks' reports share: durations in seconds, figures put into
// words, and the one table each benchmark prints (Markdown, so that it goes
// into the documents as it stands).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace velto::bench {

double Seconds(std::chrono::steady_clock::duration d);

// snprintf of up to three figures.
std::string Fmt(const char* format, double a, double b = 0, double c = 0);

// The folder of the running benchmark, where the programs it starts are.
std::filesystem::path OwnFolder();

// One line a row, the columns as wide as their widest cell.
void PrintTable(const std::vector<std::string>& head,
                const std::vector<std::vector<std::string>>& rows);

}  // namespace velto::bench
