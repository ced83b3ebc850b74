// Files in the mapping file's place that are not mapping files: a FIFO, a folder, a device,
// elements nested without end. Loading one changes nothing, neither hangs nor crashes, and the
// next save still works.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "ofxXmlSettings.h"
#include "renderer_support.h"

using namespace renderertest;

namespace {

std::string nestedUnknown(int depth) {
    std::string text = "<TARGET_FPS>12</TARGET_FPS><HOMO>";
    for (int i = 0; i < depth; ++i)
        text += "<U>";
    for (int i = 0; i < depth; ++i)
        text += "</U>";
    return text + "</HOMO>";
}

} // namespace

TEST(RendererHostileFile, IsRefusedAtLoadAndTheNextSaveWorks) {
    TempDataRoot data;
    qzHomoRendererUI renderer(2, 1);
    renderer.setSize(ofVec2f(1000, 800));
    renderer.targetFPS = 33;
    std::filesystem::create_directories(data.path("settings"));
    ASSERT_EQ(mkfifo(data.path("settings/fifo.xml").c_str(), 0600), 0);
    std::filesystem::create_directory(data.path("settings/folder.xml"));
    std::filesystem::create_symlink("/dev/zero", data.path("settings/zero.xml"));
    data.write("settings/deep.xml", nestedUnknown(ofxXmlSettings::MAX_DEPTH));
    data.write("settings/chain.xml", nestedUnknown(175000));

    const auto quads = renderer.getHomos();
    for (const char* name : {"fifo.xml", "folder.xml", "zero.xml", "deep.xml", "chain.xml"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string("settings/") + name;
        auto load = std::async(std::launch::async, [&] { renderer.loadSetting(path); });
        if (load.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the load blocked";
            const int writer = open(data.path(path).c_str(), O_WRONLY | O_NONBLOCK); // lets it go on
            if (writer >= 0) close(writer);
        }
        load.get();
        EXPECT_EQ(renderer.getHomos(), quads);
        EXPECT_EQ(renderer.targetFPS, 33);
        renderer.saveSetting("settings/saved.xml"); // clears the document the load left
        ofxXmlSettings saved;
        ASSERT_TRUE(saved.loadFile("settings/saved.xml"));
        EXPECT_EQ(saved.getNumTags("HOMO"), 2);
    }
}
