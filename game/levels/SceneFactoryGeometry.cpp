// The physics half of the scene file reader: geometry bodies, joints and force fields.
#include "game/levels/SceneFactory.h"

#include "engine/core/Environment.h"
#include "engine/core/SplitString.h"
#include "engine/lib/HeightBoundary.h"
#include "engine/lib/Rect.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/core/MaterialFactory.h"
#include "game/effects/ImageDrawable.h"
#include "game/levels/SceneFactoryReader.h"
#include "game/levels/Water.h"
#include "physics/Body.h"
#include "physics/Hinge.h"
#include "physics/LimitedJoint.h"
#include "physics/LinearForceField.h"
#include "physics/Motor.h"
#include "physics/RadialForceField.h"
#include "physics/Slider.h"
#include "physics/World.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <tinyxml.h>

namespace {

// Given to lone shapes and composites by newGeometryBody. The body of a line is made directly in
// readLine and does not get it.
const float kSoftCFM = 0.001f;
const float kPi = 3.14159265358979323846f;

// Collision categories of geometry bodies; the first matching row wins.
const unsigned long kStopSignCategory = 256, kStopSignCollide = 2;
// 2048 is in none of the collide masks of this table, and neither is the stop sign's 256.
const unsigned long kNoDragCategory = 2048, kNoDragCollide = 16;
// 187 is 128 + 32 + 16 + 8 + 2 + 1, so this mask holds the dynamic and static categories but not
// 64, the one for static bodies with nogeomcollisions.
const unsigned long kDynamicCategory = 128, kDynamicCollide = 187;
// 27 is 16 + 8 + 2 + 1: none of the categories of this table is in the mask, which is what sets it
// apart from the static row.
const unsigned long kNoGeomCollisionsCategory = 64, kNoGeomCollisionsCollide = 27;
// 155 is 128 + 16 + 8 + 2 + 1: it holds the dynamic category but not 32, its own.
const unsigned long kStaticCategory = 32, kStaticCollide = 155;

// Deletes a body that never reached its world.
struct BodyDeleter {
    void operator()(PhysTesk::Body* body) const { delete body; }
};
// Owns a body from its creation until the world accepts it, so each early return of a reader
// deletes the half-built body.
typedef std::unique_ptr<PhysTesk::Body, BodyDeleter> BodyPtr;

// Strips blanks at both ends and keeps those inside: " stop sign " becomes "stop sign".
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    // Text that is empty or all blanks has to leave here, since substr with npos as its start
    // would throw.
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(blanks);
    // Both ends are inclusive, hence the + 1: for " ab " first is 1 and last is 2, giving a length
    // of 2.
    return text.substr(first, last - first + 1);
}

// A geometry body of that many shapes, soft like every geometry body of a scene.
BodyPtr newGeometryBody(const std::string& id, int shapes) {
    // An element without an id passes an empty string here, not null as worldId does for joints
    // and fields.
    BodyPtr body(new PhysTesk::Body(id.c_str(), shapes));
    body->setSoftCFM(kSoftCFM);
    return body;
}

// The element's motion and contact switches; geometry never sticks to what it touches.
void setGeometryMotion(PhysTesk::Body* body, SceneFactoryReader& r, float rotationSpeed) {
    body->setRotationSpeed(rotationSpeed);
    body->setCollide(r.flag("collide", true));
    body->setContactsEnabled(r.flag("contacts", true));
    body->setCanStick(false);
}

// Hands a finished geometry body to the scene's world and records it under its id (when the
// element names one). A full world refuses it: the element is skipped and the answer is null.
PhysTesk::Body* addToWorld(BodyPtr& body, Tesk::Scene* scene,
                           std::map<std::string, PhysTesk::Body*>& bodies, SceneFactoryReader& r,
                           const std::string& id) {
    // The world is given the bare pointer while `body` still owns it. On refusal nothing is
    // released, and the caller's BodyPtr deletes the body when it returns.
    if (!scene->getWorld()->add(body.get())) {
        r.refuse("the world is full");
        r.skip();
        return nullptr;
    }
    // Ownership is dropped only once the world has accepted the body. Releasing earlier would leak
    // a refused body; not releasing would delete one that the world holds.
    PhysTesk::Body* added = body.release();
    if (r.has("id")) {
        // A repeated id replaces the earlier entry, so joints read afterwards attach to the latest
        // body of that id. The earlier body stays in the world.
        bodies[id] = added;
    }
    return added;
}

