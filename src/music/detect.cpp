/*
 * Picks a music container by its magic bytes, returning the first test that matches and
 * UnrecognizedFormat when none does.
 */
#include "music/detect.hpp"

#include "codec/byte_cursor.hpp"
#include "codec/result.hpp"

namespace zarv::music {

codec::Result<Format, Error> detect(std::span<const std::uint8_t> bytes) {
  // Eight bytes cover the longest magic tested at offset 0.
  if (bytes.size() < 8) return tl::unexpected(Error(Truncated{8, bytes.size()}));
  const codec::ByteCursor input(bytes);
  if (input.matches_at(0, "HMIMIDIP")) return Format::Hmp;
  if (input.matches_at(0, "MThd")) return Format::Smf;
  if (input.matches_at(0, "P41A")) return Format::PackedMod;
  if (input.matches_at(1080, "M.K.")) return Format::Mod;
  return tl::unexpected(Error(UnrecognizedFormat{}));
}

}  // namespace zarv::music
