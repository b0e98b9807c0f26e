#include "unknown_subcommand.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <vector>

#include "command_text.h"

namespace talpex::cli {

namespace {

// The edits (a character put in, left out or changed) from one word to the
// other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// How far a name is from the word typed: a name the word begins is nearest.
std::size_t Distance(std::string_view word, std::string_view name) {
  return word.size() >= 2 && name.starts_with(word) ? 0 : EditDistance(word, name);
}

// A name two edits away or nearer is taken for the one meant.
constexpr std::size_t kNear = 2;

}  // namespace

std::string UnknownSubcommand(const CLI::App& app) {
  if (!app.get_subcommands().empty()) return {};
  std::string word;
  for (const std::string& arg : app.remaining()) {
    if (!arg.empty() && arg.front() != '-') {
      word = arg;
      break;
    }
  }
  if (word.empty()) return {};
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(sub->get_name());
  const auto nearest = std::min_element(
      names.begin(), names.end(),
      [&](const auto& a, const auto& b) { return Distance(word, a) < Distance(word, b); });
  std::string message = Quoted(word) + " is not a subcommand";
  if (nearest != names.end() && Distance(word, *nearest) <= kNear)
    return message + "; did you mean \"" + *nearest + "\"?";
  message += ": ";
  for (std::size_t i = 0; i < names.size(); ++i)
    message += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return message;
}

}  // namespace talpex::cli
