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

}  // namespace
}  // namespace velto
