// Where Giac's own answer is not the one a mathematician accepts, the kernel looks further
// before it answers: a definite integral whose improper parts cancel only as a principal value,
// a limit whose two sides differ, the complex roots of a polynomial equation. Internal to the
// algebra's C++17 files (GiacMapping.h).

#include "GiacMapping.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace standin::algebra {

using giac::gen;
using giac::vecteur;

bool isPlusInfinity(const gen& g) {
    return g.is_symb_of_sommet(giac::at_plus) && giac::is_inf(g._SYMBptr->feuille);
}

bool isMinusInfinity(const gen& g) {
    return g.is_symb_of_sommet(giac::at_neg) && giac::is_inf(g._SYMBptr->feuille);
}

bool isUnsignedInfinity(const gen& g) {
    return g.type == giac::_IDNT && giac::is_inf(g);
}

bool holdsFunction(const gen& g, const giac::unary_function_ptr& function) {
    if (g.type == giac::_SYMB)
        return g._SYMBptr->sommet == function || holdsFunction(g._SYMBptr->feuille, function);
    if (g.type == giac::_VECT)
        return std::any_of(g._VECTptr->begin(), g._VECTptr->end(),
                           [&](const gen& item) { return holdsFunction(item, function); });
    return false;
}

namespace {

// What a one-sided limit came to, as far as a sum of such limits cares.
enum class Value { Finite, PlusInfinity, MinusInfinity, None, Unknown };

Value classified(const gen& v) {
    if (isPlusInfinity(v)) return Value::PlusInfinity;
    if (isMinusInfinity(v)) return Value::MinusInfinity;
    // No limit at all: undefined, infinite without a sign, or bounded and oscillating.
    if (giac::is_undef(v) || isUnsignedInfinity(v) || holdsFunction(v, *giac::at_bounded_function))
        return Value::None;
    // A limit Giac could not find tells nothing.
    if (holdsFunction(v, *giac::at_limit) || giac::has_inf_or_undef(v)) return Value::Unknown;
    return Value::Finite;
}

// A point on the real line extended by its infinities; nothing when `g` is no such point.
std::optional<double> realPoint(const gen& g) {
    if (isPlusInfinity(g)) return HUGE_VAL;
    if (isMinusInfinity(g)) return -HUGE_VAL;
    if (giac::has_inf_or_undef(g)) return std::nullopt;
    const gen d = giac::evalf_double(g, 1, ctx());
    if (d.type != giac::_DOUBLE_ || !std::isfinite(d._DOUBLE_val)) return std::nullopt;
    return d._DOUBLE_val;
}

// The limit of `f` at `at` from the side given (1 from above, -1 from below); an infinite
// point has only its own side.
gen sideLimit(const gen& f, const giac::identificateur& x, const gen& at, double where, int side) {
    return giac::limit(f, x, at, std::isinf(where) ? 0 : side, ctx());
}

} // namespace

bool integralDiverges(const gen& f, const gen& x, const gen& from, const gen& to) {
    if (x.type != giac::_IDNT) return false;
    try {
        gen lo = giac::eval(from, 1, ctx());
        gen hi = giac::eval(to, 1, ctx());
        std::optional<double> low = realPoint(lo);
        std::optional<double> high = realPoint(hi);
        if (!low || !high || *low == *high) return false;
        if (*low > *high) {
            std::swap(lo, hi);
            std::swap(low, high);
        }
        // An integrand with other letters in it diverges or not depending on them.
        const gen integrand = giac::eval(f, 1, ctx());
        for (const gen& letter : giac::lidnt(integrand))
            if (letter != x) return false;
        const gen antiderivative = giac::_integrate(sequence({integrand, x}), ctx());
        if (holdsFunction(antiderivative, *giac::at_integrate)) return false;
        const gen singular = giac::_singular(sequence({integrand, x}), ctx());
        if (singular.type != giac::_VECT) return false;

        std::vector<std::pair<double, gen>> points = {{*low, lo}, {*high, hi}};
        for (const gen& point : *singular._VECTptr) {
            const std::optional<double> at = realPoint(point);
            if (!at) return false;
            if (*at > *low && *at < *high) points.emplace_back(*at, point);
        }
        std::sort(points.begin(), points.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });

        // Between neighbouring points the integral is the antiderivative's limit below the
        // upper one less its limit above the lower one. Pieces that are finite or all of one
        // infinity add up to a value (the infinity); a piece without a value, or infinities of
        // both signs, leave the integral without one, whatever a principal value would say.
        const giac::identificateur& variable = *x._IDNTptr;
        bool plus = false;
        bool minus = false;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const Value above = classified(
                sideLimit(antiderivative, variable, points[i].second, points[i].first, 1));
            const Value below = classified(
                sideLimit(antiderivative, variable, points[i + 1].second, points[i + 1].first, -1));
            if (above == Value::None || below == Value::None) return true;
            if (above == Value::Unknown || below == Value::Unknown) return false;
            plus = plus || below == Value::PlusInfinity || above == Value::MinusInfinity;
            minus = minus || below == Value::MinusInfinity || above == Value::PlusInfinity;
        }
        return plus && minus;
    } catch (const std::exception&) {
        // What the analysis cannot work out leaves the answer to Giac; an interrupt ends it.
        if (giac::interrupted || giac::ctrl_c) throw;
        return false;
    }
}

