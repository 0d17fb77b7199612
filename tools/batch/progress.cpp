#include "batch/progress.h"

#include <algorithm>

namespace veltra::tool {
namespace {

constexpr uint64_t kShownMessages = 100;
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
constexpr std::size_t kBarWidth = 30;

std::string Clock(double seconds) {
  const auto whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                whole % 60);
  return text;
}

}  // namespace

ProgressReport::ProgressReport(std::FILE* out, bool showBar, uint64_t totalBytes,
                               std::string command)
    : out_(out), command_(std::move(command)), showBar_(showBar), totalBytes_(totalBytes) {}

double ProgressReport::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void ProgressReport::Message(const std::string& text) {
  ++messages_;
  if (messages_ > kShownMessages) return;
  Clear();
  std::fprintf(out_, "%s: %s\n", command_.c_str(), text.c_str());
}

void ProgressReport::Update(uint64_t rows, uint64_t bytes) {
  rows_ = rows;
  bytes_ = bytes;
  if (!showBar_) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  Draw();
}

void ProgressReport::Clear() {
  if (!drawn_) return;
  std::fprintf(out_, "\r\033[K");
  drawn_ = false;
}

void ProgressReport::Draw() {
  const double seconds = Seconds();
  const double rate = seconds > 0 ? static_cast<double>(rows_) / seconds : 0.0;
  std::string line = "\r";
  if (totalBytes_ > 0) {
    const double done =
        std::min(1.0, static_cast<double>(bytes_) / static_cast<double>(totalBytes_));
    const auto filled = static_cast<std::size_t>(done * kBarWidth);
    line.push_back('[');
    line.append(filled, '#').append(kBarWidth - filled, ' ').append("] ");
    char percent[16];
    std::snprintf(percent, sizeof(percent), "%3.0f%% ", done * 100);
    line += percent;
  }
  char counts[96];
  std::snprintf(counts, sizeof(counts), "%llu rows  %.0f rows/s",
                static_cast<unsigned long long>(rows_), rate);
  line += counts;
  if (totalBytes_ > 0 && bytes_ > 0 && bytes_ < totalBytes_) {
    const double left =
        seconds * static_cast<double>(totalBytes_ - bytes_) / static_cast<double>(bytes_);
    line.append("  ").append(Clock(left)).append(" left");
  }
  std::fprintf(out_, "%s\033[K", line.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void ProgressReport::Finish() {
  Clear();
  if (messages_ > kShownMessages) {
    std::fprintf(out_, "%s: %llu further messages not shown\n", command_.c_str(),
                 static_cast<unsigned long long>(messages_ - kShownMessages));
  }
}

}  // namespace veltra::tool
