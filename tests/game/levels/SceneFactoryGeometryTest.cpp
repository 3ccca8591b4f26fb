/*
 * Small pieces of scene text are parsed through the scene factory, and the bodies, joints, force
 * fields, water and images that come out are compared with what the attributes ask for. A test
 * hands its elements to parseOne, keeps the returned scene alive in a unique_ptr and looks into
 * its world by id, or by index where an element has no id. Indices follow the order of the
 * elements in the text. Rules with many variants are tables of cases, each parsed into a scene of
 * its own, with the element's text or deciding value added to most failure messages. Later tests
 * also clone a scene and remap the copy, and check that malformed elements leave nothing behind
 * but a warning.
 */
#include "game/levels/SceneFactory.h"

#include "engine/lib/Rect.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/effects/ImageDrawable.h"
#include "game/levels/Water.h"
#include "physics/Body.h"
#include "physics/Hinge.h"
#include "physics/LinearForceField.h"
#include "physics/Material.h"
#include "physics/Motor.h"
#include "physics/RadialForceField.h"
#include "physics/Slider.h"
#include "physics/World.h"

#include "game/levels/SceneFactoryTestKit.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using scenetest::SceneFactoryFixture;

// The pointers handed out by the helpers belong to the scene passed in, so they may be used only
// while the test still holds that scene.
class SceneGeometryTest : public SceneFactoryFixture {
protected:
    // Registered in the constructor, so the image is known before a test parses an element that
    // names it.
    SceneGeometryTest() { resources.addImage("IMAGE_ROCK", 50, 50); }

    PhysTesk::Body* body(const std::unique_ptr<Tesk::Scene>& scene, const char* id) {
        // The result is null when no body was entered under the id; the composite test relies on
        // this to show that the ids of child shapes are not entered.
        return scene->getWorld()->getBodyById(id);
    }
    // The one body of a scene made of one geometry element.
    PhysTesk::Body* onlyBody(const std::unique_ptr<Tesk::Scene>& scene) {
        // A count other than one gives null, so the callers' ASSERT_NE catches both a skipped
        // element and one that made extra bodies.
        return scene->getWorld()->getBodyCount() == 1 ? scene->getWorld()->getBody(0) : nullptr;
    }
};

// One element with the collision bits its body must get. In ODE two geoms are tested against each
// other if either one's collide bits include the other's category, so a pair is kept apart only
// when both masks leave the other out.
struct CategoryCase {
    const char* element;
    unsigned long category;
    unsigned long collide;
    bool isStatic;
};

// A stopsign tag decides first, even when nodrag is written before it, then nodrag, then whether
// the body is static. Rectangles move unless static='true', while circles, composites and lines
// are static by default. The nogeomcollisions flag matters for the static rectangle only: the line
// and the moving circle keep their usual bits.
TEST_F(SceneGeometryTest, CollisionCategoriesFirstMatchingRowWins) {
    // The masks are sums of bits: 155 is 128+16+8+2+1, and 187 adds 32, so moving bodies meet
    // static ones but static ones do not meet each other. 27 is 155 without 128, and 187 has no
    // 64, so a nogeomcollisions shelf (64) and loose geometry (128) miss each other from both
    // sides.
    const CategoryCase cases[] = {
        {"<rectangle width='10' height='10' mass='1'/>", 128, 187, false},
        {"<circle radius='5'/>", 32, 155, true},
        {"<compositegeom><circle radius='5'/></compositegeom>", 32, 155, true},
        {"<line anchor='0,0' normal='0,1'/>", 32, 155, true},
        {"<line anchor='0,0' normal='0,1' nogeomcollisions='true'/>", 32, 155, true},
        {"<rectangle width='10' height='10' static='true' nogeomcollisions='true'/>", 64, 27, true},
        {"<circle radius='5' static='false' mass='2' nogeomcollisions='true'/>", 128, 187, false},
        {"<rectangle width='10' height='10' static='true' tag='nodrag'/>", 2048, 16, true},
        {"<rectangle width='10' height='10' static='true' tag='nodrag,stopsign'/>", 256, 2, true},
        {"<rectangle width='10' height='10' mass='1' tag='stopsign'/>", 256, 2, false},
        {"<compositegeom tag='nodrag'><circle radius='5'/></compositegeom>", 2048, 16, true},
    };
    for (const CategoryCase& c : cases) {
        auto scene = parseOne(c.element);
        PhysTesk::Body* b = onlyBody(scene);
        ASSERT_NE(b, nullptr) << c.element;
        EXPECT_EQ(b->getCategoryBits(), c.category) << c.element;
        EXPECT_EQ(b->getCollideBits(), c.collide) << c.element;
        EXPECT_EQ(b->isStatic(), c.isStatic) << c.element;
        // No kind of geometry in the table may itself stick to things; this is separate from
        // canBeStuckTo, which the tag tests cover.
        EXPECT_FALSE(b->canStick()) << c.element;
    }
}

