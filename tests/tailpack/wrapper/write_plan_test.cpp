#include "tools/tailpack/wrapper/write_plan.h"

#include <gtest/gtest.h>

#include "formats/byte_fields.h"
#include "formats/pe/pe_checksum.h"
#include "formats/pe_image.h"
#include "tail/tail_marker.h"
#include "tests/tailpack/image_fixture.h"
#include "tools/tailpack/wrapper/input_layout.h"
#include "tools/tailpack/wrapper/wrapper_values.h"

namespace {

using fixture::concat;

WriteRequest request(const std::string& appName = "Demo", std::vector<std::string> extras = {}) {
    WriteRequest r;
    r.record.values[0] = appName;
    r.record.values[4] = "700";
    r.extras = std::move(extras);
    return r;
}

Bytes tailOf(const WriteRequest& r) { return buildTailBytes(r.record, r.extras); }

Bytes padded(Bytes b) {
    while (b.size() % 8 != 0) b.push_back(0);
    return b;
}

struct Outcome {
    bool ok;
    Bytes output;
    std::string error;
};

Outcome plan(const Bytes& input, const WriteRequest& r) {
    Outcome o;
    o.ok = planWrite(input, r, &o.output, &o.error);
    return o;
}

TEST(PlanWrite, WindowsImageGetsTheTailAfterItsLastSectionPaddedTo8) {
    const Bytes image = fixture::peImage();
    const WriteRequest r = request("Demo", {"D", "/REPAIR"});
    Outcome o = plan(image, r);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.output, padded(concat(image, tailOf(r))));
    EXPECT_EQ(o.output.size() % 8, 0u);
}

TEST(PlanWrite, LinuxProgramGetsTheTailUnpadded) {
    for (const Bytes& program :
         {fixture::elfProgram64(), fixture::elfProgram64(2, false), fixture::elfProgram32BigEndian()}) {
        Outcome o = plan(program, request());
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_EQ(o.output, concat(program, tailOf(request())));
    }
}

TEST(PlanWrite, RefusesAnInputThatAlreadyCarriesATail) {
    const Bytes image = fixture::peImage();
    Bytes tailed = plan(image, request("Old", {"x", "y"})).output;
    Outcome again = plan(tailed, request("New"));
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.output.empty());
    EXPECT_NE(again.error.find("--replace"), std::string::npos) << again.error;
}

TEST(PlanWrite, ReplaceGivesWhatAFreshWriteGives) {
    for (const Bytes& program : {fixture::peImage(), fixture::elfProgram64()}) {
        Bytes tailed = plan(program, request(std::string(1022, 'o'), {"old", "extras"})).output;
        WriteRequest r = request("New");
        r.replace = true;
        Outcome o = plan(tailed, r);
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_EQ(o.output, plan(program, request("New")).output);
    }
}

// The 32-bit launcher's kind of image and the 64-bit one's.
const Bytes kWindowsImages[] = {fixture::peImage(), fixture::pe32PlusImage()};

TEST(PlanWrite, RefusesASignedImageAndStripsItOnRequest) {
    for (const Bytes& image : kWindowsImages) {
        const Bytes signedImage = fixture::signedCopy(image);
        Outcome refused = plan(signedImage, request());
        EXPECT_FALSE(refused.ok);
        EXPECT_NE(refused.error.find("sign afterwards"), std::string::npos) << refused.error;
        EXPECT_NE(refused.error.find("--strip-signature"), std::string::npos) << refused.error;

        WriteRequest strip = request();
        strip.stripSignature = true;
        Outcome o = plan(signedImage, strip);
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_EQ(o.output, plan(image, request()).output);
    }
}

// Pack, sign, then pack again from the signed file: the old tail and the
// table both go, the directory entry is cleared.
TEST(PlanWrite, StripAndReplaceOnAPackedSignedImage) {
    for (const Bytes& image : kWindowsImages) {
        Bytes packedSigned = fixture::signedCopy(plan(image, request("Old", {"e"})).output);
        WriteRequest r = request("New");
        r.stripSignature = true;
        EXPECT_FALSE(plan(packedSigned, r).ok);  // still carries a tail
        r.replace = true;
        Outcome o = plan(packedSigned, r);
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_EQ(o.output, plan(image, request("New")).output);
        PeImage parsed;
        ASSERT_TRUE(readPeImage(o.output, &parsed, nullptr));
        EXPECT_EQ(parsed.directories[kCertificateDirectory].address, 0u);
        EXPECT_EQ(parsed.directories[kCertificateDirectory].size, 0u);
        EXPECT_EQ(readLe32(o.output, fixture::directoriesOf(image) + 8 * kCertificateDirectory), 0u);
    }
}

