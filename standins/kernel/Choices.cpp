// The records offered for a marked node, the record-list form, and the small evaluator of the
// standard heads that the next-priority request uses.

#include "Package.h"

#include <algorithm>

namespace standin {

// Keeps at most kMaxRecords records, in order. An empty input still yields one placeholder record
// {0, "", 0}, so the list is never empty.
Expr recordList(const std::vector<Record>& records) {
    std::vector<Expr> items;
    for (const Record& r : records) {
        if (items.size() == kMaxRecords) break;
        items.push_back(Expr::call(
            "List", {Expr::integer(r.value), Expr::string(r.text), Expr::integer(r.placement)}));
    }
    if (items.empty())
        items.push_back(Expr::call("List", {Expr::integer(0), Expr::string(""), Expr::integer(0)}));
    return Expr::call("List", std::move(items));
}

namespace {

// An empty TYEqnSet does not count as a set of equations.
bool isEquationSet(const Expr& e) {
    return e.isCall("TYEqnSet") && !e.args.empty() &&
           std::all_of(e.args.begin(), e.args.end(), [](const Expr& a) { return asEquation(a); });
}

bool mentions(const Expr& e, const std::string& name) {
    if (e.isSymbol() && e.text == name) return true;
    return std::any_of(e.args.begin(), e.args.end(),
                       [&](const Expr& a) { return mentions(a, name); });
}

} // namespace

// Records come in the order pushed, which is the order offered. Plot nodes are offered only Plot.
// Other nodes get the calculus entries their head names, then the fixed transformations, then
// entries that depend on letters and equations. The final cut drops from the end, so Laplace goes
// first.
std::vector<Record> evaluationChoices(const Expr& node, const algebra::Settings& settings,
                                      const std::set<std::string>& constants) {
    std::vector<Record> out;
    if (node.isCall("TYTwoDPlot") || node.isCall("TYThreeDPlot")) {
        out.push_back({kPlot, "Plot", kIntoPlot});
        return out;
    }
    const bool equations = asEquation(node) || isEquationSet(node);
    const bool letters = !variablesOf(node).empty();
    if (node.isCall("TYIntegrate")) out.push_back({kIntegrate, "Integrate", kNewParagraphAfter});
    if (node.isCall("TYD") || node.isCall("TYDt"))
        out.push_back({kDifferentiate, "Differentiate", kNewParagraphAfter});
    if (node.isCall("TYLimit")) out.push_back({kLimit, "Limit", kNewParagraphAfter});
    if (node.isCall("TYSum")) out.push_back({kSumProduct, "Sum", kNewParagraphAfter});
    if (node.isCall("TYProduct")) out.push_back({kSumProduct, "Product", kNewParagraphAfter});
    // An inequality is solved as an equation is: x^2 - 5 x + 6 > 0 to x < 2 or x > 3.
    if ((equations || isInequality(node)) && letters) {
        out.push_back({kSolve, "Solve", kNewParagraphAfter});
        out.push_back({kSolveFor, "Solve for...", kNewParagraphAfter});
    }
    out.push_back({kSimplify, "Simplify", kNewParagraphAfter});
    out.push_back({kEvaluate, "Evaluate", kNewParagraphAfter});
    out.push_back({kExpand, "Expand", kNewParagraphAfter});
    out.push_back({kFactor, "Factor", kNewParagraphAfter});
    out.push_back({kNumeric, "Numeric value", kNewParagraphAfter});
    out.push_back({kSimplifyInPlace, "Simplify in place", kReplaceParagraph});
    // A letter alone toggles its constant state: one in `constants` is offered "Not a constant",
    // any other "Declare constant".
    if (node.isSymbol() && letters) {
        if (constants.count(node.text))
            out.push_back({kNotConstant, "Not a constant", kConstantOff});
        else
            out.push_back({kDeclareConstant, "Declare constant", kConstantOn});
    }
    if (letters) out.push_back({kSubstitute, "Substitute...", kNewParagraphAfter});
    if (letters && !equations) out.push_back({kCollect, "Collect...", kNewParagraphAfter});
    if (node.isCall("TYPlus") && node.args.size() >= 2)
        out.push_back({kChooseTerms, "Choose terms...", kNewParagraphAfter});
    if (equations) out.push_back({kCheck, "Check", kNewParagraphAfter});
    // With the default variable x, sin(x) is offered the transform and sin(y) is not.
    if (!equations && mentions(node, settings.defaultVariable))
        out.push_back({kLaplace, "Laplace transform", kNewParagraphAfter});
    if (out.size() > kMaxRecords) out.resize(kMaxRecords);
    return out;
}

namespace {

std::optional<long long> integerValue(const Expr& e) {
    bool ok = false;
    long long v = e.toInteger(&ok);
    if (!ok) return std::nullopt;
    return v;
}

} // namespace

// Evaluates bottom-up. Each argument must evaluate, or the whole call gives nothing. Only integers
// and the List, Plus, Times, Sort and Part heads are handled, so any other symbol or head fails.
// Plus[2, Times[3, 4]] gives 14.
std::optional<Expr> evaluateStandard(const Expr& e) {
    if (e.isInteger()) return e;
    if (!e.isFunction()) return std::nullopt;
    std::vector<Expr> args;
    for (std::size_t i = 0; i < e.args.size(); ++i) {
        // The ordering symbol of Sort stays a symbol.
        if (e.isCall("Sort") && i == 1) {
            args.push_back(e.args[i]);
            continue;
        }
        auto value = evaluateStandard(e.args[i]);
        if (!value) return std::nullopt;
        args.push_back(std::move(*value));
    }
    if (e.isCall("List")) return Expr::call("List", std::move(args));
    if (e.isCall("Plus") || e.isCall("Times")) {
        // Starting at the identity makes an empty Plus 0 and an empty Times 1.
        long long total = e.isCall("Plus") ? 0 : 1;
        for (const Expr& a : args) {
            auto v = integerValue(a);
            if (!v) return std::nullopt;
            // Overflow gives nothing rather than a wrapped result.
            bool overflow = e.isCall("Plus") ? __builtin_add_overflow(total, *v, &total)
                                             : __builtin_mul_overflow(total, *v, &total);
            if (overflow) return std::nullopt;
        }
        return Expr::integer(total);
    }
    if (e.isCall("Sort") && !args.empty() && args[0].isCall("List")) {
        std::vector<long long> values;
        for (const Expr& a : args[0].args) {
            auto v = integerValue(a);
            if (!v) return std::nullopt;
            values.push_back(*v);
        }
        // Only the symbol Greater as the second argument sorts descending; any other second
        // argument sorts ascending.
        bool descending = args.size() == 2 && args[1].isSymbol("Greater");
        if (descending)
            std::sort(values.begin(), values.end(), std::greater<>());
        else
            std::sort(values.begin(), values.end());
        std::vector<Expr> sorted;
        for (long long v : values)
            sorted.push_back(Expr::integer(v));
        return Expr::call("List", std::move(sorted));
    }
    if (e.isCall("Part", 2) && args[0].isCall("List")) {
        auto index = integerValue(args[1]);
        const auto count = static_cast<long long>(args[0].args.size());
        // The index counts from 1, and negative indexes count from the end. With 3 elements, -1
        // gives at = 2, the last element, while 0, 4 and -4 give nothing.
        if (!index || *index == 0 || *index > count || *index < -count) return std::nullopt;
        long long at = *index > 0 ? *index - 1 : count + *index;
        return args[0].args[static_cast<std::size_t>(at)];
    }
    return std::nullopt;
}

} // namespace standin
