/*
 * Turns the bytes of a file into DescriptionLine objects, in file order. read gathers and limits
 * the text, then hands it to parse, which cuts it at newlines and checks each line before
 * splitting it into words. parse also works on text already in memory, where `path` only labels
 * messages. The first problem throws, so a caller gets all the lines or none.
 */
#include "Description.h"

#include "DescriptionError.h"

#include <fstream>
#include <iterator>
#include <sstream>

std::vector<DescriptionLine> Description::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DescriptionError(path + ": cannot read the description");
    std::string text;
    char buffer[65536];
    // The last block is usually short, which makes read fail although gcount holds bytes: 70000
    // bytes arrive as 65536 and then 4464.
    while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > MAX_BYTES)
            throw DescriptionError(path + ": the description is larger than " +
                                   std::to_string(MAX_BYTES) + " bytes");
    }
    if (in.bad())
        throw DescriptionError(path + ": cannot read the description");
    return parse(path, text);
}

std::vector<DescriptionLine> Description::parse(const std::string& path, const std::string& text) {
    std::vector<DescriptionLine> lines;
    size_t start = 0;
    int number = 0;
    // A final newline leaves `start` equal to the size, so it adds no extra line.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++number;
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (line.size() > MAX_LINE)
            throw DescriptionError(where + "the line is longer than " + std::to_string(MAX_LINE) +
                                   " characters");
        // "#" starts a comment only at the start of a word: colours are "#rrggbb".
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line.resize(i);
                break;
            }
        }
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        // Runs after the comment is cut, so control characters inside comments pass. \r is allowed
        // for files with CRLF endings, and the cast keeps UTF-8 bytes from counting as negative.
        for (char c : line) {
            if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\r')
                throw DescriptionError(where + "control character in the line");
        }
        if (word.find('=') != std::string::npos)
            throw DescriptionError(where + "a line starts with a command word, not \"" + word +
                                   "\"");
        DescriptionLine entry(path, number, word);
        while (words >> word) {
            // Only the first '=' splits: "a=b=c" gives the name a and the value b=c.
            const size_t equals = word.find('=');
            if (equals == std::string::npos) {
                entry.addWord(word);
            } else if (equals == 0 || equals + 1 == word.size()) {
                entry.fail("\"" + word + "\" needs a name and a value");
            } else {
                entry.addValue(word.substr(0, equals), word.substr(equals + 1));
            }
        }
        lines.push_back(std::move(entry));
    }
    return lines;
}