gen limitOfBothSides(const gen& f, const gen& x, const gen& at) {
    const gen twoSided = giac::symbolic(giac::at_limit, sequence({f, x, at}));
    if (x.type != giac::_IDNT) return twoSided;
    try {
        const gen point = giac::eval(at, 1, ctx());
        if (giac::has_inf_or_undef(point)) return twoSided;
        const gen above = giac::limit(f, *x._IDNTptr, point, 1, ctx());
        const gen below = giac::limit(f, *x._IDNTptr, point, -1, ctx());
        const Value a = classified(above);
        const Value b = classified(below);
        if (a == Value::Unknown || b == Value::Unknown || a == Value::None || b == Value::None)
            return twoSided;
        if (a != b) return giac::undef;
        if (a != Value::Finite) return above;
        const gen difference = giac::_simplify(above - below, ctx());
        return giac::is_zero(difference) ? above : giac::undef;
    } catch (const std::exception&) {
        if (giac::interrupted || giac::ctrl_c) throw;
        return twoSided;
    }
}

namespace {

// Both sides of an equation brought to one, or nothing when `g` is no equation.
std::optional<gen> oneSide(const gen& g) {
    if (g.is_symb_of_sommet(giac::at_equal) && g._SYMBptr->feuille.type == giac::_VECT &&
        g._SYMBptr->feuille._VECTptr->size() == 2) {
        const vecteur& sides = *g._SYMBptr->feuille._VECTptr;
        return sides[0] - sides[1];
    }
    // An expression alone is set to zero; a relation of any other kind is no equation.
    if (g.type == giac::_SYMB) {
        const giac::unary_function_ptr& op = g._SYMBptr->sommet;
        if (op == giac::at_inferieur_strict || op == giac::at_superieur_strict ||
            op == giac::at_inferieur_egal || op == giac::at_superieur_egal ||
            op == giac::at_different || op == giac::at_and || op == giac::at_ou)
            return std::nullopt;
    }
    return g;
}

// A solution's place on the complex plane, component by component; nothing when a component is
// not a number.
std::optional<std::vector<std::pair<double, double>>> complexKey(const gen& solution) {
    const vecteur components =
        solution.type == giac::_VECT ? *solution._VECTptr : vecteur(1, solution);
    std::vector<std::pair<double, double>> key;
    for (const gen& component : components) {
        const gen value = giac::evalf_double(component, 1, ctx());
        if (value.type == giac::_DOUBLE_) {
            key.emplace_back(value._DOUBLE_val, 0.0);
        } else if (value.type == giac::_CPLX && value._CPLXptr->type == giac::_DOUBLE_ &&
                   (value._CPLXptr + 1)->type == giac::_DOUBLE_) {
            key.emplace_back(value._CPLXptr->_DOUBLE_val, (value._CPLXptr + 1)->_DOUBLE_val);
        } else {
            return std::nullopt;
        }
    }
    return key;
}

} // namespace

bool isOrdering(const gen& g) {
    if (g.type != giac::_SYMB) return false;
    const giac::unary_function_ptr& op = g._SYMBptr->sommet;
    if (op == giac::at_inferieur_strict || op == giac::at_superieur_strict ||
        op == giac::at_inferieur_egal || op == giac::at_superieur_egal)
        return true;
    const gen& parts = g._SYMBptr->feuille;
    return op == giac::at_and && parts.type == giac::_VECT &&
           std::all_of(parts._VECTptr->begin(), parts._VECTptr->end(), isOrdering);
}

bool polynomialEquations(const gen& equations, const vecteur& variables) {
    const vecteur all = equations.type == giac::_VECT ? *equations._VECTptr : vecteur(1, equations);
    if (all.empty()) return false;
    for (const gen& equation : all) {
        const std::optional<gen> difference = oneSide(equation);
        if (!difference) return false;
        for (const gen& variable : variables)
            if (!giac::is_one(giac::_is_polynomial(sequence({*difference, variable}), ctx())))
                return false;
    }
    return true;
}

