// LinuxEnvironment: the save folder, the log file, the configuration file and its parameters,
// and the choice of languages.
#include "engine/platform/LinuxEnvironment.h"

#include "engine/core/SplitString.h"
#include "engine/core/Storage.h"
#include "engine/core/XmlText.h"
#include "engine/lib/LogLine.h"
#include "engine/platform/LinuxStorage.h"
#include "engine/platform/MakeDirectories.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Tesk {

namespace {

const char* const kSupportedLanguages[] = {"en", "de", "es", "fr", "it", "nl"};
const char kNoLocale[] = "(none)";

// A new file of the save folder as a stream (LinuxStorage::createFresh); null when it cannot be
// made.
FILE* openFresh(const std::string& path) {
    const int fd = LinuxStorage::createFresh(path);
    if (fd < 0) {
        return nullptr;
    }
    FILE* stream = fdopen(fd, "w");
    if (stream == nullptr) {
        ::close(fd);
    }
    return stream;
}

} // namespace

bool LinuxEnvironment::loadConfig() {
    const char* home = std::getenv("HOME");
    mSaveFolder = std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.Zorvale";
    const bool folderMade = makeDirectories(mSaveFolder, 0700);
    if (!folderMade) {
        TeskLib::logLine("Couldn't create directory \"%s\"!", mSaveFolder.c_str());
    }

    // Before anything of the folder is touched (the log is truncated next): a second copy of
    // the game on this folder would truncate the first one's log and, at its end, write back
    // the progress it read at its start over everything the first one saved since. Where the
    // lock cannot be taken at all, nothing proves that no other copy is there, so the game does
    // not start either. Only a folder that could not be made is passed: nothing can be written
    // there, by this copy or another.
    mSaveFolderLock.reset();
    auto lock = std::make_unique<SaveFolderLock>();
    std::string lockProblem;
    const SaveFolderLock::Result locked = lock->acquire(mSaveFolder, lockProblem);
    if (locked == SaveFolderLock::HELD_ELSEWHERE) {
        mStartProblem = "another copy of the game is already running with the save folder \"" +
                        mSaveFolder +
                        "\"; quit it first (two copies would overwrite each other's progress)";
        return false;
    }
    if (locked == SaveFolderLock::UNAVAILABLE && folderMade) {
        mStartProblem = "cannot make sure that no other copy of the game is using the save "
                        "folder \"" +
                        mSaveFolder + "\" (" + lockProblem +
                        "); the game does not start, so that no saved progress is overwritten: "
                        "\"" +
                        SaveFolderLock::FILE_NAME +
                        "\" there must be a file that the game can open and lock";
        return false;
    }
    mSaveFolderLock = std::move(lock);

    // Both made fresh: a link planted in their place is removed, never written through.
    if (FILE* logFile = openFresh(mSaveFolder + "/Zorvale.log")) {
        setLogFile(logFile);
        mLogStream = logFile;
    }

    if (FILE* lastRun = openFresh(mSaveFolder + "/LastRun.txt")) {
        char directory[1024];
        if (getcwd(directory, sizeof directory) != nullptr) {
            std::fprintf(lastRun, "gamedir=%s\n", directory);
        }
        std::fclose(lastRun);
    }

    std::string text;
    const std::string userConfig = mSaveFolder + "/config.txt";
    // The player's own file, so a link there is followed; but a pipe or a device in its place
    // would hold the start until someone writes to it: only a regular file is read.
    struct stat info;
    const int config = LinuxStorage::openToRead(userConfig, true, info);
    if (config >= 0 && !S_ISREG(info.st_mode)) {
        TeskLib::logLine("WARNING: \"%s\" is not a file; ignored\n", userConfig.c_str());
    } else if (config >= 0) {
        char chunk[1024];
        ssize_t got;
        while ((got = ::read(config, chunk, sizeof chunk)) != 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                TeskLib::logLine("WARNING: \"%s\" cannot be read (%s); ignored\n",
                                 userConfig.c_str(), std::strerror(errno));
                text.clear();
                break;
            }
            if (text.size() + static_cast<size_t>(got) > MAX_CONFIG_BYTES) {
                TeskLib::logLine("WARNING: \"%s\" is larger than %u bytes; ignored\n",
                                 userConfig.c_str(), static_cast<unsigned>(MAX_CONFIG_BYTES));
                text.clear();
                break;
            }
            text.append(chunk, static_cast<size_t>(got));
        }
    }
    if (config >= 0) {
        ::close(config);
    }
    if (text.empty()) {
        const char* builtIn = "properties/config.txt";
        int32_t handle = Storage::NO_HANDLE;
        if (mStorage->FileOpen(builtIn, Storage::STORAGE_READ | Storage::STORAGE_EXISTING,
                               &handle) == Storage::STORAGE_OK) {
            const int32_t size = mStorage->FileGetSize(handle);
            if (size > 0 && static_cast<size_t>(size) > MAX_CONFIG_BYTES) {
                TeskLib::logLine("ERROR: \"%s\" is larger than %u bytes; no configuration\n",
                                 builtIn, static_cast<unsigned>(MAX_CONFIG_BYTES));
            } else if (size > 0) {
                std::vector<char> buffer(static_cast<size_t>(size));
                // A data file that cannot be read whole is bad content, not a programming
                // error: no configuration then.
                if (mStorage->FileRead(handle, buffer.data(), size) == Storage::STORAGE_OK) {
                    text.assign(buffer.data(), buffer.size());
                } else {
                    TeskLib::logLine("ERROR: could not read \"%s\"; no configuration\n", builtIn);
                }
            }
            mStorage->FileClose(handle);
        }
    }
    if (!text.empty()) {
        parseConfig(text);
    }
    return true;
}

