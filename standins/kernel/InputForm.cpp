#include "InputForm.h"

#include "LinkText.h"

#include <algorithm>
#include <vector>

namespace standin {

namespace {

// Binding strengths of the input syntax: larger binds tighter.
enum Precedence {
    kRule = 120,
    kOr = 215,
    kAnd = 220,
    kRelation = 290,
    kPlus = 310,
    kTimes = 400,
    kUnaryMinus = 480,
    kPower = 590,
    kFactorial = 610,
    kAtom = 1000
};

struct Written {
    std::string text;
    int precedence = kAtom;
};

const char* relationOperator(const Expr& e) {
    if (!e.isSymbol()) return nullptr;
    static const struct {
        const char* name;
        const char* op;
    } kRelations[] = {{"Equal", " == "},  {"Unequal", " != "},   {"Less", " < "},
                      {"Greater", " > "}, {"LessEqual", " <= "}, {"GreaterEqual", " >= "}};
    for (const auto& r : kRelations)
        if (e.text == r.name) return r.op;
    return nullptr;
}

// Letters the kernel reads in a name beyond ASCII: Latin-1 letters and the Greek block.
bool isNameLetter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$';
    if (c >= 0xC0 && c <= 0xFF) return c != 0xD7 && c != 0xF7;
    return c >= 0x0370 && c <= 0x03FF;
}

// A name the input syntax reads back as the same symbol. The editor's own marker names (the
// "ty" family, the sign plusMinus) and the stand-ins for what is missing or unknown are not the
// kernel's symbols, and a name with anything but letters and digits would read as something
// else.
bool isWritableName(const std::string& name) {
    static const char* const kNotSymbols[] = {"Null", "Error", "unknown", "plusMinus"};
    if (name.empty() || name.rfind("ty", 0) == 0 || name.rfind("TY", 0) == 0) return false;
    for (const char* refused : kNotSymbols)
        if (name == refused) return false;
    const std::u16string chars = utf16Of(name);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        const bool digit = c >= '0' && c <= '9';
        if (!(isNameLetter(c) || (digit && i > 0))) return false;
    }
    return true;
}

bool isNegativeNumber(const Expr& e) {
    return e.isNumber() && !e.text.empty() && e.text[0] == '-';
}

bool isMinusOne(const Expr& e) {
    return e.isInteger() && e.text == "-1";
}

// A term written after a minus sign in a sum: -x, -2 x, -3; the sign is taken off.
std::optional<Expr> withoutSign(const Expr& e) {
    if (isNegativeNumber(e)) {
        Expr out = e;
        out.text.erase(0, 1);
        out.real = -out.real;
        return out;
    }
    if (e.isCall("Times") && e.args.size() >= 2 && isNegativeNumber(e.args[0])) {
        Expr out = e;
        if (isMinusOne(out.args[0])) {
            out.args.erase(out.args.begin());
            if (out.args.size() == 1) return out.args[0];
            return out;
        }
        out.args[0] = *withoutSign(out.args[0]);
        return out;
    }
    return std::nullopt;
}

bool isPlusMinusSign(const Expr& e) {
    return e.isCall("Times") && e.args.size() >= 2 && e.args[0].isSymbol("plusMinus");
}

// A real in the input syntax: a point makes it a real, and its exponent is written *^.
std::string realText(const std::string& text) {
    std::string mantissa = text;
    std::string exponent;
    const std::size_t e = text.find_first_of("eE");
    if (e != std::string::npos) {
        mantissa = text.substr(0, e);
        exponent = text.substr(e + 1);
        if (!exponent.empty() && exponent[0] == '+') exponent.erase(0, 1);
    }
    if (mantissa.find('.') == std::string::npos) mantissa += '.';
    return exponent.empty() ? mantissa : mantissa + "*^" + exponent;
}

