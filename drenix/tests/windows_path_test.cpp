/*
 * Tests HostPath and DriveRoot. Drive c:, in either case and with backslashes, forward slashes or
 * no separator, maps under TMPDIR, or under /tmp when TMPDIR is unset or empty. Other paths only
 * have backslashes turned into slashes, and other drives give nothing. The fixture restores TMPDIR
 * after each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "windows_path.h"

namespace drenix {
namespace {

class WindowsPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("TMPDIR");
    saved_ = old ? std::optional<std::string>(old) : std::nullopt;
  }
  void TearDown() override {
    if (saved_)
      setenv("TMPDIR", saved_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  std::optional<std::string> saved_;
};

TEST_F(WindowsPathTest, DriveCIsTheTemporaryFolder) {
  setenv("TMPDIR", "/var/tmp/x/", 1);
  struct Case {
    const char* host;
    const char* expected;
  };
  for (const Case& c : {
           Case{"c:\\TEMP2\\SUB1\\SUB2\\MTall.BIN", "/var/tmp/x/TEMP2/SUB1/SUB2/MTall.BIN"},
           Case{"C:\\TEMP2\\Mem-fd", "/var/tmp/x/TEMP2/Mem-fd"},
           Case{"c:/a/b.txt", "/var/tmp/x/a/b.txt"},
           Case{"c:a.txt", "/var/tmp/x/a.txt"},
           Case{"out\\LX.TXT", "out/LX.TXT"},
           Case{"/srv/cap/LX.TXT", "/srv/cap/LX.TXT"},
       }) {
    const auto p = HostPath(c.host);
    ASSERT_TRUE(p) << c.host;
    // Compared after lexical normalisation, which folds a separator doubled after TMPDIR's
    // trailing slash.
    EXPECT_EQ(p->lexically_normal().string(), c.expected) << c.host;
  }
}

TEST_F(WindowsPathTest, WithoutTmpdirTheDriveIsTmp) {
  unsetenv("TMPDIR");
  EXPECT_EQ(HostPath("c:\\TEMP2\\LX.TXT")->string(), "/tmp/TEMP2/LX.TXT");
  // An empty TMPDIR counts as unset.
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(DriveRoot().string(), "/tmp");
}

TEST_F(WindowsPathTest, OtherDrivesDoNotExist) {
  EXPECT_FALSE(HostPath("d:\\TEMP2\\LX.TXT"));
  EXPECT_FALSE(HostPath("Z:/x"));
}

}  // namespace
}  // namespace drenix
