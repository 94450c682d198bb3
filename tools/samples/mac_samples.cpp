/*
 * Builds Macintosh resource forks byte by byte, wraps them in AppleDouble and MacBinary
 * containers, and makes format-2 'snd ' payloads from generated unsigned 8-bit samples.
 * resource_fork writes the payloads first, recording each one's offset, then groups resources by
 * type to lay out the map's type list, reference lists and name list, and finally copies the fork
 * header into the start of the map. shared_name_fork and shared_reference_list_fork take a
 * well-formed fork from resource_fork and rewrite map fields in place, so they depend on the exact
 * layout it produces. write_mac_samples hands each finished file to the sink.
 */
#include "samples/mac_samples.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace zarv::samples {
namespace {

// Payload offsets in the map are relative to this data area, which follows the 16-byte fork header
// and zero fill.
constexpr std::uint32_t kForkDataOffset = 256;
// Written as the type list offset, so the type list (its count word first) begins 28 bytes into
// the map.
constexpr std::uint32_t kMapHeaderSize = 28;  // to the end of the two list offsets

// Narrows a size for a 16-bit map field, throwing length_error instead of truncating; 70000
// throws, 65535 passes.
std::uint16_t u16_field(std::size_t value, const char* what) {
  if (value > 0xFFFF) throw std::length_error(std::string(what) + " does not fit 16 bits");
  return static_cast<std::uint16_t>(value);
}

struct TypeGroup {
  std::array<std::uint8_t, 4> type;
  std::vector<std::size_t> members;  // indexes into the resource list
};

// Groups appear in order of first appearance and keep input order inside; types snd, TEXT, snd
// give groups {0, 2} and {1}.
std::vector<TypeGroup> group_by_type(const std::vector<ForkResource>& resources) {
  std::vector<TypeGroup> groups;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const TypeGroup& g) { return g.type == resources[i].type; });
    if (it == groups.end()) it = groups.insert(groups.end(), TypeGroup{resources[i].type, {}});
    it->members.push_back(i);
  }
  return groups;
}

// Maps an amplitude in -1..1 to 28..228 around the unsigned midpoint 128; 0.5 gives 178.
std::uint8_t unsigned_sample(double amplitude) {
  return static_cast<std::uint8_t>(std::lround(128.0 + 100.0 * amplitude));
}

}  // namespace

// Only the four characters are kept; the literal's terminating null is dropped.
std::array<std::uint8_t, 4> type_code(const char (&text)[5]) {
  return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]), static_cast<std::uint8_t>(text[2]),
          static_cast<std::uint8_t>(text[3])};
}

std::vector<std::uint8_t> resource_fork(const std::vector<ForkResource>& resources) {
  Bytes data(Order::Big);
  std::vector<std::uint32_t> payload_offsets;
  for (const ForkResource& r : resources) {
    payload_offsets.push_back(static_cast<std::uint32_t>(data.size()));
    // Checked on the offset just recorded, which must fit the 24 bits a reference holds.
    if (data.size() > 0xFFFFFF) throw std::length_error("payload offset does not fit 24 bits");
    // Each payload is preceded by its length, so after a 10-byte payload the next offset is 14.
    data.u32be(static_cast<std::uint32_t>(r.data.size())).raw(r.data);
  }

  const std::vector<TypeGroup> groups = group_by_type(resources);
  Bytes names(Order::Big);
  std::vector<std::uint16_t> name_offsets;
  for (const ForkResource& r : resources) {
    if (!r.name) {
      // 0xFFFF in a reference marks a resource without a name.
      name_offsets.push_back(0xFFFF);
      continue;
    }
    name_offsets.push_back(u16_field(names.size(), "name offset"));
    // Names are stored as a length byte then the text, at offsets relative to the name list start.
    names.u8(static_cast<std::uint8_t>(r.name->size())).text(*r.name);
  }

  Bytes map(Order::Big);
  map.fill(24, 0);  // header copy, next-map handle, file reference, attributes
  map.u16be(kMapHeaderSize);
  map.u16be(0);  // name list offset, patched below
  // Counts are stored minus one; an empty fork stores 0xFFFF.
  map.u16be(groups.empty() ? 0xFFFF : u16_field(groups.size() - 1, "type count"));
  // Offsets from the type list start: a 2-byte count plus 8 bytes per type, then 12 bytes per
  // reference; groups of 2 and 1 members get lists at 18 and 42.
  std::size_t reference_list = 2 + 8 * groups.size();
  for (const TypeGroup& g : groups) {
    map.raw(g.type).u16be(u16_field(g.members.size() - 1, "resource count"));
    map.u16be(u16_field(reference_list, "reference list offset"));
    reference_list += 12 * g.members.size();
  }
  for (const TypeGroup& g : groups) {
    for (std::size_t i : g.members) {
      map.u16be(static_cast<std::uint16_t>(resources[i].id)).u16be(name_offsets[i]);
      // Offsets are below 2^24, so the high byte, the attributes, stays zero.
      map.u32be(payload_offsets[i]);  // attributes 0, then the 24-bit offset
      map.u32be(0);                   // reserved handle
    }
  }
  // Without names the offset is never read, so it may saturate.
  map.patch_u16(26, names.size() == 0 ? static_cast<std::uint16_t>(std::min<std::size_t>(map.size(), 0xFFFF))
                                      : u16_field(map.size(), "name list offset"));
  // The name list follows the references, so its offset is the map size before this append.
  map.raw(names.data());

  Bytes fork(Order::Big);
  const auto map_offset = static_cast<std::uint32_t>(kForkDataOffset + data.size());
  fork.u32be(kForkDataOffset).u32be(map_offset);
  fork.u32be(static_cast<std::uint32_t>(data.size())).u32be(static_cast<std::uint32_t>(map.size()));
  // Zero fill from the 16-byte header up to the data area at 256.
  fork.fill(kForkDataOffset - fork.size(), 0);
  fork.raw(data.data()).raw(map.data());
  // The map starts with a copy of the fork header.
  std::vector<std::uint8_t> out = fork.take();
  // Overwrites the first 16 zero bytes of the map with the header's four words.
  std::copy_n(out.begin(), 16, out.begin() + map_offset);
  return out;
}

