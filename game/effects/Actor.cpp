/*
 * Builds and draws one image or text element of a movie. A template actor is set up by init();
 * clone() then makes an actor for one showing, with its own animation player and label but a
 * shared record and image. draw() samples the animation at the given time for alpha, colour and
 * transform. A missing image or font leaves a null pointer, which draw() turns into a single
 * warning.
 */
#include "game/effects/Actor.h"

#include "engine/core/Environment.h"
#include "engine/core/Font.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/LogLine.h"
#include "game/effects/ImageAnimation.h"
#include "game/effects/LabelGizmo.h"

namespace {

// Ids here come from a cut-scene file and may name anything: the lookups ask, and an actor
// whose image or font is refused is skipped when drawn (one WARNING, see warnOnce).
Tesk::ResourceManager* resources() {
    return Tesk::Environment::instance()->getResourceManager();
}

Tesk::Font* findFont(const std::string& id) {
    Tesk::ResourceManager* manager = resources();
    return manager != nullptr ? manager->findUsableFont(id) : nullptr;
}

Tesk::Image* findImage(const std::string& id) {
    Tesk::ResourceManager* manager = resources();
    return manager != nullptr ? manager->findLoadedImage(id) : nullptr;
}

} // namespace

Actor::Actor(const MovieFile::ActorRecord* record, std::shared_ptr<const AnimationRecord> animation)
    : mRecord(record), mAnimation(new ImageAnimation(std::move(animation))) {
}

Actor::~Actor() {
    delete mLabel;
    delete mAnimation;
}

void Actor::setAnimation(ImageAnimation* animation) {
    // Without this test, passing the current animation would delete it and keep a dangling
    // pointer.
    if (animation != mAnimation) {
        delete mAnimation;
        mAnimation = animation;
    }
}

LabelGizmo* Actor::makeLabel(const Tesk::UString& text) const {
    // The label returned belongs to the caller, which stores it in mLabel for the destructor to
    // delete.
    Tesk::Font* font = findFont(mRecord->fontId);
    if (font == nullptr) {
        return nullptr;
    }
    LabelGizmo* label = new LabelGizmo("", font, 0.0f, 0.0f);
    label->setAlignment(mRecord->alignment, 1);
    label->setUseCamera(0);
    if (mRecord->wrapWidth > 0.0f) {
        // The fraction is dropped: a width of 120.7 wraps at 120. Zero or less sets no wrap width.
        label->setWrapWidth(int(mRecord->wrapWidth));
    }
    label->setText(text);
    return label;
}

void Actor::init() {
    if (mRecord->type == 0) {
        mImageId = mRecord->imageId;
        // A "$" id is a variable, not a resource: mImage stays null until clone() replaces it.
        if (mImageId.empty() || mImageId[0] != '$') {
            mImage = findImage(mImageId);
        }
    } else {
        mLabel = makeLabel(Tesk::UString(mRecord->text.c_str()));
    }
}

Actor* Actor::clone(const MovieSubstitutions* substitutions) const {
    Actor* copy = new Actor(mRecord, mAnimation->getSharedRecord());
    // Replaces the fresh player made by the constructor, which setAnimation deletes, with a copy
    // of this actor's player.
    copy->setAnimation(new ImageAnimation(*mAnimation));
    copy->mImage = mImage;
    copy->mImageId = mImageId;
    if (mRecord->type == 1) {
        // The template's text as written; "$NAME" from the substitutions, else the string
        // tables, else shown as it stands.
        Tesk::UString text(mRecord->text.c_str());
        if (text.length() > 0 && text[0] == '$') {
            const std::string name = text.substr(1).toUtf8();
            Tesk::ResourceManager* manager = resources();
            MovieSubstitutions::const_iterator found;
            if (substitutions != nullptr &&
                (found = substitutions->find(name)) != substitutions->end()) {
                text = found->second;
            } else if (manager != nullptr && manager->hasString(name)) {
                text = manager->getString(name);
            }
        }
        copy->mLabel = copy->makeLabel(text);
    } else if (substitutions != nullptr && !mImageId.empty() && mImageId[0] == '$') {
        // The conditional yields a temporary copy, which the const reference keeps alive to the
        // end of this block.
        const Tesk::UString& value = (*substitutions).count(mImageId.substr(1)) != 0
                                         ? substitutions->at(mImageId.substr(1))
                                         : Tesk::UString();
        // A name without a substitution, or with an empty one, leaves the copy without an image,
        // so draw() skips it. With no substitutions at all the copy keeps the template's image.
        copy->mImage = value.length() > 0 ? findImage(value.toUtf8()) : nullptr;
    }
    return copy;
}

float Actor::getWidth() const {
    if (mImage != nullptr) {
        return float(mImage->getWidth());
    }
    return mLabel != nullptr ? float(mLabel->getWidth()) : 0.0f;
}

void Actor::warnOnce(const char* what) {
    if (!mWarned) {
        mWarned = true;
        TeskLib::logLine("WARNING: Actor: %s \"%s\" missing; not drawn\n", what,
                         mRecord->type == 0 ? mImageId.c_str() : mRecord->fontId.c_str());
    }
}

void Actor::draw(Tesk::Graphics* graphics, float t, float scale, float x, float y) {
    // Asked on every draw, so an image loaded later starts to show even after the warning.
    if (mRecord->type == 0 && (mImage == nullptr || !mImage->isLoaded())) {
        warnOnce("image");
        return;
    }
    if (mRecord->type != 0 && mLabel == nullptr) {
        warnOnce("font");
        return;
    }
    const AnimationRecord* record = mAnimation->getRecord();
    int alpha = 255;
    bool tinted = false;
    if (record->hasAlphaKeys()) {
        alpha = mAnimation->getAlpha(t, 0.0f);
        // Fully faded: returns before colorization is switched on or a transform pushed, so
        // nothing needs undoing.
        if (alpha <= 0) {
            return;
        }
        tinted = true;
    }
    uint32_t tint = 0;
    if (record->hasColorKeys()) {
        tint = mAnimation->getColor(t, 0.0f) | uint32_t(alpha) << 24;
        tinted = true;
    } else if (tinted) {
        // Alpha keys without colour keys: white keeps the colours and only fades. An alpha of 128
        // gives 0x80FFFFFF.
        tint = 0xFFFFFFu | uint32_t(alpha) << 24;
    }
    if (tinted) {
        graphics->setColorizationEnabled(true);
        if (mRecord->type == 0) {
            graphics->setColor(tint);
        } else {
            mLabel->setColor(tint);
        }
    }
    graphics->pushTransform();
    const float w = getWidth();
    // Shrinks to fit with one factor for both axes, keeping the proportions: a width of 400 with a
    // maximum of 200 scales by 0.5. Narrower content is not enlarged, and a maximum of 0 means no
    // limit.
    if (mRecord->maxWidth > 0.0f && w > mRecord->maxWidth) {
        graphics->preScale(mRecord->maxWidth / w, mRecord->maxWidth / w);
    }
    // These transforms do not commute: changing their order would change where and how large the
    // actor appears.
    mAnimation->applyTransforms(graphics, t, 0.0f);
    graphics->preScale(scale, scale);
    graphics->preTranslate(x, y);
    if (mRecord->type == 0) {
        graphics->drawImage(mImage);
    } else {
        mLabel->draw(graphics, nullptr);
    }
    graphics->popTransform();
    // Switched off again so that the tint does not carry over to whatever is drawn next.
    if (tinted) {
        graphics->setColorizationEnabled(false);
    }
}
