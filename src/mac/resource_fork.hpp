#pragma once
// Macintosh resource forks: finding the fork inside its wrapper (bare,
// AppleDouble or MacBinary), reading its resource map, and looking resources
// up by type and id. A parsed fork is a list of views into the caller's
// input; it copies no payload or name and cannot outlive that input.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codec/result.hpp"
#include "music/error.hpp"

namespace zarv::mac {

using TypeCode = std::array<std::uint8_t, 4>;

// How the fork was held.
enum class ForkWrapper : std::uint8_t { Raw, AppleDouble, MacBinary };

struct UnwrappedFork {
  ForkWrapper wrapper = ForkWrapper::Raw;
  std::span<const std::uint8_t> fork;
};

// The resource fork inside `input`, tried in order: AppleDouble (its magic),
// MacBinary (a header that passes the test and declares a resource fork),
// and otherwise the whole input as a bare fork.
codec::Result<UnwrappedFork, music::Error> unwrap_resource_fork_tagged(std::span<const std::uint8_t> input);

struct Resource {
  // The payload, without its length prefix.
  std::span<const std::uint8_t> data;
  // The name's bytes as stored; none when the reference has no name (an
  // empty name is a name).
  std::optional<std::span<const std::uint8_t>> name;
  TypeCode type_code{};
  std::int16_t id = 0;
};

// Resources that share bytes: how many overlap another, and the pair with
// the lowest numbers (indices into ResourceFork::resources, first < second).
struct SharedRanges {
  std::size_t count = 0;
  std::size_t first = 0;
  std::size_t second = 0;
};

struct ResourceFork {
  // In map order: by type list, then by each type's reference list.
  std::vector<Resource> resources;

  // Reads a bare fork. Offsets in its errors count from the fork's start.
  static codec::Result<ResourceFork, music::Error> parse(std::span<const std::uint8_t> fork);
  // Unwraps, then parses the fork's bytes.
  static codec::Result<ResourceFork, music::Error> open(std::span<const std::uint8_t> input);

  // Resources whose payloads (each with its length field) share bytes. A
  // well-formed fork gives every resource a payload of its own; one that
  // points many references at one payload would make a tool that writes
  // each resource out write those bytes many times. None when all stand
  // alone.
  std::optional<SharedRanges> shared_payloads() const;

  // The first resource with this type (compared in stored byte order) and
  // id, or null.
  const Resource* find(const TypeCode& type_code, std::int16_t id) const;
};

// Whether a fork's header and map header agree as a fork's do: the data
// area after the 16-byte header and before the map, the map (at least its
// 30 fixed bytes) within the fork, and its type and name lists inside it.
// Reading a fork needs none of this; telling a fork from other bytes (a
// file of zeros reads as a fork of one empty resource) does.
bool plausible_fork_header(std::span<const std::uint8_t> fork);

// A type code or name as one line of text: printable ASCII as is, every
// other byte as \xNN (and a backslash as \\), since both are arbitrary
// bytes (Mac Roman text, usually).
std::string escaped_text(std::span<const std::uint8_t> bytes);

}  // namespace zarv::mac
