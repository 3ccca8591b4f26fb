#pragma once
// Finds every image, sound, font and text by its string id.
//
// Resources are declared in XML manifests, grouped into named groups that are loaded and
// unloaded as wholes, and counted by reference: a file shared by several groups is loaded once
// and freed when the last group lets it go. Texts come from the string tables read once at
// construction, with the player's primary language preferred over the secondary one.
//
// Rules of use:
// - Manifests (and string tables) are read encrypted, from their path with ".bin" appended,
//   when a data key is given, else as plain XML through the file layer. A manifest is parsed
//   once: a second parse of the same path answers true at once. One that cannot be read or
//   parsed answers false, with an "ERROR: " line, and may be tried again later.
// - Every loadResourceGroup must be matched by one unloadResourceGroup (the group counts its
//   loads; unloading a group that is not loaded changes nothing). Every image fetched with
//   getImageByPath must be released by the caller. The manager owns all resources.
// - No lookup asserts: ids and manifests come from data. getImage answers null with a
//   "WARNING" line for an unknown id or an image that is not loaded; getSound answers null,
//   silently for an unknown id and with a "WARNING" line for a sound that is not loaded;
//   getFont answers the blank font (BlankFont) with a line for an unknown id, another kind of
//   resource or a font that cannot draw (Font::isUsable); getString answers the id itself with
//   a "WARNING" line for an unknown id.
// - Ids read from data files may name anything, including resources of a group that is not
//   loaded: loaders look them up with findLoadedImage, findLoadedSound and findUsableFont,
//   which say nothing, and skip what they refuse with a line naming their own file.
// - Language codes must be two or three lowercase ASCII letters; anything else is logged and
//   ignored, since the codes become parts of file paths.
// - No locks: calls that change the manager must not overlap with any other call.
#include "engine/core/UString.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

namespace Tesk {

class Font;
class Image;
class Resource;
class ResourceGroup;
class ResourceLoader;
class Sound;

class ResourceManager {
public:
    // `dataKey` (24 bytes, or null for plain files) is used for the string tables only; each
    // manifest is given its own.
    ResourceManager(ResourceLoader* loader, const unsigned char* dataKey,
                    const std::string& primaryLanguage, const std::string& secondaryLanguage);
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    virtual bool parseResourceFile(const std::string& path, const unsigned char* dataKey);
    // True when every resource of the group loaded; a failure does not stop the others.
    virtual bool loadResourceGroup(const std::string& groupId);
    // Hands the pictures of these declared groups that are not loaded yet to the loader to
    // decode ahead (unknown groups are skipped), for loads of the groups that follow until
    // endPrefetch: a load decodes ahead only for its own group otherwise, which does not help
    // many small groups loaded one after another (the cut-scenes', a picture or two each).
    // Every beginPrefetch is matched by one endPrefetch before another begins; endPrefetch
    // frees what no load took.
    void beginPrefetch(const std::vector<std::string>& groupIds);
    void endPrefetch();
    virtual void unloadResourceGroup(const std::string& groupId);
    virtual void reloadAll();
    virtual void destroyAll(bool full);
    virtual void initAll(bool full);
    virtual Image* getImage(const std::string& id);
    virtual bool hasString(const std::string& id);
    virtual UString getString(const std::string& id);
    virtual Sound* getSound(const std::string& id);
    virtual Font* getFont(const std::string& id);
    // The image or sound registered under the id when its group is loaded, else null (unknown
    // id, another kind of resource, or not loaded). No log line, no assertion.
    virtual Image* findLoadedImage(const std::string& id);
    virtual Sound* findLoadedSound(const std::string& id);
    // The font registered under the id when it is loaded and usable (the rule getFont refuses
    // by), else null. No log line, no assertion.
    virtual Font* findUsableFont(const std::string& id);
    // One more reference to the image of that path (registered under its path alone when new);
    // null when it cannot be loaded. The caller releases it.
    virtual Image* getImageByPath(const std::string& path);

    // Appends, in id order, the sound of every id starting with "SOUND" (null for another kind).
    void getAllSounds(std::vector<Sound*>& sounds);
    void dump();

    // True when the main string table (the first of the tables, which every text of the game's
    // screens comes from) was read at construction; a game cannot start without it.
    bool hasMainStringTable() const { return mHasMainStringTable; }
    static const char* mainStringTable();

    const std::string& getPrimaryLanguage() const { return mPrimaryLanguage; }
    const std::string& getSecondaryLanguage() const { return mSecondaryLanguage; }
    bool hasGroup(const std::string& groupId) const;
    // How often the group is loaded (0 for an unknown group).
    int getGroupLoadCount(const std::string& groupId) const;
    // The resource registered under a path or an id, or null.
    Resource* findByPath(const std::string& path) const;
    Resource* findById(const std::string& id) const;

protected:
    // False when the table cannot be read or parsed (it is then simply absent).
    bool loadStrings(const std::string& plainPath, const std::string& encryptedPath,
                     const unsigned char* dataKey);
    void parseResourceGroup(TiXmlElement* groupElement, const std::string& manifest);
    Resource* createResource(const std::string& elementName, const std::string& path);
    void addResource(const std::string& id, const std::string& path, ResourceGroup* group,
                     Resource* resource);
    void addExistingResource(const std::string& id, const std::string& path, ResourceGroup* group);
    // Whether `resource` is what a manifest element named `kind` ("Image", "Font", "Sound") makes.
    static bool isOfKind(const Resource* resource, const char* kind);

private:
    // Reads the encrypted file with a key, else the plain one. False without a line when the
    // file is missing, with an "ERROR: " line when it does not parse.
    bool readDocument(TiXmlDocument& document, const std::string& plainPath,
                      const std::string& encryptedPath, const unsigned char* dataKey);
    // Loads every resource of the group once; true when all of them loaded.
    bool loadPaths(ResourceGroup* group);
    // Appends the group's images that are not loaded.
    void collectUnloadedImages(ResourceGroup* group, std::vector<Image*>& images);
    void releasePaths(ResourceGroup* group);
    std::string checkedLanguage(const std::string& code);
    // The element's path attribute for the primary language, else the secondary one, else the
    // plain "path"; null when it has none.
    const char* localisedPath(const TiXmlElement* element) const;

    ResourceLoader* mLoader;
    std::vector<std::string> mParsedManifests;
    std::map<std::string, ResourceGroup*> mGroups;
    std::map<std::string, Resource*> mResourcesByPath;
    std::map<std::string, Resource*> mResourcesById;
    std::map<std::string, UString> mText;
    std::string mPrimaryLanguage;
    std::string mSecondaryLanguage;
    bool mHasMainStringTable = false;
};

} // namespace Tesk
