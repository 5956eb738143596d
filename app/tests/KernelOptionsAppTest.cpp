// The kernel's settings in the running editor with the stand-in kernel: the Kernel menu's
// Calculation Options and Term Ordering edit the profile and reach the kernel, and Connection
// Options decides what the next Start Kernel does.

#include "ServerFixture.h"
#include "app/CommandIds.h"
#include "app/KernelOptions.h"
#include "app/tests/KernelAppFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

using namespace kernelapp;

// Writes a kernel node's text into a Str255 through WriteText, or gives "<null>" for an empty
// pointer, so each expectation compares one readable string.
std::string TextOf(const NodePtr& node) {
    if (!node) return "<null>";
    Str255 text;
    node->WriteText(text);
    return text.ToCString();
}

using KernelOptionsAppTest = KernelAppTest;

// Accepting Term Ordering after New, Use Ordering and Make Default must reach both the running
// kernel and the profile. Cancelling after Delete must change neither.
TEST_F(KernelOptionsAppTest, TermOrderingEditsWhatTheKernelUses) {
    ASSERT_TRUE(StartFromMenu());
    std::vector<QString> shown;
    // The session calls runDialog for every modal it runs, so this one lambda answers both the
    // term list and the edit dialog that its New button opens. The edit dialog is tested for
    // first, and any other dialog is rejected.
    Profiled().runDialog = [&](QDialog& dialog) {
        if (auto* edit = dynamic_cast<EditTermPriorityDlg*>(&dialog)) {
            edit->SymbolEdit()->setText(QStringLiteral("q"));
            edit->PriorityEdit()->setText(QStringLiteral("5"));
            edit->accept();
            return edit->result();
        }
        auto* terms = dynamic_cast<TermOrderDialog*>(&dialog);
        if (terms == nullptr) return int(QDialog::Rejected);
        for (int i = 0; i < terms->List()->count(); ++i)
            shown.push_back(terms->List()->item(i)->text());
        terms->findChild<QPushButton*>(QStringLiteral("new"))->click();
        terms->UseOrdering()->click();
        terms->findChild<QPushButton*>(QStringLiteral("makeDefault"))->click();
        // The term dialog is never accepted itself; returning Accepted is what makes the session
        // take its changes.
        return int(QDialog::Accepted);
    };
    Choose(cmd::kTermOrdering);
    // The stand-in kernel's own ordering was shown.
    EXPECT_EQ(shown, (std::vector<QString>{"x - 3  ", "y - 2  ", "z - 1  "}));
    // The kernel now lists q with priority 5 ahead of x, y and z. The leading True is where the
    // later test, which never clicks Use Ordering, gets False.
    EXPECT_EQ(TextOf(session->GetSortPriorities(false)), "{True,{{q,5},{x,3},{y,2},{z,1}}}");
    EXPECT_EQ(Profile().value("Term Ordering/Term Count").toInt(), 4);

    // Cancel sends nothing.
    Profiled().runDialog = [](QDialog& dialog) {
        // Delete is clicked before rejecting, so the unchanged list below shows that nothing from
        // a rejected dialog is sent.
        if (auto* terms = dynamic_cast<TermOrderDialog*>(&dialog))
            terms->findChild<QPushButton*>(QStringLiteral("delete"))->click();
        return int(QDialog::Rejected);
    };
    Choose(cmd::kTermOrdering);
    EXPECT_EQ(TextOf(session->GetSortPriorities(false)), "{True,{{q,5},{x,3},{y,2},{z,1}}}");
    // The streamed message is evaluated only when the expectation fails, so front() is reached
    // only when the vector holds a message.
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
}

// The rows of the Term Ordering list, as the person reads them.
QStringList Rows(const QListWidget* list) {
    // Rows are returned top to bottom, in the list's own order.
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows.append(list->item(i)->text());
    return rows;
}

// Replaces what a field holds by typing, as the person does.
void TypeInto(QLineEdit* field, const char* text) {
    // Ctrl+A selects what the field already holds, so the typed keys replace it instead of being
    // appended.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QLatin1String(text));
}

