// The kernel's expressions to Giac values and back: the program's own heads, the standard heads
// the editor also sends, and the shapes Giac prefers read back in the program's own form.

#include "GiacMapping.h"

#include "RealDigits.h"

#include <gmp.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

// Giac keeps its symbol tables, caches and big-number temporaries for the life of the process
// and never gives them back. Every program that runs Giac links this file, so LeakSanitizer
// looks past them however the program is started (a test program's listing included).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgiac\n"
           "leak:__gmp_default_allocate\n"
           "leak:__gmp_default_reallocate\n";
}

namespace standin::algebra {

using giac::gen;
using giac::vecteur;

Engine::Engine() {
    giac::logptr(&sink, &context);
    giac::debug_infolevel = 0;
    // Factoring is over the integers, as the kernel's Factor promises: x^2 - 2 stays as it is
    // and x^4 - 4 is (x^2 - 2)(x^2 + 2). Giac's own would take the square roots of integers
    // in, and partial fractions with them.
    giac::withsqrt(false, &context);
    infinity = gen("+infinity", &context);
    unsignedInfinity = gen("infinity", &context);
    undefined = gen("undef", &context);
    busyLoop = gen("for(j:=0;j<2000;j++){k:=j;};0", &context);
    pi = gen("pi", &context);
    eulerGamma = gen("euler_gamma", &context);
}

Engine& engine() {
    static Engine instance;
    return instance;
}

giac::context* ctx() {
    return engine().ctx();
}

gen identifier(const std::string& name) {
    return gen(giac::identificateur(name));
}

vecteur vec(std::initializer_list<gen> items) {
    return vecteur(items.begin(), items.end());
}
gen sequence(const vecteur& items) {
    return gen(items, giac::_SEQ__VECT);
}
gen sequence(std::initializer_list<gen> items) {
    return sequence(vec(items));
}

gen multiplied(const vecteur& factors) {
    if (factors.size() == 1) return factors.front();
    return giac::symbolic(giac::at_prod, gen(factors, giac::_SEQ__VECT));
}

gen productsRewritten(const gen& g, const std::function<gen(const vecteur&)>& rewrite) {
    if (g.type == giac::_VECT) {
        vecteur items;
        for (const gen& item : *g._VECTptr)
            items.push_back(productsRewritten(item, rewrite));
        return gen(items, g.subtype);
    }
    if (g.type != giac::_SYMB) return g;
    const gen leaf = productsRewritten(g._SYMBptr->feuille, rewrite);
    if (g.is_symb_of_sommet(giac::at_prod) && leaf.type == giac::_VECT)
        return rewrite(*leaf._VECTptr);
    return giac::symbolic(g._SYMBptr->sommet, leaf);
}

namespace {

struct FunctionRow {
    const char* name;
    const giac::unary_function_ptr* function;
};

// The program's own function heads and the Giac function each one stands for.
const std::vector<FunctionRow>& functionRows() {
    static const std::vector<FunctionRow> rows = {
        {"TYSin", giac::at_sin},
        {"TYCos", giac::at_cos},
        {"TYTan", giac::at_tan},
        {"TYArcSin", giac::at_asin},
        {"TYArcCos", giac::at_acos},
        {"TYArcTan", giac::at_atan},
        {"TYSinh", giac::at_sinh},
        {"TYCosh", giac::at_cosh},
        {"TYTanh", giac::at_tanh},
        {"TYArcSinh", giac::at_asinh},
        {"TYArcCosh", giac::at_acosh},
        {"TYArcTanh", giac::at_atanh},
        {"TYSec", giac::at_sec},
        {"TYCsc", giac::at_csc},
        {"TYCot", giac::at_cot},
        {"TYExp", giac::at_exp},
        {"TYFloor", giac::at_floor},
        {"TYCeiling", giac::at_ceil},
        {"TYRound", giac::at_round},
        {"TYRe", giac::at_re},
        {"TYIm", giac::at_im},
        {"TYArg", giac::at_arg},
        {"TYErf", giac::at_erf},
        {"TYErfc", giac::at_erfc},
        {"Gamma", giac::at_Gamma},
        {"TYBeta", giac::at_Beta},
        {"TYZeta", giac::at_Zeta},
        {"TYBinomial", giac::at_comb},
        {"TYGCD", giac::at_gcd},
        {"TYLCM", giac::at_lcm},
        {"TYSinIntegral", giac::at_Si},
        {"TYCosIntegral", giac::at_Ci},
        {"TYUnitStep", giac::at_Heaviside},
        {"TYDiracDelta", giac::at_Dirac},
        {"TYConjugate", giac::at_conj},
        {"TYFactorial", giac::at_factorial},
        {"TYAbs", giac::at_abs},
        {"TYMod", giac::at_irem},
        {"TYCoth", giac::at_coth},
        {"TYArcCot", giac::at_acot},
        {"TYArcSec", giac::at_asec},
        {"TYArcCsc", giac::at_acsc},
        {"TYEulerPhi", giac::at_euler},
        {"TYAiryAi", giac::at_Airy_Ai},
        {"TYAiryBi", giac::at_Airy_Bi},
        {"TYExpIntegralEi", giac::at_Ei},
        // Functions the editor has no sign for, under the kernel's names all the same.
        {"Sign", giac::at_sign},
        {"Max", giac::at_max},
        {"Min", giac::at_min},
    };
    return rows;
}

// The kernel's own name of one of the program's heads: the name without the program's prefix.
std::string kernelName(const std::string& own) {
    return own.rfind("TY", 0) == 0 ? own.substr(2) : own;
}

// The standard heads that name the same functions.
const char* ownHead(const std::string& head) {
    static const std::map<std::string, const char*> standard = {
        {"Sin", "TYSin"},
        {"Cos", "TYCos"},
        {"Tan", "TYTan"},
        {"Exp", "TYExp"},
        {"Abs", "TYAbs"},
        {"Factorial", "TYFactorial"},
        {"Mod", "TYMod"},
        {"Conjugate", "TYConjugate"},
        {"Sqrt", "TYRadical"},
        {"Log", "TYLog"},
        {"Plus", "TYPlus"},
        {"Times", "TYTimes"},
        {"Power", "TYPower"},
        {"Divide", "TYDivide"},
        {"Integrate", "TYIntegrate"},
        {"D", "TYD"},
        {"Dt", "TYDt"},
        {"Limit", "TYLimit"},
        {"Sum", "TYSum"},
        {"Product", "TYProduct"},
        {"Subscript", "TYSubscript"},
        {"Det", "TYDet"},
        {"Or", "TYOr"},
        {"DirectedInfinity", "TYDirectedInfinity"}};
    auto it = standard.find(head);
    if (it != standard.end()) return it->second;
    // The functions of the table under the kernel's own names, as answers carry them.
    for (const FunctionRow& row : functionRows())
        if (head == kernelName(row.name)) return row.name;
    return nullptr;
}

struct RelationRow {
    const char* name;
    const giac::unary_function_ptr* function;
};
const std::vector<RelationRow>& relationRows() {
    static const std::vector<RelationRow> rows = {{"Equal", giac::at_equal},
                                                  {"Less", giac::at_inferieur_strict},
                                                  {"Greater", giac::at_superieur_strict},
                                                  {"LessEqual", giac::at_inferieur_egal},
                                                  {"GreaterEqual", giac::at_superieur_egal},
                                                  {"Unequal", giac::at_different}};
    return rows;
}

bool isExactNumber(const gen& g) {
    return g.type == giac::_INT_ || g.type == giac::_ZINT || g.type == giac::_FRAC;
}

// Expressions the algebra must leave as they are, under the names that stand for them while it
// computes (`held`). Kept for the process: a computation's child ends with it, and one run here
// adds no more than it holds back.
std::map<std::string, Expr>& heldExpressions() {
    static std::map<std::string, Expr> held;
    return held;
}

// Whether the algebra passes over `e` to its first argument: a hold, or a mark of a selection.
bool passedOver(const Expr& e) {
    return !e.args.empty() && (e.isCall("Hold") || e.isCall("TYMover") || e.isCall("TYTarget") ||
                               e.isCall("TYMarker"));
}

// `e` without what the algebra passes over.
Expr unmarked(const Expr& e) {
    if (passedOver(e)) return unmarked(e.args[0]);
    Expr out = e;
    for (Expr& a : out.args)
        a = unmarked(a);
    return out;
}

// `e` kept from the algebra: a name of its own that no evaluation touches, which reads back as
// `e` itself.
gen held(const Expr& e) {
    std::map<std::string, Expr>& all = heldExpressions();
    const std::string name = "tyHeld" + std::to_string(all.size() + 1);
    all.emplace(name, unmarked(e));
    return identifier(name);
}

gen imaginaryUnit() {
    return gen(gen(0), gen(1));
}

// a^b as a formula; evaluation decides what it is.
gen power(const gen& a, const gen& b) {
    return giac::symbolic(giac::at_pow, sequence({a, b}));
}

// The most derivatives of one variable taken one at a time; more are left to Giac.
constexpr long long kLongestCount = 100;

// `f` with each power u^v whose exponent holds `x` written e^(v ln u); the exponentials made
// and the powers they stand for are added to `exponentials` and `powers`.
gen powersAsExponentials(const gen& f, const gen& x, vecteur& exponentials, vecteur& powers) {
    if (f.type == giac::_VECT) {
        vecteur items;
        for (const gen& item : *f._VECTptr)
            items.push_back(powersAsExponentials(item, x, exponentials, powers));
        return gen(items, f.subtype);
    }
    if (f.type != giac::_SYMB) return f;
    const gen leaf = powersAsExponentials(f._SYMBptr->feuille, x, exponentials, powers);
    if (f.is_symb_of_sommet(giac::at_pow) && leaf.type == giac::_VECT &&
        leaf._VECTptr->size() == 2) {
        const gen& base = leaf._VECTptr->front();
        const gen& exponent = leaf._VECTptr->back();
        giac::context* ctx = engine().ctx();
        const gen rate =
            giac::eval(giac::symbolic(giac::at_derive, sequence({exponent, x})), 1, ctx);
        if (!giac::is_zero(rate)) {
            const gen exponential =
                giac::symbolic(giac::at_exp, exponent * giac::symbolic(giac::at_ln, base));
            exponentials.push_back(giac::eval(exponential, 1, ctx));
            powers.push_back(giac::symbolic(giac::at_pow, leaf));
            return exponential;
        }
    }
    return giac::symbolic(f._SYMBptr->sommet, leaf);
}

// `g` with the sums of each product last, as a person writes a product: sin(x)^x (ln sin x +
// x cot x), where Giac puts the sum first.
gen sumsLast(const gen& g) {
    return productsRewritten(g, [](vecteur factors) {
        std::stable_partition(factors.begin(), factors.end(),
                              [](const gen& f) { return !f.is_symb_of_sommet(giac::at_plus); });
        return multiplied(factors);
    });
}

// d f/d x, worked out. A power whose exponent holds x is differentiated as e^(v ln u) and
// written back as the power: Giac's own rule for each part leaves ln(sin x) sin(x)^x +
// x cos x sin(x)^(x - 1) for sin(x)^x, which none of its simplifications brings back
// together, where a person writes sin(x)^x (ln sin x + x cot x).
gen derivative(const gen& f, const gen& x) {
    giac::context* ctx = engine().ctx();
    vecteur exponentials, powers;
    const gen rewritten = powersAsExponentials(f, x, exponentials, powers);
    const gen d = giac::eval(giac::symbolic(giac::at_derive, sequence({rewritten, x})), 1, ctx);
    return exponentials.empty() ? d : sumsLast(giac::subst(d, exponentials, powers, false, ctx));
}

bool isMatrix(const gen& g) {
    return giac::ckmatrix(g);
}

std::string sizeText(const gen& matrix) {
    const vecteur& rows = *matrix._VECTptr;
    return std::to_string(rows.size()) + " by " + std::to_string(rows.front()._VECTptr->size());
}

// Matrices whose sizes do not fit a sum or product: Giac would refuse them with a word of its
// own, the person is told which sizes met.
void checkSizes(const gen& a, const gen& b, bool product) {
    if (!isMatrix(a) || !isMatrix(b)) return;
    const std::size_t aRows = a._VECTptr->size(), aColumns = a._VECTptr->front()._VECTptr->size();
    const std::size_t bRows = b._VECTptr->size(), bColumns = b._VECTptr->front()._VECTptr->size();
    const bool fit = product ? aColumns == bRows : aRows == bRows && aColumns == bColumns;
    if (!fit)
        throw AlgebraError("The sizes of the matrices do not match: " + sizeText(a) +
                           (product ? " times " : " plus ") + sizeText(b) + ".");
}

// `a` + `b` as the kernel's arithmetic adds: entry by entry. A number (or any term that is not
// a list) plus a list or matrix is added to every entry, where Giac would add it to a matrix's
// diagonal only; lists of the same length add entry by entry, at every depth.
gen listableSum(const gen& a, const gen& b) {
    const bool aList = a.type == giac::_VECT, bList = b.type == giac::_VECT;
    if (!aList && !bList) return a + b;
    if (aList && bList) {
        checkSizes(a, b, false);
        const vecteur& as = *a._VECTptr;
        const vecteur& bs = *b._VECTptr;
        if (as.size() != bs.size())
            throw AlgebraError(
                "The lengths of the lists do not match: " + std::to_string(as.size()) + " plus " +
                std::to_string(bs.size()) + ".");
        vecteur out;
        for (std::size_t i = 0; i < as.size(); ++i)
            out.push_back(listableSum(as[i], bs[i]));
        return gen(out, a.subtype);
    }
    const gen& list = aList ? a : b;
    vecteur out;
    for (const gen& item : *list._VECTptr)
        out.push_back(aList ? listableSum(item, b) : listableSum(a, item));
    return gen(out, list.subtype);
}

// A matrix that is to be inverted: square, and not singular.
void checkInvertible(const gen& matrix) {
    const std::size_t rows = matrix._VECTptr->size();
    if (rows != matrix._VECTptr->front()._VECTptr->size())
        throw AlgebraError("The matrix is not square: it is " + sizeText(matrix) + ".");
    if (giac::is_zero(giac::_det(matrix, engine().ctx())))
        throw AlgebraError("The matrix is singular: it has no inverse.");
}

} // namespace

class ToGiac::Impl {
public:
    explicit Impl(const Settings& settings) : m_settings(settings) {}

