#include "music/check_range.hpp"

#include "codec/result.hpp"

namespace zarv::music {

codec::Result<std::span<const std::uint8_t>, Error> check_range(std::span<const std::uint8_t> bytes,
                                                               std::size_t offset, std::size_t size,
                                                               std::string_view what) {
  return codec::ByteCursor(bytes).range(offset, size).map_error(out_of_range(what));
}

}  // namespace zarv::music
