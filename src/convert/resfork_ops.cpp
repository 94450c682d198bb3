// Macintosh resource forks and their 'snd ' sounds.
#include <algorithm>
#include <cstdint>

#include "codec/result.hpp"
#include "convert/operations.hpp"
#include "convert/utf8_lossy.hpp"
#include "json/writer.hpp"
#include "mac/resource_fork.hpp"
#include "mac/snd.hpp"

namespace zarv::convert {
namespace {

using json::literals::operator""_key;

// A listed resource takes about this much JSON besides its name.
constexpr std::size_t kListEntryEstimate = 110;

// Writes one list entry; `scratch` is handed to utf8_lossy_view for both the type code and the
// name.
void write_resource_info(json::Writer& writer, const mac::Resource& resource, std::string& scratch) {
  writer.begin_object();
  writer.string_member("type_code"_key, utf8_lossy_view(resource.type_code, scratch));
  writer.integer_member("id"_key, std::int64_t{resource.id});
  if (resource.name) {
    writer.string_member("name"_key, utf8_lossy_view(*resource.name, scratch));
  } else {
    writer.null_member("name"_key);
  }
  writer.integer_member("payload_len"_key, std::uint64_t{resource.data.size()});
  writer.end_object();
}

}  // namespace

// Saturates instead of wrapping: an input above SIZE_MAX / 64 gets SIZE_MAX. For example, a
// 1000-byte input gives 64000.
std::size_t resource_list_limit(std::size_t input_size) {
  return input_size > SIZE_MAX / kResourceListGrowth ? SIZE_MAX : input_size * kResourceListGrowth;
}

Output resfork_list_json(Bytes bytes) {
  ZARV_TRY(fork, mac::ResourceFork::open(bytes));
  const std::size_t limit = resource_list_limit(bytes.size());
  const std::size_t total = fork.resources.size();
  codec::ByteBuffer out;
  // About 110 bytes per entry plus the two brackets, capped at the limit, so a fork that claims
  // many resources reserves no more than it may write.
  out.reserve(std::min(limit, 2 + total * kListEntryEstimate));
  json::Writer writer(out);
  std::string scratch;
  writer.begin_array();
  for (std::size_t i = 0; i < total; ++i) {
    write_resource_info(writer, fork.resources[i], scratch);
    // Checked after each entry, so the error can say how many entries (i + 1) were written out of
    // the total before the limit was passed.
    if (out.size() > limit)
      return tl::unexpected(ConvertError(ResourceListTooLarge{limit, bytes.size(), i + 1, total}));
  }
  writer.end_array();
  return out;
}

namespace {

// What the fork holds instead of the resource asked for.
ResourceNotFound not_found(const mac::ResourceFork& fork, const mac::TypeCode& type_code, std::int16_t id) {
  // Gathers every id of the requested type in fork order, and each distinct type code once, in
  // order of first appearance.
  ResourceNotFound missing{type_code, id, {}, {}};
  for (const mac::Resource& r : fork.resources) {
    if (r.type_code == type_code) missing.ids_of_type.push_back(r.id);
    if (std::find(missing.types_present.begin(), missing.types_present.end(), r.type_code) ==
        missing.types_present.end())
      missing.types_present.push_back(r.type_code);
  }
  return missing;
}

}  // namespace

Output resfork_extract(Bytes bytes, const mac::TypeCode& type_code, std::int16_t id) {
  ZARV_TRY(fork, mac::ResourceFork::open(bytes));
  const mac::Resource* resource = fork.find(type_code, id);
  if (resource == nullptr) return tl::unexpected(ConvertError(not_found(fork, type_code, id)));
  // The payload is copied into a fresh output buffer.
  return codec::ByteBuffer(resource->data);
}

Output music_snd_to_wav(Bytes bytes) {
  ZARV_TRY(snd, mac::Snd::parse(bytes));
  return snd.to_wav();
}

namespace {

// A failure to read the input stays the reader's error, so that it reads
// the same as from every other command on the same file.
ConvertError from_write_error(mac::WriteError error) {
  // A music::Error is unwrapped into its own ConvertError; every other write error is wrapped as
  // it is.
  if (const auto* read = error.get_if<music::Error>()) return ConvertError(*read);
  return ConvertError(std::move(error));
}

}  // namespace

codec::Result<mac::EditedFork, ConvertError> resfork_edit_replace(Bytes bytes, const mac::TypeCode& type_code,
                                                                  std::int16_t id, Bytes payload) {
  // replace_resource fails with a mac::WriteError, so its error goes through from_write_error
  // instead of ZARV_TRY.
  auto edited = mac::replace_resource(bytes, type_code, id, payload);
  if (!edited) return tl::unexpected(from_write_error(std::move(edited.error())));
  return std::move(*edited);
}

Output resfork_replace(Bytes bytes, const mac::TypeCode& type_code, std::int16_t id, Bytes payload) {
  ZARV_TRY(edited, resfork_edit_replace(bytes, type_code, id, payload));
  // Only the edited file is kept; the rest of the EditedFork is dropped.
  return std::move(edited.file);
}

Output resfork_remove(Bytes bytes, const mac::TypeCode& type_code, std::int16_t id) {
  // Fails with a write error; on success it holds an optional file that is empty when no resource
  // of this type and id exists.
  auto removed = mac::remove_resource(bytes, type_code, id);
  if (!removed) return tl::unexpected(from_write_error(std::move(removed.error())));
  if (!*removed) {
    // The fork is opened again only to build the not-found error from its contents; if opening
    // fails, that error is returned instead.
    ZARV_TRY(fork, mac::ResourceFork::open(bytes));
    return tl::unexpected(ConvertError(not_found(fork, type_code, id)));
  }
  // Takes the file out of both the result and the optional.
  return std::move(**removed);
}

codec::Result<mac::SndFromWav, ConvertError> music_wav_to_snd_with(Bytes bytes) {
  // Mapped through from_write_error for the same reason as in the replace operation.
  auto snd = mac::wav_to_snd(bytes);
  if (!snd) return tl::unexpected(from_write_error(std::move(snd.error())));
  return std::move(*snd);
}

Output music_wav_to_snd(Bytes bytes) {
  ZARV_TRY(snd, music_wav_to_snd_with(bytes));
  // Only the resource bytes are kept; whether the sound was mixed down or reduced is dropped.
  return std::move(snd.resource);
}

}  // namespace zarv::convert