namespace {

bool isRationalNumber(const gen& g) {
    return g.type == giac::_INT_ || g.type == giac::_ZINT || g.type == giac::_FRAC;
}

// The real cube root of a real number: Giac's power 1/3 of a negative number is a complex root.
gen realCubeRoot(const gen& y) {
    if (giac::is_zero(y)) return y;
    const gen third = gen(1) / gen(3);
    if (giac::is_strictly_positive(-y, ctx()))
        return -giac::symbolic(giac::at_pow, sequence({-y, third}));
    return giac::symbolic(giac::at_pow, sequence({y, third}));
}

// The roots of a cubic a x^3 + b x^2 + c x + d with rational coefficients, which Giac leaves as
// roots of polynomials of its own when none is rational. One real root and two complex ones
// come in real cube roots (Cardano's formulas); three real roots, whose radicals would be cube
// roots of complex numbers, come as cosines of a third of an angle (2 cos(2 pi/9) for
// x^3 - 3 x + 1). Nothing when `difference` is no such cubic in `x`.
std::optional<vecteur> cubicRoots(const gen& difference, const gen& x) {
    const gen coefficients = giac::_coeff(sequence({difference, x}), ctx());
    if (coefficients.type != giac::_VECT || coefficients._VECTptr->size() != 4) return std::nullopt;
    const vecteur& k = *coefficients._VECTptr;
    if (!std::all_of(k.begin(), k.end(), isRationalNumber)) return std::nullopt;
    const auto evaluated = [](const gen& g) { return giac::eval(g, 1, ctx()); };
    const gen b = k[1] / k[0], c = k[2] / k[0], d = k[3] / k[0];
    // x = t - b/3 takes the square term away: t^3 + p t + q = 0.
    const gen shift = -b / 3;
    const gen p = c - b * b / 3;
    const gen q = gen(2) * b * b * b / 27 - b * c / 3 + d;
    const gen discriminant = q * q / 4 + p * p * p / 27;
    vecteur roots;
    if (giac::is_strictly_positive(discriminant, ctx())) {
        const gen root = evaluated(giac::symbolic(giac::at_sqrt, discriminant));
        const gen u = realCubeRoot(evaluated(-q / 2 + root));
        const gen v = realCubeRoot(evaluated(-q / 2 - root));
        const gen imaginary =
            gen(gen(0), gen(1)) * evaluated(giac::symbolic(giac::at_sqrt, gen(3))) / 2 * (u - v);
        roots = vec(
            {u + v + shift, -(u + v) / 2 - imaginary + shift, -(u + v) / 2 + imaginary + shift});
    } else if (giac::is_strictly_positive(-discriminant, ctx())) {
        const gen radius = 2 * evaluated(giac::symbolic(giac::at_sqrt, -p / 3));
        const gen angle =
            giac::symbolic(giac::at_acos,
                           gen(3) * q / (gen(2) * p) * giac::symbolic(giac::at_sqrt, gen(-3) / p)) /
            3;
        for (int turn = 0; turn < 3; ++turn)
            roots.push_back(
                radius * giac::symbolic(giac::at_cos, angle - gen(2 * turn) * engine().pi / 3) +
                shift);
    } else {
        return std::nullopt; // a repeated root, which is rational
    }
    for (gen& r : roots)
        r = evaluated(r);
    return roots;
}

} // namespace

gen complexSolutions(const gen& equations, const gen& variables) {
    gen found = giac::_cSolve(sequence({equations, variables}), ctx());
    if (found.type != giac::_VECT) return found;
    if (variables.type == giac::_IDNT)
        if (const std::optional<gen> difference = oneSide(equations)) {
            if (holdsFunction(found, *giac::at_rootof))
                if (std::optional<vecteur> roots = cubicRoots(*difference, variables))
                    found = gen(*roots, found.subtype);
            // Giac finds no root of a cubic with other letters in its coefficients, which is
            // not to say it has none: a polynomial of some degree always has roots.
            if (found._VECTptr->empty() &&
                giac::is_strictly_positive(giac::_degree(sequence({*difference, variables}), ctx()),
                                           ctx()))
                throw AlgebraError(kNoClosedForm);
        }
    std::vector<std::pair<std::vector<std::pair<double, double>>, gen>> keyed;
    for (const gen& solution : *found._VECTptr) {
        std::optional<std::vector<std::pair<double, double>>> key = complexKey(solution);
        if (!key) return found;
        keyed.emplace_back(std::move(*key), solution);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    vecteur sorted;
    for (auto& [key, solution] : keyed)
        sorted.push_back(solution);
    return gen(sorted, found.subtype);
}

} // namespace standin::algebra
