/*
 * Parsing a manifest creates one resource per path and enters it in the path map, which owns it,
 * and in the id map, which only points at it. A group is just a list of paths: loading or
 * releasing it looks each one up in the path map and adds or drops one reference, so files shared
 * between groups need no special care. Lookups by id check the kind with a dynamic_cast and add no
 * reference. A manifest must be parsed before its groups can be loaded, and the string tables are
 * read in the constructor, after the language codes have been checked.
 */
#include "engine/core/ResourceManager.h"

#include "engine/core/BlankFont.h"
#include "engine/core/Crypto.h"
#include "engine/core/DataName.h"
#include "engine/core/Environment.h"
#include "engine/core/Font.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceGroup.h"
#include "engine/core/ResourceLoader.h"
#include "engine/core/Sound.h"
#include "engine/core/XmlFileHooks.h"
#include "engine/core/XmlText.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <tinyxml.h>

namespace Tesk {

namespace {

// The order matters: the first entry is the main table, and an id present in both tables ends up
// with the text of the second.
const char* const STRING_TABLES[] = {"properties/text.xml", "properties/profanity.xml"};

// Both slash styles count, and the empty test comes first because back() needs at least one
// character.
bool endsInSeparator(const std::string& folder) {
    return !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
}

// Keeps the full-screen toggle off while resources are loaded or freed.
class FullScreenToggleOff {
public:
    // Tied to a scope so that early returns also turn the toggle on again.
    FullScreenToggleOff() { Environment::instance()->disableFullScreenToggle(); }
    ~FullScreenToggleOff() { Environment::instance()->enableFullScreenToggle(); }
    // A copy's destructor would enable the toggle a second time, so copying is ruled out.
    FullScreenToggleOff(const FullScreenToggleOff&) = delete;
    FullScreenToggleOff& operator=(const FullScreenToggleOff&) = delete;
};

} // namespace

// The codes are checked before any table is read, because loadStrings compares attribute names
// with them and the primary code becomes part of a file name. The key is passed on to the reads
// and not kept.
ResourceManager::ResourceManager(ResourceLoader* loader, const unsigned char* dataKey,
                                 const std::string& primaryLanguage,
                                 const std::string& secondaryLanguage)
    : mLoader(loader), mPrimaryLanguage(checkedLanguage(primaryLanguage)),
      mSecondaryLanguage(checkedLanguage(secondaryLanguage)) {
    for (const char* table : STRING_TABLES) {
        const bool read = loadStrings(table, std::string(table) + ".bin", dataKey);
        // This compares pointers, not text; it works because mainStringTable returns the very
        // array element that the loop visits.
        if (table == mainStringTable()) {
            mHasMainStringTable = read;
        }
    }
    // Read last so that its texts replace those of the same id. With the primary language "de" the
    // file is properties/text.de.xml, or properties/text.de.xml.bin with a key; when it is absent
    // the earlier texts stay.
    if (!mPrimaryLanguage.empty()) {
        std::string table = "properties/text." + mPrimaryLanguage + ".xml";
        loadStrings(table, table + ".bin", dataKey);
    }
}

// Groups go before resources, because releasePaths finds the resources through mResourcesByPath.
// Each load of a group added one reference per path, so a group loaded three times is released
// three times.
ResourceManager::~ResourceManager() {
    for (auto& entry : mGroups) {
        ResourceGroup* group = entry.second;
        for (int i = group->getLoadCount(); i > 0; --i) {
            releasePaths(group);
        }
        delete group;
    }
    mGroups.clear();
    for (auto& entry : mResourcesByPath) {
        // Every load must have been matched by now (getImageByPath callers release their own).
        TESK_ASSERT(!entry.second->isLoaded());
        // Deleting goes through the path map, where each resource stands once; several ids may
        // point at the same object, which would then be deleted twice.
        delete entry.second;
    }
    mResourcesByPath.clear();
    mResourcesById.clear();
    mText.clear();
    mParsedManifests.clear();
}

// An empty code means that no language is set and passes without a warning. A refused code becomes
// empty, which the rest of the class treats the same way, and the log shows at most 16 characters
// of it.
std::string ResourceManager::checkedLanguage(const std::string& code) {
    if (code.empty() || ResourceLoader::isValidLanguageCode(code)) {
        return code;
    }
    TeskLib::logLine("WARNING: ResourceManager: ignoring language code \"%.16s\"\n", code.c_str());
    return std::string();
}

bool ResourceManager::readDocument(TiXmlDocument& document, const std::string& plainPath,
                                   const std::string& encryptedPath, const unsigned char* dataKey) {
    const std::string& file = dataKey != nullptr ? encryptedPath : plainPath;
    XmlRefusal refusal = XmlRefusal::None;
    if (dataKey != nullptr) {
        char* text = nullptr;
        size_t size = 0;
        // A file that readFile cannot deliver is reported to the caller only by the false answer,
        // without a log line.
        if (!readFile(dataKey, file.c_str(), &text, &size)) {
            return false;
        }
        parseXmlText(document, text, size, TIXML_ENCODING_UTF8, XML_DATA_LIMITS, &refusal);
        // The buffer belongs to this method once readFile has succeeded. It is freed here, ahead
        // of the error test, so that the early return below cannot leak it.
        delete[] text;
    } else if (!loadXmlDocument(document, plainPath.c_str(), &refusal)) {
        // Only a file that cannot be opened counts as missing; any other load error falls through
        // to the shared test below, which logs it.
        if (document.ErrorId() == TiXmlBase::TIXML_ERROR_OPENING_FILE) {
            return false;
        }
    }
    // A document can parse without error and still have no root, for instance when it holds only a
    // comment. Both callers use RootElement() unchecked, so that case has to fail here.
    if (document.Error() || document.RootElement() == nullptr) {
        TeskLib::logLine("ERROR: could not parse \"%s\": %s\n", file.c_str(),
                         document.Error() ? xmlErrorText(document, refusal) : "no root element");
        return false;
    }
    return true;
}

const char* ResourceManager::mainStringTable() {
    return STRING_TABLES[0];
}

bool ResourceManager::loadStrings(const std::string& plainPath, const std::string& encryptedPath,
                                  const unsigned char* dataKey) {
    TiXmlDocument document;
    // A missing table is simply absent.
    if (!readDocument(document, plainPath, encryptedPath, dataKey)) {
        return false;
    }
    for (TiXmlElement* element = document.RootElement()->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        const char* id = element->Attribute("id");
        const char* text = element->Attribute("text");
        // The element name is matched with its case here, unlike the names in manifests: a
        // <String> is skipped with the warning. The null tests protect the map access and the
        // UString below.
        if (std::strcmp(element->Value(), "string") != 0 || id == nullptr || text == nullptr) {
            TeskLib::logLine(
                "WARNING: ResourceManager: skipping a <%s> without id and text in \"%s\"\n",
                element->Value(), plainPath.c_str());
            continue;
        }
        // A primary-language attribute always wins; of several secondary ones the last wins.
        const char* value = text;
        // With primary "de" and secondary "fr", an element holding text "x", fr "y" and de "z", in
        // that order, takes y, then z, and stops. Without the de attribute it keeps y, and with
        // neither it keeps x.
        for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const char* name = attribute->Name();
            // "id" is itself a well-formed two-letter code, so without this skip a primary
            // language of that name would show the identifier as the text.
            if (strcasecmp(name, "id") == 0 || strcasecmp(name, "text") == 0) {
                continue;
            }
            if (!mPrimaryLanguage.empty() && mPrimaryLanguage == name) {
                value = attribute->Value();
                break;
            }
            if (!mSecondaryLanguage.empty() && mSecondaryLanguage == name) {
                value = attribute->Value();
            }
        }
        // Assignment, not insertion: a later element or table replaces an earlier text of the same
        // id, which the language table read last depends on.
        mText[id] = UString(value);
    }
    return true;
}

