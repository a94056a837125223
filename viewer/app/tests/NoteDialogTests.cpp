// The Note dialog on Qt's offscreen platform: its strings in and out, the Open HyperLink button
// through the view host's opener, and the browse button's file as the hyperlink.
#include "viewer/app/dialogs/CNoteDlg.h"
#include "viewer/app/dialogs/CNoteFontDlg.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/panebase/ViewHost.h"

#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class OpenerHost : public StandInViewHost {
public:
    bool OpenUrl(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class NoteDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallViewHost(&host_);
        oldHook_ = kx::SetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            boxes_.push_back(text);
            return kx::IDOK;
        });
    }
    void TearDown() override {
        kx::SetMessageBoxHook(oldHook_);
        InstallViewHost(nullptr);
    }
    QLineEdit* Edit(const char* id) { return dialog_.findChild<QLineEdit*>(id); }
    void Press(const char* id) { dialog_.findChild<QPushButton*>(id)->click(); }

    CNoteDlg dialog_;
    OpenerHost host_;
    std::vector<std::string> boxes_;
    kx::MessageBoxHook oldHook_;
};

TEST_F(NoteDialogTest, ShowsItsStringsAndGivesBackWhatOkLeaves) {
    dialog_.m_strTitle = "Title";
    dialog_.m_strText = "Line 1\nLine 2";
    dialog_.m_strHyperLink = "https://example.org";
    QTimer::singleShot(0, [this] {
        EXPECT_EQ(Edit("1106")->text(), "Title");
        EXPECT_EQ(dialog_.findChild<QPlainTextEdit*>("1003")->toPlainText(), "Line 1\nLine 2");
        Edit("1106")->setText("Changed");
        dialog_.accept();
    });
    ASSERT_EQ(dialog_.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dialog_.m_strTitle, "Changed");
    EXPECT_EQ(dialog_.m_strHyperLink, "https://example.org");
}

TEST_F(NoteDialogTest, OpenHyperLinkOpensTheFieldsLinkAndDoesNothingWhenItIsEmpty) {
    dialog_.UpdateData(false);
    Press("1028");
    EXPECT_TRUE(host_.opened.empty());
    EXPECT_TRUE(boxes_.empty());

    Edit("1009")->setText("/srv/plans/plan A.pdf");
    Press("1028");
    EXPECT_EQ(host_.opened, std::vector<std::string>{"file:///srv/plans/plan%20A.pdf"});

    Edit("1009")->setText("cmd.exe /c del *");
    Press("1028");
    EXPECT_EQ(boxes_, std::vector<std::string>{"Error in HyperLink Name"});
    EXPECT_EQ(host_.opened.size(), 1u);
}

TEST_F(NoteDialogTest, BrowseFillsInTheChosenFileAndCancelKeepsTheField) {
    QString chosen = "/home/ann/notes/part 7.pdf";
    dialog_.m_chooseFile = [&chosen](QWidget*) { return chosen; };
    dialog_.UpdateData(false);
    Edit("1106")->setText("typed before browsing");
    Press("1029");
    EXPECT_EQ(Edit("1009")->text(), chosen);
    EXPECT_EQ(Edit("1106")->text(), "typed before browsing");
    chosen.clear();
    Press("1029");
    EXPECT_EQ(Edit("1009")->text(), "/home/ann/notes/part 7.pdf");
}

// The font dialog shows the record in points; OK on it unchanged keeps the record's bytes (a
// face the desktop substitutes and a size the chooser rounds included), a new size and style
// are written, and the colour goes both ways.
TEST(NoteFontDialogTest, OkKeepsAnUntouchedRecordAndWritesAChange) {
    tagZELLOGFONT record{};
    record.lfHeight = 10; // a cell height, as a new note's font has it
    std::strcpy(record.lfFaceName, "MS Sans Serif");
    for (bool change : {false, true}) {
        CNoteFontDlg dialog;
        dialog.m_logFont = record;
        dialog.m_color = 0x00FF0000; // blue
        QTimer::singleShot(0, [&dialog, change] {
            if (change) {
                QFont font = dialog.FontChooser()->currentFont();
                font.setPointSize(18);
                font.setItalic(true);
                dialog.FontChooser()->setCurrentFont(font);
                dialog.SetColor(QColor(255, 0, 0));
            }
            dialog.accept();
        });
        ASSERT_EQ(dialog.DoModal(), QDialog::Accepted);
        if (!change) {
            EXPECT_EQ(std::memcmp(&dialog.m_logFont, &record, sizeof record), 0);
            EXPECT_EQ(dialog.m_color, 0x00FF0000u);
        } else {
            EXPECT_EQ(dialog.m_logFont.lfHeight, -24);
            EXPECT_EQ(dialog.m_logFont.lfItalic, 1);
            EXPECT_EQ(dialog.m_color, 0x000000FFu);
        }
    }
}

} // namespace
