/*
 * Turns the XML body of a service reply into a checked value object. parse passes through gates in
 * a fixed order: known operation, body size, parser limits, root name, then the result; only an
 * "ok" reply gets as far as the payload of its operation. Text from the server is cut, filtered or
 * refused before it is stored, so callers receive bounded strings. Failures are not thrown: the
 * caller sees them in the reply's flags, and a reply that fails before the root check is not
 * marked as one.
 */
#include "game/meta/OnlineStatsReply.h"

#include "game/meta/OnlineStatsProtocol.h"

#include "engine/core/XmlText.h"
#include "engine/lib/LogLine.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <tinyxml.h>

namespace {

// Element names match in either case, unlike the root's name, which parse compares exactly.
bool named(const TiXmlElement* element, const char* name) {
    return strcasecmp(element->Value(), name) == 0;
}

std::string attribute(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    // Attribute gives null for a missing attribute, and a std::string must not be built from null;
    // missing and empty therefore look the same to callers.
    return value == nullptr ? std::string() : std::string(value);
}

// A player key travels back in form bodies and is stored in the saved data: printable ASCII
// of a bounded length, nothing else.
bool isUsableKey(const char* text) {
    const size_t length = std::strlen(text);
    if (length == 0 || length > OnlineStatsReply::MAX_KEY_BYTES) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The range runs from '!' to '~', so spaces, control characters and the bytes of
        // multi-byte UTF-8 characters make the key unusable.
        if (c < 0x21 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// The message goes into one log line.
std::string loggableMessage(const char* text) {
    std::string message = OnlineStatsReply::cutText(text, OnlineStatsReply::MAX_MESSAGE_BYTES);
    for (char& c : message) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and turn
        // into '?', spoiling UTF-8 text. One byte replaces one byte, so the length limit still
        // holds after the cut.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return message;
}

} // namespace

std::string OnlineStatsReply::sanitizeCountryCode(const std::string& text) {
    // Two ASCII letters kept as received: the code becomes part of an image id, so nothing else
    // may pass; the flag lookup decides the case it needs.
    if (text.size() != 2) {
        return std::string();
    }
    for (const char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return std::string();
        }
    }
    return text;
}

std::string OnlineStatsReply::cutText(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    // text[end] is the first byte to be dropped. For "aé" (61 C3 A9) with a limit of 2 it is A9, a
    // continuation byte, so end moves to 1, where C3 starts the character, and the result is "a".
    // The result may thus be shorter than the limit, but not longer.
    size_t end = maxBytes;
    // Back over continuation bytes to the start of the sequence that would be split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

bool OnlineStatsReply::readHeight(const char* text, float& value) {
    // strtod sets errno on a range error but does not clear it, so an old ERANGE would make a good
    // number fail.
    errno = 0;
    const double number = std::strtod(text, nullptr);
    // The limit is checked on the double, before the narrowing: "1e39" is a finite double but too
    // large for a float. On failure the caller's value stays untouched. Text after the number is
    // ignored, so "12.5m" reads as 12.5.
    if (errno == ERANGE || !std::isfinite(number) || std::fabs(number) > FLT_MAX) {
        return false;
    }
    value = static_cast<float>(number);
    return true;
}

OnlineStatsReply OnlineStatsReply::parse(const std::string& operation, const std::string* body) {
    using namespace OnlineStatsProtocol;
    OnlineStatsReply reply;
    const bool known = operation == OP_GET_PLAYER_KEY || operation == OP_GET_TOLV_STATS ||
                       operation == OP_SET_TOLV_STAT;
    if (!known || body == nullptr || body->empty()) {
        return reply;
    }
    if (body->size() > MAX_BODY_BYTES) {
        TeskLib::logLine("WARNING: %s reply of %zu bytes refused\n", operation.c_str(),
                         body->size());
        return reply;
    }
    // Parsed on the main thread between frames: a reply whose shape would make the parser's
    // work run away (thousands of attributes, nodes or bytes) is refused before it starts.
    TiXmlDocument document;
    Tesk::XmlRefusal refusal = Tesk::XmlRefusal::None;
    if (!Tesk::parseXmlText(document, body->data(), body->size(), TIXML_DEFAULT_ENCODING,
                            Tesk::XML_REPLY_LIMITS, &refusal)) {
        // Malformed XML leaves the refusal at None and returns without a line here; the client
        // reports it as no usable reply.
        if (refusal != Tesk::XmlRefusal::None) {
            TeskLib::logLine("WARNING: %s reply refused before parsing: %s\n", operation.c_str(),
                             Tesk::xmlRefusalText(refusal));
        }
        return reply;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), ROOT) != 0) {
        return reply;
    }
    // From here on the body counts as a reply even if the result is an error; the message is read
    // before the "ok" test because error replies need it for the log.
    reply.mReply = true;
    const char* result = root->Attribute("result");
    reply.mOk = result != nullptr && strcasecmp(result, "ok") == 0;
    if (const char* message = root->Attribute("message")) {
        reply.mMessage = loggableMessage(message);
    }
    if (!reply.mOk) {
        return reply;
    }