// Manifests are told apart by the exact path string, so two spellings of one file would be parsed
// twice.
bool ResourceManager::parseResourceFile(const std::string& path, const unsigned char* dataKey) {
    if (std::find(mParsedManifests.begin(), mParsedManifests.end(), path) !=
        mParsedManifests.end()) {
        return true;
    }
    TiXmlDocument document;
    if (!readDocument(document, path, path + ".bin", dataKey)) {
        return false;
    }
    // From here on the manifest counts as parsed and the answer is true, even when some of its
    // groups or entries are skipped with a warning.
    mParsedManifests.push_back(path);
    for (TiXmlElement* element = document.RootElement()->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        if (strcasecmp(element->Value(), "resources") != 0) {
            TeskLib::logLine("WARNING: ResourceManager: skipping <%s> in \"%s\"\n",
                             element->Value(), path.c_str());
            continue;
        }
        parseResourceGroup(element, path);
    }
    return true;
}

// The new group is filled apart and enters mGroups only at the end, so an older group of the same
// id stays complete until its loads can be handed over. The resources, in contrast, are registered
// one by one during the loop.
void ResourceManager::parseResourceGroup(TiXmlElement* groupElement, const std::string& manifest) {
    TESK_ASSERT(mLoader != nullptr);
    const char* groupId = groupElement->Attribute("id");
    if (groupId == nullptr) {
        TeskLib::logLine(
            "WARNING: ResourceManager: skipping a resource group without id in \"%s\"\n",
            manifest.c_str());
        return;
    }
    ResourceGroup* group = new ResourceGroup();
    std::string folder;
    std::string prefix;
    for (TiXmlElement* element = groupElement->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        const char* kind = element->Value();
        // The defaults hold for the elements after this one, up to the next SetDefaults. Both
        // values are replaced together: an attribute left out resets its value to empty instead of
        // keeping the earlier one.
        if (strcasecmp(kind, "SetDefaults") == 0) {
            const char* idPrefix = element->Attribute("idprefix");
            const char* defaultPath = element->Attribute("path");
            prefix = idPrefix != nullptr ? idPrefix : "";
            folder = defaultPath != nullptr ? defaultPath : "";
            if (!folder.empty() && !endsInSeparator(folder)) {
                folder += '/';
            }
            // Paths are map keys, so a leading "./" is cut to let "./images" and "images" meet in
            // the same entries. Since the separator is added first, a plain "." becomes "./" and
            // then the empty folder.
            if (folder.compare(0, 2, "./") == 0 || folder.compare(0, 2, ".\\") == 0) {
                folder.erase(0, 2);
            }
            continue;
        }
        const char* id = element->Attribute("id");
        const char* path = localisedPath(element);
        if (id == nullptr || path == nullptr) {
            TeskLib::logLine(
                "WARNING: ResourceManager: skipping a <%s> without id or path in group %s\n", kind,
                groupId);
            continue;
        }
        // Both are plain joins: prefix "IMAGE_" with id "LOGO" gives "IMAGE_LOGO", and folder
        // "images/" with path "logo" gives "images/logo". The checks below take the joined path,
        // because the folder comes from the manifest too.
        std::string fullId = prefix + id;
        std::string fullPath = folder + path;
        auto skip = [&](const char* why) {
            TeskLib::logLine(
                "WARNING: ResourceManager: skipping %s in group %s of \"%s\": path \"%s\" %s\n",
                nameForLog(fullId).c_str(), nameForLog(groupId).c_str(), manifest.c_str(),
                nameForLog(fullPath).c_str(), why);
        };
        // A level folder brings its own manifest: its paths must not reach outside the game.
        if (!isSafeDataPath(fullPath)) {
            skip("leaves the game folder");
            continue;
        }
        if (mResourcesByPath.count(fullPath) != 0) {
            // One file, one resource: an image and a sound of the same path would share the
            // first one's object, and the second id would answer as the wrong kind.
            if (!isOfKind(mResourcesByPath[fullPath], kind)) {
                skip("is already a resource of another kind");
                continue;
            }
            // No second object is made: the new id becomes another name for the registered
            // resource, and the path joins this group as well.
            addExistingResource(fullId, fullPath, group);
            continue;
        }
        Resource* resource = createResource(kind, fullPath);
        if (resource == nullptr) {
            TeskLib::logLine("WARNING: ResourceManager: unknown resource kind <%s> in group %s\n",
                             kind, groupId);
            continue;
        }
        addResource(fullId, fullPath, group, resource);
    }

    auto existing = mGroups.find(groupId);
    if (existing == mGroups.end()) {
        mGroups[groupId] = group;
        return;
    }
    // A later element with the same id replaces the group. Its owners still hold the old
    // group's loads and will unload by id, so the new group takes them over: load the new
    // paths first (files shared by both stay loaded), then let the old ones go.
    ResourceGroup* old = existing->second;
    // Say the old group was loaded twice with files A and B, and the new one lists B and C.
    // Loading the new one twice takes B from 2 to 4 and C from 0 to 2; releasing the old one twice
    // takes A to 0, which frees it, and B back to 2 without ever being freed.
    int loads = old->getLoadCount();
    if (loads > 0) {
        FullScreenToggleOff toggleOff;
        for (int i = 0; i < loads; ++i) {
            loadPaths(group);
        }
        for (int i = 0; i < loads; ++i) {
            releasePaths(old);
        }
    }
    // loadPaths and releasePaths leave the load count alone, so it is carried over by hand;
    // otherwise the owners' later unloads would find 0 and release nothing.
    group->setLoadCount(loads);
    // Resources that only the old group listed stay registered under their paths and ids; just the
    // group object goes.
    delete old;
    existing->second = group;
}

