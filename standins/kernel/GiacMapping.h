#pragma once

// The kernel's expressions as Giac values and back, and the closer looks the kernel takes at
// some of Giac's answers. Internal to the files that use Giac (GiacMapping.cpp,
// GiacAnalysis.cpp, GiacBridge.cpp): Giac's headers need their configuration first and do not
// build as C++20, so only these C++17 files include them.

// clang-format off
#include <giac/config.h>
#include <giac/giac.h>
// clang-format on

#include "Algebra.h"

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace standin::algebra {

// One Giac context for the process, its console output swallowed: the kernel's standard
// streams are not for Giac's chatter.
struct Engine {
    giac::context context;
    std::ostringstream sink;
    // Giac's own constant objects are not safe to copy in every process that links it (their
    // initialisation order is not ours to rely on), so the kernel makes its own.
    giac::gen infinity;         // +infinity
    giac::gen unsignedInfinity; // infinity of no direction: 1/0, tan(pi/2)
    giac::gen undefined;
    giac::gen pi;
    giac::gen eulerGamma;
    giac::gen busyLoop; // a short computation that honours interrupts
    Engine();
    giac::context* ctx() { return &context; }
    void drain() {
        sink.str(std::string());
        sink.clear();
    }
};

Engine& engine();
giac::context* ctx();

giac::gen identifier(const std::string& name);
giac::vecteur vec(std::initializer_list<giac::gen> items);
giac::gen sequence(const giac::vecteur& items);
giac::gen sequence(std::initializer_list<giac::gen> items);

// The product of `factors`: the factor itself when there is one.
giac::gen multiplied(const giac::vecteur& factors);
// `g` with each of its products, innermost first, made anew by `rewrite` from its factors.
giac::gen productsRewritten(const giac::gen& g,
                            const std::function<giac::gen(const giac::vecteur&)>& rewrite);

// Giac's infinities: +infinity, -infinity, and the one without a direction.
bool isPlusInfinity(const giac::gen& g);
bool isMinusInfinity(const giac::gen& g);
bool isUnsignedInfinity(const giac::gen& g);
// Whether `function` is applied anywhere in `g`.
bool holdsFunction(const giac::gen& g, const giac::unary_function_ptr& function);

// True when the definite integral of `f` in `x` from `from` to `to` has no value although
// Giac would answer one: Giac sums the improper parts of an integral as a principal value, so
// that 1/x from -1 to 1 comes to 0. False when it converges, when its value is an infinity of
// one sign, and whenever that cannot be told (other letters, bounds that are not real).
bool integralDiverges(const giac::gen& f, const giac::gen& x, const giac::gen& from,
                      const giac::gen& to);
// The limit of `f` as `x` goes to the finite point `at` from both sides: undefined when the
// one-sided limits differ (1/x at 0), their value when they agree, and Giac's own two-sided
// limit, still to be evaluated, when either cannot be found.
giac::gen limitOfBothSides(const giac::gen& f, const giac::gen& x, const giac::gen& at);

// Whether `g` is a relation <, >, <= or >=, or a conjunction of them.
bool isOrdering(const giac::gen& g);
// Whether each of `equations` (one, or a list of them; an expression alone is set to zero) is
// a polynomial equation in every one of `variables`.
bool polynomialEquations(const giac::gen& equations, const giac::vecteur& variables);
// Every solution of polynomial equations in the complex numbers, x = -i and x = i for
// x^2 + 1 = 0, in the order of their real parts and then their imaginary parts when all are
// numbers.
giac::gen complexSolutions(const giac::gen& equations, const giac::gen& variables);

// Each product's exact numbers made one coefficient, cancelled as a person writes them: Giac's
// antiderivative keeps the integrand's numbers apart from its own (2*x^2/2 for 2x), its
// definite integrals add parts they do not cancel (pi/4 + pi/4). Nothing else of the answer's
// shape changes.
giac::gen numbersGathered(const giac::gen& g);
// The shortest of Giac's general and trigonometric simplifications of `g` and `g` itself, each
// with its numbers gathered and cos u/sin u named cot u: Giac's general simplification rewrites
// sines and cosines through tangents of half angles, which makes x cos x + sin x three times as
// long, so taken alone it would answer Simplify with something worse than what it was given. On
// equal sizes a simplification is preferred to the expression as given (x + x becomes 2 x).
giac::gen simplest(const giac::gen& g);
// `g` factored where that reads shorter: Giac leaves the sum of k from 1 to n as
// (-n - 1 + (n + 1)^2)/2, which a person writes n (n + 1)/2.
giac::gen factoredIfShorter(const giac::gen& g);

// Why an answer could not be given: Giac's answer holds a function or value the kernel has no
// name for (the roots of a quintic, say).
inline constexpr const char* kNoClosedForm = "The answer has no closed form the kernel can write.";

// Tells the person something beside the computation's answer (`takeNotes`).
void addNote(std::string note);

// The program's own heads (and the standard ones) as Giac values. A head without algebra
// throws AlgebraError.
class ToGiac {
public:
    explicit ToGiac(const Settings& settings);
    ~ToGiac();
    ToGiac(const ToGiac&) = delete;
    ToGiac& operator=(const ToGiac&) = delete;

    giac::gen operator()(const Expr& e);
    // d f / d variable, every letter of f that is neither constant nor the variable taken as a
    // function of the variable.
    giac::gen totalDerivative(const Expr& f, const std::string& variable);
    // The letters that were taken as functions of a variable.
    const std::set<std::string>& dependents() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// Giac values in the program's own heads. A value without a form throws AlgebraError.
class FromGiac {
public:
    FromGiac() = default;
    // Letters that a total derivative took as functions: y(x) reads back as y, and its
    // derivative as the total derivative of y.
    explicit FromGiac(const std::set<std::string>& dependents) : m_dependents(&dependents) {}

    Expr operator()(const giac::gen& g) const;

private:
    const std::set<std::string>* m_dependents = nullptr;
};

} // namespace standin::algebra
