// zvimage: draws the game's own pictures from image descriptions, and the contact sheet.
//
//   zvimage draw <description.img> <output.png>
//       draws the description; the PNG is written under a temporary name and renamed into
//       place only when whole. A bad description stops with "file:line: message", status 1,
//       and the old output (if any) untouched.
//   zvimage sheet <output.png> <data dir> <folder with pictures>... [--only LIST]
//       one PNG showing every picture found in the folders on a checkerboard, labelled with
//       the resource ids that the manifests in the data folder give its path (or the path);
//       with --only, just the pictures named in LIST (relative paths, one a line).
#include "AtomicFile.h"
#include "ContactSheet.h"
#include "DescriptionError.h"
#include "ImageDescription.h"
#include "PngFile.h"
#include "tools/zvpng/PngWriter.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: zvimage draw <description.img> <output.png>\n"
                 "       zvimage sheet <output.png> <data dir> <picture dir>... [--only LIST]\n");
    return 2;
}

int draw(const std::string& description, const std::string& output) {
    try {
        const ImageDescription::Rendered picture = ImageDescription::render(description);
        std::vector<uint8_t> png;
        if (!PngWriter::encodeRgba(picture.width, picture.height, picture.rgba, &png)) {
            std::fprintf(stderr, "zvimage: %s: cannot encode the picture\n", description.c_str());
            return 1;
        }
        std::string error;
        if (!writeFileAtomically(output, png.data(), png.size(), error)) {
            std::fprintf(stderr, "zvimage: %s\n", error.c_str());
            return 1;
        }
    } catch (const DescriptionError& e) {
        std::fprintf(stderr, "zvimage: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "draw")
        return draw(argv[2], argv[3]);
    if (argc >= 5 && std::string(argv[1]) == "sheet") {
        std::vector<std::string> folders;
        std::set<std::string> only;
        bool listed = false;
        for (int i = 4; i < argc; ++i) {
            if (std::string(argv[i]) == "--only" && i + 1 < argc) {
                std::ifstream in(argv[++i]);
                std::string line;
                while (std::getline(in, line)) {
                    if (!line.empty())
                        only.insert(line);
                }
                listed = true;
            } else {
                folders.push_back(argv[i]);
            }
        }
        std::string error;
        if (!ContactSheet::make(argv[2], argv[3], folders, listed ? &only : nullptr, error)) {
            std::fprintf(stderr, "zvimage: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    return usage();
}
