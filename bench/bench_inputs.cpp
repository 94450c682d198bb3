// zarv-bench-inputs OUTDIR: writes the large generated dungeon and savegame
// of the conversion benchmarks as files (large-dungeon.dat, large-save.dat),
// so that whole commands can be timed on the same bytes
// (bench/from_json_commands.sh).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

#include "large_inputs.hpp"

namespace {

// Writes to a ".partial" file beside the target and then renames it, so a failed or interrupted
// write never leaves a half-written file under the final name. Returns false after reporting to
// stderr.
bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing inside the block flushes the stream before the check, so a failure that only shows
    // on flush still reaches the !out test.
    out.close();
    if (!out) {
      std::cerr << "zarv-bench-inputs: cannot write " << partial << '\n';
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    std::cerr << "zarv-bench-inputs: cannot rename " << partial << ": " << ec.message() << '\n';
    return false;
  }
  std::cout << path.string() << " (" << bytes.size() << " bytes)\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]) == "--help") {
    std::cerr << "usage: zarv-bench-inputs OUTDIR\n";
    // "--help" alone exits 0, a wrong argument count exits 2.
    return argc == 2 ? 0 : 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::cerr << "zarv-bench-inputs: cannot create " << dir << ": " << ec.message() << '\n';
    return 1;
  }
  // If the dungeon fails, && stops there and the save is neither generated nor written.
  const bool ok = write_file(dir / "large-dungeon.dat", zarv::bench::make_large_dungeon()) &&
                  write_file(dir / "large-save.dat", zarv::bench::make_large_save());
  return ok ? 0 : 1;
}
