// The translator's dialogs, in Qt Widgets: the progress window of an import, the options
// dialog that Setup runs and the About box it opens. They need a QApplication; without one
// (a program with no windows) the import shows no progress and Setup shows nothing.
#pragma once

#include "translators/drafton/DraftonOptions.h"
#include "translators/drafton/ImportProgress.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressDialog;

// A modeless progress window: caption, status line above a bar from 0 to 100. Shown at once
// and redrawn whenever its text or position changes; no events are processed meanwhile.
class CImportProgressDlg final : public ImportProgress {
public:
    CImportProgressDlg();
    ~CImportProgressDlg() override;
    void SetCaption(const std::string& text) override;
    void SetStatus(const std::string& text) override;
    void SetPosition(int percent) override;
    QProgressDialog* Dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    int m_position = -1;
};

// The options dialog: precision and unit combos (index = stored number), "Read Block Records",
// the extension text shown disabled. OK writes the three settings when any changed.
class CImportOptionsDlg final : public QDialog {
public:
    explicit CImportOptionsDlg(QWidget* parent = nullptr);
    void accept() override;

    QComboBox* PrecisionCombo() const { return m_precision; }
    QComboBox* UnitCombo() const { return m_unit; }
    QCheckBox* ReadBlocksCheck() const { return m_readBlocks; }
    bool Changed() const { return m_changed; }

private:
    DraftonOptions m_options;
    bool m_changed = false;
    QComboBox* m_precision = nullptr;
    QComboBox* m_unit = nullptr;
    QCheckBox* m_readBlocks = nullptr;
    QLineEdit* m_extensions = nullptr;
};

class CImportAboutDlg final : public QDialog {
public:
    explicit CImportAboutDlg(QWidget* parent = nullptr);
};
