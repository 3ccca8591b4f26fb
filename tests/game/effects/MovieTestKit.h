#pragma once
// Cut-scenes for the movie tests: a source compiled by zvanim and placed, with its plain
// manifest, where the movie factory looks ("res/movie/N/N.movie" + suffix, "N.resrc").
#include "AnimTestWorld.h"
#include "AnimationTestKit.h"

#include <string>

// Kept apart from the other test kits of this program.
namespace animtest {

// Group "movie_<name>": IMAGE_<NAME>_A (64 by 32), IMAGE_<NAME>_WIDE (400 by 40),
// IMAGE_<NAME>_NARROW (150 by 40), FONT_<NAME> and SOUND_<NAME>.
inline std::string movieManifest(const std::string& name) {
    const std::string folder = "res/movie/" + name + "/";
    return "<m><Resources id='movie_" + name + "'><SetDefaults path='" + folder +
           "' idprefix=''/><Image id='IMAGE_" + name + "_A' path='a'/><Image id='IMAGE_" + name +
           "_WIDE' path='wide'/><Image id='IMAGE_" + name +
           "_NARROW' path='narrow'/><Font id='FONT_" + name + "' path='font'/><Sound id='SOUND_" +
           name + "' path='pop'/></Resources></m>";
}

// Compiles the source and stores it and (unless manifest is false) its manifest for `name`.
inline void installMovie(AnimTestWorld& world, const std::string& name, const std::string& source,
                         bool manifest = true) {
    const CompiledForms& forms = compileSource(source);
    ASSERT_TRUE(forms.ok) << source;
    const Bytes& b = forms.form(AnimationRecord::nativeOffsetWidth());
    const std::string folder = "res/movie/" + name + "/";
    world.storage.addFile(folder + name + ".movie" + AnimationRecord::nativeSuffix(),
                          std::string(b.begin(), b.end()));
    if (manifest) {
        world.storage.addFile(folder + name + ".resrc", movieManifest(name));
    }
    world.addFont(folder + "font");
    world.setImageSize(folder + "wide", 400, 40);
    world.setImageSize(folder + "narrow", 150, 40);
}

// An image actor of 2.5 s and a text actor of 4 s with a sound at 0.
inline std::string twoActorMovie(const std::string& name, const std::string& text) {
    return "<movie><actor type='image' image='IMAGE_" + name +
           "_A'><track type='alpha'><key time='0' alpha='0'/><key time='2.5' alpha='255'/>"
           "</track></actor><actor type='text' font='FONT_" +
           name + "' text='" + text +
           "' align='1'><track type='translate'><key time='0' x='0' y='0'/>"
           "<key time='4' x='40' y='0'/></track><track type='sound'><key time='0' sound='SOUND_" +
           name + "'/></track></actor></movie>";
}

} // namespace animtest
