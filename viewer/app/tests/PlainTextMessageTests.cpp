// Message boxes show outside text as the characters it holds: a file name with markup in it is
// never rendered as an image or bold text, in the library hook and in the program's prompts.
#include "viewer/app/frame/AppPrompts.h"
#include "viewer/app/frame/LibraryMessageBox.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <string>

namespace {

const char kMarkupName[] = "<img src=\"file:///etc/x.png\"><b>bold</b> part.qmx";

struct Shown {
    bool seen = false;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
};

// Runs `show`, reads the message box it opens and closes it with Escape.
Shown ReadBoxOf(const std::function<void()>& show) {
    Shown shown;
    std::function<void()> look;
    look = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(10, look);
            return;
        }
        shown.seen = true;
        shown.format = box->textFormat();
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label"))
            shown.text = label->text();
        box->reject();
    };
    QTimer::singleShot(0, look);
    show();
    return shown;
}

TEST(PlainTextMessageTest, MarkupInAFileNameShowsAsItsCharacters) {
    DialogPrompts prompts(nullptr);
    struct Case {
        const char* name;
        std::function<void()> show;
        QString text;
    };
    const Case cases[] = {
        {"library hook",
         [] {
             ShowLibraryMessageBox(std::string("Cannot open ") + kMarkupName, "Kalvex", kx::MB_OK);
         },
         QString("Cannot open ") + kMarkupName},
        {"save changes prompt", [&] { prompts.AskSaveChanges(kMarkupName); },
         QString("Save changes to ") + kMarkupName + "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = ReadBoxOf(c.show);
        ASSERT_TRUE(shown.seen);
        EXPECT_EQ(shown.format, Qt::PlainText);
        EXPECT_EQ(shown.text, c.text);
    }
}

} // namespace
