// The small dialogs of the part commands: Rotation and Translation (three numbers), Scale (one
// number between 1e-8 and 1e10) and the read-only Part Instance Properties text. A number the
// dialog cannot take is refused with a message and the dialog stays open.
#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

// Three numbers under their labels; OK takes them only when all three read as numbers.
class CTripleValueDlg : public QDialog {
public:
    CTripleValueDlg(const char* title, const char* const labels[3], QWidget* parent);
    double m_dValue[3] = {0, 0, 0};
    QLineEdit* Field(int i) const { return m_pFields[i]; }
    void accept() override;

private:
    QLineEdit* m_pFields[3] = {nullptr, nullptr, nullptr};
};

class CRotationDlg : public CTripleValueDlg {
public:
    explicit CRotationDlg(QWidget* parent = nullptr);
};

class CTranslationDlg : public CTripleValueDlg {
public:
    explicit CTranslationDlg(QWidget* parent = nullptr);
};

class CScaleDlg : public QDialog {
public:
    explicit CScaleDlg(QWidget* parent = nullptr);
    float m_fValue = 1.0f;
    QLineEdit* Field() const { return m_pField; }
    void accept() override;

private:
    QLineEdit* m_pField;
};

class CPartPropertiesDlg : public QDialog {
public:
    explicit CPartPropertiesDlg(const QString& properties, QWidget* parent = nullptr);
    QPlainTextEdit* Text() const { return m_pText; }

private:
    QPlainTextEdit* m_pText;
};
