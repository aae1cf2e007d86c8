#pragma once

// PngIntegrity: whether libpng would decode a PNG file to its end. Qt's PNG reader leaves libpng's
// errors to libpng, which prints them on stderr; a file that would fail is found here first, so that
// the reason goes to the program's log instead.

#include <optional>
#include <string>
#include <string_view>

namespace qm {

bool hasPngSignature(std::string_view bytes);

// None when the file is whole: every chunk complete, critical chunks of the four kinds with sound
// checksums, a sound header first, a palette where one is needed, and image data that inflates to a
// stream holding every row with a known filter. Otherwise what is wrong, in a few words.
std::optional<std::string> pngFault(std::string_view bytes);

}  // namespace qm