// Null when no MaterialFactory exists, so that scenes can be read without one; setMaterial is then
// handed null. An element without a material attribute gets "rock".
PhysTesk::Material* materialOf(const SceneFactoryReader& r) {
    if (!MaterialFactory::exists()) {
        return nullptr;
    }
    return MaterialFactory::instance()->getMaterial(r.text("material", "rock"));
}

// The id to hand to the world: none when the element has no id.
const char* worldId(const std::string& id) {
    // The pointer leads into the caller's string and is good only while that string lives
    // unchanged.
    return id.empty() ? nullptr : id.c_str();
}

// Null both for a missing id and for one that no body was recorded under, without a log line. Only
// bodies already read can be found, so a joint must be read after the bodies it names.
PhysTesk::Body* lookUp(const std::map<std::string, PhysTesk::Body*>& bodies, const char* id) {
    // Tested first because find builds a std::string from `id`, which must not be done from null.
    if (id == nullptr) {
        return nullptr;
    }
    auto found = bodies.find(id);
    return found != bodies.end() ? found->second : nullptr;
}

// Either infinity is accepted and means no stop on that side. NaN fails every comparison and is
// refused; 3.0 passes, 3.2 does not.
bool isHingeStop(float angle) {
    return std::isinf(angle) || (angle > -kPi && angle < kPi);
}

// The image attributes a geometry element may carry, checked before anything is built.
void checkImage(SceneFactoryReader& r) {
    // The values are thrown away: readGeometryImage reads them again once the body is in the
    // world, when it is too late to skip the element. Reading them here lets a bad one fail the
    // reader while nothing has been built.
    TeskLib::Vector2 unused;
    r.pair("imagepos", &unused, false);
    r.pair("imagescale", &unused, false);
    r.finite("imagerot", 0.0f);
    // The image object takes its name from the element's id, and addGeometryImage makes no object
    // without one.
    if (r.has("image") && !r.has("id")) {
        r.refuse("image without id");
    }
}

} // namespace

// Turns a comma-separated list into properties of the body. "a = 1, b, =x" sets a to "1" and b
// without a value (null), and drops the last token because its name is empty.
void SceneFactory::readTags(PhysTesk::Body* body, const std::string& tags) {
    std::vector<std::string> tokens;
    Tesk::splitString(tags, ",", tokens);
    for (const std::string& token : tokens) {
        // Only the first equals sign separates, so "a=1=2" gives a the value "1=2". "a=" gives an
        // empty string, which differs from the null of a bare name.
        const size_t equals = token.find('=');
        if (equals != std::string::npos) {
            const std::string name = trimmed(token.substr(0, equals));
            if (!name.empty()) {
                body->setProperty(name.c_str(), trimmed(token.substr(equals + 1)).c_str());
            }
        } else {
            const std::string name = trimmed(token);
            if (!name.empty()) {
                body->setProperty(name.c_str(), nullptr);
            }
        }
    }
}

// The tags must have been read before this call, as two of the rows are chosen by property. A
// static body tagged stopsign gets 256 and 2 even with noGeomCollisions, and a dynamic body
// ignores noGeomCollisions because its row comes first.
void SceneFactory::setCollisionCategories(PhysTesk::Body* body, bool isStatic,
                                          bool noGeomCollisions) {
    // Set whichever row wins below: readShape later asks a composite for it to choose the mass of
    // its parts.
    body->setIsStatic(isStatic);
    unsigned long category = kStaticCategory;
    unsigned long collide = kStaticCollide;
    if (body->hasProperty("stopsign")) {
        category = kStopSignCategory;
        collide = kStopSignCollide;
    } else if (body->hasProperty("nodrag")) {
        category = kNoDragCategory;
        collide = kNoDragCollide;
    } else if (!isStatic) {
        category = kDynamicCategory;
        collide = kDynamicCollide;
    } else if (noGeomCollisions) {
        category = kNoGeomCollisionsCategory;
        collide = kNoGeomCollisionsCollide;
    }
    body->setCategoryBits(category);
    body->setCollideBits(collide);
}

