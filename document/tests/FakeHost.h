/*
 * Every override returns a public field, stores its argument in one, appends a record to a vector
 * or moves a counter, so a test sets the answers before a call and reads the fields after it. Each
 * Begin raises a depth and each End lowers it, so a depth of zero after a run means the calls
 * paired up. drawCount only grows, so it tells how many draws began.
 */
#pragma once

// A document host that records what the document asks of the framework: messages, reports,
// the title, the wait cursor and window drawing (which must end balanced), the placement and
// the positions selected. The save dialog answers `saveAnswer`, a question `yesAnswer`.

#include "document/DocPos.h"
#include "document/DocumentHost.h"
#include "platform/Exceptions.h"

#include <optional>
#include <string>
#include <vector>

namespace fakes {

class Host final : public DocumentHost {
public:
    // One ReportSaveLoadError call; what holds the text of the exception's what(), kept as a
    // string so the record outlives the exception.
    struct Report {
        std::string path;
        std::string what;
        bool saving;
        Prompt prompt;
    };
    // The three arguments of one AskSaveFileName call, in the order they were passed.
    struct Dialog {
        std::string extension, proposed, filter;
    };

    std::string GetTitle() const override { return title; }
    void SetTitle(const std::string& text) override { title = text; }
    void UpdateFrameCounts() override { ++frameUpdates; }
    std::string GetPathName() const override { return path; }
    bool IsModified() const override { return modified; }
    void SetModified(bool flag) override { modified = flag; }

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    // The question is logged before the answer, so questions counts every ask even though each one
    // gets the same yesAnswer.
    bool AskYesNo(const std::string& question) override {
        questions.push_back(question);
        return yesAnswer;
    }
    void ReportSaveLoadError(const std::string& file, const platform::Exception& error, bool saving,
                             Prompt prompt) override {
        reports.push_back({file, error.what(), saving, prompt});
    }
    std::optional<std::string> AskSaveFileName(const std::string& extension,
                                               const std::string& proposed,
                                               const std::string& filter) override {
        dialogs.push_back({extension, proposed, filter});
        // saveAnswer starts empty, so unless a test sets it every dialog returns no name.
        return saveAnswer;
    }

    void BeginWaitCursor() override { ++waitDepth; }
    void EndWaitCursor() override { --waitDepth; }
    void BeginWindowDraw() override {
        ++drawDepth;
        ++drawCount;
    }
    void EndWindowDraw() override { --drawDepth; }

    Rect GetFramePlacement() const override { return placement; }
    void SetFramePlacement(const Rect& rect) override { placement = rect; }
    void SelectPosition(const DocPos& pos) override { selected.push_back(pos); }
    void ShowBody() override { ++bodiesShown; }

    std::string title;
    std::string path;
    bool modified = false;
    int frameUpdates = 0;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool yesAnswer = false;
    std::vector<Report> reports;
    std::vector<Dialog> dialogs;
    std::optional<std::string> saveAnswer;
    int waitDepth = 0;
    int drawDepth = 0;
    int drawCount = 0;
    // The placement GetFramePlacement reports until SetFramePlacement replaces it.
    Rect placement{0, 0, 600, 480};
    std::vector<DocPos> selected;
    int bodiesShown = 0;
};

} // namespace fakes