// A tag text with the properties it must yield. With a null tag the attribute is left out
// altogether, and the body then counts as walkable.
struct TagCase {
    const char* tag; // null: no tag attribute
    std::map<std::string, std::string> properties;
    bool canBeStuckTo;
};

// Pieces are trimmed on both sides of the comma and of the equals sign, and blank pieces are
// dropped. Only the first equals sign splits name from value: "a=b=c, ,,x" gives a with the value
// "b=c", and x with no value. A space inside a name stays. Either deadly or detaching makes the
// body impossible to stick to, even next to walkable.
TEST_F(SceneGeometryTest, TagsSplitAtCommasOnlyAndTrimmed) {
    const TagCase cases[] = {
        {nullptr, {{"walkable", ""}}, true},
        {"deadly,  power = 5 ,walkable", {{"deadly", ""}, {"power", "5"}, {"walkable", ""}}, false},
        {"detaching", {{"detaching", ""}}, false},
        {"two words", {{"two words", ""}}, true},
        {"a=b=c, ,,x", {{"a", "b=c"}, {"x", ""}}, true},
        {"", {}, true},
    };
    for (const TagCase& c : cases) {
        // Rectangles, circles and lines must treat tags alike, so each tag text is tried on all
        // three.
        for (const char* shape : {"rectangle width='10' height='10' static='true'",
                                  "circle radius='4'", "line anchor='0,0' normal='0,1'"}) {
            std::string element = std::string("<") + shape;
            if (c.tag != nullptr) {
                element += std::string(" tag='") + c.tag + "'";
            }
            auto scene = parseOne(element + "/>");
            PhysTesk::Body* b = onlyBody(scene);
            ASSERT_NE(b, nullptr) << element;
            for (const auto& property : c.properties) {
                EXPECT_TRUE(b->hasProperty(property.first.c_str())) << element << property.first;
                const char* value = b->getProperty(property.first.c_str());
                // A null value is read as an empty one, so a tag without a value passes whichever
                // of the two getProperty returns.
                EXPECT_EQ(value != nullptr ? value : "", property.second) << element;
            }
            // The loop above looks only for expected names. This line catches a default walkable
            // that was added although the tags did not ask for it.
            EXPECT_EQ(b->hasProperty("walkable"), c.properties.count("walkable") != 0) << element;
            EXPECT_EQ(b->canBeStuckTo(), c.canBeStuckTo) << element;
        }
    }
}

// The same deadly tag clears canBeStuckTo on a rectangle but not on a composite, although the
// composite does record the property. A composite without tags is walkable by default, as the
// single shapes are.
TEST_F(SceneGeometryTest, CompositeKeepsCanBeStuckToWhateverItsTags) {
    auto scene = parseOne("<compositegeom id='c' tag='deadly'><circle radius='3'/></compositegeom>"
                          "<rectangle id='r' tag='deadly' width='4' height='4' static='true'/>"
                          "<compositegeom id='plain'><circle radius='3'/></compositegeom>");
    EXPECT_TRUE(body(scene, "c")->hasProperty("deadly"));
    EXPECT_TRUE(body(scene, "c")->canBeStuckTo());
    EXPECT_FALSE(body(scene, "r")->canBeStuckTo());
    EXPECT_TRUE(body(scene, "plain")->hasProperty("walkable"));
}

// The expected mass may differ from the one written in the element. A boxDepth of 0 turns the box
// check off.
struct MassCase {
    const char* element;
    float mass;
    float boxDepth; // 0 for circles
};

