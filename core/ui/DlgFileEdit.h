// The "Text Edit" dialog: shows a text file (Windows-1252, CR LF) in a memo, lets the user edit it,
// save it, save it under another name or print it. It stays on top and is shown modelessly by the
// route report, the data information, the log and AIS log buttons and the symbol dialog.
#pragma once

#include <QDialog>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPrinter;
class QPushButton;

// The file the dialog opens when it is shown; openers put their file's path here first.
extern std::filesystem::path EditFilePath;

// What one printed page holds: (row, line) pairs, rows 0..7 the header, 8..67 the body.
using TPrintPage = std::vector<std::pair<int, QString>>;
// The pages of a memo: its lines 0..7 are every page's header, the lines from 8 on the body, 60 to
// a page. A memo of eight lines or fewer prints nothing.
std::vector<TPrintPage> LayOutPrintPages(const QStringList& lines);

class TDlgFileEdit : public QDialog {
    Q_OBJECT
public:
    explicit TDlgFileEdit(QWidget* parent = nullptr);
    ~TDlgFileEdit() override;

    // Puts `file` into EditFilePath and shows it, `width` x `height` when given; a dialog that is
    // already shown loads the new file.
    void ShowFile(const std::filesystem::path& file, int width = 0, int height = 0);
    // Widens the shown dialog, as far as the screen allows, so that its longest line shows whole:
    // for texts laid out in columns.
    void WidenToLongestLine();

    // The file this showing of the dialog reads and saves (taken from EditFilePath when shown).
    const std::filesystem::path& FilePath() const { return filePath_; }
    QStringList Lines() const;

    void FormShow();
    void FormHide();
    void FormResize();
    void MemoChange();
    void OKBtnClick();
    void CancelBtnClick();
    void SaveBtnClick();
    void PrintBtnClick();
    // Prints the memo on `printer` (Courier New 10 bold); false when the printer fails.
    bool PrintTo(QPrinter& printer) const;
    // Writes the memo's lines to `file`; false (with a message) when it cannot be written.
    bool SaveTo(const std::filesystem::path& file);

    QPlainTextEdit* Memo = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* PrintBtn = nullptr;

    // Chooses the file of "Save as"; empty when the user cancels. Tests answer it.
    std::function<QString(const QString& start)> chooseSaveFile;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::filesystem::path filePath_;
    bool loading_ = false;
};

// The dialog, created when first asked for.
TDlgFileEdit* DlgFileEditForm();
extern TDlgFileEdit* DlgFileEdit;
