/*
 * Answers the editor's requests by dispatching on each request's head to settings changes, code
 * runs, algebra transforms and drag operations. answer wraps each dispatch. It turns an interrupt
 * into a canceled result and an algebra error into a failed one. It also shows the algebra
 * system's notes through ask before the result is rounded to the session precision. m_settings
 * (variables, precision, declared constants) and m_priorities persist across requests: the
 * preference requests set them, and evaluate and ordered read them. ask forwards to the user
 * channel and waits for the person's reply, which several evaluation kinds need.
 */
#include "Package.h"

#include "DragTools.h"
#include "InputForm.h"
#include "Markers.h"
#include "Plotting.h"
#include "RealDigits.h"

#include <algorithm>
#include <functional>
#include <map>

namespace standin {

namespace {

// The "EvaluatePacket" arguments that only load or name the package.
bool isPackageLoad(const Expr& request) {
    return request.isCall("Needs") || request.isCall("Get") || request.isCall("BeginPackage") ||
           (request.isString() && request.text == "TYCompute`");
}

// A symbol keeps its name; any other expression becomes a symbol named by its linear text, so
// SetAttributes on a compound records it under that text.
Expr symbolText(const Expr& e) {
    return Expr::symbol(e.isSymbol() ? e.text : linearText(e));
}

// Letters of a term, for ordering: one-letter symbols anywhere inside it.
void lettersOf(const Expr& e, std::vector<std::string>& out) {
    // Only one-letter symbols count, in the order met, with repeats kept.
    if (e.isSymbol() && e.text.size() == 1) out.push_back(e.text);
    for (const Expr& a : e.args)
        lettersOf(a, out);
}

// A line of code as program text for the algebra system: the kernel language's own names of
// the common commands, written as calls (Factor[...]), become the algebra system's names.
std::string codeText(const Expr& line) {
    if (line.isString()) return line.text;
    static const std::map<std::string, std::string> commands = {
        {"Factor", "factor"}, {"Expand", "expand"},       {"Simplify", "simplify"},
        {"Solve", "solve"},   {"Integrate", "integrate"}, {"D", "diff"},
        {"N", "evalf"},       {"Together", "normal"}};
    // Copies the tree and renames only the heads of calls with a plain head, by exact name; for
    // example a call headed Factor is written with the head factor.
    std::function<Expr(const Expr&)> renamed = [&](const Expr& e) {
        Expr out = e;
        if (out.isFunction() && !out.compoundHead)
            if (auto it = commands.find(out.text); it != commands.end()) out.text = it->second;
        for (Expr& a : out.args)
            a = renamed(a);
        return out;
    };
    return linearText(renamed(line));
}

} // namespace

// Sort priorities start at the defaults; settings start default-constructed.
Package::Package(UserChannel& user) : m_user(user), m_priorities(defaultPriorities()) {}

// Ordering is off by default, with x ranked above y, and y above z.
SortPriorities Package::defaultPriorities() {
    return SortPriorities{false, {{"x", 3}, {"y", 2}, {"z", 1}}};
}

Expr Package::answer(const Expr& request) {
    // What an earlier request found and did not tell is not this one's to tell.
    algebra::takeNotes();
    Expr result;
    std::optional<std::string> whyFailed;
    try {
        result = dispatch(request);
    } catch (const algebra::Interrupted&) {
        // The interrupt flag is cleared so that it cannot stop later work. A canceled answer skips
        // the notes and the rounding.
        algebra::clearInterrupt();
        return canceled();
    } catch (const algebra::AlgebraError& e) {
        result = failed();
        whyFailed = e.what();
    }
    // What the computation found beside its answer (an integral that does not converge), and
    // why there is none, the person reads before the answer arrives, as the kernel's own
    // messages: "$Failed" alone says nothing.
    std::vector<std::string> notes = algebra::takeNotes();
    // The error text is shown last, after the computation's own notes.
    if (whyFailed) notes.push_back(*whyFailed);
    // Notes are shown in order; the first one the editor does not take stops the rest, and the
    // result is still returned.
    for (const std::string& note : notes)
        if (!ask(kShowMessage, Expr::string(note))) break;
    // Plot data goes out whole: the editor reads it as machine numbers to draw.
    if (result.isCall("TYTwoDPlot") || result.isCall("TYThreeDPlot")) return result;
    return realsAtPrecision(std::move(result), m_settings.precision);
}

std::optional<Expr> Package::ask(int request, const Expr& argument) {
    return m_user.ask(request, argument);
}

// The tests run in order and the first match wins. A request that matches no test, or matches a
// name with the wrong argument count or a non-integer kind, gets failed.
Expr Package::dispatch(const Expr& r) {
    if (r.isSymbol("tySortPriorities")) return prioritiesAnswer(m_priorities);
    if (r.isSymbol("tyDefaultSortPriorities")) return prioritiesAnswer(defaultPriorities());
    if (isPackageLoad(r)) return nullSymbol();
    if (r.isCall("Quit")) {
        m_quit = true;
        return nullSymbol();
    }
    if (r.isCall("TYSetSessionPrefs")) return setPreferences(r);
    if (r.isCall("TYSetSortPriorities", 1)) return setPriorities(r.args[0]);
    // Only the Constant attribute is handled. SetAttributes with any other attribute matches
    // nothing below and fails.
    if ((r.isCall("SetAttributes", 2) || r.isCall("ClearAttributes", 2)) &&
        r.args[1].isSymbol("Constant")) {
        std::string letter = symbolText(r.args[0]).text;
        if (r.isCall("SetAttributes"))
            m_settings.constants.insert(letter);
        else
            m_settings.constants.erase(letter);
        return nullSymbol();
    }
    if (r.isCall("ToString", 2)) return toStandardFormText(r);
    if (r.isCall("Plus") || r.isCall("Part") || r.isCall("Sort") || r.isCall("Times")) {
        auto value = evaluateStandard(r);
        return value ? *value : failed();
    }
    if (r.isCall("TYStringEvaluate", 1)) return runCode(r.args[0]);
    if (r.isCall("TYComputePlot", 1)) return evaluate(kPlot, r.args[0]);
    if (r.isCall("TYTwoDPlot") || r.isCall("TYThreeDPlot")) return evaluate(kPlot, r);
    // If a mover marker is present, the choices are for the node at its position; otherwise they
    // are for the whole stripped tree.
    if (r.isCall("TYEvaluateEval", 1)) {
        Marked m = stripMarkers(r.args[0]);
        const Expr& node = m.mover ? nodeAt(m.tree, *m.mover) : m.tree;
        return recordList(evaluationChoices(node, m_settings, m_settings.constants));
    }
    if (r.isCall("TYSimplify", 1)) return evaluate(kSimplify, r.args[0]);
    if (r.isCall("TYEvaluate", 2) && r.args[0].isInteger())
        return evaluate(static_cast<int>(r.args[0].toInteger()), r.args[1]);
    if (r.isCall("TYEvaluateShuffle", 1)) return recordList(drag::shuffleChoices(r.args[0]));
    if (r.isCall("TYEvaluateDrop", 2)) return recordList(drag::dropChoices(r.args[0], r.args[1]));
    if (r.isCall("TYShuffle", 2) && r.args[0].isInteger()) {
        auto moved = drag::shuffle(static_cast<int>(r.args[0].toInteger()), r.args[1]);
        // A drag that yields nothing counts as canceled, not failed.
        return moved ? *moved : canceled();
    }
    if (r.isCall("TYDrop", 3) && r.args[0].isInteger()) {
        auto combined = drag::drop(static_cast<int>(r.args[0].toInteger()), r.args[1], r.args[2]);
        return combined ? *combined : canceled();
    }
    return failed();
}

Expr Package::setPreferences(const Expr& r) {
    // With fewer than three arguments nothing changes. Each variable is set only when its argument
    // is a symbol.
    if (r.args.size() < 3) return nullSymbol();
    if (r.args[0].isSymbol()) m_settings.defaultVariable = r.args[0].text;
    if (r.args[1].isSymbol()) m_settings.transformVariable = r.args[1].text;
    bool fits = false;
    long long precision = r.args[2].toInteger(&fits);
    // A precision that does not fit, or lies outside 0 to 1000, leaves the old one in place.
    if (fits && precision >= 0 && precision <= 1000)
        m_settings.precision = static_cast<int>(precision);
    if (r.args.size() >= 4) {
        if (r.args[3].isSymbol("tyDefaultSortPriorities"))
            m_priorities = defaultPriorities();
        else
            setPriorities(r.args[3]);
    }
    return nullSymbol();
}

// A list of the wrong shape keeps the current priorities. A list of the right shape replaces them
// entirely, even when no entry passes; duplicate letters are kept.
Expr Package::setPriorities(const Expr& list) {
    // {True|False, {{letter, priority}, ...}}; entries of any other shape are passed over.
    if (!list.isCall("List", 2) || !list.args[1].isCall("List")) return nullSymbol();
    SortPriorities p;
    p.use = list.args[0].isSymbol("True");
    for (const Expr& entry : list.args[1].args) {
        if (!entry.isCall("List", 2) || !entry.args[0].isSymbol() || !entry.args[1].isInteger())
            continue;
        bool fits = false;
        long long priority = entry.args[1].toInteger(&fits);
        if (!fits || priority < 0 || priority > 255) continue;
        p.entries.emplace_back(entry.args[0].text, static_cast<int>(priority));
    }
    m_priorities = std::move(p);
    return nullSymbol();
}

// Builds the same shape that setPriorities reads; for example, the defaults give {False,
// {{x,3},{y,2},{z,1}}}.
Expr Package::prioritiesAnswer(const SortPriorities& p) const {
    std::vector<Expr> entries;
    for (const auto& [letter, priority] : p.entries)
        entries.push_back(Expr::call("List", {Expr::symbol(letter), Expr::integer(priority)}));
    return Expr::call(
        "List", {Expr::symbol(p.use ? "True" : "False"), Expr::call("List", std::move(entries))});
}

// Children are ordered first, and then only the terms of a TYPlus are sorted. A term's key is the
// highest priority among the letters it contains, or -1 when it has none. The sort is stable, so
// ties keep their order. With x=3, y=2, z=1, the terms 2, y, x*y, z have keys -1, 2, 3, 1 and
// become x*y, y, z, 2.
Expr Package::ordered(Expr e) const {
    if (!m_priorities.use) return e;
    for (Expr& a : e.args)
        a = ordered(std::move(a));
    if (!e.isCall("TYPlus")) return e;
    auto key = [&](const Expr& term) {
        std::vector<std::string> letters;
        lettersOf(term, letters);
        int best = -1;
        for (const auto& [letter, priority] : m_priorities.entries)
            if (std::find(letters.begin(), letters.end(), letter) != letters.end())
                best = std::max(best, priority);
        return best;
    };
    std::stable_sort(e.args.begin(), e.args.end(),
                     [&](const Expr& a, const Expr& b) { return key(a) > key(b); });
    return e;
}

Expr Package::toStandardFormText(const Expr& r) const {
    // The editor drops the first nine and the last three characters of a long answer and keeps
    // what lies between them: the formula in the kernel's input syntax. A formula that syntax
    // cannot write fails rather than being written as another.
    const Expr& held = r.args[0].isCall("Hold", 1) ? r.args[0].args[0] : r.args[0];
    const std::optional<std::string> text = inputFormText(held, m_settings.constants);
    if (!text) return failed();
    return Expr::string("\\!\\(Hold[" + *text + "]\\)");
}

Expr Package::runCode(const Expr& code) {
    std::string source;
    // A list gives one line per element, joined with newlines; anything else is a single line.
    const std::vector<Expr> lines = code.isCall("List") ? code.args : std::vector<Expr>{code};
    for (const Expr& line : lines) {
        if (!source.empty()) source += "\n";
        source += codeText(line);
    }
    auto value = algebra::runCode(source, m_settings);
    // Thrown rather than returned, so answer turns it into failed and shows this text to the
    // person.
    if (!value) throw algebra::AlgebraError("The code could not be read.");
    return ordered(std::move(*value));
}

std::vector<std::string> Package::freeVariables(const Expr& e) const {
    std::vector<std::string> out;
    // Declared constants are left out; the order is the order variablesOf gives.
    for (const std::string& v : variablesOf(e))
        if (!m_settings.constants.count(v)) out.push_back(v);
    return out;
}

std::string Package::variableOf(const Expr& e) const {
    std::vector<std::string> vars = freeVariables(e);
    // The default variable wins when it occurs or when there are no free variables; otherwise the
    // first free variable is used.
    if (vars.empty() ||
        std::find(vars.begin(), vars.end(), m_settings.defaultVariable) != vars.end())
        return m_settings.defaultVariable;
    return vars.front();
}

// Several kinds share one algebra operation. Most results pass through ordered, but collect,
// chosen terms, constants, plots and checks are returned unsorted.
Expr Package::evaluate(int kind, const Expr& node) {
    using algebra::Op;
    const algebra::Settings& s = m_settings;
    switch (kind) {
    case kSimplify:
    case kSimplifyInPlace:
        return ordered(algebra::transform(Op::Simplify, node, s));
    case kEvaluate:
    case kLimit:
    case kSumProduct:
        return ordered(algebra::transform(Op::Evaluate, node, s));
    case kExpand:
        return ordered(algebra::transform(Op::Expand, node, s));
    case kFactor:
        return ordered(algebra::transform(Op::Factor, node, s));
    case kNumeric:
        return ordered(algebra::transform(Op::Numeric, node, s));
    case kSolve: {
        std::vector<std::string> vars = freeVariables(node);
        // An equation or inequality is solved for one variable; anything else is solved for all
        // its free variables.
        if (asEquation(node) || isInequality(node)) vars = {variableOf(node)};
        return ordered(algebra::solve(node, vars, s));
    }
    case kSolveFor: {
        std::vector<Expr> options;
        for (const std::string& v : freeVariables(node))
            options.push_back(Expr::symbol(v));
        auto chosen =
            ask(kChooseOption,
                Expr::call("List", {Expr::string("Solve for"), Expr::call("List", options)}));
        // No reply, a non-symbol, or a symbol starting with '$' counts as the person backing out.
        if (!chosen || !chosen->isSymbol() || chosen->text[0] == '$') return canceled();
        return ordered(algebra::solve(node, {chosen->text}, s));
    }
    case kIntegrate: {
        // An indefinite integral gains a constant whose index is left to the editor: it
        // numbers the marker past the constants its expression already holds.
        const Expr* f = &node;
        std::string variable = variableOf(node);
        if (node.isCall("TYIntegrate", 2)) {
            // A list as the second argument is evaluated as it stands and gains no constant; a
            // symbol there names the variable of integration.
            if (node.args[1].isCall("List"))
                return ordered(algebra::transform(Op::Evaluate, node, s));
            f = &node.args[0];
            if (node.args[1].isSymbol()) variable = node.args[1].text;
        }
        Expr integral = algebra::integrate(*f, variable, s);
        std::vector<Expr> terms = termsOf(integral);
        // The constant is appended as the last term before ordering.
        terms.push_back(Expr::call("TYSubscript", {Expr::symbol("C"), Expr::symbol("tyReplSub")}));
        return ordered(sumOf(std::move(terms)));
    }
    case kDifferentiate:
        // Derivatives already written out are simplified, not differentiated again.
        if (node.isCall("TYD") || node.isCall("TYDt"))
            return ordered(algebra::transform(Op::Simplify, node, s));
        return ordered(algebra::differentiate(node, variableOf(node), s));
    case kLaplace:
        return ordered(algebra::laplace(
            node.isCall("TYLaplaceTransform") && !node.args.empty() ? node.args[0] : node, s));
    case kDeclareConstant:
    case kNotConstant:
        if (!node.isSymbol()) return failed();
        if (kind == kDeclareConstant)
            m_settings.constants.insert(node.text);
        else
            m_settings.constants.erase(node.text);
        return nullSymbol();
    case kPlot: {
        auto graphics = plot::compute(node, s);
        return graphics ? *graphics : canceled();
    }
    case kSubstitute: {
        // The person is offered v = v for the chosen variable to edit; anything other than an
        // equation cancels.
        Expr proposal = equation(Expr::symbol(variableOf(node)), Expr::symbol(variableOf(node)));
        auto eq = ask(kEditExpression, Expr::call("List", {Expr::string("Substitute"), proposal}));
        if (!eq || !asEquation(*eq)) return canceled();
        return ordered(algebra::substitute(node, *eq, s));
    }
    case kCollect: {
        std::vector<Expr> options;
        for (const std::string& v : freeVariables(node))
            options.push_back(Expr::symbol(v));
        auto chosen = ask(kChooseOption, Expr::call("List", {Expr::string("Collect terms in"),
                                                             Expr::call("List", options)}));
        if (!chosen || !chosen->isSymbol() || chosen->text[0] == '$') return canceled();
        return algebra::collect(node, chosen->text, s);
    }
    case kChooseTerms: {
        if (!node.isCall("TYPlus")) return failed();
        auto chosen =
            ask(kChooseItems,
                Expr::call("List", {Expr::string("Choose the terms to simplify together"),
                                    Expr::string("Other terms"), Expr::string("Chosen terms"),
                                    Expr::call("List", node.args), Expr::call("List")}));
        if (!chosen || !chosen->isCall("List")) return canceled();
        // Each chosen term removes one matching copy from the rest. Chosen terms are summed and
        // simplified together, and placed first; the other terms follow in their original order.
        std::vector<Expr> rest = node.args;
        for (const Expr& term : chosen->args) {
            auto it = std::find(rest.begin(), rest.end(), term);
            if (it != rest.end()) rest.erase(it);
        }
        std::vector<Expr> terms{algebra::transform(Op::Simplify, sumOf(chosen->args), s)};
        terms.insert(terms.end(), rest.begin(), rest.end());
        return sumOf(std::move(terms));
    }
    case kCheck: {
        if (!asEquation(node)) return failed();
        bool ok = algebra::holds(node, s);
        // If the verdict cannot be shown, the request ends canceled instead of returning True or
        // False.
        if (!ask(kShowMessage,
                 Expr::string(ok ? "The equation holds." : "The equation does not hold.")))
            return canceled();
        return Expr::symbol(ok ? "True" : "False");
    }
    default:
        return failed();
    }
}

} // namespace standin
