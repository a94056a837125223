// The Options dialog and its command.
#include "viewer/app/dialogs/COptionsDlg.h"
#include "viewer/app/dialogs/ParameterCheck.h"
#include "viewer/core/Cp1252Text.h"

#include "viewer/core/Settings.h"
#include "viewer/core/ViewLooks.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/TranslatorCatalog.h"
#include "interfaces/ISceneGraph.h"
#include "platform/com/ComHolder.h"
#include "platform/com/ComRuntime.h"
#include "platform/registry/Registry.h"
#include "platform/text/Encoding.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/pane/CMyKalvexView.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Caption for every message box raised in this file, including the range warnings of Validate and
// the Setup message.
const char kCaption[] = "Kalvex";
const char kNoClassId[] = "Error! Cannot Cannot find file translator CLSID";
const char kNotLoaded[] = "Error! Cannot load file translator.";

// Error boxes here offer OK only. They are used for the two ways a translator can fail to be
// created.
void ErrorBox(const char* text) {
    kx::MessageBox(text, kCaption, kx::MB_OK | kx::MB_ICONERROR);
}

// A float field's text: the shortest that reads back as the same float, so an OK that changes
// nothing stores what was read.
QString FloatText(float value) {
    return QString::fromStdString(ShortestNumberText(value));
}

// The whole text as a number in the C locale, by the parameter dialogs' one check: nothing when
// it is not one ("nan" and "inf" included, which would reach the scene graph and the registry).
std::optional<float> FieldNumber(const QLineEdit* field) {
    // No range is passed to the check, so any finite number passes here. The ranges are applied
    // later by Validate, which tells a non-number apart from an out-of-range number. The checked
    // value is cast to float for the dialog's float settings.
    const NumberFieldCheck check =
        CheckNumberField(field->text().toStdString(), NumberFieldType::kFloat, std::nullopt);
    if (!check.value)
        return std::nullopt;
    return static_cast<float>(*check.value);
}

// The OptionsValues switches are ints, so any non-zero value checks the box. The object name lets
// the control be found by name.
QCheckBox* CheckBox(const char* text, const char* name, int checked) {
    auto* box = new QCheckBox(text);
    box->setObjectName(name);
    box->setChecked(checked != 0);
    return box;
}

} // namespace

// Only readable entries are checked against and added to `seen`. An entry that is not readable is
// created and listed without that check. The check happens before creation, so a class id that
// failed once is neither retried nor reported again for a later readable extension.
std::vector<InstalledTranslator> ListInstalledTranslators() {
    std::vector<InstalledTranslator> list;
    std::vector<std::string> seen; // every class id text met, listed or not
    for (const TranslatorExtension& entry : RegisteredExtensions()) {
        if (entry.readable) {
            // Example: two readable extensions with class id text X. The first creates X and lists
            // it; the second is skipped here without creating anything.
            if (std::find(seen.begin(), seen.end(), entry.classIdText) != seen.end())
                continue;
            seen.push_back(entry.classIdText);
        }
        // A fresh holder each pass, scoped to one extension, so no translator is kept past its own
        // iteration.
        kx::ComHolder<IKalvexImport> translator;
        // Each of the three outcomes is handled. The two failures report the entry and skip it, so
        // `list` holds only translators that were created.
        switch (CreateTranslator(entry.classIdText, translator.out())) {
        case TranslatorCreation::kNoClassId:
            ErrorBox(kNoClassId);
            continue;
        case TranslatorCreation::kNotCreated:
            ErrorBox(kNotLoaded);
            continue;
        case TranslatorCreation::kCreated:
            break;
        }
        // The description comes from the live translator, which is why each listed entry must be
        // created first.
        list.push_back({entry.classIdText, TranslatorDescription(translator.get())});
    }
    // After the loop, every holder is out of scope. The standard COM call can then unload the
    // translator libraries that were loaded only to read descriptions.
    CoFreeUnusedLibraries();
    return list;
}