void LinuxEnvironment::parseConfig(const std::string& text) {
    TiXmlDocument document;
    if (!parseXmlText(document, text.data(), text.size())) {
        return;
    }
    const TiXmlElement* root = document.FirstChildElement();
    if (root == nullptr || std::strcmp(root->Value(), "config") != 0) {
        return;
    }
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        const char* tag = element->Value();
        if (std::strcmp(tag, "param") == 0) {
            const char* name = element->Attribute("name");
            const char* value = element->Attribute("value");
            if (name != nullptr && value != nullptr) {
                mParams[name] = value;
            }
        } else if (std::strcmp(tag, "env") == 0) {
            const char* name = element->Attribute("name");
            const char* value = element->Attribute("value");
            const char* overwrite = element->Attribute("overwrite");
            if (name != nullptr && value != nullptr) {
                const bool replace = overwrite != nullptr && std::strcmp(overwrite, "0") != 0 &&
                                     std::strcmp(overwrite, "false") != 0;
                setenv(name, value, replace ? 1 : 0);
            }
        } else {
            TeskLib::logLine("Unrecognized tag (%s) in configuration ignored!\n", tag);
        }
    }
}

void LinuxEnvironment::chooseLanguages(const std::string& list, const char* localeName,
                                       std::string& primary, std::string& secondary) {
    std::vector<std::string> entries;
    splitString(list, ", ", entries);
    for (std::string& entry : entries) {
        if (entry != "auto") {
            continue;
        }
        const char* matched = nullptr;
        if (localeName != nullptr) {
            for (const char* code : kSupportedLanguages) {
                if (std::strncmp(localeName, code, 2) == 0) {
                    matched = code;
                    break;
                }
            }
        }
        if (matched != nullptr) {
            TeskLib::logLine("Locale %s matched to language %s.\n", localeName, matched);
            entry = matched;
        } else {
            TeskLib::logLine("No supported language found for locale %s.\n",
                             localeName != nullptr ? localeName : kNoLocale);
            entry = "en";
        }
    }
    primary = entries.size() > 0 ? entries[0] : std::string();
    secondary = entries.size() > 1 ? entries[1] : std::string();
}

bool LinuxEnvironment::getStringParam(const char* name, std::string& value) const {
    auto it = mParams.find(name);
    if (it == mParams.end()) {
        return false;
    }
    value = it->second;
    return true;
}

bool LinuxEnvironment::getIntParam(const char* name, int& value) const {
    auto it = mParams.find(name);
    if (it == mParams.end()) {
        return false;
    }
    const char* p = it->second.c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (number <= static_cast<long long>(INT_MAX) + 1) {
            number = number * 10 + (*p - '0');
        }
    }
    if (negative) {
        number = -number;
    }
    value = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, number)));
    return true;
}

int LinuxEnvironment::getUiInset() {
    int inset = 0;
    getIntParam("ui_inset", inset);
    return inset;
}

} // namespace Tesk
