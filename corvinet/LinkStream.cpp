/*
 * Stream memory for links. StreamPool hands out blocks with their data placed right after the
 * header and keeps one spare block of the standard size. BlockChain is a reference-counted list of
 * blocks; input is appended to it, and so is a loopback link's own output, and each block's
 * `start` is its byte offset in the chain. LinkStream reads along the chain from a block it pins
 * and can read pushed-back bytes from a lookahead buffer first. Blocks at the head are given back
 * once no stream or mark pins them. DeviceLink moves output to the device or to the chain, and
 * refill pulls device input into the chain.
 */
#include "LinkStream.h"

#include <algorithm>
#include <cstring>

namespace corvinet {

// ---- StreamPool ---------------------------------------------------------------------------------

StreamBlock* StreamPool::take(uint32_t capacity) {
    // A request below kBlockSize is raised to it, and only a request of exactly kBlockSize can
    // reuse the spare; larger blocks always come from the allocator.
    capacity = std::max(capacity, kBlockSize);
    StreamBlock* block = nullptr;
    if (capacity == kBlockSize && m_spare) {
        block = m_spare;
        m_spare = nullptr;
    } else {
        void* memory = m_memory.get(sizeof(StreamBlock) + capacity);
        if (!memory) return nullptr;
        block = static_cast<StreamBlock*>(memory);
    }
    *block = StreamBlock{};
    block->capacity = capacity;
    return block;
}

void StreamPool::give(StreamBlock* block) {
    if (!block) return;
    if (!m_spare && block->capacity == kBlockSize)
        m_spare = block;
    else
        m_memory.put(block);
}

void StreamPool::dropSpares() {
    m_memory.put(m_spare);
    m_spare = nullptr;
}

// ---- BlockChain ---------------------------------------------------------------------------------

BlockChain* BlockChain::create(StreamPool& pool) {
    StreamBlock* first = pool.take();
    if (!first) return nullptr;
    // If the chain record cannot be made, its first block goes back to the pool, so nothing leaks.
    BlockChain* chain = pool.memory().make<BlockChain>(BlockChain(pool, first));
    if (!chain) pool.give(first);
    return chain;
}

void BlockChain::release() {
    // Streams, marks and duplicates each retain the chain; the last release gives every remaining
    // block back and frees the chain.
    if (--m_refs > 0) return;
    for (StreamBlock* block = m_head; block;) {
        StreamBlock* next = block->next;
        m_pool.give(block);
        block = next;
    }
    m_pool.memory().destroy(this);
}

std::size_t BlockChain::append(const uint8_t* bytes, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        // A full tail gets a successor whose start continues the chain's offsets: a tail at start
        // 0 with length 4096 gives a new block starting at 4096.
        if (m_tail->length == m_tail->capacity) {
            StreamBlock* block = m_pool.take();
            // If the pool has no block, fewer than `length` bytes are taken; callers compare the
            // count and report QKERR_OUT_OF_MEMORY.
            if (!block) break;
            block->start = m_tail->start + m_tail->length;
            m_tail->next = block;
            m_tail = block;
        }
        std::size_t piece = std::min<std::size_t>(length - done, m_tail->capacity - m_tail->length);
        std::memcpy(m_tail->data() + m_tail->length, bytes + done, piece);
        m_tail->length += static_cast<uint32_t>(piece);
        done += piece;
    }
    return done;
}

void BlockChain::releaseFromHead() {
    // The tail is never given back, so append always has a block to write into; a pinned head
    // stops the release.
    while (m_head != m_tail && m_head->pins <= 0) {
        StreamBlock* next = m_head->next;
        m_pool.give(m_head);
        m_head = next;
    }
}

// ---- DeviceLink ---------------------------------------------------------------------------------

LinkError DeviceLink::flush() {
    int32_t filled = pending();
    if (filled == 0) return 0;
    flushed += filled;
    // Without a device, the output is appended to the link's own chain as input, and the same
    // buffer is reused from its start.
    if (!device) {
        if (chain->append(start, static_cast<std::size_t>(filled)) !=
            static_cast<std::size_t>(filled))
            return QKERR_OUT_OF_MEMORY;
        cursor = start;
        return 0;
    }
    uint8_t* buffer = start;
    int32_t size = filled;
    // The device takes the filled buffer and may hand back a new one through `buffer` and `size`.
    if (int answer = device(deviceStream, DEVICE_PUTOUTBUF, &buffer, &size)) return answer;
    // All of the device's buffers are in flight: its peer's acknowledgements arrive as input.
    while (!buffer) {
        // While no output buffer is free, input is read, and the device is then asked for a buffer
        // again.
        if (const LinkError error = refill()) return error;
        size = 0;
        if (int answer = device(deviceStream, DEVICE_GETOUTBUF, &buffer, &size)) return answer;
    }
    start = cursor = buffer;
    // A negative size from the device is treated as an empty buffer.
    limit = buffer + std::max(size, 0);
    return 0;
}

