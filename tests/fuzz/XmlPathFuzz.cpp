// XML documents by path, read through the environment's storage.
#include "FuzzSupport.h"

#include "engine/core/XmlFileHooks.h"
#include "support/FakeEnvironment.h"
#include "support/FakeStorage.h"

#include <tinyxml.h>

namespace {

// Visits every node and attribute, as a loader walking the document would.
size_t walk(const TiXmlNode* node) {
    // Starts at one for the node itself, so even an empty document gives 1. Each name, value and
    // text is then copied into a std::string, which reads it up to its terminating null: what
    // matters is that read, and the caller drops the sum.
    size_t count = 1;
    if (const TiXmlElement* element = node->ToElement()) {
        for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
            count += std::string(a->Name()).size() + std::string(a->Value()).size();
        }
        if (const char* text = element->GetText()) {
            count += std::string(text).size();
        }
    }
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        // One call deeper for each level of nesting, so stack use follows the depth of the
        // document.
        count += walk(child);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakeEnvironment env;
    FakeStorage storage;
    env.setStorage(&storage);
    Tesk::Environment::installXmlFileHooks();
    storage.addFile("doc.xml", std::string(reinterpret_cast<const char*>(data), size));
    TiXmlDocument document;
    if (Tesk::loadXmlDocument(document, "doc.xml")) {
        FUZZ_CHECK(!document.Error());
        walk(&document);
    } else {
        FUZZ_CHECK(document.Error());
    }
    // Checked after both outcomes, so a load that fails must have closed its handle just like one
    // that succeeds.
    FUZZ_CHECK(storage.openHandles() == 0);
    return 0;
}
