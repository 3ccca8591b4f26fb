#include "engine/core/SecretMask.h"

#include "engine/core/HexDigit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <strings.h>
#include <tinyxml.h>
#include <utility>
#include <vector>

namespace Tesk {

namespace {

const char* const kSecretNames[] = {"playerkey", "hwkey"};

// The reader's own whitespace rule: a narrower set would let a form feed or a vertical tab
// end a tag name or an attribute name for the reader but not for the masker.
struct XmlReaderRules : TiXmlBase {
    using TiXmlBase::IsWhiteSpace;
};

bool isSpace(char c) {
    return XmlReaderRules::IsWhiteSpace(c);
}

// strchr would find a zero byte of the text in the set's terminator.
bool isOneOf(char c, const char* set) {
    return c != '\0' && std::strchr(set, c) != nullptr;
}

// One left-to-right pass over a reply, reading the original and masking a copy. `mDepth`
// counts the elements open inside a secret element (0: outside any); everything inside one is
// masked but the markup of nested tags. In plain text the scan goes on right after a secret's
// '=', through its value, so that a secret name inside that value is found as well.
class ReplyMasker {
public:
    ReplyMasker(const std::string& text, std::string& masked)
        : mText(text), mMasked(masked), mEnd(text.size()) {}

    void run() {
        size_t at = 0;
        while (at < mEnd) {
            if (mText[at] == '<') {
                at = markup(at);
            } else if (mDepth > 0) {
                mask(at, at + 1);
                ++at;
            } else if (const size_t length = secretNameAt(at)) {
                const size_t equals = skipSpace(at + length);
                if (equals < mEnd && mText[equals] == '=') {
                    value(equals + 1, true, false);
                    at = equals + 1;
                } else {
                    at += length;
                }
            } else {
                ++at;
            }
        }
    }

private:
    // The length of a secret name starting at `at`, 0 when none does.
    size_t secretNameAt(size_t at) const {
        for (const char* name : kSecretNames) {
            const size_t length = std::strlen(name);
            if (mEnd - at >= length && strncasecmp(mText.data() + at, name, length) == 0) {
                return length;
            }
        }
        return 0;
    }

    bool isSecretName(size_t from, size_t to) const {
        const size_t length = secretNameAt(from);
        return length != 0 && from + length == to;
    }

    size_t skipSpace(size_t at) const {
        while (at < mEnd && isSpace(mText[at])) {
            ++at;
        }
        return at;
    }

    void mask(size_t from, size_t to) {
        to = std::min(to, mEnd);
        for (size_t i = from; i < to; ++i) {
            mMasked[i] = '*';
        }
        if (from < to) {
            // A secret element's text is masked byte by byte: one range for the run.
            if (!mSpans.empty() && mSpans.back().second == from) {
                mSpans.back().second = to;
            } else {
                mSpans.emplace_back(from, to);
            }
        }
    }

public:
    // The texts that were masked as secrets, each trimmed of white space (a secret element's
    // text spans may be cut by nested markup; each piece counts on its own).
    std::vector<std::string> maskedTexts() const {
        std::vector<std::string> texts;
        for (const auto& span : mSpans) {
            size_t from = span.first;
            size_t to = span.second;
            while (from < to && isSpace(mText[from])) {
                ++from;
            }
            while (to > from && isSpace(mText[to - 1])) {
                --to;
            }
            if (from < to) {
                texts.push_back(mText.substr(from, to - from));
            }
        }
        return texts;
    }

private:
    // Position of `token` at or after `from`, or the end.
    size_t find(const char* token, size_t from) const {
        const size_t found = mText.find(token, from);
        return found == std::string::npos ? mEnd : found;
    }

    // Skips a construct that runs from `from` to `closer` (comment, CDATA, declaration),
    // masking its inside within a secret element; returns the position after it.
    size_t skipTo(size_t inside, const char* closer) {
        const size_t close = find(closer, inside);
        if (mDepth > 0) {
            mask(inside, close);
        }
        return close >= mEnd ? mEnd : close + std::strlen(closer);
    }

    // The value after an '=' at `at`, quoted or bare; masked when `secret`. In plain text a
    // quoted value also ends at the next tag, which is lexed as a tag. Returns the position
    // after the value.
    size_t value(size_t at, bool secret, bool inTag) {
        at = skipSpace(at);
        if (at < mEnd && (mText[at] == '"' || mText[at] == '\'')) {
            const char quote = mText[at];
            size_t close = mText.find(quote, at + 1);
            if (close == std::string::npos) {
                close = mEnd;
            }
            if (!inTag) {
                const size_t tag = mText.find('<', at + 1);
                if (tag != std::string::npos && tag < close) {
                    if (secret) {
                        mask(at + 1, tag);
                    }
                    return tag;
                }
            }
            if (secret) {
                mask(at + 1, close);
            }
            return close < mEnd ? close + 1 : mEnd;
        }
        const char* const stops = inTag ? "/>" : "&<>\"',;";
        size_t end = at;
        while (end < mEnd && !isSpace(mText[end]) && !isOneOf(mText[end], stops)) {
            ++end;
        }
        if (secret) {
            mask(at, end);
        }
        return end;
    }

