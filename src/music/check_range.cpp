/*
 * Turns a byte cursor's bounds-checked range read into the music library's error, so callers get
 * the view or an OutOfRange naming their structure.
 */
#include "music/check_range.hpp"

#include "codec/result.hpp"

namespace zarv::music {

codec::Result<std::span<const std::uint8_t>, Error> check_range(std::span<const std::uint8_t> bytes, std::size_t offset,
                                                                std::size_t size, std::string_view what) {
  auto view = codec::ByteCursor(bytes).range(offset, size);
  if (!view) return tl::unexpected(out_of_range(what, view.error()));
  return *view;
}

}  // namespace zarv::music
