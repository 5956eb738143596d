#pragma once

// The LaTeX export as its reader gets it: typeset twice, as a writer does so that references
// meet their labels, without an error in its log, and the page's lines of text read back.

#include "export/tests/ExportFixture.h"
#include "export/tests/TypesetText.h"

#include <fstream>
#include <iterator>
#include <string>

namespace exporttest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TypesetLatexTest : public ExportTest {
protected:
    // The document's export typeset: the page's lines of text, one per line, each between
    // line feeds. Empty when a tool is missing, with the test skipped.
    std::string TypesetPage(const std::string& picture) {
        latex = Latex();
        return TypesetLatex(picture);
    }
    // `latex` typeset, and its pages written to `picture` for a person to look at.
    std::string TypesetLatex(const std::string& picture) {
        WriteText(FilePath("doc.tex"), latex);
        for (int pass = 0; pass < 2; ++pass) {
            const ToolRun run = Typeset("doc.tex", dir);
            if (!run.found) return {};
            EXPECT_EQ(run.exitCode, 0) << latex << "\n" << run.output;
        }
        log = ReadFile(FilePath("doc.log"));
        EXPECT_EQ(log.find("\n!"), std::string::npos) << log;
        const std::optional<std::vector<Glyph>> glyphs = GlyphsOf("doc.pdf", dir);
        if (!glyphs) return {};
        SavePages("doc.pdf", dir, drawtest::OutputPath(picture));
        std::string page = "\n";
        for (const TypesetLine& line : LinesOf(*glyphs))
            page += line.text + "\n";
        return page;
    }
    std::string latex;
    std::string log; // the typesetting's log
};

} // namespace exporttest