TEST(PlanWrite, UnknownTrailingDataNeedsForceAndIsKept) {
    const Bytes junk = fixture::bytesOf("debug symbols or an installer's payload");
    for (const Bytes& program : {fixture::peImage(), fixture::elfProgram64()}) {
        const Bytes input = concat(program, junk);
        Outcome refused = plan(input, request());
        EXPECT_FALSE(refused.ok);
        EXPECT_NE(refused.error.find("--force"), std::string::npos) << refused.error;
        EXPECT_NE(refused.error.find(std::to_string(junk.size()) + " bytes"), std::string::npos) << refused.error;
        WriteRequest forced = request();
        forced.force = true;
        Outcome o = plan(input, forced);
        ASSERT_TRUE(o.ok) << o.error;
        Bytes expected = concat(input, tailOf(forced));
        if (program[0] == 'M') expected = padded(expected);
        EXPECT_EQ(o.output, expected);
    }
}

TEST(PlanWrite, ZeroPaddingOfASigningToolIsNotTrailingData) {
    Bytes odd = fixture::peImage();
    odd.resize(odd.size() - 3);  // section data no longer ends on 8 bytes
    fixture::put32(odd, fixture::kOptionalHeader + 224 + 16, fixture::kSectionSize - 3);
    Bytes signedImage = fixture::signedCopy(odd);
    WriteRequest strip = request();
    strip.stripSignature = true;
    Outcome o = plan(signedImage, strip);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.output, plan(odd, request()).output);
}

TEST(PlanWrite, DataAfterTheCertificateTableGoesOnlyWithForce) {
    const Bytes image = fixture::peImage();
    const Bytes input = concat(fixture::signedCopy(image), fixture::bytesOf("appended later"));
    WriteRequest strip = request();
    strip.stripSignature = true;
    Outcome refused = plan(input, strip);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("14 bytes of unknown data follow the certificate table"), std::string::npos)
        << refused.error;
    strip.force = true;
    Outcome o = plan(input, strip);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.output, plan(image, request()).output);
}

TEST(PlanWrite, RefusesAMarkerInsideTheImageEvenWithForce) {
    Bytes image = fixture::peImage();
    const Bytes marker = buildTailMarker();
    std::copy(marker.begin(), marker.end(), image.begin() + fixture::kSectionRaw + 16);
    WriteRequest r = request();
    r.force = true;
    r.replace = true;
    Outcome o = plan(image, r);
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.error.find("inside its image"), std::string::npos) << o.error;
}

TEST(PlanWrite, RefusesACertificateEntryOutsideTheFile) {
    Bytes image = fixture::signedCopy(fixture::peImage());
    fixture::put32(image, fixture::kDirectories + 8 * 4 + 4, 0x10000);
    WriteRequest r = request();
    r.stripSignature = true;
    r.force = true;
    EXPECT_FALSE(plan(image, r).ok);
    fixture::put32(image, fixture::kDirectories + 8 * 4, 0x100);  // inside the headers
    fixture::put32(image, fixture::kDirectories + 8 * 4 + 4, 8);
    EXPECT_FALSE(plan(image, r).ok);
}

TEST(PlanWrite, OtherKindsNeedForce) {
    const Bytes inputs[] = {
        fixture::bytesOf("#!/bin/sh\necho not a launcher\n"),
        fixture::peImage(0x014C, 0x2102),  // a DLL
        fixture::peImage(0xAA64),          // ARM64
        fixture::elfProgram64(3, false),   // a shared library
        Bytes(),
    };
    for (const Bytes& input : inputs) {
        Outcome refused = plan(input, request());
        EXPECT_FALSE(refused.ok);
        EXPECT_NE(refused.error.find("--force"), std::string::npos) << refused.error;
        WriteRequest forced = request();
        forced.force = true;
        Outcome o = plan(input, forced);
        ASSERT_TRUE(o.ok) << o.error;
        ByteSource source = byteSourceFromMemory(o.output.data(), o.output.size());
        TailParse back = parseWrapperTail(source, buildTailMarker());
        EXPECT_EQ(back.record.values, forced.record.values);
    }
}

TEST(PlanWrite, RefusedValuesLeaveNoOutput) {
    WriteRequest r = request(std::string(1023, 'x'));
    Outcome o = plan(fixture::peImage(), r);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.output.empty());
    EXPECT_NE(o.error.find("App Name"), std::string::npos);
    r = request("ok", {"a", std::string("b\0c", 3)});
    EXPECT_FALSE(plan(fixture::peImage(), r).ok);
}