ImageDrawable* SceneFactory::readGeometryImage(const TiXmlElement* element,
                                               const std::string& source,
                                               Tesk::SceneObject* object) {
    SceneFactoryReader r(element, source);
    Tesk::Image* image = r.image("image");
    TeskLib::Vector2 position;
    // imagepos is in the coordinates of getPosition, not relative to the body. The difference is
    // turned back by the object's rotation because translate moves along the object's own axes.
    // With the object at (100, 50) and unrotated, an imagepos of (110, 45) moves it by (10, -5).
    if (r.pair("imagepos", &position, false)) {
        const TeskLib::Vector2 offset = position - object->getPosition();
        object->translate(offset.rotated(-object->getRotation()));
    }
    // imagerot is an absolute angle too, so the object's rotation is taken off. On a body turned
    // by 0.5, an imagerot of 0.5 gives 0, and a missing one gives -0.5, which draws the image
    // upright at the start.
    const float rotation = r.finite("imagerot", 0.0f) - object->getRotation();
    TeskLib::Vector2 scale(1.0f, 1.0f);
    r.pair("imagescale", &scale, false);
    return new ImageDrawable(image, 255, 0x00FFFFFF, rotation, scale.x, scale.y);
}

void SceneFactory::addGeometryImage(const TiXmlElement* element, ParseContext& context,
                                    PhysTesk::Body* body) {
    const char* id = element->Attribute("id");
    if (element->Attribute("image") == nullptr || id == nullptr) {
        return;
    }
    Tesk::SceneObject* object = new Tesk::SceneObject(id, 0.0f);
    // Parenting comes before readGeometryImage, which works out the image's offset and angle from
    // the position and rotation the object has under its body.
    object->setParent(body, true);
    object->setDrawable(readGeometryImage(element, context.source, object), true);
    context.scene->addObject(object);
}

void SceneFactory::readRectangle(const TiXmlElement* element, ParseContext& context,
                                 PhysTesk::Body* composite) {
    SceneFactoryReader r(element, context.source);
    const std::string id = r.text("id");
    const float x = r.finite("x", 0.0f);
    const float y = r.finite("y", 0.0f);
    const float rotation = r.finite("rotation", 0.0f);
    const float width = r.finite("width", 0.0f);
    const float height = r.finite("height", 0.0f);
    const float mass = r.finite("mass", 0.0f);
    // The files give no depth, so the longer side serves: 40 by 10 gets a depth of 40.
    const float depth = std::max(width, height);
    // A lone rectangle is dynamic unless the file says static; a lone circle is the reverse.
    readShape(element, context, composite, r, id, x, y, mass, false,
              [&](PhysTesk::Body* body, float geomMass, bool part) {
                  // Inside a composite, x, y and rotation place the geom relative to the
                  // composite's body.
                  if (part) {
                      return body->addRectangleGeom(width, height, depth, geomMass, x, y, rotation);
                  }
                  // Alone, the geom sits at the body's centre and the body carries the placement:
                  // readShape has set its position, and the rotation follows here. Giving the geom
                  // the offset as well would apply it twice.
                  if (!body->addRectangleGeom(width, height, depth, geomMass, 0.0f, 0.0f, 0.0f)) {
                      return false;
                  }
                  body->setRotation(rotation);
                  return true;
              });
}

void SceneFactory::readCircle(const TiXmlElement* element, ParseContext& context,
                              PhysTesk::Body* composite) {
    SceneFactoryReader r(element, context.source);
    const std::string id = r.text("id");
    const float x = r.finite("x", 0.0f);
    const float y = r.finite("y", 0.0f);
    const float radius = r.finite("radius", 0.0f);
    const float mass = r.finite("mass", 0.0f);
    readShape(element, context, composite, r, id, x, y, mass, true,
              [&](PhysTesk::Body* body, float geomMass, bool part) {
                  // Circles have no rotation attribute, so the geom's angle is 0 either way.
                  return part ? body->addCircleGeom(radius, geomMass, x, y, 0.0f)
                              : body->addCircleGeom(radius, geomMass, 0.0f, 0.0f, 0.0f);
              });
}

