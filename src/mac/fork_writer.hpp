#pragma once
// Resource forks written: one resource's payload replaced, a resource added
// or removed, in a fork held bare, in an AppleDouble file or in a MacBinary
// file. The fork is edited where it lies rather than laid out afresh: every
// byte the edit does not concern (names, attributes, reserved handles, the
// order of types and resources, the application area, gaps) stays as it
// was, and only the offsets and lengths that the edit moves are rewritten.
// So a payload replaced by itself gives back the input byte for byte.
#include <cstdint>
#include <optional>
#include <span>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "mac/resource_fork.hpp"
#include "mac/write_error.hpp"

namespace zarv::mac {

enum class ForkChange : std::uint8_t { Replaced, Added };

struct EditedFork {
  codec::ByteBuffer file;  // in the input's wrapper
  ForkChange change = ForkChange::Replaced;
};

// The input with the payload of the first resource of this type and id (in
// map order) replaced by `payload`; when the fork has none, a new resource
// with no name and no attributes is added: its payload after the last one,
// its reference at the end of its type's list, or of a new type entry at
// the end of the type list.
codec::Result<EditedFork, WriteError> replace_resource(std::span<const std::uint8_t> input, const TypeCode& type,
                                                       std::int16_t id, std::span<const std::uint8_t> payload);

// The input without the first resource of this type and id: its reference,
// its type entry when it was the type's last, its name and its payload
// (each unless another resource shares those bytes). None when the fork
// has no such resource.
codec::Result<std::optional<codec::ByteBuffer>, WriteError> remove_resource(std::span<const std::uint8_t> input,
                                                                            const TypeCode& type, std::int16_t id);

// The MacBinary header check value of `bytes` (a header's first 124):
// CRC-16 with polynomial 0x1021, initial value 0, no reflection.
std::uint16_t mac_binary_crc(std::span<const std::uint8_t> bytes);

}  // namespace zarv::mac
