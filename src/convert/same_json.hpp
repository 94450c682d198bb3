#pragma once
// Whether two documents would be written as the same JSON text, found by
// comparing their values where the writer (json::write_value) would write
// them, without writing either. The walk follows the writer's own: the
// declared members of a record, the elements of a list, the value of an
// optional (an absent one equals only an absent one, whether the record
// writes it as null or leaves it out), and a Base64 block by the bytes it
// encodes. Equal values give equal text; the edit checks rely on that to
// write the two documents out only when they differ, to say where.
#include <boost/mp11/algorithm.hpp>
#include <concepts>
#include <string>
#include <type_traits>

#include "codec/byte_order.hpp"
#include "codec/record.hpp"
#include "json/record_json.hpp"
#include "saves/save_dump.hpp"

namespace zarv::convert {

template <class T>
bool same_json(const T& a, const T& b);

namespace detail {

// A block that failed to decode cannot be written (the writer refuses it),
// so it is never the same as anything: the caller then writes both
// documents as it did before and meets the same refusal.
inline bool same_block(const saves::Base64Block& a, const saves::Base64Block& b) {
  const auto left = a.bytes();
  const auto right = b.bytes();
  if (!left || !right) return false;
  return std::ranges::equal(*left, *right);
}

template <class T>
bool same_elements(const T& a, const T& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_json(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace detail

template <class T>
bool same_json(const T& a, const T& b) {
  if constexpr (std::same_as<T, saves::Base64Block>) {
    return detail::same_block(a, b);
  } else if constexpr (json::CustomJsonWrite<T>) {
    // Types that write themselves are compared by their own equality (the
    // savegame variant's name); one without it is declared here first.
    static_assert(std::equality_comparable<T>, "same_json: declare how this type compares");
    return a == b;
  } else if constexpr (std::same_as<T, bool> || json::detail::JsonInteger<T> || std::same_as<T, std::string> ||
                       std::same_as<T, codec::ByteOrder>) {
    return a == b;
  } else if constexpr (json::detail::is_optional<T>::value) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || same_json(*a, *b);
  } else if constexpr (json::detail::is_vector<T>::value || codec::is_std_array<T>::value) {
    if constexpr (json::detail::JsonInteger<typename T::value_type>) {
      return a == b;
    } else {
      return detail::same_elements(a, b);
    }
  } else if constexpr (codec::Record<T>) {
    bool same = true;
    boost::mp11::mp_for_each<codec::record_members<T>>(
        [&](auto member) { same = same && same_json(a.*member.pointer, b.*member.pointer); });
    return same;
  } else {
    static_assert(json::detail::always_false<T>, "same_json: this type has no JSON form");
  }
}

}  // namespace zarv::convert
