/*
 * Parses scene files into templates, one per name, and hands out counted clones of them. The first
 * request for a name loads its resource group and parses its file; later ones only clone, and
 * releasing the last clone drops template and group, so clones must be given back here and not
 * simply deleted. Parsing goes from the file to its text to the root element, which passes each
 * known child to a reader that adds objects to the template. An unreadable file gives an empty
 * scene, and a refused element is skipped while the rest still loads.
 */
#include "game/levels/SceneFactory.h"

#include "engine/core/BlankFont.h"
#include "engine/core/Crypto.h"
#include "engine/core/DataName.h"
#include "engine/core/Environment.h"
#include "engine/core/Font.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceLoader.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/UString.h"
#include "engine/core/XmlText.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/Rect.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/ButtonGroup.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/AnimationFactory.h"
#include "game/effects/BaseParticleEffect.h"
#include "game/effects/Effect.h"
#include "game/effects/EffectsFactory.h"
#include "game/effects/ImageAnimation.h"
#include "game/effects/ImageDrawable.h"
#include "game/levels/SceneFactoryReader.h"
#include "physics/Body.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tinyxml.h>

namespace {

// More than any effect needs to look settled; keeps a huge count from stalling the load.
const long kMaxPretick = 10000;

Tesk::Environment* env() {
    return Tesk::Environment::instance();
}

bool named(const TiXmlElement* element, const char* name) {
    return std::strcmp(element->Value(), name) == 0;
}

} // namespace

SceneFactory::SceneFactory() = default;

SceneFactory::~SceneFactory() {
    TeskLib::logLine("----- destroying scene factory: -----\n");
    // Takes the first entry again each time, because unloadScene erases it and a running iterator
    // would be left invalid. Templates go whatever their count, even with clones not yet released.
    while (!mEntries.empty()) {
        // Copied, because the key disappears with the entry.
        const std::string name = mEntries.begin()->first;
        TeskLib::logLine("scene template '%s' refcount=%d\n", name.c_str(),
                         mEntries.begin()->second.count);
        unloadScene(name);
    }
    TeskLib::logLine("-------------------------------------\n");
}

Tesk::Font* SceneFactory::getBlankFont() {
    return Tesk::BlankFont::get();
}

Tesk::Scene* SceneFactory::getScene(const std::string& name, const char* folder) {
    // Creates an empty entry for a new name. It must exist before cloneScene is called, which
    // finds the entry by the scene's name.
    Entry& entry = mEntries[name];
    if (entry.scene == nullptr) {
        // The name becomes part of the file paths below, so it is checked before any path is built
        // from it.
        if (!Tesk::isSafeDataName(name)) {
            TeskLib::logLine(
                "ERROR: SceneFactory::getScene: the scene name \"%.64s\" is not a safe file "
                "name; empty scene\n",
                name.c_str());
            entry.scene.reset(emptyScene(name));
        } else if (folder == nullptr) {
            TeskLib::logLine(
                "ERROR: SceneFactory::getScene: scene \"%s\" is not loaded and no folder "
                "is given; empty scene\n",
                name.c_str());
            entry.scene.reset(emptyScene(name));
        } else {
            // The resources come first, because the readers look up images, fonts and strings by
            // id while they parse.
            entry.groupLoaded = loadResources(name, folder);
            entry.scene.reset(parseScene(name, folder));
        }
        // The template itself is not counted; cloneScene raises this to 1 for the first clone.
        entry.count = 0;
    }
    TeskLib::CloneMap map;
    return cloneScene(entry.scene.get(), &map);
}

Tesk::Scene* SceneFactory::cloneScene(Tesk::Scene* scene, TeskLib::CloneMap* map) {
    TESK_ASSERT(scene != nullptr && map != nullptr);
    auto found = mEntries.find(scene->getName());
    TESK_ASSERT(found != mEntries.end());
    Tesk::Scene* copy = scene->clone(map);
    // A second pass, run when every object has its copy: pointers between objects, such as a
    // gizmo's to its buttons, still lead into the source until now.
    copy->remap(*map);
    if (found != mEntries.end()) {
        ++found->second.count;
    }
    return copy;
}

