#pragma once
// One conversion operation behind each export. Each takes the input bytes
// (and its selection arguments) and returns the finished output or the
// first failure; nothing partial is ever returned.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "codec/result.hpp"
#include "convert/convert_error.hpp"
#include "graphics/archive.hpp"
#include "mac/fork_writer.hpp"
#include "mac/resource_fork.hpp"
#include "mac/snd_writer.hpp"
#include "music/hmp/from_smf.hpp"
#include "music/mod_render.hpp"
#include "music/smf/smf.hpp"

namespace zarv::convert {

using Bytes = std::span<const std::uint8_t>;
using Output = codec::Result<codec::ByteBuffer, ConvertError>;

// A dungeon file as the lossless JSON document, and back byte for byte.
Output dungeon_to_json(Bytes bytes);
Output dungeon_from_json(Bytes text);
// A dungeon file as the editor-project document: maps with named
// properties and per-square object references, and every object reachable
// from a square, decoded and listed depth first.
Output dungeon_voproject_json(Bytes bytes);

// A savegame of any of the three variants (detected from its header) as
// the self-contained JSON document, and back byte for byte; and as the
// summary document (the gameplay sections without the Base64 sections).
Output save_to_json(Bytes bytes);
Output save_from_json(Bytes text);
Output save_info_json(Bytes bytes);

// The graphics archive's signature summarised as JSON: format_version,
// byte_order ("Little" or "Big") and entry_count. Reads only four bytes.
Output graphics_header_json(Bytes bytes);
// What a host needs to know of one image record before decoding it.
struct ImageRecordInfo {
  std::uint8_t cls1 = 0, cls2 = 0, cls4 = 0;
  std::uint16_t item = 0;                            // the payload's item
  std::optional<std::array<std::uint16_t, 2>> size;  // width, height; none when the payload is cut short
  std::string_view payload;                          // the form's name (a literal)
  std::optional<std::uint16_t> underlay;             // the item it is drawn over
};
std::vector<ImageRecordInfo> archive_image_records(const graphics::Archive& archive);
// Every image record of an archive as a JSON array: class numbers, item,
// size, payload form and underlay item (see the public header).
Output graphics_list_json(Bytes bytes);
// One image of a graphics archive, chosen by its class numbers, composed
// over its underlays, coloured with its palette and written as PNG. Fails
// with the archive's error, "graphics image decode failed: ..." or
// ImageNotFound (no record of these class numbers) or ImageRecordDamaged
// (a record whose item is out of range, payload chain cut off or palette
// missing).
Output graphics_decode_png(Bytes bytes, std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4);
// The same for an archive parsed once, for hosts that take many images out
// of one archive.
Output archive_image_png(const graphics::Archive& archive, std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4);
// The class numbers (cls1, cls2, cls4) of every image record, each key once,
// in index order.
std::vector<std::array<std::uint8_t, 3>> archive_image_keys(const graphics::Archive& archive);
// The keys (as positions in `keys`, from archive_image_keys) in groups that
// make one and the same PNG: an image is made of its record's item, with
// the underlays that item names, and its palette alone, so a host that
// takes every image out decodes each group once. Groups and the keys in
// them keep the order of `keys`.
std::vector<std::vector<std::size_t>> archive_image_groups(const graphics::Archive& archive,
                                                           const std::vector<std::array<std::uint8_t, 3>>& keys);

// The archive with image (cls1, cls2, cls4) replaced by a PNG, its colours
// mapped exactly to the image's palette and its size kept (see
// graphics::replace_image_png); an unchanged picture gives back the input.
Output graphics_replace_png(Bytes bytes, std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4, Bytes png);

// The music container's short tag as bare text: "hmp", "mod",
// "modplayer41a" or "smf".
Output music_detect(Bytes bytes);
// An HMP song as a format-1 Standard MIDI File; `summary`, when given,
// counts the channel events kept as sequencer-specific meta events.
Output music_hmp_to_smf(Bytes bytes, music::smf::Summary* summary = nullptr);
// A Standard MIDI File (format 0 or 1, any division) as an HMP song (see
// music::hmp::from_smf); `summary`, when given, says what moved or went.
Output music_smf_to_hmp(Bytes bytes, const music::hmp::FromSmfOptions& options = {},
                        music::hmp::FromSmfSummary* summary = nullptr);
// A four-channel ProTracker module packed as a "P41A" module (see
// music::p41::pack_protracker).
Output music_mod_to_p41a(Bytes bytes);
// A tracker module (packed "P41A" or ProTracker "M.K.") played once through
// at 44,100 Hz as a 16-bit stereo WAV file, the player writing straight into
// the file; `progress` is told the frames written and expected.
Output music_render_mod_wav(Bytes bytes, const music::RenderProgress& progress = {});
// The same with a gain and a length limit, and the count of clipped
// samples. Default options give the same file as music_render_mod_wav.
codec::Result<music::RenderedWav, ConvertError> music_render_mod_wav_with(Bytes bytes,
                                                                          const music::RenderOptions& options,
                                                                          const music::RenderProgress& progress = {});
// The same rendering into `sink`, block by block as the player makes it
// (a file written as the song plays); the sink's frames are the samples of
// the WAV file music_render_mod_wav_with makes with these options.
codec::Result<music::RenderReport, ConvertError> music_render_mod(Bytes bytes, const music::RenderOptions& options,
                                                                  music::FrameSink& sink,
                                                                  const music::RenderProgress& progress = {});
// The sample rate and loop count of every module rendering.
inline constexpr std::uint32_t kRenderSampleRate = 44100;
inline constexpr std::uint32_t kRenderLoops = 1;
// A 'snd ' resource's sampled sound as an 8-bit mono WAV file.
Output music_snd_to_wav(Bytes bytes);

// Every resource of a fork (bare, AppleDouble or MacBinary) as a JSON array
// of {type_code, id, name, payload_len}, in the fork's order; type codes and
// names are shown as UTF-8 with U+FFFD for what is not. A list that would
// pass resource_list_limit(bytes.size()) stops with ResourceListTooLarge.
Output resfork_list_json(Bytes bytes);
// What a list of a fork's resources may grow to: kResourceListGrowth times
// the input. References are 12 bytes each and a name of its own lists in at
// most six bytes per byte, so a well-formed fork lists in under ten times
// its size; only many references to one long name pass the bound.
inline constexpr std::size_t kResourceListGrowth = 64;
std::size_t resource_list_limit(std::size_t input_size);
// A copy of the payload of the first resource with this type (in stored
// byte order) and id; ResourceNotFound when there is none.
Output resfork_extract(Bytes bytes, const mac::TypeCode& type_code, std::int16_t id);
// The fork, in the wrapper it came in, with the payload of the first
// resource of this type and id replaced by `payload`, or with a new
// resource of that type and id (no name, no attributes) when there is none.
// Every other byte stays: a payload replaced by itself gives back the input.
codec::Result<mac::EditedFork, ConvertError> resfork_edit_replace(Bytes bytes, const mac::TypeCode& type_code,
                                                                  std::int16_t id, Bytes payload);
Output resfork_replace(Bytes bytes, const mac::TypeCode& type_code, std::int16_t id, Bytes payload);
// The fork without the first resource of this type and id (its reference,
// its name and payload unless shared, its type entry when it was the
// last); ResourceNotFound when there is none.
Output resfork_remove(Bytes bytes, const mac::TypeCode& type_code, std::int16_t id);
// A PCM WAV file (8 or 16 bits, mono or stereo, 1 to 65535 Hz) as a
// format-2 'snd ' resource of 8-bit mono samples; the result says whether
// it was mixed down or reduced.
codec::Result<mac::SndFromWav, ConvertError> music_wav_to_snd_with(Bytes bytes);
Output music_wav_to_snd(Bytes bytes);

// A hunk executable summarised as JSON: n_hunks, the three memory sizes of
// its type-0x10 hunk and checksums_ok (all four checksums valid).
Output ovn_info_json(Bytes bytes);
// True when the parsed module writes back identical to the input; an input
// that does not parse is an error.
codec::Result<bool, ConvertError> ovn_roundtrip_ok(Bytes bytes);

// A dungeon file as a Tiled map (.tmj): a group layer per level with its
// squares and objects, every field a named property. `note`, when not
// empty, says that the file's stored derived data disagrees with what its
// content derives (the map carries it as its "exportNote" property too).
struct TiledMapExport {
  codec::ByteBuffer map;
  std::string note;
};
codec::Result<TiledMapExport, ConvertError> dungeon_tiled_export(Bytes bytes);
Output dungeon_to_tiled_json(Bytes bytes);
// The files beside the map: the tileset (.tsj) and its picture (PNG, 256
// squares), the project file (.tiled-project) and the object types file it names. They
// are the same for every dungeon; the dungeon is parsed all the same, so a
// file that is no dungeon fails here as everywhere.
Output dungeon_tiled_tileset_json(Bytes bytes);
Output dungeon_tiled_tileset_png(Bytes bytes);
Output dungeon_tiled_project_json(Bytes bytes);
Output dungeon_tiled_object_types_xml(Bytes bytes);
codec::ByteBuffer tiled_tileset_png();
// A Tiled map back to the dungeon file; a map the file cannot hold fails
// with every problem (TiledMap). The problems alone as a JSON array of
// strings, "[]" when there are none.
Output dungeon_from_tiled_json(Bytes text);
Output dungeon_tiled_problems(Bytes text);

}  // namespace zarv::convert
