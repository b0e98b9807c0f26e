// The capture library as a host reaches it: libdrenix.so loaded at run time
// from the build's output folder, with libcabrix.so beside it. Each test gets
// a folder of its own, which is both the drive "c:\" ($TMPDIR) and the
// current folder.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "drenix.h"
#include "file_bytes.h"
#include "test_folder.h"

namespace drenix::testing {

namespace fs = std::filesystem;

struct Api {
  decltype(&OpenDllPorta) openPorta = nullptr;
  decltype(&OpenDllECF) openEcf = nullptr;
  decltype(&CaptBinDllECF) captBin = nullptr;
  decltype(&CaptTxtDllECF) captTxt = nullptr;
  decltype(&CloseDllECF) close = nullptr;
};

template <class F>
void Bind(void* lib, F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  ASSERT_NE(f, nullptr) << name;
}

inline Api LoadApi(const std::string& path) {
  Api a;
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(lib, nullptr) << dlerror();
  if (lib == nullptr) return a;
  Bind(lib, a.openPorta, "OpenDllPorta");
  Bind(lib, a.openEcf, "OpenDllECF");
  Bind(lib, a.captBin, "CaptBinDllECF");
  Bind(lib, a.captTxt, "CaptTxtDllECF");
  Bind(lib, a.close, "CloseDllECF");
  return a;
}

// The library of the build, loaded once for the test program.
inline const Api& Lib() {
  static const Api api = LoadApi(DRENIX_LIBRARY);
  return api;
}

using velto::test::ReadFile;

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override {
    if (Lib().close) Lib().close(0, "SERIAL");
    fs::current_path(oldCwd_);
  }

  // Every regular file under the test's folder but the serial library's log,
  // relative to it.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      const std::string rel = fs::relative(e.path(), root_).string();
      if (e.is_regular_file() && rel.rfind("TEMP/ECF-MFD/", 0) != 0) out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  velto::test::TestFolder folder_{"drenix-lib"};  // also TMPDIR: "c:\" and the log go there
  fs::path root_ = folder_.path();
  fs::path oldCwd_;
};

}  // namespace drenix::testing