// Finds a button by its object name. If the button is missing, the ASSERT returns from this
// function and no click is made.
void Press(QWidget* dialog, const char* button) {
    auto* pressed = dialog->findChild<QPushButton*>(QLatin1String(button));
    ASSERT_NE(pressed, nullptr) << button;
    QTest::mouseClick(pressed, Qt::LeftButton);
}

// The same as the first test, but through real key presses and clicks. It also checks that a
// letter already listed is refused.
TEST_F(KernelOptionsAppTest, TermPrioritiesAreTypedInAndEachLetterIsListedOnce) {
    ASSERT_TRUE(StartFromMenu());
    QStringList shown;
    QString refusal;
    bool refusedEditStaysOpen = false;
    // Each WhenModalOpens handler is registered before the press that opens its dialog, because
    // that press blocks inside the dialog until the handler closes it.
    shelltest::WhenModalOpens(frame, [&](QWidget* window) {
        auto* terms = dynamic_cast<TermOrderDialog*>(window);
        ASSERT_NE(terms, nullptr);
        // New opens with an empty symbol, so the letter typed is the symbol.
        shelltest::WhenModalOpens(terms, [](QWidget* window) {
            auto* edit = dynamic_cast<EditTermPriorityDlg*>(window);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->SymbolEdit()->text(), QString());
            TypeInto(edit->SymbolEdit(), "q");
            TypeInto(edit->PriorityEdit(), "5");
            Press(edit, "1");
        });
        Press(terms, "new");
        EXPECT_EQ(Rows(terms->List()), (QStringList{"q - 5  ", "x - 3  ", "y - 2  ", "z - 1  "}));

        // Editing y into x, which is listed already, is refused with a message and the dialog
        // stays open for another letter.
        terms->List()->setCurrentRow(2);
        // Row 2 after the insertion is y, which the edit dialog shows as its starting symbol.
        shelltest::WhenModalOpens(terms, [&](QWidget* window) {
            auto* edit = dynamic_cast<EditTermPriorityDlg*>(window);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->SymbolEdit()->text(), QStringLiteral("y"));
            TypeInto(edit->SymbolEdit(), "x");
            // The refusal comes as a message box owned by the edit dialog. The handler keeps its
            // text and accepts it so that the edit can go on.
            shelltest::WhenModalOpens(edit, [&](QWidget* box) {
                auto* message = qobject_cast<QMessageBox*>(box);
                ASSERT_NE(message, nullptr);
                refusal = message->text();
                message->accept();
            });
            Press(edit, "1");
            // Measured right after the refused press: the edit dialog must still be showing for
            // the second attempt with w.
            refusedEditStaysOpen = edit->isVisible();
            TypeInto(edit->SymbolEdit(), "w");
            Press(edit, "1");
        });
        Press(terms, "edit");
        // Captured before Make Default, so the profile can be compared against what the person
        // saw.
        shown = Rows(terms->List());
        Press(terms, "makeDefault");
        Press(terms, "1");
    });
    Choose(cmd::kTermOrdering);
    EXPECT_EQ(refusal, QString::fromLatin1(EditTermPriorityDlg::kTakenMessage).arg("x"));
    EXPECT_TRUE(refusedEditStaysOpen);
    EXPECT_EQ(shown, (QStringList{"q - 5  ", "x - 3  ", "w - 2  ", "z - 1  "}));
    // Use Ordering was not clicked in this test, and the kernel's flag reads False.
    EXPECT_EQ(TextOf(session->GetSortPriorities(false)), "{False,{{q,5},{x,3},{w,2},{z,1}}}");

    // What Make Default kept reads back as it was shown: Use Defaults brings the same entries
    // (in letter order), and the count agrees with them.
    EXPECT_EQ(Profile().value("Term Ordering/Term Count").toInt(), shown.size());
    // A second opening of the dialog presses Use Defaults and reads the rows that the profile
    // brings back.
    QStringList readBack;
    shelltest::WhenModalOpens(frame, [&](QWidget* window) {
        auto* terms = dynamic_cast<TermOrderDialog*>(window);
        ASSERT_NE(terms, nullptr);
        Press(terms, "useDefaults");
        readBack = Rows(terms->List());
        Press(terms, "2");
    });
    Choose(cmd::kTermOrdering);
    // Use Defaults lists entries in letter order, so `shown` is sorted before the comparison: q,
    // w, x, z.
    shown.sort();
    EXPECT_EQ(readBack, shown);
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
}

