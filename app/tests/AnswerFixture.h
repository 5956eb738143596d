#pragma once

// What tests of the kernel's answers share: a document in the running editor with the stand-in
// kernel, formulas typed as a person types them, a calculation chosen from the kernel's offers,
// and the document copied or exported as a person does it.

#include "app/CommandIds.h"
#include "app/KernelOptions.h"
#include "app/WindowHost.h"
#include "app/tests/KernelAppFixture.h"
#include "document/CompList.h"
#include "document/CompSequence.h"
#include "document/DocRange.h"
#include "document/ParaComp.h"
#include "mathbox/MathBoxes.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kernelapp {

class AnswerTest : public KernelDocumentTest {
protected:
    // Calculation Options with `precision` typed into its field, confirmed with OK.
    void SetPrecision(int precision) {
        Profiled().runDialog = [precision](QDialog& dialog) {
            auto* prefs = dynamic_cast<CalculationOptionsDlg*>(&dialog);
            if (prefs == nullptr) return int(QDialog::Rejected);
            prefs->Precision()->setText(QString::number(precision));
            prefs->accept();
            return prefs->result();
        };
        Choose(cmd::kCalculationOptions);
        ASSERT_EQ(session->Prefs().precision, precision);
    }
    // A new plain equation, built by `type`, selected whole; the kernel's offer `choice` runs
    // on it. The answer's paragraph, or 0 when none came.
    int32_t Calculate(const std::function<void()>& type, const char* choice) {
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        if (Page().GetCount() > 1 || Line(1).GetCount() > 0) QTest::keyClick(view, Qt::Key_Return);
        if (!Run(cmd::kParaPlainEquation)) return 0;
        const int32_t line = Page().GetCount();
        type();
        // From the end of the document, out of any box typed last, back to the line's start.
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
        if (view->Popup() == nullptr) {
            ADD_FAILURE() << "no offers for " << Text(line) << ": " << Status().toStdString();
            return 0;
        }
        const int32_t command = ChoiceId(choice);
        if (command == 0 || !Run(command)) return 0;
        return Page().GetCount() > line ? line + 1 : 0;
    }
    // Paragraph `paragraph` selected whole and copied with Edit > Copy: the clipboard's text.
    std::string CopiedParagraph(int32_t paragraph) {
        DocRange whole;
        whole.SelectList(&Line(paragraph));
        view->SelectRange(whole);
        if (!Run(cmd::kEditCopy)) return {};
        return QGuiApplication::clipboard()->text().toStdString();
    }
    // The last paragraph selected and copied with Edit > Copy: the text the clipboard holds.
    QString CopiedLastParagraph() {
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
        if (!Run(cmd::kEditCopy)) return {};
        return QGuiApplication::clipboard()->text();
    }
    // The Symbols bar's button for pi.
    void Pi() {
        int32_t id = shelltest::SymbolCommand(U'\U0001D70B');
        if (id == 0) id = shelltest::SymbolCommand(U'\u03C0');
        ASSERT_NE(id, 0) << "no pi on the Symbols bar";
        ASSERT_TRUE(Run(id));
    }
    // The person's way to cos(pi/4): the name, the bar's pi, the rest.
    std::function<void()> OfPi(const char* name, const char* over) {
        return [this, name, over] {
            QTest::keyClicks(view, (std::string(name) + "(").c_str());
            Pi();
            QTest::keyClicks(view, (std::string("/") + over).c_str());
            // Out of the fraction that "/" may have made, then the closing parenthesis.
            QTest::keyClick(view, Qt::Key_Right);
            QTest::keyClicks(view, ")");
        };
    }
    // The view's pixels of a paragraph, as the window shows it.
    QImage Shown(int32_t paragraph) {
        QCoreApplication::processEvents();
        const QImage whole = view->viewport()->grab().toImage();
        const Rect frame = Page().GetAt(paragraph)->GetFrame();
        const Point offset = view->ScrollOffset();
        return whole.copy(
            QRect(frame.left - offset.x, frame.top - offset.y, frame.Width(), frame.Height()));
    }
    // Every radical in a list and in the boxes it holds.
    static std::vector<SqrtComp*> Radicals(const CompList& list) {
        std::vector<SqrtComp*> found;
        for (int32_t i = 1; i <= list.GetCount(); ++i) {
            TextComp* comp = list.GetAt(i);
            if (auto* root = dynamic_cast<SqrtComp*>(comp)) found.push_back(root);
            for (int32_t n = 1; n <= comp->GetListCount(); ++n)
                for (SqrtComp* inner : Radicals(*comp->GetList(n)))
                    found.push_back(inner);
        }
        return found;
    }
    // File > Export as `command` into `folder`, which is kept for the test to look into.
    void ExportInto(QTemporaryDir& folder, int32_t command) {
        child->Host().askSaveFileName = [&](const std::string& proposed) {
            return std::optional<std::string>(
                folder.filePath(QString::fromStdString(proposed)).toStdString());
        };
        Choose(command);
    }
    // The document exported with `command` into a folder of the test's own: the text of the
    // file written with `extension`, or "" when none was.
    std::string Exported(int32_t command, const char* extension) {
        if (!m_exports) m_exports = std::make_unique<QTemporaryDir>();
        ExportInto(*m_exports, command);
        for (const QString& file : QDir(m_exports->path()).entryList(QDir::Files)) {
            if (!file.endsWith(QLatin1String(extension))) continue;
            QFile text(m_exports->filePath(file));
            if (text.open(QIODevice::ReadOnly)) return text.readAll().toStdString();
        }
        return std::string();
    }
    // Typed as the person types it.
    std::function<void()> Typed(const char* text) {
        return [this, text] { QTest::keyClicks(view, text); };
    }
    // A fraction from the Element menu, `top` over `bottom`.
    std::function<void()> Fraction(const char* top, const char* bottom) {
        return [this, top, bottom] {
            ASSERT_TRUE(Run(cmd::kElementFraction));
            QTest::keyClicks(view, top);
            QTest::keyClick(view, Qt::Key_Down);
            QTest::keyClicks(view, bottom);
            QTest::keyClick(view, Qt::Key_Right);
        };
    }
    // A square root from the Element menu.
    std::function<void()> Root(const char* radicand) {
        return [this, radicand] {
            ASSERT_TRUE(Run(cmd::kElementFraction + 3));
            QTest::keyClicks(view, radicand);
            QTest::keyClick(view, Qt::Key_Right);
        };
    }

