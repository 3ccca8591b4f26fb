#pragma once
// One command of a description file: a word, then positional words and name=value pairs.
//
//   ball x=32 y=30 r=24 color=#5a4636 outline=#1b120c
//
// Every accessor checks its value and throws DescriptionError naming the file and the line;
// finish() throws for any name=value pair that no accessor asked for, so a misspelt name is
// an error, not a silently ignored setting.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct Color {
    double r = 0, g = 0, b = 0, a = 1; // 0..1, straight (not premultiplied) alpha
};

class DescriptionLine {
public:
    DescriptionLine(std::string file, int line, std::string command);

    void addWord(const std::string& word);
    void addValue(const std::string& name, const std::string& value);

    const std::string& command() const { return mCommand; }
    const std::string& file() const { return mFile; }
    int line() const { return mLine; }
    const std::vector<std::string>& words() const { return mWords; }
    bool has(const std::string& name) const { return mValues.count(name) != 0; }

    // A required number within [lowest, highest].
    double number(const std::string& name, double lowest, double highest) const;
    // An optional number within [lowest, highest]; `fallback` when absent.
    double number(const std::string& name, double lowest, double highest, double fallback) const;
    int integer(const std::string& name, int lowest, int highest, int fallback) const;
    Color color(const std::string& name) const;
    Color color(const std::string& name, const Color& fallback) const;
    std::string text(const std::string& name) const;
    std::string text(const std::string& name, const std::string& fallback) const;
    // One of the given words.
    std::string choice(const std::string& name, const std::vector<std::string>& choices,
                       const std::string& fallback) const;
    // Comma-separated numbers, each within [lowest, highest].
    std::vector<double> numbers(const std::string& name, double lowest, double highest) const;
    // Positional word `index` read as a number within [lowest, highest].
    double wordNumber(size_t index, const std::string& what, double lowest, double highest) const;

    // Throws for a name=value pair nothing read, and for positional words beyond `maxWords`.
    void finish(size_t maxWords = 0) const;

    [[noreturn]] void fail(const std::string& message) const;

    static bool parseColor(const std::string& text, Color& out);
    static bool parseNumber(const std::string& text, double& out);

private:
    const std::string& raw(const std::string& name) const;

    std::string mFile;
    int mLine;
    std::string mCommand;
    std::vector<std::string> mWords;
    std::map<std::string, std::string> mValues;
    mutable std::set<std::string> mUsed;
};
