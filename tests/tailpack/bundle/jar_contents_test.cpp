// What a run reads of a jar: its names, its manifest and its descriptor, read
// once and kept however often and by whichever path it is asked for.
#include "tools/tailpack/bundle/jar_contents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/refusal.h"
#include "tests/support/zip_fixture.h"

namespace fs = std::filesystem;

namespace {

class JarShelfTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("jar-contents-test-" + std::to_string(std::random_device()()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void write(const fs::path& path, const std::vector<unsigned char>& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    fs::path dir_;
};

TEST_F(JarShelfTest, EachJarIsReadOnceByWhicheverPath) {
    const fs::path jar = dir_ / "app.jar";
    write(jar, storedArchive({{"meta-inf/Manifest.mf", "Main-Class: a.B\n"}, {"a/B.class", "x"}}));
    fs::create_symlink(jar, dir_ / "link.jar");
    JarShelf shelf;
    const JarContents* first = nullptr;
    ASSERT_EQ(refusal([&](std::string* error) { return jarContents(&shelf, jar, &first, error); }), "");
    EXPECT_EQ(first->entryNames, (std::vector<std::string>{"meta-inf/Manifest.mf", "a/B.class"}));
    EXPECT_EQ(first->manifest, "Main-Class: a.B\n");
    EXPECT_FALSE(first->modular);
    // Changed on the disk, it is not read again in this run, neither by its path nor through the link.
    write(jar, storedArchive({{"META-INF/MANIFEST.MF", "Main-Class: c.D\n"}}));
    for (const fs::path& path : {jar, dir_ / "link.jar", dir_ / "." / "app.jar"}) {
        const JarContents* again = nullptr;
        ASSERT_EQ(refusal([&](std::string* error) { return jarContents(&shelf, path, &again, error); }), "");
        EXPECT_EQ(again, first) << path;
    }
    EXPECT_EQ(shelf.jars.size(), 1u);
    JarShelf next;
    const JarContents* read = nullptr;
    ASSERT_EQ(refusal([&](std::string* error) { return jarContents(&next, jar, &read, error); }), "");
    EXPECT_EQ(read->manifest, "Main-Class: c.D\n");
}

TEST_F(JarShelfTest, TheDescriptorIsKeptAndAProblemWithItOnlyNoted) {
    const fs::path jar = dir_ / "mod.jar";
    write(jar, storedArchive({{"module-info.class", "\xca\xfe\xba\xbe"}}));
    JarShelf shelf;
    const JarContents* contents = nullptr;
    ASSERT_EQ(refusal([&](std::string* error) { return jarContents(&shelf, jar, &contents, error); }), "");
    EXPECT_TRUE(contents->modular);
    EXPECT_EQ(std::string(contents->descriptor.begin(), contents->descriptor.end()), "\xca\xfe\xba\xbe");
    EXPECT_EQ(contents->descriptorProblem, "");
    // A class-path jar whose descriptor cannot be read is still read: java does not read it there.
    const std::string local = localRecord(kModuleDescriptorName, "abcd");
    write(jar, archiveOf(local, {{kModuleDescriptorName, 0, 4, 9}}));
    JarShelf next;
    ASSERT_EQ(refusal([&](std::string* error) { return jarContents(&next, jar, &contents, error); }), "");
    EXPECT_TRUE(contents->modular);
    EXPECT_EQ(contents->descriptorProblem, "module-info.class is stored, but its directory gives it two sizes");
}

TEST_F(JarShelfTest, AJarWhoseDirectoryRepeatsTheManifestIsRefused) {
    // Fifty names for one manifest: read as fifty, a large one would be inflated fifty times.
    const std::string manifest = localRecord("META-INF/MANIFEST.MF", "Main-Class: a.B\n");
    const std::vector<CentralEntry> names(50, CentralEntry{"META-INF/MANIFEST.MF", 0, 16, 16});
    const fs::path jar = dir_ / "bomb.jar";
    write(jar, archiveOf(manifest, names));
    JarShelf shelf;
    const JarContents* contents = nullptr;
    EXPECT_EQ(refusal([&](std::string* error) { return jarContents(&shelf, jar, &contents, error); }),
              "cannot read the jar " + jar.string() +
                  ": its entries META-INF/MANIFEST.MF and META-INF/MANIFEST.MF share one local header");
    EXPECT_TRUE(shelf.jars.empty());
}

TEST_F(JarShelfTest, OfTwoManifestsTheOneJavaReadsIsKept) {
    // A writer that adds rather than replaces leaves two entries of one name;
    // java takes the last. A name in another case counts only without the exact one.
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        const char* manifest;
    };
    const Case cases[] = {
        {{{"META-INF/MANIFEST.MF", "Main-Class: a.First\n"}, {"META-INF/MANIFEST.MF", "Main-Class: a.Last\n"}},
         "Main-Class: a.Last\n"},
        {{{"META-INF/MANIFEST.MF", "Main-Class: a.Exact\n"}, {"meta-inf/manifest.mf", "Main-Class: a.Other\n"}},
         "Main-Class: a.Exact\n"},
        {{{"meta-inf/manifest.mf", "Main-Class: a.One\n"}, {"Meta-Inf/Manifest.MF", "Main-Class: a.Two\n"}},
         "Main-Class: a.One\n"},
    };
    for (const Case& c : cases) {
        const fs::path jar = dir_ / "twice.jar";
        write(jar, storedArchive(c.files));
        JarShelf shelf;
        const JarContents* contents = nullptr;
        ASSERT_EQ(refusal([&](std::string* error) { return jarContents(&shelf, jar, &contents, error); }), "");
        EXPECT_EQ(contents->manifest, c.manifest);
        EXPECT_EQ(contents->entryNames.size(), 2u);
    }
}

}  // namespace
