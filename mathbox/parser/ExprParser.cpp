/*
 * Runs the grammar over a lexer's stretch and returns the tree the parser left in the lexer. When
 * the parse fails, it returns an error node over the whole stretch instead, and any exception the
 * lexer kept is rethrown. InfixListParser wraps this for component lists and reports which token a
 * builtin name reads as.
 */
#include "mathbox/parser/ExprParser.h"

#include "document/CompList.h"
#include "expr/LeafNodes.h"
#include "expr/symbols/BuiltinNames.h"
#include "expr/symbols/SymbolTable.h"
#include "mathbox/parser/ExprGrammar.hpp"

#include <string>

bool ParseFailed = false;

NodePtr ExprParser::Parse(ExprLexer& lexer) {
    // Clearing first keeps a tree left by an earlier parse with this lexer from being returned.
    lexer.result.reset();
    const int outcome = expr_parse(lexer);
    // A kept exception wins over the outcome, so a partial tree is dropped before rethrowing.
    if (const std::exception_ptr failure = lexer.Failure()) {
        lexer.result.reset();
        std::rethrow_exception(failure);
    }
    // A zero outcome that set no tree also counts as a failure.
    if (outcome != 0 || !lexer.result) {
        lexer.result = std::make_unique<ErrorNode>(lexer.WholeStretch());
        ParseFailed = true;
    }
    return std::move(lexer.result);
}

ExprNode* InfixListParser::Parse(CompList& list, int32_t from, int32_t to) {
    ExprLexer lexer;
    lexer.Init(&list, from, to);
    return ExprParser::Parse(lexer).release();
}

ExprNode* InfixListParser::NullSymbol(CompList& list) {
    return SymbolNode::EmptySlot(NodeSource(&list, 1, 1)).release();
}

ExprNode* InfixListParser::NamedSymbol(CompList& list, int32_t from, int32_t to, const char* name) {
    return new SymbolNode(NodeSource(&list, from, to), std::string(name));
}

NameRole InfixListParser::RoleOfName(std::string_view name) const {
    const int32_t row = LookupBuiltinName(std::string(name).c_str());
    const SymbolRow* symbol = row > 0 ? BuiltinSymbol(row) : nullptr;
    // The token the lexer reads the name as (ExprLexer::ReadName).
    if (symbol == nullptr || symbol->kind == SymbolKind::kPlain) return NameRole::kPlain;
    // A name of another kind whose precedence is the function token also reads as a function,
    // since ReadName then returns that precedence.
    if (symbol->kind == SymbolKind::kFunction || symbol->precedence == token::kFunction)
        return NameRole::kFunction;
    return symbol->precedence == token::kLog ? NameRole::kLog : NameRole::kPlain;
}