void SceneFactory::releaseScene(Tesk::Scene* scene) {
    TESK_ASSERT(scene != nullptr);
    if (scene == nullptr) {
        return;
    }
    // Copied before the delete, since the name is needed afterwards to find the entry.
    const std::string name = scene->getName();
    // The clone goes before its resource group can be unloaded below, as its objects may point at
    // images of that group.
    delete scene;
    auto found = mEntries.find(name);
    TESK_ASSERT(found != mEntries.end() && found->second.count > 0);
    if (found == mEntries.end()) {
        return;
    }
    // After two getScene calls the first release leaves a count of 1 and keeps the template; the
    // second brings it to 0 and unloads it.
    if (--found->second.count <= 0) {
        unloadScene(name);
    }
}

int SceneFactory::getCount(const std::string& name) const {
    auto found = mEntries.find(name);
    return found != mEntries.end() ? found->second.count : 0;
}

bool SceneFactory::isLoaded(const std::string& name) const {
    auto found = mEntries.find(name);
    return found != mEntries.end() && found->second.scene != nullptr;
}

bool SceneFactory::loadResources(const std::string& name, const std::string& folder) {
    Tesk::ResourceManager* resources = env()->getResourceManager();
    if (resources == nullptr) {
        // The false is kept in the entry, so unloadScene will not give back a group that was never
        // asked for.
        return false;
    }
    // For the folder "scenes" and the name "intro" this reads the manifest "scenes/intro.resrc",
    // and the group loaded next is "scene_intro".
    resources->parseResourceFile(folder + "/" + name + ".resrc", env()->getEncryptionKey());
    // A group the manifest did not declare is logged by the manager and not counted; its
    // unload is then logged and changes nothing, so load and unload always pair up.
    resources->loadResourceGroup("scene_" + name);
    return true;
}

void SceneFactory::unloadScene(const std::string& name) {
    auto found = mEntries.find(name);
    if (found == mEntries.end()) {
        return;
    }
    // Not set for empty templates made from a refused name or a missing folder, which never loaded
    // a group.
    if (found->second.groupLoaded) {
        Tesk::ResourceManager* resources = env()->getResourceManager();
        if (resources != nullptr) {
            resources->unloadResourceGroup("scene_" + name);
        }
    }
    // The entry owns the template, so erasing it deletes the template as well.
    mEntries.erase(found);
}

Tesk::Scene* SceneFactory::emptyScene(const std::string& name) {
    return new Tesk::Scene(name, true);
}

Tesk::Scene* SceneFactory::parseScene(const std::string& name, const std::string& folder) {
    const std::string path = folder + "/" + name + ".scene";
    // The file read carries the extra ending, as in "scenes/intro.scene.bin", while parse messages
    // name "scenes/intro.scene".
    const std::string file = path + ".bin";
    char* data = nullptr;
    size_t size = 0;
    if (!Tesk::readFile(env()->getEncryptionKey(), file.c_str(), &data, &size)) {
        TeskLib::logLine("ERROR: SceneFactory: cannot read the scene file %s; empty scene\n",
                         file.c_str());
        return emptyScene(name);
    }
    Tesk::Scene* scene = parseSceneText(name, folder, data, size, path);
    // The buffer has to live until the parse is over, and it is released here whether or not the
    // text parsed.
    delete[] data;
    return scene;
}

Tesk::Scene* SceneFactory::parseSceneText(const std::string& name, const std::string& folder,
                                          const char* text, size_t length,
                                          const std::string& source) {
    // Made before anything can fail, so each early return below hands back a valid, empty scene.
    Tesk::Scene* scene = emptyScene(name);
    TiXmlDocument document;
    Tesk::XmlRefusal refusal = Tesk::XmlRefusal::None;
    if (!Tesk::parseXmlText(document, text, length, TIXML_DEFAULT_ENCODING, Tesk::XML_DATA_LIMITS,
                            &refusal)) {
        TeskLib::logLine("ERROR: SceneFactory: %s does not parse (%s, line %d); empty scene\n",
                         source.c_str(), Tesk::xmlErrorText(document, refusal),
                         document.ErrorRow());
        return scene;
    }
    const TiXmlElement* root = document.FirstChildElement();
    if (root == nullptr) {
        TeskLib::logLine("ERROR: SceneFactory: %s has no root element; empty scene\n",
                         source.c_str());
        return scene;
    }
    // The empty braces start the table of bodies by id. Buttons find their anchors in it, so a
    // body must be in the table by the time its button is read.
    ParseContext context{scene, {}, name, folder, source};
    readRoot(root, context);
    return scene;
}

