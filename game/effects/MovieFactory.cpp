#include "game/effects/MovieFactory.h"

#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/lib/TeskAssert.h"
#include "game/effects/BinaryFile.h"
#include "game/effects/Movie.h"

namespace {

MovieFactory* gInstance = nullptr;

std::string groupOf(const std::string& name) {
    return "movie_" + name;
}

} // namespace

void MovieFactory::init() {
    TESK_ASSERT(gInstance == nullptr);
    gInstance = new MovieFactory();
}

MovieFactory* MovieFactory::instance() {
    TESK_ASSERT(gInstance != nullptr);
    return gInstance;
}

bool MovieFactory::exists() {
    return gInstance != nullptr;
}

void MovieFactory::destroy() {
    delete gInstance;
    gInstance = nullptr;
}

MovieFactory::~MovieFactory() {
    Tesk::Environment* env = Tesk::Environment::instance();
    env->log("----- destroying movie factory: -----\n");
    while (true) {
        Movie* copy = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(mMutex);
            if (mLiveCopies.empty()) {
                break;
            }
            copy = mLiveCopies.begin()->first;
            const std::string& name = mLiveCopies.begin()->second;
            env->log("       releasing movie '%s' refcount=%d\n", name.c_str(),
                     int(mRefCounts[name]));
        }
        delete copy; // releases it, and unloads the movie at a count of 0
    }
    // Movies kept only by references go too.
    while (!mTemplates.empty()) {
        unloadMovie(mTemplates.begin()->first);
    }
    env->log("-------------------------------------\n");
}

Movie* MovieFactory::loadMovieFile(const std::string& name) {
    const std::string path =
        "res/movie/" + name + "/" + name + ".movie" + AnimationRecord::nativeSuffix();
    std::shared_ptr<const AnimationRecord::Bytes> bytes;
    if (!readBinaryFile(path, "MovieFactory", MAX_FILE_BYTES, &bytes, nullptr)) {
        return nullptr;
    }
    std::string error;
    std::shared_ptr<const MovieFile> file =
        MovieFile::parse(bytes, AnimationRecord::nativeOffsetWidth(), &error);
    if (!file) {
        Tesk::Environment::instance()->log("ERROR: MovieFactory: bad movie %s: %s\n", path.c_str(),
                                           error.c_str());
        return nullptr;
    }
    Movie* movie = new Movie(file, true);
    for (int i = 0; i < file->getActorCount(); ++i) {
        Actor* actor = new Actor(&file->getActorRecord(i), file->getAnimation(i));
        actor->init();
        movie->addActor(actor);
    }
    return movie;
}

bool MovieFactory::loadResources(const std::string& name) {
    Tesk::Environment* env = Tesk::Environment::instance();
    Tesk::ResourceManager* resources = env->getResourceManager();
    if (resources == nullptr ||
        !resources->parseResourceFile("res/movie/" + name + "/" + name + ".resrc",
                                      env->getEncryptionKey())) {
        return false;
    }
    resources->loadResourceGroup(groupOf(name));
    return true;
}

Movie* MovieFactory::getMovie(const std::string& name, const MovieSubstitutions* substitutions) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto found = mTemplates.find(name);
    Movie* movieTemplate = found != mTemplates.end() ? found->second : nullptr;
    if (movieTemplate == nullptr) {
        const bool groupLoaded = loadResources(name);
        movieTemplate = loadMovieFile(name);
        if (name == "Chapter5End") {
            getMovie("credits", nullptr); // registered, held by nobody: keeps "credits" loaded
        }
        if (movieTemplate == nullptr) {
            if (groupLoaded) {
                Tesk::Environment::instance()->getResourceManager()->unloadResourceGroup(
                    groupOf(name));
            }
            return nullptr;
        }
        mTemplates[name] = movieTemplate;
        mRefCounts[name] = 0;
        mGroupLoaded[name] = groupLoaded;
    }
    Movie* copy = movieTemplate->createCopy(substitutions);
    copy->setFactory(this);
    mLiveCopies[copy] = name;
    ++mRefCounts[name];
    return copy;
}

void MovieFactory::addRef(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    ++mRefCounts[name];
}

void MovieFactory::removeRef(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto found = mRefCounts.find(name);
    if (found == mRefCounts.end()) {
        return;
    }
    if (--found->second <= 0) {
        unloadMovie(name);
    }
}

void MovieFactory::releaseMovie(Movie* copy) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto found = mLiveCopies.find(copy);
    if (found == mLiveCopies.end()) {
        return;
    }
    const std::string name = found->second;
    mLiveCopies.erase(found);
    if (--mRefCounts[name] <= 0) {
        unloadMovie(name);
    }
}

void MovieFactory::unloadMovie(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto loaded = mGroupLoaded.find(name);
    if (loaded != mGroupLoaded.end()) {
        Tesk::ResourceManager* resources = Tesk::Environment::instance()->getResourceManager();
        if (loaded->second && resources != nullptr) {
            resources->unloadResourceGroup(groupOf(name));
        }
        mGroupLoaded.erase(loaded);
    }
    mRefCounts.erase(name);
    auto found = mTemplates.find(name);
    if (found != mTemplates.end()) {
        Movie* movieTemplate = found->second;
        mTemplates.erase(found);
        movieTemplate->unloadData();
        delete movieTemplate;
    }
}

int MovieFactory::getRefCount(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto found = mRefCounts.find(name);
    return found == mRefCounts.end() ? 0 : found->second;
}

bool MovieFactory::isLoaded(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mTemplates.count(name) != 0;
}

int MovieFactory::getLiveCopyCount() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return int(mLiveCopies.size());
}
