#include "music/hmp/parser.hpp"

#include <algorithm>
#include <string_view>

#include "codec/byte_cursor.hpp"
#include "codec/result.hpp"
#include "music/check_range.hpp"
#include "music/smf/smf.hpp"

namespace zarv::music::hmp {
namespace {

constexpr std::string_view kSignature = "HMIMIDIP";
constexpr std::string_view kVersion = "013195";

template <std::size_t N>
std::array<std::uint8_t, N> first_bytes(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, N> out{};
  std::copy_n(bytes.begin(), N, out.begin());
  return out;
}

constexpr auto kLittle = codec::ByteOrder::Little;

}  // namespace

codec::Result<Header, Error> read_header(std::span<const std::uint8_t> bytes) {
  const codec::ByteCursor input(bytes);
  auto header = input.fixed_at<kHeaderSize>(0);
  if (!header) return tl::unexpected(Error(Truncated{kHeaderSize, bytes.size()}));
  const auto fields = header->bytes();
  if (!input.matches_at(0, kSignature)) return tl::unexpected(Error(HmpSignature{first_bytes<8>(fields)}));
  if (!input.matches_at(kSignature.size(), kVersion))
    return tl::unexpected(Error(HmpVersion{first_bytes<6>(fields.subspan(8))}));
  return Header{header->load<std::uint32_t, kTrackCountOffset>(kLittle),
                header->load<std::uint32_t, kBpmOffset>(kLittle)};
}

codec::Result<std::vector<TrackDir>, Error> read_chunk_directory(std::span<const std::uint8_t> bytes,
                                                                 std::uint32_t track_count) {
  // Every chunk takes at least its 12-byte header, so the input bounds the
  // number of entries however many the header claims.
  const std::size_t room = bytes.size() >= kHeaderSize ? (bytes.size() - kHeaderSize) / kChunkHeaderSize : 0;
  std::vector<TrackDir> directory;
  directory.reserve(std::min({std::size_t{track_count}, room, smf::kMaxTracks}));

  // A song of more tracks than a MIDI file counts is refused, but only once
  // its chunks are known to be there: a broken file is reported as broken.
  // Chunks past the limit are checked without being kept.
  const codec::ByteCursor input(bytes);
  std::size_t position = kHeaderSize;
  for (std::uint32_t i = 0; i < track_count; ++i) {
    auto header = input.fixed_at<kChunkHeaderSize>(position);
    if (!header) return tl::unexpected(out_of_range("hmp subtrack chunk header", header.error()));
    const std::size_t chunk_size = header->load<std::uint32_t, 4>(kLittle);
    if (chunk_size < kChunkHeaderSize)
      return tl::unexpected(Error(OutOfRange{"hmp subtrack chunk size", position + 4, bytes.size()}));
    if (!input.range(position, chunk_size))
      return tl::unexpected(Error(OutOfRange{"hmp subtrack payload", position + kChunkHeaderSize, bytes.size()}));
    if (i < smf::kMaxTracks) directory.push_back(TrackDir{position + kChunkHeaderSize, chunk_size - kChunkHeaderSize});
    position += chunk_size;
  }
  if (track_count > smf::kMaxTracks) return tl::unexpected(Error(HmpTooManyTracks{track_count}));
  return directory;
}

}  // namespace zarv::music::hmp