    gen operator()(const Expr& e) { return convert(e); }

    // d f / d variable, every letter of f that is neither constant nor the variable taken as a
    // function of the variable.
    gen totalDerivative(const Expr& f, const std::string& variable) {
        std::set<std::string> scope;
        for (const std::string& v : variablesOf(f))
            if (v != variable && !m_settings.constants.count(v)) scope.insert(v);
        std::swap(scope, m_scope);
        std::string outer = std::exchange(m_dependsOn, variable);
        gen g = convert(f);
        m_dependents.insert(m_scope.begin(), m_scope.end());
        std::swap(scope, m_scope);
        m_dependsOn = outer;
        return derivative(g, identifier(variable));
    }
    // The letters that were taken as functions of a variable.
    const std::set<std::string>& dependents() const { return m_dependents; }

private:
    [[noreturn]] void refuse(const std::string& what) {
        throw AlgebraError("The kernel cannot compute with " + what + ".");
    }

    gen integer(const std::string& digits) {
        // Giac counts on small integers being machine integers.
        if (digits.size() <= 18) return gen(static_cast<long long>(std::stoll(digits)));
        mpz_t z;
        if (mpz_init_set_str(z, digits.c_str(), 10) != 0) {
            mpz_clear(z);
            refuse("the integer " + digits);
        }
        gen g(z);
        mpz_clear(z);
        return g;
    }

