/*
 * Turns a resource's four type bytes and id into a file stem, and a command-line type into its
 * 32-bit code. ResourceStems keeps a count per stem on top of resource_file_stem, so one instance
 * must see every resource of a fork for repeated pairs to get different stems.
 */
#include "resource_names.hpp"

#include <cstdio>

namespace zarv::cli {
namespace {

std::string hex_byte(const char* form, std::uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, form, b);
  return text;
}

bool kept_in_file_names(std::uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '_';
}

}  // namespace

std::string resource_file_stem(std::span<const std::uint8_t, 4> type_code, std::int16_t id) {
  // Dropping trailing spaces keeps stems unique because every type has four
  // bytes and a space anywhere else is encoded.
  std::size_t length = 4;
  while (length > 0 && type_code[length - 1] == ' ') --length;
  std::string stem;
  for (std::uint8_t b : type_code.first(length))
    stem += kept_in_file_names(b) ? std::string(1, static_cast<char>(b)) : hex_byte("%%%02X", b);
  return stem + "_" + std::to_string(id);
}

std::string ResourceStems::claim(std::span<const std::uint8_t, 4> type_code, std::int16_t id) {
  std::string stem = resource_file_stem(type_code, id);
  // The map counts claims per stem: the first claim returns the stem bare, and a repeat of 'snd '
  // 128 returns "snd_128~2".
  const std::size_t occurrence = ++seen_[stem];
  return occurrence == 1 ? stem : stem + "~" + std::to_string(occurrence);
}

std::optional<std::uint32_t> type_code_argument(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  std::uint32_t code = 0;
  for (std::size_t i = 0; i < 4; ++i) code = code << 8 | static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
  return code;
}

}  // namespace zarv::cli
