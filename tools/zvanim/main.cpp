// zvanim: the animation and cut-scene compiler.
//
//   zvanim compile <source> <outbase>     one source into <outbase>.binltl64 and <outbase>.binltl
//
// The game data build compiles "<name>.animsrc" into "<name>.anim.binltl64/.binltl" and
// "<name>.moviesrc" into "<name>.movie.binltl64/.binltl".
// A source is XML whose root is <animation> or <movie> (see AnimationSource.h). The output is
// deterministic: the same source always gives the same bytes.
#include "engine/core/AnimationFormat.h"
#include "engine/core/XmlText.h"
#include "tools/zvanim/AnimationSource.h"
#include "tools/zvanim/RecordWriter.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Exit code 2 marks a wrong command line, apart from the 1 of a failed compile.
int usage() {
    std::fprintf(stderr, "usage: zvanim compile <source> <outbase>\n");
    return 2;
}

// Replaces a file through a temporary one, so a failed write leaves the earlier output untouched.
// Returns true without writing when the contents already match.
bool writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code error;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), error);
    }
    // Unchanged output keeps its time stamp.
    std::ifstream old(path, std::ios::binary);
    if (old) {
        std::vector<uint8_t> existing((std::istreambuf_iterator<char>(old)),
                                      std::istreambuf_iterator<char>());
        if (existing == bytes) {
            return true;
        }
    }
    old.close();
    // The temporary sits beside the target, which keeps both on one file system as the rename
    // needs.
    const fs::path temporary = path.string() + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    // Checked after close because buffered bytes may only reach the disk then; a failed open shows
    // up here too.
    if (out.fail()) {
        return false;
    }
    fs::rename(temporary, path, error);
    return !error;
}

// Parses the source once, then writes it in both offset widths. Each failure prints its own
// message, so the caller needs only the result.
bool compile(const fs::path& source, const std::string& outBase) {
    std::ifstream in(source, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without end-of-file, which is what this
    // catches; an empty file passes on to the XML check.
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "zvanim: cannot read %s\n", source.c_str());
        return false;
    }
    TiXmlDocument document;
    Tesk::XmlRefusal refusal = Tesk::XmlRefusal::None;
    Tesk::parseXmlText(document, text.data(), text.size(), TIXML_DEFAULT_ENCODING,
                       Tesk::XML_DATA_LIMITS, &refusal);
    const TiXmlElement* root = document.RootElement();
    if (document.Error() || root == nullptr) {
        std::fprintf(stderr, "zvanim: %s: not XML (%s)\n", source.c_str(),
                     Tesk::xmlErrorText(document, refusal));
        return false;
    }
    std::string error;
    AnimationSource animation;
    MovieSource movie;
    const bool isMovie = std::strcmp(root->Value(), "movie") == 0;
    bool read = false;
    if (isMovie) {
        read = movie.read(root, &error);
    } else if (std::strcmp(root->Value(), "animation") == 0) {
        read = animation.read(root, &error);
    } else {
        // With read still false, this message goes out through the same report as a reader's own
        // error.
        error = "the root must be <animation> or <movie>";
    }
    if (!read) {
        std::fprintf(stderr, "zvanim: %s: %s\n", source.c_str(), error.c_str());
        return false;
    }
    // Every width gets a new writer, because the width is fixed at construction and writeAnimation
    // appends to whatever the buffer holds.
    for (int width : {AnimationFormat::OFFSET_WIDTH_64, AnimationFormat::OFFSET_WIDTH_32}) {
        RecordWriter writer(width);
        if (isMovie) {
            writer.writeMovie(movie);
        } else {
            // The returned start is not needed: in an empty buffer the record begins at 0, so it
            // is the whole file.
            writer.writeAnimation(animation);
        }
        const std::string out =
            outBase + (width == AnimationFormat::OFFSET_WIDTH_64 ? AnimationFormat::SUFFIX_64
                                                                 : AnimationFormat::SUFFIX_32);
        if (!writeBytes(out, writer.bytes())) {
            std::fprintf(stderr, "zvanim: cannot write %s\n", out.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The count of 4 includes the program name, so exactly a source and an output base must follow
    // the command.
    if (argc == 4 && std::strcmp(argv[1], "compile") == 0) {
        return compile(argv[2], argv[3]) ? 0 : 1;
    }
    return usage();
}
