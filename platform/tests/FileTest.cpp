/*
 * Tests File against a temporary folder. It covers writing, seeking and reading back, cutting and
 * extending, emptying on Create, and the cause each failure carries. It also covers refusing to
 * read what is no regular file, messages that name the path, and handing the descriptor over by a
 * move.
 */
#include "platform/File.h"

#include "platform/Exceptions.h"
#include "platform/tests/FileTestSupport.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

using platform::File;
using platform::FileException;
using Cause = FileException::Cause;
using platform::testing::CauseOf;

class FileTest : public ::testing::Test {
protected:
    platform::testing::TempDir m_dir;
};

TEST_F(FileTest, WritesSeeksAndReadsBack) {
    File file(m_dir.File("a.bin"), File::Mode::Create);
    file.Write("hello world", 11);
    file.Flush();
    EXPECT_EQ(file.GetLength(), 11);
    // The write leaves the offset at the end, byte 11.
    EXPECT_EQ(file.GetPosition(), 11);

    EXPECT_EQ(file.Seek(6), 6);
    char buffer[16] = {};
    // From offset 6 only 5 of the 11 bytes remain; Read stops when read returns 0.
    EXPECT_EQ(file.Read(buffer, 16), 5) << "a read stops short only at the end";
    EXPECT_EQ(std::string(buffer, 5), "world");
    // At the end read returns 0 at once, so Read returns 0.
    EXPECT_EQ(file.Read(buffer, 16), 0);
    file.Close();
    // Close marks the descriptor -1 before calling close, so the file reads as closed whatever
    // close returned.
    EXPECT_FALSE(file.IsOpen());

    File again(m_dir.File("a.bin"), File::Mode::Read);
    EXPECT_EQ(again.GetLength(), 11);
    EXPECT_EQ(again.Read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
}

TEST_F(FileTest, SetLengthCutsAndExtendsWithoutMovingThePosition) {
    File file(m_dir.File("b.bin"), File::Mode::Create);
    file.Write("abcdef", 6);
    file.SetLength(3);
    EXPECT_EQ(file.GetLength(), 3);
    // ftruncate does not move the offset, so the position stays at 6, past the new end at 3.
    EXPECT_EQ(file.GetPosition(), 6);

    file.SetLength(8192);
    EXPECT_EQ(file.GetLength(), 8192);
    file.Seek(4);
    char byte = 'x';
    file.Read(&byte, 1);
    EXPECT_EQ(byte, '\0') << "extension fills with zero bytes";
}

TEST_F(FileTest, CreateEmptiesAnExistingFile) {
    // The unnamed File is closed by its destructor at the end of this statement, before the second
    // open truncates the file.
    File(m_dir.File("c.bin"), File::Mode::Create).Write("old", 3);
    File file(m_dir.File("c.bin"), File::Mode::Create);
    EXPECT_EQ(file.GetLength(), 0);
}

TEST_F(FileTest, FailuresCarryTheirCause) {
    // The open fails with ENOENT; a missing folder on the way fails the same way even with
    // O_CREAT.
    EXPECT_EQ(CauseOf([&] { File(m_dir.File("missing"), File::Mode::Read); }), Cause::NotFound);
    EXPECT_EQ(CauseOf([&] { File(m_dir.File("no/such/folder"), File::Mode::Create); }),
              Cause::NotFound);
    // A folder opens for reading, and the fstat check that follows throws EISDIR.
    EXPECT_EQ(CauseOf([&] { File(m_dir.File(""), File::Mode::Read); }), Cause::BadPath)
        << "a folder is no file";

    File closed;
    char byte;
    // RequireOpen throws before any read, write or fault check is reached.
    EXPECT_EQ(CauseOf([&] { closed.Read(&byte, 1); }), Cause::Generic);
    EXPECT_EQ(CauseOf([&] { closed.Write(&byte, 1); }), Cause::Generic);

    File file(m_dir.File("d.bin"), File::Mode::Create);
    // A negative offset or length is refused before the system is called.
    EXPECT_EQ(CauseOf([&] { file.Seek(-1); }), Cause::BadSeek);
    EXPECT_EQ(CauseOf([&] { file.SetLength(-1); }), Cause::BadSeek);
}

// Only a regular file is read. A named pipe nobody writes to would block an ordinary open for
// ever (this test would hang); it, a device and a socket are refused at once, before a byte is
// read, with a message that says what the path is.
TEST_F(FileTest, ReadingRefusesWhatIsNoRegularFile) {
    const std::string pipe = m_dir.File("pipe.tsy");
    // A FIFO opened read-only with O_NONBLOCK returns at once without a writer, so Open reaches
    // the kind check instead of blocking.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string socketPath = m_dir.File("socket.tsy");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    // The copy takes the terminating null; the size check above leaves room for it.
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const struct {
        std::string path;
        const char* said;
    } cases[] = {
        {pipe, "a named pipe"},
        {"/dev/zero", "a device"},
        {socketPath, nullptr}, // opening a socket fails in the system already
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            File file(c.path, File::Mode::Read);
            ADD_FAILURE() << "opened";
        } catch (const FileException& e) {
            // A socket file fails in open itself, so its message does not come from KindOf and
            // only the throw is checked.
            if (c.said == nullptr) continue;
            EXPECT_EQ(e.GetCause(), Cause::BadPath);
            EXPECT_EQ(std::string(e.what()),
                      "cannot open '" + c.path + "': it is " + c.said + ", not a regular file");
        }
    }
    ::close(listener);
    // A regular file still opens for reading, and reads.
    File(m_dir.File("plain.tsy"), File::Mode::Create).Write("x", 1);
    File plain(m_dir.File("plain.tsy"), File::Mode::Read);
    char byte = 0;
    // Open cleared O_NONBLOCK after the check, so this read behaves as an ordinary one.
    EXPECT_EQ(plain.Read(&byte, 1), 1);
    EXPECT_EQ(byte, 'x');
}

TEST_F(FileTest, MessageNamesTheFile) {
    try {
        File(m_dir.File("missing.tsy"), File::Mode::Read);
        FAIL();
    } catch (const platform::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("missing.tsy"), std::string::npos) << e.what();
    }
}

TEST_F(FileTest, MovingHandsTheDescriptorOver) {
    File first(m_dir.File("e.bin"), File::Mode::Create);
    // The move leaves first with descriptor -1, so its destructor closes nothing.
    File second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    second.Write("x", 1);

    File third;
    // Assignment first aborts third's own descriptor, which here is none.
    third = std::move(second);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(third.GetLength(), 1);
    EXPECT_EQ(third.GetFilePath(), m_dir.File("e.bin"));
    third.Close();
    // Close returns at once on a file whose descriptor is already -1.
    third.Close(); // closing twice is harmless
}

} // namespace
