// The shared-memory transport in one process: the mapping's fixed layout, the rings, generated
// names, making links, and a hand-made peer that sends what a sound peer never would.

#include "DeviceStream.h"
#include "ShmemHandshake.h"
#include "ShmemMapping.h"
#include "ShmemTransport.h"
#include "TransportChecks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace devices::shmem {
namespace {

// Reads four bytes at a byte offset through memcpy, so an offset that is not a multiple of four is
// read without an unaligned access; the word comes out in host byte order.
uint32_t wordAt(const uint8_t* mapping, std::size_t at) {
    uint32_t word;
    std::memcpy(&word, mapping + at, 4);
    return word;
}

// A heap buffer standing in for a mapping, with 16 spare bytes so that its start can be rounded up
// to a 16-byte boundary and still leave kMappingSize bytes behind it.
struct Mapping {
    Mapping() { bytes.resize(kMappingSize + 16); }
    uint8_t* data() {
        // Adding 15 and clearing the low four bits rounds up to the next multiple of 16: an
        // address ending in 0x9 moves forward 7 bytes, an aligned one stays put, so at most 15 of
        // the 16 spare bytes are used.
        return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(bytes.data()) + 15) &
                                          ~uintptr_t(15));
    }
    std::vector<uint8_t> bytes;
};

TEST(ShmemMapping, KeepsItsFieldsAtTheirFixedOffsets) {
    Mapping mapping;
    uint8_t* m = mapping.data();
    // true sets the mapping up as a listener's, which the word at offset 68 records as 1; the
    // connecting side set up further down stores 0 there.
    ASSERT_TRUE(initMapping(m, "abc", true));
    const uint8_t magic[4] = {0x77, 0x8D, 0x7A, 0x79};
    EXPECT_EQ(std::memcmp(m, magic, 4), 0);
    // The magic is checked again as one word at kMagicAt, so the constant and the stored bytes
    // must agree.
    EXPECT_EQ(wordAt(m, kMagicAt), 2038074743u);
    EXPECT_STREQ(reinterpret_cast<const char*>(m + 4), "abc");
    // The word at 64 holds the id of the process that set the mapping up.
    EXPECT_EQ(wordAt(m, 64), static_cast<uint32_t>(getpid()));
    EXPECT_EQ(wordAt(m, 68), 1u);
    // Every other header word must start at zero; a field moved onto one of these offsets fails
    // here.
    const std::size_t zeroFields[] = {52,  56,  60,  72,  76,  80,  84,  88,  92,  96,  100, 104,
                                      108, 112, 116, 120, 124, 128, 132, 136, 140, 144, 180};
    for (std::size_t at : zeroFields)
        EXPECT_EQ(wordAt(m, at), 0u) << "offset " << at;
    // Ring records: read, write, size, free.
    const uint32_t data[4] = {0, 0, 16384, 16384};
    // Each ring record is four words, the data ring's at 148 and the message ring's at 164: an
    // empty ring starts with read and write at 0 and its free count equal to its size.
    const uint32_t messages[4] = {0, 0, 64, 64};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wordAt(m, 148 + 4 * i), data[i]);
        EXPECT_EQ(wordAt(m, 164 + 4 * i), messages[i]);
    }
    // The 64 message bytes follow the header at 184 and end at 248, where the data bytes begin;
    // 248 plus 16384 gives the least mapping size, 16632.
    EXPECT_EQ(kMessageBytesAt, 184u);
    EXPECT_EQ(kDataBytesAt, 248u);
    EXPECT_GE(kMappingSize, 16632u);

    // A connecting side holds the listener's name; an over-long one is cut and terminated.
    ASSERT_TRUE(initMapping(m, std::string(60, 'n').c_str(), false));
    // A connecting side stores 0 where a listener stores 1.
    EXPECT_EQ(wordAt(m, 68), 0u);
    // One byte beyond the name field, for the terminator readName must add.
    char name[kNameSize + 1];
    // Filling the whole field with non-zero bytes leaves no terminator, so readName has to stop at
    // kNameSize itself; a full-length result shows it copied every byte and still terminated.
    std::memset(m + kNameAt, 'x', kNameSize);
    readName(m, name);
    EXPECT_EQ(std::strlen(name), kNameSize);
}

