// The Options dialog (View > Options...): the settings it edits, the installed translators with
// their Setup, the background colour that applies at once, and the command that runs it and
// carries out the OK step of OptionsApply.h.
#pragma once

#include "viewer/app/dialogs/OptionsApply.h"

#include <QColor>
#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
struct ISceneGraph;

// One installed translator of the list: its class id text and its description.
struct InstalledTranslator {
    std::string classIdText;
    std::string description; // UTF-8
};

// Each translator once, in the order of its first extension; a class id text that is no class
// id and a translator that cannot be created are reported in a message box and left out.
std::vector<InstalledTranslator> ListInstalledTranslators();
// Creates the translator and runs its own setup dialog; failures are reported in a message box.
void RunTranslatorSetup(const std::string& classIdText);

class COptionsDlg : public QDialog {
public:
    // `values`: the settings when the command starts (the user name shortened to what the
    // field takes).
    explicit COptionsDlg(const OptionsValues& values, QWidget* parent = nullptr);

    // What the dialog holds now.
    OptionsValues Values() const;
    const std::vector<InstalledTranslator>& Translators() const { return m_translators; }

    // The colour dialog of the background button: the chosen colour, nothing on Cancel.
    std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)> m_pickColor;

    void OnBackgroundColor();
    // The Setup button (a message when no line is selected) and the list's double click
    // (nothing when no line is selected).
    void OnSetup(bool fromButton);

    // Values outside their ranges are refused with a message; the dialog stays open.
    void accept() override;

private:
    void OnInitDialog();
    bool Validate();

    QCheckBox* m_fitOnRead;
    QCheckBox* m_verticesVisible;
    QCheckBox* m_autoSwitchTopView;
    QCheckBox* m_invertWheelZoom;
    QCheckBox* m_capCrossSections;
    QCheckBox* m_shapeLighting;
    QCheckBox* m_quietGrid;
    QCheckBox* m_lineWeights;
    QCheckBox* m_lighterWhileTurning;
    QCheckBox* m_contrastingEdges;
    QLineEdit* m_logFilesDir;
    QLineEdit* m_userName;
    QRadioButton* m_mm;
    QRadioButton* m_inches;
    QComboBox* m_digits;
    QLineEdit* m_pointTolerance;
    QLineEdit* m_thresholdAngle;
    QLineEdit* m_printLabelHeight;
    QComboBox* m_volumePrecision;
    QComboBox* m_frequencyUpdates;
    QListWidget* m_translatorList;
    int m_nVolumePrecision;
    int m_nFrequencyUpdates;
    std::vector<InstalledTranslator> m_translators;
};

// The command: opens the dialog on the current settings; OK stores, writes and redraws as the
// OK step says (the scene's root takes a new threshold angle); Cancel puts the unit back.
// `sceneGraph` may be null.
void OnViewOptions(QWidget* parent, ISceneGraph* sceneGraph);
// Carries out an OK step: variables, the Environment values in order, the root's angle, the
// redraw.
void CommitOptions(const OptionsApplied& applied, ISceneGraph* sceneGraph);
