// The 8-bit LZ77 codec of archive format 5, written: a flag byte before
// each group of eight items, a set bit for a literal byte, a clear bit for
// a two-byte back-reference found through hash chains over three-byte
// prefixes.
#include <algorithm>
#include <vector>

#include "graphics/image/encoders/encode_support.hpp"
#include "graphics/image/encoders/encoders.hpp"
#include "graphics/image/payload_codes.hpp"

namespace zarv::graphics {
namespace {

// This matches the decoder's length + 3, so no shorter reference can be coded.
constexpr std::size_t kMinMatch = 3;
// This gives 32768 chain heads.
constexpr std::size_t kHashBits = 15;
constexpr std::size_t kChainDepth = 48;  // candidates tried per position
// This marks an empty chain head or the end of a chain in prev_.
constexpr std::uint32_t kNoPosition = 0xFFFFFFFF;

// Multiplies the three bytes as one 24-bit value and keeps the top 15 bits of the 32-bit product
// as the table index.
std::size_t hash3(const std::uint8_t* p) {
  const std::uint32_t v = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  return (v * 2654435761u) >> (32 - kHashBits);
}

// A length below kMinMatch means no usable match.
struct Match {
  std::size_t distance = 0;
  std::size_t length = 0;
};

class Lz77Writer {
 public:
  // With shift 4 the limits are distance 4095 and length 18; with shift 5 they are 2047 and 34.
  // prev_ holds one link per input position.
  Lz77Writer(std::span<const std::uint8_t> pixels, unsigned shift)
      : in_(pixels),
        shift_(shift),
        max_distance_((std::size_t{1} << (16 - shift)) - 1),
        max_length_((std::size_t{1} << shift) - 1 + kMinMatch),
        head_(std::size_t{1} << kHashBits, kNoPosition),
        prev_(pixels.size(), kNoPosition) {}

  codec::ByteBuffer write() {
    out_.reserve(in_.size() + in_.size() / 8 + 8);
    std::size_t i = 0;
    while (i < in_.size()) {
      // Parsing is greedy: the longest match at i is taken with no look-ahead.
      const Match m = longest_match(i);
      if (m.length >= kMinMatch) {
        reference(m);
        // Every position a match covers goes into the chains, so later matches can start inside
        // it.
        for (std::size_t k = 0; k < m.length; ++k) remember(i + k);
        i += m.length;
      } else {
        literal(in_[i]);
        remember(i);
        ++i;
      }
    }
    return std::move(out_);
  }

 private:
  // The last two positions have no three-byte prefix to hash. Each entry links to the previous
  // head, so a chain runs from newest to oldest.
  void remember(std::size_t i) {
    if (in_.size() - i < kMinMatch) return;
    const std::size_t h = hash3(in_.data() + i);
    prev_[i] = head_[h];
    head_[h] = static_cast<std::uint32_t>(i);
  }

  Match longest_match(std::size_t i) const {
    Match best;
    if (in_.size() - i < kMinMatch) return best;
    const std::size_t limit = std::min(max_length_, in_.size() - i);
    std::uint32_t candidate = head_[hash3(in_.data() + i)];
    for (std::size_t tries = 0; candidate != kNoPosition && tries < kChainDepth; ++tries) {
      // Candidates come only from remembered positions, which all lie before i, so the distance is
      // at least 1.
      const std::size_t distance = i - candidate;
      if (distance > max_distance_) break;  // older candidates lie further back still
      std::size_t length = 0;
      // The copy may overlap what it writes, so reading on past i is right.
      while (length < limit && in_[candidate + length] == in_[i + length]) ++length;
      if (length > best.length) best = {distance, length};
      // Reaching the limit means no later candidate can be longer.
      if (length == limit) break;
      candidate = prev_[candidate];
    }
    return best;
  }

  // One item slot in the current group, opening a new flag byte when the
  // last one is full.
  std::size_t flag_slot() {
    // items_in_group_ starts at 8, so the first item opens the first flag byte.
    if (items_in_group_ == 8) {
      flag_at_ = out_.size();
      out_.push_back(0);
      items_in_group_ = 0;
    }
    return items_in_group_++;
  }

  void literal(std::uint8_t byte) {
    const std::size_t bit = flag_slot();
    // A set bit marks a literal. A reference leaves its bit clear, since each flag byte starts at
    // zero.
    out_[flag_at_] = static_cast<std::uint8_t>(out_[flag_at_] | 1u << bit);
    out_.push_back(byte);
  }

  void reference(const Match& m) {
    flag_slot();
    // Example: with shift 4, distance 300 (0x12C) and length 5 give e = 0xC0 | 2 = 0xC2 and d =
    // 0x12. The decoder rebuilds 0x12 << 4 | 0xC2 >> 4 = 0x12C.
    const auto e = static_cast<std::uint8_t>(((m.distance << shift_) & 0xFF) | (m.length - kMinMatch));
    const auto d = static_cast<std::uint8_t>(m.distance >> (8 - shift_));
    out_.push_back(e);
    out_.push_back(d);
  }

  std::span<const std::uint8_t> in_;
  unsigned shift_;
  std::size_t max_distance_;
  std::size_t max_length_;
  std::vector<std::uint32_t> head_;
  std::vector<std::uint32_t> prev_;
  codec::ByteBuffer out_;
  std::size_t flag_at_ = 0;
  std::size_t items_in_group_ = 8;
};

}  // namespace

codec::ByteBuffer encode_lz77(std::span<const std::uint8_t> pixels, unsigned shift) {
  if (shift != 4 && shift != 5) throw InternalFault("LZ77 shift other than 4 or 5");
  return Lz77Writer(pixels, shift).write();
}

codec::ByteBuffer encode_lz77_payload(const Image& image, codec::ByteOrder order, const PayloadKeep& keep,
                                      std::uint8_t mode) {
  if (mode != 2 && mode != 3) throw InternalFault("LZ77 mode other than 2 or 3");
  encoding::check_image(image, 0xFF);
  codec::ByteBuffer out;
  // Mode 2 encodes with shift 4 and mode 3 with shift 5, matching Lz77Mode2 and Lz77Mode3 in the
  // decoder.
  const codec::ByteBuffer stream = encode_lz77(image.pixels.bytes(), mode == 2 ? 4 : 5);
  out.reserve(lz77::kStreamStart + stream.size());
  // The Y-mark is always the eight-bit mark, whatever the replaced payload carried.
  encoding::append_header(out, image, order, keep.x_mark_bits, ImageHeader::kEightBitMark);
  out.push_back(keep.skipped[0]);
  out.push_back(keep.skipped[1]);
  // Byte 6 always holds the mode; only bytes 4, 5 and 7 are taken from keep.
  out.push_back(mode);
  out.push_back(keep.skipped[3]);
  out.append(stream.bytes());
  return out;
}

}  // namespace zarv::graphics
