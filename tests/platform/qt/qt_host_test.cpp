/*
 * Drives QtHost without a user: hooks receive each dialog as it opens, record what it shows and
 * click, accept or reject it, and the test then checks what the host call returned. Window
 * messages go to a small QObject registered under a handle, which shows when posted and sent
 * messages arrive. The remaining tests cover sleeping, the conversion of file filters and the end
 * of the application.
 */
#include "platform/qt/qt_host.h"
#include "platform/qt/window_registry.h"
#include "tests/platform/qt/qt_app.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QMessageBox>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {
namespace {

using namespace platform;

class QtHostTest : public ::testing::Test {
protected:
    void SetUp() override { qtApp(); }
    QtHost host;
};

// Clicks the button with this caption and records what the box showed.
struct BoxSeen {
    QString title, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool topmost = false;
};

// The hook keeps a reference to seen, so seen must live until the box has been answered; the
// caption is copied.
void answerWith(QtHost& host, BoxSeen& seen, QString click) {
    host.setBoxHook([&seen, click](QMessageBox& box) {
        seen.title = box.windowTitle();
        seen.text = box.text();
        seen.icon = box.icon();
        seen.topmost = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        for (auto* b : box.buttons()) seen.buttons << b->text();
        // The order of the buttons depends on the platform's layout, so they are sorted to match
        // the table, where "&" comes before letters.
        seen.buttons.sort();
        if (click.isEmpty()) {
            box.reject();
            return;
        }
        for (auto* b : box.buttons())
            if (b->text() == click) b->click();
    });
}

TEST_F(QtHostTest, BoxesHaveTheSystemsButtonsAndAnswerWithTheOneClicked) {
    struct Case {
        MsgButtons buttons;
        QStringList captions;   // sorted
        QString click;          // empty: closed without a button
        MsgResult expected;
    } cases[] = {
        {MsgButtons::Ok, {"OK"}, "OK", MsgResult::Ok},
        {MsgButtons::OkCancel, {"Cancel", "OK"}, "Cancel", MsgResult::Cancel},
        {MsgButtons::OkCancel, {"Cancel", "OK"}, "", MsgResult::Cancel},
        {MsgButtons::YesNo, {"&No", "&Yes"}, "&No", MsgResult::No},
        {MsgButtons::YesNo, {"&No", "&Yes"}, "&Yes", MsgResult::Yes},
        {MsgButtons::YesNoCancel, {"&No", "&Yes", "Cancel"}, "Cancel", MsgResult::Cancel},
        {MsgButtons::RetryCancel, {"&Retry", "Cancel"}, "&Retry", MsgResult::Retry},
        {MsgButtons::AbortRetryIgnore, {"&Abort", "&Ignore", "&Retry"}, "&Ignore", MsgResult::Ignore},
    };
    for (const auto& c : cases) {
        // Made afresh for each case, because the hook appends captions and would otherwise add to
        // those of the box before.
        BoxSeen seen;
        answerWith(host, seen, c.click);
        MessageBoxRequest request;
        request.caption = "Legacy warning";
        request.text = "Caf\xE9 \x80 5";  // CP1252: e-acute and the euro sign
        request.buttons = c.buttons;
        request.icon = MsgIcon::Warning;
        request.topmost = true;
        EXPECT_EQ(host.showMessage(request), c.expected) << c.click.toStdString();
        EXPECT_EQ(seen.buttons, c.captions);
        EXPECT_EQ(seen.title, "Legacy warning");
        EXPECT_EQ(seen.text, QString::fromUtf8("Caf\u00e9 \u20ac 5"));
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_TRUE(seen.topmost);
    }
}

// Records each window message and answers with twice its wparam, so a test can tell a real answer
// from a default 0.
class Receiver final : public QObject {
public:
    bool event(QEvent* e) override {
        // The type check has to come before the cast, as other events are not of this class.
        if (e->type() != WindowMessageEvent::eventType()) return QObject::event(e);
        auto* m = static_cast<WindowMessageEvent*>(e);
        got.push_back(m->message());
        m->result = m->message().wparam * 2;
        return true;
    }
    std::vector<WindowMessage> got;
};

TEST_F(QtHostTest, PostedMessagesWaitForThePumpAndSentOnesAnswer) {
    Receiver r;
    const WindowHandle h = windowRegistry().add(&r);
    ASSERT_NE(h, 0u);
    // Adding the same object again gives back its handle, not a second one.
    EXPECT_EQ(windowRegistry().add(&r), h);

    host.postMessage({h, 3025, 1, 2});
    EXPECT_TRUE(r.got.empty());
    host.pumpEvents();
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_EQ(r.got[0].message, 3025u);
    EXPECT_EQ(r.got[0].lparam, 2);

    // A sent message is handled within the call, without a pump, and 21 comes back as 42.
    EXPECT_EQ(host.sendMessage({h, 7, 21, 0}), 42);
    EXPECT_EQ(r.got.size(), 2u);
}

TEST_F(QtHostTest, MessagesToAWindowThatIsGoneAreDropped) {
    WindowHandle h = 0;
    {
        // The receiver dies at the end of this block, and its handle must stop resolving then.
        Receiver gone;
        h = windowRegistry().add(&gone);
    }
    EXPECT_EQ(windowRegistry().find(h), nullptr);
    host.postMessage({h, 1, 0, 0});
    host.pumpEvents();
    // A living receiver would have answered 10 here, so 0 shows that nothing took the message.
    EXPECT_EQ(host.sendMessage({h, 1, 5, 0}), 0);
    EXPECT_EQ(host.sendMessage({999999, 1, 5, 0}), 0);
}

TEST_F(QtHostTest, SleepingLetsWindowMessagesThrough) {
    Receiver r;
    const WindowHandle h = windowRegistry().add(&r);
    host.postMessage({h, 2125, 0, 0});
    const auto before = host.monotonicNow();
    // No pumpEvents call follows, so the posted message can only have arrived during the sleep,
    // which must still last its full 20 ms.
    host.sleepFor(std::chrono::milliseconds(20));
    EXPECT_GE(host.monotonicNow() - before, std::chrono::milliseconds(20));
    EXPECT_EQ(r.got.size(), 1u);
}

TEST(QtFileFilter, WindowsFiltersBecomeQtFiltersMatchingAnyCase) {
    EXPECT_EQ(qtFileFilter("QEL 7i Run Programs (RWN)|*.RWN|QEL 5.1 Run Programs (RUN)|*.RUN"),
              "QEL 7i Run Programs (RWN) (*.RWN *.rwn);;QEL 5.1 Run Programs (RUN) (*.RUN *.run)");
    // Labels and patterns alternate between the bars. Each pattern is given in upper and lower
    // case, so two become four, while "*" has no letters and stays single.
    EXPECT_EQ(qtFileFilter("Text|*.TXT;*.LST|All|*"), "Text (*.TXT *.txt *.LST *.lst);;All (*)");
    EXPECT_EQ(qtFileFilter(""), "");
    // A label without a pattern gives no filter at all.
    EXPECT_EQ(qtFileFilter("Lonely"), "");
}

TEST_F(QtHostTest, FileDialogHookAnswersAndPrinterNameIsNeverEmpty) {
    FileDialogRequest seen;
    // The hook's return value becomes the answer of fileDialog, and the copy in seen shows that
    // the request arrived intact.
    host.setFileDialogHook([&](const FileDialogRequest& r) {
        seen = r;
        return std::optional<std::string>("/tmp/A.RWN");
    });
    FileDialogRequest request;
    request.caption = "Find QEL Program";
    EXPECT_EQ(host.fileDialog(request), std::optional<std::string>("/tmp/A.RWN"));
    EXPECT_EQ(seen.caption, "Find QEL Program");
    EXPECT_FALSE(host.printerName().empty());
}

// The chosen colour comes back with the red byte lowest; a cancelled dialog gives nothing.
TEST_F(QtHostTest, ColourDialogAnswersInTheProgramsNotationAndCancels) {
    host.setDialogHook([](QDialog& d) {
        auto* colors = qobject_cast<QColorDialog*>(&d);
        ASSERT_NE(colors, nullptr);
        colors->setCurrentColor(QColor(0x12, 0x34, 0x56));
        colors->accept();
    });
    // Red 12, green 34 and blue 56 are packed from the lowest byte up, which reads 563412 in hex.
    EXPECT_EQ(host.colorDialog(), std::optional<std::uint32_t>(0x563412));
    // This replaces the accepting hook and serves the colour and the printer dialog alike.
    host.setDialogHook([](QDialog& d) { d.reject(); });
    EXPECT_EQ(host.colorDialog(), std::nullopt);
    EXPECT_EQ(host.printerDialog(), std::nullopt);
}

TEST_F(QtHostTest, TerminateEndsTheEventLoopAfterTheCurrentEvent) {
    host.terminateApplication();
    // The flag is set at once, although no event loop is running yet.
    EXPECT_TRUE(host.terminated());
    // The queued exit ends a loop that runs afterwards.
    EXPECT_EQ(QApplication::exec(), 0);
}

}  // namespace
}  // namespace qv::test
