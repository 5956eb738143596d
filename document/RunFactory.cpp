/*
 * Makes the run that starts at a child of a component list, through a RunFactory, choosing its
 * kind from the child: a structure for a component, or, for a character, a run picked by its
 * character class. One form uses the factory installed in gRunFactory, the other any factory
 * given. Fences records, per element position, how many brackets open before it and whether one
 * closes there.
 */
#include "document/RunFactory.h"

#include "document/CompList.h"
#include "document/Layout.h"
#include "document/ListText.h"
#include "document/TextComp.h"
#include "mathbox/CharTable.h"

ServiceSlot<RunFactory> gRunFactory;

std::unique_ptr<Layout> NewRunFor(CompList* list, int32_t i, TextComp* child) {
    return NewRunFor(*gRunFactory.operator->(), list, i, child);
}

std::unique_ptr<Layout> NewRunFor(RunFactory& factory, CompList* list, int32_t i, TextComp* child) {
    if (child->IsNotChar()) return factory.NewStructure(child, i);
    // Characters are classified by their stored code: the face decides which map turns the byte
    // into a table index.
    const uint8_t code = child->GetCharCode();
    const int32_t face = child->GetStyleId();
    switch (CharInfoFor(code, face).charClass) {
    case CC_LETTER:
        return factory.NewWord(list, i, code, face);
    case CC_SPACE:
        if (code == ' ') return factory.NewSpace(list, i, face);
        if (code == '\t') return factory.NewTab(list, i, face);
        // Blanks that are neither space nor tab become operator runs.
        return factory.NewOperator(list, i, code, face);
    default:
        return factory.NewOperator(list, i, code, face);
    }
}

Fences::Fences(CompList& list) {
    const std::vector<RaisedPower> raised = RaisedPowers(list);
    // With no raised powers both vectors stay empty, so OpenBefore and ClosesBefore answer 0 and
    // false without indexing.
    if (raised.empty()) return;
    // Holds indices 0 through count+1, so every 1-based position and the one after the last
    // element fit.
    m_opens.assign(static_cast<size_t>(list.GetCount()) + 2, 0);
    m_closes.assign(static_cast<size_t>(list.GetCount()) + 2, false);
    for (const RaisedPower& power : raised) {
        // Several powers may open before one element, so opens are counted while closes are only
        // marked.
        ++m_opens[static_cast<size_t>(power.open)];
        m_closes[static_cast<size_t>(power.close)] = true;
    }
}
