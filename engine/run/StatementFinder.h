// The search of a cut line: where in its first bytes a statement begins.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "RunSettings.h"

namespace corvalen {

inline constexpr int kStatementWindow = 5;
inline constexpr int kMaxStatementLength = 5000;

// The search of FindStatement with what it needs of the settings worked out
// once: which kinds each byte leads, so that a byte that leads none costs one
// look. The scan calls it for every line it cannot rule out, so it lives
// here whole, to be inlined there.
class StatementFinder {
 public:
  explicit StatementFinder(const RunSettings& settings) {
    for (int k = 0; k < kStatementKindCount; ++k) {
      const auto kind = static_cast<std::size_t>(k);
      kinds_[settings.LeadChar[kind]] |= static_cast<unsigned char>(1u << k);
      prefix_[kind] = settings.Prefix(static_cast<StatementKind>(k));
      matchLength_[kind] = settings.MatchLength[kind];
    }
  }

  // The places of the window whose byte leads a kind, a bit each.
  unsigned Places(const char* window) const {
    unsigned places = 0;
    for (int i = 0; i < kStatementWindow; ++i) {
      places |= static_cast<unsigned>(kinds_[static_cast<unsigned char>(window[i])] != 0) << i;
    }
    return places;
  }

  // The first place of the window, and there the first kind in their
  // order, whose beginning the line holds.
  std::string_view Find(const char* cutLine, std::int64_t cutLength) const {
    if (cutLength <= kStatementWindow) return {};
    return FindAt(cutLine, cutLength, Places(cutLine));
  }

  // The same, with the window's `places` known: where a line's statement
  // starts is anyone's guess, and a branch per byte of the window would
  // mostly guess wrong.
  std::string_view FindAt(const char* cutLine, std::int64_t cutLength, unsigned places) const {
    while (places != 0) {
      const int i = std::countr_zero(places);
      places &= places - 1;
      unsigned kinds = kinds_[static_cast<unsigned char>(cutLine[i])];
      while (kinds != 0) {
        const auto kind = static_cast<std::size_t>(std::countr_zero(kinds));
        kinds &= kinds - 1;
        const std::string_view prefix = prefix_[kind];
        const std::int64_t candidate = std::min<std::int64_t>(matchLength_[kind], cutLength - i);
        if (candidate != static_cast<std::int64_t>(prefix.size())) continue;
        if (std::memcmp(cutLine + i, prefix.data(), prefix.size()) != 0) continue;
        const std::int64_t length = std::min<std::int64_t>(cutLength - i, kMaxStatementLength);
        return {cutLine + i, static_cast<std::size_t>(length)};
      }
    }
    return {};
  }

 private:
  std::array<unsigned char, 256> kinds_{};
  std::array<std::string_view, kStatementKindCount> prefix_;
  std::array<std::int32_t, kStatementKindCount> matchLength_{};
};

}  // namespace corvalen
