// What converting an HMP song holds at its peak. This binary counts the
// heap by replacing malloc, so it is built apart from the other music tests
// and not in the sanitizer builds.
#include <gtest/gtest.h>

#include "music/hmp/hmp.hpp"
#include "samples/music_samples.hpp"
#include "support/peak_heap.hpp"

namespace zarv::music {
namespace {

TEST(HmpMemory, ConversionHoldsLittleMoreThanTheFile) {
  // One busy 8 MiB track: a list of its events would take ten bytes for
  // every byte of it.
  for (bool running_status : {true, false}) {
    const std::vector<std::uint8_t> song = samples::hmp_large_song(std::size_t{8} << 20, running_status, 1);
    test::reset_heap_peak();
    const std::size_t before = test::heap_in_use();
    auto smf = Hmp::convert_to_smf(song);
    ASSERT_TRUE(smf) << smf.error().message();
    const std::size_t peak = test::heap_peak() - before;
    EXPECT_LE(song.size() + peak, 3 * (song.size() + smf->size()))
        << "peak " << peak << " bytes for " << song.size() << " in and " << smf->size() << " out";
  }
}

}  // namespace
}  // namespace zarv::music
