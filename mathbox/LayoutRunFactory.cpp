/*
 * Creates each kind of layout run by passing the arguments on to the matching constructor in
 * mathbox/LayoutRuns.h and handing the new run to the caller as a unique_ptr; no method keeps or
 * checks anything itself.
 */
#include "mathbox/LayoutRunFactory.h"

#include "mathbox/LayoutRuns.h"

// `mode` becomes the placeholder's shown value: 0 takes no room, 1 is drawn framed.
std::unique_ptr<Layout> LayoutRunFactory::NewPlaceholder(CompList* list, int32_t mode) {
    return std::make_unique<PlaceholderLayout>(list, mode);
}

std::unique_ptr<Layout> LayoutRunFactory::NewGray(CompList* list) {
    return std::make_unique<GrayLayout>(list);
}

std::unique_ptr<Layout> LayoutRunFactory::NewStructure(TextComp* comp, int32_t start) {
    return std::make_unique<StructureLayout>(comp, start);
}

std::unique_ptr<Layout> LayoutRunFactory::NewWord(CompList* list, int32_t start, uint8_t code,
                                                  int32_t face) {
    return std::make_unique<WordLayout>(list, start, code, face);
}

std::unique_ptr<Layout> LayoutRunFactory::NewOperator(CompList* list, int32_t start, uint8_t code,
                                                      int32_t face) {
    return std::make_unique<OperatorLayout>(list, start, code, face);
}

std::unique_ptr<Layout> LayoutRunFactory::NewSpace(CompList* list, int32_t start, int32_t face) {
    return std::make_unique<SpaceLayout>(list, start, face);
}

// `opening` chooses '(' over ')'.
std::unique_ptr<Layout> LayoutRunFactory::NewFence(CompList* list, int32_t start, bool opening) {
    return std::make_unique<FenceLayout>(list, start, opening);
}

std::unique_ptr<Layout> LayoutRunFactory::NewTab(CompList* list, int32_t start, int32_t face) {
    return std::make_unique<TabLayout>(list, start, face);
}
