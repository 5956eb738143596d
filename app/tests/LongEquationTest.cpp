// A long equation typed in a document window breaks into lines between its terms: never inside
// a name such as x21, in either equation style.

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/TessaryView.h"
#include "app/tests/ShellFixture.h"
#include "document/CompList.h"
#include "document/CompSequence.h"
#include "document/ParaComp.h"
#include "document/ParaStyle.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

using namespace shelltest;

namespace {

class LongEquationTest : public FocusedViewTest {
protected:
    // The characters each line of paragraph 1 shows.
    std::vector<std::string> Lines() {
        QCoreApplication::processEvents();
        ParaComp& para = *Page().GetAt(1);
        para.EnsurePlaced();
        const std::string text = LineText(*para.GetList(1));
        std::vector<int32_t> starts;
        for (const Layout* run : para.GetList(1)->GetRuns())
            if (run->IsLineRun()) starts.push_back(run->GetStart());
        std::vector<std::string> lines;
        for (size_t k = 0; k < starts.size(); ++k) {
            const int32_t end =
                k + 1 < starts.size() ? starts[k + 1] : static_cast<int32_t>(text.size()) + 1;
            lines.push_back(text.substr(static_cast<size_t>(starts[k]) - 1,
                                        static_cast<size_t>(end - starts[k])));
        }
        return lines;
    }
};

// x1+x2+...+x60 typed without blanks: each line but the last ends with a "+", the next one
// begins with an "x", and no line reaches past the column (the window has nothing to scroll
// sideways to).
TEST_F(LongEquationTest, ASumTypedWithoutBlanksBreaksAfterItsPlusSigns) {
    std::string typed;
    for (int k = 1; k <= 60; ++k)
        typed += (k > 1 ? "+x" : "x") + std::to_string(k);
    ASSERT_TRUE(Run(cmd::kParaPlainEquation));
    QTest::keyClicks(view, typed.c_str());
    ASSERT_EQ(LineText(*Page().GetAt(1)->GetList(1)), typed);
    const struct {
        const char* name;
        int32_t style;
        const char* picture;
    } rows[] = {
        {"a plain equation", ParaStyle::kPlainEquation, "long-sum-plain.png"},
        {"a numbered equation", ParaStyle::kNumberedEquation, "long-sum-numbered.png"},
    };
    frame->resize(900, 600);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Run(cmd::kParaTitle + row.style));
        const std::vector<std::string> lines = Lines();
        ASSERT_GT(lines.size(), 2u);
        for (size_t k = 0; k < lines.size(); ++k) {
            SCOPED_TRACE(lines[k]);
            EXPECT_EQ(lines[k].front(), 'x');
            if (k + 1 < lines.size()) EXPECT_EQ(lines[k].back(), '+');
        }
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "a line reaches past the column";
        EXPECT_TRUE(view->grab().save(OutputPath(QString::fromLatin1(row.picture))));
    }
}

} // namespace
