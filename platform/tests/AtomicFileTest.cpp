/*
 * Tests AtomicFile on a real temporary folder. It checks that a save creates or replaces a file
 * and keeps its permission bits, saves through symbolic links, and leaves the old file and no
 * temporary when any step fails or the object ends uncommitted. It also checks that a save clears
 * temporaries left by saves that never ended while sparing a live one and look-alikes, handles
 * names up to the longest a folder takes, and survives a killed process. Most tests save through
 * Save and then compare the folder's entries to show that no temporary file is left behind.
 */
#include "platform/AtomicFile.h"

#include "platform/Exceptions.h"
#include "platform/tests/FaultPlan.h"
#include "platform/tests/FileTestSupport.h"
#include "platform/tests/KilledSave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QString>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::AtomicFile;
using platform::FilePoint;
using platform::testing::Entries;
using platform::testing::ReadWhole;
using platform::testing::WriteWhole;

// Only the permission bits count; info starts zeroed, so a path stat cannot reach reads as mode 0
// and fails the comparison.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Saves `bytes` in pieces, as the document's writer does, so that each piece is a write.
void Save(const std::string& path, const std::string& bytes, size_t piece = 7) {
    // If a write or the commit throws, the destructor aborts the save, which removes the
    // temporary; the failure tests depend on that.
    AtomicFile file(path);
    for (size_t at = 0; at < bytes.size(); at += piece) {
        // With 100 bytes and the default piece of 7 this makes 14 pieces of 7 and a last one of 2,
        // so 15 writes.
        const size_t count = std::min(piece, bytes.size() - at);
        file.GetFile().Write(bytes.data() + at, static_cast<int64_t>(count));
    }
    file.Commit();
}

class AtomicFileTest : public ::testing::Test {
protected:
    std::string Folder() const { return m_dir.Path(); }
    platform::testing::TempDir m_dir;
};

TEST_F(AtomicFileTest, CreatesAndReplacesWithTheOldPermissions) {
    const std::string path = m_dir.File("doc.tsy");
    // The umask can only be read by setting it, so it is set and put back at once; mask is the
    // process's own value.
    const mode_t mask = ::umask(022);
    ::umask(mask);

    Save(path, "first");
    EXPECT_EQ(ReadWhole(path), "first");
    // With a umask of 022 this is 0644.
    EXPECT_EQ(ModeOf(path), 0666 & ~mask) << "a new file gets the usual bits";

    ::chmod(path.c_str(), 0640);
    Save(path, "second, longer");
    EXPECT_EQ(ReadWhole(path), "second, longer");
    // The constructor copied 0640 from the old file onto the temporary with fchmod before the
    // rename.
    EXPECT_EQ(ModeOf(path), 0640u) << "a replaced file keeps its bits";
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"doc.tsy"}) << "no temporary left";
}

