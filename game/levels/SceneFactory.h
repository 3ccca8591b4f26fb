#pragma once
// SceneFactory: the process-wide cache of scene templates and the reader of scene files.
//
// The first getScene of a name loads the scene's resource group and file into a template; every
// getScene and cloneScene hands out a new deep copy and counts it under the scene's name, and
// releaseScene deletes a copy and counts it back. When the count of a name reaches 0 its
// template and resource group are unloaded; the next getScene reads them again.
//
// Rules of use:
// - create once at the game's system start-up, destroy at shutdown. instance() is null outside
//   that (callers that may run without one test it or ask exists()).
// - Only scenes handed out here go back through releaseScene or cloneScene; a copy is released
//   exactly once. Copies still held when the factory is destroyed stay valid (the destructor
//   only unloads the templates).
// - No lock: used on the main thread, and on the loader thread while the main thread only
//   shows the loading screen.
// - Scene files are outside input. The scene name must pass Tesk::isSafeDataName before it
//   becomes a path. A file that cannot be read, decrypted or parsed, or has no root element,
//   gives an empty scene (with its physics world) and an "ERROR: " line; an element that cannot
//   be built (a required attribute missing, a list too short, a number that is not finite where
//   the physics layer would get it, a hinge stop outside (-pi, pi), a composite without shapes,
//   a geometry image without id) is skipped with a "WARNING: " line naming file and element.
//   A string or font id that the resources lack falls back to the id as text and a font that
//   draws nothing, with a "WARNING: " line.
// - parseSceneText builds a scene from XML text without the cache and without resources: the
//   same readers as the files, for tools and tests.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/lib/CloneMap.h"
#include "engine/lib/Singleton.h"

class ImageDrawable;
class SceneFactoryReader;
class TiXmlElement;

namespace PhysTesk {
class Body;
}

namespace Tesk {
class ButtonGroup;
class Font;
class Scene;
class SceneObject;
class UString;
} // namespace Tesk

class SceneFactory
    : public TeskLib::Singleton<SceneFactory, TeskLib::SingletonAccess::kNoneOutsideLife> {
public:
    virtual ~SceneFactory();

    // A new copy of the scene `name` of `folder` (the folder is used only when the name is not
    // loaded; null then gives an empty scene). Never null.
    Tesk::Scene* getScene(const std::string& name, const char* folder);
    // A deep copy of a scene handed out here, made through `map` so that the caller can remap
    // its own objects; counts as one more copy of the scene's name.
    Tesk::Scene* cloneScene(Tesk::Scene* scene, TeskLib::CloneMap* map);
    // Deletes a copy handed out here and counts it back.
    void releaseScene(Tesk::Scene* scene);

    // Copies handed out and not yet released (0 for a name not loaded).
    int getCount(const std::string& name) const;
    bool isLoaded(const std::string& name) const;

    // A new scene named `name` from the XML text (`length` bytes, need not end in a zero byte),
    // read as a file of `folder` would be (animations are looked for there). `source` names it in
    // log lines. Never null: unparseable text gives an empty scene.
    Tesk::Scene* parseSceneText(const std::string& name, const std::string& folder,
                                const char* text, size_t length, const std::string& source);

    // Four numbers a, r, g, b as a << 24 | r << 16 | g << 8 | b, not clamped; null, or fewer
    // than four numbers, gives `defaultColor`.
    static uint32_t parseColor(const char* text, uint32_t defaultColor);

    // The font used for a font id that the resources lack: measures 0 and draws nothing.
    // Lives as long as the process.
    static Tesk::Font* getBlankFont();

private:
    friend class TeskLib::Singleton<SceneFactory, TeskLib::SingletonAccess::kNoneOutsideLife>;
    // What one read of a scene file shares: the scene being built, the geometry bodies by id
    // (not owned: they belong to the scene's world), and names for log lines.
    struct ParseContext {
        Tesk::Scene* scene;
        std::map<std::string, PhysTesk::Body*> bodies;
        std::string name;
        std::string folder;
        std::string source;
    };

    struct Entry {
        std::unique_ptr<Tesk::Scene> scene;
        int count = 0;
        // Whether this entry's load counted a load of the resource group, to be matched.
        bool groupLoaded = false;
    };

    SceneFactory();
    SceneFactory(const SceneFactory&) = delete;
    SceneFactory& operator=(const SceneFactory&) = delete;

    // Loads the manifest and resource group of the scene; answers whether the group was loaded.
    bool loadResources(const std::string& name, const std::string& folder);
    Tesk::Scene* parseScene(const std::string& name, const std::string& folder);
    void unloadScene(const std::string& name);
    Tesk::Scene* emptyScene(const std::string& name);
    void readRoot(const TiXmlElement* root, ParseContext& context);

    void readSceneLayer(const TiXmlElement* element, ParseContext& context);
    void readLabel(const TiXmlElement* element, ParseContext& context);
    void readButton(const TiXmlElement* element, ParseContext& context, Tesk::ButtonGroup* group);
    void readButtonGroup(const TiXmlElement* element, ParseContext& context);
    void readParticles(const TiXmlElement* element, ParseContext& context);

    // Geometry, joints and force fields (SceneFactoryGeometry.cpp).
    void readLine(const TiXmlElement* element, ParseContext& context);
    void readRectangle(const TiXmlElement* element, ParseContext& context,
                       PhysTesk::Body* composite);
    void readCircle(const TiXmlElement* element, ParseContext& context, PhysTesk::Body* composite);
    void readCompositeGeom(const TiXmlElement* element, ParseContext& context);
    // Adds the one geom of a rectangle or circle to `body`: at the element's offset inside a
    // composite when `part`, else centred (setting any rotation of its own); false if refused.
    typedef std::function<bool(PhysTesk::Body* body, float mass, bool part)> ShapeAdder;
    // What rectangles and circles share once their own attributes are read: a part of
    // `composite` when there is one, else a body of its own put into the world.
    void readShape(const TiXmlElement* element, ParseContext& context, PhysTesk::Body* composite,
                   SceneFactoryReader& r, const std::string& id, float x, float y, float mass,
                   bool staticByDefault, const ShapeAdder& addShape);
    // The tags of a lone shape or line; untagged ones are walkable.
    static void readShapeTags(PhysTesk::Body* body, const SceneFactoryReader& r);
    void readHinge(const TiXmlElement* element, ParseContext& context);
    void readSlider(const TiXmlElement* element, ParseContext& context);
    void readMotor(const TiXmlElement* element, ParseContext& context);
    void readRadialForceField(const TiXmlElement* element, ParseContext& context);
    void readLinearForceField(const TiXmlElement* element, ParseContext& context);
    static void readTags(PhysTesk::Body* body, const std::string& tags);
    static void setCollisionCategories(PhysTesk::Body* body, bool isStatic, bool noGeomCollisions);
    // The drawable of a geometry element's image; `object` is already parented to its body.
    static ImageDrawable* readGeometryImage(const TiXmlElement* element, const std::string& source,
                                            Tesk::SceneObject* object);
    // Adds the image object of a geometry element with an `image`, parented to the body.
    void addGeometryImage(const TiXmlElement* element, ParseContext& context, PhysTesk::Body* body);

    // The text of a string id, or the id itself (with a WARNING) when the resources lack it.
    static Tesk::UString lookUpString(const std::string& id, const ParseContext& context,
                                      const char* element);
    // The loaded font of an id, or the blank font (with a WARNING).
    static Tesk::Font* lookUpFont(const std::string& id, const ParseContext& context,
                                  const char* element);

    std::map<std::string, Entry> mEntries;
};
