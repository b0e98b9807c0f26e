#include "open_failure.h"

#include <mutex>

#include "velto/system_error.h"

namespace cabrix {

namespace {

std::mutex g_mutex;
std::string g_failure;

}  // namespace

std::string OpenFailureText(std::string_view device, std::string_view reason) {
  return velto::FailureText(device, reason);
}

std::string OpenFailureText(std::string_view device, int error) {
  return OpenFailureText(device, velto::SystemErrorText(error));
}

void SetOpenFailure(std::string text) {
  std::lock_guard g(g_mutex);
  g_failure = std::move(text);
}

std::string OpenFailure() {
  std::lock_guard g(g_mutex);
  return g_failure;
}

}  // namespace cabrix
