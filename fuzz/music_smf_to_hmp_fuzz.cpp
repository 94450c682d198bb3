// The HMP writer against its reader. An input that reads as an HMP song is
// written as a MIDI file, that file back as an HMP song, and that song as a
// MIDI file again: the two MIDI files must be the same bytes. Any input is
// also given to the writer as a MIDI file: what it accepts must read as an
// HMP song, and must come back as itself through one more round.
#include <vector>

#include "fuzz_support.hpp"

namespace {

std::vector<uint8_t> bytes_of(const ZarvBuffer& b) { return {b.data, b.data + b.len}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZarvBuffer smf = zarv_music_hmp_to_smf(data, size);
  check_contract(smf);
  if (smf.error == nullptr) {
    ZarvBuffer hmp = zarv_music_smf_to_hmp(smf.data, smf.len, 0);
    check_contract(hmp);
    require(hmp.error == nullptr, "a MIDI file hmp-to-mid wrote is refused");
    ZarvBuffer again = zarv_music_hmp_to_smf(hmp.data, hmp.len);
    check_contract(again);
    require(again.error == nullptr && bytes_of(again) == bytes_of(smf), "the MIDI file does not come back");
    zarv_buffer_free(again);
    zarv_buffer_free(hmp);
  }
  zarv_buffer_free(smf);

  ZarvBuffer hmp = zarv_music_smf_to_hmp(data, size, 1);
  check_contract(hmp);
  if (hmp.error == nullptr) {
    ZarvBuffer midi = zarv_music_hmp_to_smf(hmp.data, hmp.len);
    check_contract(midi);
    require(midi.error == nullptr, "a written HMP song does not read");
    ZarvBuffer hmp2 = zarv_music_smf_to_hmp(midi.data, midi.len, 0);
    check_contract(hmp2);
    require(hmp2.error == nullptr && bytes_of(hmp2) == bytes_of(hmp), "a written HMP song does not come back");
    zarv_buffer_free(hmp2);
    zarv_buffer_free(midi);
  }
  zarv_buffer_free(hmp);
  return 0;
}
