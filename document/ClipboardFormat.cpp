/*
 * Turns copied material into bytes and back. The private format goes through a DocStream and plain
 * text through an OutBuffer, both writing into one growing in-memory block. Decoding reads a
 * MemoryStream over the caller's bytes into a fresh CompSequence. Over then gives empty material
 * for an empty sequence, or material whose range covers the whole sequence.
 */
#include "document/ClipboardFormat.h"

#include "document/DocStream.h"
#include "document/MemoryStream.h"
#include "document/OutBuffer.h"
#include "document/ParaComp.h"
#include "platform/Exceptions.h"

#include <climits>
#include <cstring>
#include <memory>

namespace clipboard {

namespace {

// A block that grows as it is written, in one pass (positions may go back, for the stream's
// patched lengths).
class GrowingStream final : public ByteStream {
public:
    // A write past the end grows the block, and a write that goes back overwrites in place. For
    // example, position 10 and count 5 grow a 12-byte block to 15. An end beyond INT32_MAX throws
    // before anything is copied, since positions and sizes are reported as int32_t.
    int32_t Write(const void* data, int32_t count) override {
        if (count <= 0) return 0;
        const size_t end = m_position + static_cast<size_t>(count);
        if (end > size_t{INT32_MAX})
            throw platform::FileException(platform::FileException::Cause::TooLarge, -1,
                                          "copied material too large for the clipboard");
        if (end > m_bytes.size()) m_bytes.resize(end);
        std::memcpy(m_bytes.data() + m_position, data, static_cast<size_t>(count));
        m_position = end;
        return count;
    }
    int32_t GetPosition() override { return static_cast<int32_t>(m_position); }
    void SetPosition(int32_t position) override { m_position = static_cast<size_t>(position); }
    int32_t GetSize() override { return static_cast<int32_t>(m_bytes.size()); }

    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_position = 0;
};

// A decoded sequence as material over all it holds.
Material Over(std::unique_ptr<CompSequence> sequence) {
    Material material;
    if (sequence->IsEmpty()) return material;
    material.range = sequence->WholeRange();
    material.sequence = std::move(sequence);
    return material;
}

} // namespace

std::vector<uint8_t> EncodeParagraphs(const CompSequence& paragraphs) {
    GrowingStream out;
    {
        // The inner scope ends the DocStream before Take, so anything it writes as it is destroyed
        // is already in the block.
        DocStream stream(out);
        paragraphs.Write(stream, false);
    }
    return out.Take();
}

Material DecodeParagraphs(std::span<const uint8_t> bytes) {
    // MemoryStream takes an int32_t length, so larger spans give empty material rather than a
    // truncated read.
    if (bytes.size() > size_t{INT32_MAX}) return Material();
    auto sequence = std::make_unique<CompSequence>();
    MemoryStream memory(static_cast<const void*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    DocStream stream(memory);
    sequence->Read(stream);
    return Over(std::move(sequence));
}

std::string EncodeText(const CompSequence& paragraphs, std::vector<TextSymbol>* symbols) {
    GrowingStream out;
    OutBuffer buffer(out);
    buffer.NoteSymbols(symbols);
    paragraphs.WriteText(buffer);
    const std::vector<uint8_t> bytes = out.Take();
    return std::string(bytes.begin(), bytes.end());
}

Material DecodeText(std::string_view text, std::span<const TextSymbol> symbols) {
    auto sequence = std::make_unique<CompSequence>();
    if (text.size() > size_t{INT32_MAX}) return Material();
    MemoryStream memory(static_cast<const void*>(text.data()), static_cast<int32_t>(text.size()));
    sequence->ReadPlainText(memory, symbols);
    return Over(std::move(sequence));
}

Material CopyMaterial(const Material& material) {
    if (material.IsEmpty()) return Material();
    Material copy = material.range.ExtractContent();
    // The extracted copy is moved to no document, so it stays detached until it is inserted.
    if (copy.sequence != nullptr) copy.sequence->MoveTo(nullptr);
    return copy;
}

bool HasContent(const Material& material) {
    // Material whose range has no extent holds nothing to insert, even when it is not empty.
    return !material.IsEmpty() && material.range.HasExtent();
}

} // namespace clipboard