// A static body gets mass 1 whatever its mass attribute says, which includes a circle that does
// not say static='false'. A box is as deep as its longer side: 40 by 100 gives 100, and 60 by 20
// gives 60.
TEST_F(SceneGeometryTest, MassAndBoxDepth) {
    const MassCase cases[] = {
        {"<rectangle width='40' height='100' mass='5' static='true'/>", 1.0f, 100.0f},
        {"<rectangle width='40' height='100' mass='5'/>", 5.0f, 100.0f},
        {"<rectangle width='60' height='20' mass='3'/>", 3.0f, 60.0f},
        {"<circle radius='5' mass='7'/>", 1.0f, 0.0f},
        {"<circle radius='5' mass='7' static='false'/>", 7.0f, 0.0f},
    };
    for (const MassCase& c : cases) {
        auto scene = parseOne(c.element);
        PhysTesk::Body* b = onlyBody(scene);
        ASSERT_NE(b, nullptr) << c.element;
        EXPECT_NEAR(b->getMassRecord().mass, c.mass, 1e-4) << c.element;
        // dGeomBoxGetLengths may be called on box geoms only, so the circle rows must not reach
        // it. The third length is the extent along z, out of the plane of play.
        if (c.boxDepth > 0.0f) {
            dVector3 lengths;
            dGeomBoxGetLengths(b->getGeom(0), lengths);
            EXPECT_NEAR(lengths[2], c.boxDepth, 1e-4) << c.element;
        }
        EXPECT_NEAR(b->getSoftCFM(), 0.001f, 1e-7f);
    }
}

// Each attribute has a value that differs from what the other tests show as usual, so one that was
// ignored would stand out.
TEST_F(SceneGeometryTest, RectangleAttributes) {
    auto scene = parseOne("<rectangle id='r' x='30' y='40' rotation='1.5708' width='10' "
                          "height='20' static='true' rotspeed='0.25' collide='false' "
                          "contacts='false' material='ice'/>");
    PhysTesk::Body* b = body(scene, "r");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getPosition(), TeskLib::Vector2(30.0f, 40.0f));
    // Radians as written (the same number on a layer would be degrees).
    EXPECT_NEAR(b->getRotation(), 1.5708f, 1e-5f);
    EXPECT_FLOAT_EQ(b->getRotationSpeed(), 0.25f);
    EXPECT_FALSE(b->getCollide());
    EXPECT_FALSE(b->isContactsEnabled());
    // An unknown material is remembered as none.
    EXPECT_EQ(b->getMaterial(), nullptr);
    // The one entry is the failed lookup of "ice", kept in the table with no material behind it.
    EXPECT_EQ(MaterialFactory::instance()->getEntryCount(), 1);
    EXPECT_TRUE(b->isInWorld(scene->getWorld()));
}

// An element without a material attribute gets the one called "rock". A composite's own material
// counts, not that of its child shape. The materials are made with new and handed to the table,
// and the test does not delete them.
TEST_F(SceneGeometryTest, MaterialsComeFromTheTable) {
    PhysTesk::Material* rock = new PhysTesk::Material(0.5f, 0.1f, 1.0f, 0.0f);
    PhysTesk::Material* glue = new PhysTesk::Material(0.9f, 0.0f, 1.0f, 1.0f);
    MaterialFactory::instance()->addMaterial("rock", rock);
    MaterialFactory::instance()->addMaterial("glue", glue);
    auto scene = parseOne("<circle id='a' radius='3'/><circle id='b' radius='3' material='glue'/>"
                          "<line anchor='0,0' normal='1,0'/>"
                          "<compositegeom id='c' material='glue'><circle radius='3' "
                          "material='rock'/></compositegeom>");
    EXPECT_EQ(body(scene, "a")->getMaterial(), rock);
    EXPECT_EQ(body(scene, "b")->getMaterial(), glue);
    EXPECT_EQ(body(scene, "c")->getMaterial(), glue);
    // The line has no id. It is the third element, so its body has index 2, after a and b.
    EXPECT_EQ(scene->getWorld()->getBody(2)->getMaterial(), rock);
}