TEST_F(AtomicFileTest, SavesThroughSymbolicLinks) {
    fs::create_directory(m_dir.File("real"));
    const std::string target = m_dir.File("real/doc.tsy");
    WriteWhole(target, "old");
    struct Case {
        const char* name;
        std::string link;
        std::string pointsTo;
    };
    // The chain case goes chain.tsy to abs.tsy to the target, two hops for ResolveLinks.
    const Case cases[] = {
        {"absolute", m_dir.File("abs.tsy"), target},
        {"relative", m_dir.File("rel.tsy"), "real/doc.tsy"},
        {"chain", m_dir.File("chain.tsy"), "abs.tsy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A relative link target is joined to the link's own folder by ResolveLinks, so
        // "real/doc.tsy" is read from the outer folder.
        fs::create_symlink(c.pointsTo, c.link);
        Save(c.link, std::string("new via ") + c.name);
        EXPECT_TRUE(fs::is_symlink(c.link)) << "the link stays a link";
        EXPECT_EQ(ReadWhole(target), std::string("new via ") + c.name);
    }
    // The temporaries were made beside the resolved target in real/, and none remains there.
    EXPECT_EQ(Entries(m_dir.File("real")), std::vector<std::string>{"doc.tsy"});

    fs::create_symlink("real/missing.tsy", m_dir.File("dangling.tsy"));
    // lstat fails on real/missing.tsy, so ResolveLinks stops there and the save creates that file.
    Save(m_dir.File("dangling.tsy"), "made");
    EXPECT_EQ(ReadWhole(m_dir.File("real/missing.tsy")), "made")
        << "a dangling link's file is made";

    fs::create_symlink("loop-b", m_dir.File("loop-a"));
    fs::create_symlink("loop-a", m_dir.File("loop-b"));
    // Two links naming each other exhaust the hop limit, and ResolveLinks throws ELOOP.
    EXPECT_EQ(platform::testing::CauseOf([&] { AtomicFile file(m_dir.File("loop-a")); }),
              platform::FileException::Cause::BadPath);
}

TEST_F(AtomicFileTest, AFailureAtAnyStepLeavesTheOldFileAndNoTemporary) {
    const std::string path = m_dir.File("doc.tsy");
    const std::string old = "the old contents, which must survive";
    const std::string replacement(100, 'n');
    WriteWhole(path, old);
    ::chmod(path.c_str(), 0604);

    // The probe saves a second file and removes it, so the folder is as before. The check expects
    // the document's save to throw and the contents, the 0604 bits and the single entry to be
    // unchanged.
    const int points = platform::testing::FailEachPoint(
        [&] {
            Save(m_dir.File("probe.tsy"), replacement);
            fs::remove(m_dir.File("probe.tsy"));
        },
        [&] {
            EXPECT_THROW(Save(path, replacement), platform::FileException);
            EXPECT_EQ(ReadWhole(path), old);
            EXPECT_EQ(ModeOf(path), 0604u);
            EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"doc.tsy"});
        });
    // 100 bytes in pieces of 7 are 15 writes; the create, the sync and the rename come on top.
    EXPECT_GT(points, 15) << "every piece is a write, then the sync and the rename";
}

TEST_F(AtomicFileTest, EndingWithoutACommitDropsTheNewBytes) {
    const std::string path = m_dir.File("doc.tsy");
    WriteWhole(path, "old");
    {
        // The object leaves scope without a commit, and its destructor's Abort unlinks the
        // temporary with the new bytes.
        AtomicFile file(path);
        file.GetFile().Write("new", 3);
        EXPECT_TRUE(fs::exists(file.GetTemporaryPath()));
    }
    EXPECT_EQ(ReadWhole(path), "old");
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"doc.tsy"});

    // The create of the temporary fails with ENOENT, not EEXIST, so the constructor throws on the
    // first try instead of retrying.
    EXPECT_THROW(AtomicFile(m_dir.File("no/such/folder/doc.tsy")), platform::FileException);
    // Whether the name comes out empty or stat finds a folder, the constructor throws EISDIR
    // before any temporary is made.
    EXPECT_THROW(AtomicFile file(Folder()), platform::FileException) << "a folder is no target";
}

// What a save that never ended left beside the document goes with the next save of it; a save
// still running keeps its temporary file, and files that only look alike stay.
TEST_F(AtomicFileTest, ASaveRemovesTheTemporaryFilesOfSavesThatNeverEnded) {
    const std::string path = m_dir.File("doc.tsy");
    // Each of these differs from a temporary of doc.tsy in one way: no "~", a 13-digit suffix, a
    // non-hex 'g', another file's head, or no leading dot. IsTemporaryOf therefore rejects each
    // one.
    const std::vector<std::string> stays = {
        ".doc.tsy.0123456789ab",    ".doc.tsy.0123456789abc~", ".doc.tsy.0123456789ag~",
        ".other.tsy.0123456789ab~", "doc.tsy.0123456789ab~",
    };
    for (const std::string& name : stays)
        WriteWhole(m_dir.File(name), "someone's");
    // These two match the head, 12 hex digits and "~", and no lock is held on them, so the next
    // commit removes them.
    WriteWhole(m_dir.File(".doc.tsy.0123456789ab~"), "half a save");
    WriteWhole(m_dir.File(".doc.tsy.cdef01234567~"), "half another");
    // This save holds its flock, so the commit's removal cannot take the lock and leaves its
    // temporary.
    AtomicFile running(path);
    const std::string live = fs::path(running.GetTemporaryPath()).filename().string();

    Save(path, "new");
    EXPECT_EQ(ReadWhole(path), "new");
    std::vector<std::string> expected = stays;
    expected.push_back("doc.tsy");
    expected.push_back(live);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(Folder()), expected);

    // Abort releases the lock and unlinks the file, and a later save finds nothing of it.
    running.Abort();
    Save(path, "newer");
    EXPECT_EQ(ReadWhole(path), "newer");
}

