// The checks of the test programs run under Wine: one line on standard
// output per check, "ok  " or "FAIL" and what was checked; a program ends
// with the number of failed checks as its exit code.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>

inline int g_failures = 0;

inline void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failures;
}

// The same, with what came and what was wanted when they differ.
template <class T>
void CheckEq(const T& got, const T& want, const std::string& what) {
  const bool ok = got == want;
  Check(ok, what);
  if (!ok) {
    if constexpr (std::is_same_v<T, std::string>) {
      std::printf("     got \"%s\", want \"%s\"\n", got.c_str(), want.c_str());
    } else {
      std::printf("     got %ld, want %ld\n", static_cast<long>(got), static_cast<long>(want));
    }
  }
}