// The two rectangles and the circle become geoms of a single body, with the mass 1 + 1 + 1 = 3.
// Position, rotation and tags come from the composite, so the part's deadly tag does not reach the
// body and the body's rotation is 0.5, not the child's 0.3.
TEST_F(SceneGeometryTest, CompositeMakesOneBodyOfItsShapes) {
    auto scene = parseOne("<compositegeom id='c' x='10' y='20' rotation='0.5' static='false'>"
                          "<rectangle id='part' x='5' y='0' width='4' height='4' mass='1' "
                          "material='glue' tag='deadly'/>"
                          "<rectangle x='-5' y='0' rotation='0.3' width='4' height='4' mass='1'/>"
                          "<SceneLayer image='IMAGE_ROCK' x='0' y='0'/>"
                          "<circle x='0' y='5' radius='2' mass='1'/>"
                          "</compositegeom>"
                          "<hinge anchor='0,0' body1='part'/>");
    ASSERT_EQ(scene->getWorld()->getBodyCount(), 1);
    PhysTesk::Body* b = body(scene, "c");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getGeomCount(), 3);
    EXPECT_NEAR(b->getMassRecord().mass, 3.0, 1e-4);
    EXPECT_FALSE(b->hasProperty("deadly"));
    EXPECT_NEAR(b->getRotation(), 0.5f, 1e-5f);
    // The children's ids are not entered: the hinge holds to nothing there.
    EXPECT_EQ(body(scene, "part"), nullptr);
    ASSERT_EQ(scene->getWorld()->getJointCount(), 1);
    // A hinge that names an unknown body is still made, with a null in that body's place, and is
    // not skipped as malformed.
    EXPECT_EQ(scene->getWorld()->getJoint(0)->getBody0(), nullptr);
    // The SceneLayer inside the composite is ignored: it makes neither a geom nor a scene object.
    EXPECT_TRUE(scene->getObjects().empty());
}

// The image is a scene object under the same id as its body and has the body as its parent, so its
// position is kept as an offset in the body's frame.
TEST_F(SceneGeometryTest, GeometryImageFollowsItsBody) {
    auto scene = parseOne("<rectangle id='r' x='100' y='50' rotation='0.5' width='10' height='10' "
                          "static='true' image='IMAGE_ROCK' imagepos='110,60' imagerot='0.7' "
                          "imagescale='2,3'/>"
                          "<circle id='c' x='5' y='5' radius='3' image='IMAGE_ROCK'/>");
    PhysTesk::Body* r = body(scene, "r");
    // Bodies are looked up in the world and images in the scene, so one id can name both.
    Tesk::SceneObject* image = scene->find("r");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getParent(), static_cast<TeskLib::Positionable*>(r));
    EXPECT_FLOAT_EQ(image->getDepth(), 0.0f);
    // The image's centre lies at imagepos in the body's initial pose.
    EXPECT_NEAR(image->getPosition().x, 110.0f, 1e-3f);
    EXPECT_NEAR(image->getPosition().y, 60.0f, 1e-3f);
    // The local offset is (10, 10) seen from the turned body.
    const TeskLib::Vector2 local = TeskLib::Vector2(10.0f, 10.0f).rotated(-0.5f);
    // The image lies at (110, 60) and the body at (100, 50), an offset of (10, 10) in the scene.
    // Turning it back by the body's 0.5 radians gives the local offset, so that the body's
    // rotation later restores it.
    EXPECT_NEAR(image->getLocalPosition().x, local.x, 1e-4f);
    EXPECT_NEAR(image->getLocalPosition().y, local.y, 1e-4f);
    auto* drawable = dynamic_cast<ImageDrawable*>(image->getDrawable());
    ASSERT_NE(drawable, nullptr);
    EXPECT_FLOAT_EQ(drawable->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(drawable->getScaleY(), 3.0f);
    // With no colour given the image is drawn opaque white, which leaves its own colours as they
    // are.
    EXPECT_EQ(drawable->getColor(), 0xFFFFFFFFu);
    EXPECT_EQ(drawable->getImage(), resources.getImage("IMAGE_ROCK"));

    // Without imagepos the image sits on the body.
    Tesk::SceneObject* plain = scene->find("c");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getPosition(), TeskLib::Vector2(5.0f, 5.0f));
    EXPECT_FLOAT_EQ(dynamic_cast<ImageDrawable*>(plain->getDrawable())->getScaleX(), 1.0f);

    // The image turns with the body.
    r->setRotation(0.5f + 3.1415927f);
    image->markDirty();
    // Half a turn more takes the offset from (10, 10) to (-10, -10), so the image moves to (100 -
    // 10, 50 - 10) = (90, 40).
    EXPECT_NEAR(image->getPosition().x, 90.0f, 1e-3f);
    EXPECT_NEAR(image->getPosition().y, 40.0f, 1e-3f);
}