// The letters a call runs over: the variable of a sum, product, integral or limit, and a
// derivative's variables.
std::vector<std::string> boundLetters(const Expr& e) {
    std::vector<std::string> letters;
    const auto add = [&](const Expr& v) {
        const Expr& letter = v.isCall("List") && !v.args.empty() ? v.args[0] : v;
        if (letter.isSymbol()) letters.push_back(letter.text);
    };
    const std::vector<Expr>& a = e.args;
    if (e.isCall("Sum", 2) || e.isCall("Product", 2) || e.isCall("Integrate", 2)) add(a[1]);
    if (e.isCall("D") || e.isCall("Dt"))
        for (std::size_t i = 1; i < a.size(); ++i)
            add(a[i]);
    if (e.isCall("Limit") && a.size() >= 2 && (a[1].isCall("Rule", 2) || a[1].isCall("Equal", 2)))
        add(a[1].args[0]);
    return letters;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

class Writer {
public:
    explicit Writer(const std::set<std::string>& constants) : m_constants(constants) {}

    std::optional<std::string> write(const Expr& e) {
        Written w = written(e);
        if (m_refused) return std::nullopt;
        return w.text;
    }

private:
    Written refuse() {
        m_refused = true;
        return {};
    }

    // The letters of the calls being written that run over them, for the length of a call.
    class Binding {
    public:
        Binding(std::vector<std::string>& bound, const Expr& call)
            : m_bound(bound), m_size(bound.size()) {
            for (std::string& letter : boundLetters(call))
                m_bound.push_back(std::move(letter));
        }
        ~Binding() { m_bound.resize(m_size); }
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        std::vector<std::string>& m_bound;
        std::size_t m_size;
    };

    // The constant a declared e or i stands for where nothing runs over it, else null.
    const char* constantOf(const std::string& name) const {
        if ((name != "e" && name != "i") || !m_constants.count(name)) return nullptr;
        if (std::find(m_bound.begin(), m_bound.end(), name) != m_bound.end()) return nullptr;
        return name == "e" ? "E" : "I";
    }

    // `e` bound at least as tightly as `minimum`, in parentheses where it binds less.
    std::string at(const Expr& e, int minimum) {
        Written w = written(e);
        return w.precedence < minimum ? "(" + w.text + ")" : w.text;
    }

    std::string joined(const std::vector<Expr>& args, int minimum) {
        std::string out;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i) out += ", ";
            out += at(args[i], minimum);
        }
        return out;
    }

    Written written(const Expr& e) {
        if (m_refused) return {};
        switch (e.kind) {
        case Expr::Kind::Integer:
            return {e.text, isNegativeNumber(e) ? kUnaryMinus : kAtom};
        case Expr::Kind::Real:
            return {realText(e.text), isNegativeNumber(e) ? kUnaryMinus : kAtom};
        case Expr::Kind::String:
            return {quoted(e.text), kAtom};
        case Expr::Kind::Symbol:
            if (const char* constant = constantOf(e.text)) return {constant, kAtom};
            if (!isWritableName(e.text)) return refuse();
            return {e.text, kAtom};
        case Expr::Kind::Function:
            break;
        }
        const Binding binding(m_bound, e);
        if (e.compoundHead) return {at(*e.compoundHead, kAtom) + "[" + joined(e.args, 0) + "]"};
        const std::vector<Expr>& a = e.args;
        const std::size_t n = a.size();
        if (e.isCall("Plus") && n >= 2) return sum(a);
        if (e.isCall("Times") && n >= 2) return product(a);
        if (e.isCall("Divide", 2))
            return {at(a[0], kTimes) + "/" + at(a[1], kUnaryMinus + 1), kTimes};
        if (e.isCall("Power", 2)) return {at(a[0], kPower + 1) + "^" + at(a[1], kPower), kPower};
        if (e.isCall("Factorial", 1)) return {at(a[0], kAtom) + "!", kFactorial};
        if (e.isCall("List")) return {"{" + joined(a, 0) + "}"};
        if (e.isCall("Rule", 2)) return {at(a[0], kRule + 1) + " -> " + at(a[1], kRule), kRule};
        if (e.isCall("Or") && n >= 2) return chain(a, " || ", kOr);
        if (e.isCall("And") && n >= 2) return chain(a, " && ", kAnd);
        if (e.isCall("Inequality")) return inequality(a);
        if (n == 2) {
            Expr relation = Expr::symbol(e.text);
            if (const char* op = relationOperator(relation))
                return {at(a[0], kRelation + 1) + op + at(a[1], kRelation + 1), kRelation};
        }
        if (!isWritableName(e.text)) return refuse();
        return {e.text + "[" + joined(a, 0) + "]"};
    }

    Written chain(const std::vector<Expr>& a, const char* op, int precedence) {
        std::string out;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (i) out += op;
            out += at(a[i], precedence + 1);
        }
        return {out, precedence};
    }

    // a, LessEqual, b, Less, c: the items alternate between operands and relation names.
    Written inequality(const std::vector<Expr>& a) {
        if (a.size() < 3 || a.size() % 2 == 0) return refuse();
        std::string out = at(a[0], kRelation + 1);
        for (std::size_t i = 1; i + 1 < a.size(); i += 2) {
            const char* op = relationOperator(a[i]);
            if (!op) return refuse();
            out += op + at(a[i + 1], kRelation + 1);
        }
        return {out, kRelation};
    }

    Written sum(const std::vector<Expr>& terms) {
        std::string out = at(terms[0], kPlus);
        for (std::size_t i = 1; i < terms.size(); ++i) {
            const Expr& term = terms[i];
            if (isPlusMinusSign(term)) {
                Expr rest = term;
                rest.args.erase(rest.args.begin());
                out +=
                    " \\[PlusMinus] " + at(rest.args.size() == 1 ? rest.args[0] : rest, kPlus + 1);
            } else if (auto positive = withoutSign(term)) {
                out += " - " + at(*positive, kPlus + 1);
            } else {
                out += " + " + at(term, kPlus + 1);
            }
        }
        return {out, kPlus};
    }

    Written product(const std::vector<Expr>& factors) {
        // -x and the sign of x written as a product with -1 or the plus-or-minus sign.
        const char* sign = isMinusOne(factors[0])             ? "-"
                           : factors[0].isSymbol("plusMinus") ? "\\[PlusMinus]"
                                                              : nullptr;
        if (sign) {
            std::vector<Expr> rest(factors.begin() + 1, factors.end());
            return {sign + (rest.size() == 1 ? at(rest[0], kTimes) : product(rest).text),
                    kUnaryMinus};
        }
        // A negative number leads the product; after the first factor it would read as a
        // subtraction, so any later factor that is no plain operand goes in parentheses.
        std::string out = at(factors[0], kTimes);
        for (std::size_t i = 1; i < factors.size(); ++i)
            out += " " + at(factors[i], kUnaryMinus + 1);
        return {out, isNegativeNumber(factors[0]) ? kUnaryMinus : kTimes};
    }

    const std::set<std::string>& m_constants;
    std::vector<std::string> m_bound;
    bool m_refused = false;
};

} // namespace

std::optional<std::string> inputFormText(const Expr& e, const std::set<std::string>& constants) {
    return Writer(constants).write(e);
}

} // namespace standin