// The inner block ends the holder's life before CoFreeUnusedLibraries runs, so the translator's
// library can be unloaded after its setup dialog closes.
void RunTranslatorSetup(const std::string& classIdText) {
    {
        kx::ComHolder<IKalvexImport> translator;
        switch (CreateTranslator(classIdText, translator.out())) {
        case TranslatorCreation::kNoClassId:
            ErrorBox(kNoClassId);
            break;
        case TranslatorCreation::kNotCreated:
            ErrorBox(kNotLoaded);
            break;
        case TranslatorCreation::kCreated: {
            LONG errCode = 0;
            translator->Setup(&errCode);
            break;
        }
        }
    }
    CoFreeUnusedLibraries();
}

// Volume precision and update frequency are kept in ints rather than read back from the combos.
// They change only through the combos' `activated` signal, and OnInitDialog puts them into the
// combos once every widget exists.
COptionsDlg::COptionsDlg(const OptionsValues& values, QWidget* parent)
    : QDialog(parent), m_nVolumePrecision(values.volumePrecision),
      m_nFrequencyUpdates(values.frequencyUpdates) {
    setObjectName("COptionsDlg");
    setWindowTitle("Options");
    // The default picker is the standard colour dialog. It returns an invalid colour on Cancel,
    // which becomes nullopt, so OnBackgroundColor changes nothing. The member is public and can be
    // replaced with another picker of the same shape.
    m_pickColor = [](const QColor& initial, QWidget* owner) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, owner);
        return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
    };

    m_fitOnRead = CheckBox("Zoom Fit For Each Import", "FitOnRead", values.alwaysFitOnRead);
    m_verticesVisible =
        CheckBox("Vertices Visible On Picking", "VerticesVisible", values.verticesVisibleOnPicking);
    m_autoSwitchTopView =
        CheckBox("Auto Switch Top View", "AutoSwitchTopView", values.autoSwitchTopView);
    m_invertWheelZoom = CheckBox("Wheel Away Zooms Out", "InvertWheelZoom", values.invertWheelZoom);
    m_capCrossSections =
        CheckBox("Fill Cross-Section Cuts", "CapCrossSections", values.capCrossSections);
    m_shapeLighting =
        CheckBox("Key And Fill Lights On Faces", "ShapeLighting", values.shapeLighting);
    m_quietGrid = CheckBox("Grid Behind The Model", "QuietGrid", values.quietGrid);
    m_lineWeights = CheckBox("Show Line Weights", "LineWeights", values.lineWeights);
    m_lighterWhileTurning =
        CheckBox("Lighter Model While Turning", "LighterWhileTurning", values.lighterWhileTurning);
    m_contrastingEdges =
        CheckBox("Contrasting Edge Colors", "ContrastingEdgeColors", values.contrastingEdges);

    // The log folder is taken as UTF-8 text, while the user name below goes through the Cp1252
    // conversion both ways.
    m_logFilesDir = new QLineEdit(QString::fromStdString(values.logFilesDir));
    m_logFilesDir->setObjectName("LogFilesDir");
    m_userName = new QLineEdit;
    m_userName->setObjectName("UserName");
    // The same limit caps both typing and the stored name put in below.
    m_userName->setMaxLength(kMaxUserNameLength);
    // A longer name stored in the registry would otherwise never pass OK.
    m_userName->setText(FromCp1252(values.userName).left(kMaxUserNameLength));
    auto* colour = new QPushButton("Set Background Color");
    colour->setObjectName("BackgroundColor");
    // The background colour is not part of Values: the button applies and stores it at once, and
    // Cancel does not undo it.
    connect(colour, &QPushButton::clicked, this, [this] { OnBackgroundColor(); });

    auto* general = new QGridLayout;
    general->addWidget(m_fitOnRead, 0, 0);
    general->addWidget(m_verticesVisible, 1, 0);
    general->addWidget(m_autoSwitchTopView, 2, 0);
    general->addWidget(m_invertWheelZoom, 3, 0);
    general->addWidget(m_capCrossSections, 4, 0);
    general->addWidget(m_shapeLighting, 5, 0);
    general->addWidget(m_quietGrid, 6, 0);
    general->addWidget(m_lineWeights, 7, 0);
    general->addWidget(m_lighterWhileTurning, 8, 0);
    general->addWidget(m_contrastingEdges, 9, 0);
    general->addWidget(colour, 0, 1);
    // The float fields start from their shortest text, so a field left alone reads back as exactly
    // the stored float.
    m_printLabelHeight = new QLineEdit(FloatText(values.printLabelHeight));
    m_printLabelHeight->setObjectName("PrintLabelHeight");
    m_printLabelHeight->setToolTip(
        "How tall the capitals of note and dimension labels are on a printed page");
    auto* fields = new QFormLayout;
    fields->addRow("Log Files Folder:", m_logFilesDir);
    fields->addRow("User Name:", m_userName);
    fields->addRow("Printed Label Height (mm):", m_printLabelHeight);

    // The unit applies at the click; Cancel puts it back.
    auto* unitGroup = new QGroupBox("System Unit Of Measurement");
    m_mm = new QRadioButton("mm");
    m_mm->setObjectName("UnitMm");
    m_inches = new QRadioButton("inches");
    m_inches->setObjectName("UnitInches");
    (values.unitOfMeasure == 1 ? m_inches : m_mm)->setChecked(true);
    // These write the global unit the moment a radio is clicked. OnViewOptions restores it from
    // the starting values on Cancel. A starting unit other than 1 checks mm.
    connect(m_mm, &QRadioButton::clicked, this, [] { g_nUnitOfMeasure = 0; });
    connect(m_inches, &QRadioButton::clicked, this, [] { g_nUnitOfMeasure = 1; });
    auto* unitLayout = new QHBoxLayout(unitGroup);
    unitLayout->addWidget(m_mm);
    unitLayout->addWidget(m_inches);

    auto* digitsGroup = new QGroupBox("Decimal Digits");
    m_digits = new QComboBox;
    m_digits->setObjectName("NumberOfDigits");
    m_digits->addItems({"1", "2", "3", "4"});
    // Digits 1 to 4 map to items 0 to 3. For example, numberOfDigits 3 selects index 2, the item
    // "3", and Values adds 1 back.
    m_digits->setCurrentIndex(values.numberOfDigits - 1);
    auto* digitsLayout = new QFormLayout(digitsGroup);
    digitsLayout->addRow("Number Of Decimal Digits:", m_digits);

    auto* shadingGroup = new QGroupBox("Smooth Shading Parameters");
    m_pointTolerance = new QLineEdit(FloatText(values.pointTolerance));
    m_pointTolerance->setObjectName("PointTolerance");
    m_thresholdAngle = new QLineEdit(FloatText(values.thresholdAngle));
    m_thresholdAngle->setObjectName("ThresholdAngle");
    auto* shadingLayout = new QFormLayout(shadingGroup);
    shadingLayout->addRow("Same Point Tolerance:", m_pointTolerance);
    shadingLayout->addRow("Edge Threshold Angle:", m_thresholdAngle);

    auto* volumeGroup = new QGroupBox("Volume Precison");
    m_volumePrecision = new QComboBox;
    m_volumePrecision->setObjectName("VolumePrecision");
    m_volumePrecision->addItems({"Low", "Medium", "High"});
    // `activated` fires only on a user's choice, not on setCurrentIndex. OnInitDialog's selection
    // therefore leaves the ints as given. Index 0, 1 and 2 stand for Low, Medium and High.
    connect(m_volumePrecision, &QComboBox::activated, this,
            [this](int index) { m_nVolumePrecision = index; });
    auto* volumeLayout = new QFormLayout(volumeGroup);
    volumeLayout->addRow("Precision factor:", m_volumePrecision);

    auto* updatesGroup = new QGroupBox("Auto Check For Updates");
    m_frequencyUpdates = new QComboBox;
    m_frequencyUpdates->setObjectName("FrequencyUpdates");
    m_frequencyUpdates->addItems({"Never", "Sometimes", "Always"});
    connect(m_frequencyUpdates, &QComboBox::activated, this,
            [this](int index) { m_nFrequencyUpdates = index; });
    auto* updatesLayout = new QVBoxLayout(updatesGroup);
    updatesLayout->addWidget(m_frequencyUpdates);

    auto* formatsGroup = new QGroupBox("Installed File Formats");
    m_translatorList = new QListWidget;
    m_translatorList->setObjectName("Translators");
    // A double click passes false, so a click on empty space shows no message; only the Setup
    // button complains.
    connect(m_translatorList, &QListWidget::itemDoubleClicked, this, [this] { OnSetup(false); });
    auto* setup = new QPushButton("Setup");
    setup->setObjectName("Setup");
    connect(setup, &QPushButton::clicked, this, [this] { OnSetup(true); });
    auto* formatsLayout = new QVBoxLayout(formatsGroup);
    formatsLayout->addWidget(m_translatorList);
    formatsLayout->addWidget(setup, 0, Qt::AlignRight);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // OK goes through the overridden accept, so it closes only when Validate passes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addLayout(general);
    left->addLayout(fields);
    left->addWidget(unitGroup);
    left->addWidget(digitsGroup);
    left->addWidget(shadingGroup);
    auto* right = new QVBoxLayout;
    right->addWidget(volumeGroup);
    right->addWidget(updatesGroup);
    right->addWidget(formatsGroup);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    // Called last because it fills widgets created above, and the list must exist before the
    // translators are added.
    OnInitDialog();
}

