#include "velto/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace velto {
namespace {

TEST(SystemErrorText, ComesInPortugueseWhereThatLocaleIsInstalled) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows C runtime has its error texts in one language only";
#endif
  // scripts/install-deps.sh generates pt_BR.UTF-8; without it the operator
  // would read the system's reasons in English.
  const std::string text = SystemErrorTextIn(EACCES, "pt_BR.UTF-8");
  ASSERT_NE(text, "Permission denied")
      << "the pt_BR.UTF-8 locale is not installed: run scripts/install-deps.sh";
  EXPECT_EQ(text, "Permissão negada");
  EXPECT_EQ(SystemErrorText(ENOENT), "Arquivo ou diretório inexistente");
}

TEST(SystemErrorText, FallsBackToTheCLibrarysOwnTextWithoutTheLocale) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows C runtime has its error texts in one language only";
#endif
  EXPECT_EQ(SystemErrorTextIn(EACCES, "xx_NOWHERE.UTF-8"), "Permission denied");
  EXPECT_EQ(SystemErrorTextIn(ENOENT, "C"), "No such file or directory");
}

TEST(FailureText, NamesWhatFailedAndWhy) {
  EXPECT_EQ(FailureText("/dev/ttyS7", SystemErrorTextIn(EACCES, "C")),
            "/dev/ttyS7: Permission denied");
  EXPECT_EQ(FailureText("rfc2217://host:7000", "Connection refused"),
            "rfc2217://host:7000: Connection refused");
}

TEST(FailureText, IsOneWholeLineWhateverTheNameHolds) {
  // Control characters are shown, not obeyed.
  EXPECT_EQ(FailureText("/dev/tty\nS0\x1b[2J", "Permission denied"),
            "/dev/tty\\nS0\\x1B[2J: Permission denied");
  EXPECT_EQ(FailureText("COM1", "line\r\nbreak"), "COM1: line\\r\\nbreak");
  // A 5,000-character host name is shortened in its middle; the reason stays whole.
  const std::string host = "socket://" + std::string(5000, 'h') + "é:4001";
  const std::string text = FailureText(host, "Connection refused");
  EXPECT_TRUE(text.starts_with("socket://hhh")) << text;
  EXPECT_TRUE(text.ends_with("hé:4001: Connection refused")) << text;
  EXPECT_NE(text.find("..."), std::string::npos);
  EXPECT_LE(ShownName(host).size(), kLongestShownName);
  // A name short enough is shown as it is.
  EXPECT_EQ(ShownName("rfc2217://[::1]:7000"), "rfc2217://[::1]:7000");
}

}  // namespace
}  // namespace velto