void SceneFactory::readShape(const TiXmlElement* element, ParseContext& context,
                             PhysTesk::Body* composite, SceneFactoryReader& r,
                             const std::string& id, float x, float y, float mass,
                             bool staticByDefault, const ShapeAdder& addShape) {
    // A part brings only its shape and mass. Tags, material, static, rotspeed and image come from
    // the composite, and those attributes on a part are not read. A bad part is skipped by itself
    // and the composite goes on with the others.
    if (composite != nullptr) {
        // The parts of a static composite weigh 1 whatever their mass attribute says, so static
        // geometry needs none. A dynamic one gets the mass as read, 0 when absent.
        if (!r.failed() && !addShape(composite, composite->isStatic() ? 1.0f : mass, true)) {
            r.refuse("the physics layer refuses the shape");
        }
        if (r.failed()) {
            r.skip();
        }
        return;
    }
    const float rotationSpeed = r.finite("rotspeed", 0.0f);
    const bool isStatic = r.flag("static", staticByDefault);
    checkImage(r);
    // All numbers are checked by this point, before a body exists, so a bad element leaves the
    // world and the id map untouched.
    if (r.failed()) {
        r.skip();
        return;
    }
    BodyPtr body = newGeometryBody(id, 1);
    // Tags go first, since setCollisionCategories picks its row from them.
    readShapeTags(body.get(), r);
    body->setMaterial(materialOf(r));
    setCollisionCategories(body.get(), isStatic, r.flag("nogeomcollisions", false));
    body->setPosition(x, y);
    if (!addShape(body.get(), isStatic ? 1.0f : mass, false)) {
        r.refuse("the physics layer refuses the shape");
        r.skip();
        return;
    }
    setGeometryMotion(body.get(), r, rotationSpeed);
    // Null means the world was full and addToWorld has already logged it; the image is then left
    // out along with its body.
    if (PhysTesk::Body* added = addToWorld(body, context.scene, context.bodies, r, id)) {
        addGeometryImage(element, context, added);
    }
}

// A tag attribute replaces the default instead of adding to it: a shape tagged only "deadly" is
// not walkable unless "walkable" is listed too.
void SceneFactory::readShapeTags(PhysTesk::Body* body, const SceneFactoryReader& r) {
    if (r.has("tag")) {
        readTags(body, r.text("tag"));
    } else {
        body->setProperty("walkable", nullptr);
    }
    if (body->hasProperty("detaching") || body->hasProperty("deadly")) {
        body->setCanBeStuckTo(false);
    }
}

void SceneFactory::readCompositeGeom(const TiXmlElement* element, ParseContext& context) {
    SceneFactoryReader r(element, context.source);
    const std::string id = r.text("id");
    const float x = r.finite("x", 0.0f);
    const float y = r.finite("y", 0.0f);
    const float rotation = r.finite("rotation", 0.0f);
    const float rotationSpeed = r.finite("rotspeed", 0.0f);
    const bool isStatic = r.flag("static", true);
    checkImage(r);
    // The body's constructor needs the number of shapes up front, so the children are walked
    // twice. Both walks must accept the same element names; others are passed over.
    int shapes = 0;
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string name = child->Value();
        if (name == "rectangle" || name == "circle") {
            ++shapes;
        }
    }
    if (shapes == 0) {
        r.refuse("no rectangle or circle inside");
    }
    if (r.failed()) {
        r.skip();
        return;
    }
    BodyPtr body = newGeometryBody(id, shapes);
    // Unlike the single shapes, a composite can be stuck to whatever its tags say.
    readTags(body.get(), r.text("tag", "walkable"));
    // Must precede the reading of the parts, because readShape asks the composite whether it is
    // static.
    setCollisionCategories(body.get(), isStatic, r.flag("nogeomcollisions", false));
    body->setPosition(x, y);
    body->setRotation(rotation);
    setGeometryMotion(body.get(), r, rotationSpeed);
    body->setMaterial(materialOf(r));
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string name = child->Value();
        if (name == "rectangle") {
            readRectangle(child, context, body.get());
        } else if (name == "circle") {
            readCircle(child, context, body.get());
        }
    }
    // Parts can be refused one by one: a composite of three with one bad part is kept with two
    // geoms, and it is dropped only when none is left.
    if (body->getGeomCount() == 0) {
        r.refuse("none of its shapes was made");
        r.skip();
        return;
    }
    if (PhysTesk::Body* added = addToWorld(body, context.scene, context.bodies, r, id)) {
        addGeometryImage(element, context, added);
    }
}

