#include "serve/server.h"

#include <httplib.h>

#include <atomic>
#include <optional>
#include <string_view>

#include "serve/access_guard.h"
#include "serve/web_assets.h"

namespace veltra::serve {
namespace {

using HandlerResponse = httplib::Server::HandlerResponse;

constexpr const char* kJson = "application/json";

// Sent with every answer. The page's scripts and styles are files of this server, never inline;
// it may talk to this server only and be framed by nobody.
const httplib::Headers& SecurityHeaders() {
  static const httplib::Headers headers = {
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
       "connect-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Cross-Origin-Opener-Policy", "same-origin"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
      {"Cache-Control", "no-store"},
  };
  return headers;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

void Answer(httplib::Response& response, const ApiAnswer& answer) {
  response.status = answer.status;
  response.set_content(answer.body, kJson);
}

HandlerResponse Refuse(httplib::Response& response, int status, std::string_view message) {
  Answer(response, Api::Error(status, message));
  return HandlerResponse::Handled;
}

// The API's paths with the method and body type each takes.
struct Route {
  std::string_view path;
  std::string_view method;
  std::string_view bodyTypes[2];
};

constexpr Route kRoutes[] = {
    {"/api/sets", "GET", {}},
    {"/api/schema", "GET", {}},
    {"/api/group", "POST", {"application/json"}},
    {"/api/explain", "POST", {"application/json"}},
    {"/api/csv", "POST", {"text/csv", "text/plain"}},
};

const Route* FindRoute(std::string_view path) {
  for (const Route& route : kRoutes) {
    if (route.path == path) return &route;
  }
  return nullptr;
}

bool BodyTypeAccepted(const Route& route, std::string_view header) {
  const std::string type = Lower(header.substr(0, header.find(';')));
  for (std::string_view accepted : route.bodyTypes) {
    if (!accepted.empty() && type == accepted) return true;
  }
  return false;
}

// The text for an error status that no handler wrote a body for.
std::string_view StatusMessage(int status) {
  switch (status) {
    case 400: return "the request cannot be read as HTTP";
    case 404: return "no such page or API path: the API is /api/sets, /api/schema, /api/group, "
                     "/api/explain and /api/csv";
    case 405: return "this path does not take that method";
    case 408: return "the request took too long to arrive";
    case 413: return "the body is larger than the server takes (--max-body)";
    case 414: return "the address is too long";
    case 416: return "the range cannot be served";
    default: return status >= 500 ? "the server failed to answer" : "the request was refused";
  }
}

}  // namespace

struct Server::Impl {
  Impl(const Api& api, ServeSettings settings, std::string token)
      : api(api), settings(std::move(settings)), token(std::move(token)) {}

  HandlerResponse Screen(const httplib::Request& request, httplib::Response& response) const;
  void Configure();
  void Count(const httplib::Request& request, const httplib::Response& response);

  const Api& api;
  ServeSettings settings;
  std::string token;
  httplib::Server http;
  std::optional<AccessGuard> guard;
  int port = 0;
  std::atomic<uint64_t> page{0}, apiCalls{0}, refused{0}, rejected{0}, failed{0};
};

HandlerResponse Server::Impl::Screen(const httplib::Request& request,
                                     httplib::Response& response) const {
  if (!guard->HostAllowed(request.get_header_value("Host"))) {
    return Refuse(response, 403,
                  "the Host header does not name this server: open the address that veltra "
                  "serve printed");
  }
  if (request.has_header("Content-Encoding")) {
    return Refuse(response, 415, "send the body without a Content-Encoding");
  }
  if (!request.path.starts_with("/api/")) {
    if (request.method == "GET" || request.method == "HEAD") return HandlerResponse::Unhandled;
    return Refuse(response, 405, "the page's files take GET only");
  }
  if (request.has_header("Origin") && !guard->OriginAllowed(request.get_header_value("Origin"))) {
    return Refuse(response, 403, "calls from another site's page are refused");
  }
  if (!guard->AuthorizationMatches(request.get_header_value("Authorization"))) {
    response.set_header("WWW-Authenticate", "Bearer");
    return Refuse(response, 401,
                  "send the token of the address veltra serve printed, as "
                  "\"Authorization: Bearer TOKEN\"");
  }
  const Route* route = FindRoute(request.path);
  if (route == nullptr) return Refuse(response, 404, StatusMessage(404));
  if (request.method != route->method) {
    response.set_header("Allow", std::string(route->method));
    return Refuse(response, 405, std::string(request.path) + " takes " +
                                     std::string(route->method) + " only");
  }
  if (route->method == "POST" &&
      !BodyTypeAccepted(*route, request.get_header_value("Content-Type"))) {
    return Refuse(response, 415, std::string(request.path) + " takes a body of type " +
                                     std::string(route->bodyTypes[0]));
  }
  return HandlerResponse::Unhandled;
}

void Server::Impl::Count(const httplib::Request& request, const httplib::Response& response) {
  if (response.status == 401 || response.status == 403) {
    ++refused;
  } else if (response.status >= 500) {
    ++failed;
  } else if (response.status >= 400) {
    ++rejected;
  } else if (request.path.starts_with("/api/")) {
    ++apiCalls;
  } else {
    ++page;
  }
}

void Server::Impl::Configure() {
  http.set_default_headers(SecurityHeaders());
  http.set_payload_max_length(settings.maxBodyBytes);
  http.set_read_timeout(settings.readTimeoutSeconds, 0);
  http.set_write_timeout(settings.writeTimeoutSeconds, 0);
  http.set_keep_alive_timeout(settings.keepAliveSeconds);
  http.set_keep_alive_max_count(100);
  // Answers are small and go out whole: without this, keep-alive clients wait on delayed ACKs.
  http.set_tcp_nodelay(true);
  const std::size_t threads = settings.threads == 0 ? 1 : settings.threads;
  http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };

