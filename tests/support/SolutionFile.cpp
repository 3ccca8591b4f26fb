/*
 * Turns mouse play into a line-based text and back, and feeds it to an InputDriver tick by tick.
 * Events enter the list either through add(), which asserts their limits, or through parse(),
 * which checks the same limits and reports a reason instead. Both keep ticks from decreasing, and
 * replayTick() depends on that order for its binary search. SolutionRecorder fills a solution from
 * live mice by way of move(), press() and release(), stamping each event with the tick last set.
 */
#include "SolutionFile.h"

#include "InputDriver.h"
#include "engine/core/Environment.h"
#include "engine/core/Mouse.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string_view>

namespace {

// These words are the file's vocabulary: parse() compares against the same three, so a change here
// needs the same change there.
const char* kindName(SolutionEvent::Kind kind) {
    switch (kind) {
    case SolutionEvent::MOVE:
        return "move";
    case SolutionEvent::PRESS:
        return "press";
    case SolutionEvent::RELEASE:
        return "release";
    }
    return "?";
}

// The whole token must be the number.
bool readInt(std::string_view token, int* out) {
    const char* end = token.data() + token.size();
    auto result = std::from_chars(token.data(), end, *out);
    return result.ec == std::errc() && result.ptr == end;
}

// from_chars also accepts "inf" and "nan", which is why the result must be finite as well. Both
// "1000" and "1e3" are valid.
bool readFloat(std::string_view token, float* out) {
    const char* end = token.data() + token.size();
    auto result = std::from_chars(token.data(), end, *out, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(*out);
}

// Without a precision, to_chars writes the shortest text that reads back as the same float, so a
// saved coordinate survives format() and parse() unchanged.
std::string writeFloat(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// At most `max` tokens; the count found, which may exceed max by one (more were there).
size_t splitBlanks(std::string_view line, std::string_view* tokens, size_t max) {
    size_t count = 0;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') {
            ++j;
        }
        // Blanks at the end of the line leave an empty token here, which is not counted.
        if (j > i) {
            if (count == max) {
                return max + 1;
            }
            tokens[count++] = line.substr(i, j - i);
        }
        i = j;
    }
    return count;
}

bool fail(std::string* error, int line, const std::string& reason) {
    if (error != nullptr) {
        *error = line > 0 ? "line " + std::to_string(line) + ": " + reason : reason;
    }
    return false;
}

} // namespace

// All fields count, even those the kind does not use. Events made by move(), press(), release() or
// parse() leave the unused ones at their defaults, so equal events compare equal.
bool SolutionEvent::operator==(const SolutionEvent& other) const {
    return tick == other.tick && mouse == other.mouse && kind == other.kind && x == other.x &&
           y == other.y && button == other.button;
}

// --- building ---