void SceneFactory::readRoot(const TiXmlElement* root, ParseContext& context) {
    Tesk::Scene* scene = context.scene;
    SceneFactoryReader r(root, context.source);
    struct Bound {
        const char* name;
        void (Tesk::Scene::*set)(float);
    };
    // Pairs each attribute with its setter, so the four bounds share one check. An attribute that
    // is absent leaves the scene's own value in place.
    const Bound bounds[] = {{"minx", &Tesk::Scene::setMinX},
                            {"miny", &Tesk::Scene::setMinY},
                            {"maxx", &Tesk::Scene::setMaxX},
                            {"maxy", &Tesk::Scene::setMaxY}};
    for (const Bound& bound : bounds) {
        if (!r.has(bound.name)) {
            continue;
        }
        const float value = r.number(bound.name, 0.0f);
        // An infinite or undefined bound is dropped alone; the other bounds and the scene's
        // objects still load.
        if (std::isfinite(value)) {
            (scene->*bound.set)(value);
        } else {
            r.warn(std::string(bound.name) + " is not finite; ignored");
        }
    }
    if (r.has("backgroundcolor")) {
        // Uses a reader of its own, so that failed() speaks for the colour alone and not for a
        // bound read before it.
        SceneFactoryReader colour(root, context.source);
        const uint32_t argb = colour.colour("backgroundcolor", 0);
        if (colour.failed()) {
            colour.warn(colour.problem() + "; ignored");
        } else {
            scene->setBackgroundColor(argb);
        }
    }

    // Children are read in file order, which is also the order in which they are added to the
    // scene. An element with another name is passed over without a message.
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (named(child, "SceneLayer")) {
            readSceneLayer(child, context);
        } else if (named(child, "label")) {
            readLabel(child, context);
        } else if (named(child, "line")) {
            readLine(child, context);
        } else if (named(child, "rectangle")) {
            readRectangle(child, context, nullptr);
        } else if (named(child, "circle")) {
            readCircle(child, context, nullptr);
        } else if (named(child, "compositegeom")) {
            readCompositeGeom(child, context);
        } else if (named(child, "radialforcefield")) {
            readRadialForceField(child, context);
        } else if (named(child, "linearforcefield")) {
            readLinearForceField(child, context);
        } else if (named(child, "hinge")) {
            readHinge(child, context);
        } else if (named(child, "slider")) {
            readSlider(child, context);
        } else if (named(child, "motor")) {
            readMotor(child, context);
        } else if (named(child, "button")) {
            readButton(child, context, nullptr);
        } else if (named(child, "buttongroup")) {
            readButtonGroup(child, context);
        } else if (named(child, "particles")) {
            readParticles(child, context);
        }
    }
}

uint32_t SceneFactory::parseColor(const char* text, uint32_t defaultColor) {
    if (text == nullptr) {
        return defaultColor;
    }
    long c[4];
    // Text that does not give four integers yields the default, just as null does.
    if (!SceneFactoryReader::readIntegers(text, 4, c)) {
        return defaultColor;
    }
    // The first integer lands in the top byte: 255, 128, 0, 64 become 0xFF800040.
    return static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 |
           static_cast<uint32_t>(c[2]) << 8 | static_cast<uint32_t>(c[3]);
}

Tesk::UString SceneFactory::lookUpString(const std::string& id, const ParseContext& context,
                                         const char* element) {
    Tesk::ResourceManager* resources = env()->getResourceManager();
    if (resources != nullptr && resources->hasString(id)) {
        return resources->getString(id);
    }
    TeskLib::logLine("WARNING: SceneFactory: %s: %s: no string \"%.64s\"; the id is shown\n",
                     context.source.c_str(), element, id.c_str());
    // The id stands in for the text, so a missing string can be seen on the screen as well as in
    // the log.
    return Tesk::UString(id.c_str());
}

Tesk::Font* SceneFactory::lookUpFont(const std::string& id, const ParseContext& context,
                                     const char* element) {
    Tesk::ResourceManager* resources = env()->getResourceManager();
    // The cast also gives null when the id names a resource of another kind, which is then treated
    // like a missing font.
    Tesk::Font* font =
        resources != nullptr ? dynamic_cast<Tesk::Font*>(resources->findById(id)) : nullptr;
    if (font != nullptr && font->isLoaded() && font->hasGlyphs()) {
        return font;
    }
    TeskLib::logLine(
        "WARNING: SceneFactory: %s: %s: no loaded font \"%.64s\"; its text is not drawn\n",
        context.source.c_str(), element, id.c_str());
    // Returns a font without visible text instead of null, so the object that asked for it is
    // still created.
    return getBlankFont();
}

