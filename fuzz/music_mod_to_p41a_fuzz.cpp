// The packed-module writer against its reader. An input that reads as a
// packed module is written as a ProTracker module, packed again and read
// back: the second ProTracker module must be the first, but for the
// finetune, which the packed form keeps as the signed nibble players read.
// Any input is also packed as a ProTracker module: what is accepted must
// read back as a packed module.
#include <vector>

#include "fuzz_support.hpp"
#include "music/mod_p41.hpp"
#include "music/mod_p41_writer.hpp"

namespace {

std::vector<uint8_t> normalised(const zarv::codec::ByteBuffer& mod) {
  std::vector<uint8_t> out(mod.begin(), mod.end());
  for (size_t k = 0; k < 31; ++k) out[20 + 30 * k + 24] &= 0x0F;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zarv::music::ModP41;
  if (auto module = ModP41::parse({data, size})) {
    const auto mod = module->to_protracker();
    auto packed = zarv::music::p41::pack_protracker(mod.bytes());
    require(packed.has_value(), "a module the reader wrote cannot be packed");
    auto again = ModP41::parse(packed->bytes());
    require(again.has_value(), "a packed module does not read");
    require(normalised(again->to_protracker()) == normalised(mod), "the module does not come back");
  }
  if (auto packed = zarv::music::p41::pack_protracker({data, size}))
    require(ModP41::parse(packed->bytes()).has_value(), "a packed module does not read");
  return 0;
}
