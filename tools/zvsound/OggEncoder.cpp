/*
 * Encodes interleaved float samples as an Ogg Vorbis stream held in memory. The samples go in
 * chunks to the analysis, which gives blocks; blocks become packets, packets become Ogg pages, and
 * appendPage() copies the pages to the output. The three header packets must go first. A final
 * write of zero samples ends the stream.
 */
#include "OggEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace OggEncoder {

namespace {

// The page only points into the stream's own buffers, which later calls reuse, so its bytes are
// copied at once.
void appendPage(const ogg_page& page, std::vector<uint8_t>& out) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

bool encode(const std::vector<float>& samples, int channels, int rate, double quality,
            std::vector<uint8_t>& out) {
    out.clear();
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, static_cast<float>(quality)) != 0) {
        // Nothing but the info struct exists yet, so it is all there is to release.
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "zvsound");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5a56534e); // fixed serial: reproducible files
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing forces the headers out even though their page is not full; Vorbis in Ogg wants the
    // audio to begin on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(page, out);

    // The division drops an incomplete last frame.
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    const size_t chunk = 1024;
    bool end = false;
    for (size_t at = 0; !end;) {
        // 2500 frames go in as 1024, 1024 and 452; the next round finds 0 left and signals the
        // end.
        const size_t n = std::min(chunk, frames - at);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                // Vorbis wants one array per channel: in stereo, frame 1024 of channel 1 comes
                // from samples[2049].
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(at + i) * channels + c];
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            at += n;
        }
        // The encoder looks ahead, so a chunk may yield no block at all, or several.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                // Gives a page only once enough data has gathered, or when the last packet is in.
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage(page, out);
                    if (ogg_page_eos(&page))
                        end = true;
                }
            }
        }
        // If no page marked as the last came out after the end signal, push out what remains and
        // stop, since the loop would otherwise run on.
        if (n == 0 && !end) {
            while (ogg_stream_flush(&stream, &page) != 0)
                appendPage(page, out);
            end = true;
        }
    }
    // Released in the reverse order of setup, as the block and the analysis state refer to what
    // was set up before them.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return !out.empty();
}

} // namespace OggEncoder
