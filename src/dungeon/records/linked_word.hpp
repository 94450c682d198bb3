#pragma once
#include <algorithm>
#include <boost/describe/class.hpp>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codec/record.hpp"

namespace zarv::dungeon {

// A record's name as a template argument, so that kinds sharing one layout
// stay distinct types and still name themselves in read errors and JSON.
template <std::size_t N>
struct RecordName {
  char text[N]{};
  constexpr RecordName(const char (&name)[N]) { std::copy_n(name, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// The 4-byte layout most kinds share: the next object of the chain and one
// word of packed attributes. Fields are stored as raw integers; the
// editor-project export is what interprets them.
template <RecordName Name>
struct LinkedWord {
  std::uint16_t next_oid = 0;
  std::uint16_t attributes = 0;

  BOOST_DESCRIBE_CLASS(LinkedWord, (), (next_oid, attributes), (), ())
  friend constexpr codec::RecordInfo zarv_record_info(const LinkedWord*) { return {Name.view(), {__FILE__, __LINE__}}; }
};

using Door = LinkedWord<"Door">;
using Text = LinkedWord<"Text">;
using Weapon = LinkedWord<"Weapon">;
using Clothes = LinkedWord<"Clothes">;
using Scroll = LinkedWord<"Scroll">;
using Potion = LinkedWord<"Potion">;
using Misc = LinkedWord<"Misc">;
using Cloud = LinkedWord<"Cloud">;

}  // namespace zarv::dungeon