// With primary "de" and secondary "en", an element with path "logo" and en "logo_en" gives
// "logo_en". The result points into the element, so it must be copied before the document goes, as
// the caller does when it builds the full path.
const char* ResourceManager::localisedPath(const TiXmlElement* element) const {
    for (const std::string* language : {&mPrimaryLanguage, &mSecondaryLanguage}) {
        if (!language->empty()) {
            if (const char* path = element->Attribute(language->c_str())) {
                return path;
            }
        }
    }
    return element->Attribute("path");
}

// A new kind has to be added here and in isOfKind together; otherwise a second entry for the same
// path would be refused as a resource of another kind.
Resource* ResourceManager::createResource(const std::string& elementName, const std::string& path) {
    const char* kind = elementName.c_str();
    if (strcasecmp(kind, "image") == 0) {
        return mLoader->createImage(path);
    }
    if (strcasecmp(kind, "font") == 0) {
        return new Font(mLoader, path);
    }
    if (strcasecmp(kind, "sound") == 0) {
        return mLoader->createSound(path);
    }
    return nullptr;
}

// Judges by the real type of the object, not by the element that declared it, so it also works for
// images that getImageByPath registered without a manifest. An unknown kind answers false.
bool ResourceManager::isOfKind(const Resource* resource, const char* kind) {
    if (strcasecmp(kind, "image") == 0) {
        return dynamic_cast<const Image*>(resource) != nullptr;
    }
    if (strcasecmp(kind, "font") == 0) {
        return dynamic_cast<const Font*>(resource) != nullptr;
    }
    if (strcasecmp(kind, "sound") == 0) {
        return dynamic_cast<const Sound*>(resource) != nullptr;
    }
    return false;
}

