// The translator's dialogs on Qt's offscreen platform: what the options dialog writes, and the
// progress window an import shows unless it is quiet.
#include "HostTestSupport.h"

#include "interfaces/IKalvexImport.h"
#include "platform/base/Guid.h"
#include "translators/drafton/ImportDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressDialog>

namespace {

const char* const kOptions = "Kalvex30.Translators\\DraftonOption";

class OptionsDialogTest : public RegistryDirFixture {
protected:
    void SetUp() override {
        RegistryDirFixture::SetUp();
        WriteDefaultDraftonOptions();
    }
    static std::string Value(const char* name) {
        HKEY h = nullptr;
        std::string value = "<missing>";
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, kOptions, &h) == ERROR_SUCCESS) {
            RegGetString(h, name, &value);
            RegCloseKey(h);
        }
        return value;
    }
    static void Set(const char* name, const char* value) {
        HKEY h = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, kOptions, &h), ERROR_SUCCESS);
        RegSetString(h, name, value);
        RegCloseKey(h);
    }
    // The three settings as stored, "UnitMeasure Precision ReadAllBlock".
    static std::string Stored() {
        return Value("UnitMeasure") + " " + Value("Precision") + " " + Value("ReadAllBlock");
    }
};

TEST_F(OptionsDialogTest, CancelWritesNothingAndOkWritesEveryChangedSetting) {
    {
        CImportOptionsDlg dialog;
        dialog.UnitCombo()->setCurrentIndex(3);
        dialog.ReadBlocksCheck()->click();
        dialog.reject();
    }
    EXPECT_EQ(Stored(), "0 1 0");
    {
        // A unit chosen and the first chosen again still counts as a change.
        CImportOptionsDlg dialog;
        dialog.UnitCombo()->setCurrentIndex(2);
        dialog.UnitCombo()->setCurrentIndex(0);
        Set("Precision", "2"); // a value the dialog did not read is written back as it read it
        dialog.accept();
    }
    EXPECT_EQ(Stored(), "0 1 0");
    {
        CImportOptionsDlg dialog;
        dialog.ReadBlocksCheck()->click();
        dialog.ReadBlocksCheck()->click();
        dialog.PrecisionCombo()->setCurrentIndex(2);
        dialog.accept();
    }
    EXPECT_EQ(Stored(), "0 2 0");
}

TEST_F(OptionsDialogTest, PrecisionOutsideTheListIsShownUnselectedAndKept) {
    Set("Precision", "3");
    Set("ReadAllBlock", "00");
    CImportOptionsDlg dialog;
    EXPECT_EQ(dialog.PrecisionCombo()->currentIndex(), -1);
    EXPECT_TRUE(dialog.ReadBlocksCheck()->isChecked());
    EXPECT_FALSE(dialog.Changed());
    dialog.UnitCombo()->setCurrentIndex(4);
    dialog.accept();
    EXPECT_EQ(Stored(), "4 3 1");
    EXPECT_EQ(Value("FileExt"), ".DWG .DXF .SAT");
}

// Watches every progress window of the process: how many were shown, and what the last one
// held when it was hidden.
class ProgressWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (dialog != nullptr && event->type() == QEvent::Show)
            ++shown;
        if (dialog != nullptr && event->type() == QEvent::Hide) {
            title = dialog->windowTitle().toStdString();
            label = dialog->labelText().toStdString();
            value = dialog->value();
        }
        return false;
    }
    int shown = 0;
    std::string title, label;
    int value = -1;
};

class ProgressWindowTest : public HostFixture {};

TEST_F(ProgressWindowTest, ShownOnlyWhenNotQuiet) {
    RegisterTranslators();
    CopyFixture("AC1015_libredwg_example_2000.dxf", work_ / "t.dxf");
    CLSID clsid;
    ASSERT_TRUE(GuidFromString("{E1755110-B0C5-11D2-8DDF-BAFD3A000000}", &clsid));
    for (LONG quiet : {1, 0}) {
        SCOPED_TRACE(quiet);
        ProgressWatch watch;
        qApp->installEventFilter(&watch);
        IKalvexImport* translator = nullptr;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKalvexImport,
                                   reinterpret_cast<void**>(&translator)),
                  S_OK);
        LONG err = 0, node = -1;
        translator->SetQuietMode(quiet, &err);
        kx::BstrHolder path(kx::BstrFromUtf8((work_ / "t.dxf").string()));
        EXPECT_EQ(translator->Import(path.get(), &node, &err), S_OK);
        translator->Release();
        qApp->removeEventFilter(&watch);
        EXPECT_GT(node, 0);
        EXPECT_EQ(watch.shown, quiet ? 0 : 1);
        if (!quiet) {
            EXPECT_EQ(watch.title, "DXF Import");
            EXPECT_EQ(watch.label, "Reading DXF File...");
            EXPECT_GT(watch.value, 0);
            EXPECT_LE(watch.value, 100);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