// Every name the folder takes can be saved: the temporary name never passes the longest one,
// two long names that differ only at their ends get temporaries of their own, and a save still
// removes the temporaries its own name's saves left behind.
TEST_F(AtomicFileTest, NamesUpToTheLongestAreSaved) {
    const std::string letters = "\xCE\xBB"; // two bytes a letter
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"short", "doc.tsy"},
        {"the longest that takes the whole temporary name", std::string(240, 'a')},
        {"one byte past it", std::string(241, 'b')},
        {"254 bytes", std::string(250, 'c') + ".tex"},
        {"255 bytes", std::string(251, 'd') + ".htm"},
        {"255 bytes of two-byte letters and a dot",
         [&] {
             // 125 letters make 250 bytes and 254 with ".tex". The cut at 240 − 9 = 231 falls on a
             // letter's second byte, so FitFileName steps back to 230 and returns a 239-byte name.
             std::string name;
             while (name.size() < 250)
                 name += letters;
             return name + ".tex";
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.file.size(), 255u);
        const std::string path = m_dir.File(c.file);
        {
            AtomicFile running(path);
            const std::string temporary = fs::path(running.GetTemporaryPath()).filename().string();
            EXPECT_LE(temporary.size(), 255u) << temporary;
            // Cut at a character's boundary: the name stays UTF-8.
            EXPECT_EQ(QString::fromUtf8(temporary.c_str()).toStdString(), temporary);
            // An abandoned temporary of the same name, for the save below to take away.
            const std::string head = temporary.substr(0, temporary.size() - 13);
            // Dropping 13 bytes, the suffix and "~", leaves the head with both dots, so this name
            // passes IsTemporaryOf for the same target.
            WriteWhole(m_dir.File(head + "0123456789ab~"), "half a save");
        }
        Save(path, "second");
        EXPECT_EQ(ReadWhole(path), "second");
        EXPECT_EQ(Entries(Folder()), std::vector<std::string>{c.file}) << "no temporary left";
        // Each case starts from an empty folder, since the entry check expects only its own file.
        fs::remove(path);
    }
    // Long names alike up to their last byte save side by side.
    const std::string one = std::string(250, 'e') + "1.tex";
    const std::string two = std::string(250, 'e') + "2.tex";
    // Both 255-byte names are cut to the same first 231 bytes; only their hashes differ, so their
    // temporary heads differ.
    AtomicFile first(m_dir.File(one));
    AtomicFile second(m_dir.File(two));
    // Without their random suffixes.
    const auto head = [](const AtomicFile& file) {
        const std::string name = fs::path(file.GetTemporaryPath()).filename().string();
        return name.substr(0, name.size() - 13);
    };
    EXPECT_NE(head(first), head(second));
    // Each commit removes only temporaries of its own head, and the other save's lock would keep
    // its file anyway.
    first.Commit();
    second.Commit();
    EXPECT_EQ(Entries(Folder()), (std::vector<std::string>{one, two}));
}

// A process killed at any moment of a save leaves either the whole old or the whole new file.
TEST_F(AtomicFileTest, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
    const std::string path = m_dir.File("big.tsy");
    // The two contents differ in length and last byte, so a file cut short or a mix of both
    // matches neither whole.
    std::string old(1 << 20, 'o');
    std::string replacement(3 << 18, 'r');
    old.back() = '.';
    replacement.back() = '!';
    platform::testing::ExpectKilledSavesLeaveOldOrNew(path, old, replacement, 11,
                                                      [&] { Save(path, replacement, 16 << 10); });
}

} // namespace
