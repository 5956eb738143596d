#pragma once

// The XHTML page an export writes, checked as its readers check it: xmllint reads the page with
// the MathML DTD it names, and validates each formula on its own against that DTD.

#include "export/tests/ExternalTools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>

namespace exporttest {

inline constexpr const char* kMathDtd =
    "/usr/share/xml/w3c-sgml-lib/schema/dtd/XX-MathML2-20031104/xhtml-math11-f.dtd";

// The page is well formed and every formula on its own valid against the XHTML 1.1 plus
// MathML 2.0 DTD; the number of formulas checked, or -1 when a tool or the DTD is missing.
inline int CheckPage(const std::string& page, const std::string& dir) {
    WriteText(dir + "page.xml", page);
    if (!QFile::exists(QString::fromLatin1(kMathDtd))) return -1;
    // The DTD the page names, beside it, for its entities.
    QFile::copy(QString::fromLatin1(kMathDtd), QString::fromStdString(dir + "mathml.dtd"));
    const ToolRun parsed = RunTool("xmllint", {"--noout", "--loaddtd", "page.xml"}, dir);
    if (!parsed.found) return -1;
    // xmllint ends well even for undefined entities: its output is the verdict.
    EXPECT_EQ(parsed.output, "") << page;
    EXPECT_EQ(parsed.exitCode, 0);
    // Found by hand: a pattern match recurses once per character, past the stack's end for a
    // formula of a long number.
    int count = 0;
    for (size_t at = page.find("<math"); at != std::string::npos;
         at = page.find("<math", at + 1), ++count) {
        const size_t end = page.find("</math>", at);
        if (end == std::string::npos) break;
        const std::string formula = page.substr(at, end + 7 - at);
        const std::string name = "math" + std::to_string(count) + ".xml";
        WriteText(dir + name,
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE math SYSTEM \"mathml.dtd\">\n" + formula);
        const ToolRun valid = RunTool("xmllint", {"--noout", "--valid", name.c_str()}, dir);
        EXPECT_EQ(valid.output, "") << formula;
    }
    return count;
}

// The page read by an XML reader that has only the page: no DTD beside it and no network, as
// an XML tool or an XSLT step reads it. Every character it holds must be one XML itself knows.
// False when xmllint is missing.
inline bool CheckPageAlone(const std::string& page, const std::string& dir) {
    const std::string alone = dir + "alone/";
    QDir().mkpath(QString::fromStdString(alone));
    WriteText(alone + "page.xml", page);
    const ToolRun read = RunTool("xmllint", {"--noout", "--nonet", "page.xml"}, alone);
    if (!read.found) return false;
    EXPECT_EQ(read.output, "") << page;
    EXPECT_EQ(read.exitCode, 0);
    return true;
}

} // namespace exporttest
