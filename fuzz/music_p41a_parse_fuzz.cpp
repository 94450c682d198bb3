// The packed-module reader alone, and the ProTracker writer behind it: a
// module that parses keeps its counts within the format's limits, views
// only its own input, and writes a module of exactly the size its headers
// give.
#include <cstring>

#include "fuzz_support.hpp"
#include "music/mod_p41.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto module = zarv::music::ModP41::parse({data, size});
  if (!module) {
    require(!module.error().message().empty(), "empty message");
    return 0;
  }
  require(module->song_length <= 127 && module->patterns.size() == module->song_length, "pattern count");
  require(module->samples.size() <= 31 && module->sample_data.size() == module->samples.size(), "sample count");
  size_t sample_bytes = 0;
  for (size_t k = 0; k < module->samples.size(); ++k) {
    const auto view = module->sample_data[k];
    require(view.empty() || (view.data() >= data && view.data() + view.size() <= data + size), "view outside input");
    require(view.size() <= 2 * size_t{module->samples[k].length}, "sample longer than stated");
    sample_bytes += 2 * size_t{module->samples[k].length};
  }
  const auto mod = module->to_protracker();
  const size_t patterns = module->song_length == 0 ? 1 : module->song_length;
  require(mod.size() == 1084 + 1024 * patterns + sample_bytes, "ProTracker module size");
  require(std::memcmp(mod.data() + 1080, "M.K.", 4) == 0 && mod[950] == module->song_length, "ProTracker header");
  return 0;
}
