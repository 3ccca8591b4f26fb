// HTTP replies and the log masking: the body of a raw chunked reply, then the masking of the
// reply and of a form body as the network interface logs them.
#include "FuzzSupport.h"

#include "engine/core/HttpResponse.h"
#include "engine/core/SecretMask.h"

#include <strings.h>

namespace {

// Masking replaces characters one for one, and leaves no byte of a text that follows an
// attribute `playerkey="` up to its closing quote, when the text holds no markup at all.
void checkMasked(const std::string& text, const std::string& masked) {
    FUZZ_CHECK(masked.size() == text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        FUZZ_CHECK(masked[i] == text[i] || masked[i] == '*');
    }
    if (text.find_first_of("<>&'") == std::string::npos) {
        const std::string key = "playerkey=\"";
        const size_t at = text.find(key);
        if (at != std::string::npos) {
            for (size_t i = at + key.size(); i < text.size() && text[i] != '"'; ++i) {
                FUZZ_CHECK(masked[i] == '*');
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    Tesk::HttpResponse response(raw);
    FUZZ_CHECK(response.getBody().size() <= raw.size());
    checkMasked(raw, Tesk::maskSecretsInReply(raw));
    checkMasked(response.getBody(), Tesk::maskSecretsInReply(response.getBody()));
    const std::string query = Tesk::maskSecretsInQuery(raw);
    FUZZ_CHECK(query.size() == raw.size());
    return 0;
}
