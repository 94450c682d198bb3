/*
 * Converts graphics archives for hosts: a JSON summary of the signature, a JSON list of image
 * records, PNG decoding and PNG replacement. Image records are keyed by the class bytes cls1, cls2
 * and cls4, with the image kind in cls3. archive_image_keys lists each distinct key once, in entry
 * order, and both archive_image_records and archive_image_groups work from that list. When
 * decoding yields no image, missing_image examines the archive again to say which part is missing.
 */
#include <fmt/format.h>

#include <map>
#include <tuple>
#include <unordered_set>

#include "codec/byte_order.hpp"
#include "codec/result.hpp"
#include "convert/operations.hpp"
#include "graphics/archive.hpp"
#include "graphics/image/decoders/decoders.hpp"
#include "graphics/image/decoders/header.hpp"
#include "graphics/replace.hpp"
#include "graphics/signature.hpp"
#include "json/writer.hpp"

namespace zarv::convert {

Output graphics_header_json(Bytes bytes) {
  // Only the signature is read here, not the whole archive.
  ZARV_TRY(signature, graphics::read_signature(bytes));
  codec::ByteBuffer out;
  json::Writer writer(out);
  writer.begin_object();
  writer.key("format_version");
  writer.uint_value(signature.format_version());
  writer.key("byte_order");
  // The header summary's own short spelling, which hosts compare.
  writer.string_value(signature.byte_order == codec::ByteOrder::Little ? "LE" : "BE");
  writer.key("entry_count");
  writer.uint_value(signature.entry_count);
  writer.end_object();
  return out;
}

std::vector<ImageRecordInfo> archive_image_records(const graphics::Archive& archive) {
  // The underlay table is looked up once for all records; when the archive has none, every
  // record's underlay stays empty.
  const auto underlay_table = archive.find_bytes(0, 0, graphics::kKindUnderlayTable, 0);
  // The format flags decide whether payloads are classified as eight-bit.
  const bool eight_bit = (archive.format_flags() & graphics::kFlagEightBit) != 0;
  std::vector<ImageRecordInfo> records;
  for (const auto& [cls1, cls2, cls4] : archive_image_keys(archive)) {
    // The record decode_image takes: the last one of the key.
    const auto* entry = archive.ent1().find(cls1, cls2, graphics::kKindImage, cls4);
    const auto payload = archive.item(entry->data);
    ImageRecordInfo info;
    info.cls1 = cls1;
    info.cls2 = cls2;
    info.cls4 = cls4;
    info.item = entry->data;
    const auto header = graphics::ImageHeader::read(payload, archive.byte_order());
    // Width and height stay absent, and are written as null in the JSON, when the payload's header
    // does not read.
    if (header) info.size = std::array<std::uint16_t, 2>{header->width(), header->height()};
    const auto form = graphics::classify_payload(payload, archive.byte_order(), archive.format_version(), eight_bit);
    // A payload that does not classify still gets a name, built from the classification error.
    info.payload = form ? graphics::payload_form_name(*form) : graphics::unclassified_payload_name(form.error());
    if (underlay_table) info.underlay = graphics::drawn_over(*underlay_table, archive.byte_order(), entry->data);
    // An overlay is stored in the overlay form whatever the archive format.
    if (info.underlay && header) info.payload = graphics::payload_form_name(graphics::kOverlayForm);
    records.push_back(info);
  }
  return records;
}

Output graphics_list_json(Bytes bytes) {
  ZARV_TRY(archive, graphics::Archive::parse(bytes));
  codec::ByteBuffer out;
  json::Writer w(out);
  w.begin_array();
  for (const ImageRecordInfo& r : archive_image_records(archive)) {
    w.begin_object();
    w.key("cls1");
    w.uint_value(r.cls1);
    w.key("cls2");
    w.uint_value(r.cls2);
    w.key("cls4");
    w.uint_value(r.cls4);
    w.key("item");
    w.uint_value(r.item);
    w.key("width");
    // Each optional field is written as null when absent, so every object carries the same eight
    // keys.
    r.size ? w.uint_value((*r.size)[0]) : w.null_value();
    w.key("height");
    r.size ? w.uint_value((*r.size)[1]) : w.null_value();
    w.key("payload");
    w.string_value(r.payload);
    w.key("underlay");
    r.underlay ? w.uint_value(*r.underlay) : w.null_value();
    w.end_object();
  }
  w.end_array();
  return out;
}

Output graphics_decode_png(Bytes bytes, std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4) {
  ZARV_TRY(archive, graphics::Archive::parse(bytes));
  return archive_image_png(archive, cls1, cls2, cls4);
}

namespace {

// Why decode_image found nothing: no record of the class numbers (the image
// list does not show it), or a record the list shows whose image cannot be
// made, with what is missing.
ConvertError missing_image(const graphics::Archive& archive, std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4) {
  // A missing record is reported by its class numbers alone, as ImageNotFound.
  const auto* entry = archive.ent1().find(cls1, cls2, graphics::kKindImage, cls4);
  if (entry == nullptr) return ConvertError(ImageNotFound{cls1, cls2, cls4});
  std::string why;
  // The causes are checked in order: an item index at or past the archive's count, then a missing
  // palette, then the underlay chain, which is what remains once the first two hold.
  if (entry->data >= archive.entry_count()) {
    why = fmt::format("it names item {}, which the archive does not have (it has {} items)", entry->data,
                      archive.entry_count());
  } else if (!archive.image_palette(cls1, cls2, cls4)) {
    why = "the archive has no palette for it";
  } else {
    why = fmt::format("the chain of underlays below item {} is cut off (an underlay item missing, or a cycle)",
                      entry->data);
  }
  return ConvertError(ImageRecordDamaged{cls1, cls2, cls4, std::move(why)});
}

}  // namespace

Output archive_image_png(const graphics::Archive& archive, std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4) {
  auto decoded = archive.decode_image(cls1, cls2, cls4);
  // decode_image can fail in two ways. An error means decoding itself failed; an empty result
  // means no image could be made, and missing_image then says why.
  if (!decoded) return tl::unexpected(ConvertError(ImageDecode{std::move(decoded.error())}));
  if (!*decoded) return tl::unexpected(missing_image(archive, cls1, cls2, cls4));
  // An image PNG cannot hold (zero width or height) throws from here; the
  // export's guard reports it.
  return (*decoded)->image.to_png((*decoded)->palette);
}

// A key seen again is skipped, so each key appears once, at the position of its first image entry.
std::vector<std::array<std::uint8_t, 3>> archive_image_keys(const graphics::Archive& archive) {
  std::vector<std::array<std::uint8_t, 3>> keys;
  std::unordered_set<graphics::ClassKey> seen;
  for (const auto& entry : archive.entries()) {
    if (entry.cls3 != graphics::kKindImage) continue;
    if (seen.insert(graphics::class_key(entry)).second) keys.push_back({entry.cls1, entry.cls2, entry.cls4});
  }
  return keys;
}

Output graphics_replace_png(Bytes bytes, std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls4, Bytes png) {
  ZARV_TRY(outcome, graphics::replace_image_png(bytes, cls1, cls2, cls4, png));
  // Only the rebuilt archive is returned; the rest of the replacement outcome is dropped.
  return std::move(outcome.archive);
}

}  // namespace zarv::convert

