// Loading a language file into the main window, its dialogs and NoticeTexts.
#include <QComboBox>
#include <QFile>
#include <QTimer>
#include <QHash>
#include <QListWidget>

#include "core/LanguageMap.h"
#include "core/NoticeLine.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "platform/os/MessageBox.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "navinput/ui/ReplayDlg.h"
#include "platform/os/TextCodec.h"

namespace fs = std::filesystem;

namespace {

QString FromCp1252(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

// The named controls of a form, looked up once per load.
class FormControls {
public:
    explicit FormControls(TForm1* main) : main_(main) {}

    QWidget* Find(const char* form, const char* control)
    {
        QWidget* owner = qstrcmp(form, "Form1") == 0 ? main_ : FindForm(QString::fromLatin1(form));
        if (!owner) return nullptr;
        if (!control) return owner;
        auto it = controls_.find(owner);
        if (it == controls_.end()) {
            QHash<QString, QWidget*> byName;
            for (QWidget* w : owner->findChildren<QWidget*>())
                if (!w->objectName().isEmpty() && !byName.contains(w->objectName())) byName.insert(w->objectName(), w);
            it = controls_.insert(owner, byName);
        }
        return it->value(QString::fromLatin1(control), nullptr);
    }

private:
    TForm1* main_;
    QHash<QWidget*, QHash<QString, QWidget*>> controls_;
};

void SelectItem(QComboBox* combo, int index) { combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1); }

// Puts the language's texts where the mapping says; with a form named, into that form's controls
// only (the notice texts are the whole load's).
void PutTexts(FormControls& controls, const TLanguageFile& texts, const QString& onlyForm)
{
    for (const TLngTarget& target : LanguageMap()) {
        if (!onlyForm.isEmpty() && (target.Role == TLngRole::Notice || onlyForm != QLatin1String(target.Form)))
            continue;
        const std::string text = texts.Text(target.Section, target.Key);
        if (target.Role == TLngRole::Notice) {
            if (target.Index >= 0 && target.Index < kNoticeTextCount) NoticeTexts[static_cast<size_t>(target.Index)] = text;
            continue;
        }
        QWidget* control = controls.Find(target.Form, target.Control);
        if (!control) continue;  // a dialog or control this build does not have
        const QString shown = FromCp1252(text);
        switch (target.Role) {
        case TLngRole::Hint: SetHint(control, shown); break;
        case TLngRole::Caption: SetCaption(control, shown); break;
        case TLngRole::Item: SetItemText(control, target.Index, shown); break;
        case TLngRole::Heading: SetColumnHeading(control, target.Index, shown); break;
        case TLngRole::Notice: break;
        }
    }
}

}  // namespace

void TForm1::LoadLanguageList()
{
    LanguageFiles = ListLanguageFiles(ProgramFolder);
    cmbLanguage->clear();
    for (const TLanguageEntry& entry : LanguageFiles) cmbLanguage->addItem(QFile::decodeName(entry.Name.c_str()));
    int32_t& index = SetupImage.Params.LanguageIndex;
    if (index < 0 || index >= cmbLanguage->count()) index = 0;
    cmbLanguage->setCurrentIndex(cmbLanguage->count() > 0 ? index : -1);
    cmbLanguageChange(nullptr);
}

void TForm1::cmbLanguageChange(QObject*)
{
    const int selected = cmbLanguage->currentIndex();
    SetupImage.Params.LanguageIndex = selected;
    const bool known = selected >= 0 && selected < static_cast<int>(LanguageFiles.size());
    const fs::path file = known ? LanguageFiles[static_cast<size_t>(selected)].File : ProgramFolder / ".lng";
    SelectedLanguageFile = known ? file : fs::path();
    const TLanguageFile texts(file);
    if (!texts.HoldsTexts()) {
        // A missing, empty or damaged file would put "!" in every control: keep the texts shown
        // and say once which file could not be used. The file cannot give this text itself.
        // Shown once the tick that loads the language is over, so the start-up is not held up
        // while the box waits for the user.
        const std::string name = known ? file.string() : (ProgramFolder / "*.lng").string();
        QTimer::singleShot(0, this, [name] {
            ShowMessageBox("The language file " + name +
                               " is missing, empty or damaged. The texts stay as they are shown now.",
                           "Marivo V3", MB_OK | MB_ICONWARNING);
        });
        return;
    }

    FormControls controls(this);
    PutTexts(controls, texts, QString());

    // The combo boxes whose items were replaced select what the settings say.
    const TSetupParams& p = SetupImage.Params;
    SelectItem(cmb3Ddata, p.ReliefDataIndex);
    cmbSetup->setCurrentIndex(0);
    SelectItem(cmb3DPal, p.ReliefPalette);
    SelectItem(cmb3DCont, p.ContourColour);

    // The weather dialog's two request buttons show their idle texts.
    SetCaption(controls.Find("WeatherDlg", "btnGetStatus"), FromCp1252(NoticeTexts[34]));
    SetCaption(controls.Find("WeatherDlg", "btnGetUpdate"), FromCp1252(NoticeTexts[35]));

    // Keyboard help: the number keys show the hints just loaded.
    for (const TF1BuiltItem& item : F1BuiltItems()) {
        const QWidget* button = controls.Find("Form1", item.Button);
        SetItemText(F1Text, item.Item, QString::fromLatin1(item.Digit) + "   " + HintOf(button));
    }
    for (int item : F1EmptyItems()) SetItemText(F1Text, item, QString());

    for (std::string& notice : NoticeTexts) notice = ExpandNoticeLineBreaks(notice);
    LastHintNumber = -1;
    // The buttons whose caption tells a state say it in the new language.
    ShowTrackRecording();
    if (ReplayDlg) ReplayDlg->ShowPlayCaption();
}

void TForm1::LanguageToNewForm(QWidget* form)
{
    // Before the first load the load itself reaches every form there is.
    if (SelectedLanguageFile.empty() || form == this) return;
    const TLanguageFile texts(SelectedLanguageFile);
    if (!texts.HoldsTexts()) return;  // said once already, when it was chosen
    FormControls controls(this);
    PutTexts(controls, texts, form->objectName());
}