// The joints have the indices 0 to 4 in the order of the text: hinge h, the bare hinge, slider s,
// the second slider and the motor. Those without an id are reached by index and cast to their
// type, which also proves that the right kind was made.
TEST_F(SceneGeometryTest, HingeSliderAndMotor) {
    auto scene =
        parseOne("<circle id='wheel' x='0' y='0' radius='5' static='false' mass='1'/>"
                 "<rectangle id='bar' x='20' y='0' width='10' height='2' mass='1'/>"
                 "<hinge id='h' anchor='0,0' body1='wheel' body2='bar' lostop='-1' histop='1.5' "
                 "bounce='0.3' stoperp='0.4' stopcfm='0.01'/>"
                 "<hinge anchor='5,5'/>"
                 "<slider id='s' body1='bar' body2='' axis='1,0' lostop='-10' histop='10'/>"
                 "<slider body1='bar' body2='wheel' axis='0,1'/>"
                 "<motor id='m' body='wheel' speed='2' maxforce='50'/>");
    PhysTesk::World* world = scene->getWorld();
    // The dynamic_cast gives null both for a missing joint and for one of another type, so the
    // assertion below covers both.
    auto* hinge = dynamic_cast<PhysTesk::Hinge*>(world->getJointById("h"));
    ASSERT_NE(hinge, nullptr);
    EXPECT_EQ(hinge->getBody0(), body(scene, "wheel"));
    EXPECT_EQ(hinge->getBody1(), body(scene, "bar"));
    EXPECT_FLOAT_EQ(hinge->getLoStop(), -1.0f);
    EXPECT_FLOAT_EQ(hinge->getHiStop(), 1.5f);
    EXPECT_FLOAT_EQ(hinge->getBounce(), 0.3f);
    EXPECT_FLOAT_EQ(hinge->getStopERP(), 0.4f);
    EXPECT_FLOAT_EQ(hinge->getStopCFM(), 0.01f);

    ASSERT_EQ(world->getJointCount(), 5);
    auto* free = dynamic_cast<PhysTesk::Hinge*>(world->getJoint(1));
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->getBody0(), nullptr);
    EXPECT_EQ(free->getBody1(), nullptr);
    // Without stop attributes the hinge turns freely: infinite stops mean no limit in ODE. The
    // lines below hold the defaults for bounce, stoperp and stopcfm.
    EXPECT_EQ(free->getLoStop(), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(free->getHiStop(), std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(free->getBounce(), 0.5f);
    EXPECT_FLOAT_EQ(free->getStopERP(), 0.2f);
    EXPECT_FLOAT_EQ(free->getStopCFM(), 1e-6f);

    auto* slider = dynamic_cast<PhysTesk::Slider*>(world->getJointById("s"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getBody0(), body(scene, "bar"));
    EXPECT_EQ(slider->getBody1(), nullptr);
    EXPECT_FLOAT_EQ(slider->getLoStop(), -10.0f);
    EXPECT_FLOAT_EQ(slider->getHiStop(), 10.0f);
    auto* joined = dynamic_cast<PhysTesk::Slider*>(world->getJoint(3));
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->getBody1(), body(scene, "wheel"));

    auto* motor = dynamic_cast<PhysTesk::Motor*>(world->getJointById("m"));
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(motor->getBody0(), body(scene, "wheel"));
    EXPECT_FLOAT_EQ(motor->getVelocity(), 2.0f);
    EXPECT_FLOAT_EQ(motor->getMaxForce(), 50.0f);

    // The joints run.
    for (int i = 0; i < 10; ++i) {
        // Nothing is checked afterwards. The steps must simply get through, including the hinge
        // that has no body at all.
        scene->tick(false, 1.0f);
    }
}

// The second field gives only a centre and so shows the defaults: it is of the gravity type and
// has antigrav on. Its radius may be left out, but the centre may not, as the malformed cases
// show.
TEST_F(SceneGeometryTest, RadialField) {
    auto scene = parseOne("<radialforcefield id='pull' type='force' center='10,20' radius='50' "
                          "forceatcenter='-3' forceatedge='-1' dampeningfactor='0.1' "
                          "antigrav='false'/>"
                          "<radialforcefield center='0,0'/>");
    PhysTesk::World* world = scene->getWorld();
    auto* field = dynamic_cast<PhysTesk::RadialForceField*>(world->getForceFieldById("pull"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getType(), PhysTesk::ForceField::FORCE);
    EXPECT_EQ(field->getCentre(), TeskLib::Vector2(10.0f, 20.0f));
    EXPECT_FLOAT_EQ(field->getRadius(), 50.0f);
    EXPECT_FLOAT_EQ(field->getDampening(), 0.1f);
    EXPECT_FALSE(field->getAntigrav());
    ASSERT_EQ(world->getForceFieldCount(), 2);
    EXPECT_EQ(world->getForceField(1)->getType(), PhysTesk::ForceField::GRAVITY);
    EXPECT_TRUE(world->getForceField(1)->getAntigrav());
}

// A field with no centre and size acts everywhere, while one with them is bounded by a rectangle
// around the centre.
TEST_F(SceneGeometryTest, LinearFieldsAndTheirRegions) {
    auto scene = parseOne("<linearforcefield id='gravity' force='0,-10'/>"
                          "<linearforcefield id='wind' type='force' force='3,0' center='100,0' "
                          "width='200' height='0' enabled='false' geomonly='true' "
                          "antigrav='false' dampeningfactor='0.2'/>"
                          "<linearforcefield id='tank' type='Force' force='0,5' center='0,0' "
                          "width='40' height='40'/>");
    PhysTesk::World* world = scene->getWorld();
    auto* gravity = dynamic_cast<PhysTesk::LinearForceField*>(world->getForceFieldById("gravity"));
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->getBoundary(), nullptr);
    // A point a million units away stands for everywhere, since no boundary limits the field.
    EXPECT_TRUE(gravity->contains(TeskLib::Vector2(1e6f, -1e6f)));
    EXPECT_EQ(gravity->getType(), PhysTesk::ForceField::GRAVITY);
    EXPECT_EQ(gravity->getForce(), TeskLib::Vector2(0.0f, -10.0f));
    EXPECT_TRUE(gravity->isEnabled());
    EXPECT_TRUE(gravity->getAntigrav());
    EXPECT_FALSE(gravity->isGeomOnly());

    auto* wind = dynamic_cast<PhysTesk::LinearForceField*>(world->getForceFieldById("wind"));
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->getType(), PhysTesk::ForceField::FORCE);
    // A region of no height: only the line through the centre.
    EXPECT_TRUE(wind->contains(TeskLib::Vector2(150.0f, 0.0f)));
    EXPECT_FALSE(wind->contains(TeskLib::Vector2(150.0f, 1.0f)));
    // The region runs from 100 - 200/2 = 0 to 100 + 200/2 = 200 in x, so 201 is just past its end
    // although the y is right.
    EXPECT_FALSE(wind->contains(TeskLib::Vector2(201.0f, 0.0f)));
    EXPECT_FALSE(wind->isEnabled());
    EXPECT_TRUE(wind->isGeomOnly());
    EXPECT_FALSE(wind->getAntigrav());
    EXPECT_FLOAT_EQ(wind->getDampening(), 0.2f);

    // Only the exact text "force" makes a force field.
    EXPECT_EQ(world->getForceFieldById("tank")->getType(), PhysTesk::ForceField::GRAVITY);
}