    // Number text of any length, made exact and then rounded to as many digits as it carries,
    // and never to fewer than the calculation works with.
    gen realFromText(const std::string& text) {
        std::string mantissa;
        long exponent = 0;
        bool negative = false;
        std::size_t i = 0;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        bool point = false;
        for (; i < text.size(); ++i) {
            char c = text[i];
            if (c >= '0' && c <= '9') {
                mantissa += c;
                if (point) --exponent;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
            exponent += std::strtol(text.c_str() + i + 1, nullptr, 10);
        else if (text.compare(i, 2, "*^") == 0)
            exponent += std::strtol(text.c_str() + i + 2, nullptr, 10);
        if (mantissa.empty()) refuse("the number " + text);
        gen exact = integer(mantissa);
        if (exponent > 0)
            exact = exact * giac::eval(power(gen(10), gen(exponent)), 1, engine().ctx());
        if (exponent < 0)
            exact = exact / giac::eval(power(gen(10), gen(-exponent)), 1, engine().ctx());
        if (negative) exact = -exact;
        int digits =
            std::max(static_cast<int>(mantissa.size()), workingDigits(m_settings.precision));
        return giac::_evalf(sequence({exact, gen(digits)}), engine().ctx());
    }

    gen symbol(const std::string& name) {
        if (name == "Pi") return engine().pi;
        if (name == "E" || isConstantLetter(name, "e")) return giac::symbolic(giac::at_exp, gen(1));
        if (name == "I" || isConstantLetter(name, "i")) return imaginaryUnit();
        if (name == "Infinity") return engine().infinity;
        if (name == "ComplexInfinity") return engine().unsignedInfinity;
        if (name == "Indeterminate") return engine().undefined;
        if (name == "EulerGamma") return engine().eulerGamma;
        if (name == "True") return gen(1);
        if (name == "False") return gen(0);
        if (name == "tyDefaultVar") return identifier(m_settings.defaultVariable);
        if (name == "tyTransformVar") return identifier(m_settings.transformVariable);
        if (name.empty()) refuse("an empty name");
        if (name[0] == '$' || name == "Null" || name == "Error") refuse(name);
        if (!m_dependsOn.empty() && m_scope.count(name))
            return giac::symbolic(giac::at_of,
                                  sequence({identifier(name), identifier(m_dependsOn)}));
        return identifier(name);
    }

    // Letters a construct runs over, while it converts; they leave with it, on an exception's
    // way out too.
    class Bound {
    public:
        Bound(std::multiset<std::string>& set, const std::vector<std::string>& letters)
            : m_set(set) {
            for (const std::string& letter : letters)
                m_added.push_back(m_set.insert(letter));
        }
        ~Bound() {
            for (auto it : m_added)
                m_set.erase(it);
        }
        Bound(const Bound&) = delete;
        Bound& operator=(const Bound&) = delete;

    private:
        std::multiset<std::string>& m_set;
        std::vector<std::multiset<std::string>::iterator> m_added;
    };

    // The typed letter that stands for a number of its own while it is declared constant; a
    // sum, product, integral, limit or derivative that runs over it makes it its variable.
    bool isConstantLetter(const std::string& name, const char* letter) const {
        return name == letter && m_settings.constants.count(name) && !m_bound.count(name);
    }

    // The letters `head` applied to `a` runs over: the variable of a sum, product, integral or
    // limit, and a derivative's variables.
    static std::vector<std::string> boundLetters(const std::string& head,
                                                 const std::vector<Expr>& a) {
        std::vector<std::string> letters;
        auto add = [&](const Expr& v) {
            const Expr& letter = v.isCall("List") && !v.args.empty() ? v.args[0] : v;
            if (letter.isSymbol()) letters.push_back(letter.text);
        };
        if ((head == "TYSum" || head == "TYProduct" || head == "TYIntegrate") && a.size() == 2)
            add(a[1]);
        if ((head == "TYD" || head == "TYDt") && !a.empty())
            for (std::size_t i = 1; i < a.size(); ++i)
                add(a[i]);
        if (head == "TYLimit" && a.size() >= 2) {
            const Expr* variable = nullptr;
            if (a[1].isCall("Rule", 2))
                add(a[1].args[0]);
            else if (asEquation(a[1], &variable))
                add(*variable);
        }
        return letters;
    }

    vecteur all(const std::vector<Expr>& args) {
        vecteur out;
        for (const Expr& a : args)
            out.push_back(convert(a));
        return out;
    }

    gen relation(const Expr& e) {
        // A chain a < b <= c is the conjunction of its links.
        vecteur links;
        for (std::size_t i = 1; i + 1 < e.args.size(); i += 2) {
            const Expr& op = e.args[i];
            const RelationRow* row = nullptr;
            for (const auto& r : relationRows())
                if (op.isSymbol(r.name)) row = &r;
            if (!row) refuse("the relation " + linearText(op));
            links.push_back(giac::symbolic(
                *row->function, sequence({convert(e.args[i - 1]), convert(e.args[i + 1])})));
        }
        if (links.empty()) refuse("an empty relation");
        if (links.size() == 1) return links[0];
        return giac::symbolic(giac::at_and, sequence(links));
    }

    // {var, lo, hi} or a lone variable, as Giac's trailing arguments.
    vecteur range(const Expr& bounds) {
        if (bounds.isCall("List") && bounds.args.size() == 3) return all(bounds.args);
        return vec({convert(bounds)});
    }

    // The value of the sum or product `e` over `args` (the term, then the variable and its
    // bounds, or the variable alone). A product to infinity is the limit of its partial
    // products: Giac answers undef for 1 - 1/k^2 from 2 on, whose partial products (n + 1)/(2 n)
    // come to 1/2. A sum or product whose value has no form of the kernel's stays as asked.
    gen sumOrProduct(const Expr& e, bool sum, const vecteur& args) {
        giac::context* ctx = engine().ctx();
        gen value;
        if (!sum && args.size() == 4 && args[1].type == giac::_IDNT &&
            isPlusInfinity(giac::eval(args[3], 1, ctx))) {
            const gen upper = identifier("tyPartialUpper");
            const gen partial = giac::eval(
                giac::symbolic(giac::at_product, sequence({args[0], args[1], args[2], upper})), 1,
                ctx);
            if (holdsFunction(partial, *giac::at_product)) return held(e);
            try {
                value = giac::limit(partial, *upper._IDNTptr, engine().infinity, 0, ctx);
            } catch (const std::exception&) {
                // A limit Giac cannot take leaves the product as asked; an interrupt ends it.
                if (giac::interrupted || giac::ctrl_c) throw;
                return held(e);
            }
        } else {
            value = giac::eval(
                giac::symbolic(sum ? giac::at_sum : giac::at_product, sequence(args)), 1, ctx);
        }
        try {
            FromGiac()(value);
        } catch (const AlgebraError&) {
            return held(e);
        }
        return sum ? factoredIfShorter(value) : value;
    }

    gen rows(const std::vector<Expr>& items) {
        vecteur out;
        for (const Expr& item : items) {
            if (!item.isFunction()) refuse("a matrix row " + linearText(item));
            out.push_back(gen(all(item.args), 0));
        }
        return gen(out, giac::_MATRIX__VECT);
    }

    gen convert(const Expr& e) {
        switch (e.kind) {
        case Expr::Kind::Integer:
            return integer(e.text);
        case Expr::Kind::Real:
            // A machine real stands for the decimal its shortest text gives (what was
            // typed), computed with many digits like any other: Giac's own doubles are short
            // of the machine's bits.
            if (e.machineReal && !std::isfinite(e.real)) return gen(e.real);
            return realFromText(e.text);
        case Expr::Kind::String:
            return giac::string2gen(e.text, false);
        case Expr::Kind::Symbol:
            return symbol(e.text);
        case Expr::Kind::Function:
            break;
        }
        if (e.compoundHead) refuse("a compound head");
        const char* standard = ownHead(e.text);
        const std::string h = standard ? standard : e.text;
        const Bound bound(m_bound, boundLetters(h, e.args));
        return convertFunction(e, h);
    }

    gen convertFunction(const Expr& e, const std::string& h) {
        const auto& a = e.args;
        auto n = a.size();
        giac::context* ctx = engine().ctx();
        if (h == "TYPlus" || h == "TYTimes") {
            const bool product = h == "TYTimes";
            gen result = convert(a.empty() ? Expr::integer(product ? 1 : 0) : a[0]);
            for (std::size_t i = 1; i < n; ++i) {
                const gen next = convert(a[i]);
                if (product) {
                    checkSizes(result, next, product);
                    result = result * next;
                } else {
                    result = listableSum(result, next);
                }
            }
            return result;
        }
        if (h == "TYPower" && n == 2) {
            // A matrix to the power T (the editor's symbol for it, or the letter typed) is its
            // transpose.
            if (a[0].isCall("TYMatrix") && (a[1].isSymbol("TYT") || a[1].isSymbol("T")))
                return giac::_tran(rows(a[0].args), ctx);
            const gen base = convert(a[0]);
            const gen exponent = convert(a[1]);
            if (isMatrix(base) && giac::is_strictly_positive(-exponent, ctx)) checkInvertible(base);
            return power(base, exponent);
        }
        if (h == "TYDivide" && n == 2) {
            const gen numerator = convert(a[0]);
            const gen denominator = convert(a[1]);
            if (isMatrix(denominator)) checkInvertible(denominator);
            return numerator / denominator;
        }
        if (h == "TYRadical" && (n == 1 || n == 2)) {
            gen index = n == 2 ? convert(a[1]) : gen(2);
            return power(convert(a[0]), gen(1) / index);
        }
        if ((h == "TYLog") && n == 1) return giac::symbolic(giac::at_ln, convert(a[0]));
        if ((h == "TYLog") && n == 2) {
            const gen base = convert(a[0]);
            const gen argument = convert(a[1]);
            const gen quotient =
                giac::symbolic(giac::at_ln, argument) / giac::symbolic(giac::at_ln, base);
            // Of exact numbers the logarithm is worked out at once, as a function of them is:
            // log to the base 2 of 8 is 3, while that of 7 stays as it is.
            if (isExactNumber(base) && isExactNumber(argument))
                return giac::_simplify(giac::eval(quotient, 1, ctx), ctx);
            return quotient;
        }
        if (h == "TYDet" && n == 1) return giac::symbolic(giac::at_det, convert(a[0]));
        if (h == "TYInequality") return relation(e);
        for (const auto& r : relationRows())
            if (h == r.name && n == 2)
                return giac::symbolic(*r.function, sequence({convert(a[0]), convert(a[1])}));
        if (h == "TYEqual" && n == 2)
            return giac::symbolic(giac::at_equal, sequence({convert(a[0]), convert(a[1])}));
        if (h == "Rule" && n == 2)
            return giac::symbolic(giac::at_equal, sequence({convert(a[0]), convert(a[1])}));
        if (h == "List" || h == "TYEqnSet" || h == "TYColumn") return gen(all(a), 0);
        if (h == "TYMatrix") return rows(a);
        if (h == "TYTable") return giac::_tran(rows(a), ctx);
        if (h == "TYOr") return giac::symbolic(giac::at_ou, sequence(all(a)));
        if (h == "TYSplit" && n >= 1) {
            // {value, condition} pairs; a last condition "otherwise" is the default value.
            vecteur pieces;
            for (std::size_t i = 0; i < n; ++i) {
                const Expr& piece = a[i];
                if (!piece.isCall("List", 2)) refuse("a piece " + linearText(piece));
                if (i + 1 == n && piece.args[1].isSymbol("tyOtherwise")) {
                    pieces.push_back(convert(piece.args[0]));
                } else {
                    pieces.push_back(convert(piece.args[1]));
                    pieces.push_back(convert(piece.args[0]));
                }
            }
            return giac::symbolic(giac::at_piecewise, sequence(pieces));
        }
        if (h == "TYSubscript" && n >= 2) {
            std::string name = linearText(a[0]);
            for (std::size_t i = 1; i < n; ++i)
                name += "_" + linearText(a[i]);
            return identifier(name);
        }
        if (h == "TYIntegrate" && n == 2) {
            vecteur args = vec({convert(a[0])});
            for (const gen& g : range(a[1]))
                args.push_back(g);
            if (args.size() == 4 && integralDiverges(args[0], args[1], args[2], args[3])) {
                const std::vector<Expr>& bounds = a[1].args;
                addNote("Integral of " + linearText(a[0]) + " does not converge on {" +
                        linearText(bounds[1]) + ", " + linearText(bounds[2]) + "}.");
                return held(e);
            }
            const gen integral = giac::symbolic(giac::at_integrate, sequence(args));
            // A definite integral's value comes as Giac adds its parts, pi/4 + pi/4 for the
            // half disc, which the person reads in its shortest form.
            return args.size() == 4 ? simplest(giac::eval(integral, 1, ctx)) : integral;
        }
        if (h == "TYDt" && n == 2 && a[1].isSymbol()) return totalDerivative(a[0], a[1].text);
        if ((h == "TYD" || h == "TYDt") && n >= 1) {
            gen f = convert(a[0]);
            for (std::size_t i = 1; i < n; ++i) {
                const Expr& v = a[i];
                // {x, n}: the n-th derivative, one at a time while n is a count a person writes.
                bool counted = false;
                const long long times = v.isCall("List", 2) ? v.args[1].toInteger(&counted) : 1;
                if (v.isCall("List", 2) && (!counted || times < 0 || times > kLongestCount)) {
                    f = giac::symbolic(giac::at_derive,
                                       sequence({f, convert(v.args[0]), convert(v.args[1])}));
                    continue;
                }
                const gen variable = convert(v.isCall("List", 2) ? v.args[0] : v);
                for (long long k = 0; k < times; ++k)
                    f = derivative(f, variable);
            }
            return f;
        }
        if (h == "TYLimit" && n >= 2) {
            const Expr& at = a[1];
            const Expr* variable = nullptr;
            const Expr* point = nullptr;
            if (at.isCall("Rule", 2)) {
                variable = &at.args[0];
                point = &at.args[1];
            } else if (asEquation(at, &variable, &point)) {
            } else {
                refuse("the limit condition " + linearText(at));
            }
            vecteur args = vec({convert(a[0]), convert(*variable), convert(*point)});
            // Direction -1 comes from above, 1 from below; Giac counts the other way round.
            if (n >= 3 && a[2].isCall("Rule", 2) && a[2].args[1].isInteger()) {
                args.push_back(gen(-a[2].args[1].toInteger()));
                return giac::symbolic(giac::at_limit, sequence(args));
            }
            // Giac answers the limit of 1/x at 0 with an infinity of no direction; the
            // kernel's limit has no value where the two sides differ.
            return limitOfBothSides(args[0], args[1], args[2]);
        }
        if ((h == "TYSum" || h == "TYProduct") && n == 2) {
            vecteur args = vec({convert(a[0])});
            for (const gen& g : range(a[1]))
                args.push_back(g);
            return sumOrProduct(e, h == "TYSum", args);
        }
        if (h == "HarmonicNumber" && n == 1)
            return giac::symbolic(giac::at_Psi, convert(a[0]) + 1) + engine().eulerGamma;
        if ((h == "TYLaplaceTransform") && n >= 1)
            return giac::_laplace(sequence({convert(a[0]), identifier(m_settings.defaultVariable),
                                            identifier(m_settings.transformVariable)}),
                                  ctx);
        if (h == "Complex" && n == 2) return convert(a[0]) + convert(a[1]) * imaginaryUnit();
        if (h == "TYDirectedInfinity") {
            // No direction: the infinity of 1/0. A direction of 1 or -1 is the real infinity
            // of that sign.
            if (n == 0) return engine().unsignedInfinity;
            const gen direction = giac::eval(convert(a[0]), 1, ctx);
            if (giac::is_one(direction)) return engine().infinity;
            if (giac::is_minus_one(direction)) return -engine().infinity;
            return direction * engine().infinity;
        }
        if (passedOver(e)) return convert(a[0]);
        for (const auto& row : functionRows())
            if (h == row.name) {
                vecteur args = all(a);
                const gen applied =
                    giac::symbolic(*row.function, args.size() == 1 ? args[0] : sequence(args));
                // Of exact numbers, a function is worked out at once: left as it stands, 3! has
                // no approximate value, and 0.5 + 3! or 2.0 * 5! failed as the sum or product
                // was made.
                const bool exact = std::all_of(args.begin(), args.end(), isExactNumber);
                return exact ? giac::eval(applied, 1, ctx) : applied;
            }
        if (h.empty() || h.rfind("TY", 0) == 0 || h[0] == '$') refuse(kernelName(h));
        // A function of the user's own: f(x).
        vecteur args = all(a);
        return giac::symbolic(
            giac::at_of, sequence({identifier(h), args.size() == 1 ? args[0] : sequence(args)}));
    }

    const Settings& m_settings;
    std::multiset<std::string> m_bound;
    std::string m_dependsOn;
    std::set<std::string> m_scope;
    std::set<std::string> m_dependents;
};

ToGiac::ToGiac(const Settings& settings) : m_impl(std::make_unique<Impl>(settings)) {}
ToGiac::~ToGiac() = default;
gen ToGiac::operator()(const Expr& e) {
    return (*m_impl)(e);
}
gen ToGiac::totalDerivative(const Expr& f, const std::string& variable) {
    return m_impl->totalDerivative(f, variable);
}
const std::set<std::string>& ToGiac::dependents() const {
    return m_impl->dependents();
}

namespace {

class GiacReader {
public:
    explicit GiacReader(const std::set<std::string>* dependents) : m_dependents(dependents) {}

    Expr operator()(const gen& g) { return convert(g); }

private:
    std::string text(const gen& g) { return g.print(engine().ctx()); }

    static bool isNegativeNumber(const Expr& e) {
        return e.isNumber() && !e.text.empty() && e.text[0] == '-';
    }

    // Every digit of a big integer, however long: Giac's own printing stops at a million
    // digits and writes a word in their place, which would reach the editor as an integer
    // that is no number.
    static std::string integerDigits(const mpz_t value) {
        std::string digits(mpz_sizeinbase(value, 10) + 2, '\0');
        mpz_get_str(digits.data(), 10, value);
        digits.resize(std::char_traits<char>::length(digits.c_str()));
        return digits;
    }

    Expr number(const gen& g) {
        if (g.type == giac::_INT_) return Expr::integer(g.val);
        if (g.type == giac::_ZINT) return Expr::integerText(integerDigits(*g._ZINTptr));
        if (g.type == giac::_DOUBLE_) return Expr::machine(g._DOUBLE_val);
        std::string t = text(g);
        // Giac may write an exponent as e+12; the link's number text takes e12.
        std::size_t plus = t.find("e+");
        if (plus != std::string::npos) t.erase(plus + 1, 1);
        return Expr::realText(t);
    }

    Expr identifierName(const std::string& name) {
        if (auto it = heldExpressions().find(name); it != heldExpressions().end())
            return it->second;
        if (name == "pi") return Expr::symbol("Pi");
        // Alone, Giac's infinity has no direction (1/0); +infinity and -infinity are sums
        // and negations of it (`symbolic`).
        if (name == "infinity") return Expr::call("DirectedInfinity");
        if (name == "undef") return Expr::symbol("Indeterminate");
        if (name == "euler_gamma") return Expr::symbol("EulerGamma");
        std::size_t underscore = name.find('_');
        if (underscore != std::string::npos && underscore > 0 && underscore + 1 < name.size()) {
            std::string index = name.substr(underscore + 1);
            bool digits = index.find_first_not_of("0123456789") == std::string::npos;
            return Expr::call("TYSubscript",
                              {Expr::symbol(name.substr(0, underscore)),
                               digits ? Expr::integerText(index) : Expr::symbol(index)});
        }
        return Expr::symbol(name);
    }

    std::vector<Expr> arguments(const gen& feuille) {
        std::vector<Expr> out;
        if (feuille.type == giac::_VECT && feuille.subtype == giac::_SEQ__VECT)
            for (const gen& item : *feuille._VECTptr)
                out.push_back(convert(item));
        else
            out.push_back(convert(feuille));
        return out;
    }

    bool isDependent(const Expr& e) const {
        return m_dependents && e.isSymbol() && m_dependents->count(e.text);
    }

    // Giac writes a logarithm to a base as a quotient of natural ones, ln(u)/ln(10); the
    // editor's logarithm to that base is what the person typed, and shorter. When `factors`
    // hold one ln(u) and one 1/ln(b) of an integer base, the second goes and the first is
    // answered as log to the base b of u; nothing otherwise.
    std::optional<std::pair<gen, Expr>> logarithmWithBase(vecteur& factors) {
        const auto isLn = [](const gen& f) { return f.is_symb_of_sommet(giac::at_ln); };
        const auto isBase = [&](const gen& f) {
            if (!f.is_symb_of_sommet(giac::at_inv) || !isLn(f._SYMBptr->feuille)) return false;
            const gen& base = f._SYMBptr->feuille._SYMBptr->feuille;
            return base.type == giac::_INT_ && base.val >= 2;
        };
        if (std::count_if(factors.begin(), factors.end(), isLn) != 1 ||
            std::count_if(factors.begin(), factors.end(), isBase) != 1)
            return std::nullopt;
        const auto base = std::find_if(factors.begin(), factors.end(), isBase);
        Expr b = convert(base->_SYMBptr->feuille._SYMBptr->feuille);
        factors.erase(base);
        const gen logarithm = *std::find_if(factors.begin(), factors.end(), isLn);
        return std::make_pair(
            logarithm, Expr::call("TYLog", {std::move(b), convert(logarithm._SYMBptr->feuille)}));
    }

    // Giac's sum of 1/k for k to n is Psi(n + 1) + euler_gamma: the kernel's harmonic number of
    // n. When `terms` hold both, they go and the harmonic number is answered; nothing otherwise.
    std::optional<Expr> harmonicNumber(vecteur& terms) {
        const auto isGamma = [](const gen& t) {
            return t.type == giac::_IDNT && t._IDNTptr->id_name == std::string("euler_gamma");
        };
        const auto isDigamma = [](const gen& t) {
            return t.is_symb_of_sommet(giac::at_Psi) &&
                   (t._SYMBptr->feuille.type != giac::_VECT ||
                    t._SYMBptr->feuille.subtype != giac::_SEQ__VECT);
        };
        const auto gamma = std::find_if(terms.begin(), terms.end(), isGamma);
        const auto digamma = std::find_if(terms.begin(), terms.end(), isDigamma);
        if (gamma == terms.end() || digamma == terms.end()) return std::nullopt;
        const gen n = giac::eval(digamma->_SYMBptr->feuille - 1, 1, engine().ctx());
        terms.erase(std::max(gamma, digamma));
        terms.erase(std::min(gamma, digamma));
        return Expr::call("HarmonicNumber", {convert(n)});
    }

    // A product split into numerator and denominator, so that x*y^-1 reads as x/y.
    Expr product(const gen& feuille) {
        std::vector<Expr> top, bottom;
        vecteur factors = feuille.type == giac::_VECT ? *feuille._VECTptr : vec({feuille});
        std::optional<std::pair<gen, Expr>> logarithm = logarithmWithBase(factors);
        if (logarithm && factors.size() == 1) return std::move(logarithm->second);
        for (const gen& f : factors) {
            if (f.is_symb_of_sommet(giac::at_inv)) {
                bottom.push_back(convert(f._SYMBptr->feuille));
            } else if (f.is_symb_of_sommet(giac::at_pow) &&
                       f._SYMBptr->feuille._VECTptr->back().type == giac::_INT_ &&
                       f._SYMBptr->feuille._VECTptr->back().val < 0) {
                const vecteur& parts = *f._SYMBptr->feuille._VECTptr;
                int power = -parts.back().val;
                Expr base = convert(parts.front());
                bottom.push_back(power == 1 ? base
                                            : Expr::call("TYPower", {base, Expr::integer(power)}));
            } else if (logarithm && f == logarithm->first) {
                top.push_back(std::move(logarithm->second));
                logarithm.reset();
            } else {
                // A complex factor reads as a product of its own (-i as -1 times I): one
                // product, whose sign leads it.
                Expr factor = convert(f);
                if (factor.isCall("TYTimes"))
                    top.insert(top.end(), factor.args.begin(), factor.args.end());
                else
                    top.push_back(std::move(factor));
            }
        }
        bool negative = false;
        if (!top.empty() && isNegativeNumber(top.front())) {
            negative = true;
            top.front() = negated(top.front());
            if (top.front().isInteger() && top.front().text == "1" && top.size() > 1)
                top.erase(top.begin());
        }
        Expr result =
            bottom.empty()
                ? productOf(std::move(top))
                : Expr::call("TYDivide", {productOf(std::move(top)), productOf(std::move(bottom))});
        return negative ? negated(std::move(result)) : result;
    }

    Expr power(const gen& feuille) {
        const vecteur& parts = *feuille._VECTptr;
        Expr base = convert(parts[0]);
        const gen& exponent = parts[1];
        if (exponent.type == giac::_FRAC && exponent._FRACptr->num == 1 &&
            exponent._FRACptr->den.type == giac::_INT_)
            return Expr::call("TYRadical", {base, Expr::integer(exponent._FRACptr->den.val)});
        if (exponent.type == giac::_INT_ && exponent.val < 0)
            return Expr::call("TYDivide",
                              {Expr::integer(1),
                               exponent.val == -1
                                   ? base
                                   : Expr::call("TYPower", {base, Expr::integer(-exponent.val)})});
        return Expr::call("TYPower", {base, convert(exponent)});
    }

    Expr symbolic(const gen& g) {
        const giac::unary_function_ptr& op = g._SYMBptr->sommet;
        const gen& f = g._SYMBptr->feuille;
        if (isPlusInfinity(g)) return Expr::symbol("Infinity");
        if (isMinusInfinity(g)) return negated(Expr::symbol("Infinity"));
        if (op == giac::at_plus) {
            vecteur parts = f.type == giac::_VECT ? *f._VECTptr : vec({f});
            std::vector<Expr> terms;
            if (std::optional<Expr> harmonic = harmonicNumber(parts))
                terms.push_back(std::move(*harmonic));
            for (const gen& part : parts) {
                Expr t = convert(part);
                if (t.isCall("TYPlus"))
                    for (Expr& inner : t.args)
                        terms.push_back(std::move(inner));
                else
                    terms.push_back(std::move(t));
            }
            return sumOf(std::move(terms));
        }
        if (op == giac::at_neg) return negated(convert(f));
        if (op == giac::at_prod) return product(f);
        if (op == giac::at_inv) return Expr::call("TYDivide", {Expr::integer(1), convert(f)});
        if (op == giac::at_pow) return power(f);
        if (op == giac::at_exp) {
            Expr exponent = convert(f);
            if (exponent.isInteger() && exponent.text == "1") return Expr::symbol("E");
            return Expr::call("TYPower", {Expr::symbol("E"), std::move(exponent)});
        }
        if (op == giac::at_ln) return Expr::call("TYLog", {convert(f)});
        if (op == giac::at_sqrt) return Expr::call("TYRadical", {convert(f), Expr::integer(2)});
        for (const auto& r : relationRows())
            if (op == *r.function) {
                std::vector<Expr> sides = arguments(f);
                if (sides.size() != 2) break;
                return Expr::call("TYInequality", {sides[0], Expr::symbol(r.name), sides[1]});
            }
        if (op == giac::at_ou) return Expr::call("TYOr", arguments(f));
        if (op == giac::at_piecewise) {
            std::vector<Expr> parts = arguments(f);
            std::vector<Expr> pieces;
            for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
                pieces.push_back(Expr::call("List", {parts[i + 1], parts[i]}));
            if (parts.size() % 2 == 1)
                pieces.push_back(Expr::call("List", {parts.back(), Expr::symbol("tyOtherwise")}));
            return Expr::call("TYSplit", std::move(pieces));
        }
        if (op == giac::at_and) return Expr::call("TYEqnSet", arguments(f));
        if (op == giac::at_of) {
            std::vector<Expr> parts = arguments(f);
            if (parts.size() == 2 && isDependent(parts[0])) return parts[0];
            if (parts.size() == 2 && parts[0].isSymbol()) {
                Expr call = Expr::call(parts[0].text);
                if (parts[1].isCall("List") && f._VECTptr->back().subtype == giac::_SEQ__VECT)
                    call.args = parts[1].args;
                else
                    call.args.push_back(parts[1]);
                return call;
            }
        }
        if (op == giac::at_integrate || op == giac::at_sum || op == giac::at_product) {
            std::vector<Expr> parts = arguments(f);
            const char* head = op == giac::at_integrate ? "TYIntegrate"
                               : op == giac::at_sum     ? "TYSum"
                                                        : "TYProduct";
            if (parts.size() == 4)
                return Expr::call(head,
                                  {parts[0], Expr::call("List", {parts[1], parts[2], parts[3]})});
            if (parts.size() == 2) return Expr::call(head, {parts[0], parts[1]});
        }
        if (op == giac::at_derive) {
            std::vector<Expr> parts = arguments(f);
            if (parts.size() == 2)
                return Expr::call(isDependent(parts[0]) ? "TYDt" : "TYD", {parts[0], parts[1]});
        }
        if (op == giac::at_limit) {
            // A limit Giac could not find stands as the kernel writes one.
            std::vector<Expr> parts = arguments(f);
            if (parts.size() == 3 || parts.size() == 4) {
                Expr limit =
                    Expr::call("TYLimit", {parts[0], Expr::call("Rule", {parts[1], parts[2]})});
                if (parts.size() == 4 && parts[3].isInteger())
                    limit.args.push_back(Expr::call(
                        "Rule", {Expr::symbol("Direction"), negated(std::move(parts[3]))}));
                return limit;
            }
        }
        // Bounded but without a limit (sin x as x grows): the kernel's word for no value.
        if (op == giac::at_bounded_function) return Expr::symbol("Indeterminate");
        for (const auto& row : functionRows())
            if (op == *row.function) return Expr::call(kernelName(row.name), arguments(f));
        // Any other name is the algebra's own, which neither the editor nor a later
        // calculation would read as what it is.
        throw AlgebraError(kNoClosedForm);
    }

    Expr convert(const gen& g) {
        switch (g.type) {
        case giac::_INT_:
        case giac::_ZINT:
        case giac::_DOUBLE_:
        case giac::_REAL:
            return number(g);
        case giac::_FRAC: {
            Expr num = convert(g._FRACptr->num);
            Expr den = convert(g._FRACptr->den);
            return Expr::call("TYDivide", {num, den});
        }
        case giac::_CPLX: {
            Expr re = convert(*g._CPLXptr);
            Expr im = convert(*(g._CPLXptr + 1));
            Expr imaginary = im.isInteger() && im.text == "1"
                                 ? Expr::symbol("I")
                                 : Expr::call("TYTimes", {im, Expr::symbol("I")});
            if (re.isInteger() && re.text == "0") return imaginary;
            return Expr::call("TYPlus", {re, imaginary});
        }
        case giac::_IDNT:
            return identifierName(g._IDNTptr->id_name);
        case giac::_SYMB:
            return symbolic(g);
        case giac::_VECT: {
            std::vector<Expr> items;
            for (const gen& item : *g._VECTptr)
                items.push_back(convert(item));
            if (giac::ckmatrix(g) && g.subtype == giac::_MATRIX__VECT)
                return Expr::call("TYMatrix", std::move(items));
            return Expr::call("List", std::move(items));
        }
        case giac::_STRNG:
            return Expr::string(*g._STRNGptr);
        default:
            throw AlgebraError(kNoClosedForm);
        }
    }

    const std::set<std::string>* m_dependents = nullptr;
};

// Runs one computation: honours an interrupt that arrives while it runs, leaves Giac ready

} // namespace

Expr FromGiac::operator()(const gen& g) const {
    return GiacReader(m_dependents)(g);
}

} // namespace standin::algebra
