/*
 * Tests opening document files from raw bytes built with docfiles::Builder, checking what a load
 * returns, how many paragraphs it keeps and what the host is told through messages, reports and
 * questions. Each test writes bytes to a temporary file, opens them through a docfiles::Doc whose
 * host records every prompt, then compares the document and the host's records with what the case
 * expects. The table-driven suites cover well-formed, damaged and later-version files and parts a
 * reader cannot take. Other tests cover random bytes, the exact wording of load errors, round
 * trips through save, and the question asked before a file that was not read whole is overwritten.
 */
#include "document/DocumentHost.h"
#include "document/TessaryDoc.h"
#include "document/tests/DocFiles.h"
#include "document/tests/StoredKinds.h"
#include "platform/File.h"
#include "platform/tests/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

namespace {

using docfiles::Builder;
using docfiles::Bytes;
using Prompt = DocumentHost::Prompt;

// Builds a well-formed file: the version, a count of 3 header records (pool, settings, defaults),
// then a paragraph count of 2 and two paragraphs. Several cases build on it or cut bytes from it.
Bytes Sound(int32_t version = 1400) {
    return Builder()
        .Long(version)
        .Short(3)
        .Pool(2, {})
        .Settings(5)
        .Defaults(3, 4, 5)
        .Long(2)
        .Para(5, 1)
        .Para(3, 2)
        .bytes;
}

// One load case: the bytes, whether the open should succeed, the paragraph count afterwards, how
// many later-version messages are expected, and an optional extra check of the loaded document.
struct LoadCase {
    const char* name;
    Bytes file;
    bool loads;
    int paragraphs;
    int warnings;
    std::function<void(CTessaryDoc&)> check;
};

class DocLoadTest : public ::testing::TestWithParam<LoadCase> {
protected:
    platform::testing::TempDir m_dir;
};

// The document is first made new, so a failed load that still leaves paragraphs behind shows up in
// the paragraph count.
TEST_P(DocLoadTest, LoadsOrFailsCleanly) {
    const LoadCase& c = GetParam();
    const std::string path = m_dir.File("case.tsy");
    docfiles::WriteFile(path, c.file);

    docfiles::Doc doc;
    doc.doc.OnNewDocument();
    doc.host.title = "case.tsy";
    // A missing file keeps the new document's one paragraph, but every failing case here expects
    // 0, so a damaged file empties the document.
    EXPECT_EQ(doc.doc.OnOpenDocument(path), c.loads);
    EXPECT_EQ(doc.doc.GetBody().GetCount(), c.paragraphs);
    // Any wait the open begins must also be ended, whether the load succeeds or fails.
    EXPECT_EQ(doc.host.waitDepth, 0);

    int warnings = 0;
    for (const std::string& message : doc.host.messages)
        if (message == CTessaryDoc::kLaterVersionMessage) ++warnings;
    EXPECT_EQ(warnings, c.warnings);
    // Requiring the total to equal the warning count means the later-version message is the only
    // kind a case may show.
    EXPECT_EQ(doc.host.messages.size(), static_cast<size_t>(c.warnings));

    if (c.loads) {
        EXPECT_TRUE(doc.host.reports.empty());
        EXPECT_FALSE(doc.doc.IsModified());
        EXPECT_EQ(doc.host.title, "case.tsy ");
        // A loaded document places the host window at the placement its settings hold.
        EXPECT_EQ(doc.host.placement, doc.doc.GetSettings().placement);
    } else {
        ASSERT_EQ(doc.host.reports.size(), 1u);
        EXPECT_EQ(doc.host.reports[0].prompt, Prompt::FailedToOpen);
        EXPECT_FALSE(doc.host.reports[0].saving);
        // The settings must equal a default-constructed DocSettings and the pool must have no free
        // numbers, so nothing read before the damage survives.
        EXPECT_EQ(doc.doc.GetSettings(), DocSettings()) << "a failed load leaves it empty";
        EXPECT_TRUE(doc.doc.GetNumberPool().GetFree().empty());
    }
    // Runs the case's extra check last, and only when the case has one.
    if (c.check) c.check(doc.doc);
}

// Drops the last `drop` bytes. `drop` must not exceed the size, because the subtraction is
// unsigned.
Bytes Cut(Bytes bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

const LoadCase kCases[] = {
    {"Sound", Sound(), true, 2, 0,
     [](CTessaryDoc& doc) {
         // Defaults(3, 4, 5) in the file reads back as CreateDefaults{3, 4, 5}.
         EXPECT_EQ(doc.GetCreateDefaults(), (CreateDefaults{3, 4, 5}));
         // The second paragraph was stored with identity 2, and the load keeps that identity.
         EXPECT_EQ(doc.GetBody().GetIdentity(2), 2);
     }},
    {"LaterVersionWarnsOnceAndLoads", Sound(1401), true, 2, 1, nullptr},
    {"EarlierVersionLoadsQuietly", Sound(1000), true, 2, 0, nullptr},
    {"EmptyFileHasNoParagraphs", {}, true, 0, 0, nullptr},
    {"UnknownKindIsSkippedByItsLength",
     Builder()
         .Long(1400)
         .Short(4)
         .Pool(1, {})
         .Short(4)
         .Long(10)
         .Fill(10, 0xEE)
         .Settings(7)
         .Defaults(9, 8, 7)
         .Long(1)
         .Para(5, 1)
         .bytes,
     true, 1, 0,
     [](CTessaryDoc& doc) {
         // The header declares 4 records. The unknown one, of kind 4, declares a length of 10 and
         // the reader passes over exactly those 10 fill bytes, so the settings after it still read
         // with base size 7.
         EXPECT_EQ(doc.GetSettings().baseSize, 7);
         EXPECT_EQ(doc.GetCreateDefaults(), (CreateDefaults{9, 8, 7}));
     }},
    {"SurplusBytesOfARecordAreSkipped",
     Builder()
         .Long(1400)
         .Short(2)
         .Short(3)
         .Long(9)
         .Short(6)
         .Short(5)
         .Short(4)
         .Fill(3, 0x7F)
         .Settings(3)
         .Long(0)
         .bytes,
     true, 0, 0,
     [](CTessaryDoc& doc) {
         // The kind-3 record declares 9 bytes. The three shorts use 6 of them, and the reader
         // skips the remaining 3 so that the settings record after it starts in the right place.
         EXPECT_EQ(doc.GetCreateDefaults(), (CreateDefaults{6, 5, 4}));
         EXPECT_EQ(doc.GetSettings().baseSize, 3);
     }},
    {"NegativeLastNumberGivesPositiveIdentities",
     Builder().Long(1400).Short(1).Pool(-343799, {}).Long(2).Para(5, 0).Para(5, -2).bytes, true, 2,
     0,
     [](CTessaryDoc& doc) {
         // Even with a negative number in the pool record, the paragraphs stored as 0 and -2 end
         // up with identities 1 and 2.
         EXPECT_EQ(doc.GetBody().GetIdentity(1), 1);
         EXPECT_EQ(doc.GetBody().GetIdentity(2), 2);
     }},
    {"NoHeaderRecords", Builder().Long(1400).Short(0).Long(1).Para(5, 1).bytes, true, 1, 0,
     nullptr},
    {"NegativeParagraphCountIsDamage",
     Builder().Long(1400).Short(1).Defaults(2, 2, 2).Long(-4).bytes, false, 0, 0, nullptr},
    {"NegativeHeaderRecordCountIsDamage", Builder().Long(1400).Short(-2).Long(0).bytes, false, 0, 0,
     nullptr},
    {"BytesAfterTheLastParagraphAreDamage", Builder().Append(Sound()).Long(0).bytes, false, 0, 0,
     nullptr},
    {"LaterVersionWithBytesAfterItsParagraphsIsDamage", Builder().Append(Sound(1401)).Byte(0).bytes,
     false, 0, 0, nullptr},
    {"BaseSizeOutOfRangeReadsAsDefault",
     Builder().Long(1400).Short(1).Settings(12, 2, 9).Long(0).bytes, true, 0, 0,
     [](CTessaryDoc& doc) {
         // Base size 12 is out of range, like -1 in the next case, while 9 is kept. The nonzero
         // values 2 and 9 in the flag positions read back as 1.
         EXPECT_EQ(doc.GetSettings().baseSize, DocSettings::kDefaultBaseSize);
         EXPECT_EQ(doc.GetSettings().reserved, 1) << "flags read back as 0 or 1";
         EXPECT_EQ(doc.GetSettings().largerEquations, 1);
     }},
    {"NegativeBaseSizeReadsAsDefault", Builder().Long(1400).Short(1).Settings(-1).Long(0).bytes,
     true, 0, 0, [](CTessaryDoc& doc) { EXPECT_EQ(doc.GetSettings().baseSize, 5); }},
    {"BaseSizeNineIsKept", Builder().Long(1400).Short(1).Settings(9).Long(0).bytes, true, 0, 0,
     [](CTessaryDoc& doc) { EXPECT_EQ(doc.GetSettings().baseSize, 9); }},
    // A window placement is checked before anything works out a size from it: an empty one
    // or one far off any desktop reads as the default, which the window is then placed at.
    {"PlacementReachingTheLowestIntegerReadsAsDefault",
     Builder().Long(1400).Short(1).Settings(5, 0, 0, Rect(0, 0, INT32_MIN, 480)).Long(0).bytes,
     true, 0, 0,
     [](CTessaryDoc& doc) { EXPECT_EQ(doc.GetSettings().placement, DocSettings().placement); }},
    {"PlacementFarOffTheDesktopReadsAsDefault",
     Builder().Long(1400).Short(1).Settings(5, 0, 0, Rect(0, 0, 600, 1 << 21)).Long(0).bytes, true,
     0, 0,
     [](CTessaryDoc& doc) { EXPECT_EQ(doc.GetSettings().placement, DocSettings().placement); }},
    {"EmptyPlacementReadsAsDefault",
     Builder().Long(1400).Short(1).Settings(5, 0, 0, Rect(40, 40, 40, 300)).Long(0).bytes, true, 0,
     0, [](CTessaryDoc& doc) { EXPECT_EQ(doc.GetSettings().placement, DocSettings().placement); }},
    {"PlacementOnADesktopIsKept",
     Builder().Long(1400).Short(1).Settings(5, 0, 0, Rect(-120, 30, 700, 500)).Long(0).bytes, true,
     0, 0,
     [](CTessaryDoc& doc) { EXPECT_EQ(doc.GetSettings().placement, Rect(-120, 30, 700, 500)); }},
    {"ShortSettingsRecordIsDamage",
     Builder().Long(1400).Short(2).Short(2).Long(20).Fill(20, 0).Defaults(2, 2, 2).Long(0).bytes,
     false, 0, 0, nullptr},
    {"ShortDefaultsRecordIsDamage",
     Builder().Long(1400).Short(1).Short(3).Long(4).Short(7).Short(7).Long(0).bytes, false, 0, 0,
     nullptr},
    {"PoolCountBeyondItsRecordIsDamage",
     Builder().Long(1400).Short(1).Short(1).Long(12).Long(3).Long(2).Long(1).Long(0).bytes, false,
     0, 0, nullptr},
    {"NegativeRecordLengthIsDamage", Builder().Long(1400).Short(1).Short(4).Long(-1).Long(0).bytes,
     false, 0, 0, nullptr},
    {"RecordBeyondTheFileIsDamage", Builder().Long(1400).Short(1).Short(9).Long(5000).bytes, false,
     0, 0, nullptr},
    {"TruncatedInAParagraph", Cut(Sound(), 3), false, 0, 0, nullptr},
    {"TruncatedInTheHeader", Cut(Sound(), 60), false, 0, 0, nullptr},
    {"MissingParagraphCount", Builder().Long(1400).Short(0).bytes, false, 0, 0, nullptr},
    {"ThreeBytes", Builder().Byte(1).Byte(2).Byte(3).bytes, false, 0, 0, nullptr},
};

// Each instance is named after its case, so case names must be unique and valid as test names.
INSTANTIATE_TEST_SUITE_P(Files, DocLoadTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that are no document of ours at all: each is refused with the file error, nothing is
// loaded in its place, and the file stays as it was.
TEST(DocRefusalTest, RandomBytesAreRefusedAndTheFileIsUntouched) {
    // One file path is reused for every seed.
    platform::testing::TempDir dir;
    const std::string path = dir.File("noise.tsy");
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        // Seeding with a fixed value makes each of the 40 files the same on every run, with
        // lengths from 1 to 3000 bytes.
        std::mt19937 random(seed);
        Bytes noise(1 + random() % 3000);
        for (uint8_t& byte : noise)
            byte = static_cast<uint8_t>(random());
        docfiles::WriteFile(path, noise);
        docfiles::Doc doc;
        doc.doc.OnNewDocument();
        EXPECT_FALSE(doc.doc.OnOpenDocument(path));
        ASSERT_EQ(doc.host.reports.size(), 1u);
        EXPECT_EQ(doc.host.reports[0].prompt, Prompt::FailedToOpen);
        EXPECT_EQ(doc.doc.GetBody().GetCount(), 0);
        // Refusing the file must not rewrite it.
        EXPECT_EQ(docfiles::ReadFile(path), noise);
    }
}

// The load error says what is wrong and where, for a person: the byte, and at most the record's
// tag after it.
TEST(DocRefusalTest, TheLoadErrorNamesTheByteWhereTheDamageIs) {
    // Each case names the exact error text the single report must carry.
    struct Case {
        const char* name;
        Bytes file;
        std::string what;
    };
    // The version takes bytes 0 to 3 and the header count bytes 4 and 5, so a paragraph count
    // starts at byte 6. A zero paragraph count ends at byte 10, which is where the surplus long
    // begins. The early-ending file has only those 6 bytes.
    const Case cases[] = {
        {"a negative paragraph count", Builder().Long(1400).Short(0).Long(-4).bytes,
         "The document is damaged at byte 6."},
        {"a header record longer than the file",
         Builder().Long(1400).Short(1).Short(9).Long(5000).bytes,
         "The document is damaged at byte 12."},
        {"a record that claims too short a length",
         Builder()
             .Long(1400)
             .Short(0)
             .Long(1)
             .Short(5)
             .Long(1)
             .Long(1)
             .Long(static_cast<int32_t>(TypeTag("Frac").Value()))
             .Long(2)
             .bytes,
         "The document is damaged at byte 24 (record \"Frac\")."},
        {"bytes after the paragraphs", Builder().Long(1400).Short(0).Long(0).Long(7).bytes,
         "The document is damaged at byte 10."},
        {"a file that ends early", Builder().Long(1400).Short(1).bytes,
         "The document is damaged: it ends early, at byte 6."},
        // Files of other kinds fail in the header after a number no version ever had.
        {"a text file",
         Bytes(std::begin("Shopping list\nbread\n"), std::end("Shopping list\nbread\n") - 1),
         CTessaryDoc::kNotADocumentMessage},
        {"a picture", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0,
                            0,    13,  'I', 'H', 'D',  'R',  0,    0,    0, 8},
         CTessaryDoc::kNotADocumentMessage},
        {"a version of no document, a header of one", Builder().Long(-7).Short(-1).bytes,
         CTessaryDoc::kNotADocumentMessage},
        {"a later version with a damaged header", Builder().Long(1500).Short(-1).bytes,
         "The document is damaged at byte 4."},
    };
    platform::testing::TempDir dir;
    const std::string path = dir.File("damaged.tsy");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        docfiles::WriteFile(path, c.file);
        docfiles::Doc doc;
        // No OnNewDocument call is made here; only the report text is compared.
        EXPECT_FALSE(doc.doc.OnOpenDocument(path));
        ASSERT_EQ(doc.host.reports.size(), 1u);
        EXPECT_EQ(doc.host.reports[0].what, c.what);
    }
}