LinkError DeviceLink::refill() {
    // A loopback link's only input is its own output: with none pending, nothing more can arrive,
    // so the read is given up.
    if (!device) return pending() == 0 ? QKERR_ABORTED : flush();
    for (bool appended = false;;) {
        const uint8_t* block = nullptr;
        int32_t length = 0;
        int answer = device(deviceStream, DEVICE_GETINBLOCK, &block, &length);
        if (answer == QKERR_PEER_CLOSED || answer == QKERR_ABORTED) return answer;
        // Any other device failure is reported as a dead link.
        if (answer != 0) return QKERR_LINK_DIED;
        if (length > 0 && block) {
            if (chain->append(block, static_cast<std::size_t>(length)) !=
                static_cast<std::size_t>(length))
                return QKERR_OUT_OF_MEMORY;
            appended = true;
        }
        // Reading continues while the device reports more input pending; a state other than 0,
        // pending or peer closed ends the refill with QKERR_DESTROYED.
        switch (device(deviceStream, DEVICE_INPUTSTATE, nullptr, nullptr)) {
        case 0:
            return 0;
        case QKERR_INPUT_PENDING:
            continue;
        case QKERR_PEER_CLOSED:
            // The peer's last data often comes in the same read as its close: the data is read
            // first, and the next refill, finding nothing more, reports the close.
            return appended ? 0 : QKERR_PEER_CLOSED;
        default:
            return QKERR_DESTROYED;
        }
    }
}

// ---- LinkStream ---------------------------------------------------------------------------------

void LinkStream::open(DeviceLink* device) {
    close();
    m_device = device;
    device->chain->retain();
    moveTo(device->chain->head(), 0);
}

LinkError LinkStream::duplicateFrom(const LinkStream& other) {
    close();
    m_device = other.m_device;
    m_device->chain->retain();
    // A source reading pushed-back bytes sits at m_chainCursor in its block; its unread lookahead
    // is copied with pushBack so the duplicate reads the same bytes next.
    uint32_t offset = static_cast<uint32_t>(
        (other.m_inLookahead ? other.m_chainCursor : other.m_cursor) - other.m_block->data());
    moveTo(other.m_block, offset);
    m_dataStart = other.m_dataStart;
    if (!other.m_inLookahead) return 0;
    return pushBack(other.m_cursor, static_cast<std::size_t>(other.m_end - other.m_cursor));
}

void LinkStream::close() {
    if (!m_device) return;
    const AllocatorPair memory = m_device->memory;
    memory.put(m_lookahead);
    m_lookahead = nullptr;
    m_lookaheadCapacity = 0;
    m_inLookahead = false;
    BlockChain* chain = m_device->chain;
    // The block is unpinned before releaseFromHead so that the blocks this stream held back can
    // go, and the chain is released last because that may free it.
    --m_block->pins;
    chain->releaseFromHead();
    chain->release();
    m_block = nullptr;
    m_cursor = m_end = nullptr;
    m_device = nullptr;
}

void LinkStream::moveTo(StreamBlock* block, uint32_t offset) {
    // The new block is pinned before the old one is unpinned, so moving within one block never
    // drops its pins to zero, and the head blocks now passed can be released.
    ++block->pins;
    if (m_block) --m_block->pins;
    m_block = block;
    m_cursor = block->data() + offset;
    m_end = block->data() + block->length;
    m_device->chain->releaseFromHead();
}

int64_t LinkStream::chainOffset() const {
    if (!m_block) return 0;
    const uint8_t* at = m_inLookahead ? m_chainCursor : m_cursor;
    return m_block->start + (at - m_block->data());
}

void LinkStream::leaveLookahead() {
    m_inLookahead = false;
    m_cursor = m_chainCursor;
    m_end = m_block->data() + m_block->length;
}