void SceneFactory::readSceneLayer(const TiXmlElement* element, ParseContext& context) {
    SceneFactoryReader r(element, context.source);
    const std::string id = r.text("id");
    const float depth = r.number("depth", 0.0f);
    const float rotation = r.degrees("rotation");
    const float scaleX = r.number("scalex", 1.0f);
    const float scaleY = r.number("scaley", 1.0f);
    const uint8_t alpha = r.alpha("alpha");
    const uint32_t colour = r.colour("colorize", 0xFFFFFFFFu);
    // Called only for its check that the attribute is there; the image itself is fetched once the
    // element is accepted.
    r.required("image");
    const std::string anim = r.text("anim");
    const float animSpeed = r.number("animspeed", 1.0f);
    const float animDelay = r.number("animdelay", 0.0f);
    const bool animLoop = r.flag("animloop", true);
    const float x = r.number("x", 0.0f);
    const float y = r.number("y", 0.0f);
    // The default of 0 would hide a missing coordinate, so presence is tested separately. A layer
    // needs both.
    if (!r.has("x") || !r.has("y")) {
        r.refuse("no position");
    }
    // Nothing has been allocated up to this point, so a refused element leaves no half-built
    // object behind.
    if (r.failed()) {
        r.skip();
        return;
    }

    ImageDrawable* drawable = new ImageDrawable(
        r.image("image"), alpha, static_cast<int32_t>(colour), rotation, scaleX, scaleY);
    Tesk::SceneObject* object = new Tesk::SceneObject(id, depth);
    object->setDrawable(drawable, true);

    ImageAnimation* animation = nullptr;
    if (AnimationFactory::exists()) {
        AnimationFactory* animations = AnimationFactory::instance();
        // The name becomes part of a file path.
        if (r.has("anim")) {
            if (!Tesk::isSafeDataName(anim)) {
                r.warn("the animation name is not a safe file name; no animation");
            } else {
                animation = animations->getAnimation(anim);
                // A named animation is looked for in a folder of the scene's own, such as
                // "scenes/intro", and only loaded if the factory does not have it yet.
                const std::string folder = context.folder + "/" + context.name;
                if (animation == nullptr && animations->loadAnimation(anim, folder.c_str(), true)) {
                    animation = animations->getAnimation(anim);
                }
            }
        } else if (!id.empty() && Tesk::isSafeDataName(id)) {
            animation = animations->getAnimation(id);
            if (animation == nullptr &&
                animations->loadAnimation(id, context.folder.c_str(), false)) {
                animation = animations->getAnimation(id);
            }
        }
    }
    // Loop, speed and delay matter only here; a layer without an animation stays a still image.
    if (animation != nullptr) {
        animation->setLoop(animLoop);
        animation->setSpeed(animSpeed);
        animation->setTimeOffset(animDelay);
        drawable->setAnimation(animation);
    }

    object->setPosition(x, y);
    const bool tileX = r.flag("tilex", false);
    const bool tileY = r.flag("tiley", false);
    drawable->setTiling(tileX, tileY);
    // A count is read only for an axis that tiles and only when given; otherwise the drawable
    // keeps its own.
    if (tileX && r.has("tilecountx")) {
        drawable->setTileCountX(r.number("tilecountx", 0.0f));
    }
    if (tileY && r.has("tilecounty")) {
        drawable->setTileCountY(r.number("tilecounty", 0.0f));
    }
    // Places the layer in screen coordinates, so that it does not follow the camera.
    if (r.text("context") == "screen") {
        object->setUseCamera(0);
    }
    context.scene->addObject(object);
}

