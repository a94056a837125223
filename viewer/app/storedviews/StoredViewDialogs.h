// The stored-view dialogs: Add Stored View (a new name for the Views page's Add) and the Save,
// Recall and Delete View dialogs over a sorted list of the document's stored-view names. The
// caller fills the list with OnInitDialog, runs exec and reads the name after Accepted. Names
// are Windows-1252, as the stored views keep them; the controls keep the dialogs' ids as their
// object names ("1063" the list, "1062" and "1082" the name fields).
#pragma once

#include "viewer/view/panebase/ViewHost.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

class CAddStoredViewDlg : public QDialog {
public:
    explicit CAddStoredViewDlg(QWidget* parent = nullptr);
    // The name typed (at most kMaxNameLength characters), "" at construction.
    std::string m_strName;
    static constexpr int kMaxNameLength = 300;

    void accept() override;
    QLineEdit* NameField() const { return m_edit; }

private:
    QLineEdit* m_edit;
};

// The list dialog: the names sorted, the first row selected; OK takes the selected row's text
// (OK with no row selected is a Cancel).
class CDeleteViewDlg : public QDialog {
public:
    explicit CDeleteViewDlg(QWidget* parent = nullptr) : CDeleteViewDlg("Delete View", parent) {}
    void OnInitDialog(const std::vector<std::string>& names);
    std::string GetSelectedName() const { return m_strSelected; }
    QListWidget* ViewList() const { return m_ctlViewList; }

    void accept() override;

protected:
    CDeleteViewDlg(const char* caption, QWidget* parent);
    QListWidget* m_ctlViewList;
    std::string m_strSelected;
};

class CRecallViewDlg : public CDeleteViewDlg {
public:
    explicit CRecallViewDlg(QWidget* parent = nullptr) : CDeleteViewDlg("Recall View", parent) {}
};

// The list above a name field; a double click on a row copies its text into the field. OK
// takes the field's text, "" included.
class CSaveViewDlg : public CDeleteViewDlg {
public:
    explicit CSaveViewDlg(QWidget* parent = nullptr);
    std::string m_strName;
    QLineEdit* NameField() const { return m_edit; }

    void accept() override;

private:
    QLineEdit* m_edit;
};

// The dialog of `dialog` over `names`, modal over `parent` (none inside a container's window):
// the name it gives, or nothing on Cancel.
std::optional<std::string> RunStoredViewDialog(QWidget* parent, StoredViewDialog dialog,
                                               const std::vector<std::string>& names);
