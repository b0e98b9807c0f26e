// The core's folders, and the console's window above them, are layers: a file
// includes headers of its own folder and of the folders below it, never of one
// above. A folder's tests/ belongs to the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each folder and the folders it may include from.
const std::map<std::string, std::set<std::string>> kLayers = {
    {"page", {}},
    {"text", {"page"}},
    {"decoding", {"page", "text"}},
    {"capture", {"page", "text", "decoding"}},
    {"commands", {"page", "text", "decoding", "capture"}},
    {"cycle", {"page"}},
    {"link", {}},
    {"shell", {"page", "text", "decoding", "capture", "commands", "cycle", "link"}},
};

// Every include under root that runs up or sideways, as "file: header"; a
// folder the table does not know is named too, as it has no place yet.
std::vector<std::string> WrongIncludes(const fs::path& root) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<std::string> wrong;
  for (const auto& folder : fs::directory_iterator(root)) {
    if (!folder.is_directory()) continue;
    const std::string name = folder.path().filename().string();
    if (name == "tests") continue;
    const auto layer = kLayers.find(name);
    if (layer == kLayers.end()) {
      wrong.push_back(name + "/: a folder with no layer");
      continue;
    }
    for (const auto& file : fs::recursive_directory_iterator(folder.path())) {
      if (!file.is_regular_file()) continue;
      std::ifstream in(file.path());
      std::string line;
      while (std::getline(in, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, kInclude)) continue;
        std::string header = match[1];
        while (header.starts_with("../") || header.starts_with("./")) {
          header.erase(0, header.find('/') + 1);
        }
        const std::string top = header.substr(0, header.find('/'));
        if (header.find('/') == std::string::npos || top == name || !kLayers.contains(top)) {
          continue;
        }
        if (!layer->second.contains(top)) {
          wrong.push_back(fs::relative(file.path(), root).generic_string() + ": " + header);
        }
      }
    }
  }
  return wrong;
}

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(ConsoleLayers, NoIncludeRunsUp) {
  EXPECT_EQ(WrongIncludes(TALPEX_CORE_SOURCE_DIR), std::vector<std::string>{});
  EXPECT_EQ(WrongIncludes(TALPEX_CONSOLE_SOURCE_DIR), std::vector<std::string>{});
}

TEST(ConsoleLayers, AnIncludeUpOrIntoAnUnknownFolderIsFound) {
  const fs::path root = fs::temp_directory_path() / "talpex_layers_fixture";
  fs::remove_all(root);
  Write(root / "page/page_model.h", "#include <string>\n#include \"velto/cp1252.h\"\n");
  Write(root / "text/text_rules.h", "#include \"page/page_model.h\"\n#include \"text_rules.h\"\n");
  Write(root / "decoding/tests/views_test.cpp", "  #include \"../commands/registry.h\"\n");
  Write(root / "capture/capture_run.h", "#include \"shell/form_ecf.h\"\n");
  Write(root / "extras/extra.h", "\n");
  std::vector<std::string> wrong = WrongIncludes(root);
  std::sort(wrong.begin(), wrong.end());
  EXPECT_EQ(wrong, (std::vector<std::string>{"capture/capture_run.h: shell/form_ecf.h",
                                             "decoding/tests/views_test.cpp: commands/registry.h",
                                             "extras/: a folder with no layer"}));
  fs::remove_all(root);
}

}  // namespace
