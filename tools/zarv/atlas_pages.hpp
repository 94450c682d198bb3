#pragma once
// One page of the atlas per recognised file, shown the way a player or a
// modder wants to see it: maps as pictures, a party as a table, images at
// full size, songs and sounds to play.
#include <cstdint>
#include <span>
#include <string>

#include "atlas_site.hpp"
#include "convert/identify.hpp"

namespace zarv::cli {

// Where one file's page and its pictures, sounds and documents go.
struct PagePlace {
  std::string title;  // the file's path inside the game folder
  std::string page;   // "files/NAME.html", relative to the site's top
  std::string stem;   // "NAME": the page's own folder of assets, beside it
};

// What became of one file's page.
struct PageOutcome {
  // Why the file is not shown, and no page was written: it asks for more
  // than the library's limits allow (a song longer than it renders, images
  // or sounds beyond the output budget, resources sharing one payload), or
  // its song cannot be played at all. Empty when the page was written.
  std::string refused;
  // What the page could not show (the page says it too); empty when
  // nothing went wrong.
  std::string problems;
};

// Writes the page of a file identified as `found` and everything it shows,
// unless the file is refused.
PageOutcome write_file_page(const convert::Identified& found, std::span<const std::uint8_t> bytes,
                            const PagePlace& place, SiteFolder& site);

}  // namespace zarv::cli
