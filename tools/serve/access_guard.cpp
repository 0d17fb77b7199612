#include "serve/access_guard.h"

#include <arpa/inet.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace veltra::serve {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A host as it stands in a Host header: an IPv6 address in brackets.
std::string HeaderForm(std::string_view host) {
  std::string form;
  const bool bracketed = host.find(':') != std::string_view::npos && !host.starts_with('[');
  if (bracketed) form.push_back('[');
  form.append(host);
  if (bracketed) form.push_back(']');
  return form;
}

}  // namespace

bool NewToken(std::string& token, std::string& error) {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = std::string("cannot read the system's random source: ") + std::strerror(errno);
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  token.clear();
  for (unsigned char byte : bytes) {
    token.push_back(kDigits[byte >> 4]);
    token.push_back(kDigits[byte & 15]);
  }
  return true;
}

bool SameToken(std::string_view presented, std::string_view expected) {
  if (presented.size() != expected.size() || expected.empty()) return false;
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    difference = difference | static_cast<unsigned char>(presented[i] ^ expected[i]);
  }
  return difference == 0;
}

bool IsLoopbackHost(std::string_view host) {
  const std::string lower = Lower(host);
  if (lower == "localhost" || lower == "::1" || lower == "[::1]") return true;
  in_addr address{};
  return inet_pton(AF_INET, lower.c_str(), &address) == 1 &&
         (ntohl(address.s_addr) >> 24) == 127;
}

AccessGuard::AccessGuard(std::string token, std::string_view host, int port)
    : token_(std::move(token)) {
  std::vector<std::string> names = {"127.0.0.1", "localhost", "[::1]", HeaderForm(Lower(host))};
  if (!IsLoopbackHost(host)) {
    std::array<char, 256> machine{};
    if (gethostname(machine.data(), machine.size() - 1) == 0) names.push_back(Lower(machine.data()));
  }
  // Appended, not `":" + text`: GCC 12 warns falsely (-Wrestrict) of that form at -O3.
  std::string suffix(":");
  suffix += std::to_string(port);
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const std::string withPort = name + suffix;
    if (std::find(allowedHosts_.begin(), allowedHosts_.end(), withPort) == allowedHosts_.end()) {
      allowedHosts_.push_back(withPort);
    }
    // A browser leaves the port out when it is the scheme's own.
    if (port == 80) allowedHosts_.push_back(name);
  }
}

bool AccessGuard::AuthorizationMatches(std::string_view header) const {
  constexpr std::string_view kScheme = "Bearer ";
  if (!header.starts_with(kScheme)) return false;
  return SameToken(header.substr(kScheme.size()), token_);
}

bool AccessGuard::HostAllowed(std::string_view header) const {
  const std::string lower = Lower(header);
  return std::find(allowedHosts_.begin(), allowedHosts_.end(), lower) != allowedHosts_.end();
}

bool AccessGuard::OriginAllowed(std::string_view header) const {
  constexpr std::string_view kScheme = "http://";
  return header.starts_with(kScheme) && HostAllowed(header.substr(kScheme.size()));
}

}  // namespace veltra::serve
