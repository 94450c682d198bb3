#pragma once
// The one way a count or an offset is narrowed to the width a format or a
// record stores it in.
#include <concepts>
#include <string>
#include <string_view>
#include <utility>

#include "codec/internal_fault.hpp"

namespace zarv::codec {

// `value` as a `To`, or an InternalFault naming `what` when it does not fit.
//
// It throws rather than returning an error on purpose. A limit that real
// input can reach is refused before anything is narrowed, by the format's
// own code and with a message of its own that names the limit (a song of
// more tracks than a MIDI file can count, say), because only that code
// knows what to tell the user. By the time a value reaches this helper it
// is known to fit; one that does not is a broken invariant of the library,
// and the export's guard reports it instead of the output carrying a
// silently wrapped number as success.
template <std::integral To, std::integral From>
constexpr To narrow(From value, std::string_view what) {
  if (!std::in_range<To>(value)) throw InternalFault(std::string(what) + " does not fit its field");
  return static_cast<To>(value);
}

}  // namespace zarv::codec
