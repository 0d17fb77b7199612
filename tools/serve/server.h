// The HTTP server of `veltra serve`: the embedded page and the JSON API (api.h) on one address.
// Every request must carry an allowed Host header (access_guard.h); every /api/ call the
// session token as "Authorization: Bearer TOKEN", from the same origin when an Origin is sent,
// with a JSON body (CSV for /api/csv) of at most the body limit and no Content-Encoding. Slow
// clients are cut off by the read and write time-outs. No CORS header is ever sent, and every
// answer carries a strict Content-Security-Policy (scripts and styles from the server's own files
// only). Refusals are JSON: {"Error":"..."}. Nothing is logged: the server only counts what it
// answered (Counts). Bind, then Run on one thread; Stop and Counts from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "serve/api.h"

namespace veltra::serve {

struct ServeSettings {
  std::string host = "127.0.0.1";
  int port = 8718;                             // 0: a free port the system chooses
  std::size_t maxBodyBytes = std::size_t{1} << 20;
  int readTimeoutSeconds = 5;                  // a client that sends nothing for this long
  int writeTimeoutSeconds = 5;                 // a client that takes nothing for this long
  int keepAliveSeconds = 5;
  std::size_t threads = 8;
};

// What the server answered, by kind, since it started.
struct ServeCounts {
  uint64_t page = 0;     // the page's files
  uint64_t api = 0;      // API calls answered with 200
  uint64_t refused = 0;  // 401 and 403: no token, a wrong one, a foreign Host or Origin
  uint64_t rejected = 0;  // other 4xx: malformed bodies, bad parameters, too large, unknown paths
  uint64_t failed = 0;   // 5xx
};

class Server {
 public:
  Server(const Api& api, ServeSettings settings, std::string token);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the address; false with `error` saying why and what to do.
  bool Bind(std::string& error);
  // Requires: Bind succeeded. The port bound.
  int port() const;
  // The address to open, with the token after "#token=" (a fragment, which browsers never send).
  std::string Url() const;
  // Requires: Bind succeeded. Serves until Stop; false when listening failed.
  bool Run();
  void Stop();
  ServeCounts Counts() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veltra::serve