// Rows are added in the order of m_translators, so a list row is also the index of its translator.
// OnSetup relies on this.
void COptionsDlg::OnInitDialog() {
    m_volumePrecision->setCurrentIndex(m_nVolumePrecision);
    m_frequencyUpdates->setCurrentIndex(m_nFrequencyUpdates);
    m_translators = ListInstalledTranslators();
    for (const InstalledTranslator& t : m_translators)
        m_translatorList->addItem(QString::fromStdString(t.description));
}

// A field that is not a number reads as 0 here. On OK, Validate has already refused such text, so
// only a caller reading Values without accept sees that 0.
OptionsValues COptionsDlg::Values() const {
    OptionsValues v;
    v.pointTolerance = FieldNumber(m_pointTolerance).value_or(0);
    v.thresholdAngle = FieldNumber(m_thresholdAngle).value_or(0);
    v.printLabelHeight = FieldNumber(m_printLabelHeight).value_or(0);
    v.alwaysFitOnRead = m_fitOnRead->isChecked() ? 1 : 0;
    v.autoSwitchTopView = m_autoSwitchTopView->isChecked() ? 1 : 0;
    v.capCrossSections = m_capCrossSections->isChecked() ? 1 : 0;
    v.verticesVisibleOnPicking = m_verticesVisible->isChecked() ? 1 : 0;
    v.invertWheelZoom = m_invertWheelZoom->isChecked() ? 1 : 0;
    v.shapeLighting = m_shapeLighting->isChecked() ? 1 : 0;
    v.quietGrid = m_quietGrid->isChecked() ? 1 : 0;
    v.lineWeights = m_lineWeights->isChecked() ? 1 : 0;
    v.lighterWhileTurning = m_lighterWhileTurning->isChecked() ? 1 : 0;
    v.contrastingEdges = m_contrastingEdges->isChecked() ? 1 : 0;
    v.logFilesDir = m_logFilesDir->text().toStdString();
    v.unitOfMeasure = m_inches->isChecked() ? 1 : 0;
    // Back from index to digit count: index 0 gives 1 digit.
    v.numberOfDigits = m_digits->currentIndex() + 1;
    v.volumePrecision = m_nVolumePrecision;
    v.frequencyUpdates = m_nFrequencyUpdates;
    // Converted back to the Cp1252 bytes the settings hold, the reverse of the constructor's
    // FromCp1252.
    v.userName = ToCp1252(m_userName->text());
    return v;
}

