// The translator's dialogs in Qt Widgets: the progress window of an import, with a Cancel
// button that stops the reader, and the options dialog that Setup runs. Without a
// QApplication the import shows no progress and Setup shows nothing.
#pragma once

#include "translators/trelix/TrelixImport.h"
#include "translators/trelix/TrelixOptions.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QDoubleSpinBox;
class QProgressDialog;
class QSpinBox;

// Modal to the application while it shows, so that the events it lets through while the
// reader works (for Cancel and repainting) cannot start anything else in the viewer.
class TrelixProgressDlg final : public TrelixProgress {
public:
    TrelixProgressDlg();
    ~TrelixProgressDlg() override;
    void SetCaption(const std::string& text) override;
    void SetStatus(const std::string& text) override;
    void SetPosition(int percent) override;
    bool Cancelled() override;
    QProgressDialog* Dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    int m_position = -1;
};

// Mesh precision (coarse, medium, fine), an absolute deflection in millimetres (0: relative to
// each part's size), the reader's time limit and the triangle budget per part. OK writes them.
class TrelixOptionsDlg final : public QDialog {
public:
    explicit TrelixOptionsDlg(QWidget* parent = nullptr);
    void accept() override;

    QComboBox* PrecisionCombo() const { return m_precision; }
    QDoubleSpinBox* DeflectionBox() const { return m_deflection; }
    QSpinBox* TimeLimitBox() const { return m_timeLimit; }
    QSpinBox* BudgetBox() const { return m_budget; }

private:
    QComboBox* m_precision = nullptr;
    QDoubleSpinBox* m_deflection = nullptr;
    QSpinBox* m_timeLimit = nullptr;
    QSpinBox* m_budget = nullptr;
};