// Gives each test a temporary directory and a fresh document whose host records prompts.
class DocOpenTest : public ::testing::Test {
protected:
    platform::testing::TempDir m_dir;
    docfiles::Doc m_doc;
};

// The open fails with the file-error report, but unlike a damaged file, the new document keeps its
// one paragraph.
TEST_F(DocOpenTest, AMissingFileReportsAndKeepsTheDocument) {
    m_doc.doc.OnNewDocument();
    EXPECT_FALSE(m_doc.doc.OnOpenDocument(m_dir.File("missing.tsy")));
    ASSERT_EQ(m_doc.host.reports.size(), 1u);
    EXPECT_EQ(m_doc.host.reports[0].prompt, Prompt::FailedToOpen);
    EXPECT_EQ(m_doc.doc.GetBody().GetCount(), 1);
}

// The view gives an empty document its one paragraph without making it a change.
TEST_F(DocOpenTest, AnEmptyFileGetsItsParagraphFromTheView) {
    // An empty file is a valid document with no paragraphs at all.
    docfiles::WriteFile(m_dir.File("empty.tsy"), {});
    ASSERT_TRUE(m_doc.doc.OnOpenDocument(m_dir.File("empty.tsy")));
    EXPECT_EQ(m_doc.doc.GetBody().GetCount(), 0);
    // Calling EnsureParagraph twice still leaves one paragraph, so it adds one only when there is
    // none. The added paragraph does not mark the document modified.
    m_doc.doc.EnsureParagraph();
    m_doc.doc.EnsureParagraph();
    ASSERT_EQ(m_doc.doc.GetBody().GetCount(), 1);
    EXPECT_EQ(m_doc.Body().paras[0].style, CTessaryDoc::kPlainEquation);
    EXPECT_FALSE(m_doc.doc.IsModified());
}

