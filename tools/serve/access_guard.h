// Who may use `veltra serve`: whoever holds the session token, reaching the server under a name
// it is bound to. The token is made from 32 bytes of the operating system's random source when
// the server starts and is never stored; every API call must present it, and the comparison
// takes the same time wherever the texts differ. The Host header of every request must name the
// server as it was bound (a loopback name, the --host text or this machine's name, with the
// port), so a page of another site that rebinds its own name to 127.0.0.1 is turned away; an
// Origin header, when sent, must be the same origin. Immutable after construction; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltra::serve {

// A new session token: 64 hexadecimal digits from getrandom(2). False with `error` saying why
// when the random source could not be read.
bool NewToken(std::string& token, std::string& error);

// Whether `presented` equals `expected`, in time that depends on their lengths only.
bool SameToken(std::string_view presented, std::string_view expected);

// Whether `host` (what --host gave) is a loopback address or name.
bool IsLoopbackHost(std::string_view host);

class AccessGuard {
 public:
  // `host` as given to --host, `port` the port bound.
  AccessGuard(std::string token, std::string_view host, int port);

  const std::string& token() const { return token_; }
  // The value of an Authorization header: "Bearer " and the token.
  bool AuthorizationMatches(std::string_view header) const;
  // The value of a Host header, names compared without letter case.
  bool HostAllowed(std::string_view header) const;
  // The value of an Origin header: "http://" and an allowed host. An absent header is allowed
  // by the caller, not here.
  bool OriginAllowed(std::string_view header) const;
  // The names a Host header may carry, with the port (for messages and tests).
  const std::vector<std::string>& allowedHosts() const { return allowedHosts_; }

 private:
  std::string token_;
  std::vector<std::string> allowedHosts_;
};

}  // namespace veltra::serve