// The width stays text because it is pasted into the element; the test turns it into a number
// where it needs the left edge.
struct WaterCase {
    const char* width;
    int samples;
};

// With water='true' the element makes a scene object, found in the scene by its id, which brings
// its own force field into the world. 300 wide gives 10 intervals and so 11 samples, and 59 gives
// one interval and 2 samples. Both fit whole steps of 30 with the remainder dropped.
TEST_F(SceneGeometryTest, WaterFieldBecomesAWaterObject) {
    const WaterCase cases[] = {{"300", 11}, {"59", 2}};
    for (const WaterCase& c : cases) {
        auto scene = parseOne(std::string("<linearforcefield id='pool' type='force' water='true' "
                                          "center='100,50' height='40' force='0,9' "
                                          "dampeningfactor='0.15' color='150,40,110,200' "
                                          "depth='0.5' enabled='false' geomonly='true' width='") +
                              c.width + "'/>");
        auto* water = scene->findAs<Water>("pool");
        ASSERT_NE(water, nullptr) << c.width;
        EXPECT_EQ(water->getSurface().getNumHeights(), c.samples) << c.width;
        // The centre's y is 50 and the height 40, so the surface at rest is at 50 + 20 = 70 and
        // the bottom at 50 - 20 = 30.
        EXPECT_FLOAT_EQ(water->getSurface().getHeight(0), 70.0f);
        EXPECT_FLOAT_EQ(water->getSurface().getBottom(), 30.0f);
        // The left edge is half a width from the centre: 100 - 150 = -50 for the wide pool and 100
        // - 29.5 = 70.5 for the narrow one.
        EXPECT_FLOAT_EQ(water->getSurface().getX0(), 100.0f - std::stof(c.width) / 2);
        // The four numbers are packed in the order written, the first in the highest byte: 150,
        // 40, 110, 200 are 0x96, 0x28, 0x6E, 0xC8.
        EXPECT_EQ(water->getColor(), 0x96286EC8u);
        EXPECT_EQ(water->getFieldType(), PhysTesk::ForceField::FORCE);
        EXPECT_EQ(water->getForce(), TeskLib::Vector2(0.0f, 9.0f));
        EXPECT_FLOAT_EQ(water->getDepth(), 0.5f);
        EXPECT_FALSE(water->isEnabled());
        // The water's field is in the world under no id and is not copied with it.
        PhysTesk::World* world = scene->getWorld();
        ASSERT_EQ(world->getForceFieldCount(), 1);
        EXPECT_EQ(world->getForceField(0), water->getForceField());
        EXPECT_EQ(world->getForceFieldById("pool"), nullptr);
        TeskLib::CloneMap map;
        std::unique_ptr<Tesk::Scene> copy(scene->clone(&map));
        copy->remap(map);
        auto* copied = copy->findAs<Water>("pool");
        ASSERT_NE(copied, nullptr);
        // The copied water brings a field of its own. A count of 2 would mean that the world had
        // copied the first one as well.
        ASSERT_EQ(copy->getWorld()->getForceFieldCount(), 1);
        EXPECT_EQ(copy->getWorld()->getForceField(0), copied->getForceField());
        EXPECT_NE(copied->getForceField(), water->getForceField());
    }
    // Only the required attributes are given here, so the checks below hold the defaults. The
    // depth of 0.0001 lies just above the 0 of a geometry image.
    auto plain = parseOne("<linearforcefield id='p' water='true' center='0,0' width='90' "
                          "height='10' force='0,1'/>");
    auto* water = plain->findAs<Water>("p");
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->getColor(), 0u);
    EXPECT_FLOAT_EQ(water->getDepth(), 0.0001f);
    EXPECT_TRUE(water->isEnabled());
    EXPECT_EQ(water->getFieldType(), PhysTesk::ForceField::GRAVITY);
}

