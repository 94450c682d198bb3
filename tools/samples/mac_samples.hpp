#pragma once
// Macintosh resource forks and 'snd ' sounds, built from their layouts: a
// bare fork, the two wrappers that carry one (AppleDouble, MacBinary), and
// sampled sounds in format 2 with a standard sound header.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "samples/bytes.hpp"

namespace zarv::samples {

struct ForkResource {
  std::array<std::uint8_t, 4> type;
  std::int16_t id = 0;
  std::optional<std::string> name;
  std::vector<std::uint8_t> data;
};

// The four bytes of a type written as text ("snd ").
std::array<std::uint8_t, 4> type_code(const char (&text)[5]);

// A bare fork: the 16-byte header, the application area up to the data
// area at 256, the payloads (each after its 4-byte length), then the map
// with its type list (types in order of first appearance), reference lists
// and name list. Resources of one type keep their given order.
std::vector<std::uint8_t> resource_fork(const std::vector<ForkResource>& resources);

// An AppleDouble version 2 file: a Finder-info entry (id 9), then the
// resource fork entry (id 2) holding `fork`.
std::vector<std::uint8_t> apple_double(const std::vector<std::uint8_t>& fork);

// A MacBinary file named `name` (1 to 63 bytes) with a data fork and a
// resource fork, each padded to a multiple of 128 bytes.
std::vector<std::uint8_t> mac_binary(const std::string& name, const std::vector<std::uint8_t>& data_fork,
                                     const std::vector<std::uint8_t>& fork);

// A format-2 'snd ' resource: one bufferCmd pointing at a standard sound
// header with the 16.16 fixed-point `rate` and the unsigned samples.
std::vector<std::uint8_t> snd_resource(std::uint32_t rate, const std::vector<std::uint8_t>& samples);

// Unsigned 8-bit samples: a sine tone at `hertz`, and a sweep from `from`
// to `to` hertz, each `count` samples long at `rate` hertz.
std::vector<std::uint8_t> tone(double hertz, std::uint32_t rate, std::size_t count);
std::vector<std::uint8_t> sweep(double from, double to, std::uint32_t rate, std::size_t count);

// The demo fork: three 'snd ' sounds (a tone, a sweep, a short chirp), a
// named and an unnamed 'STR ' text and two 'TEXT' resources.
std::vector<ForkResource> demo_fork_resources();

// A fork of `count` small resources spread over 16 types, for measuring
// listing speed.
std::vector<std::uint8_t> large_resource_fork(std::size_t count);

// Forks no well-formed file is, made to check the bounds that keep a small
// input from producing a huge output: `count` 'TEXT' resources whose
// references all name one name of 255 control characters (six bytes each
// in JSON); and `types` types (up to 676) of `count` resources each, whose
// reference lists all point at the first type's.
std::vector<std::uint8_t> shared_name_fork(std::size_t count);
std::vector<std::uint8_t> shared_reference_list_fork(std::size_t types, std::size_t count);

// Resource forks: sounds.rsrc (bare), sounds.adf (AppleDouble) and
// sounds.bin (MacBinary), all holding the demo fork; beep.snd, one 'snd '
// payload on its own.
void write_mac_samples(const SampleSink& sink);

}  // namespace zarv::samples
