// The sender-name file "settings/spout_settings.xml" (SPOUT / NAME) as the application reads
// and writes it, and the receiver built from the name read.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SpoutLib_Receiver.h"
#include "ofFileUtils.h"
#include "ofxXmlSettings.h"
#include "qzTempDataRoot.h"

namespace fs = std::filesystem;

namespace {

const char* const kFile = "settings/spout_settings.xml";

// The application's write: SPOUT holding NAME.
bool saveName(const std::string& name) {
  ofxXmlSettings xml;
  xml.addTag("SPOUT");
  xml.pushTag("SPOUT", 0);
  xml.addValue("NAME", name);
  xml.popTag();
  return xml.saveFile(kFile);
}

// The application's read: results of loadFile and pushTag are not tested.
std::string loadName() {
  ofxXmlSettings xml;
  xml.loadFile(kFile);
  xml.pushTag("SPOUT", 0);
  return xml.getValue("NAME", std::string(), 0);
}

}  // namespace

class SpoutSettingsFile : public ::testing::Test {
protected:
  void writeRaw(const std::string& text) {
    fs::create_directories(root / "settings");
    std::ofstream(root / kFile) << text;
  }

  qztest::TempDataRoot data;
  const fs::path& root = data.dir();
};

TEST_F(SpoutSettingsFile, NamesReadBackUnchanged) {
  fs::create_directories(root / "settings");
  for (const std::string& name : std::vector<std::string>{"Composition", "with space & <markup> \"quoted\" 'single'", "", "\xc3\xa9t\xc3\xa9",
                                 std::string(255, 'n')}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(saveName(name));
    EXPECT_EQ(loadName(), name);
    EXPECT_EQ(SpoutLib::Receiver(loadName(), 0x8058).getName(), name);
  }
  std::ifstream in(root / kFile);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<SPOUT>"), std::string::npos);
  EXPECT_NE(text.find("<NAME>"), std::string::npos);
}

TEST_F(SpoutSettingsFile, OddFilesGiveTheNameTheyCan) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file at all
    std::string expected;
  };
  const Case cases[] = {
      {"no file", nullptr, ""},
      {"not XML", "<SPOUT><NAME>broken", ""},
      {"SPOUT without NAME", "<SPOUT></SPOUT>", ""},
      {"NAME without SPOUT is read from the top level", "<NAME>top</NAME>", "top"},
      {"the first SPOUT counts", "<SPOUT><NAME>one</NAME></SPOUT><SPOUT><NAME>two</NAME></SPOUT>", "one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "settings");
    if (c.text) writeRaw(c.text);
    EXPECT_EQ(loadName(), c.expected);
  }
}

TEST_F(SpoutSettingsFile, HandEditedLongNameIsCutTo255Bytes) {
  const std::string longName = std::string(255, 'a') + "bcdef";
  writeRaw("<SPOUT><NAME>" + longName + "</NAME></SPOUT>");
  const std::string read = loadName();
  EXPECT_EQ(read, longName) << "the file keeps the whole name";
  SpoutLib::Receiver receiver(read, 0x8058);
  EXPECT_EQ(receiver.getName(), std::string(255, 'a'));
  EXPECT_FALSE(receiver.connected);
}

TEST_F(SpoutSettingsFile, WriteWithoutSettingsFolderChangesNothing) {
  EXPECT_FALSE(saveName("lost"));
  EXPECT_FALSE(fs::exists(root / "settings"));
  EXPECT_EQ(loadName(), "");
}