TEST(ShmemMapping, RingsWrapAndRefuseWhatDoesNotFit) {
    Mapping mapping;
    uint8_t* m = mapping.data();
    ASSERT_TRUE(initMapping(m, "r", true));
    Ring ring = Ring::messages(m);
    uint8_t out[64];
    // Twenty rounds of 24 bytes move the offsets 480 bytes through a 64-byte ring: the third
    // round's block already crosses the end (48 + 24 > 64), and blocks keep crossing it every few
    // rounds after.
    for (int round = 0; round < 20; ++round) {
        // The round number at both ends of each block catches a take that returns an old block or
        // joins the two pieces of a wrapped block in the wrong order.
        const uint8_t in[24] = {uint8_t(round),
                                1,
                                2,
                                3,
                                4,
                                5,
                                6,
                                7,
                                8,
                                9,
                                10,
                                11,
                                12,
                                13,
                                14,
                                15,
                                16,
                                17,
                                18,
                                19,
                                20,
                                21,
                                22,
                                uint8_t(round)};
        ASSERT_EQ(ring.put(in, sizeof in), kRingDone);
        // held counts unread bytes: exactly the block just put, since each round takes everything
        // back.
        EXPECT_EQ(ring.held(), 24);
        ASSERT_EQ(ring.take(out, sizeof in), kRingDone);
        EXPECT_EQ(std::memcmp(in, out, sizeof in), 0) << "round " << round;
    }
    // 40 bytes fit the empty 64-byte ring; a second 40 exceed the 24 left and are refused whole,
    // leaving held at 40, while 65 exceed the ring itself and are expected to count as damage, not
    // as a lack of room.
    std::vector<uint8_t> big(40, 1);
    ASSERT_EQ(ring.put(big.data(), 40), kRingDone);
    EXPECT_EQ(ring.put(big.data(), 40), kRingNoRoom);
    EXPECT_EQ(ring.held(), 40);
    EXPECT_EQ(ring.put(big.data(), 65), kRingDamaged);
}

TEST(ShmemMapping, DamagedRingWordsAreRefusedBeforeAnyCopy) {
    struct Case {
        const char* name;
        std::size_t word;
        uint32_t value;
    };
    // Each case breaks one data-ring word after a sound put: 16384 is one past the last index of
    // the 16384-byte ring, and a free count of 16385 exceeds its size.
    const Case cases[] = {
        {"read offset past the end", kDataRingAt + 4 * kReadWord, 16384},
        {"write offset past the end", kDataRingAt + 4 * kWriteWord, 99999},
        {"free count above the size", kDataRingAt + 4 * kFreeWord, 16385},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapping mapping;
        uint8_t* m = mapping.data();
        ASSERT_TRUE(initMapping(m, "d", true));
        Ring ring = Ring::data(m);
        const uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // Eight bytes first, so that a take has something it would copy if its check came too
        // late.
        ASSERT_EQ(ring.put(in, 8), kRingDone);
        storeWord(m, c.word, c.value);
        uint8_t out[8];
        // Either call reporting damage passes; the put is tried only when the take did not already
        // report it.
        bool refused = ring.take(out, 8) == kRingDamaged || ring.put(in, 8) == kRingDamaged;
        EXPECT_TRUE(refused);
    }
    // The ring's size word is the peer's to scribble on; the own constant governs.
    Mapping mapping;
    uint8_t* m = mapping.data();
    ASSERT_TRUE(initMapping(m, "s", true));
    // The empty ring's held count stays 0 despite a size word of 1 << 30 stored in the mapping.
    storeWord(m, kDataRingAt + 4 * kSizeWord, 1u << 30);
    EXPECT_EQ(Ring::data(m).held(), 0);
}

