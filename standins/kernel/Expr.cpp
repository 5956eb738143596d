/*
 * Builds and inspects the kernel's expression values. Factory functions fill the kind, text, real
 * and args fields. Helpers recognise and build equations, inequalities, sums, products and
 * negations in the "TY" heads. A recursive printer turns a tree into linear text: it passes a
 * binding level down, and each node adds parentheses only when its own level is lower than the one
 * its parent asks for. Variable collection walks every symbol and function argument and keeps
 * first appearances in order.
 */
#include "Expr.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace standin {

namespace {

// Sets only the kind and text, so real stays 0.0, machineReal stays true and there are no
// arguments.
Expr leaf(Expr::Kind kind, std::string text) {
    Expr e;
    e.kind = kind;
    e.text = std::move(text);
    return e;
}

} // namespace

Expr Expr::integer(long long value) {
    return leaf(Kind::Integer, std::to_string(value));
}

Expr Expr::integerText(std::string digits) {
    return leaf(Kind::Integer, std::move(digits));
}

// std::to_chars without a format gives the shortest text that reads back as the same double, for
// example 0.1 gives "0.1". The 32-byte buffer holds that form for any double.
Expr Expr::machine(double value) {
    Expr e;
    e.kind = Kind::Real;
    e.real = value;
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    e.text.assign(buffer, result.ptr);
    return e;
}

// With machineReal false, the text counts as the value. The double is parsed from the text and
// stays 0.0 when the text does not begin with a number.
Expr Expr::realText(std::string text) {
    Expr e;
    e.kind = Kind::Real;
    e.machineReal = false;
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    e.real = value;
    e.text = std::move(text);
    return e;
}

Expr Expr::string(std::string text) {
    return leaf(Kind::String, std::move(text));
}

Expr Expr::symbol(std::string name) {
    return leaf(Kind::Symbol, std::move(name));
}

Expr Expr::call(std::string head, std::vector<Expr> args) {
    Expr e;
    e.kind = Kind::Function;
    e.text = std::move(head);
    e.args = std::move(args);
    return e;
}

// Only the Integer kind converts, and the whole text must parse. Text like "12a", or digits past
// the long long range, give ok false and 0.
long long Expr::toInteger(bool* ok) const {
    long long value = 0;
    bool good = false;
    if (kind == Kind::Integer) {
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        good = result.ec == std::errc() && result.ptr == text.data() + text.size();
    }
    if (ok) *ok = good;
    return good ? value : 0;
}

// Reals compare by the double alone, so two texts of the same number are equal. Other kinds
// compare text, then arguments recursively, then compound heads: two absent heads match, and one
// absent head does not.
bool Expr::operator==(const Expr& other) const {
    if (kind != other.kind) return false;
    if (kind == Kind::Real) return real == other.real;
    if (text != other.text || args != other.args) return false;
    if (!compoundHead || !other.compoundHead) return !compoundHead && !other.compoundHead;
    return *compoundHead == *other.compoundHead;
}

Expr nullSymbol() {
    return Expr::symbol("Null");
}
Expr failed() {
    return Expr::symbol("$Failed");
}
Expr canceled() {
    return Expr::symbol("$Canceled");
}

Expr equation(Expr left, Expr right) {
    // Stored as the three-element chain [left, Equal, right], the same shape isInequality walks.
    return Expr::call("TYInequality", {std::move(left), Expr::symbol("Equal"), std::move(right)});
}

// Accepts the chain form and the two-argument Equal or TYEqual heads. The pointers point into `e`,
// so they stay valid only while `e` does.
bool asEquation(const Expr& e, const Expr** left, const Expr** right) {
    const Expr* l = nullptr;
    const Expr* r = nullptr;
    if (e.isCall("TYInequality", 3) && e.args[1].isSymbol("Equal")) {
        l = &e.args[0];
        r = &e.args[2];
    } else if (e.isCall("Equal", 2) || e.isCall("TYEqual", 2)) {
        l = &e.args[0];
        r = &e.args[1];
    } else {
        return false;
    }
    if (left) *left = l;
    if (right) *right = r;
    return true;
}

bool isInequality(const Expr& e) {
    // A chain alternates operand, relation, operand, so its length is odd and at least 3 (a < b <=
    // c has 5). Every odd position must hold one of the four orderings, so an Equal chain is
    // rejected.
    if (!e.isCall("TYInequality") || e.args.size() < 3 || e.args.size() % 2 == 0) return false;
    for (std::size_t i = 1; i < e.args.size(); i += 2)
        if (!e.args[i].isSymbol("Less") && !e.args[i].isSymbol("LessEqual") &&
            !e.args[i].isSymbol("Greater") && !e.args[i].isSymbol("GreaterEqual"))
            return false;
    return true;
}

