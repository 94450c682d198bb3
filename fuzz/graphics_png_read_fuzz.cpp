// The PNG reader of image replacement on any bytes: no crash, no memory
// beyond what the size limits allow, and a picture that fills its size.
#include "fuzz_support.hpp"
#include "graphics/png_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto image = zarv::graphics::read_png_rgba({data, size});
  if (!image) {
    require(!image.error().message().empty(), "empty error message");
    return 0;
  }
  require(image->width >= 1 && image->width <= 1023 && image->height >= 1 && image->height <= 1023,
          "a size the reader should have refused");
  require(image->rgba.size() == std::size_t{image->width} * image->height * 4, "pixels do not fill the size");
  return 0;
}