void SceneFactory::readLabel(const TiXmlElement* element, ParseContext& context) {
    SceneFactoryReader r(element, context.source);
    const std::string id = r.required("id");
    const bool overlay = r.flag("overlay", false);
    const bool screenSpace = r.flag("screenspace", false);
    const float depth = r.number("depth", 0.0f);
    const float x = r.number("x", 0.0f);
    const float y = r.number("y", 0.0f);
    const std::string fontId = r.required("font");
    const std::string textId = r.required("text");
    const float rotation = r.degrees("rotation");
    const float scale = r.number("scale", 1.0f);
    const uint32_t colour = r.colour("colorize", 0xFFFFFFFFu);
    // Id, font and text must all be present. Whether the font and the string exist in the
    // resources is not tested here: the lookups below put in substitutes.
    if (r.failed()) {
        r.skip();
        return;
    }
    // Alignment defaults to left and middle, and a word that is not recognised keeps these without
    // a warning. Letter case does not matter.
    int hAlign = Tesk::LabelGizmo::ALIGN_LEFT;
    if (const char* align = r.raw("align")) {
        if (env()->compareIgnoreCase(align, "right") == 0) {
            hAlign = Tesk::LabelGizmo::ALIGN_RIGHT;
        } else if (env()->compareIgnoreCase(align, "center") == 0) {
            hAlign = Tesk::LabelGizmo::ALIGN_CENTER;
        }
    }
    int vAlign = Tesk::LabelGizmo::ALIGN_MIDDLE;
    if (const char* align = r.raw("alignv")) {
        if (env()->compareIgnoreCase(align, "top") == 0) {
            vAlign = Tesk::LabelGizmo::ALIGN_TOP;
        } else if (env()->compareIgnoreCase(align, "bottom") == 0) {
            vAlign = Tesk::LabelGizmo::ALIGN_BOTTOM;
        }
    }
    // Names the element in the warnings of both lookups, so the log shows which label lacks its
    // font or string.
    const std::string description = r.describe();
    const Tesk::UString text = lookUpString(textId, context, description.c_str());
    Tesk::Font* font = lookUpFont(fontId, context, description.c_str());

    Tesk::LabelGizmo* label = new Tesk::LabelGizmo(id, font, depth);
    label->setTopLayer(overlay);
    label->setUseCamera(screenSpace ? 0 : 1);
    label->setPosition(x, y);
    label->setText(text);
    label->setScale(scale);
    label->setRotation(rotation);
    label->setAlignment(hAlign, vAlign);
    label->setColor(colour);
    context.scene->addObject(label);
}

void SceneFactory::readButton(const TiXmlElement* element, ParseContext& context,
                              Tesk::ButtonGroup* group) {
    SceneFactoryReader r(element, context.source);
    const std::string id = r.required("id");
    const float depth = r.number("depth", 0.0f);
    const float rotation = r.degrees("rotation");
    const bool visible = r.flag("visible", true);
    const bool latch = r.flag("latch", false);
    const bool screenSpace = r.flag("screenspace", false);
    const bool overlay = r.flag("overlay", false);
    const float x = r.number("x", 0.0f);
    const float y = r.number("y", 0.0f);
    if (!r.has("x") || !r.has("y")) {
        r.refuse("no position");
    }
    const float scaleX = r.number("scalex", 1.0f);
    const float scaleY = r.number("scaley", 1.0f);
    // Only the image for the normal state has to be named; those for the other states may be left
    // out.
    r.required("up");
    // Each default is the colour read before it in this chain.
    const uint32_t up = r.argb("textcolorup", 0xFFFFFFFFu);
    // With only "textcolorupover" given, as red, the colours up, upDisabled and downDisabled stay
    // white and the other five turn red: upArmed, down and downOver take it directly, downArmed by
    // way of upArmed.
    const uint32_t upOver = r.argb("textcolorupover", up);
    const uint32_t upArmed = r.argb("textcoloruparmed", upOver);
    const uint32_t upDisabled = r.argb("textcolorupdisabled", up);
    const uint32_t down = r.argb("textcolordown", upOver);
    const uint32_t downOver = r.argb("textcolordownover", upOver);
    const uint32_t downArmed = r.argb("textcolordownarmed", upArmed);
    const uint32_t downDisabled = r.argb("textcolordowndisabled", upDisabled);
    if (r.failed()) {
        r.skip();
        return;
    }
    const std::string description = r.describe();

    PhysTesk::Body* anchor = nullptr;
    if (const char* anchorId = r.raw("anchor")) {
        auto found = context.bodies.find(anchorId);
        // An anchor that is not in the table is no error: the button is then made without a
        // parent.
        if (found != context.bodies.end()) {
            anchor = found->second;
        }
    }
    Tesk::ButtonGizmo* button = new Tesk::ButtonGizmo(
        id, r.image("up"), r.image("over"), r.image("armed"), r.image("disabled"), depth,
        r.image("down"), r.image("downover"), r.image("downarmed"), r.image("downdisabled"));
    button->setRotation(rotation);
    button->setClickMessage(r.text("onclick"));
    button->setEnterMessage(r.text("onmouseenter"));
    button->setLeaveMessage(r.text("onmouseexit"));
    if (anchor != nullptr) {
        button->setParent(anchor, true);
    }
    button->setPosition(x, y);
    button->setScale(scaleX, scaleY);
    button->setVisible(visible);
    button->setTopLayer(overlay);
    button->setLatch(latch);
    button->setUseCamera(screenSpace ? 0 : 1);
    if (const char* tooltip = r.raw("tooltip")) {
        button->setTooltip(lookUpString(tooltip, context, description.c_str()));
    }
    // Font and text colours are applied only to a button with text; without it their attributes
    // have no effect.
    if (const char* text = r.raw("text")) {
        button->setText(lookUpString(text, context, description.c_str()));
        const char* fontId = r.raw("font");
        if (fontId == nullptr) {
            r.warn("text without font; its text is not drawn");
            // The blank font keeps the button usable, so a missing font costs only its text.
            button->setFont(getBlankFont());
        } else {
            button->setFont(lookUpFont(fontId, context, description.c_str()));
        }
        button->setTextColors(up, upOver, upArmed, upDisabled, down, downOver, downArmed,
                              downDisabled);
    }
    // Null for a button that stands directly under the root. A grouped button joins its group and
    // is still added to the scene below.
    if (group != nullptr) {
        group->addButton(button);
    }
    // A second way to ask for screen coordinates. It can only switch the camera off, so it wins
    // over a "screenspace" that is false or absent.
    if (r.text("context") == "screen") {
        button->setUseCamera(0);
    }
    context.scene->addObject(button);
}

