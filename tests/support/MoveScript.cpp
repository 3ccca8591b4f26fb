/*
 * Reads a move script in one pass, line by line: the exact header first, then an optional level
 * line, then the moves, with blank and # lines skipped. load gathers the file's bytes under the
 * size limit and hands them to parse, which does all the checking. Results are built in locals and
 * reach the members only after the last line has passed, so a refused script changes nothing.
 */
#include "MoveScript.h"

#include "SolutionFile.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

bool fail(std::string* error, int line, const std::string& reason) {
    if (error != nullptr) {
        *error = "line " + std::to_string(line) + ": " + reason;
    }
    return false;
}

bool readInt(const std::string& word, int low, int high, int* out) {
    // Nine digits at most keeps the value at or below 999999999, which fits an int, so atoi cannot
    // overflow.
    if (word.empty() || word.size() > 9) {
        return false;
    }
    for (char c : word) {
        // Only digits pass, so a sign, a decimal point or a trailing letter is refused.
        if (c < '0' || c > '9') {
            return false;
        }
    }
    const int value = std::atoi(word.c_str());
    if (value < low || value > high) {
        return false;
    }
    *out = value;
    return true;
}

bool readCoordinate(const std::string& word, float* out) {
    if (word.empty() || word.size() > 32) {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // strtod must have used the whole word: "12x" stops at the x and is refused. It also accepts
    // "nan" and "inf", which the finite test turns away.
    if (end != word.c_str() + word.size() || !std::isfinite(value) ||
        std::fabs(value) > MoveScript::MAX_COORDINATE) {
        return false;
    }
    *out = float(value);
    return true;
}

bool validType(const std::string& type) {
    if (type.empty() || int(type.size()) > MoveScript::MAX_TYPE_BYTES) {
        return false;
    }
    for (char c : type) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

bool MoveScript::parse(const std::string& text, std::string* error) {
    if (long(text.size()) > MAX_FILE_BYTES) {
        return fail(error, 0, "file too large");
    }
    std::string level;
    std::vector<Move> moves;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    bool header = false;
    while (std::getline(in, raw)) {
        ++lineNo;
        // Files with CRLF line ends parse the same; the carriage return goes before the length
        // check and the header comparison.
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
        }
        if (int(raw.size()) > MAX_LINE_BYTES) {
            return fail(error, lineNo, "line too long");
        }
        // This comes before the skipping of blank and # lines, so the header has to be the very
        // first line.
        if (!header) {
            if (raw != HEADER) {
                return fail(error, lineNo, std::string("expected \"") + HEADER + "\"");
            }
            header = true;
            continue;
        }
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        // The empty test must come first, as w[0] exists only when the line has a word.
        if (w.empty() || w[0][0] == '#') {
            continue;
        }
        Move move;
        move.line = lineNo;
        if (w[0] == "level") {
            // The level may be named once, and only ahead of the first move.
            if (w.size() != 2 || !level.empty() || !moves.empty() ||
                !SolutionFile::isValidLevelName(w[1])) {
                return fail(error, lineNo, "bad level line");
            }
            level = w[1];
            continue;
        } else if (w[0] == "wait") {
            move.kind = Move::WAIT;
            if (w.size() != 2 || !readInt(w[1], 1, MAX_WAIT, &move.ticks)) {
                return fail(error, lineNo, "expected: wait TICKS (1 to 30000)");
            }
        } else if (w[0] == "drag") {
            move.kind = Move::DRAG;
            // Stays in force when the fifth word is absent: "drag a 10 20" takes 60 ticks, "drag a
            // 10 20 5" takes 5.
            move.ticks = DEFAULT_DRAG_TICKS;
            if ((w.size() != 4 && w.size() != 5) || !validType(w[1]) ||
                !readCoordinate(w[2], &move.x) || !readCoordinate(w[3], &move.y) ||
                (w.size() == 5 && !readInt(w[4], MIN_DRAG_TICKS, MAX_DRAG_TICKS, &move.ticks))) {
                return fail(error, lineNo, "expected: drag TYPE X Y [TICKS]");
            }
            move.type = w[1];
        } else if (w[0] == "click") {
            move.kind = Move::CLICK;
            if (w.size() != 3 || !readCoordinate(w[1], &move.x) ||
                !readCoordinate(w[2], &move.y)) {
                return fail(error, lineNo, "expected: click X Y");
            }
        } else {
            return fail(error, lineNo, "unknown move \"" + w[0].substr(0, 32) + "\"");
        }
        // Tested before the push, so move 10000 is kept and the next one is refused.
        if (int(moves.size()) >= MAX_MOVES) {
            return fail(error, lineNo, "too many moves");
        }
        moves.push_back(move);
    }
    // Reached without a header only when the text is empty, since a wrong first line has already
    // returned.
    if (!header) {
        return fail(error, 1, std::string("expected \"") + HEADER + "\"");
    }
    mLevel = level;
    mMoves.swap(moves);
    return true;
}

bool MoveScript::load(const std::string& path, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error != nullptr) {
            *error = "cannot open " + path;
        }
        return false;
    }
    std::string text;
    char buffer[4096];
    // The last block is usually short, which makes read fail although bytes arrived; gcount
    // catches it. A 5000-byte file comes as 4096, then 904, then 0 ends the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, size_t(file.gcount()));
        // Checked per block, so a huge file is given up soon after the limit instead of being read
        // to its end.
        if (long(text.size()) > MAX_FILE_BYTES) {
            return fail(error, 0, "file too large");
        }
    }
    return parse(text, error);
}