TEST(PlanWrite, RefreshesAChecksumTheImageCarries) {
    // CheckSum lies at the same offset in PE32 and PE32+.
    for (Bytes image : kWindowsImages) {
        Outcome zero = plan(image, request());
        ASSERT_TRUE(zero.ok);
        EXPECT_EQ(readLe32(zero.output, fixture::kChecksumOffset), 0u);  // the linker's zero stays

        fixture::put32(image, fixture::kChecksumOffset, 0x12345678);
        Outcome o = plan(image, request());
        ASSERT_TRUE(o.ok);
        uint32_t stored = readLe32(o.output, fixture::kChecksumOffset);
        EXPECT_EQ(stored, computePeChecksum(o.output, fixture::kChecksumOffset));
        EXPECT_NE(stored, 0x12345678u);
    }
}

TEST(PeChecksum, FoldsWordsSkipsItsFieldAndAddsTheLength) {
    // Words 0x0001, 0xFFFF and a lone byte 0x02; the field (bytes 2..5) counts as zero.
    Bytes b = {0x01, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xFF, 0xFF, 0x02};
    // 0x0001 + 0xFFFF = 0x10000, folded to 0x0001; + 0x0002 = 0x0003; + 9 bytes.
    EXPECT_EQ(computePeChecksum(b, 2), 0x0003u + 9u);
}

TEST(AnalyzeInput, FindsKindsImageEndsAndTails) {
    const Bytes marker = buildTailMarker();
    InputLayout pe = analyzeInput(fixture::peImage(), marker);
    EXPECT_EQ(pe.kind, ExecutableKind::windowsX86);
    EXPECT_EQ(pe.imageEnd, fixture::kPeImageEnd);
    EXPECT_FALSE(pe.hasTail);
    EXPECT_EQ(analyzeInput(fixture::peImage(0x8664, 0x0022), marker).kind, ExecutableKind::windowsX64);
    InputLayout plus = analyzeInput(fixture::pe32PlusImage(), marker);
    EXPECT_EQ(plus.kind, ExecutableKind::windowsX64);
    EXPECT_EQ(plus.imageEnd, fixture::kPeImageEnd);

    InputLayout elf = analyzeInput(fixture::elfProgram64(), marker);
    EXPECT_EQ(elf.kind, ExecutableKind::linuxElf);
    EXPECT_EQ(elf.imageEnd, fixture::kElfImageEnd64);
    EXPECT_EQ(analyzeInput(fixture::elfProgram32BigEndian(), marker).imageEnd, 0x180u);

    for (const Bytes& image : kWindowsImages) {
        Bytes signedTailed = fixture::signedCopy(plan(image, request()).output);
        InputLayout s = analyzeInput(signedTailed, marker);
        EXPECT_TRUE(s.certificate.present);
        EXPECT_TRUE(s.hasTail);
        EXPECT_EQ(s.tailOffset, fixture::kPeImageEnd);
        EXPECT_EQ(s.trailingSize, 0u);
        EXPECT_EQ(s.contentEnd, s.certificate.offset);
    }
}

TEST(ReadPeImage, ReadsTheFieldsThatMoveInPe32Plus) {
    struct Case {
        Bytes image;
        bool pe32Plus;
        uint64_t imageBase;
        uint32_t directories;
    };
    const Case cases[] = {
        {fixture::peImage(), false, fixture::kImageBase32, fixture::kDirectories},
        {fixture::pe32PlusImage(), true, fixture::kImageBase64, fixture::kPlusDirectories},
    };
    for (const Case& c : cases) {
        PeImage parsed;
        std::string error;
        ASSERT_TRUE(readPeImage(fixture::signedCopy(c.image), &parsed, &error)) << error;
        EXPECT_EQ(parsed.pe32Plus, c.pe32Plus);
        EXPECT_EQ(parsed.imageBase, c.imageBase);
        EXPECT_EQ(parsed.stackReserve, 0x100000u);
        EXPECT_EQ(parsed.subsystem, kSubsystemWindowsGui);
        EXPECT_EQ(parsed.checksumOffset, fixture::kChecksumOffset);
        ASSERT_EQ(parsed.directoryOffsets.size(), 16u);
        EXPECT_EQ(parsed.directoryOffsets[0], c.directories);
        EXPECT_EQ(parsed.directories[kCertificateDirectory].address, fixture::kPeImageEnd);
        ASSERT_EQ(parsed.sections.size(), 1u);
        EXPECT_EQ(parsed.sections[0].name, ".text");
        EXPECT_EQ(parsed.imageEnd, fixture::kPeImageEnd);
    }
}

}  // namespace
