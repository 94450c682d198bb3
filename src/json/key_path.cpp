#include "json/key_path.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace zarv::json {
namespace {

// A key as people compare them: lower case, without underscores, so that
// `curHp`, `CUR_HP` and `curhp` all stand for `cur_hp`.
std::string folded(std::string_view key) {
  std::string out;
  for (const char c : key) {
    if (c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Edits (insert, delete, substitute, swap of neighbours) from a to b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

bool is_identifier(std::string_view key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  });
}

// One open container on the way to the key.
struct Frame {
  bool object = false;
  std::string key;        // objects: the key of the member being read
  std::size_t index = 0;  // arrays: the element being read
};

}  // namespace

std::string nearest_key(std::string_view key, std::span<const std::string_view> known) {
  // Keys longer than any of ours are no misspelling of one.
  constexpr std::size_t kLongest = 64;
  if (key.size() > kLongest) return {};
  const std::string wanted = folded(key);
  std::string best;
  std::size_t best_distance = 0;
  for (const std::string_view candidate : known) {
    const std::string other = folded(candidate);
    // Case and underscores alone: surely the one meant.
    const std::size_t distance = other == wanted ? 0 : 1 + edit_distance(wanted, other);
    if (best.empty() || distance < best_distance) {
      best.assign(candidate);
      best_distance = distance;
    }
  }
  // One edit in three letters is still a misspelling; more is another word.
  const std::size_t allowed = 1 + std::max<std::size_t>(1, wanted.size() / 3);
  return !best.empty() && best_distance <= allowed ? best : std::string{};
}

std::string key_path_at(std::string_view text, std::size_t key_end) {
  std::vector<Frame> frames;
  std::size_t i = 0;
  bool expecting_key = false;
  while (i < text.size() && i < key_end) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t start = ++i;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? std::size_t{2} : std::size_t{1};
      const std::size_t end = std::min(i, text.size());
      ++i;
      if (!frames.empty() && frames.back().object && expecting_key) {
        frames.back().key.assign(text.substr(start, end - start));
        expecting_key = false;
      }
      continue;
    }
    if (c == '{' || c == '[') {
      frames.push_back({c == '{', {}, 0});
      expecting_key = c == '{';
    } else if (c == '}' || c == ']') {
      if (!frames.empty()) frames.pop_back();
    } else if (c == ',' && !frames.empty()) {
      if (frames.back().object) {
        expecting_key = true;
      } else {
        ++frames.back().index;
      }
    }
    ++i;
  }
  std::string path;
  for (const Frame& frame : frames) {
    if (!frame.object) {
      path += "[" + std::to_string(frame.index) + "]";
    } else if (is_identifier(frame.key)) {
      path += "." + frame.key;
    } else {
      path += ".\"" + frame.key + "\"";
    }
  }
  return path.empty() ? "." : path;
}

}  // namespace zarv::json
