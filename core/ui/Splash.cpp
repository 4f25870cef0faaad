/*
 * Builds the start-up splash from fixed pixel positions: a drawn picture on top with three labels
 * over its lower edge, and the disclaimer below with the OK button over its end. Children made
 * later lie above earlier ones, so the order of construction matters. While it is open, other code
 * reaches it through frmSplash for status texts and for raising it; the OK click clears that
 * pointer and lets Qt delete the form.
 */
#include "core/ui/Splash.h"

#include "core/ui/Controls.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTextDocument>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

TfrmSplash* frmSplash = nullptr;

namespace {

// One line each: the memo's font is chosen so that every line fits its width and all of them fit
// above the OK button.
const char* const kDisclaimerLines[] = {
    "THIS PRODUCT DOES NOT REPLACE THE REQUIREMENT TO USE",
    "THE APPROPRIATE PRODUCTS FOR NAVIGATION ACCORDING TO",
    "NATIONAL AND INTERNATIONAL REGULATIONS.",
    "The makers accept no liability for any damage, loss or injury",
    "caused directly or indirectly by the use of this product.",
};
// The memo starts where the 286 pixel high picture ends; its height of 107 fills the form down to
// 393.
constexpr int kMemoTop = 286;
constexpr int kOkTop = 368;
constexpr int kMemoMargin = 3;

// The picture at the top: a plain sea-chart motif drawn once.
QPixmap SplashPicture()
{
    // A QPixmap needs the application object, so the picture is made with the form and not as a
    // static.
    QPixmap picture(434, 286);
    picture.fill(QColor(0, 51, 102));
    QPainter painter(&picture);
    painter.setPen(QColor(255, 255, 255));
    QFont font = painter.font();
    font.setPointSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 80, 434, 80), Qt::AlignCenter, "Marivo V3");
    return picture;
}

}  // namespace

TfrmSplash::TfrmSplash(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog);
    setFixedSize(434, 393);
    setObjectName("frmSplash");

    auto* picture = new QLabel(this);
    picture->setGeometry(0, 0, 434, 286);
    picture->setPixmap(SplashPicture());

    txVer = new QLabel("Ver. 3.5.1", this);
    txVer->setObjectName("txVer");
    txVer->setGeometry(20, 268, 68, 16);
    txInfo = new QLabel(this);
    txInfo->setObjectName("txInfo");
    txInfo->setGeometry(88, 268, 200, 16);
    txRight = new QLabel(this);
    txRight->setGeometry(288, 268, 136, 16);
    txRight->setAlignment(Qt::AlignRight);
    for (QLabel* label : {txVer, txInfo, txRight}) {
        // Plain text keeps a status with angle brackets from being read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet("color: white;");
    }

    memo = new QPlainTextEdit(this);
    memo->setGeometry(0, kMemoTop, 434, 107);
    memo->setReadOnly(true);
    memo->setFrameStyle(QFrame::NoFrame);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Both scroll bars are off, so a line that did not fit could not be scrolled to; the font is
    // fitted for that reason.
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->document()->setDocumentMargin(kMemoMargin);
    QStringList lines;
    for (const char* line : kDisclaimerLines) lines << QString::fromLatin1(line);
    memo->setPlainText(lines.join('\n'));
    memo->setStyleSheet("QPlainTextEdit { color: white; background: rgb(0, 51, 102); }");
    QFont memoFont = memo->font();
    memoFont.setBold(true);
    // The room for the text is 434 - 6 - 2 = 426 wide and 368 - 286 - 6 = 76 high, about 15 pixels
    // for each of the five lines.
    const QSize textBox(434 - 2 * kMemoMargin - 2, kOkTop - kMemoTop - 2 * kMemoMargin);
    // The bold weight is set before fitting, since bold text is wider.
    memo->setFont(FontFittingLines(memoFont, lines, textBox));

    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setGeometry(352, 368, 75, 20);
    btnOK->setDefault(true);
    btnOK->hide();
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TfrmSplash::SetStatus(const QString& text)
{
    if (isVisible()) txInfo->setText(text);
    // Painted at once, since the start-up may be busy and not return to the message loop. A hidden
    // splash keeps its old text.
    txInfo->repaint();
}

void TfrmSplash::btnOKClick()
{
    // The pointer is cleared first, so code that tests frmSplash during the closing no longer
    // finds the form.
    frmSplash = nullptr;
    close();
    // This runs inside the clicked signal of a child button; deleting the form directly would
    // destroy the sender while it is still emitting.
    deleteLater();
}

void TfrmSplash::BringToFront()
{
    // Raising changes only the stacking order; the keyboard focus needs the activation as well.
    raise();
    activateWindow();
}
