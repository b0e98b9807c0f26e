// The plain driver of a fuzz target, for builds without the fuzzing engine:
// runs every input of the given files and folders, then as many variations
// of them as asked (bytes flipped, inserted, removed, repeated, spliced),
// drawn from a fixed seed so that a failure comes back on every run. The
// input that brought the program down is written to the crash file.
//
//   <target>_replay [--mutations N] [--seed S] [--crash-file PATH] FILE|FOLDER...
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz_target.h"

// Under the address sanitizer a fault ends the process without a signal: the
// sanitizer's death callback saves the input instead.
#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_HAVE_DEATH_CALLBACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_HAVE_DEATH_CALLBACK 1
#endif
#endif
#ifdef FUZZ_HAVE_DEATH_CALLBACK
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

using Input = std::vector<std::uint8_t>;
constexpr std::size_t kMaxSize = 4096;

// The input being run, kept where a dying process can still reach it.
const Input* g_current = nullptr;
char g_crashFile[4096] = "replay-crash";

void SaveCurrent() {
  if (g_current == nullptr) return;
  const int fd = ::open(g_crashFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  const std::uint8_t* p = g_current->data();
  std::size_t left = g_current->size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
  static const char kSaved[] = "replay: the failing input is in the crash file\n";
  [[maybe_unused]] const ssize_t w = ::write(2, kSaved, sizeof kSaved - 1);
}

extern "C" void OnFatalSignal(int sig) {
  SaveCurrent();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void Run(const Input& input) {
  g_current = &input;
  LLVMFuzzerTestOneInput(input.data(), input.size());
  g_current = nullptr;
}

std::vector<Input> ReadInputs(const std::vector<std::string>& paths) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto& p : paths) {
    if (fs::is_directory(p)) {
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file()) files.push_back(e.path());
    } else {
      files.emplace_back(p);
    }
  }
  std::sort(files.begin(), files.end());  // the same order on every machine
  std::vector<Input> inputs;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    if (!in) {
      std::cerr << "replay: cannot read " << f << "\n";
      std::exit(2);
    }
    inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return inputs;
}

// Bytes that mean something to the link or to a command text.
constexpr std::uint8_t kTokens[] = {0x02, 0x03, 0x06, 0x10, 0x11, 0x13, 0x15, 0x1B, 0x00, 0xFF,
                                    '.',  '+',  '-',  ']',  '}',  '#',  ' ',  '0',  '9',  'S'};

Input Mutate(const std::vector<Input>& corpus, std::mt19937_64& rng) {
  auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
  Input out = corpus[pick(corpus.size())];
  const int steps = 1 + static_cast<int>(pick(4));
  for (int s = 0; s < steps; ++s) {
    const std::size_t at = pick(out.size() + 1);
    switch (pick(7)) {
      case 0:  // flip a bit
        if (!out.empty()) out[pick(out.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
        break;
      case 1:  // any byte
        if (!out.empty()) out[pick(out.size())] = static_cast<std::uint8_t>(rng());
        break;
      case 2:  // a meaningful byte
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at),
                   kTokens[pick(std::size(kTokens))]);
        break;
      case 3: {  // remove a run
        const std::size_t n = std::min(out.size() - std::min(at, out.size()), 1 + pick(16));
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(at),
                  out.begin() + static_cast<std::ptrdiff_t>(at + n));
        break;
      }
      case 4: {  // repeat a run
        if (out.empty()) break;
        const std::size_t from = pick(out.size());
        const std::size_t n = std::min(out.size() - from, 1 + pick(64));
        const Input run(out.begin() + static_cast<std::ptrdiff_t>(from),
                        out.begin() + static_cast<std::ptrdiff_t>(from + n));
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
        break;
      }
      case 5: {  // splice in a piece of another input
        const Input& other = corpus[pick(corpus.size())];
        if (other.empty()) break;
        const std::size_t from = pick(other.size());
        const std::size_t n = std::min(other.size() - from, 1 + pick(256));
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at),
                   other.begin() + static_cast<std::ptrdiff_t>(from),
                   other.begin() + static_cast<std::ptrdiff_t>(from + n));
        break;
      }
      default:  // cut the end off
        out.resize(at);
        break;
    }
    if (out.size() > kMaxSize) out.resize(kMaxSize);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  long mutations = 0;
  std::uint64_t seed = 1;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--mutations" && i + 1 < argc) {
      mutations = std::stol(argv[++i]);
    } else if (a == "--seed" && i + 1 < argc) {
      seed = std::stoull(argv[++i]);
    } else if (a == "--crash-file" && i + 1 < argc) {
      std::strncpy(g_crashFile, argv[++i], sizeof g_crashFile - 1);
    } else {
      paths.push_back(a);
    }
  }
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) std::signal(sig, OnFatalSignal);
#ifdef FUZZ_HAVE_DEATH_CALLBACK
  __sanitizer_set_death_callback(SaveCurrent);
#endif

  const auto start = std::chrono::steady_clock::now();
  std::vector<Input> corpus = ReadInputs(paths);
  for (const Input& input : corpus) Run(input);
  if (corpus.empty()) corpus.emplace_back();
  std::mt19937_64 rng(seed);
  for (long i = 0; i < mutations; ++i) Run(Mutate(corpus, rng));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  std::cout << "replay: " << corpus.size() << " inputs and " << mutations
            << " variations passed in " << ms << " ms\n";
  return 0;
}