// The manager takes ownership here. The path must be new, or the assignment would lose the only
// owning pointer to the older resource; an id already in use simply moves to the new resource.
void ResourceManager::addResource(const std::string& id, const std::string& path,
                                  ResourceGroup* group, Resource* resource) {
    TESK_ASSERT(resource != nullptr);
    group->addPath(path);
    mResourcesByPath[path] = resource;
    mResourcesById[id] = resource;
}

// The path must already be registered, since operator[] would otherwise add a null entry. Two ids
// for one file in the same group still cost one reference per load, because addPath ignores the
// repeated path.
void ResourceManager::addExistingResource(const std::string& id, const std::string& path,
                                          ResourceGroup* group) {
    group->addPath(path);
    mResourcesById[id] = mResourcesByPath[path];
}

// Fonts, sounds and unknown paths fail the cast and are left out. Paths are unique within a group,
// but over several groups a shared image is appended once for each.
void ResourceManager::collectUnloadedImages(ResourceGroup* group, std::vector<Image*>& images) {
    for (const std::string& path : group->getPaths()) {
        Image* image = dynamic_cast<Image*>(findByPath(path));
        if (image != nullptr && !image->isLoaded()) {
            images.push_back(image);
        }
    }
}

void ResourceManager::beginPrefetch(const std::vector<std::string>& groupIds) {
    std::vector<Image*> images;
    for (const std::string& id : groupIds) {
        auto found = mGroups.find(id);
        if (found != mGroups.end()) {
            collectUnloadedImages(found->second, images);
        }
    }
    // Called even with an empty list, so that the endGroup from endPrefetch always has its
    // partner.
    if (mLoader != nullptr) {
        mLoader->beginGroup(images);
    }
}

