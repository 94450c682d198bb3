/*
 * Walks the format registry in order, skipping formats whose probe rejects the bytes; the first
 * format whose summary reader succeeds names the kind.
 */
#include "convert/identify.hpp"

namespace zarv::convert {

std::string_view kind_name(FileKind kind) { return format_of(kind).name; }

std::optional<Identified> identify(std::span<const std::uint8_t> bytes) {
  for (const Format& format : formats()) {
    if (format.probe != nullptr && !format.probe(bytes)) continue;
    if (auto summary = format.summary(bytes)) return Identified{format.kind, std::move(*summary)};
  }
  return std::nullopt;
}

}  // namespace zarv::convert