void SceneFactory::readLine(const TiXmlElement* element, ParseContext& context) {
    SceneFactoryReader r(element, context.source);
    const std::string id = r.text("id");
    TeskLib::Vector2 anchor;
    TeskLib::Vector2 normal;
    r.pair("anchor", &anchor, true);
    r.pair("normal", &normal, true);
    // Only the zero vector is refused here; a normal of any other length is passed on as it
    // stands.
    if (!r.failed() && normal.x == 0.0f && normal.y == 0.0f) {
        r.refuse("the normal has no direction");
    }
    if (r.failed()) {
        r.skip();
        return;
    }
    BodyPtr body(new PhysTesk::Body(id.c_str(), 1));
    readShapeTags(body.get(), r);
    body->setMaterial(materialOf(r));
    // A line is always static, and its static and nogeomcollisions attributes are not read. Its
    // tags can still select the stop sign or nodrag row.
    setCollisionCategories(body.get(), true, false);
    if (!body->addLineGeom(anchor, normal)) {
        r.refuse("the physics layer refuses the line");
        r.skip();
        return;
    }
    body->setCanStick(false);
    // Added without addToWorld, so the line is not recorded under its id: a joint naming it finds
    // no body, and an image attribute on it has no effect.
    if (!context.scene->getWorld()->add(body.get())) {
        r.refuse("the world is full");
        r.skip();
        return;
    }
    body.release();
}

namespace {

// The stop settings hinges and sliders share.
void setStops(PhysTesk::LimitedJoint* joint, float loStop, float hiStop, float bounce,
              float stopErp, float stopCfm) {
    joint->setLoStop(loStop);
    joint->setHiStop(hiStop);
    joint->setBounce(bounce);
    joint->setStopERP(stopErp);
    joint->setStopCFM(stopCfm);
}

} // namespace

void SceneFactory::readHinge(const TiXmlElement* element, ParseContext& context) {
    SceneFactoryReader r(element, context.source);
    const std::string id = r.text("id");
    TeskLib::Vector2 anchor;
    r.pair("anchor", &anchor, true);
    // notNan rather than finite, because infinity is a legal value here and the default: a hinge
    // without stops turns freely.
    const float hiStop = r.notNan("histop", std::numeric_limits<float>::infinity());
    const float loStop = r.notNan("lostop", -std::numeric_limits<float>::infinity());
    const float bounce = r.finite("bounce", 0.5f);
    const float stopErp = r.finite("stoperp", 0.2f);
    const float stopCfm = r.finite("stopcfm", 1e-6f);
    if (!isHingeStop(hiStop) || !isHingeStop(loStop)) {
        r.refuse("a stop is neither infinite nor strictly between -pi and pi");
    }
    if (r.failed()) {
        r.skip();
        return;
    }
    // Both bodies are optional. A missing attribute and an unknown id alike hand the hinge null
    // for that side.
    PhysTesk::Hinge* hinge = new PhysTesk::Hinge(anchor, lookUp(context.bodies, r.raw("body1")),
                                                 lookUp(context.bodies, r.raw("body2")));
    setStops(hinge, loStop, hiStop, bounce, stopErp, stopCfm);
    context.scene->getWorld()->addJoint(hinge, worldId(id));
}

void SceneFactory::readSlider(const TiXmlElement* element, ParseContext& context) {
    SceneFactoryReader r(element, context.source);
    const std::string id = r.text("id");
    // Only the presence of the attribute is demanded; an id that matches no body still gives null
    // in the lookup below.
    const std::string body1 = r.required("body1");
    const std::string body2 = r.text("body2");
    TeskLib::Vector2 axis;
    r.pair("axis", &axis, true);
    // Unlike hinge stops, these get no range check: a slider's stops are distances along its axis,
    // not angles.
    const float hiStop = r.notNan("histop", std::numeric_limits<float>::infinity());
    const float loStop = r.notNan("lostop", -std::numeric_limits<float>::infinity());
    const float bounce = r.finite("bounce", 0.5f);
    const float stopErp = r.finite("stoperp", 0.2f);
    const float stopCfm = r.finite("stopcfm", 1e-6f);
    if (r.failed()) {
        r.skip();
        return;
    }
    // An empty body2 counts as none and is not looked up as an id.
    PhysTesk::Slider* slider =
        new PhysTesk::Slider(axis, lookUp(context.bodies, body1.c_str()),
                             body2.empty() ? nullptr : lookUp(context.bodies, body2.c_str()));
    setStops(slider, loStop, hiStop, bounce, stopErp, stopCfm);
    context.scene->getWorld()->addJoint(slider, worldId(id));
}

