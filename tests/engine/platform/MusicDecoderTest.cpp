// The decoder's one-stream check on files made from the tests' own short.ogg: libvorbisfile
// looks for further links by seeking, and a second stream it finds that way without Vorbis
// headers loses memory inside the library (the test build's leak check reports it).
#include "engine/platform/MusicDecoder.h"

#include <ogg/ogg.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<Uint8>;

const std::string kTestData = ZV_TEST_DATA_DIR;
const Tesk::MusicDecoder::Format kMixer = {44100, AUDIO_S16SYS, 2};

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Page {
    Bytes header;
    Bytes body;
};

std::vector<Page> pagesOf(const Bytes& file) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    std::vector<Page> pages;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        pages.push_back({Bytes(page.header, page.header + page.header_len),
                         Bytes(page.body, page.body + page.body_len)});
    }
    ogg_sync_clear(&sync);
    return pages;
}

// The page's bytes with its checksum set.
Bytes bytesOf(Page page) {
    ogg_page og = {page.header.data(), static_cast<long>(page.header.size()), page.body.data(),
                   static_cast<long>(page.body.size())};
    ogg_page_checksum_set(&og);
    Bytes bytes = page.header;
    bytes.insert(bytes.end(), page.body.begin(), page.body.end());
    return bytes;
}

Bytes join(const std::vector<Page>& pages) {
    Bytes file;
    for (const Page& page : pages) {
        const Bytes bytes = bytesOf(page);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    return file;
}

void setSerial(Page& page, Uint32 serial) {
    for (int i = 0; i < 4; ++i) {
        page.header[14 + i] = static_cast<Uint8>(serial >> (8 * i));
    }
}

// short.ogg followed by a page of its own stream whose body ends in the first page of another
// stream, and by bytes that are no page: from the end, a reader lands inside that body and
// finds the other stream's page, which a reader from the start steps over.
Bytes secondStreamHiddenInAPageBody(const Bytes& shortOgg) {
    const std::vector<Page> pages = pagesOf(shortOgg);
    Page hidden = pages.front();
    setSerial(hidden, 0x5EC0AD);
    const Bytes hiddenBytes = bytesOf(hidden);

    Page outer;
    outer.header = pages.back().header; // its serial and granule position
    outer.header[5] = 0;                // no flags
    outer.header[18] += 1;              // the next sequence number
    outer.header.resize(27);
    outer.header[26] = 255;
    outer.header.insert(outer.header.end(), 254, 255);
    outer.header.push_back(254); // one packet of 255 * 255 - 1 bytes
    outer.body.assign(255 * 255 - 1 - hiddenBytes.size(), 0);
    outer.body.insert(outer.body.end(), hiddenBytes.begin(), hiddenBytes.end());

    Bytes file = shortOgg;
    const Bytes outerBytes = bytesOf(outer);
    file.insert(file.end(), outerBytes.begin(), outerBytes.end());
    file.insert(file.end(), 1024, 0);
    return file;
}

bool decodes(const Bytes& file, std::string& error) {
    Bytes pcm;
    const bool decoded = Tesk::MusicDecoder::decode(file.data(), file.size(), kMixer, pcm, error);
    EXPECT_EQ(decoded, !pcm.empty());
    return decoded;
}

} // namespace

// A second stream whose first page hid inside another page's body passed the check, which
// read the pages from the start only; libvorbisfile found it by seeking and lost memory.
// Every page must be the one stream's, and no capture pattern elsewhere may start a page.
TEST(MusicDecoder, RegressionOnlyFilesOfOneStreamAndNoHiddenPageDecode) {
    const Bytes shortOgg = readFile(kTestData + "/sounds/short.ogg");
    const std::vector<Page> pages = pagesOf(shortOgg);
    ASSERT_EQ(pages.size(), 3u);

    // A capture pattern in the vendor text of the comment header starts no page.
    std::vector<Page> captureInText = pages;
    Bytes& comment = captureInText[1].body;
    ASSERT_EQ(std::string(comment.begin() + 11, comment.begin() + 15), "Xiph");
    std::memcpy(comment.data() + 11, "OggS", 4);

    std::vector<Page> otherSerial = pages;
    setSerial(otherSerial.back(), 0x5EC0AD);
    std::vector<Page> strayCaptures = pages;
    strayCaptures.back().body.resize(strayCaptures.back().body.size() - 17 * 4);
    for (int i = 0; i < 17; ++i) {
        strayCaptures.back().body.insert(strayCaptures.back().body.end(), {'O', 'g', 'g', 'S'});
    }
    const struct {
        const char* what;
        Bytes file;
        bool decodes;
    } cases[] = {
        {"the file as made", shortOgg, true},
        {"a capture pattern inside a packet", join(captureInText), true},
        {"a second stream hidden in a page body", secondStreamHiddenInAPageBody(shortOgg), false},
        {"a page of another stream", join(otherSerial), false},
        {"capture patterns in numbers no file of ours has", join(strayCaptures), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(decodes(c.file, error), c.decodes) << error;
        if (!c.decodes) {
            EXPECT_EQ(error, "more than one stream in the file");
        }
    }
}

// The fuzz harnesses replay this file (music loops and sound effects): it is the generator's.
TEST(MusicDecoder, FuzzRegressionIsTheHiddenStreamFile) {
    const Bytes made = secondStreamHiddenInAPageBody(readFile(kTestData + "/sounds/short.ogg"));
    for (const char* harness : {"music", "sound"}) {
        EXPECT_EQ(readFile(kTestData + "/../fuzz/regressions/" + harness +
                           "/second_stream_hidden_in_a_page_body_leaks_in_libvorbisfile"),
                  made)
            << harness;
    }
}