std::vector<std::uint8_t> apple_double(const std::vector<std::uint8_t>& fork) {
  // A 26-byte header plus two 12-byte entry descriptors puts Finder info at 50 and the fork at 82.
  constexpr std::uint32_t kFinderInfoAt = 26 + 2 * 12;
  constexpr std::uint32_t kFinderInfoSize = 32;
  Bytes out(Order::Big);
  out.u32be(0x00051607).u32be(0x00020000).fill(16, 0).u16be(2);
  out.u32be(9).u32be(kFinderInfoAt).u32be(kFinderInfoSize);
  out.u32be(2).u32be(kFinderInfoAt + kFinderInfoSize).u32be(static_cast<std::uint32_t>(fork.size()));
  // File type TEXT and creator zarv lead the Finder info; the rest is zero.
  out.text("TEXTzarv").fill(kFinderInfoSize - 8, 0);
  out.raw(fork);
  return out.take();
}

std::vector<std::uint8_t> mac_binary(const std::string& name, const std::vector<std::uint8_t>& data_fork,
                                     const std::vector<std::uint8_t>& fork) {
  // The name length must fit the single byte at offset 1 and the 63 bytes after it.
  if (name.empty() || name.size() > 63) throw std::length_error("MacBinary names hold 1 to 63 bytes");
  Bytes out(Order::Big);
  out.u8(0).u8(static_cast<std::uint8_t>(name.size())).text(name).fill(63 - name.size(), 0);
  out.text("TEXTzarv");          // 65: file type and creator
  out.fill(83 - out.size(), 0);  // Finder flags, position, folder, protection: all 0
  out.u32be(static_cast<std::uint32_t>(data_fork.size())).u32be(static_cast<std::uint32_t>(fork.size()));
  out.fill(128 - out.size(), 0);
  // Rounds up to a multiple of 128, adding nothing when aligned: a 37-byte data fork after the
  // header ends at 165 and gets 91 bytes.
  const auto pad = [&out] { out.fill((128 - out.size() % 128) % 128, 0); };
  out.raw(data_fork);
  pad();
  out.raw(fork);
  pad();
  return out.take();
}

std::vector<std::uint8_t> snd_resource(std::uint32_t rate, const std::vector<std::uint8_t>& samples) {
  // The 6-byte format header and one 8-byte command put the sound header at 14.
  constexpr std::uint32_t kHeaderAt = 6 + 8;
  Bytes out(Order::Big);
  out.u16be(2).u16be(0).u16be(1);               // format 2, reference count, one command
  out.u16be(0x8051).u16be(0).u32be(kHeaderAt);  // bufferCmd, header at an offset
  // Sample pointer 0 means the samples follow the header; then length and rate.
  out.u32be(0).u32be(static_cast<std::uint32_t>(samples.size())).u32be(rate);
  out.u32be(0).u32be(0).u8(0).u8(60);  // no loop, standard header, middle C
  out.raw(samples);
  return out.take();
}

std::vector<std::uint8_t> tone(double hertz, std::uint32_t rate, std::size_t count) {
  std::vector<std::uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i)
    out[i] = unsigned_sample(std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / rate));
  return out;
}

std::vector<std::uint8_t> sweep(double from, double to, std::uint32_t rate, std::size_t count) {
  std::vector<std::uint8_t> out(count);
  // Accumulating phase keeps the wave continuous while the frequency moves linearly from `from`
  // toward `to`.
  double phase = 0;
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = unsigned_sample(std::sin(phase));
    const double hertz = from + (to - from) * static_cast<double>(i) / static_cast<double>(count);
    phase += 2 * std::numbers::pi * hertz / rate;
  }
  return out;
}

