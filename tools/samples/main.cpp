// zarv-samples OUTDIR: writes a sample file of every supported format, made
// from the formats' layouts by this project's own code.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "samples/dungeon_samples.hpp"
#include "samples/graphics_samples.hpp"
#include "samples/mac_samples.hpp"
#include "samples/module_samples.hpp"
#include "samples/music_samples.hpp"
#include "samples/ovn_samples.hpp"
#include "samples/save_samples.hpp"

int main(int argc, char** argv) {
  // Exactly one argument of "--help" prints the usage and exits with 0. A wrong argument count
  // prints it and exits with 2.
  if (argc != 2 || std::string_view(argv[1]) == "--help") {
    std::cerr << "usage: zarv-samples OUTDIR\n";
    return argc == 2 ? 0 : 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  // Through ec, an existing directory is not an error, so rerunning into the same OUTDIR works.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::cerr << "zarv-samples: cannot create " << dir << ": " << ec.message() << '\n';
    return 1;
  }
  bool ok = true;
  // Each call truncates any existing file of that name. A failed write is reported and recorded in
  // ok but does not stop the remaining writers, so every sample is still attempted and main
  // returns 1 at the end.
  const zarv::samples::SampleSink sink = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << "zarv-samples: cannot write " << (dir / name) << '\n';
      ok = false;
      return;
    }
    std::cout << (dir / name).string() << " (" << bytes.size() << " bytes)\n";
  };
  zarv::samples::write_dungeon_samples(sink);
  zarv::samples::write_save_samples(sink);
  zarv::samples::write_graphics_samples(sink);
  zarv::samples::write_music_samples(sink);
  zarv::samples::write_module_samples(sink);
  zarv::samples::write_mac_samples(sink);
  zarv::samples::write_ovn_samples(sink);
  return ok ? 0 : 1;
}