    if (operation == OP_GET_PLAYER_KEY) {
        for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const char* text = child->GetText();
            if (named(child, "playerkey")) {
                // An unusable key does not spoil the reply: it stays "ok" with no key set, and the
                // country code is still read. If the element is repeated, the last usable key
                // wins.
                if (text != nullptr && isUsableKey(text)) {
                    reply.mHasPlayerKey = true;
                    reply.mPlayerKey = text;
                } else {
                    TeskLib::logLine("WARNING: GetPlayerKey reply: unusable player key ignored\n");
                }
            } else if (named(child, "countrycode") && text != nullptr) {
                const std::string code = sanitizeCountryCode(text);
                if (!code.empty()) {
                    reply.mCountryCode = code;
                }
            }
        }
    } else if (operation == OP_GET_TOLV_STATS) {
        // Records sit one level down, inside the root's first child element, whose own name is not
        // checked. Without such an element the loop does not start and the list stays empty.
        const TiXmlElement* list = root->FirstChildElement();
        for (const TiXmlElement* child = list == nullptr ? nullptr : list->FirstChildElement();
             child != nullptr; child = child->NextSiblingElement()) {
            const char* playerId = child->Attribute("player_id");
            if (!named(child, "HighTowerStat") || playerId == nullptr) {
                continue;
            }
            // The id names a scene object: a cut id could collide with another player's.
            if (std::strlen(playerId) > MAX_TEXT_BYTES) {
                continue;
            }
            // Tested only once another acceptable record turns up, so a reply with exactly
            // MAX_RECORDS of them logs nothing.
            if (reply.mRecords.size() == MAX_RECORDS) {
                TeskLib::logLine("WARNING: GetTolvStats reply: records beyond %zu ignored\n",
                                 MAX_RECORDS);
                break;
            }
            TowerStatRecord record;
            record.playerId = playerId;
            record.playerName = cutText(attribute(child, "player_name"), MAX_TEXT_BYTES);
            if (const char* height = child->Attribute("height")) {
                record.height = cutText(height, MAX_TEXT_BYTES);
                // The number is read from the full text, not from the cut copy. If it cannot be
                // read, the record keeps its text and hasHeight tells users not to rely on
                // heightValue.
                record.hasHeight = readHeight(height, record.heightValue);
            }
            record.ballCount = cutText(attribute(child, "ballCount"), MAX_TEXT_BYTES);
            record.ballCountAttached =
                cutText(attribute(child, "ballCountAttached"), MAX_TEXT_BYTES);
            // A code that is not two letters becomes empty, and the record is kept without it.
            record.countryCode = sanitizeCountryCode(attribute(child, "countryCode"));
            record.heightMax = cutText(attribute(child, "heightMax"), MAX_TEXT_BYTES);
            record.timeModified = cutText(attribute(child, "timeModified"), MAX_TEXT_BYTES);
            record.dateModified = cutText(attribute(child, "dateModified"), MAX_TEXT_BYTES);
            reply.mRecords.push_back(std::move(record));
        }
    } else {
        for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const char* text = child->GetText();
            // An empty rank element counts as none, so mHasRank promises a non-empty source text.
            if (named(child, "rank") && text != nullptr && text[0] != '\0') {
                reply.mHasRank = true;
                reply.mRank = cutText(text, MAX_TEXT_BYTES);
            }
        }
    }
    return reply;
}