void ResourceManager::endPrefetch() {
    if (mLoader != nullptr) {
        mLoader->endGroup();
    }
}

bool ResourceManager::loadPaths(ResourceGroup* group) {
    std::vector<Image*> images;
    // Gathered before the loop, because an image counts as loaded as soon as its own load has run.
    collectUnloadedImages(group, images);
    // Every way out of the loop below ends the group at the loader.
    struct GroupAtLoader {
        ResourceLoader* loader;
        ~GroupAtLoader() {
            if (loader != nullptr) {
                loader->endGroup();
            }
        }
    } groupAtLoader{mLoader};
    if (mLoader != nullptr) {
        mLoader->beginGroup(images);
    }
    bool result = true;
    // The loop goes on after a failure because releasePaths later releases every path of the
    // group. A failed Resource::load has still counted, so stopping early would leave later paths
    // with more releases than loads.
    for (const std::string& path : group->getPaths()) {
        Resource* resource = findByPath(path);
        TESK_ASSERT(resource != nullptr);
        if (resource == nullptr || !resource->load()) {
            result = false;
        }
    }
    return result;
}

// The counterpart of one loadPaths call. It does not touch the group's load count, so its callers
// adjust or discard that themselves.
void ResourceManager::releasePaths(ResourceGroup* group) {
    for (const std::string& path : group->getPaths()) {
        Resource* resource = findByPath(path);
        TESK_ASSERT(resource != nullptr);
        if (resource != nullptr) {
            resource->release();
        }
    }
}

bool ResourceManager::loadResourceGroup(const std::string& groupId) {
    auto found = mGroups.find(groupId);
    if (found == mGroups.end()) {
        TeskLib::logLine("WARNING: ResourceManager: no resource group \"%s\"\n", groupId.c_str());
        return false;
    }
    ResourceGroup* group = found->second;
    FullScreenToggleOff toggleOff;
    const bool result = loadPaths(group);
    // The count rises even when some file failed, since the other files, and the failed one's
    // count, are held all the same. A false answer for a known group therefore still needs its
    // unload.
    group->setLoadCount(group->getLoadCount() + 1);
    return result;
}

void ResourceManager::unloadResourceGroup(const std::string& groupId) {
    auto found = mGroups.find(groupId);
    if (found == mGroups.end()) {
        TeskLib::logLine("WARNING: ResourceManager: no resource group \"%s\"\n", groupId.c_str());
        return;
    }
    ResourceGroup* group = found->second;
    // Without this test an extra unload would take away references that other groups hold on
    // shared files.
    if (group->getLoadCount() <= 0) {
        return;
    }
    FullScreenToggleOff toggleOff;
    releasePaths(group);
    group->setLoadCount(group->getLoadCount() - 1);
}