bool SolutionFile::isValidLevelName(const std::string& name) {
    if (name.empty() || name.size() > size_t(MAX_LEVEL_NAME_BYTES) || name[0] == '.') {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return name.find("..") == std::string::npos;
}

bool SolutionFile::setLevel(const std::string& name) {
    if (!isValidLevelName(name)) {
        return false;
    }
    mLevel = name;
    return true;
}

// Only the fields that the kind uses are checked. Tick 360000 is still valid, while mouse 4 is
// not.
bool SolutionFile::validEvent(const SolutionEvent& e) {
    if (e.tick < 0 || e.tick > MAX_TICK || e.mouse < 0 || e.mouse >= MAX_MICE) {
        return false;
    }
    if (e.kind == SolutionEvent::MOVE) {
        return std::isfinite(e.x) && std::isfinite(e.y) && std::fabs(e.x) <= MAX_COORDINATE &&
               std::fabs(e.y) <= MAX_COORDINATE;
    }
    return e.button >= 0 && e.button <= 2;
}

void SolutionFile::add(const SolutionEvent& event) {
    TESK_ASSERT(validEvent(event));
    // Equal ticks are allowed and keep their order of arrival; only a step back breaks the rule.
    TESK_ASSERT(mEvents.empty() || mEvents.back().tick <= event.tick);
    TESK_ASSERT(mEvents.size() < size_t(MAX_EVENTS));
    mEvents.push_back(event);
}

void SolutionFile::move(int tick, int mouse, float x, float y) {
    SolutionEvent e;
    e.tick = tick;
    e.mouse = mouse;
    e.kind = SolutionEvent::MOVE;
    e.x = x;
    e.y = y;
    add(e);
}

void SolutionFile::press(int tick, int mouse, int button) {
    SolutionEvent e;
    e.tick = tick;
    e.mouse = mouse;
    e.kind = SolutionEvent::PRESS;
    e.button = button;
    add(e);
}

void SolutionFile::release(int tick, int mouse, int button) {
    SolutionEvent e;
    e.tick = tick;
    e.mouse = mouse;
    e.kind = SolutionEvent::RELEASE;
    e.button = button;
    add(e);
}

void SolutionFile::clear() {
    mLevel.clear();
    mEvents.clear();
}

int SolutionFile::getLastTick() const {
    return mEvents.empty() ? -1 : mEvents.back().tick;
}

// --- the text form ---

std::string SolutionFile::format() const {
    std::string out = HEADER;
    out += '\n';
    if (!mLevel.empty()) {
        out += "level " + mLevel + "\n";
    }
    for (const SolutionEvent& e : mEvents) {
        out += std::to_string(e.tick) + " " + std::to_string(e.mouse) + " " + kindName(e.kind);
        if (e.kind == SolutionEvent::MOVE) {
            out += " " + writeFloat(e.x) + " " + writeFloat(e.y);
        } else {
            out += " " + std::to_string(e.button);
        }
        out += '\n';
    }
    return out;
}

bool SolutionFile::parse(const std::string& text, std::string* error) {
    if (text.size() > size_t(MAX_FILE_BYTES)) {
        return fail(error, 0, "file larger than " + std::to_string(MAX_FILE_BYTES) + " bytes");
    }
    // Everything is gathered in locals and moved into the members only after the last line has
    // passed, so that a refusal halfway leaves the old solution whole.
    std::string level;
    std::vector<SolutionEvent> events;
    int lineNumber = 0;
    bool headerSeen = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + start, end - start);
        // A last line without a newline puts start past the end of the text, which ends the loop;
        // a final newline adds no extra line.
        start = end + 1;
        ++lineNumber;
        // Lets files with CRLF line ends through. A carriage return anywhere else is refused below
        // as a control character.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.size() > size_t(MAX_LINE_BYTES)) {
            return fail(error, lineNumber, "line longer than " + std::to_string(MAX_LINE_BYTES));
        }
        for (char c : line) {
            // Where char is signed, bytes from 0x80 up are negative; the cast keeps them from
            // counting as control characters, so a comment may hold UTF-8 text.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                return fail(error, lineNumber, "control character");
            }
        }
        if (!headerSeen) {
            // The header must be the very first line and match exactly; not even a comment or
            // blank line may come before it.
            if (line != HEADER) {
                return fail(error, lineNumber, std::string("expected \"") + HEADER + "\"");
            }
            headerSeen = true;
            continue;
        }
        std::string_view tokens[6];
        // Five tokens is the longest valid line, a move. A sixth makes the count 6, which fails
        // the exact checks below: "5 0 press 1 # x" is refused, because # starts a comment only at
        // the beginning of a line.
        const size_t count = splitBlanks(line, tokens, 5);
        if (count == 0 || tokens[0][0] == '#') {
            continue;
        }
        if (tokens[0] == "level") {
            if (count != 2 || !isValidLevelName(std::string(tokens[1]))) {
                return fail(error, lineNumber, "bad level name");
            }
            if (!level.empty() || !events.empty()) {
                return fail(error, lineNumber, "level must come once, before the events");
            }
            level = std::string(tokens[1]);
            continue;
        }
        // Four is the shortest event, a press or release, so tokens 0 to 3 can be read from here
        // on.
        if (count < 4) {
            return fail(error, lineNumber, "expected: tick mouse move|press|release ...");
        }
        SolutionEvent e;
        if (!readInt(tokens[0], &e.tick) || e.tick < 0 || e.tick > MAX_TICK) {
            return fail(error, lineNumber, "tick not a number in 0.." + std::to_string(MAX_TICK));
        }
        if (!events.empty() && e.tick < events.back().tick) {
            return fail(error, lineNumber, "tick before the previous event's");
        }
        if (!readInt(tokens[1], &e.mouse) || e.mouse < 0 || e.mouse >= MAX_MICE) {
            return fail(error, lineNumber, "mouse not a number in 0..3");
        }
        if (tokens[2] == "move") {
            e.kind = SolutionEvent::MOVE;
            if (count != 5) {
                return fail(error, lineNumber, "move takes x and y");
            }
            if (!readFloat(tokens[3], &e.x) || !readFloat(tokens[4], &e.y) ||
                std::fabs(e.x) > MAX_COORDINATE || std::fabs(e.y) > MAX_COORDINATE) {
                return fail(error, lineNumber, "coordinate not a finite number within 100000");
            }
        } else if (tokens[2] == "press" || tokens[2] == "release") {
            e.kind = tokens[2] == "press" ? SolutionEvent::PRESS : SolutionEvent::RELEASE;
            if (count != 4) {
                return fail(error, lineNumber, std::string(tokens[2]) + " takes one button");
            }
            if (!readInt(tokens[3], &e.button) || e.button < 0 || e.button > 2) {
                return fail(error, lineNumber, "button not a number in 0..2");
            }
        } else {
            return fail(error, lineNumber, "unknown event \"" + std::string(tokens[2]) + "\"");
        }
        // Checked before the append, so a file with exactly MAX_EVENTS events is accepted.
        if (events.size() >= size_t(MAX_EVENTS)) {
            return fail(error, lineNumber, "more than " + std::to_string(MAX_EVENTS) + " events");
        }
        events.push_back(e);
    }
    // Only empty text gets here without a header, as any other first line has already returned.
    if (!headerSeen) {
        return fail(error, 0, "empty file");
    }
    mLevel = std::move(level);
    mEvents = std::move(events);
    return true;
}

