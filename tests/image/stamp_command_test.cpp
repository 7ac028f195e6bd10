// `tailpack stamp` on images built in memory and on files: what it writes,
// that it writes nothing else, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "bytes/byte_fields.h"
#include "tests/image/pe_fixture.h"
#include "tools/pe/pe_checksum.h"
#include "tools/pe/utf16_text.h"
#include "tools/tailpack/commands.h"
#include "tools/tailpack/version_stamp.h"

namespace {

namespace fs = std::filesystem;

std::vector<VersionString> versionStrings(const Bytes& file) {
    PeImage image;
    std::vector<PeResource> resources;
    std::vector<VersionString> strings;
    std::string error;
    EXPECT_TRUE(readPeImage(file, &image, &error)) << error;
    EXPECT_TRUE(readPeResources(file, image, &resources, &error)) << error;
    for (const PeResource* resource : findResources(resources, kResourceVersion)) {
        VersionInfo info;
        EXPECT_TRUE(readVersionInfo(file, *resource, &info, &error)) << error;
        strings.insert(strings.end(), info.strings.begin(), info.strings.end());
    }
    return strings;
}

std::u16string valueOf(const Bytes& file, const std::u16string& key) {
    for (const VersionString& s : versionStrings(file)) {
        if (s.key == key) return s.value;
    }
    return u"<missing>";
}

uint32_t checksumOffset(const Bytes& file) {
    PeImage image;
    std::string error;
    EXPECT_TRUE(readPeImage(file, &image, &error));
    return image.checksumOffset;
}

// Every byte that differs must lie in one of the version values' slots or in
// the CheckSum field.
void expectOnlySlotsChanged(const Bytes& before, const Bytes& after) {
    ASSERT_EQ(before.size(), after.size());
    std::vector<bool> allowed(before.size(), false);
    for (const VersionString& s : versionStrings(before)) {
        for (uint32_t i = 0; i < 2 * s.slotUnits; ++i) allowed[s.valueOffset + i] = true;
    }
    for (uint32_t i = 0; i < 4; ++i) allowed[checksumOffset(before) + i] = true;
    for (size_t i = 0; i < before.size(); ++i) {
        if (!allowed[i]) {
            ASSERT_EQ(before[i], after[i]) << "byte " << i << " changed";
        }
    }
}

TEST(StampVersionStrings, WritesEachValueBlankPaddedAndNothingElse) {
    const Bytes original = buildLauncherLikeImage();
    Bytes file = original;
    std::string error;
    const std::string exactly40(40, 'x');
    ASSERT_TRUE(stampVersionStrings(&file,
                                    {{"ProductName", "Acme Draw"},
                                     {"FileVersion", "2.10.3.4567"},
                                     {"CompanyName", exactly40},
                                     {"FileDescription", "Caf\xC3\xA9 \xF0\x9F\x9A\x80 editor"},
                                     {"LegalCopyright", ""}},
                                    &error))
        << error;
    EXPECT_EQ(valueOf(file, u"ProductName"), u"Acme Draw" + blanks(31));
    EXPECT_EQ(valueOf(file, u"FileVersion"), u"2.10.3.4567");
    EXPECT_EQ(valueOf(file, u"CompanyName"), std::u16string(40, u'x'));
    EXPECT_EQ(valueOf(file, u"FileDescription"), u"Caf\u00E9 \U0001F680 editor" + blanks(100 - 14));
    EXPECT_EQ(valueOf(file, u"LegalCopyright"), blanks(40));
    // Values that were not given keep their text.
    EXPECT_EQ(valueOf(file, u"InternalName"), u"launcher" + blanks(32));
    EXPECT_EQ(valueOf(file, u"ProductVersion"), u"1.0.0.0" + blanks(4));
    expectOnlySlotsChanged(original, file);
    // The CheckSum follows the new bytes.
    uint32_t at = checksumOffset(file);
    EXPECT_EQ(readLe32(file, at), computePeChecksum(file, at));
    EXPECT_NE(readLe32(file, at), readLe32(original, at));
}

TEST(StampVersionStrings, StampsAgainOverAStampedFile) {
    Bytes file = buildLauncherLikeImage();
    std::string error;
    ASSERT_TRUE(stampVersionStrings(&file, {{"ProductName", "A much longer product name here"}}, &error)) << error;
    ASSERT_TRUE(stampVersionStrings(&file, {{"ProductName", "Short"}}, &error)) << error;
    EXPECT_EQ(valueOf(file, u"ProductName"), u"Short" + blanks(35));
}

TEST(StampVersionStrings, WritesTheKeyInEveryTable) {
    const std::vector<FixtureTable> tables = {
        {u"040904B0", {{u"ProductName", blanks(40)}}},
        {u"040704B0", {{u"ProductName", blanks(40)}, {u"CompanyName", blanks(40)}}},
    };
    const Bytes original = buildPeImage(
        buildResourceSection({{numberId(kResourceVersion), numberId(1), 1033, buildVersionBlock(tables)}}));
    Bytes file = original;
    std::string error;
    ASSERT_TRUE(stampVersionStrings(&file, {{"ProductName", "Both"}}, &error)) << error;
    std::vector<VersionString> strings = versionStrings(file);
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(strings[0].value, u"Both" + blanks(36));
    EXPECT_EQ(strings[1].value, u"Both" + blanks(36));
    EXPECT_EQ(strings[2].value, blanks(40));
    expectOnlySlotsChanged(original, file);
}

TEST(StampVersionStrings, KeepsAZeroCheckSumZero) {
    FixtureImageOptions options;
    options.checksum = 0;
    Bytes file = buildLauncherLikeImage(options);
    std::string error;
    ASSERT_TRUE(stampVersionStrings(&file, {{"ProductName", "Acme"}}, &error)) << error;
    EXPECT_EQ(readLe32(file, checksumOffset(file)), 0u);
}

TEST(StampVersionStrings, RefusesAndLeavesTheBytesAlone) {
    FixtureImageOptions signedOptions;
    signedOptions.certificate = Bytes(16, 0x30);
    FixtureImageOptions noResources;
    noResources.resourceDirectory = false;
    const Bytes launcher = buildLauncherLikeImage();
    const Bytes noVersion =
        buildPeImage(buildResourceSection({{numberId(kResourceIcon), numberId(1), 1033, Bytes(8, 1)}}));
    const struct {
        const char* name;
        Bytes file;
        std::vector<StampValue> values;
        std::string error;
    } cases[] = {
        {"one too long",
         launcher,
         {{"ProductName", "fine"}, {"CompanyName", std::string(41, 'c')}},
         "CompanyName \"" + std::string(41, 'c') + "\" is 41 characters long; its slot holds 40"},
        {"version too long",
         launcher,
         {{"FileVersion", "1.2.3.45678"}, {"ProductVersion", "10.20.30.400"}},
         "ProductVersion \"10.20.30.400\" is 12 characters long; its slot holds 11"},
        {"not UTF-8", launcher, {{"ProductName", "caf\xE9"}}, "the ProductName value is not valid UTF-8"},
        {"unknown key", launcher, {{"Comments", "x"}}, "the version block has no Comments string"},
        {"signed",
         buildLauncherLikeImage(signedOptions),
         {{"ProductName", "x"}},
         "the file is signed, and stamping would break its signature; stamp the unsigned launcher, then write the "
         "tail, then sign"},
        {"no version block", noVersion, {{"ProductName", "x"}}, "the file has no version strings to stamp"},
        {"no resources",
         buildPeImage(Bytes(64, 0), noResources),
         {{"ProductName", "x"}},
         "the file has no version strings to stamp"},
        {"not an image", Bytes(300, 'z'), {{"ProductName", "x"}}, "not a PE image (no MZ header)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = c.file;
        std::string error;
        EXPECT_FALSE(stampVersionStrings(&file, c.values, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(file, c.file);
    }
}

// --- the command on files ---

class StampCommand : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("stamp-test-" + std::to_string(std::random_device()()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        input_ = (dir_ / "launcher.exe").string();
        write(input_, buildLauncherLikeImage());
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void write(const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int run(const std::vector<std::string>& args) { return runStampCommand(args); }
    std::vector<std::string> filesInDir() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::string input_;
};

TEST_F(StampCommand, WritesOutAndLeavesTheInputAlone) {
    const Bytes original = read(input_);
    fs::permissions(input_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    std::string out = (dir_ / "app.exe").string();
    ASSERT_EQ(run({input_, out, "--product-name", "Acme Draw", "--file-version=3.1.0.7", "--company-name", "Acme",
                   "--file-description", "Acme Draw", "--product-version", "3.1", "--legal-copyright", "(c) Acme",
                   "--original-filename", "acme.exe", "--internal-name", "acme"}),
              0);
    EXPECT_EQ(read(input_), original);
    Bytes stamped = read(out);
    EXPECT_EQ(valueOf(stamped, u"ProductName"), u"Acme Draw" + blanks(31));
    EXPECT_EQ(valueOf(stamped, u"FileVersion"), u"3.1.0.7" + blanks(4));
    EXPECT_EQ(valueOf(stamped, u"CompanyName"), u"Acme" + blanks(36));
    EXPECT_EQ(valueOf(stamped, u"FileDescription"), u"Acme Draw" + blanks(91));
    EXPECT_EQ(valueOf(stamped, u"ProductVersion"), u"3.1" + blanks(8));
    EXPECT_EQ(valueOf(stamped, u"LegalCopyright"), u"(c) Acme" + blanks(32));
    EXPECT_EQ(valueOf(stamped, u"OriginalFilename"), u"acme.exe" + blanks(32));
    EXPECT_EQ(valueOf(stamped, u"InternalName"), u"acme" + blanks(36));
    expectOnlySlotsChanged(original, stamped);
    EXPECT_EQ(fs::status(out).permissions(), fs::status(input_).permissions());
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"app.exe", "launcher.exe"}));
}

TEST_F(StampCommand, StampsInPlaceWhenOutIsFile) {
    ASSERT_EQ(run({input_, input_, "--product-name", "Acme"}), 0);
    EXPECT_EQ(valueOf(read(input_), u"ProductName"), u"Acme" + blanks(36));
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"launcher.exe"}));
}

TEST_F(StampCommand, FailureLeavesAnExistingOutAsItWas) {
    std::string out = (dir_ / "app.exe").string();
    write(out, Bytes{'o', 'l', 'd'});
    EXPECT_EQ(run({input_, out, "--product-name", std::string(41, 'p')}), 1);
    EXPECT_EQ(read(out), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(run({(dir_ / "missing.exe").string(), out, "--product-name", "x"}), 1);
    EXPECT_EQ(run({input_, (dir_ / "no-such-dir" / "app.exe").string(), "--product-name", "x"}), 1);
    EXPECT_EQ(read(out), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"app.exe", "launcher.exe"}));
}

TEST_F(StampCommand, UsageErrorsAndHelp) {
    std::string out = (dir_ / "app.exe").string();
    const std::vector<std::vector<std::string>> usageErrors = {
        {},
        {input_},
        {input_, out},
        {input_, out, "extra", "--product-name", "x"},
        {input_, out, "--product-name"},
        {input_, out, "--product", "x"},
        {input_, out, "--comments", "x"},
        {input_, out, "--product-name", "a", "--product-name", "b"},
    };
    for (const auto& args : usageErrors) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(run(args), 2);
    }
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_EQ(run({input_, out, "--product-name", "x", "--help"}), 0);
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
