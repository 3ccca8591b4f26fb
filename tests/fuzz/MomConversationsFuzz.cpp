// MOM's conversations as the game builds them: a string table (outside data) read by the
// resource manager, the conversation topics built from its "MOM_..." texts, then a talk that
// asks the offered questions in turn (with one reset halfway), as the yard's buttons do. The
// input is the table as lines "ID=TEXT" (written into a table with both escaped), so the fuzzer
// works on the conversations' texts rather than on XML.
#include "FuzzSupport.h"

#include "engine/core/ResourceManager.h"
#include "game/meta/MomBrain.h"
#include "support/FakeEnvironment.h"
#include "support/FakeStorage.h"
#include "support/NoMediaLoader.h"

#include <string>

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string tableOf(const std::string& input) {
    std::string xml = "<strings>\n";
    size_t at = 0;
    while (at < input.size()) {
        size_t end = input.find('\n', at);
        end = end == std::string::npos ? input.size() : end;
        const std::string line = input.substr(at, end - at);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            xml += "<string id=\"" + escaped(line.substr(0, equals)) + "\" text=\"" +
                   escaped(line.substr(equals + 1)) + "\"/>\n";
        }
        at = end + 1;
    }
    return xml + "</strings>\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeEnvironment env;
    FakeStorage storage;
    env.setStorage(&storage);
    Tesk::Environment::installXmlFileHooks();
    storage.addFile("properties/text.xml",
                    tableOf(std::string(reinterpret_cast<const char*>(data), size)));
    NoMediaLoader loader;
    Tesk::ResourceManager strings(&loader, nullptr, "", "");
    MomBrain brain(strings);
    constexpr int STEPS = 64;
    for (int step = 0; step < STEPS; ++step) {
        if (step == STEPS / 2) {
            brain.reset();
        }
        const int count = brain.getQuestionCount();
        FUZZ_CHECK(count >= 0);
        FUZZ_CHECK(brain.getQuestionId(count).length() == 0);
        if (count == 0) {
            break;
        }
        const Tesk::UString question = brain.getQuestionId(step % count);
        FUZZ_CHECK(question.length() > 0);
        brain.getQuestionText(question);
        brain.ask(question);
    }
    for (int topic = 0; topic < MomBrain::TOPIC_COUNT; ++topic) {
        brain.getTopic(topic);
    }
    return 0;
}
