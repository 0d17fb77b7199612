#include "serve/web_assets.h"

#include <string>
#include <unordered_map>

namespace veltra::serve {
namespace {

std::string_view MediaTypeOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (extension == "html") return "text/html; charset=utf-8";
  if (extension == "css") return "text/css; charset=utf-8";
  if (extension == "js") return "text/javascript; charset=utf-8";
  if (extension == "svg") return "image/svg+xml";
  return {};
}

const std::unordered_map<std::string_view, WebAsset>& AssetsByPath() {
  static const std::unordered_map<std::string_view, WebAsset> assets = [] {
    std::unordered_map<std::string_view, WebAsset> byPath;
    for (const EmbeddedFile& file : EmbeddedFiles()) {
      const std::string_view type = MediaTypeOf(file.name);
      if (!type.empty()) byPath.emplace(file.name, WebAsset{file.content, type});
    }
    return byPath;
  }();
  return assets;
}

}  // namespace

const WebAsset* FindWebAsset(std::string_view path) {
  if (!path.starts_with('/')) return nullptr;
  std::string_view name = path.substr(1);
  if (name.empty()) name = "index.html";
  if (name.find('/') != std::string_view::npos) return nullptr;
  const auto& assets = AssetsByPath();
  const auto found = assets.find(name);
  return found == assets.end() ? nullptr : &found->second;
}

}  // namespace veltra::serve