TEST(ShmemNames, GeneratedNamesFollowTheSequenceAndAlphabet) {
    // From seed 1000 the sequence is fixed, so these five names pin both nextNameValue's
    // arithmetic and nameText's spelling; nextNameValue advances the seed in place.
    uint32_t seed = 1000;
    const char* expected[] = {"vp4", "9s9", "6jf", "9y7", "yxe"};
    for (const char* name : expected) {
        char text[4];
        nameText(nextNameValue(seed), text);
        EXPECT_STREQ(text, name);
    }
    // The test expects a zero seed to yield zero.
    seed = 0;
    EXPECT_EQ(nextNameValue(seed), 0u);
    struct Case {
        uint32_t value;
        const char* text;
    };
    // The texts show base 32 over the 32-symbol alphabet, most significant digit first: 32 is
    // digits 1 and 0, spelled "32"; 1024 is 1, 0, 0, spelled "322"; 32767 is the largest
    // three-digit value, "zzz".
    const Case cases[] = {{0, "2"},   {7, "9"},     {8, "a"},      {18, "k"},
                          {19, "m"},  {20, "n"},    {21, "p"},     {31, "z"},
                          {32, "32"}, {1023, "zz"}, {1024, "322"}, {32767, "zzz"}};
    for (const Case& c : cases) {
        // Up to three symbols and the terminator.
        char text[4];
        nameText(c.value, text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

// Programs started together see the same time since their start; were that the whole seed, a
// launched kernel could find another program's listener under the name meant for it.
TEST(ShmemNames, ProcessesStartedTogetherDrawDifferentSequences) {
    constexpr int kProcesses = 6;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    for (int i = 0; i < kProcesses; ++i) {
        // The children draw their seeds at nearly the same moment, which is the case the seed has
        // to tell apart.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            uint32_t seed = firstNameSeed(40);
            uint32_t names[3] = {nextNameValue(seed), nextNameValue(seed), nextNameValue(seed)};
            // Twelve bytes per child is below the pipe's atomic write size, so records from
            // different children never interleave; _exit leaves the child without running the test
            // framework's exit handlers.
            _exit(write(fds[1], names, sizeof names) == sizeof names ? 0 : 1);
        }
    }
    // The parent closes its write end so that read sees end of file once every child has exited.
    close(fds[1]);
    std::set<std::vector<uint32_t>> sequences;
    uint32_t names[3];
    while (read(fds[0], names, sizeof names) == sizeof names)
        sequences.insert(std::vector<uint32_t>(names, names + 3));
    close(fds[0]);
    // Reaps every child; a status of 0 means it exited normally with 0, so its write succeeded.
    for (int status = 0; wait(&status) > 0;)
        EXPECT_EQ(status, 0);
    // The set drops duplicates, so six entries mean six distinct sequences.
    EXPECT_EQ(sequences.size(), std::size_t{kProcesses});
}

TEST(ShmemNames, TheDeviceNameComesFromThePlugInsFileName) {
    struct Case {
        const char* file;
        const char* name;
    };
    // Only the file name counts: "local" in the directory of the last case does not choose Local,
    // while "LOCAL" inside a file name does, in any letter case.
    const Case cases[] = {{"/opt/lib/QKMAP32.QKP", "FileMap"},
                          {"/opt/lib/QKLCL32.QKP", "Local"},
                          {"MyLOCALdevice.so", "Local"},
                          {"/home/local/QKMAP32.QKP", "FileMap"}};
    for (const Case& c : cases)
        EXPECT_STREQ(deviceNameForFile(c.file), c.name) << c.file;
}

// ---- Links in one process ---------------------------------------------------------------------

class ShmemLinks : public testing::TransportFixture {
protected:
    ShmemLinks() : TransportFixture(createDevice) {}

    TransportLink* make(uint32_t mode, const std::string& name, int32_t* error = nullptr,
                        const char* protocol = "") {
        return TransportFixture::make(mode, name, error, protocol, 0);
    }
    std::string uniqueName() {
        // The process id keeps names apart between test programs run at once, the counter between
        // links in one program.
        return "u" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    }
    // Connects a listener and a connecting side; the listener waits on another thread.
    void connectPair(TransportLink* listener, TransportLink* connector) {
        // The listener's connect waits for a connecting side, so it must run on a thread of its
        // own; launch::async forces that thread, where a deferred task would run only at get, too
        // late to meet the connector.
        auto waited = std::async(std::launch::async, [listener] { return listener->connect(); });
        ASSERT_EQ(connector->connect(), kConnected);
        ASSERT_EQ(waited.get(), kConnected);
    }

    int counter = 0;
};

TEST_F(ShmemLinks, MakeChecksProtocolModeAndName) {
    // The expected errors show protocol names matched as a prefix at least as long as the device
    // name, in any case ("File" refused, "filemapping" taken), and, with no mode, an empty name
    // listening and a given name connecting, even when nobody holds it.
    expectMakeErrors(
        {
            {"other protocol", "TCP", QKMODE_LISTEN, "", QKERR_NO_PROTOCOL},
            {"shorter than the device name", "File", QKMODE_LISTEN, "", QKERR_NO_PROTOCOL},
            {"longer, any case", "filemapping", QKMODE_LISTEN, "", 0},
            {"launch", "", QKMODE_LAUNCH, "x", QKERR_NO_MODE},
            {"listen name too long", "", QKMODE_LISTEN, std::string(32, 'a'), QKERR_BAD_NAME},
            {"connect without a name", "", QKMODE_CONNECT, "", QKERR_BAD_NAME},
            {"connect name too long", "", QKMODE_CONNECT, std::string(40, 'a'), QKERR_BAD_NAME},
            {"no mode and no name listens", "", 0, "", 0},
            {"no mode with a name connects", "", 0, "nobody-here", 0},
        },
        0);
}

TEST_F(ShmemLinks, AListenerWithoutANameGetsAGeneratedOneThatConnectsFind) {
    TransportLink* listener = make(QKMODE_LISTEN, "");
    ASSERT_NE(listener, nullptr);
    std::string name = nameOf(listener);
    ASSERT_GE(name.size(), 1u);
    ASSERT_LE(name.size(), 3u);
    // Generated names are one to three symbols from the alphabet nameText spells with.
    EXPECT_EQ(name.find_first_not_of("23456789abcdefghijkmnpqrstuvwxyz"), std::string::npos);
    TransportLink* connector = make(QKMODE_CONNECT, name.c_str());
    ASSERT_NE(connector, nullptr);
    EXPECT_EQ(nameOf(connector), name);
    // Before any peer attaches the listener reports no data, not an error.
    EXPECT_EQ(listener->hasData(), 0); // no peer has attached yet
    connectPair(listener, connector);
    const uint8_t hello[] = "hello";
    // Five bytes of the six-byte literal: the terminator stays behind.
    ASSERT_EQ(connector->write(hello, 5), 5);
    uint8_t got[16] = {};
    ASSERT_EQ(listener->read(got, sizeof got), 5);
    EXPECT_EQ(std::memcmp(got, hello, 5), 0);
}

TEST_F(ShmemLinks, NamesInUseAndMissingListeners) {
    std::string name = uniqueName();
    ASSERT_NE(make(QKMODE_LISTEN, name.c_str()), nullptr);
    int32_t error = 0;
    // A second listener on a held name is refused; a connector to a name nobody holds is still
    // made, and only its connect reports the missing listener, the same way on a second try.
    EXPECT_EQ(make(QKMODE_LISTEN, name.c_str(), &error), nullptr);
    EXPECT_EQ(error, QKERR_NAME_IN_USE);
    TransportLink* lonely = make(QKMODE_CONNECT, uniqueName().c_str());
    ASSERT_NE(lonely, nullptr);
    EXPECT_EQ(lonely->connect(), kConnectNoListener);
    EXPECT_EQ(lonely->connect(), kConnectNoListener);
}

TEST_F(ShmemLinks, AFullMessageRingDropsItsOldestMessage) {
    std::string name = uniqueName();
    TransportLink* listener = make(QKMODE_LISTEN, name.c_str());
    TransportLink* connector = make(QKMODE_CONNECT, name.c_str());
    // A message before any peer has connected is not taken.
    EXPECT_EQ(connector->writeMessage(1, 1), 0) << "no peer yet";
    connectPair(listener, connector);
    // All ten writes are accepted though the ring cannot keep them all: the two oldest are
    // expected gone, codes 3 to 10 delivered in order with their parameters.
    for (int32_t code = 1; code <= 10; ++code)
        ASSERT_EQ(connector->writeMessage(code, code * 100), 1);
    for (int32_t code = 3; code <= 10; ++code) {
        ASSERT_EQ(listener->hasMessage(), 1);
        int32_t got = 0;
        int32_t parameter = 0;
        ASSERT_EQ(listener->readMessage(got, parameter), 1);
        EXPECT_EQ(got, code);
        EXPECT_EQ(parameter, code * 100);
    }
    // Once empty, both calls report nothing rather than an error.
    EXPECT_EQ(listener->hasMessage(), 0);
    int32_t code = 0;
    int32_t parameter = 0;
    EXPECT_EQ(listener->readMessage(code, parameter), 0);
}

TEST_F(ShmemLinks, APeerThatGoesEndsReadsAfterTheDataItLeft) {
    std::string name = uniqueName();
    TransportLink* listener = make(QKMODE_LISTEN, name.c_str());
    TransportLink* connector = make(QKMODE_CONNECT, name.c_str());
    connectPair(listener, connector);
    const uint8_t last[] = "last";
    ASSERT_EQ(connector->write(last, 4), 4);
    // The connector's side ends while its four bytes are still unread.
    drop(connector);
    uint8_t got[8];
    // Data the peer left is read first; only after it do read, hasData and write report the peer
    // gone.
    EXPECT_EQ(listener->read(got, sizeof got), 4);
    EXPECT_EQ(listener->read(got, sizeof got), kTransferPeerGone);
    EXPECT_EQ(listener->hasData(), kTransferPeerGone);
    EXPECT_EQ(listener->write(last, 4), kTransferPeerGone);
}

TEST_F(ShmemLinks, TheYieldFunctionCanStopAWaitForThePeer) {
    using testing::CountingYield;
    std::string name = uniqueName();
    TransportLink* listener = make(QKMODE_LISTEN, name.c_str());
    // A counting yield that asks to stop on its second call.
    QKCallbackRecord* yield = CountingYield::make(2);
    ASSERT_TRUE(listener->setYieldFunction(yield, nullptr));
    // With no connector, connect keeps calling the yield until it asks to stop; two calls with the
    // connecting reason are expected.
    EXPECT_EQ(listener->connect(), kConnectStopped);
    EXPECT_EQ(CountingYield::calls, 2);
    EXPECT_EQ(CountingYield::reason, QKYIELD_CONNECTING);
    EXPECT_EQ(CountingYield::count, 2);
    // A later connect finds the peer that came meanwhile.
    TransportLink* connector = make(QKMODE_CONNECT, name.c_str());
    // The connector gets through at once because the listener already holds the name; the
    // listener's next connect then finds it.
    ASSERT_EQ(connector->connect(), kConnected);
    // Raised so that the yield cannot stop this connect.
    CountingYield::limit = 1000;
    EXPECT_EQ(listener->connect(), kConnected);
    // Cleared before the record is destroyed, so the link keeps no pointer to freed memory.
    listener->setYieldFunction(nullptr, nullptr);
    corvinet::destroyCallbackRecord(yield);
}

TEST_F(ShmemLinks, AWriteIntoAFullRingWaitsInsteadOfReportingSuccess) {
    using testing::CountingYield;
    std::string name = uniqueName();
    TransportLink* listener = make(QKMODE_LISTEN, name.c_str());
    TransportLink* connector = make(QKMODE_CONNECT, name.c_str());
    connectPair(listener, connector);
    std::vector<uint8_t> full(kDataRingSize, 'f');
    // Exactly kDataRingSize bytes fill the empty data ring with nothing to spare.
    ASSERT_EQ(connector->write(full.data(), kDataRingSize), int32_t(kDataRingSize));
    QKCallbackRecord* yield = CountingYield::make(2);
    connector->setYieldFunction(yield, nullptr);
    const uint8_t more[4] = {'m', 'o', 'r', 'e'};
    // With no room the write waits through the yield, which stops it on its second call; the
    // result is kTransferStopped rather than a partial count.
    EXPECT_EQ(connector->write(more, 4), kTransferStopped);
    EXPECT_EQ(CountingYield::reason, QKYIELD_WRITING);
    uint8_t got[16];
    // Reading 16 bytes frees 16, so the 4-byte write fits.
    ASSERT_EQ(listener->read(got, sizeof got), 16);
    EXPECT_EQ(connector->write(more, 4), 4);
    // Once the peer is known to be gone a write fails at once, whatever room is left.
    drop(listener);
    // Waits until the connector has noticed the listener's end; from then the write fails although
    // 12 bytes of room remain.
    testing::waitUntil([&] { return connector->hasData() == kTransferPeerGone; });
    CountingYield::limit = 1000;
    EXPECT_EQ(connector->write(more, 4), kTransferPeerGone);
    connector->setYieldFunction(nullptr, nullptr);
    corvinet::destroyCallbackRecord(yield);
}

TEST_F(ShmemLinks, MessageHandlersRunOnTheirOwnThreadOrWhileTheLinkWaits) {
    // Both delivery checks run once with a handler on a thread of its own and once with the
    // handler on the calling thread.
    for (bool ownThread : {true, false}) {
        SCOPED_TRACE(ownThread ? "handler with a thread of its own" : "handler on this thread");
        std::string name = uniqueName();
        TransportLink* listener = make(QKMODE_LISTEN, name.c_str());
        TransportLink* connector = make(QKMODE_CONNECT, name.c_str());
        connectPair(listener, connector);
        testing::checkMessageDelivery(listener, connector, ownThread);
        testing::checkLateHandler(listener, connector, ownThread);
    }
}

// ---- A hand-made peer -------------------------------------------------------------------------

// Speaks the meeting protocol by hand, so that it can send what a sound peer never would.
struct HandMadePeer {
    // This peer's own mapping: the listener writes into its data ring, as the held count in the
    // wake-up test shows.
    Descriptor mappingFd;
    uint8_t* own = nullptr;
    // The event the listener signals after writing to this peer, when the peer has announced that
    // it sleeps.
    Descriptor dataEvent{eventfd(0, EFD_CLOEXEC)};
    Descriptor messageEvent{eventfd(0, EFD_CLOEXEC)};
    // Used by meet only, to trade endpoints with the listener.
    Descriptor socket;
    // The listener's mapping and events, as received in the exchange.
    Endpoint listener;
    uint8_t* listenerMapping = nullptr;

    ~HandMadePeer() {
        unmap(listenerMapping);
        unmap(own);
    }
    // Follows the meeting step by step: set up an own mapping as a connecting side holding the
    // listener's name, connect to that name, send the mapping and both events, wait at most the
    // hang guard for the listener's answer, then map the listener's mapping; any failed step
    // returns false.
    bool meet(const std::string& name) {
        if (!createMapping("peer", mappingFd, own) || !initMapping(own, name.c_str(), false))
            return false;
        socket.reset(connectTo(name.c_str()));
        if (!socket ||
            !sendEndpoint(socket.get(), mappingFd.get(), dataEvent.get(), messageEvent.get()))
            return false;
        pollfd poll{socket.get(), POLLIN, 0};
        if (::poll(&poll, 1, testing::kHangGuardMilliseconds) != 1 ||
            !receiveEndpoint(socket.get(), listener))
            return false;
        listenerMapping = mapPeer(listener.mapping.get());
        return listenerMapping != nullptr;
    }
    // Writes into the data ring in the listener's mapping, which the listener reads from, then
    // signals the listener's data event so that a sleeping reader wakes.
    void send(const std::string& bytes) {
        Ring::data(listenerMapping)
            .put(reinterpret_cast<const uint8_t*>(bytes.data()),
                 static_cast<uint32_t>(bytes.size()));
        signalEvent(listener.dataEvent.get());
    }
};

TEST_F(ShmemLinks, GarbageFromAHandMadePeerEndsTheLinkWithoutHarm) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string role;
        std::string after;
        int32_t connect;
    };
    // A role word comes first: an unknown or unterminated one makes connect report the link dead;
    // an accepted one connects, and the bytes after it are malformed frames.
    const Case cases[] = {
        {"unknown role word", "spy ", "", kLinkDied},
        {"endless role word", std::string(100, 'x'), "", kLinkDied},
        {"truncated frames", "ang ", "\\\\\\"s, 0},
        {"binary noise", "ang ", "\x00\xff\\\x01\\P\\c\\c\\c\\"s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = uniqueName();
        TransportLink* listener = make(QKMODE_LISTEN, name.c_str());
        ASSERT_NE(listener, nullptr);
        int32_t error = 0;
        DeviceStream* stream =
            DeviceStream::create(memory, *device, listener, QKMODE_LISTEN, error);
        std::erase(links, listener); // the stream owns it now
        ASSERT_NE(stream, nullptr);
        {
            // The peer lives in this block only, so it is gone before the stream's end is checked.
            HandMadePeer peer;
            ASSERT_TRUE(peer.meet(name));
            peer.send(c.role);
            EXPECT_EQ(stream->connect(), c.connect);
            peer.send(c.after);
        }
        // The peer is gone: whatever came is read, then the link ends as closed.
        testing::expectStreamEnds(stream);
        DeviceStream::close(stream);
    }
}

TEST_F(ShmemLinks, ABrokenRingFromTheHandMadePeerEndsTheLink) {
    std::string name = uniqueName();
    TransportLink* listener = make(QKMODE_LISTEN, name.c_str());
    HandMadePeer peer;
    ASSERT_TRUE(peer.meet(name));
    ASSERT_EQ(listener->connect(), kConnected);
    // The peer claims the listener's ring holds more than it can.
    storeWord(peer.listenerMapping, kDataRingAt + 4 * kFreeWord, 0xFFFFFFF0u);
    uint8_t got[16];
    EXPECT_EQ(listener->read(got, sizeof got), kTransferFailed);
    EXPECT_EQ(listener->hasData(), kTransferFailed);
}

TEST_F(ShmemLinks, AWriterWakesItsReaderOnlyWhenTheReaderSaidItSleeps) {
    std::string name = uniqueName();
    TransportLink* listener = make(QKMODE_LISTEN, name.c_str());
    HandMadePeer peer;
    ASSERT_TRUE(peer.meet(name));
    ASSERT_EQ(listener->connect(), kConnected);
    // Polls the peer's data event without waiting and drains its counter with the eight-byte read
    // an eventfd needs, so each call sees only signals since the last.
    const auto signalled = [&] {
        pollfd event{peer.dataEvent.get(), POLLIN, 0};
        if (::poll(&event, 1, 0) != 1) return false;
        uint64_t count = 0;
        return ::read(peer.dataEvent.get(), &count, sizeof count) == sizeof count;
    };
    // The listener writes into the peer's own mapping, so the peer's data ring counts what
    // arrived.
    const auto held = [&] { return Ring::data(peer.own).held(); };

    // Writing costs no wake-up while the peer watches its ring; it does once the peer sleeps.
    const uint8_t bytes[] = "abc";
    ASSERT_EQ(listener->write(bytes, 3), 3);
    EXPECT_FALSE(signalled());
    announceSleep(peer.own, true);
    ASSERT_EQ(listener->write(bytes, 3), 3);
    EXPECT_TRUE(signalled());
    announceSleep(peer.own, false);
    // Both 3-byte writes arrived, signalled or not: 6 bytes.
    EXPECT_EQ(held(), 6);

    // The listener says that it sleeps while its read waits, and no longer once it has data.
    auto read = std::async(std::launch::async, [listener] {
        uint8_t got[8];
        return listener->read(got, sizeof got);
    });
    // With no data the listener's read marks its mapping as sleeping before it waits; the test
    // waits for that mark so that the send comes while the listener sleeps.
    EXPECT_TRUE(testing::waitUntil([&] { return sleeps(peer.listenerMapping); }));
    peer.send("wake");
    // "wake" is four bytes: the std::string carries no terminator.
    EXPECT_EQ(read.get(), 4);
    // With data in hand the read has cleared its sleeping mark.
    EXPECT_FALSE(sleeps(peer.listenerMapping));
}

TEST_F(ShmemLinks, AMappingThatCouldShrinkIsRefused) {
    // Without sealing, the memory could be shrunk after mapping, so mapPeer refuses it even at
    // full size.
    Descriptor fd(memfd_create("loose", MFD_CLOEXEC));
    ASSERT_TRUE(fd);
    ASSERT_EQ(ftruncate(fd.get(), kMappingSize), 0);
    EXPECT_EQ(mapPeer(fd.get()), nullptr);
    // Sealed against shrinking but only 4096 bytes, below kMappingSize, so it is refused for its
    // size.
    Descriptor small(memfd_create("small", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    ASSERT_EQ(ftruncate(small.get(), 4096), 0);
    ASSERT_EQ(fcntl(small.get(), F_ADD_SEALS, F_SEAL_SHRINK), 0);
    EXPECT_EQ(mapPeer(small.get()), nullptr);
}

} // namespace
} // namespace devices::shmem