  http.set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        return Screen(request, response);
      });
  http.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) return HandlerResponse::Unhandled;
        Answer(response, Api::Error(response.status, StatusMessage(response.status)));
        return HandlerResponse::Handled;
      }));
  http.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        Answer(response, Api::Error(500, StatusMessage(500)));
      });
  http.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
    Count(request, response);
  });

  auto set = [](const httplib::Request& request) {
    return request.get_param_value("set");
  };
  http.Get("/api/sets", [this](const httplib::Request&, httplib::Response& response) {
    Answer(response, api.Sets());
  });
  http.Get("/api/schema", [this, set](const httplib::Request& request, httplib::Response& response) {
    Answer(response, api.Schema(set(request)));
  });
  http.Post("/api/group", [this, set](const httplib::Request& request, httplib::Response& response) {
    Answer(response, api.Group(set(request), request.body));
  });
  http.Post("/api/explain",
            [this, set](const httplib::Request& request, httplib::Response& response) {
              Answer(response, api.Explain(set(request), request.body));
            });
  http.Post("/api/csv", [this, set](const httplib::Request& request, httplib::Response& response) {
    Answer(response, api.Csv(set(request), request.get_param_value("method"), request.body));
  });
  http.Get(".*", [](const httplib::Request& request, httplib::Response& response) {
    const WebAsset* asset = FindWebAsset(request.path);
    if (asset == nullptr) {
      Answer(response, Api::Error(404, StatusMessage(404)));
      return;
    }
    response.set_content(asset->content.data(), asset->content.size(),
                         std::string(asset->mediaType).c_str());
  });
}

Server::Server(const Api& api, ServeSettings settings, std::string token)
    : impl_(std::make_unique<Impl>(api, std::move(settings), std::move(token))) {
  impl_->Configure();
}

Server::~Server() = default;

bool Server::Bind(std::string& error) {
  const ServeSettings& settings = impl_->settings;
  int port = settings.port;
  if (port == 0) {
    port = impl_->http.bind_to_any_port(settings.host);
  } else if (!impl_->http.bind_to_port(settings.host, port)) {
    port = -1;
  }
  if (port <= 0) {
    error = "cannot listen on " + settings.host + " port " + std::to_string(settings.port) +
            ": the port is taken, or the address is not one of this machine's; give another "
            "port with --port N (--port 0 lets the system choose one)";
    return false;
  }
  impl_->port = port;
  impl_->guard.emplace(impl_->token, settings.host, port);
  return true;
}

int Server::port() const { return impl_->port; }

std::string Server::Url() const {
  const std::string& host = impl_->settings.host;
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return "http://" + shown + ":" + std::to_string(impl_->port) + "/#token=" + impl_->token;
}

bool Server::Run() { return impl_->http.listen_after_bind(); }

void Server::Stop() { impl_->http.stop(); }

ServeCounts Server::Counts() const {
  return {impl_->page.load(), impl_->apiCalls.load(), impl_->refused.load(),
          impl_->rejected.load(), impl_->failed.load()};
}

}  // namespace veltra::serve
