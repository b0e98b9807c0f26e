#include "port_url.h"

#include <algorithm>
#include <cctype>
#include "velto/system_error.h"

namespace cabrix {

namespace {

struct Scheme {
  std::string_view prefix;
  PortUrl::Kind kind;
};
// Each scheme prefix includes "://", so "socket:" alone matches none.
constexpr Scheme kSchemes[] = {{"rfc2217://", PortUrl::Kind::Rfc2217},
                               {"socket://", PortUrl::Kind::Socket}};

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// Letters, digits, '-', '.' and '_' only; a colon is excluded, so an unbracketed IPv6 address is
// rejected.
bool HostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

}  // namespace

bool IsPortUrl(std::string_view name) {
  return std::any_of(std::begin(kSchemes), std::end(kSchemes),
                     [&](const Scheme& s) { return StartsWithNoCase(name, s.prefix); });
}

std::optional<PortUrl> ParsePortUrl(std::string_view name) {
  PortUrl url;
  url.text = std::string(name);
  std::string_view rest;
  for (const Scheme& s : kSchemes) {
    if (StartsWithNoCase(name, s.prefix)) {
      url.kind = s.kind;
      rest = name.substr(s.prefix.size());
      break;
    }
  }
  // Empty when no scheme matched or nothing follows it.
  if (rest.empty()) return std::nullopt;
  // A trailing slash is allowed, nothing else after the port.
  if (rest.back() == '/') rest.remove_suffix(1);
  std::string_view host;
  std::string_view port;
  if (rest.front() == '[') {
    const std::size_t close = rest.find(']');
    // The closing bracket must be followed at once by ':'.
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
      return std::nullopt;
    }
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
    if (host.empty() ||
        host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) {
      return std::nullopt;
    }
  } else {
    // Splits at the last colon.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.empty() || !std::all_of(host.begin(), host.end(), HostCharacter)) return std::nullopt;
  }
  // At most five digits keeps stoul from overflowing; the range check below then rejects 0 and
  // anything above 65535, such as 99999.
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const unsigned long number = std::stoul(std::string(port));
  if (number == 0 || number > 65535) return std::nullopt;
  url.host = std::string(host);
  url.port = static_cast<std::uint16_t>(number);
  return url;
}

std::string NetworkFailureText(std::string_view url, NetFailure what, std::string_view reason) {
  std::string_view words;
  switch (what) {
    case NetFailure::BadAddress:
      words = "endereço de porta inválido";
      break;
    case NetFailure::Resolve:
      words = "nome do servidor não encontrado";
      break;
    case NetFailure::Connect:
      words = "sem conexão com o servidor";
      break;
    case NetFailure::OptionRefused:
      words = "o servidor recusou o controle da porta serial (RFC 2217)";
      break;
    case NetFailure::NoAnswer:
      words = "o servidor não respondeu a tempo";
      break;
    case NetFailure::Dropped:
      words = "conexão perdida";
      break;
  }
  std::string text = "ERRO DE REDE - porta ";
  text += velto::ShownName(url);
  text += ": ";
  text += words;
  // The reason is added in parentheses only when present, folded to one line.
  if (!reason.empty()) {
    text += " (";
    text += velto::OneLine(reason);
    text += ")";
  }
  return text;
}

}  // namespace cabrix