// What a document saves, it opens again to the same records and saves to the same bytes.
TEST_F(DocOpenTest, SavedDocumentsRoundTrip) {
    m_doc.doc.OnNewDocument();
    // Identities are handed out in order, so the fourth paragraph, paras[3], holds 4. Releasing it
    // is why the reopened pool's free list is {4}.
    m_doc.AddText(25);
    m_doc.doc.ReleaseParagraphNumber(m_doc.Body().paras[3].identity);
    m_doc.Body().paras.erase(m_doc.Body().paras.begin() + 3);
    m_doc.doc.GetSettings() = DocSettings{Rect(-5, 7, 900, 1000), 3, 1, 1, -12, 0};
    m_doc.doc.GetCreateDefaults() = CreateDefaults{40, 1, 17};
    // The host placement is set to the settings' rectangle, and after reopening the second host
    // must be placed there too.
    m_doc.host.placement = Rect(-5, 7, 900, 1000);
    ASSERT_TRUE(m_doc.doc.OnSaveDocument(m_dir.File("a.tsy")));

    docfiles::Doc again;
    ASSERT_TRUE(again.doc.OnOpenDocument(m_dir.File("a.tsy")));
    EXPECT_EQ(again.doc.GetSettings(), m_doc.doc.GetSettings());
    EXPECT_EQ(again.doc.GetCreateDefaults(), m_doc.doc.GetCreateDefaults());
    EXPECT_EQ(again.doc.GetNumberPool().GetFree(), std::vector<int32_t>{4});
    EXPECT_EQ(again.Identities(), m_doc.Identities());
    EXPECT_EQ(again.host.placement, Rect(-5, 7, 900, 1000));
    // Saving the reopened document must give byte-identical output, so load and save agree on
    // every field.
    ASSERT_TRUE(again.doc.OnSaveDocument(m_dir.File("b.tsy")));
    EXPECT_EQ(docfiles::ReadFile(m_dir.File("b.tsy")), docfiles::ReadFile(m_dir.File("a.tsy")));
}

