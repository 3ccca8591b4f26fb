#include "engine/core/SecretMask.h"

#include <cstring>
#include <strings.h>
#include <tinyxml.h>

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
                mMasked[at++] = '*';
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
        for (size_t i = from; i < to && i < mEnd; ++i) {
            mMasked[i] = '*';
        }
    }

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
        if (mText.compare(at, 2, "<?") == 0) {
            return skipTo(at + 2, "?>");
        }
        if (mText.compare(at, 2, "<!") == 0) {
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
};

} // namespace

std::string maskSecretsInQuery(const std::string& query) {
    std::string masked = query;
    size_t pos = 0;
    while (pos < masked.size()) {
        const size_t amp = masked.find('&', pos);
        const size_t end = amp == std::string::npos ? masked.size() : amp;
        for (const char* name : kSecretNames) {
            const size_t length = std::strlen(name);
            if (end - pos > length && strncasecmp(masked.data() + pos, name, length) == 0 &&
                masked[pos + length] == '=') {
                for (size_t i = pos + length + 1; i < end; ++i) {
                    masked[i] = '*';
                }
                break;
            }
        }
        pos = end + 1;
    }
    return masked;
}

std::string maskSecretsInReply(const std::string& reply) {
    std::string masked = reply;
    ReplyMasker(reply, masked).run();
    return masked;
}

} // namespace Tesk