// A number changes sign in its text by adding or removing a leading '-', and "0" is left unsigned.
// The real field is negated as well.
Expr negated(Expr e) {
    if (e.isNumber()) {
        if (!e.text.empty() && e.text[0] == '-')
            e.text.erase(0, 1);
        else if (e.text != "0")
            e.text.insert(0, "-");
        e.real = -e.real;
        return e;
    }
    // TYTimes(2, x) becomes TYTimes(-2, x). TYTimes(-1, x) turns its leading number into 1, which
    // is dropped, and productOf then returns x alone.
    if (e.isCall("TYTimes") && !e.args.empty() && e.args[0].isNumber()) {
        e.args[0] = negated(std::move(e.args[0]));
        if (e.args[0].isInteger() && e.args[0].text == "1") e.args.erase(e.args.begin());
        return productOf(std::move(e.args));
    }
    if (e.isCall("TYTimes")) {
        e.args.insert(e.args.begin(), Expr::integer(-1));
        return e;
    }
    // The sign moves into a numeric numerator: TYDivide(3, y) becomes TYDivide(-3, y).
    if (e.isCall("TYDivide", 2) && e.args[0].isNumber()) {
        e.args[0] = negated(std::move(e.args[0]));
        return e;
    }
    return Expr::call("TYTimes", {Expr::integer(-1), std::move(e)});
}

std::vector<Expr> termsOf(const Expr& e) {
    if (e.isCall("TYPlus")) return e.args;
    return {e};
}

Expr sumOf(std::vector<Expr> terms) {
    if (terms.empty()) return Expr::integer(0);
    if (terms.size() == 1) return std::move(terms.front());
    return Expr::call("TYPlus", std::move(terms));
}

Expr productOf(std::vector<Expr> factors) {
    if (factors.empty()) return Expr::integer(1);
    if (factors.size() == 1) return std::move(factors.front());
    return Expr::call("TYTimes", std::move(factors));
}

namespace {

// These names are never collected as variables: constants, truth values, relation symbols and a
// few heads.
const std::set<std::string>& notVariables() {
    static const std::set<std::string> names = {
        "Pi",       "E",         "I",        "Infinity", "True",          "False",
        "Null",     "Equal",     "Less",     "Greater",  "LessEqual",     "GreaterEqual",
        "Unequal",  "Direction", "Constant", "Error",    "Indeterminate", "tyOtherwise",
        "plusMinus"};
    return names;
}

// Names beginning with '$' are skipped and each name is kept once. A function's head is never
// collected, only what its arguments contain.
void collectVariables(const Expr& e, std::vector<std::string>& out) {
    if (e.isSymbol()) {
        if (!notVariables().count(e.text) && e.text.rfind('$', 0) != 0 &&
            std::find(out.begin(), out.end(), e.text) == out.end())
            out.push_back(e.text);
        return;
    }
    if (!e.isFunction()) return;
    // The bound variable of a sum, product, limit or integral is not free.
    for (const Expr& arg : e.args)
        collectVariables(arg, out);
}

const char* relationText(const std::string& name) {
    if (name == "Equal") return " = ";
    if (name == "Less") return " < ";
    if (name == "Greater") return " > ";
    if (name == "LessEqual") return " <= ";
    if (name == "GreaterEqual") return " >= ";
    if (name == "Unequal") return " != ";
    return nullptr;
}

// Binding strengths of the linear form: larger binds tighter.
enum Level { kRelation = 1, kSum = 2, kProduct = 3, kPower = 4, kAtom = 5 };

// A number is negative by its leading '-', and a product is negative when its first factor is,
// checked recursively.
bool isNegative(const Expr& e) {
    if (e.isNumber()) return !e.text.empty() && e.text[0] == '-';
    return e.isCall("TYTimes") && !e.args.empty() && isNegative(e.args[0]);
}

std::string text(const Expr& e, int context);

std::string joined(const std::vector<Expr>& args, const char* separator, int context) {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += separator;
        out += text(args[i], context);
    }
    return out;
}

// A sum (level 2) printed where a product needs level 3 gets parentheses: (a + b)*c.
std::string wrap(std::string inner, int level, int context) {
    return level < context ? "(" + inner + ")" : inner;
}

// Strips a leading "TY". Names of at most four letters get a lowercase first letter, so "TYSin"
// prints as "sin".
std::string functionName(const std::string& head) {
    std::string name = head.rfind("TY", 0) == 0 ? head.substr(2) : head;
    if (!name.empty() && name.size() <= 4) name[0] = static_cast<char>(std::tolower(name[0]));
    return name;
}