// A component record: its tag, its length (which counts the length field) and its body.
Bytes Record(TypeTag tag, const Bytes& body) {
    // The length is 4 plus the body size. For example, the 4-byte kOpaque body gives a length of
    // 8.
    return Builder()
        .Long(static_cast<int32_t>(tag.Value()))
        .Long(static_cast<int32_t>(4 + body.size()))
        .Append(body)
        .bytes;
}

// A stored box (the stand-in kinds) whose lists each announce a count and hold the records.
Bytes Box(TypeTag tag, const std::vector<std::pair<int32_t, Bytes>>& lists = {}) {
    Builder body;
    // The fixed fields take 1 + 2 + 4 + 8 + 1 = 16 bytes and the list count 2 more, so a box with
    // no lists has an 18-byte body. The longer-body case appends a long after such 18 bytes.
    body.Byte(0).Short(0).Long(0).Fill(8, 0).Byte(0).Short(static_cast<int16_t>(lists.size()));
    // A list's count is written as given and need not match the records that follow, which lets
    // cases lower it.
    for (const auto& [count, records] : lists)
        body.Long(count).Append(records);
    return Record(tag, body.bytes);
}

// A file of one paragraph whose list announces `count` records and holds `records`.
Bytes OneParagraph(int32_t version, int32_t count, const Bytes& records) {
    // Version, no header records, a paragraph count of 1, the fields 5 and 1, then the one list's
    // announced count and its records.
    return Builder()
        .Long(version)
        .Short(0)
        .Long(1)
        .Short(5)
        .Long(1)
        .Long(count)
        .Append(records)
        .bytes;
}