// Resource::reload answers false for what is not loaded and keeps the reference count otherwise.
// The results are not collected, so a failed reload does not stop the rest.
void ResourceManager::reloadAll() {
    FullScreenToggleOff toggleOff;
    for (auto& entry : mResourcesByPath) {
        entry.second->reload();
    }
}

// Calls destroy directly on each registered resource, loaded or not, instead of releasing it, so
// outstanding references stay counted. Resource::load skips init while the count is above 0, so a
// further load would not bring the data back; initAll does that.
void ResourceManager::destroyAll(bool full) {
    FullScreenToggleOff toggleOff;
    for (auto& entry : mResourcesByPath) {
        entry.second->destroy(full);
    }
}

// Runs over the same resources as destroyAll, again without changing counts, and ignores the
// result of each init.
void ResourceManager::initAll(bool full) {
    FullScreenToggleOff toggleOff;
    for (auto& entry : mResourcesByPath) {
        entry.second->init(full);
    }
}

// No reference is added, so the caller must not release the image, and its pixels last only as
// long as a group or a getImageByPath caller holds it. An unknown id and an id of another kind
// both fail the cast and share one warning.
Image* ResourceManager::getImage(const std::string& id) {
    Resource* resource = findById(id);
    Image* image = dynamic_cast<Image*>(resource);
    if (image == nullptr) {
        TeskLib::logLine("[WARNING: ResourceManager::getImage] image with id %s not found\n",
                         id.c_str());
        return nullptr;
    }
    // Data may name an image of a group that is not loaded; an unloaded image has no pixels.
    if (!image->isLoaded()) {
        TeskLib::logLine("WARNING: ResourceManager::getImage: image %s is not loaded; no image\n",
                         id.c_str());
        return nullptr;
    }
    return image;
}

// An id that belongs to another kind of resource fails the cast and gives null without a line,
// just like an unknown one.
Sound* ResourceManager::getSound(const std::string& id) {
    Sound* sound = dynamic_cast<Sound*>(findById(id));
    if (sound != nullptr && !sound->isLoaded()) {
        TeskLib::logLine("WARNING: ResourceManager::getSound: sound %s is not loaded; no sound\n",
                         id.c_str());
        return nullptr;
    }
    return sound;
}

Font* ResourceManager::getFont(const std::string& id) {
    // Every caller draws with the answer, and the id or the font's files come from data: a
    // font that cannot be had is reported and replaced by the blank one, which draws nothing.
    Resource* resource = findById(id);
    if (resource == nullptr) {
        TeskLib::logLine("WARNING: ResourceManager::getFont: no font %s; its text is not drawn\n",
                         id.c_str());
        return BlankFont::get();
    }
    Font* font = dynamic_cast<Font*>(resource);
    if (font == nullptr) {
        TeskLib::logLine(
            "ERROR: ResourceManager::getFont: %s is not a font; its text is not drawn\n",
            id.c_str());
        return BlankFont::get();
    }
    // The font is asked whether it can draw, not whether it is loaded: a failed init still raises
    // the reference count, so isLoaded alone would not reveal it.
    if (!font->isUsable()) {
        TeskLib::logLine(
            "ERROR: ResourceManager::getFont: font %s did not load; its text is not drawn\n",
            id.c_str());
        return BlankFont::get();
    }
    return font;
}

// isLoaded reads the reference count, which Resource::load raises even when init fails, so an
// answer means that the image is held, not that its file was decoded.
Image* ResourceManager::findLoadedImage(const std::string& id) {
    Image* image = dynamic_cast<Image*>(findById(id));
    return image != nullptr && image->isLoaded() ? image : nullptr;
}

Sound* ResourceManager::findLoadedSound(const std::string& id) {
    Sound* sound = dynamic_cast<Sound*>(findById(id));
    return sound != nullptr && sound->isLoaded() ? sound : nullptr;
}

Font* ResourceManager::findUsableFont(const std::string& id) {
    Font* font = dynamic_cast<Font*>(findById(id));
    return font != nullptr && font->isUsable() ? font : nullptr;
}

