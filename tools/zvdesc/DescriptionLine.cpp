/*
 * Checks and converts the text of one command when an accessor asks for it, not when the line is
 * parsed. Description::parse fills in the words and pairs, then a generator calls the accessors,
 * and finish comes last. Accessors fetch named values through raw, which records the name in
 * mUsed; finish compares that set with mValues. Errors leave through fail, so they carry the same
 * file, line and command prefix.
 */
#include "DescriptionLine.h"

#include "DescriptionError.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// %g drops trailing zeros, so a limit of 512 reads "512" in messages instead of "512.000000".
std::string shown(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%g", value);
    return buffer;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

DescriptionLine::DescriptionLine(std::string file, int line, std::string command)
    : mFile(std::move(file)), mLine(line), mCommand(std::move(command)) {
}

void DescriptionLine::addWord(const std::string& word) {
    mWords.push_back(word);
}

// emplace leaves an existing entry alone and reports false, which is how a repeated name is
// noticed.
void DescriptionLine::addValue(const std::string& name, const std::string& value) {
    if (!mValues.emplace(name, value).second)
        fail("\"" + name + "\" given twice");
}

void DescriptionLine::fail(const std::string& message) const {
    throw DescriptionError(mFile + ":" + std::to_string(mLine) + ": " + mCommand + ": " + message);
}

// Succeeds only when strtod consumes the whole text, so "12px" fails. On failure `out` keeps its
// old value.
bool DescriptionLine::parseNumber(const std::string& text, double& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool DescriptionLine::parseColor(const std::string& text, Color& out) {
    static const struct {
        const char* name;
        const char* hex;
    } names[] = {{"white", "#ffffff"}, {"black", "#000000"}, {"none", "#00000000"}};
    // A name is replaced by its hex form and parsed once more; "none" becomes black with alpha 0.
    for (const auto& entry : names) {
        if (text == entry.name)
            return parseColor(entry.hex, out);
    }
    // Both lengths leave an even number of digits after '#', so text[i + 1] below stays inside the
    // text.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return false;
    double channels[4] = {0, 0, 0, 1};
    for (size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // For "80" this is (8 * 16 + 0) / 255, about 0.502. With six digits alpha keeps its
        // initial 1.
        channels[c] = (high * 16 + low) / 255.0;
    }
    out = Color{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// Only this marks a name as used; has() does not, so a setting that is merely tested for is still
// rejected by finish.
const std::string& DescriptionLine::raw(const std::string& name) const {
    auto it = mValues.find(name);
    if (it == mValues.end())
        fail("missing \"" + name + "=\"");
    mUsed.insert(name);
    return it->second;
}

double DescriptionLine::number(const std::string& name, double lowest, double highest) const {
    const std::string& text = raw(name);
    double value = 0;
    if (!parseNumber(text, value))
        fail("\"" + name + "=" + text + "\" is not a number");
    if (value < lowest || value > highest)
        fail("\"" + name + "=" + text + "\" is outside " + shown(lowest) + " to " + shown(highest));
    return value;
}

double DescriptionLine::number(const std::string& name, double lowest, double highest,
                               double fallback) const {
    return has(name) ? number(name, lowest, highest) : fallback;
}

// The fallback is not checked against the range, so a caller can pass one outside it to detect
// absence, as zvfont does with 0 for a size of 4 to 512.
int DescriptionLine::integer(const std::string& name, int lowest, int highest, int fallback) const {
    if (!has(name))
        return fallback;
    // The check against int limits comes first, so the cast below cannot overflow. "3.0" passes as
    // 3; "2.5" fails.
    const double value = number(name, lowest, highest);
    if (value != std::floor(value))
        fail("\"" + name + "\" must be a whole number");
    return static_cast<int>(value);
}

Color DescriptionLine::color(const std::string& name) const {
    const std::string& text = raw(name);
    Color value;
    if (!parseColor(text, value))
        fail("\"" + name + "=" + text + "\" is not a colour (#rrggbb, #rrggbbaa, white, black)");
    return value;
}

Color DescriptionLine::color(const std::string& name, const Color& fallback) const {
    return has(name) ? color(name) : fallback;
}

std::string DescriptionLine::text(const std::string& name) const {
    return raw(name);
}

std::string DescriptionLine::text(const std::string& name, const std::string& fallback) const {
    return has(name) ? raw(name) : fallback;
}

std::string DescriptionLine::choice(const std::string& name,
                                    const std::vector<std::string>& choices,
                                    const std::string& fallback) const {
    if (!has(name))
        return fallback;
    const std::string& value = raw(name);
    std::string list;
    for (const std::string& c : choices) {
        if (c == value)
            return value;
        list += (list.empty() ? "" : ", ") + c;
    }
    fail("\"" + name + "=" + value + "\" is not one of " + list);
}

std::vector<double> DescriptionLine::numbers(const std::string& name, double lowest,
                                             double highest) const {
    const std::string& text = raw(name);
    std::vector<double> out;
    size_t start = 0;
    // `<=` gives a trailing comma one more pass: for "1,2," `start` reaches 4, the item is empty
    // and parseNumber rejects it.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        double value = 0;
        const std::string item = text.substr(start, end - start);
        if (!parseNumber(item, value))
            fail("\"" + name + "\": \"" + item + "\" is not a number");
        if (value < lowest || value > highest)
            fail("\"" + name + "\": " + item + " is outside " + shown(lowest) + " to " +
                 shown(highest));
        out.push_back(value);
        start = end + 1;
    }
    return out;
}

// `what` only names the word in messages. Words are not recorded in mUsed; finish limits them by
// count.
double DescriptionLine::wordNumber(size_t index, const std::string& what, double lowest,
                                   double highest) const {
    if (index >= mWords.size())
        fail("missing " + what);
    double value = 0;
    if (!parseNumber(mWords[index], value))
        fail(what + " \"" + mWords[index] + "\" is not a number");
    if (value < lowest || value > highest)
        fail(what + " " + mWords[index] + " is outside " + shown(lowest) + " to " + shown(highest));
    return value;
}

// Call after the last accessor, since a setting not yet read counts as unknown. With maxWords 1
// and two words, mWords[1] is the one reported.
void DescriptionLine::finish(size_t maxWords) const {
    for (const auto& entry : mValues) {
        if (mUsed.count(entry.first) == 0)
            fail("unknown setting \"" + entry.first + "\"");
    }
    if (mWords.size() > maxWords)
        fail("unexpected \"" + mWords[maxWords] + "\"");
}