    // A Symbols bar button by the character it shows.
    void Symbol(char32_t shown) {
        const int32_t id = shelltest::SymbolCommand(shown);
        ASSERT_NE(id, 0) << "no such sign on the Symbols bar";
        ASSERT_TRUE(Run(id));
    }
    // The text of the kernel's message while `run` runs (it is confirmed), or "" when none
    // came.
    QString Told(const std::function<void()>& run) {
        QString told;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, view, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            told = box->text();
            box->accept();
        });
        poll.start();
        run();
        return told;
    }
    // A 2 by 2 matrix from the Element menu, its cells typed in turn; the caret after it.
    std::function<void()> Matrix(const char* a, const char* b, const char* c, const char* d) {
        return [=] {
            shelltest::WhenModalOpens(frame, [](QWidget* window) {
                for (const char* field : {"1000", "1001"}) {
                    auto* count = window->findChild<QLineEdit*>(QString::fromLatin1(field));
                    count->selectAll();
                    QTest::keyClicks(count, QStringLiteral("2"));
                }
                window->findChild<QPushButton*>(QStringLiteral("1"))->click();
            });
            ASSERT_TRUE(Run(cmd::kElementFraction + 12));
            for (const char* cell : {a, b, c, d}) {
                if (cell != a) QTest::keyClick(view, Qt::Key_Tab);
                QTest::keyClicks(view, cell);
            }
            QTest::keyClick(view, Qt::Key_Right);
        };
    }

    std::unique_ptr<QTemporaryDir> m_exports;
};

} // namespace kernelapp