void SceneFactory::readMotor(const TiXmlElement* element, ParseContext& context) {
    SceneFactoryReader r(element, context.source);
    const std::string id = r.text("id");
    const std::string body = r.required("body");
    // Speed and maximum force have no default: a motor lacking either is skipped.
    const float speed = r.requiredFinite("speed");
    const float maxForce = r.requiredFinite("maxforce");
    if (r.failed()) {
        r.skip();
        return;
    }
    PhysTesk::Motor* motor = new PhysTesk::Motor(lookUp(context.bodies, body.c_str()));
    motor->setMaxForce(maxForce);
    motor->setVelocity(speed);
    context.scene->getWorld()->addJoint(motor, worldId(id));
}

void SceneFactory::readRadialForceField(const TiXmlElement* element, ParseContext& context) {
    SceneFactoryReader r(element, context.source);
    const std::string id = r.text("id");
    // Any type other than exactly "force", a missing one included, makes a gravity field.
    const int type =
        r.text("type") == "force" ? PhysTesk::ForceField::FORCE : PhysTesk::ForceField::GRAVITY;
    TeskLib::Vector2 centre;
    r.pair("center", &centre, true);
    const float radius = r.finite("radius", 0.0f);
    const float forceAtCentre = r.finite("forceatcenter", 0.0f);
    const float forceAtEdge = r.finite("forceatedge", 0.0f);
    const float dampening = r.finite("dampeningfactor", 0.0f);
    const float rotationalDampening = r.finite("rotationaldampeningfactor", 0.0f);
    if (r.failed()) {
        r.skip();
        return;
    }
    PhysTesk::RadialForceField* field = new PhysTesk::RadialForceField(
        type, centre, radius, forceAtCentre, forceAtEdge, dampening, rotationalDampening);
    field->setAntigrav(r.flag("antigrav", true));
    // A refused field still belongs to this method and must be deleted here; an accepted one is
    // left to the world.
    if (!context.scene->getWorld()->addForceField(field, worldId(id))) {
        delete field;
        r.refuse("the world holds no more fields");
        r.skip();
    }
}

void SceneFactory::readLinearForceField(const TiXmlElement* element, ParseContext& context) {
    SceneFactoryReader r(element, context.source);
    const std::string id = r.text("id");
    const int type =
        r.text("type") == "force" ? PhysTesk::ForceField::FORCE : PhysTesk::ForceField::GRAVITY;
    TeskLib::Vector2 force;
    r.pair("force", &force, true);
    const float width = r.finite("width", 0.0f);
    const float height = r.finite("height", 0.0f);
    const bool water = r.flag("water", false);
    TeskLib::Vector2 centre;
    // The centre is needed only where there is an area to place: a field with a width, or water.
    // Without it, an unbounded field may leave the attribute out.
    r.pair("center", &centre, width != 0.0f || water);
    const float dampening = r.finite("dampeningfactor", 0.0f);
    const float rotationalDampening = r.finite("rotationaldampeningfactor", 0.0f);
    const bool antigrav = r.flag("antigrav", true);
    const bool enabled = r.flag("enabled", true);
    // Absent: 0, a colour without alpha.
    const uint32_t colour = r.argb("color", 0);
    // Depth and colour are used by water only; a plain field ignores them.
    const float depth = r.number("depth", 0.0001f);
    if (r.failed()) {
        r.skip();
        return;
    }
    if (water) {
        // The water makes and owns its field (not copied with the world) while in a scene;
        // geomonly does not apply to it.
        Water* pool =
            new Water(id, type, force, Water::surfaceFor(centre.x, centre.y, width, height), colour,
                      dampening, rotationalDampening, depth, antigrav);
        pool->setEnabled(enabled);
        context.scene->addObject(pool);
        return;
    }
    std::unique_ptr<TeskLib::Rect> region;
    // The width alone decides whether the field is bounded. With width 0 and height 50 the region
    // stays null and the height is ignored.
    if (width != 0.0f) {
        region.reset(new TeskLib::Rect(true, centre.x, centre.y, width, height));
    }
    // `region` keeps ownership of the rectangle and frees it on return, so the field must have
    // taken what it needs from it by then.
    PhysTesk::LinearForceField* field =
        new PhysTesk::LinearForceField(type, force, region.get(), dampening, rotationalDampening);
    field->setEnabled(enabled);
    field->setAntigrav(antigrav);
    field->setGeomOnly(r.flag("geomonly", false));
    if (!context.scene->getWorld()->addForceField(field, worldId(id))) {
        delete field;
        r.refuse("the world holds no more fields");
        r.skip();
    }
}