void SceneFactory::readButtonGroup(const TiXmlElement* element, ParseContext& context) {
    SceneFactoryReader r(element, context.source);
    const std::string id = r.required("id");
    TeskLib::Vector2 osx;
    const bool hasOsx = r.pair("osx", &osx, false);
    // Refusing the group also drops the buttons inside it, since they are read only further down.
    if (r.failed()) {
        r.skip();
        return;
    }
    Tesk::ButtonGroup* group = new Tesk::ButtonGroup(id);
    // The pair is optional; without it the group keeps its own values.
    if (hasOsx) {
        group->setOsxParams(osx.x, osx.y);
    }
    // The group enters the scene ahead of its buttons, and stays there even if each of them is
    // refused.
    context.scene->addObject(group);
    // Only children named "button" are visited; other elements inside the group are ignored.
    for (const TiXmlElement* child = element->FirstChildElement("button"); child != nullptr;
         child = child->NextSiblingElement("button")) {
        readButton(child, context, group);
    }
}

void SceneFactory::readParticles(const TiXmlElement* element, ParseContext& context) {
    SceneFactoryReader r(element, context.source);
    const float depth = r.number("depth", 0.0f);
    const bool enabled = r.flag("enabled", true);
    const std::string effectName = r.required("effect");
    const std::string id = r.text("id");
    TeskLib::Vector2 position;
    const bool hasPosition = r.pair("pos", &position, false);
    if (r.failed()) {
        r.skip();
        return;
    }
    // Without the effects table nothing can be created, so the element is refused and skipped like
    // one with a bad attribute.
    if (!EffectsFactory::exists()) {
        r.refuse("no effects table");
        r.skip();
        return;
    }
    EffectsFactory* effects = EffectsFactory::instance();
    Effect* effect = effects->createEffect(id, effectName, depth);
    if (hasPosition) {
        effect->setPosition(position);
    }
    // The enabled attribute applies to particle effects only; for an effect of another kind it is
    // read and has no further use.
    if (BaseParticleEffect* particles = dynamic_cast<BaseParticleEffect*>(effect)) {
        particles->setEnabled(enabled);
    }
    context.scene->addObject(effect);
    // Runs the effect ahead, so that it is already under way when the scene is first shown. A
    // count of 300 gives 300 ticks, 50000 is cut to 10000, and zero or a negative count gives
    // none.
    if (r.has("pretick")) {
        const long count = std::min(r.integer("pretick", 0), kMaxPretick);
        for (long i = 0; i < count; ++i) {
            // An effect that reports its end is not ticked again, however much of the count is
            // left.
            if (effect->tick()) {
                break;
            }
        }
    }
}