// Lets a caller test for a text without the warning and the id that getString would answer with.
bool ResourceManager::hasString(const std::string& id) {
    return mText.count(id) != 0;
}

UString ResourceManager::getString(const std::string& id) {
    auto found = mText.find(id);
    if (found == mText.end()) {
        // The id shows the player which text is missing, where an empty text would hide it.
        TeskLib::logLine("WARNING: ResourceManager::getString: no string %.64s; the id is shown\n",
                         id.c_str());
        return UString(id.c_str());
    }
    return found->second;
}

Image* ResourceManager::getImageByPath(const std::string& path) {
    if (Resource* known = findByPath(path)) {
        Image* image = dynamic_cast<Image*>(known);
        if (image == nullptr) {
            return nullptr;
        }
        if (!image->load()) {
            // A failed load has still counted, so it is taken back here; the caller gets null and
            // has nothing to release.
            image->release();
            return nullptr;
        }
        return image;
    }
    TESK_ASSERT(mLoader != nullptr);
    Image* image = mLoader->createImage(path);
    if (image == nullptr) {
        return nullptr;
    }
    if (!image->load()) {
        // The count must return to 0 before the object is deleted. Nothing else points at it yet,
        // because it is registered only after a successful load, and so the next call for this
        // path starts afresh.
        image->release();
        delete image;
        return nullptr;
    }
    // The manager keeps the object after the caller's release and deletes it in its destructor. It
    // has no id, so findById cannot reach it until a manifest entry with the same path adds one.
    mResourcesByPath[path] = image;
    return image;
}

// The map is sorted by id, which gives the order. "SOUND_CLICK" matches and "SOU" does not, and a
// sound with two such ids is appended twice. Whether it is loaded is not checked.
void ResourceManager::getAllSounds(std::vector<Sound*>& sounds) {
    for (auto& entry : mResourcesById) {
        if (entry.first.compare(0, 5, "SOUND") == 0) {
            sounds.push_back(dynamic_cast<Sound*>(entry.second));
        }
    }
}

bool ResourceManager::hasGroup(const std::string& groupId) const {
    return mGroups.count(groupId) != 0;
}

int ResourceManager::getGroupLoadCount(const std::string& groupId) const {
    auto found = mGroups.find(groupId);
    return found == mGroups.end() ? 0 : found->second->getLoadCount();
}

// Uses find, since operator[] would insert a null entry for an unknown path and later loops over
// the map would call through it.
Resource* ResourceManager::findByPath(const std::string& path) const {
    auto found = mResourcesByPath.find(path);
    return found == mResourcesByPath.end() ? nullptr : found->second;
}

Resource* ResourceManager::findById(const std::string& id) const {
    auto found = mResourcesById.find(id);
    return found == mResourcesById.end() ? nullptr : found->second;
}

// Writes to standard output, not to the log, and changes nothing.
void ResourceManager::dump() {
    const std::string rule(63, '=');
    std::printf("%s\n", rule.c_str());
    std::printf("------------------- ResourceManager: files --------------------\n");
    for (const std::string& manifest : mParsedManifests) {
        std::printf("file: %s\n", manifest.c_str());
    }
    std::printf("------------------- ResourceManager: groups --------------------\n");
    for (auto& entry : mGroups) {
        std::printf("group(%p): %s\n", static_cast<void*>(entry.second), entry.first.c_str());
    }
    std::printf("------------------- ResourceManager: resources -----------------\n");
    for (auto& entry : mResourcesById) {
        // Looks for the first id, in map order, of the same resource, which makes shared files
        // visible: if ids A and B name one file, the lines end in A=A and B=A. The inner loop
        // finds the entry itself at the latest.
        const std::string* firstId = &entry.first;
        for (auto& other : mResourcesById) {
            if (other.second == entry.second) {
                firstId = &other.first;
                break;
            }
        }
        std::printf("resource(%p): %s=%s\n", static_cast<void*>(entry.second), entry.first.c_str(),
                    firstId->c_str());
    }
    std::printf("%s\n", rule.c_str());
}

} // namespace Tesk
