/*
 * Loads a Windows-1252 text file into an editable memo and can write it back, save it elsewhere or
 * print it. An opener's path goes through EditFilePath into filePath_ as the dialog is shown, and
 * later saves use that copy. Loading turns the text into LF lines; saving turns each line back
 * into Windows-1252 with CR LF. A successful save hides the dialog, and hiding it releases the
 * main window's two buttons. Printing first lays the lines out in pages, then draws them row by
 * row.
 */
#include "core/ui/DlgFileEdit.h"

#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/ui/Controls.h"
#include "core/ui/FormRegistry.h"
#include "core/ui/Unit1.h"
#include "platform/os/MessageBox.h"
#include "platform/os/PartFiles.h"
#include "platform/os/TextCodec.h"

namespace fs = std::filesystem;

std::filesystem::path EditFilePath;
TDlgFileEdit* DlgFileEdit = nullptr;

namespace {

constexpr int kHeaderLines = 8;
constexpr int kLastRow = 67;
constexpr int kButtonHeight = 25;

}  // namespace

std::vector<TPrintPage> LayOutPrintPages(const QStringList& lines)
{
    std::vector<TPrintPage> pages;
    int row = kLastRow;
    for (int i = kHeaderLines; i < lines.size(); ++i) {
        if (++row > kLastRow) {
            pages.emplace_back();
            for (int h = 0; h < kHeaderLines; ++h) pages.back().emplace_back(h, lines[h]);
            row = kHeaderLines;
        }
        pages.back().emplace_back(row, lines[i]);
    }
    return pages;
}

TDlgFileEdit::TDlgFileEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName("DlgFileEdit");
    setWindowTitle("Text Edit");
    // Only a close box in the title bar; above the other windows.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    resize(485, 400);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The logs and reports are laid out in fixed columns.
    QFont fixed("DejaVu Sans Mono");
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPointSize(9);
    Memo->setFont(fixed);
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // An auto-default button would take over as the default on getting the focus; without it
        // Cancel keeps that role.
        b->setAutoDefault(false);
        return b;
    };
    CancelBtn = button("CancelBtn", "Cancel");
    OKBtn = button("OKBtn", "Save");
    SaveBtn = button("SaveBtn", "Save as");
    PrintBtn = button("PrintBtn", "Print");
    CancelBtn->setDefault(true);
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] { MemoChange(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    // Needs the memo and all four buttons, so it comes after they are made.
    FormResize();
    RegisterForm(this);
}

TDlgFileEdit::~TDlgFileEdit()
{
    // Clearing the global lets DlgFileEditForm make a new dialog after this one is destroyed, for
    // example together with its parent.
    if (DlgFileEdit == this) DlgFileEdit = nullptr;
}

void TDlgFileEdit::ShowFile(const fs::path& file, int width, int height)
{
    EditFilePath = file;
    if (width > 0 && height > 0) resize(width, height);
    // A visible dialog gets no show event from show(), so the file is loaded directly; otherwise
    // showEvent does it. Either way EditFilePath must be set first.
    if (isVisible()) FormShow();
    else show();
    raise();
    activateWindow();
}

void TDlgFileEdit::WidenToLongestLine()
{
    const QFontMetrics metrics(Memo->font());
    int widest = 0;
    for (const QString& line : Lines()) widest = std::max(widest, metrics.horizontalAdvance(line));
    // Beside the text: the document's margins, the memo's frame and its scroll bar, and the cursor.
    const int margins = 2 * static_cast<int>(std::ceil(Memo->document()->documentMargin()));
    // The memo is as wide as the dialog, so the width it needs is the dialog's too. A longest line
    // of 700, margins of 8 and 18 for frame and scroll bar give 700 + 8 + 18 + 1 = 727.
    int wanted = widest + margins + (Memo->width() - Memo->viewport()->width()) + 1;
    if (const QScreen* shownOn = screen()) {
        const int frame = frameGeometry().width() - width();
        // The screen must hold the window frame as well: 1024 available with a frame of 4 allows
        // 1020. The dialog is never made narrower here.
        wanted = std::min(wanted, shownOn->availableGeometry().width() - frame);
    }
    if (wanted > width()) resize(wanted, height());
}

void TDlgFileEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TDlgFileEdit::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    FormHide();
}

