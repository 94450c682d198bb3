#pragma once
// The vector kernels behind base64_encode_to and base64_decode, and the
// choice between them. A kernel handles the bulk of a text in whole blocks
// and hands the rest to the scalar loop, which stays the reference: it alone
// handles the final group, and it finds and names every fault, so a kernel
// only has to stop before a block that holds one.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "json/base64.hpp"

namespace zarv::json::base64_detail {

enum class Isa : std::uint8_t { Scalar, Ssse3, Avx2 };

// The instruction sets this processor runs, Scalar first and the best last.
std::span<const Isa> supported_isas();
Isa best_isa();

// base64_encode_to and base64_decode with a chosen kernel (one that
// supported_isas() lists).
void encode_to(codec::ByteBuffer& out, std::span<const std::uint8_t> bytes, Isa isa);
codec::Result<codec::ByteBuffer, Base64Error> decode(std::string_view text, Isa isa);

// Room a decoding kernel may write past the last byte it decodes.
inline constexpr std::size_t kDecodeSlack = 8;

// Encode whole 3-byte groups from the start of the n bytes at `in` while a
// full vector can be loaded, writing four symbols for each to `out`; return
// the number of bytes consumed (a multiple of 3).
std::size_t encode_blocks_ssse3(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
std::size_t encode_blocks_avx2(const std::uint8_t* in, std::size_t n, std::uint8_t* out);

// Decode whole blocks of symbols from the start of the n symbols at `in`
// (n a multiple of 4, none of them padding), stopping before the first
// block with a byte outside the alphabet; write three bytes per four
// symbols to `out`, plus up to kDecodeSlack scratch bytes beyond; return
// the number of symbols consumed (a multiple of 4).
std::size_t decode_blocks_ssse3(const std::uint8_t* in, std::size_t n, std::uint8_t* out);
std::size_t decode_blocks_avx2(const std::uint8_t* in, std::size_t n, std::uint8_t* out);

}  // namespace zarv::json::base64_detail