// The Calculation Options dialog is given a default variable of t and a precision of 25. Both must
// land in the session's preferences and under the Kernel Preferences profile keys, and the kernel
// stays connected.
TEST_F(KernelOptionsAppTest, CalculationOptionsAreKeptAndSent) {
    ASSERT_TRUE(StartFromMenu());
    Profiled().runDialog = [](QDialog& dialog) {
        auto* prefs = dynamic_cast<CalculationOptionsDlg*>(&dialog);
        if (prefs == nullptr) return int(QDialog::Rejected);
        prefs->DefaultVariable()->setText(QStringLiteral("t"));
        prefs->Precision()->setText(QStringLiteral("25"));
        prefs->accept();
        return prefs->result();
    };
    Choose(cmd::kCalculationOptions);
    EXPECT_EQ(session->Prefs().defaultVariable.View(), "t");
    EXPECT_EQ(session->Prefs().precision, 25);
    EXPECT_EQ(Profile().value("Kernel Preferences/Default Variable").toString(), "t");
    EXPECT_EQ(Profile().value("Kernel Preferences/Precision").toInt(), 25);
    EXPECT_TRUE(session->IsConnected()) << "the kernel took the preferences";
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
}

// No kernel is started first, so the dialog must open on the local kernel. Choosing the server on
// loopback port 1 only records the choice; it does not connect.
TEST_F(KernelOptionsAppTest, ConnectionOptionsChooseTheNextStart) {
    Profiled().runDialog = [](QDialog& dialog) {
        auto* options = dynamic_cast<ConnectionOptionsDlg*>(&dialog);
        if (options == nullptr) return int(QDialog::Rejected);
        EXPECT_TRUE(options->LocalButton()->isChecked());
        options->ServerButton()->click();
        options->HostEdit()->setText(QStringLiteral("127.0.0.1"));
        options->PortEdit()->setText(QStringLiteral("1"));
        options->accept();
        return options->result();
    };
    Choose(cmd::kConnectionOptions);
    EXPECT_EQ(Profile().value("Kernel Connection/Kernel").toString(), "remote");
    EXPECT_EQ(Profile().value("Kernel Connection/Server").toString(), "127.0.0.1");
    // The session's settings follow the dialog at once, not only at the next start.
    EXPECT_FALSE(session->Settings().useLocalKernel);
    EXPECT_EQ(session->Settings().loginPort, 1);

    // Back to the local kernel: Start Kernel launches it again.
    ChooseLocal();
    EXPECT_EQ(Profile().value("Kernel Connection/Kernel").toString(), "local");
    // After switching back to local, Start Kernel launches the local program again instead of
    // trying the server.
    ASSERT_TRUE(StartFromMenu());
    EXPECT_FALSE(session->IsRemote());
}

TEST_F(KernelOptionsAppTest, StartKernelAsksWhereAKernelNotFoundIs) {
    // The profile is pointed at a folder with no kernel. LoadProfile makes the session read it,
    // since the session was already set up from the earlier profile.
    Profile().setValue("Kernel Connection/Kernel", "local");
    Profile().setValue("Kernel Connection/Kernel Path", "/nonexistent/kernels");
    Profile().sync();
    Profiled().LoadProfile();
    int asked = 0;
    // Cancel: the start ends with the one message, and nothing is kept.
    Profiled().askKernelFile = [&] {
        ++asked;
        return QString();
    };
    EXPECT_FALSE(StartFromMenu());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(messages, std::vector<QString>{"Can not locate the Oskaria kernel."});
    // A cancelled question leaves the stored kernel path as it was.
    EXPECT_EQ(Profile().value("Kernel Connection/Kernel Path").toString(), "/nonexistent/kernels");

    // The program chosen: its folder is kept, and the kernel starts from there.
    const QString folder = QCoreApplication::applicationDirPath();
    // This time the question answers with the program beside the editor. Its folder, not the file,
    // is what gets kept.
    Profiled().askKernelFile = [&] {
        ++asked;
        return folder + QStringLiteral("/OskariaKernel.exe");
    };
    ASSERT_TRUE(StartFromMenu());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Profile().value("Kernel Connection/Kernel Path").toString(), folder);
    Choose(cmd::kQuitKernel);
    ASSERT_TRUE(StartFromMenu());
    // After Quit Kernel, the next start finds the program in the kept folder and does not ask
    // again, so `asked` stays at 2.
    EXPECT_EQ(asked, 2) << "found where it was shown";
}