std::string text(const Expr& e, int context) {
    switch (e.kind) {
    case Expr::Kind::Integer:
    case Expr::Kind::Real:
        // Negative numbers print at sum level, so they are bracketed as factors or power bases:
        // 2*(-3), (-3)^2.
        return wrap(e.text, isNegative(e) ? kSum : kAtom, context);
    case Expr::Kind::String:
        return "\"" + e.text + "\"";
    case Expr::Kind::Symbol:
        return e.text;
    case Expr::Kind::Function:
        break;
    }
    if (e.compoundHead) return text(*e.compoundHead, kAtom) + "(" + joined(e.args, ", ", 0) + ")";
    const std::string& h = e.text;
    if (h == "TYPlus" || h == "Plus") {
        std::string out;
        for (std::size_t i = 0; i < e.args.size(); ++i) {
            std::string term = text(e.args[i], kSum);
            // A term whose text starts with '-' is joined with " - " and loses its own minus, so
            // TYPlus(a, TYTimes(-1, b)) prints "a - b".
            if (i && !term.empty() && term[0] == '-')
                out += " - " + term.substr(1);
            else
                out += (i ? " + " : "") + term;
        }
        return wrap(out, kSum, context);
    }
    if (h == "TYTimes" || h == "Times") {
        // A leading factor of -1 becomes a unary minus at sum level: TYTimes(-1, x, y) prints
        // "-x*y".
        if (e.args.size() >= 2 && e.args[0].isInteger() && e.args[0].text == "-1") {
            std::vector<Expr> rest(e.args.begin() + 1, e.args.end());
            return wrap("-" + joined(rest, "*", kProduct), kSum, context);
        }
        return wrap(joined(e.args, "*", kProduct), kProduct, context);
    }
    // Both sides print at atom level, so a sum or a power on either side is bracketed: (x^2)^3,
    // x^(a + b).
    if ((h == "TYPower" || h == "Power") && e.args.size() == 2)
        return wrap(text(e.args[0], kAtom) + "^" + text(e.args[1], kAtom), kPower, context);
    // The numerator prints at product level and the denominator at power level, so a*b/c needs no
    // brackets but a/(b*c) keeps them.
    if ((h == "TYDivide" || h == "Divide") && e.args.size() == 2)
        return wrap(text(e.args[0], kProduct) + "/" + text(e.args[1], kPower), kProduct, context);
    // A square root prints as sqrt(...). Any other index prints as a power: TYRadical(x, 3) gives
    // "x^(1/3)".
    if (h == "TYRadical" && e.args.size() == 2) {
        if (e.args[1].isInteger() && e.args[1].text == "2")
            return "sqrt(" + text(e.args[0], 0) + ")";
        return wrap(text(e.args[0], kAtom) + "^(1/" + text(e.args[1], kProduct) + ")", kPower,
                    context);
    }
    if (h == "TYInequality") {
        std::string out;
        for (const Expr& item : e.args) {
            // Relation symbols become spaced signs. Every other item, including a symbol with no
            // sign, prints at sum level.
            const char* relation = item.isSymbol() ? relationText(item.text) : nullptr;
            out += relation ? relation : text(item, kSum);
        }
        return wrap(out, kRelation, context);
    }
    // Only Equal and TYEqual heads reach this line, since every TYInequality was handled above.
    if (asEquation(e))
        return wrap(text(e.args[0], kSum) + " = " + text(e.args[1], kSum), kRelation, context);
    if (h == "List" || h == "TYEqnSet" || h == "TYMatrix" || h == "TYTable" || h == "TYColumn")
        return "{" + joined(e.args, ", ", 0) + "}";
    if (h == "TYOr") return wrap(joined(e.args, " or ", kSum), kRelation, context);
    if (h == "TYSubscript" && !e.args.empty()) {
        std::vector<Expr> rest(e.args.begin() + 1, e.args.end());
        return text(e.args[0], kAtom) + "_" + joined(rest, ",", kAtom);
    }
    if ((h == "TYFactorial" || h == "Factorial") && e.args.size() == 1)
        return text(e.args[0], kAtom) + "!";
    if ((h == "TYAbs" || h == "Abs") && e.args.size() == 1) return "|" + text(e.args[0], 0) + "|";
    if (h == "Rule" && e.args.size() == 2)
        return text(e.args[0], kSum) + " -> " + text(e.args[1], kSum);
    // Any other head prints as a function call with comma-separated arguments at top level.
    return functionName(h) + "(" + joined(e.args, ", ", 0) + ")";
}

} // namespace

std::string linearText(const Expr& e) {
    // Context 0 is below every level, so the outermost node is never bracketed.
    return text(e, 0);
}

std::vector<std::string> variablesOf(const Expr& e) {
    std::vector<std::string> out;
    collectVariables(e, out);
    return out;
}

} // namespace standin