    // A tag or other markup starting with the '<' at `at`; returns the position after it.
    size_t markup(size_t at) {
        if (mText.compare(at, 4, "<!--") == 0) {
            return skipTo(at + 4, "-->");
        }
        if (mText.compare(at, 9, "<![CDATA[") == 0) {
            return skipTo(at + 9, "]]>");
        }
        // The parser ends a declaration or an unknown "<?...": at its first '>', not at "?>": read
        // to "?>", a reply opening with "<?xml version=\"1.0\">" hid the elements behind it.
        if (mText.compare(at, 2, "<?") == 0 || mText.compare(at, 2, "<!") == 0) {
            return skipTo(at + 2, ">");
        }
        const bool closing = mText.compare(at, 2, "</") == 0;
        size_t pos = at + (closing ? 2 : 1);
        const size_t nameStart = pos;
        while (pos < mEnd && !isSpace(mText[pos]) && !isOneOf(mText[pos], "/>=\"'")) {
            ++pos;
        }
        const bool secretElement = isSecretName(nameStart, pos);
        bool empty = false;
        bool ended = false;
        while (!ended) {
            pos = skipSpace(pos);
            if (pos >= mEnd) {
                break;
            }
            const char c = mText[pos];
            if (c == '>') {
                ++pos;
                ended = true;
            } else if (c == '/') {
                empty = pos + 1 < mEnd && mText[pos + 1] == '>';
                ++pos;
            } else if (c == '"' || c == '\'' || c == '=') {
                // Stray quote or '=': read as a value so that its quotes stay paired.
                pos = value(c == '=' ? pos + 1 : pos, mDepth > 0, true);
            } else {
                const size_t attribute = pos;
                while (pos < mEnd && !isSpace(mText[pos]) && !isOneOf(mText[pos], "/>=\"'")) {
                    ++pos;
                }
                const bool secret = mDepth > 0 || isSecretName(attribute, pos);
                const size_t equals = skipSpace(pos);
                if (equals < mEnd && mText[equals] == '=') {
                    pos = value(equals + 1, secret, true);
                }
            }
        }
        if (closing) {
            if (mDepth > 0) {
                --mDepth;
            }
        } else if (!empty) {
            if (mDepth > 0) {
                ++mDepth;
            } else if (secretElement) {
                mDepth = 1;
            }
        }
        return pos;
    }

    const std::string& mText;
    std::string& mMasked;
    const size_t mEnd;
    int mDepth = 0;
    // Every masked range [first, second), in the order masked.
    std::vector<std::pair<size_t, size_t>> mSpans;
};

// Masks every occurrence of `secret` in `masked` (compared without regard to case: a server
// may echo a hexadecimal key in either case), searching the original `text`.
void maskEveryOccurrence(const std::string& text, std::string& masked, const std::string& secret,
                         size_t searchBytes) {
    // strncasecmp ends at a zero byte: a secret holding one is searched up to it only, so it
    // is not searched at all rather than matched in part.
    if (secret.empty() || secret.size() > text.size() ||
        std::memchr(secret.data(), '\0', secret.size()) != nullptr) {
        return;
    }
    for (size_t at = 0; at < searchBytes && at + secret.size() <= text.size(); ++at) {
        if (strncasecmp(text.data() + at, secret.data(), secret.size()) == 0) {
            std::fill(masked.begin() + static_cast<std::ptrdiff_t>(at),
                      masked.begin() + static_cast<std::ptrdiff_t>(at + secret.size()), '*');
        }
    }
}

// A form value with its %xx escapes and '+' decoded; a broken escape stays as it is.
std::string formDecoded(const std::string& value) {
    std::string decoded;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size() && hexDigitValue(value[i + 1]) >= 0 &&
            hexDigitValue(value[i + 2]) >= 0) {
            decoded +=
                static_cast<char>(hexDigitValue(value[i + 1]) * 16 + hexDigitValue(value[i + 2]));
            i += 2;
        } else {
            decoded += value[i] == '+' ? ' ' : value[i];
        }
    }
    return decoded;
}

// Calls visit(begin, end) with the bounds of the value of every field of a query string
// ("name=value&...") whose name is a secret's, the name matched without regard to case.
template <typename Visit> void forEachSecretValue(const std::string& query, Visit visit) {
    size_t pos = 0;
    while (pos < query.size()) {
        const size_t amp = query.find('&', pos);
        const size_t end = amp == std::string::npos ? query.size() : amp;
        for (const char* name : kSecretNames) {
            const size_t length = std::strlen(name);
            if (end - pos > length && strncasecmp(query.data() + pos, name, length) == 0 &&
                query[pos + length] == '=') {
                visit(pos + length + 1, end);
                break;
            }
        }
        pos = end + 1;
    }
}

} // namespace

std::string maskSecretsInQuery(const std::string& query) {
    std::string masked = query;
    forEachSecretValue(query, [&masked](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            masked[i] = '*';
        }
    });
    return masked;
}

std::vector<std::string> secretsInQuery(const std::string& query) {
    std::vector<std::string> secrets;
    forEachSecretValue(query, [&](size_t begin, size_t end) {
        const std::string value = formDecoded(query.substr(begin, end - begin));
        if (!value.empty()) {
            secrets.push_back(value);
        }
    });
    return secrets;
}

std::string maskSecretsInReply(const std::string& reply, const std::vector<std::string>& secrets,
                               size_t searchBytes) {
    std::string masked = reply;
    ReplyMasker masker(reply, masked);
    masker.run();
    std::set<std::string> searched(secrets.begin(), secrets.end());
    // A hostile reply may hold any number of secret values of any length: the search for their
    // echoes is bounded, the request's own secrets are always searched.
    constexpr size_t MAX_ECHOED = 32;
    constexpr size_t MAX_ECHOED_BYTES = 256;
    size_t added = 0;
    for (const std::string& found : masker.maskedTexts()) {
        if (found.size() >= MIN_ECHOED_SECRET_BYTES && found.size() <= MAX_ECHOED_BYTES &&
            added < MAX_ECHOED && searched.insert(found).second) {
            ++added;
        }
    }
    for (const std::string& secret : searched) {
        maskEveryOccurrence(reply, masked, secret, searchBytes);
    }
    return masked;
}

} // namespace Tesk
