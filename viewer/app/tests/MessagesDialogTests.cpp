// The message list without the main window: notices on one line, newest last, and a bound on
// how many it keeps.
#include "viewer/app/dialogs/CMessagesDlg.h"

#include <QListWidget>

#include <gtest/gtest.h>

namespace {

TEST(MessagesDialogTest, NoticesShowOnOneLineNewestLast) {
    CMessagesDlg list(nullptr);
    const QDateTime at(QDate(2026, 12, 17), QTime(7, 5, 9));
    struct Case {
        const char* name;
        QString notice, shown;
    };
    const Case cases[] = {
        {"a line broken for a box", "Warning. Grid has been switched off because the grid\nstep",
         "07:05:09  Warning. Grid has been switched off because the grid step"},
        {"reasons on lines of their own", "Error loading DWG:\r\n  bad section\n\nmap",
         "07:05:09  Error loading DWG: bad section map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.Add(c.notice, at);
        EXPECT_EQ(list.List()->item(list.List()->count() - 1)->text(), c.shown);
        EXPECT_EQ(list.Entries().back().text, c.notice);
    }
}

TEST(MessagesDialogTest, TheOldestNoticesMakeRoomPastTheBound) {
    CMessagesDlg list(nullptr);
    for (int i = 0; i < 1005; ++i)
        list.Add(QString("notice %1").arg(i));
    EXPECT_EQ(list.Entries().size(), 1000u);
    EXPECT_EQ(list.List()->count(), 1000);
    EXPECT_EQ(list.Entries().front().text, "notice 5");
    EXPECT_TRUE(list.List()->item(999)->text().endsWith("notice 1004"));
}

} // namespace
