/*
 * Checks that the names used by code and data sources lead to something in a built game directory.
 * The constructor reads the encrypted XML there into tables of resources, texts and effects, and
 * notes what could not be read and which names the data itself uses. The scanning functions use
 * none of these tables: they turn C++ or XML text into Use records of kind, name, place and, for
 * some, the groups loaded at that place. check() then compares such records with the tables and
 * the files on disk and returns problems as text, while checkData() does the same for the names
 * noted by the constructor.
 */
#include "IdCheck.h"

#include "engine/core/Crypto.h"
#include "engine/core/DataKey.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

// The groups a use may rely on when it carries no group list of its own. readBallType() spells the
// same three names out again, so a change here has to be made there too.
const char* const kGlobalGroups[] = {"bootstrap", "init", "common"};
// Code that runs before the group "common" is loaded.
const char* const kEarlyCode[] = {"LoadingScreen"};

// A text shorter than the prefix compares as unequal, so short and empty strings give false
// without a length test.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Upper-case letters, digits and underscores, with at least one letter: "OK_2" passes, while "Ok",
// "42", "__" and the empty string do not. The letter rule keeps plain numbers in data attributes
// from being taken for text ids.
bool isTextId(const std::string& text) {
    bool letter = false;
    for (char c : text) {
        // The casts matter: isupper() and isdigit() are undefined for negative values, which a
        // plain char can hold for bytes above 127.
        if (!(std::isupper(static_cast<unsigned char>(c)) ||
              std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return false;
        letter = letter || std::isupper(static_cast<unsigned char>(c));
    }
    return letter;
}

// Tests the beginning alone, so a bare "IMAGE_" passes as well; the scanners that do not want it
// filter it out themselves.
bool isResourcePrefix(const std::string& text) {
    return startsWith(text, "IMAGE_") || startsWith(text, "SOUND_") || startsWith(text, "FONT_");
}

// Decrypted XML of a ".bin" data file; false when unreadable or not XML.
bool readData(const std::string& path, TiXmlDocument& document) {
    char* data = nullptr;
    size_t size = 0;
    if (!Tesk::readFile(Tesk::getBuildDataKey(), path.c_str(), &data, &size))
        return false;
    // Takes ownership at once, so the buffer is freed with delete[] on each way out. The document
    // keeps its own copies of what it parsed and may outlive the buffer.
    std::unique_ptr<char[]> owner(data);
    // Parse() is given no length, so it relies on a zero byte ending the data.
    document.Parse(data);
    // Callers use RootElement() without testing it again, which is why a document without a root
    // counts as a failure here.
    return !document.Error() && document.RootElement() != nullptr;
}

// The choice follows the pointer size of the build that runs the check: with 8-byte pointers the
// animation "walk" is looked for as "walk.anim.binltl64", otherwise as "walk.anim.binltl".
std::string animationSuffix() {
    return sizeof(void*) == 8 ? ".binltl64" : ".binltl";
}

// Whether an id has the form a code pattern gives: printf conversions ("%d", "%02d", "%s")
// stand for one or more characters (digits for numbers); a final "_" for any ending.
bool matchesForm(const std::string& form, const std::string& id, size_t f = 0, size_t i = 0) {
    // The form is used up; it matches if the id is used up too, so leftover characters in the id
    // make it fail.
    if (f == form.size())
        return i == id.size();
    // A final "_" needs the same "_" in the id and at least one character after it: "IMAGE_EYE_"
    // matches "IMAGE_EYE_LEFT" but not "IMAGE_EYE_" itself.
    if (form[f] == '_' && f + 1 == form.size())
        return i < id.size() && id[i] == '_' && i + 1 < id.size();
    if (form[f] == '%' && f + 1 < form.size()) {
        // Skips flags, width, precision and length, so that g stands on the conversion letter. The
        // width is not enforced: "%02d" accepts "7" as well as "07".
        size_t g = f + 1;
        while (g < form.size() && std::string("0123456789.-+l").find(form[g]) != std::string::npos)
            ++g;
        const bool text = g < form.size() && form[g] == 's';
        // Tries the shortest stretch first and lengthens it one character at a time until the rest
        // fits. For "A_%d_B" and "A_12_B", the stretch "1" fails because "2" is not "_", then "12"
        // succeeds. A conversion other than "%s" gives up at the first character that is not a
        // digit.
        for (size_t j = i; j < id.size(); ++j) {
            if (!text && !std::isdigit(static_cast<unsigned char>(id[j])))
                return false;
            if (matchesForm(form, id, g + 1, j + 1))
                return true;
        }
        // Reached when no stretch fits, and also when the id has already ended, since a conversion
        // must stand for at least one character.
        return false;
    }
    return i < id.size() && form[f] == id[i] && matchesForm(form, id, f + 1, i + 1);
}

// Removes comments, keeping line breaks and string literals, so line numbers still match.
std::string withoutComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            // Stops before the line break, which the next round copies like any other character;
            // the line count therefore stays right.
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i += 2;
            while (i < text.size() &&
                   !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/')) {
                // The comment's text is dropped but its line breaks stay; scanText() counts them
                // to give the line of a use.
                if (text[i] == '\n')
                    out += '\n';
                ++i;
            }
            // Passes the closing mark. After an unclosed comment this goes beyond the end of the
            // text, which the loop condition allows for.
            i += 2;
        } else if (c == '"' || c == '\'') {
            // A literal, escapes included; a raw string R"(...)" ends at its delimiter.
            if (c == '"' && i > 0 && text[i - 1] == 'R') {
                // The closing mark is built from the delimiter between the quote and the
                // parenthesis: R"xy( ends at )xy". Quotes, backslashes and comment marks before
                // that are copied as they are; with no closing mark the rest of the text is
                // copied.
                const size_t open = text.find('(', i);
                const std::string end = ")" + text.substr(i + 1, open - i - 1) + "\"";
                const size_t close = text.find(end, open);
                const size_t stop = close == std::string::npos ? text.size() : close + end.size();
                out.append(text, i, stop - i);
                i = stop;
                continue;
            }
            out += c;
            ++i;
            // A line break ends the literal as well, so an unpaired quote cannot hide the comments
            // on later lines.
            while (i < text.size() && text[i] != c && text[i] != '\n') {
                // The backslash and the character after it are copied together, so that an escaped
                // quote does not end the literal.
                if (text[i] == '\\' && i + 1 < text.size())
                    out += text[i++];
                out += text[i++];
            }
            if (i < text.size())
                out += text[i++];
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

// Reads everything up front; the checks afterwards go to the disk just to see whether files exist.
// Trouble met here does not throw for a failed walk or an unreadable ball file but goes into
// mReadProblems, which checkData() reports.
IdCheck::IdCheck(const std::string& gameDir) : mGameDir(gameDir) {
    std::error_code error;
    // The error_code forms keep the walk from throwing when a folder cannot be opened. The loop
    // then ends, and the test after it records the problem, since the tables may be incomplete.
    for (auto it = fs::recursive_directory_iterator(gameDir, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file())
            continue;
        // The size tests come first because the subtraction would wrap around for shorter names.
        // They also leave out a file called just ".xml.bin".
        const bool manifest =
            (name.size() > 8 && name.compare(name.size() - 8, 8, ".xml.bin") == 0) ||
            (name.size() > 10 && name.compare(name.size() - 10, 10, ".resrc.bin") == 0);
        if (manifest)
            readManifest(it->path().string(), fs::relative(it->path(), gameDir).string());
        // This file also ends in ".xml.bin", so it has gone through readManifest() as well. The
        // name of its folder is the ball type.
        if (name == "balls.xml.bin")
            readBallType(it->path().string(), it->path().parent_path().filename().string());
    }
    if (error)
        mReadProblems.push_back("cannot walk the game directory " + gameDir);

    // A table that cannot be read is passed over here. Its ids are then absent from mTexts, so
    // uses of them show up as missing texts in check().
    for (const char* table : {"properties/text.xml.bin", "properties/profanity.xml.bin"}) {
        TiXmlDocument document;
        if (!readData(mGameDir + "/" + table, document))
            continue;
        for (TiXmlElement* e = document.RootElement()->FirstChildElement(); e != nullptr;
             e = e->NextSiblingElement()) {
            if (e->Attribute("id") != nullptr)
                mTexts.insert(e->Attribute("id"));
        }
    }
    TiXmlDocument fx;
    // Gathers two things: the effect names that "effect" uses are compared with, and the images of
    // the particles, which become uses to be checked themselves.
    if (readData(mGameDir + "/properties/fx.xml.bin", fx)) {
        int line = 0;
        for (TiXmlElement* e = fx.RootElement()->FirstChildElement(); e != nullptr;
             e = e->NextSiblingElement()) {
            ++line;
            const std::string element = e->Value();
            if ((element != "particleeffect" && element != "ambientparticleeffect") ||
                e->Attribute("name") == nullptr)
                continue;
            mEffects.insert(e->Attribute("name"));
            for (TiXmlElement* p = e->FirstChildElement("particle"); p != nullptr;
                 p = p->NextSiblingElement("particle")) {
                if (p->Attribute("image") == nullptr)
                    continue;
                // A particle lists its images separated by commas or blanks.
                std::string images = p->Attribute("image");
                size_t start = 0;
                // The condition is "<=" because start ends up one past the size. For "IMAGE_A,
                // IMAGE_B" (16 characters) the pieces are "IMAGE_A", an empty one between comma
                // and blank, and "IMAGE_B"; start is then 17 and the loop stops. Empty pieces are
                // dropped below.
                while (start <= images.size()) {
                    size_t end = images.find_first_of(", \t\r\n", start);
                    if (end == std::string::npos)
                        end = images.size();
                    const std::string id = images.substr(start, end - start);
                    if (!id.empty())
                        mDataUses.push_back({"resource",
                                             id,
                                             "properties/fx.xml effect \"" +
                                                 std::string(e->Attribute("name")) + "\"",
                                             {}});
                    start = end + 1;
                }
            }
        }
    }
}

// Notes the effects and resources a ball's file names, without checking them yet: the manifests
// that declare them may come later in the walk.
void IdCheck::readBallType(const std::string& file, const std::string& type) {
    TiXmlDocument document;
    // The place names the file without ".bin", as the readable source is called, and not the
    // encrypted file in the game directory.
    const std::string place = "res/balls/" + type + "/balls.xml";
    if (!readData(file, document)) {
        mReadProblems.push_back(place + ": cannot be read as XML");
        return;
    }
    // A ball's pictures and sounds may be in the group of its own type or in a global one; for a
    // type "Tar" that is "ball_Tar". The group of another ball type does not count.
    const std::vector<std::string> groups = {"ball_" + type, "bootstrap", "init", "common"};
    // Every element of the file, depth first.
    std::vector<const TiXmlElement*> pending = {document.RootElement()};
    // An explicit stack instead of recursion. Siblings come out last first, which affects nothing
    // but the order of the reported problems.
    while (!pending.empty()) {
        const TiXmlElement* e = pending.back();
        pending.pop_back();
        for (const TiXmlElement* c = e->FirstChildElement(); c != nullptr;
             c = c->NextSiblingElement())
            pending.push_back(c);
        const std::string where = place + " <" + e->Value() + ">";
        for (const TiXmlAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
            const std::string name = a->Name();
            const std::string value = a->Value();
            // Effects are recognised by the attribute's name, since an effect name has no prefix
            // to tell it by. An "id" counts on a <particles> element alone; elsewhere it names
            // something else.
            const bool effect = name == "popparticles" || name == "explosionparticles" ||
                                name == "fireparticles" ||
                                (std::string(e->Value()) == "particles" && name == "id");
            size_t start = 0;
            while (start <= value.size()) {
                size_t end = value.find_first_of(", \t\r\n", start);
                if (end == std::string::npos)
                    end = value.size();
                const std::string item = value.substr(start, end - start);
                // The effect test goes first, so a name in an effect attribute is looked up as an
                // effect even if it begins like a resource id. Other items are kept just when they
                // have a resource prefix.
                if (effect && !item.empty())
                    mDataUses.push_back({"effect", item, where, {}});
                else if (isResourcePrefix(item))
                    mDataUses.push_back({"resource", item, where, groups});
                start = end + 1;
            }
        }
    }
}

// Adds the resources of each <resources> group to mResources. Other encrypted XML passes through
// here too and adds nothing, because elements with another name are skipped.
void IdCheck::readManifest(const std::string& file, const std::string& relative) {
    TiXmlDocument document;
    if (!readData(file, document))
        return; // not every encrypted XML file is a manifest
    for (TiXmlElement* group = document.RootElement()->FirstChildElement(); group != nullptr;
         group = group->NextSiblingElement()) {
        if (strcasecmp(group->Value(), "resources") != 0)
            continue;
        const char* groupId = group->Attribute("id");
        if (groupId == nullptr) {
            mReadProblems.push_back(relative + ": a resource group without id");
            continue;
        }
        // Declared inside the group loop, so the defaults of one group do not carry over into the
        // next.
        std::string folder, prefix;
        for (TiXmlElement* e = group->FirstChildElement(); e != nullptr;
             e = e->NextSiblingElement()) {
            // Applies to the resources after it, up to the next SetDefaults. An attribute that is
            // not given resets its default to empty rather than keeping the former one.
            if (strcasecmp(e->Value(), "SetDefaults") == 0) {
                folder = e->Attribute("path") != nullptr ? e->Attribute("path") : "";
                prefix = e->Attribute("idprefix") != nullptr ? e->Attribute("idprefix") : "";
                // The slash is added before "./" is removed, so a path of "." becomes "./" and
                // then the empty string, which is the game directory itself. "./res/images"
                // becomes "res/images/".
                if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
                    folder += '/';
                if (startsWith(folder, "./") || startsWith(folder, ".\\"))
                    folder = folder.substr(2);
                continue;
            }
            const char* id = e->Attribute("id");
            const char* path = e->Attribute("path");
            // Such an element is reported and left out, and the rest of the group is still read.
            if (id == nullptr || path == nullptr) {
                mReadProblems.push_back(relative + ": a resource in group \"" + groupId +
                                        "\" without id or path");
                continue;
            }
            std::string kind = e->Value();
            // Element names may be written in any case; checkResource() compares the kind with
            // lower-case words.
            std::transform(kind.begin(), kind.end(), kind.begin(), ::tolower);
            // With the defaults "IMAGE_" and "res/images/", id "EYE" and path "eye" give
            // "IMAGE_EYE" at "res/images/eye". The path has no extension yet; checkResource() adds
            // it according to the kind.
            mResources.emplace(prefix + id, Resource{groupId, kind, folder + path});
        }
    }
}

// With the error_code form, a path that cannot be examined counts as missing instead of throwing.
// A folder of that name does not count as the file.
bool IdCheck::fileExists(const std::string& relative) const {
    std::error_code error;
    return fs::is_regular_file(fs::path(mGameDir) / relative, error);
}

// Works on characters, without parsing C++: first it lists the string literals, then it judges
// each by its prefix or by the call it stands in.
std::vector<IdCheck::Use> IdCheck::scanText(const std::string& source, const std::string& file) {
    struct Literal {
        size_t offset;
        std::string value;
    };
    // Quotes and ids inside comments must not count. All offsets below refer to this stripped text
    // and not to source; the kept line breaks make the line numbers agree.
    const std::string text = withoutComments(source);
    // Every plain string literal (raw strings hold test data, not names).
    std::vector<Literal> literals;
    for (size_t i = 0; i < text.size(); ++i) {
        // Character literals are stepped over so that the quote in '"' does not open a string.
        if (text[i] == '\'') {
            for (++i; i < text.size() && text[i] != '\'' && text[i] != '\n'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
            continue;
        }
        if (text[i] != '"')
            continue;
        if (i > 0 && text[i - 1] == 'R') {
            const size_t open = text.find('(', i);
            const std::string end = ")" + text.substr(i + 1, open - i - 1) + "\"";
            const size_t close = text.find(end, open);
            // Puts i on the last character of the raw string, because the loop's own ++i then
            // moves past it.
            i = close == std::string::npos ? text.size() : close + end.size() - 1;
            continue;
        }
        Literal literal{i, ""};
        // Escapes are kept as written, backslash included, so an escaped quote does not end the
        // value. Afterwards i is on the closing quote, and the outer loop moves on from there.
        for (++i; i < text.size() && text[i] != '"' && text[i] != '\n'; ++i) {
            if (text[i] == '\\' && i + 1 < text.size())
                literal.value += text[i++];
            literal.value += text[i];
        }
        literals.push_back(literal);
    }
    std::vector<Use> uses;
    // Gives "file:line"; the count of line breaks before the offset starts at 0, hence the 1.
    auto lineOf = [&](size_t offset) {
        return file + ":" +
               std::to_string(1 + std::count(text.begin(), text.begin() + offset, '\n'));
    };
    auto isIdentifier = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    };
    for (size_t n = 0; n < literals.size(); ++n) {
        const Literal& literal = literals[n];
        const std::string& value = literal.value;
        // Resource ids are taken wherever they stand, in a call or not. A bare prefix names no
        // resource, and a literal with blanks or escapes is a sentence or message rather than an
        // id.
        if (isResourcePrefix(value) && value != "IMAGE_" && value != "SOUND_" && value != "FONT_" &&
            value.find_first_of(" \t\\") == std::string::npos)
            uses.push_back({"resource", value, lineOf(literal.offset), {}});
        // The call whose argument this literal is: walk back over blanks and "(" (first
        // argument) or over one simple argument and "," (second argument, createEffect).
        size_t k = literal.offset;
        auto skipBlanks = [&]() {
            while (k > 0 && std::isspace(static_cast<unsigned char>(text[k - 1])))
                --k;
        };
        // Blanks include line breaks, so an argument wrapped onto its own line is still traced to
        // its call.
        skipBlanks();
        bool second = false;
        // For createEffect(name, "pop") this steps over the comma and "name" and stops after "(".
        // A literal that is the third argument stops at the earlier comma instead and is dropped
        // by the test below.
        if (k > 0 && text[k - 1] == ',') {
            --k;
            // The first argument: no parentheses or commas, perhaps a literal of its own.
            while (k > 0 && text[k - 1] != '(' && text[k - 1] != ',' && text[k - 1] != ')' &&
                   text[k - 1] != ';' && text[k - 1] != '\n')
                --k;
            second = true;
        }
        if (k == 0 || text[k - 1] != '(')
            continue;
        --k;
        skipBlanks();
        // Reads the function's name backwards from the parenthesis. An object or scope before it
        // is left off: for "env.getString(" the result is "getString".
        size_t start = k;
        while (start > 0 && isIdentifier(text[start - 1]))
            --start;
        const std::string function = text.substr(start, k - start);
        std::string kind;
        if (second) {
            // As a second argument a literal has a meaning for createEffect alone; with any other
            // function the kind stays empty and no use is added.
            if (function == "createEffect")
                kind = "effect";
        } else if (function == "getString") {
            kind = "text";
        } else if (function == "loadAnimation" || function == "getAnimation") {
            kind = "animation";
        } else if (function == "getMovie") {
            kind = "movie";
        } else if (function == "createBall" || function == "getBallTemplate") {
            kind = "ball type";
        } else if (function == "getScene") {
            kind = "scene";
        } else if (function == "loadLevel") {
            kind = "level";
        }
        // Text ids are upper case ("X_METERS_TO_GO"); a getString with a lower-case name
        // reads something else (an attribute of a data file).
        if (kind == "text" && (isResourcePrefix(value) || !isTextId(value)))
            continue;
        // The kinds are plain strings that check() compares again. One that it does not know is
        // passed over without a problem, so a new kind needs a branch there.
        if (!kind.empty() && !value.empty())
            uses.push_back({kind, value, lineOf(literal.offset), {}});
    }
    return uses;
}

// Scans the .cpp and .h files under the given folders of root. Places are relative to root, so
// they read the same wherever the tree is.
std::vector<IdCheck::Use> IdCheck::scanSources(const std::string& root,
                                               const std::vector<std::string>& folders) {
    std::vector<std::string> files;
    for (const std::string& folder : folders) {
        std::error_code error;
        const fs::path base = fs::path(root) / folder;
        // A folder that does not exist adds no files and no problem.
        if (!fs::is_directory(base, error))
            continue;
        for (auto it = fs::recursive_directory_iterator(base, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            const std::string ext = it->path().extension().string();
            if (it->is_regular_file() && (ext == ".cpp" || ext == ".h"))
                files.push_back(fs::relative(it->path(), root).string());
        }
    }
    // Directory iteration has no fixed order; sorting makes the list of uses, and so the reports,
    // the same from run to run.
    std::sort(files.begin(), files.end());
    std::vector<Use> uses;
    for (const std::string& file : files) {
        std::ifstream in(fs::path(root) / file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const std::vector<Use> found = scanText(text, file);
        uses.insert(uses.end(), found.begin(), found.end());
    }
    return uses;
}

namespace {

// The values of a list attribute ("a, b c").
std::vector<std::string> listItems(const std::string& value) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find_first_of(", \t\r\n", start);
        if (end == std::string::npos)
            end = value.size();
        // Drops the empty pieces between neighbouring separators, so "a, b" gives two items and an
        // empty value gives none.
        if (end > start)
            items.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// The groups loaded with a data source: its folder's own group, then the global ones.
std::vector<std::string> groupsOf(const std::string& file) {
    // Decided by the path alone: ".../levels/Hill/Hill.level" gives "scene_Hill",
    // ".../scenes/Map.scene" gives "scene_Map" and ".../movie/End/End.moviesrc" gives "movie_End".
    // A file elsewhere, such as an island, gets just the global groups.
    std::vector<std::string> groups;
    const fs::path path(file);
    const std::string folder = path.parent_path().filename().string();
    const std::string area = path.parent_path().parent_path().filename().string();
    if (area == "levels")
        groups.push_back("scene_" + folder);
    else if (folder == "scenes")
        groups.push_back("scene_" + path.stem().string());
    else if (area == "movie")
        groups.push_back("movie_" + folder);
    groups.insert(groups.end(), std::begin(kGlobalGroups), std::end(kGlobalGroups));
    return groups;
}

} // namespace

// Collects the names in one data source. The path in file matters beyond the report: it decides
// the groups and whether the island rules apply.
std::vector<IdCheck::Use> IdCheck::scanDataText(const std::string& xml, const std::string& file) {
    std::vector<Use> uses;
    TiXmlDocument document;
    document.Parse(xml.c_str());
    if (document.Error() || document.RootElement() == nullptr) {
        // A broken file is passed on as a use of its own kind, which check() turns into a problem,
        // so the caller needs no second way to report errors. The parser's message serves as the
        // name, and max() keeps the line at 1 or more.
        uses.push_back({"unreadable", document.ErrorDesc(),
                        file + ":" + std::to_string(std::max(1, document.ErrorRow())), {}});
        return uses;
    }
    const std::vector<std::string> groups = groupsOf(file);
    // "level" and "island" elements are read as links to levels and movies just in files whose
    // folder is "islands".
    const bool island = fs::path(file).parent_path().filename() == "islands";
    std::vector<const TiXmlElement*> pending = {document.RootElement()};
    while (!pending.empty()) {
        const TiXmlElement* e = pending.back();
        pending.pop_back();
        // Children pushed last first, so the uses come in file order.
        const size_t at = pending.size();
        // Inserting each child at the same index reverses them: A, B, C end up as C, B, A with A
        // on top. It is popped next, and its own children go above B, which gives the order of the
        // file.
        for (const TiXmlElement* c = e->FirstChildElement(); c != nullptr;
             c = c->NextSiblingElement())
            pending.insert(pending.begin() + long(at), c);
        const std::string element = e->Value();
        const std::string place = file + ":" + std::to_string(e->Row());
        for (const TiXmlAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
            const std::string name = a->Name();
            const std::string value = a->Value();
            // Any attribute may hold resource ids, so all are searched, list or single value.
            // Items with "$" are not taken as finished ids.
            for (const std::string& item : listItems(value)) {
                if (isResourcePrefix(item) && item.size() > 6 && item.find('$') == std::string::npos)
                    uses.push_back({"resource", item, place, groups});
            }
            if ((name == "text" || name == "tooltip" || name == "name") && isTextId(value) &&
                !isResourcePrefix(value))
                uses.push_back({"text", value, place, {}});
            if (element == "BallInstance" && name == "type")
                uses.push_back({"ball type", value, place, {}});
            if (element == "particles" && name == "effect")
                uses.push_back({"effect", value, place, {}});
            if (island && element == "island" && name == "map")
                uses.push_back({"level", value, place, {}});
            // Both the level itself and those it depends on must exist; "depends" may list
            // several.
            if (island && element == "level" && (name == "id" || name == "depends")) {
                for (const std::string& level : listItems(value))
                    uses.push_back({"level", level, place, {}});
            }
            if (island && element == "level" && name == "cutscene") {
                for (const std::string& movie : listItems(value))
                    uses.push_back({"movie", movie, place, {}});
            }
        }
    }
    return uses;
}

// Scans the sources under "res" of the data folder. Unlike the constructor it reads the
// unencrypted files, so places have real line numbers.
std::vector<IdCheck::Use> IdCheck::scanData(const std::string& dataRoot) {
    std::vector<std::string> files;
    std::error_code error;
    const fs::path base = fs::path(dataRoot) / "res";
    for (auto it = fs::recursive_directory_iterator(base, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string ext = it->path().extension().string();
        // Among the .xml files just those directly in an "islands" folder are taken; the other
        // sources are known by their extension.
        const bool island = it->path().parent_path().filename() == "islands" && ext == ".xml";
        if (it->is_regular_file() && (island || ext == ".level" || ext == ".scene" ||
                                      ext == ".moviesrc" || ext == ".animsrc"))
            files.push_back(fs::relative(it->path(), fs::path(dataRoot).parent_path()).string());
    }
    std::vector<Use> uses;
    // A failed walk must not look like a clean result, so it becomes an "unreadable" use. The
    // files found until then are still scanned.
    if (error)
        uses.push_back({"unreadable", "cannot walk the data sources", base.string(), {}});
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        // The listed paths start from the parent of dataRoot, so they have to be opened from there
        // as well.
        std::ifstream in(fs::path(dataRoot).parent_path() / file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const std::vector<Use> found = scanDataText(text, file);
        uses.insert(uses.end(), found.begin(), found.end());
    }
    return uses;
}

// Three steps for one use: find the declared resources it can mean, see that one of them is in a
// loaded group, and see that the files of all of them exist.
void IdCheck::checkResource(const Use& use, std::vector<std::string>& problems) const {
    const std::string where = use.name + " (" + use.place + "): ";
    // A printf pattern or a prefix stands for ids made at run time.
    const bool pattern = use.name.find('%') != std::string::npos;
    // back() needs a name that is not empty, which the scanners see to. A pattern that ends in "_"
    // counts as a pattern; matchesForm() handles both parts.
    const bool prefix = !pattern && use.name.back() == '_';
    std::vector<const Resource*> found;
    std::vector<std::string> names;
    if (pattern || prefix) {
        for (const auto& entry : mResources) {
            // names is filled in step with found, so that a missing file is reported under the
            // real id and not under the pattern.
            if (matchesForm(use.name, entry.first)) {
                found.push_back(&entry.second);
                names.push_back(entry.first);
            }
        }
    } else {
        // One id may be declared in more than one group; every entry found under it is considered.
        auto range = mResources.equal_range(use.name);
        for (auto it = range.first; it != range.second; ++it) {
            found.push_back(&it->second);
            names.push_back(it->first);
        }
    }
    // Without a declaration there is neither a group nor a file to check.
    if (found.empty()) {
        problems.push_back(where + (pattern || prefix ? "no resource id of this form"
                                                      : "not in any manifest of the game data"));
        return;
    }
    // Which groups are loaded before this code runs.
    std::vector<std::string> allowed;
    bool early = false;
    for (const char* name : kEarlyCode)
        early = early || use.place.find(name) != std::string::npos;
    // The use's own list comes first, then the shorter list for early code, then the global
    // groups. Early code cannot count on "common".
    if (!use.groups.empty()) {
        allowed = use.groups;
    } else if (early) {
        allowed = {"bootstrap", "init"};
    } else {
        allowed.assign(std::begin(kGlobalGroups), std::end(kGlobalGroups));
    }
    // For code without a group list, the id itself hints at the owner: "IMAGE_BALL_EYE" contains
    // "_BALL_", so any group beginning with "ball_" is accepted too. Which ball it is cannot be
    // told from the code.
    std::string ownerPrefix;
    if (use.name.find("_SCENE_") != std::string::npos ||
        use.name.find("_LEVEL_") != std::string::npos)
        ownerPrefix = "scene_";
    else if (use.name.find("_BALL_") != std::string::npos)
        ownerPrefix = "ball_";
    else if (use.name.find("_MOVIE_") != std::string::npos)
        ownerPrefix = "movie_";
    // One resource in a suitable group is enough. For a pattern that matches ten ids, a single
    // well-placed one satisfies this test.
    bool placed = false;
    for (const Resource* r : found) {
        const bool inAllowed =
            std::find(allowed.begin(), allowed.end(), r->group) != allowed.end() ||
            (!early && use.groups.empty() && !ownerPrefix.empty() &&
             startsWith(r->group, ownerPrefix));
        placed = placed || inAllowed;
    }
    if (!placed) {
        std::string groups;
        for (const Resource* r : found)
            groups += (groups.empty() ? "\"" : ", \"") + r->group + "\"";
        std::string wanted;
        for (const std::string& g : allowed)
            wanted += (wanted.empty() ? "\"" : ", \"") + g + "\"";
        if (!ownerPrefix.empty() && !early && use.groups.empty())
            wanted += ", \"" + ownerPrefix + "...\"";
        problems.push_back(where + "only in group " + groups +
                           ", which is not loaded before this code runs; put it in " + wanted);
    }
    // Here every match counts: each id a pattern may stand for must have its files. A font needs
    // two, the picture and its text file.
    for (size_t i = 0; i < found.size(); ++i) {
        const Resource& r = *found[i];
        std::vector<std::string> files;
        if (r.kind == "image")
            files = {r.path + ".png"};
        else if (r.kind == "sound")
            files = {r.path + ".ogg"};
        else if (r.kind == "font")
            files = {r.path + ".png", r.path + ".txt"};
        else
            problems.push_back(where + "declared as an unknown kind \"" + r.kind + "\"");
        for (const std::string& f : files) {
            if (!fileExists(f))
                problems.push_back(names[i] + " (" + use.place + "): its file " + f +
                                   " is missing from the game directory");
        }
    }
}

// Starts with the problems met while reading, as they may explain the missing names that follow.
std::vector<std::string> IdCheck::checkData() const {
    std::vector<std::string> problems = mReadProblems;
    const std::vector<std::string> uses = check(mDataUses);
    problems.insert(problems.end(), uses.begin(), uses.end());
    return problems;
}

// An empty result means that nothing was found wrong with the uses given. Problems come in the
// order of the uses, and one resource use can give several.
std::vector<std::string> IdCheck::check(const std::vector<Use>& uses) const {
    std::vector<std::string> problems;
    for (const Use& use : uses) {
        const std::string where = use.name + " (" + use.place + "): ";
        if (use.kind == "resource") {
            checkResource(use, problems);
        } else if (use.kind == "text") {
            if (mTexts.count(use.name) == 0)
                problems.push_back(where + "no such text in properties/text.xml");
        } else if (use.kind == "effect") {
            if (mEffects.count(use.name) == 0)
                problems.push_back(where + "no such effect in properties/fx.xml");
        } else if (use.kind == "animation") {
            const std::string file = "res/anim/" + use.name + ".anim" + animationSuffix();
            if (!fileExists(file))
                problems.push_back(where + "no animation file " + file);
        } else if (use.kind == "movie") {
            const std::string base = "res/movie/" + use.name + "/" + use.name;
            // The movie and its own manifest are needed together; if either is missing, the one
            // message names both.
            if (!fileExists(base + ".movie" + animationSuffix()) ||
                !fileExists(base + ".resrc.bin"))
                problems.push_back(where + "no cut-scene " + base + ".movie" + animationSuffix() +
                                   " with its manifest " + base + ".resrc.bin");
        } else if (use.kind == "level") {
            const std::string base = "res/levels/" + use.name + "/" + use.name;
            // A level consists of two files, and both must be there under the level's name.
            if (!fileExists(base + ".level.bin") || !fileExists(base + ".scene.bin"))
                problems.push_back(where + "no level " + base + ".level with its scene " + base +
                                   ".scene");
        } else if (use.kind == "scene") {
            // A scene of its own ("res/scenes/N.scene") or a level's ("res/levels/N/N.scene").
            if (!fileExists("res/scenes/" + use.name + ".scene.bin") &&
                !fileExists("res/levels/" + use.name + "/" + use.name + ".scene.bin"))
                problems.push_back(where + "no scene res/scenes/" + use.name +
                                   ".scene or res/levels/" + use.name + "/" + use.name + ".scene");
        } else if (use.kind == "unreadable") {
            problems.push_back(where + "cannot be read as XML");
        } else if (use.kind == "ball type") {
            const std::string file = "res/balls/" + use.name + "/balls.xml.bin";
            if (!fileExists(file))
                problems.push_back(where + "no ball type file " + file);
        }
    }
    return problems;
}
