// The page of `veltra serve`: the files of web/, compiled into the binary by the build, looked up
// by the path a browser asks for, with the media type they are served as. Read-only; any thread.
#pragma once

#include <span>
#include <string_view>

namespace veltra::serve {

struct EmbeddedFile {
  std::string_view name;     // file name in web/, for example "app.js"
  std::string_view content;  // its bytes
};

struct WebAsset {
  std::string_view content;
  std::string_view mediaType;  // for example "text/javascript; charset=utf-8"
};

// Every embedded file, sorted by name (written by the build: web_asset_data.cpp).
std::span<const EmbeddedFile> EmbeddedFiles();

// The file for a request path: "/" is "index.html", "/app.js" is "app.js". Null for any other
// path, for a name with a folder in it and for a file type the server does not serve.
const WebAsset* FindWebAsset(std::string_view path);

}  // namespace veltra::serve
