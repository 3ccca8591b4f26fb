// Resource manifests and string tables: the manager reads its string tables at construction
// and a manifest on request, then every group the manifest declared is loaded and unloaded.
// The input serves as both, read as plain XML through the storage.
#include "FuzzSupport.h"

#include "engine/core/DataName.h"
#include "engine/core/Font.h"
#include "engine/core/Resource.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/XmlFileHooks.h"
#include "support/FakeEnvironment.h"
#include "support/FakeStorage.h"

#include <set>
#include <strings.h>
#include <tinyxml.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeEnvironment env;
    FakeStorage storage;
    env.setStorage(&storage);
    Tesk::Environment::installXmlFileHooks();
    const std::string text(reinterpret_cast<const char*>(data), size);
    storage.addFile("properties/text.xml", text);
    storage.addFile("properties/text.de.xml", text);
    storage.addFile("res/manifest.xml", text);
    FuzzLoader loader;
    {
        Tesk::ResourceManager manager(&loader, nullptr, "de", "fr");
        if (manager.parseResourceFile("res/manifest.xml", nullptr)) {
            // The group ids and resource ids, read as the manager reads them (same path, same
            // encoding: malformed UTF-8 reads differently under another one).
            std::set<std::string> groups;
            std::set<std::string> ids;
            TiXmlDocument document;
            Tesk::loadXmlDocument(document, "res/manifest.xml");
            if (const TiXmlElement* root = document.RootElement()) {
                for (const TiXmlElement* g = root->FirstChildElement(); g != nullptr;
                     g = g->NextSiblingElement()) {
                    if (strcasecmp(g->Value(), "resources") != 0 || g->Attribute("id") == nullptr) {
                        continue;
                    }
                    groups.insert(g->Attribute("id"));
                    std::string prefix;
                    for (const TiXmlElement* e = g->FirstChildElement(); e != nullptr;
                         e = e->NextSiblingElement()) {
                        const char* idPrefix = e->Attribute("idprefix");
                        if (strcasecmp(e->Value(), "SetDefaults") == 0) {
                            prefix = idPrefix != nullptr ? idPrefix : "";
                        } else if (e->Attribute("id") != nullptr) {
                            ids.insert(prefix + e->Attribute("id"));
                        }
                    }
                }
            }
            for (const std::string& group : groups) {
                FUZZ_CHECK(manager.hasGroup(group));
                manager.loadResourceGroup(group);
            }
            manager.reloadAll();
            // What levels and scenes ask of the ids, loaded or not: a wrong kind or a group
            // that is not loaded is a logged miss, never an assertion.
            for (const std::string& id : ids) {
                Tesk::Resource* resource = manager.findById(id);
                // No manifest path leaves the game folder.
                FUZZ_CHECK(resource == nullptr || Tesk::isSafeDataPath(resource->getPath()));
                manager.getImage(id);
                manager.getSound(id);
                Tesk::Font* font = manager.getFont(id);
                FUZZ_CHECK(font != nullptr);
                font->getHeight();
                manager.getString(id);
            }
            for (const std::string& group : groups) {
                manager.unloadResourceGroup(group);
                FUZZ_CHECK(manager.getGroupLoadCount(group) == 0);
            }
            for (const std::string& id : ids) {
                manager.getImage(id);
                manager.getSound(id);
                FUZZ_CHECK(manager.getFont(id) != nullptr);
            }
        }
    }
    return 0;
}
