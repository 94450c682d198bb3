/*
 * Renders the texts of conversion errors: the detail() of the not-found variants, the
 * resource-list bound message, and ConvertError's message() and detail(), which dispatch to
 * whichever payload the variant holds. A missing resource's detail lists the fork's ids of the
 * wanted type, or else its types, noting any type that differs from the wanted code only in letter
 * case.
 */
#include "convert/convert_error.hpp"

#include <fmt/format.h>

#include "convert/operations.hpp"

namespace zarv::convert {

namespace {

// True only when the codes match after lowering ASCII A to Z and are not byte-equal, e.g. "PICT"
// and "pict"; identical codes give false, so an exact match is never flagged.
bool same_but_case(const std::array<std::uint8_t, 4>& a, const std::array<std::uint8_t, 4>& b) {
  const auto lower = [](std::uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return a != b;
}

// Lists are cut after this many entries, with a count of the rest.
constexpr std::size_t kListed = 12;

template <typename T, typename Show>
std::string listed(const std::vector<T>& items, Show show) {
  std::string text;
  // With 15 items the first 12 are joined by ", " and " and 3 more" follows.
  for (std::size_t i = 0; i < items.size() && i < kListed; ++i) text += (i == 0 ? "" : ", ") + show(items[i]);
  if (items.size() > kListed) text += fmt::format(" and {} more", items.size() - kListed);
  return text;
}

}  // namespace

std::string ImageNotFound::detail() const {
  return fmt::format("no image record for ({}, {}, {}): the archive lists no image of these class numbers", cls1, cls2,
                     cls4);
}

std::string ImageRecordDamaged::detail() const {
  return fmt::format("the image record ({}, {}, {}) is damaged: {}", cls1, cls2, cls4, why);
}

std::string ResourceNotFound::detail() const {
  const std::string wanted = fmt::format("no resource {} {}", mac::quoted_type_code(type_code), id);
  // When the fork has ids of the wanted type, only the id is wrong, so those ids are listed and
  // the types are not.
  if (!ids_of_type.empty())
    return fmt::format("{}; the fork's {} resources have ids {}", wanted, mac::quoted_type_code(type_code),
                       listed(ids_of_type, [](std::int16_t i) { return std::to_string(i); }));
  if (types_present.empty()) return wanted + "; the fork holds no resources";
  std::string text = fmt::format("{}; the fork holds types {}", wanted, listed(types_present, mac::quoted_type_code));
  for (const auto& type : types_present) {
    if (same_but_case(type, type_code))
      text += fmt::format(" (types are case-sensitive: {} differs only in case)", mac::quoted_type_code(type));
  }
  return text;
}

std::string ResourceListTooLarge::message() const {
  return fmt::format(
      "the resource list passes {} bytes, {} times the {}-byte input, at resource {} of {}; a fork whose resources "
      "have "
      "names of their own lists in far less",
      limit, kResourceListGrowth, input, listed, total);
}

std::string ConvertError::message() const {
  return std::visit([](const auto& error) { return error.message(); }, value_);
}

std::string ConvertError::detail() const {
  return std::visit(
      [](const auto& error) {
        // Payloads without detail() fall back to their message.
        if constexpr (requires { error.detail(); }) {
          return error.detail();
        } else {
          return error.message();
        }
      },
      value_);
}

}  // namespace zarv::convert
