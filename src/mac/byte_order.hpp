#pragma once
// Macintosh files (resource forks, their AppleDouble and MacBinary wrappers,
// 'snd ' resources) store every number big-endian.
#include "codec/byte_order.hpp"

namespace zarv::mac {

inline constexpr auto kBig = codec::ByteOrder::Big;

}  // namespace zarv::mac