std::vector<ForkResource> demo_fork_resources() {
  // 22254.545 and 11127.273 Hz, the classic Macintosh rates, as 16.16.
  constexpr std::uint32_t k22k = 0x56EE8BA3;
  // The integer rates 22255 and 11127 passed to tone and sweep are these rates rounded.
  constexpr std::uint32_t k11k = 0x2B7745D1;
  // Copies the text bytes without a terminator.
  const auto text = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  return {
      {type_code("snd "), 128, "Tone", snd_resource(k22k, tone(440, 22255, 11127))},
      {type_code("snd "), 129, "Sweep", snd_resource(k11k, sweep(200, 2000, 11127, 11127))},
      {type_code("snd "), 130, std::nullopt, snd_resource(k22k, sweep(3000, 600, 22255, 2225))},
      {type_code("TEXT"), 128, "Read Me", text("Sounds made by the zarv sample generator.\r")},
      {type_code("TEXT"), 129, std::nullopt, text("A tone, a sweep and a chirp.\r")},
  };
}

std::vector<std::uint8_t> large_resource_fork(std::size_t count) {
  std::vector<ForkResource> resources;
  resources.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto id = static_cast<std::int16_t>(i);
    // All resources share type DATA with ids equal to i as int16, each payload four bytes led by
    // i's low byte.
    resources.push_back({type_code("DATA"), id, std::nullopt, {static_cast<std::uint8_t>(i), 1, 2, 3}});
  }
  return resource_fork(resources);
}

namespace {

// Where a fork made by resource_fork keeps its type list, and type t's entry.
std::size_t read_be(const std::vector<std::uint8_t>& fork, std::size_t at, std::size_t size) {
  std::size_t value = 0;
  // Big-endian value of `size` bytes starting at `at`.
  for (std::size_t i = 0; i < size; ++i) value = value << 8 | fork[at + i];
  return value;
}
std::size_t type_list_of(const std::vector<std::uint8_t>& fork) {
  // The map offset sits in header bytes 4 to 7, and the type list offset at map byte 24.
  const std::size_t map = read_be(fork, 4, 4);
  return map + read_be(fork, map + 24, 2);
}
void put_be16(std::vector<std::uint8_t>& fork, std::size_t at, std::size_t value) {
  fork[at] = static_cast<std::uint8_t>(value >> 8);
  fork[at + 1] = static_cast<std::uint8_t>(value);
}

}  // namespace

std::vector<std::uint8_t> shared_name_fork(std::size_t count) {
  std::vector<ForkResource> resources;
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<std::string> name;
    // Only resource 0 gets a name; the rest store 0xFFFF until rewritten below.
    if (i == 0) name = std::string(255, '\x01');
    resources.push_back({type_code("TEXT"), static_cast<std::int16_t>(i), name, {}});
  }
  std::vector<std::uint8_t> fork = resource_fork(resources);
  const std::size_t type_list = type_list_of(fork);
  // The first type entry's reference list offset is at type list byte 8: after the count, four
  // type bytes and the resource count.
  const std::size_t references = type_list + read_be(fork, type_list + 8, 2);
  // Byte 2 of each 12-byte reference is its name offset; 0 makes every reference name resource 0's
  // name.
  for (std::size_t i = 0; i < count; ++i) put_be16(fork, references + 12 * i + 2, 0);
  return fork;
}

std::vector<std::uint8_t> shared_reference_list_fork(std::size_t types, std::size_t count) {
  std::vector<ForkResource> resources;
  for (std::size_t t = 0; t < types; ++t) {
    // TY plus two letters from t, distinct for t below 676.
    const std::array<std::uint8_t, 4> code = {'T', 'Y', static_cast<std::uint8_t>('A' + t / 26),
                                              static_cast<std::uint8_t>('A' + t % 26)};
    for (std::size_t i = 0; i < count; ++i) resources.push_back({code, static_cast<std::int16_t>(i), {}, {}});
  }
  std::vector<std::uint8_t> fork = resource_fork(resources);
  const std::size_t type_list = type_list_of(fork);
  const std::size_t first_list = read_be(fork, type_list + 8, 2);
  // Each later type entry's offset field sits 6 bytes into its 8-byte entry; setting it to the
  // first list makes all types share that list.
  for (std::size_t t = 1; t < types; ++t) put_be16(fork, type_list + 2 + 8 * t + 6, first_list);
  return fork;
}

void write_mac_samples(const SampleSink& sink) {
  const std::vector<std::uint8_t> fork = resource_fork(demo_fork_resources());
  sink("sounds.rsrc", fork);
  sink("sounds.adf", apple_double(fork));
  const std::string data_fork = "The data fork of a MacBinary sample.\r";
  sink("sounds.bin", mac_binary("Sounds", {data_fork.begin(), data_fork.end()}, fork));
  // The same 22254.545 Hz fixed-point rate as the demo tone, with a 0.1-second 880 Hz tone.
  sink("beep.snd", snd_resource(0x56EE8BA3, tone(880, 22255, 2225)));
}

}  // namespace zarv::samples