// Cloning fills the map from old objects to new ones, and remap then uses it to point the copies
// at each other. Both steps are needed before the copy is looked at.
TEST_F(SceneGeometryTest, FieldsAndJointsAreCopiedAndRemappedWithTheScene) {
    auto scene = parseOne("<circle id='wheel' radius='5' static='false' mass='1'/>"
                          "<rectangle id='r' width='10' height='10' static='true' "
                          "image='IMAGE_ROCK'/>"
                          "<hinge id='h' anchor='0,0' body1='wheel'/>"
                          "<linearforcefield id='tank' force='0,5' center='0,0' width='40' "
                          "height='40'/>"
                          "<radialforcefield id='pull' center='0,0' radius='10'/>");
    TeskLib::CloneMap map;
    std::unique_ptr<Tesk::Scene> copy(scene->clone(&map));
    copy->remap(map);
    PhysTesk::World* world = copy->getWorld();
    ASSERT_NE(world, scene->getWorld());
    auto* tank = world->getForceFieldById("tank");
    ASSERT_NE(tank, nullptr);
    EXPECT_NE(tank, scene->getWorld()->getForceFieldById("tank"));
    // A field without a boundary contains every point, so the next check would prove nothing if
    // the region had been lost. The region reaches 20 to each side of the centre, which puts (19,
    // 19) inside.
    ASSERT_NE(tank->getBoundary(), nullptr);
    EXPECT_TRUE(tank->contains(TeskLib::Vector2(19.0f, 19.0f)));
    EXPECT_NE(world->getForceFieldById("pull"), nullptr);
    auto* hinge = world->getJointById("h");
    ASSERT_NE(hinge, nullptr);
    // The hinge must hold the copied wheel. A link still leading to the first scene's body would
    // fail here, and so would an image parent in the check below.
    EXPECT_EQ(hinge->getBody0(), world->getBodyById("wheel"));
    EXPECT_EQ(copy->find("r")->getParent(),
              static_cast<TeskLib::Positionable*>(world->getBodyById("r")));
}