// The kernel program in the folder chosen under Connection Options is the one that runs, not
// the one beside the editor: the file the started process runs is the chosen one, whatever
// the folder's name holds.
TEST_F(KernelOptionsAppTest, TheKernelOfTheChosenFolderIsTheOneLaunched) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    // The second folder name holds double quotes and an apostrophe, so the launch must pass the
    // path through unchanged.
    for (const char* name : {"other kernel", "the \"new\" kernel's folder"}) {
        SCOPED_TRACE(name);
        const QString folder = temporary.path() + QLatin1Char('/') + QString::fromLatin1(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString copy = folder + QStringLiteral("/OskariaKernel.exe");
        ASSERT_TRUE(QFile::copy(
            QCoreApplication::applicationDirPath() + QStringLiteral("/OskariaKernel.exe"), copy));
        // The copy is given owner read, write and execute permission so that it can be run as a
        // program.
        ASSERT_TRUE(
            QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        Profiled().runDialog = [&](QDialog& dialog) {
            auto* options = dynamic_cast<ConnectionOptionsDlg*>(&dialog);
            if (options == nullptr) return int(QDialog::Rejected);
            // The dialog's own askKernelFile answers the Change button with the copy. Its folder
            // becomes the stored kernel path.
            options->askKernelFile = [&] { return copy; };
            options->LocalButton()->click();
            options->ChangeButton()->click();
            options->accept();
            return options->result();
        };
        Choose(cmd::kConnectionOptions);
        EXPECT_EQ(Profile().value("Kernel Connection/Kernel Path").toString(), folder);
        ASSERT_TRUE(StartFromMenu()) << (messages.empty() ? "" : messages[0].toStdString());
        const pid_t kernel = session->KernelProcess();
        ASSERT_GT(kernel, 0);
        // On Linux, /proc/<pid>/exe links to the file the process runs. It is compared with the
        // canonical path of the copy so that symbolic links in the temporary path do not matter.
        const QString running = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(kernel));
        EXPECT_EQ(running.toStdString(), QFileInfo(copy).canonicalFilePath().toStdString());
        EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
        // Ended without running its exit: the sanitizers' report at a program's exit cannot
        // name a program whose path holds a double quote, and stalls.
        ::kill(kernel, SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(RunningKernels().empty(), 60000);
        Choose(cmd::kQuitKernel);
        messages.clear();
    }
}

// Each row pairs what the scripted server does with the one message a failed start must show. The
// first row has an empty script and a wrong password, the second leaves no minutes, and the third
// has the server report every kernel in use.
TEST_F(KernelOptionsAppTest, StartKernelLogsIntoTheServerTheOptionsName) {
    struct Row {
        const char* name;
        const char* script;
        const char* password;
        int minutes;
        const char* message;
    };
    const Row rows[] = {
        {"a wrong password", "", "wrong", 30,
         "The server has rejected your connection because your password is incorrect.\nCheck "
         "your password in the connection options dialog box."},
        {"no minutes left", "server login-reply 2\n", "secret", 0,
         "The server has rejected your connection because you have used up all of your server "
         "time."},
        {"every kernel in use", "server kernel-reply 2\n", "secret", 30,
         "The server has rejected your connection because all available kernels are in use."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fixture's server is given /bin/false as its kernel command, a script for its replies
        // and the account's minutes.
        kerneltest::CalcServerFixture server({"/bin/false"}, row.script, row.minutes);
        ASSERT_TRUE(server.started);
        ChooseServer(server.server->loginPort(), row.password);
        // Cleared after choosing the server, so only the start's own messages are counted.
        messages.clear();
        EXPECT_FALSE(StartFromMenu());
        EXPECT_EQ(messages, std::vector<QString>{QString::fromLatin1(row.message)});
        // After each refusal Start Kernel is enabled again, so the next row starts from the same
        // menu state.
        EXPECT_TRUE(Enabled(cmd::kStartKernel)) << "a person can try again";
    }
}

} // namespace