// Fields are checked in the table's order and the first failure stops the check. Both bounds are
// inclusive. Example: a threshold angle of "abc" has no value, so "Please enter a number." is
// shown, the angle field takes focus with its text selected, and false keeps the dialog open.
bool COptionsDlg::Validate() {
    struct Range {
        QLineEdit* field;
        float lo, hi;
        const char* message;
    };
    const Range ranges[] = {
        {m_pointTolerance, kMinPointTolerance, kMaxPointTolerance,
         "Please enter a number between 0.00000001 and 10."},
        {m_thresholdAngle, kMinThresholdAngle, kMaxThresholdAngle,
         "Please enter a number between 0.001 and 120."},
        {m_printLabelHeight, kMinPrintLabelHeightMm, kMaxPrintLabelHeightMm,
         "Please enter a number between 0.5 and 25."},
    };
    for (const Range& r : ranges) {
        const std::optional<float> value = FieldNumber(r.field);
        if (!value || *value < r.lo || *value > r.hi) {
            kx::MessageBox(value ? r.message : "Please enter a number.", kCaption,
                           kx::MB_OK | kx::MB_ICONWARNING);
            r.field->setFocus();
            r.field->selectAll();
            return false;
        }
    }
    return true;
}

// Cancel and the close box do not pass through here, so they close without any check.
void COptionsDlg::accept() {
    if (Validate())
        QDialog::accept();
}