// A bad element is dropped whole and the rest of the parse goes on, so the scene itself is still
// returned and can be examined.
TEST_F(SceneGeometryTest, MalformedGeometryIsSkippedWithAWarning) {
    // Numbers must be finite, and 1e39 is too large for a float. Sizes must be above zero, a
    // line's normal may not be zero, and a composite needs at least one usable shape. A moving
    // rectangle needs a mass, and a circle with an image needs an id. Hinge stops may not go
    // beyond half a turn, so 4 and -3.1416 are refused. A linear field with a size needs a centre
    // too, and so does water.
    const char* cases[] = {
        "<line anchor='5' normal='0,1'/>",
        "<line normal='0,1'/>",
        "<line anchor='0,0' normal='0,0'/>",
        "<rectangle x='nan' width='10' height='10' static='true'/>",
        "<rectangle width='inf' height='10' static='true'/>",
        "<rectangle width='1e39' height='10' static='true'/>",
        "<rectangle width='10' height='10'/>", // dynamic without mass
        "<rectangle width='0' height='10' static='true'/>",
        "<circle radius='3' image='IMAGE_ROCK'/>",
        "<circle radius='3' id='c' image='IMAGE_ROCK' imagepos='4'/>",
        "<circle radius='-3'/>",
        "<compositegeom/>",
        "<compositegeom><SceneLayer image='IMAGE_ROCK' x='0' y='0'/></compositegeom>",
        "<compositegeom><circle radius='-1'/></compositegeom>",
        "<hinge anchor='0,0' histop='4'/>",
        "<hinge anchor='0,0' lostop='-3.1416'/>",
        "<hinge anchor='0,0' lostop='nan'/>",
        "<hinge anchor='1'/>",
        "<slider axis='1,0'/>",
        "<slider body1='a' axis='nan,0'/>",
        "<motor body='a' speed='1'/>",
        "<motor body='a' speed='1' maxforce='inf'/>",
        "<radialforcefield radius='5'/>",
        "<radialforcefield center='0,0' radius='nan'/>",
        "<linearforcefield/>",
        "<linearforcefield force='0,1' width='10' height='10'/>",
        "<linearforcefield force='0,1' color='1,2,3'/>",
        "<linearforcefield force='0,1' water='true' width='100' height='10'/>",
        "<linearforcefield force='0,1' water='true' center='0,0' width='nan' height='10'/>",
    };
    for (const char* element : cases) {
        // The log is emptied for each case, so that the warning of an earlier element cannot pass
        // for this one's.
        env.clearLog();
        auto scene = parseOne(element);
        // Nothing half made may stay: the circle with the bad imagepos, for instance, must leave
        // no body even though its shape is sound.
        EXPECT_EQ(scene->getWorld()->getBodyCount(), 0) << element;
        EXPECT_EQ(scene->getWorld()->getJointCount(), 0) << element;
        EXPECT_EQ(scene->getWorld()->getForceFieldCount(), 0) << element;
        EXPECT_TRUE(scene->getObjects().empty()) << element;
        EXPECT_TRUE(env.logContains("WARNING: SceneFactory: test.scene: ")) << element;
        EXPECT_TRUE(env.logContains("skipped")) << element;
    }
}

// Infinity is allowed for a stop where nan is not. The second hinge marks the limit from the
// inside: 3.14159 is just below pi and is accepted, while the malformed cases have 3.1416, just
// above it, refused.
TEST_F(SceneGeometryTest, InfiniteHingeStopsAreNoStops) {
    auto scene = parseOne("<hinge anchor='0,0' lostop='-inf' histop='inf'/>"
                          "<hinge anchor='0,0' lostop='-3.14159' histop='3.14159'/>");
    EXPECT_EQ(scene->getWorld()->getJointCount(), 2);
}

} // namespace