// Used as a tag that none of the registered kinds has.
constexpr TypeTag kUnknown{"Zq9?"};
// A 4-byte body for the unknown record.
const Bytes kOpaque = Builder().Long(0x0BADF00D).bytes;

// One case of a file opened with parts left out: the file, whether HasPartsLeftOut is expected,
// and the only message expected on opening.
struct LeftOutCase {
    const char* name;
    Bytes file;
    bool leftOut;
    const char* message; // the one message on opening, or none
};

// What a reader cannot take from a file is skipped, so a later version's file still opens; the
// person is told once, unless the file says it is a later version's (which is told instead).
const LeftOutCase kLeftOutCases[] = {
    {"WholeBoxesLoadQuietly",
     OneParagraph(1400, 1, Box(tags::Fraction, {{1, Box(tags::Radical)}, {0, {}}})), false,
     nullptr},
    {"UnknownTagInTheParagraph", OneParagraph(1400, 1, Record(kUnknown, kOpaque)), true,
     CTessaryDoc::kPartsLeftOutMessage},
    {"UnknownTagInsideABox",
     OneParagraph(1400, 1, Box(tags::Fraction, {{1, Record(kUnknown, kOpaque)}, {0, {}}})), true,
     CTessaryDoc::kPartsLeftOutMessage},
    // The box's last list says it is empty but holds a box: what follows it in the record is
    // left over.
    {"ListCountLoweredInsideABox",
     OneParagraph(1400, 1, Box(tags::Fraction, {{0, {}}, {0, Box(tags::Radical)}})), true,
     CTessaryDoc::kPartsLeftOutMessage},
    {"ABoxBodyLongerThanItsKindReads",
     OneParagraph(1400, 1, Record(tags::Radical, Builder().Append(Bytes(18, 0)).Long(7).bytes)),
     true, CTessaryDoc::kPartsLeftOutMessage},
    {"LaterVersionSaysSoInstead", OneParagraph(1401, 1, Record(kUnknown, kOpaque)), true,
     CTessaryDoc::kLaterVersionMessage},
};

