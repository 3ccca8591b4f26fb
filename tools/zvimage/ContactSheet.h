#pragma once
// The contact sheet: every generated picture at once, each on a checkerboard (so transparency
// and edge fringes show) with its resource ids beneath, for a person to look over the art.
// Pictures larger than a cell are shown scaled down, marked with their scale.
#include <set>
#include <string>
#include <vector>

namespace ContactSheet {

// Labels come from the image and font elements of every manifest (".xml" or ".resrc" with
// "Resources" groups) under `dataDir`. False with `error` set when nothing could be written.
// With `only`, just the pictures whose relative paths it holds are shown.
bool make(const std::string& output, const std::string& dataDir,
          const std::vector<std::string>& pictureDirs, const std::set<std::string>* only,
          std::string& error);

} // namespace ContactSheet
