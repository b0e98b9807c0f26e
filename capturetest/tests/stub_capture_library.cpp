// A substitute capture library for the tests of capturetest. Each call is
// written as one line to "calls.log" in the library's own folder; what the
// calls return is read from "answers.txt" there, lines of
//   <function> <call number of that function, from 1> <result>
// (any other call returns 1). Built once whole and once without each of the
// five functions (STUB_WITHOUT_<name>).
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#define STUB_API extern "C" __attribute__((visibility("default")))

namespace {

std::string Folder() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&Folder), &info);
  std::string file = info.dli_fname;
  return file.substr(0, file.rfind('/'));
}

void Record(const std::string& line) {
  std::ofstream(Folder() + "/calls.log", std::ios::app) << line << "\n";
}

std::string Q(const char* s) {
  return s == nullptr ? "null" : "\"" + std::string(s) + "\"";
}

// The result of the n-th call of a function.
int32_t Answer(const std::string& function) {
  static std::map<std::string, int> counts;
  const int n = ++counts[function];
  std::ifstream in(Folder() + "/answers.txt");
  std::string name;
  int call = 0;
  int32_t result = 0;
  while (in >> name >> call >> result) {
    if (name == function && call == n) return result;
  }
  return 1;
}

}  // namespace

#ifndef STUB_WITHOUT_OpenDllPorta
STUB_API int32_t OpenDllPorta(int32_t port, int32_t baud, const char* id) {
  std::ostringstream s;
  s << "OpenDllPorta " << port << " " << baud << " " << Q(id);
  Record(s.str());
  return Answer("OpenDllPorta");
}
#endif

#ifndef STUB_WITHOUT_OpenDllECF
STUB_API int32_t OpenDllECF(char* buffer, int32_t port, int32_t baud, const char* id) {
  std::ostringstream s;
  // Whether a buffer came, and whether its first 256 bytes are zeros.
  std::string what = "null";
  if (buffer != nullptr) {
    what = "zeros";
    for (int i = 0; i < 256; ++i) {
      if (buffer[i] != 0) what = "dirty";
    }
  }
  s << "OpenDllECF " << what << " " << port << " " << baud << " " << Q(id);
  Record(s.str());
  return Answer("OpenDllECF");
}
#endif

#ifndef STUB_WITHOUT_CaptBinDllECF
STUB_API int32_t CaptBinDllECF(int32_t type, const char* path, const char* id) {
  std::ostringstream s;
  s << "CaptBinDllECF " << type << " " << Q(path) << " " << Q(id);
  Record(s.str());
  return Answer("CaptBinDllECF");
}
#endif

#ifndef STUB_WITHOUT_CaptTxtDllECF
STUB_API int32_t CaptTxtDllECF(int32_t type, const char* first, const char* last, const char* path,
                               int32_t flag, const char* id) {
  std::ostringstream s;
  s << "CaptTxtDllECF " << type << " " << Q(first) << " " << Q(last) << " " << Q(path) << " "
    << flag << " " << Q(id);
  Record(s.str());
  return Answer("CaptTxtDllECF");
}
#endif

#ifndef STUB_WITHOUT_CloseDllECF
STUB_API int32_t CloseDllECF(int32_t flag, const char* id) {
  std::ostringstream s;
  s << "CloseDllECF " << flag << " " << Q(id);
  Record(s.str());
  return Answer("CloseDllECF");
}
#endif