bool SolutionFile::load(const std::string& path, std::string* error) {
    std::string reason;
    // Binary mode keeps the byte count from tellg equal to what read delivers.
    std::ifstream in(path, std::ios::binary);
    bool ok = false;
    if (!in) {
        reason = "cannot open";
    } else {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0, std::ios::beg);
        if (size < 0) {
            // tellg gives -1 on failure. The size is tested before the buffer is allocated, so an
            // oversized file costs no memory.
            reason = "cannot read";
        } else if (size > MAX_FILE_BYTES) {
            reason = "file larger than " + std::to_string(MAX_FILE_BYTES) + " bytes";
        } else {
            std::string text(static_cast<size_t>(size), '\0');
            in.read(&text[0], size);
            if (in.gcount() != size) {
                reason = "cannot read";
            } else {
                ok = parse(text, &reason);
            }
        }
    }
    if (!ok) {
        // The warning is logged only while an Environment exists; the caller gets the reason
        // either way. On success *error is left untouched.
        if (Tesk::Environment::exists()) {
            TeskLib::logLine("WARNING: loading solution '%s': %s\n", path.c_str(), reason.c_str());
        }
        if (error != nullptr) {
            *error = reason;
        }
    }
    return ok;
}

bool SolutionFile::save(const std::string& path, std::string* error) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string text = format();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the stream state
    // tested next. A failed open ends up there too.
    out.close();
    if (!out) {
        if (error != nullptr) {
            *error = "cannot write " + path;
        }
        return false;
    }
    return true;
}

// --- replay and recording ---

int SolutionFile::replayTick(int tick, InputDriver& driver) const {
    auto first = std::lower_bound(mEvents.begin(), mEvents.end(), tick,
                                  [](const SolutionEvent& e, int value) { return e.tick < value; });
    int count = 0;
    for (auto it = first; it != mEvents.end() && it->tick == tick; ++it, ++count) {
        switch (it->kind) {
        case SolutionEvent::MOVE:
            driver.move(it->mouse, it->x, it->y);
            break;
        case SolutionEvent::PRESS:
            driver.press(it->mouse, it->button);
            break;
        case SolutionEvent::RELEASE:
            driver.release(it->mouse, it->button);
            break;
        }
    }
    return count;
}

// Driver and solution are held by reference and must outlive the recorder, whose destructor asks
// the driver for its mice again. Recording starts at tick 0, so a solution that already has later
// events needs setTick() first. Slots without a mouse are skipped.
SolutionRecorder::SolutionRecorder(InputDriver& driver, SolutionFile& solution)
    : mDriver(driver), mSolution(solution) {
    for (int i = 0; i < InputDriver::NUM_MICE; ++i) {
        if (Tesk::Mouse* mouse = mDriver.mouse(i)) {
            mouse->addLowLevelListener(this);
        }
    }
}

SolutionRecorder::~SolutionRecorder() {
    for (int i = 0; i < InputDriver::NUM_MICE; ++i) {
        if (Tesk::Mouse* mouse = mDriver.mouse(i)) {
            mouse->removeLowLevelListener(this);
        }
    }
}

void SolutionRecorder::setTick(int tick) {
    TESK_ASSERT(tick >= mTick);
    // Should execution go on past the assertion, max still keeps the tick from falling, so the
    // events stay in order.
    mTick = std::max(tick, mTick);
}

void SolutionRecorder::mouseMove(Tesk::Mouse* mouse) {
    mSolution.move(mTick, mouse->getIndex(), mouse->getPosition().x, mouse->getPosition().y);
}

// The click count is not stored, so a replay passes on only the mouse and the button. Other
// buttons are dropped here because add() asserts the range 0 to 2.
void SolutionRecorder::mouseButtonDown(Tesk::Mouse* mouse, int button, int) {
    // The format knows the three ordinary buttons only.
    if (button >= 0 && button <= 2) {
        mSolution.press(mTick, mouse->getIndex(), button);
    }
}

void SolutionRecorder::mouseButtonUp(Tesk::Mouse* mouse, int button) {
    if (button >= 0 && button <= 2) {
        mSolution.release(mTick, mouse->getIndex(), button);
    }
}
