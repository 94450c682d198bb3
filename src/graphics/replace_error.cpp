/*
 * Renders each ReplaceError alternative as a one-line message for the user. ReplaceErrorText has
 * one call operator per alternative, and ReplaceError::message hands it to std::visit over the
 * held value, so a new alternative needs its own overload here before the visit compiles. Error
 * keeps its own message, ImageError gets a prefix, and the rest format their fields.
 */
#include "graphics/replace_error.hpp"

#include <fmt/format.h>

#include "codec/limits.hpp"
#include "graphics/archive.hpp"

// The texts live beside the alternatives they render.
namespace zarv::graphics::replace_error {
namespace {

// Visitor used only by ReplaceError::message; each operator builds its text from the fields of one
// alternative.
struct ReplaceErrorText {
  std::string operator()(const Error& e) const { return e.message(); }
  std::string operator()(const ImageError& e) const { return "graphics image decode failed: " + e.message(); }
  std::string operator()(const NotFound&) const { return "no image record for the requested (cls1, cls2, cls4) tuple"; }
  std::string operator()(const PngDecode& e) const { return "PNG does not decode: " + e.reason; }
  std::string operator()(const PngTooLarge& e) const {
    // Argument {2} appears twice, so the limit is stated as a single side length for both width
    // and height.
    return fmt::format("PNG is {0} x {1} pixels; an image is at most {2} x {2}", e.width, e.height,
                       codec::kMaxImageSide);
  }
  std::string operator()(const PngSixteenBit&) const {
    return "PNG has 16-bit channels; save it with 8 bits per channel";
  }
  std::string operator()(const PngInterlaced&) const { return "PNG is interlaced; save it without interlacing"; }
  std::string operator()(const SlotSize& e) const {
    return fmt::format("PNG is {} x {} pixels but the image is {} x {}, and resizing it was not asked for", e.png_width,
                       e.png_height, e.width, e.height);
  }
  std::string operator()(const ResizeOverlay& e) const {
    return fmt::format("the image is drawn over item {} and must keep that image's size", e.underlay);
  }
  std::string operator()(const ResizeUnderlay& e) const {
    return fmt::format("item {} is the underlay of item {}, so its size cannot change", e.item, e.overlay);
  }
  std::string operator()(const ColourNotInPalette& e) const {
    // Each channel is padded to two hex digits: red 10, green 0, blue 255 prints #0a00ff.
    return fmt::format(
        "pixel ({}, {}) has colour #{:02x}{:02x}{:02x}, which is not in the image's palette "
        "(mapping to the nearest colour was not asked for)",
        e.x, e.y, e.red, e.green, e.blue);
  }
  std::string operator()(const NotOpaque& e) const {
    return fmt::format(
        "pixel ({}, {}) is not opaque (alpha {}); only an image drawn over an underlay may have fully "
        "transparent pixels, where the underlay shows",
        e.x, e.y, e.alpha);
  }
  std::string operator()(const SharedItem& e) const {
    // Item 0 is tested first, so kind is ignored there; item 3 with kind kKindPalette gives
    // "palette", and any unlisted kind is shown by its number.
    std::string what = e.item == 0                    ? std::string("index")
                       : e.kind == kKindUnderlayTable ? std::string("underlay table")
                       : e.kind == kKindPalette       ? std::string("palette")
                                                      : fmt::format("data of a record of kind {}", e.kind);
    return fmt::format("item {} of the image is also the archive's {}; replacing the image would change that too",
                       e.item, what);
  }
  std::string operator()(const VerifyMismatch& e) const {
    return "the rebuilt archive does not give back the image asked for (" + e.detail + "); nothing was written";
  }
};

}  // namespace
}  // namespace zarv::graphics::replace_error

namespace zarv::graphics {

std::string ReplaceError::message() const { return std::visit(replace_error::ReplaceErrorText{}, value_); }

}  // namespace zarv::graphics