class DocLeftOutTest : public ::testing::TestWithParam<LeftOutCase> {
protected:
    // Declared first, so the stored kinds are registered before the document is built and stay
    // registered until after it is destroyed.
    storedkinds::Registration m_kinds;
    platform::testing::TempDir m_dir;
    docfiles::Doc m_doc;
};

TEST_P(DocLeftOutTest, TellsOnceOnOpening) {
    const LeftOutCase& c = GetParam();
    const std::string path = m_dir.File("case.tsy");
    docfiles::WriteFile(path, c.file);
    // Every one of these files must still open.
    ASSERT_TRUE(m_doc.doc.OnOpenDocument(path));
    EXPECT_EQ(m_doc.doc.HasPartsLeftOut(), c.leftOut);
    // Compares the whole list, so a case expects exactly one message or none.
    EXPECT_EQ(m_doc.host.messages,
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    // Saving it elsewhere asks nothing: the file it came from stays as it was.
    ASSERT_TRUE(m_doc.doc.OnSaveDocument(m_dir.File("elsewhere.tsy")));
    // A save to another file asks nothing, even when parts were left out.
    EXPECT_TRUE(m_doc.host.questions.empty());
    EXPECT_EQ(docfiles::ReadFile(path), c.file);
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Files, DocLeftOutTest, ::testing::ValuesIn(kLeftOutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that was not read whole is replaced only when the person says so: a No keeps every
// byte of it and the document as it was; once saved anywhere, nothing more can be lost.
TEST(DocLeftOutSaveTest, SavingOverTheFileAsksFirst) {
    storedkinds::Registration kinds;
    platform::testing::TempDir dir;
    // This depends on the array order: index 3 must stay the lowered-list case.
    const Bytes damaged = kLeftOutCases[3].file; // a list count lowered inside a box
    const std::string path = dir.File("damaged.tsy");
    const std::string link = dir.File("link.tsy");
    docfiles::WriteFile(path, damaged);
    // The symlink checks that saving through another name for the same file still asks first.
    std::filesystem::create_symlink(path, link);

    for (const std::string& target : {path, link}) {
        SCOPED_TRACE(target);
        docfiles::Doc doc;
        doc.host.title = "damaged.tsy";
        ASSERT_TRUE(doc.doc.OnOpenDocument(path));
        // The document is marked modified so the test can see that answering No keeps that state.
        doc.doc.SetModifiedFlag(true);
        doc.host.yesAnswer = false;
        // Answering No makes the save fail without any error report.
        EXPECT_FALSE(doc.doc.OnSaveDocument(target));
        ASSERT_EQ(doc.host.questions.size(), 1u);
        EXPECT_EQ(doc.host.questions[0], CTessaryDoc::SaveOverQuestion(target));
        // The question must quote the target's file name, whether that is the file itself or the
        // link.
        EXPECT_NE(doc.host.questions[0].find("\"" + platform::FileNameOf(target) + "\""),
                  std::string::npos)
            << doc.host.questions[0];
        EXPECT_TRUE(doc.host.reports.empty());
        // The file is checked through its real path after each attempt.
        EXPECT_EQ(docfiles::ReadFile(path), damaged);
        EXPECT_TRUE(doc.doc.IsModified());
        EXPECT_TRUE(doc.doc.HasPartsLeftOut());
    }

    // Yes: the file now holds what could be read, and a later save asks nothing more.
    docfiles::Doc doc;
    ASSERT_TRUE(doc.doc.OnOpenDocument(path));
    doc.host.yesAnswer = true;
    // Saving over the file asks its one question, writes what was read, and clears the left-out
    // state.
    ASSERT_TRUE(doc.doc.OnSaveDocument(path));
    EXPECT_EQ(doc.host.questions.size(), 1u);
    EXPECT_NE(docfiles::ReadFile(path), damaged);
    EXPECT_FALSE(doc.doc.HasPartsLeftOut());
    // A second save asks nothing, because the question count stays at 1.
    ASSERT_TRUE(doc.doc.OnSaveDocument(path));
    EXPECT_EQ(doc.host.questions.size(), 1u);

    // What was saved opens whole.
    docfiles::Doc again;
    // The rewritten file opens with nothing left out and no message.
    ASSERT_TRUE(again.doc.OnOpenDocument(path));
    EXPECT_FALSE(again.doc.HasPartsLeftOut());
    EXPECT_TRUE(again.host.messages.empty());
}

} // namespace
