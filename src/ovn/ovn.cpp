/*
 * Reads an OVN module and writes it back out. parse checks the magic, reads the common header and
 * then n_hunks hunk headers, and takes each hunk's payload as a span of the input, so the Ovn
 * borrows those bytes. to_bytes writes the magic, the header, the hunk headers and then the
 * payloads back to back in table order, with each header's file_off written as read. bss finds the
 * first type-0x10 hunk and hands out a Bss view of it.
 */
#include "ovn/ovn.hpp"

#include <algorithm>

#include "codec/byte_cursor.hpp"
#include "codec/record.hpp"
#include "codec/result.hpp"

namespace zarv::ovn {
namespace {

bool starts_with_magic(std::span<const std::uint8_t> bytes) { return codec::ByteCursor(bytes).matches_at(0, kMagic); }

// Appends a record in the byte order its declaration fixes.
template <codec::FixedOrderRecord T>
void append_record(codec::ByteBuffer& out, const T& record) {
  codec::write_record(out, record, zarv_record_byte_order(&record));
}

}  // namespace

codec::Result<Ovn, Error> Ovn::parse(std::span<const std::uint8_t> bytes) {
  if (!starts_with_magic(bytes)) return tl::unexpected(Error(BadMagic{}));
  codec::ByteCursor cursor(bytes, kMagic.size());
  ZARV_TRY(header, codec::read_record<CommonHeader>(cursor));
  // The table has no frame of its own: a short table fails with the frame
  // of the HunkHeader field that ran out.
  ZARV_TRY(hunks, codec::read_record_list<HunkHeader>(cursor, header.n_hunks));

  Ovn ovn;
  ovn.header_ = header;
  ovn.hunks_ = std::move(hunks);
  ovn.input_ = bytes;
  ovn.payloads_.reserve(ovn.hunks_.size());
  for (std::size_t i = 0; i < ovn.hunks_.size(); ++i) {
    const HunkHeader& hunk = ovn.hunks_[i];
    // Only the bounds are checked, so hunks may overlap or leave gaps; one hunk outside the input
    // fails the whole parse.
    auto payload = cursor.range(hunk.file_off, hunk.size);
    if (!payload) {
      const std::uint64_t start = hunk.file_off;
      const std::uint64_t end = start + hunk.size;  // both are 32-bit: no overflow in 64 bits
      return tl::unexpected(Error(HunkOutOfBounds{i, start, end, bytes.size()}));
    }
    ovn.payloads_.push_back(*payload);
  }
  return ovn;
}

std::uint64_t Ovn::written_size() const {
  // The sum is kept in 64 bits so that the table and the payloads together cannot wrap; to_bytes
  // reserves exactly this much.
  std::uint64_t total = CommonHeader::kFileSize + std::uint64_t{HunkHeader::kSize} * hunks_.size();
  for (const auto& payload : payloads_) total += payload.size();
  return total;
}

codec::ByteBuffer Ovn::to_bytes() const {
  codec::ByteBuffer out;
  out.reserve(static_cast<std::size_t>(written_size()));
  out.append(kMagic);
  append_record(out, header_);
  for (const auto& hunk : hunks_) append_record(out, hunk);
  for (const auto& payload : payloads_) out.append(payload);
  return out;
}

// When several hunks share a type, the one with the lowest index wins.
std::optional<std::size_t> Ovn::first_hunk(std::uint16_t hunk_type) const {
  for (std::size_t i = 0; i < hunks_.size(); ++i) {
    if (hunks_[i].hunk_type == hunk_type) return i;
  }
  return std::nullopt;
}

codec::Result<Bss, Error> Ovn::bss() const {
  const auto index = first_hunk(kBssHunk);
  if (!index) return tl::unexpected(Error(NoHunk{kBssHunk}));
  const auto payload = payloads_[*index];
  // The first kMinSize bytes are copied only after the bounds check, which is why none of Bss's
  // accessors can fail.
  auto fields = codec::ByteCursor(payload).fixed_at<Bss::kMinSize>(0);
  if (!fields) return tl::unexpected(Error(PayloadTooShort{Bss::kMinSize, payload.size()}));
  return Bss(payload, *fields);
}

}  // namespace zarv::ovn