namespace zarv::convert {

// Groups key indices by what their images are built from: the record's data item, plus the
// palette's address and length. Example: if keys 0 and 2 both name item 5 with the same palette
// view, they form the group {0, 2}.
std::vector<std::vector<std::size_t>> archive_image_groups(const graphics::Archive& archive,
                                                           const std::vector<std::array<std::uint8_t, 3>>& keys) {
  // A palette is a view into the archive, so its address tells it apart.
  // Keys without a record (-1) make no image at all, whatever the palette.
  using Source = std::tuple<std::int32_t, const std::uint8_t*, std::size_t>;
  std::map<Source, std::size_t> group_of;
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const auto [cls1, cls2, cls4] = keys[k];
    const auto* record = archive.ent1().find(cls1, cls2, graphics::kKindImage, cls4);
    const auto palette = archive.image_palette(cls1, cls2, cls4);
    // A missing palette becomes a null address with length 0, so keys lacking a palette group by
    // their record alone.
    const Source source{record != nullptr ? record->data : -1, palette ? palette->data() : nullptr,
                        palette ? palette->size() : 0};
    // try_emplace inserts only an unseen source and gives it the next group index; a repeated
    // source gets the index it already has.
    const auto [it, fresh] = group_of.try_emplace(source, groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(k);
  }
  return groups;
}

}  // namespace zarv::convert
