/*
 * Turns expressions on a link into Expr values and back. Reader walks the incoming tokens
 * recursively, building each call from its head and then its arguments, while counting nodes and
 * depth against the given limits and keeping the first failure for readExpr to report. writeExpr
 * does the reverse in the same head-then-arguments order, choosing per kind between machine
 * numbers and number text, and between the link's plain function call and a symbol of whole
 * characters for the head.
 */
#include "LinkIO.h"

#include "LinkText.h"
#include "RealDigits.h"

#include <algorithm>
#include <cstring>

namespace standin {

namespace {

// One Reader serves one readExpr call: m_nodes counts every node of the whole tree, so the node
// limit bounds the total size rather than each level.
class Reader {
public:
    Reader(QKLINK link, ReadLimits limits) : m_link(link), m_limits(limits) {}

    // The depth test comes before the node is counted, so a node refused for depth does not add to
    // m_nodes.
    std::optional<Expr> read(int depth) {
        if (depth > m_limits.depth) return fail("expression nested too deeply");
        if (++m_nodes > m_limits.nodes) return fail("expression too large");
        switch (QKGetType(m_link)) {
        case QKTOK_STRING: {
            auto text = takeText(false);
            if (!text) return std::nullopt;
            return Expr::string(std::move(*text));
        }
        case QKTOK_SYMBOL: {
            auto text = takeText(true);
            if (!text) return std::nullopt;
            return Expr::symbol(std::move(*text));
        }
        case QKTOK_INTEGER: {
            auto text = takeText(false);
            if (!text) return std::nullopt;
            // Leading spaces are removed from integer text before it becomes an Expr.
            text->erase(0, text->find_first_not_of(' '));
            return Expr::integerText(std::move(*text));
        }
        case QKTOK_REAL: {
            // A machine real, in binary or spelled out, is the value itself: its shortest text
            // is the decimal it stands for (0.3, where its 17 digits read 0.29999999999999999).
            if (QKGetRawType(m_link) >= 0x80) {
                double value = 0.0;
                if (!QKGetDouble(m_link, &value)) return fail("unreadable real");
                return Expr::machine(value);
            }
            auto text = takeText(false);
            if (!text) return std::nullopt;
            // Everything from the first backtick on is dropped, and then trailing spaces, before
            // the text is judged.
            std::size_t mark = text->find('`');
            if (mark != std::string::npos) text->erase(mark);
            while (!text->empty() && text->back() == ' ')
                text->pop_back();
            // A real beyond a double's range stays text, whatever its length.
            if ((text->size() > 15 && !isMachineRealText(*text)) || !machineRealHolds(*text))
                return Expr::realText(std::move(*text));
            return Expr::machine(Expr::realText(std::move(*text)).real);
        }
        case QKTOK_FUNCTION:
            return readFunction(depth);
        default:
            return fail("unreadable token");
        }
    }

    std::string error() const { return m_error; }

private:
    // Only the first failure is kept, because later failures are usually knock-on effects of it;
    // the link's own message is added when the link reports an error.
    std::optional<Expr> fail(const char* why) {
        if (m_error.empty()) {
            m_error = why;
            if (QKError(m_link)) m_error += std::string(": ") + QKErrorMessage(m_link);
        }
        return std::nullopt;
    }

    std::optional<std::string> takeText(bool symbol) {
        auto text = getLinkText(m_link, symbol);
        if (!text) fail("unreadable text");
        return text;
    }

    std::optional<Expr> readFunction(int depth) {
        int32_t count = 0;
        if (!QKGetArgCount(m_link, &count) || count < 0) return fail("unreadable argument count");
        Expr e;
        e.kind = Expr::Kind::Function;
        // A head is either a plain symbol or a whole expression, read one level deeper and held as
        // compoundHead.
        if (QKGetNext(m_link) == QKTOK_SYMBOL) {
            auto head = takeText(true);
            if (!head) return std::nullopt;
            e.text = std::move(*head);
        } else {
            auto head = read(depth + 1);
            if (!head) return std::nullopt;
            e.compoundHead = std::make_shared<const Expr>(std::move(*head));
        }
        // The count comes from the peer: grow as arguments arrive, never from the count alone.
        e.args.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), 64));
        for (int32_t i = 0; i < count; ++i) {
            auto arg = read(depth + 1);
            if (!arg) return std::nullopt;
            e.args.push_back(std::move(*arg));
        }
        return e;
    }

    QKLINK m_link;
    ReadLimits m_limits;
    std::size_t m_nodes = 0;
    std::string m_error;
};

// Only the digits are counted, so the sign is left out: "-123456789" counts 9.
std::size_t digitCount(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// A number goes as its token, then its byte size, then the raw text bytes.
bool putNumberText(QKLINK link, int32_t token, const std::string& text) {
    return QKPutNext(link, token) && QKPutSize(link, static_cast<int32_t>(text.size())) &&
           QKPutData(link, text.data(), static_cast<int32_t>(text.size()));
}

// A head beyond ASCII (a function named by a Greek letter) goes as a symbol of whole characters.
bool putHead(QKLINK link, const std::string& head, int32_t count) {
    const bool ascii = std::all_of(head.begin(), head.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return QKPutFunction(link, head.c_str(), count);
    return QKPutNext(link, QKTOK_FUNCTION) && QKPutArgCount(link, count) &&
           putLinkText(link, head, true);
}

} // namespace

std::optional<Expr> readExpr(QKLINK link, std::string* error, ReadLimits limits) {
    Reader reader(link, limits);
    auto e = reader.read(0);
    // The error is filled only on failure and only when a place for it is given.
    if (!e && error) *error = reader.error();
    return e;
}

bool writeExpr(QKLINK link, const Expr& e) {
    switch (e.kind) {
    case Expr::Kind::Integer: {
        bool fits = false;
        long long value = e.toInteger(&fits);
        // Nine digits at most always fits in 32 bits, since 999999999 < 2147483647; a 10-digit
        // value goes as text even when it would fit.
        if (fits && digitCount(e.text) <= 9)
            return QKPutLongInteger(link, static_cast<int32_t>(value));
        return putNumberText(link, QKTOK_INTEGER, e.text);
    }
    case Expr::Kind::Real:
        if (e.machineReal) return QKPutDouble(link, e.real);
        return putNumberText(link, QKTOK_REAL, e.text);
    case Expr::Kind::String:
        return putLinkText(link, e.text, false);
    case Expr::Kind::Symbol:
        return putLinkText(link, e.text, true);
    case Expr::Kind::Function:
        break;
    }
    const auto count = static_cast<int32_t>(e.args.size());
    // For a compound head, the function token and argument count come first, then the head
    // expression itself, written recursively, and only then the arguments.
    if (e.compoundHead) {
        if (!QKPutNext(link, QKTOK_FUNCTION) || !QKPutArgCount(link, count) ||
            !writeExpr(link, *e.compoundHead))
            return false;
    } else if (!putHead(link, e.text, count)) {
        return false;
    }
    for (const Expr& arg : e.args)
        if (!writeExpr(link, arg)) return false;
    return true;
}

} // namespace standin