bool LinkStream::advance() {
    if (m_inLookahead) {
        // Pushed-back bytes are read first; once they are used up, reading resumes at the saved
        // chain position.
        if (m_cursor != m_end) return true;
        leaveLookahead();
    }
    m_end = m_block->data() + m_block->length;
    // The length is read again because append may have grown the block; finished blocks are
    // stepped over, and the result is false only at the end of the last block.
    while (m_cursor == m_end && m_block->next)
        moveTo(m_block->next, 0);
    return m_cursor != m_end;
}

LinkError LinkStream::getByteSlow(uint8_t& byte) {
    for (;;) {
        if (advance()) {
            byte = *m_cursor++;
            return 0;
        }
        // Pending output is flushed before any refill; for a loopback link that flush is what puts
        // the bytes into the chain to be read.
        if (const LinkError error =
                m_device->pending() > 0 ? m_device->flush() : m_device->refill())
            return fail(error);
    }
}

int LinkStream::peekByte() {
    for (;;) {
        // Returns the next byte without consuming it, kNothingReady when none can come without
        // waiting, or kFailed with m_lastError set.
        if (advance()) return *m_cursor;
        if (m_device->device) {
            int32_t ready = 0;
            int answer =
                m_device->device(m_device->deviceStream, DEVICE_READYCOUNT, nullptr, &ready);
            if (answer != 0) {
                m_lastError = answer == QKERR_PEER_CLOSED ? answer : QKERR_LINK_DIED;
                return kFailed;
            }
            // A ready count of zero means a refill would wait, so the caller is told nothing is
            // ready.
            if (!ready) return kNothingReady;
        } else if (m_device->pending() == 0) {
            return kNothingReady;
        }
        if (const LinkError error = m_device->refill()) {
            m_lastError = error;
            return kFailed;
        }
    }
}

std::size_t LinkStream::getBytesSlow(void* out, std::size_t count) {
    auto* to = static_cast<uint8_t*>(out);
    std::size_t done = 0;
    while (done < count) {
        // At a block end a single byte goes through getByteSlow, which crosses blocks or refills;
        // a failure stops the copy, and the short count tells the caller.
        if (m_cursor == m_end) {
            uint8_t byte;
            if (getByteSlow(byte) != 0) break;
            to[done++] = byte;
            continue;
        }
        std::size_t piece = std::min<std::size_t>(count - done, m_end - m_cursor);
        std::memcpy(to + done, m_cursor, piece);
        m_cursor += piece;
        done += piece;
    }
    return done;
}

std::size_t LinkStream::available() {
    // A loopback link's pending output is flushed first so that it is counted; a failed flush
    // counts as nothing available.
    if (!m_device->device && m_device->pending() > 0 && m_device->flush() != 0) return 0;
    std::size_t count = 0;
    const uint8_t* at = m_cursor;
    // While in lookahead, its unread bytes are counted, and the chain is counted from the saved
    // chain position.
    if (m_inLookahead) {
        count = static_cast<std::size_t>(m_end - m_cursor);
        at = m_chainCursor;
    }
    count += m_block->length - static_cast<std::size_t>(at - m_block->data());
    for (StreamBlock* block = m_block->next; block; block = block->next)
        count += block->length;
    return count;
}

LinkError LinkStream::pushBack(const void* bytes, std::size_t count) {
    if (count == 0) return 0;
    // New bytes go before any lookahead bytes still unread: with 3 unread and 2 pushed, the buffer
    // holds the 2 new bytes, then the 3 old, 5 in all.
    std::size_t unread = m_inLookahead ? static_cast<std::size_t>(m_end - m_cursor) : 0;
    std::size_t total = count + unread;
    uint8_t* buffer = m_lookahead;
    if (total > m_lookaheadCapacity || m_inLookahead) {
        // A fresh buffer when the old one still holds the unread bytes that go after the new.
        std::size_t capacity = std::max<std::size_t>(total, 64);
        buffer = static_cast<uint8_t*>(m_device->memory.get(capacity));
        if (!buffer) return QKERR_OUT_OF_MEMORY;
        if (unread) std::memcpy(buffer + count, m_cursor, unread);
        m_device->memory.put(m_lookahead);
        m_lookahead = buffer;
        m_lookaheadCapacity = capacity;
    }
    std::memcpy(buffer, bytes, count);
    if (!m_inLookahead) {
        // The chain position is saved only on entering lookahead, so later pushes keep the
        // original return point.
        m_chainCursor = m_cursor;
        m_inLookahead = true;
    }
    m_cursor = buffer;
    m_end = buffer + total;
    return 0;
}