// The stored colour uses 0..1 floats; the picker uses 0..255 ints, truncated on the way in.
// Example: 0.5 gives 127.5, so the picker starts at 127, and a chosen 127 comes back as about
// 0.498. Cancel returns before anything is touched.
void COptionsDlg::OnBackgroundColor() {
    const QColor initial(static_cast<int>(g_BackgroundColor[0] * 255.0f),
                         static_cast<int>(g_BackgroundColor[1] * 255.0f),
                         static_cast<int>(g_BackgroundColor[2] * 255.0f));
    const std::optional<QColor> chosen = m_pickColor(initial, this);
    if (!chosen)
        return;
    // A chosen colour is applied, repainted and written at once, independent of the dialog's OK or
    // Cancel.
    g_BackgroundColor[0] = static_cast<float>(chosen->red()) / 255.0f;
    g_BackgroundColor[1] = static_cast<float>(chosen->green()) / 255.0f;
    g_BackgroundColor[2] = static_cast<float>(chosen->blue()) / 255.0f;
    RedrawAllViews();
    WriteBackgroundColor();
}

void COptionsDlg::OnSetup(bool fromButton) {
    const int row = m_translatorList->currentRow();
    // The row is checked against m_translators before indexing it. A current row with nothing
    // selected also counts as no choice, so the translator that was last current does not run on
    // its own.
    if (row < 0 || row >= static_cast<int>(m_translators.size()) ||
        m_translatorList->selectedItems().isEmpty()) {
        if (fromButton)
            kx::MessageBox("No item has been selected.", kCaption, kx::MB_OK | kx::MB_ICONWARNING);
        return;
    }
    RunTranslatorSetup(m_translators[row].classIdText);
}

// The steps run in this order: the variables are stored, the changed threshold angle is sent to
// node 0 of the scene graph when there is one, the Environment values are written, and finally the
// views are redrawn.
void CommitOptions(const OptionsApplied& applied, ISceneGraph* sceneGraph) {
    StoreOptions(applied.values);
    if (applied.thresholdAngleChanged && sceneGraph != nullptr) {
        LONG errCode = 0;
        sceneGraph->SetThresholdAngle(0, applied.values.thresholdAngle, &errCode);
    }
    {
        // One change of the hive for the dialog's values.
        RegWriteGroup group;
        // Writes go out in the order ApplyOptions listed them, all inside the one group.
        for (const SettingWrite& w : applied.writes)
            WriteEnvironmentString(w.name.c_str(), w.text);
        // Committed only after every write of the group has been issued.
        group.Commit();
    }
    if (applied.redraw)
        RedrawAllViews();
}

// `before` is both the dialog's starting state and the base ApplyOptions compares against, so only
// real changes are reported. Cancel restores the unit because the radios set it at once; the
// background colour is not restored.
void OnViewOptions(QWidget* parent, ISceneGraph* sceneGraph) {
    const OptionsValues before = CurrentOptions();
    COptionsDlg dialog(before, parent);
    if (dialog.exec() == QDialog::Accepted)
        CommitOptions(ApplyOptions(before, dialog.Values()), sceneGraph);
    else
        g_nUnitOfMeasure = before.unitOfMeasure;
}