void TDlgFileEdit::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TDlgFileEdit::FormShow()
{
    // The path of this showing: a later opener's path must not become the file a save goes to.
    filePath_ = EditFilePath;
    // A path is named as on disk (UTF-8); texts and messages are Windows-1252.
    setWindowTitle(QString::fromStdString(filePath_.string()));
    // Clearing and filling the memo emit textChanged, which would enable Save through MemoChange;
    // the flag keeps that to the user's edits.
    loading_ = true;
    Memo->clear();
    std::ifstream in(filePath_, std::ios::binary);
    if (in) {
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // A zero byte (the end mark of some of our own files) ends nothing in a memo: drop it.
        std::erase(bytes, '\0');
        QString text = QString::fromStdString(Cp1252ToUtf8(bytes));
        text.replace("\r\n", "\n");
        // One final line end is dropped because SaveTo ends every line with CR LF. "a", "b" with
        // line ends thus loads as two lines and is saved with the same two, not with an empty
        // third.
        if (text.endsWith('\n')) text.chop(1);
        Memo->setPlainText(text);
    } else {
        ShowMessageBox("Cannot open file \"" + Utf8ToCp1252(filePath_.string()) + "\".", "Text Edit", MB_ICONSTOP | MB_TASKMODAL);
    }
    loading_ = false;
    OKBtn->setEnabled(false);
}

void TDlgFileEdit::FormHide()
{
    // The dialog can exist without the main window. SetDown runs no click handler, so releasing
    // the buttons does not reopen anything.
    if (!Form1) return;
    if (Form1->btnPrintRt) Form1->btnPrintRt->SetDown(false);
    if (Form1->btnAisLog) Form1->btnAisLog->SetDown(false);
}

void TDlgFileEdit::FormResize()
{
    // At 485 x 400 the buttons start at 400 - 25 - 4 = 371, the memo is 367 high and each button
    // is 485 / 4 = 121 wide, which leaves one pixel at the right.
    const int top = height() - kButtonHeight - 4;
    Memo->setGeometry(0, 0, width(), std::max(top - 4, 0));
    const int w = std::max(width() / 4, 1);
    int x = 0;
    for (QPushButton* b : {CancelBtn, OKBtn, SaveBtn, PrintBtn}) {
        b->setGeometry(x, top, w, kButtonHeight);
        x += w;
    }
}

void TDlgFileEdit::MemoChange()
{
    if (!loading_) OKBtn->setEnabled(true);
}

// An empty memo counts as one empty line, so the list is never empty.
QStringList TDlgFileEdit::Lines() const { return Memo->toPlainText().split('\n'); }

bool TDlgFileEdit::SaveTo(const fs::path& file)
{
    std::string bytes;
    for (const QString& line : Lines()) bytes += Utf8ToCp1252(line.toStdString()) + "\r\n";
    // Written beside and renamed: a failed save leaves the file as it was.
    const fs::path part = CreatePartFile(file);
    bool written = false;
    if (std::FILE* f = part.empty() ? nullptr : std::fopen(part.c_str(), "wb")) {
        written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose stands first so that the file is closed even after a short write. Its result
        // counts too, since buffered bytes may fail to reach the disk only then.
        written = std::fclose(f) == 0 && written;
    }
    const bool ok = !part.empty() && PlacePartFile(part, file, written);
    if (!ok) {
        ShowMessageBox("Cannot write file \"" + Utf8ToCp1252(file.string()) + "\".", "Text Edit", MB_ICONSTOP | MB_TASKMODAL);
    }
    return ok;
}

void TDlgFileEdit::OKBtnClick()
{
    // After a failed save the dialog stays open with the text still in the memo.
    if (SaveTo(filePath_)) hide();
}

void TDlgFileEdit::CancelBtnClick() { hide(); }

void TDlgFileEdit::SaveBtnClick()
{
    const QString start = QString::fromStdString(filePath_.string());
    // A chooser that has been set replaces the file dialog. The chosen path does not become
    // filePath_.
    const QString chosen = chooseSaveFile
                               ? chooseSaveFile(start)
                               : QFileDialog::getSaveFileName(this, "Save as", start, "Text files (*.txt);;All files (*)");
    if (chosen.isEmpty()) return;
    if (SaveTo(fs::path(chosen.toStdString()))) hide();
}

bool TDlgFileEdit::PrintTo(QPrinter& printer) const
{
    const std::vector<TPrintPage> pages = LayOutPrintPages(Lines());
    // Nothing to print counts as success, and no print job is started.
    if (pages.empty()) return true;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    QFont font("Courier New", 10);
    font.setBold(true);
    painter.setFont(font);
    // Measured for the printer, so that the row step is in the printer's own units. With a height
    // of 160, row 8 has its baseline at 200 + 8 * 160 = 1480.
    const int lineHeight = QFontMetrics(font, &printer).height();
    bool first = true;
    for (const TPrintPage& page : pages) {
        // Beginning the painter already opens the first page, so a new one is asked for only
        // between pages.
        if (!first && !printer.newPage()) {
            printer.abort();
            return false;
        }
        first = false;
        for (const auto& [row, text] : page) painter.drawText(200, 200 + row * lineHeight, text);
    }
    return painter.end();
}

void TDlgFileEdit::PrintBtnClick()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // A failed print is abandoned; it is not passed on.
    PrintTo(printer);
}

TDlgFileEdit* DlgFileEditForm()
{
    if (!DlgFileEdit) DlgFileEdit = new TDlgFileEdit(Form1);
    return DlgFileEdit;
}