LinkError LinkStream::putByteSlow(uint8_t byte) {
    if (const LinkError error = m_device->flush()) return error;
    // A flush that leaves no room means the device supplied no buffer.
    if (m_device->cursor == m_device->limit) return QKERR_LINK_DIED;
    *m_device->cursor++ = byte;
    return 0;
}

LinkError LinkStream::putBytesSlow(const void* bytes, std::size_t count) {
    auto* from = static_cast<const uint8_t*>(bytes);
    DeviceLink& d = *m_device;
    while (count > 0) {
        if (d.cursor == d.limit) {
            if (const LinkError error = d.flush()) return error;
            if (d.cursor == d.limit) return QKERR_LINK_DIED;
        }
        std::size_t piece = std::min<std::size_t>(count, d.limit - d.cursor);
        std::memcpy(d.cursor, from, piece);
        d.cursor += piece;
        from += piece;
        count -= piece;
    }
    return 0;
}

LinkError LinkStream::seek(int64_t offset) {
    // Offsets count from m_dataStart; a target before the head block's start is already released,
    // and a target equal to a block's end is accepted as that block's end position.
    int64_t target = offset + m_dataStart;
    StreamBlock* block = m_device->chain->head();
    if (target < block->start) return QKERR_INCONSISTENT_DATA;
    while (block && target > block->start + block->length)
        block = block->next;
    if (!block) return QKERR_INCONSISTENT_DATA;
    // Seeking drops any pushed-back bytes.
    if (m_inLookahead) leaveLookahead();
    moveTo(block, static_cast<uint32_t>(target - block->start));
    return 0;
}

LinkError LinkStream::saveMark(StreamMark& mark) {
    mark = StreamMark{};
    // The unread lookahead is copied because the stream's own buffer can be replaced or freed
    // before the mark is used.
    if (m_inLookahead && m_cursor != m_end) {
        auto length = static_cast<uint32_t>(m_end - m_cursor);
        mark.lookahead = static_cast<uint8_t*>(m_device->memory.get(length));
        if (!mark.lookahead) return QKERR_OUT_OF_MEMORY;
        std::memcpy(mark.lookahead, m_cursor, length);
        mark.lookaheadLength = length;
    }
    mark.block = m_block;
    mark.offset =
        static_cast<uint32_t>((m_inLookahead ? m_chainCursor : m_cursor) - m_block->data());
    // The mark pins its block and retains the chain, so the marked bytes stay until releaseMark.
    ++m_block->pins;
    m_device->chain->retain();
    return 0;
}

LinkError LinkStream::seekMark(const StreamMark& mark) {
    if (m_inLookahead) leaveLookahead();
    moveTo(mark.block, mark.offset);
    // The mark keeps its own copy of the lookahead, so it can be sought again.
    return pushBack(mark.lookahead, mark.lookaheadLength);
}

void LinkStream::releaseMark(StreamMark& mark) {
    if (!mark.block) return;
    m_device->memory.put(mark.lookahead);
    --mark.block->pins;
    m_device->chain->releaseFromHead();
    m_device->chain->release();
    mark = StreamMark{};
}

LinkError LinkStream::awaitBytes(std::size_t count) {
    StreamMark start;
    // Reads ahead until `count` bytes have arrived, refilling as needed, then returns to the
    // start, so nothing is consumed: with 4 bytes ready and a count of 10, those 4 are stepped
    // over and the remaining 6 go through getByte.
    LinkError result = saveMark(start);
    for (std::size_t left = count; result == 0 && left > 0;) {
        std::size_t ready = 0;
        readable(ready);
        if (ready > 0) {
            const std::size_t taken = std::min(ready, left);
            consume(taken);
            left -= taken;
            continue;
        }
        uint8_t byte = 0;
        result = getByte(byte);
        --left;
    }
    if (start.block) {
        // The position is restored even after a failure; a failed restore is reported only when
        // the reading itself succeeded.
        if (const LinkError back = seekMark(start); result == 0) result = back;
        releaseMark(start);
    }
    return result;
}

} // namespace corvinet
