// Starts the main window in the current folder as the program does, then saves pictures of it with
// each page of the Tools panel shown, and of the exit dialog: marivo_grab_window <output folder>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <filesystem>

#include "core/StartupState.h"
#include "core/ui/Controls.h"
#include "core/ui/OffDlg.h"
#include "core/ui/QtMessageBox.h"
#include "core/ui/Unit1.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    InstallQtMessageBoxPresenter();
    const QDir out(QString::fromLocal8Bit(argv[1]));

    TForm1 form;
    Form1 = &form;
    TOffDlg offDlg;
    OffDlg = &offDlg;
    form.show();
    StartupPending = 1;

    // After the first tick and the one that fills the screen.
    QTimer::singleShot(2500, [&] {
        form.ToolDlg->show();
        form.ToolDlg->raise();
        // The side panel with each page, side by side in one picture.
        const int pages = form.ToolDlg->PageCount();
        QPixmap sides(pages * form.MainPanel->width(), form.MainPanel->height());
        QPainter painter(&sides);
        for (int page = 0; page < pages; ++page) {
            form.ToolDlg->Page(page)->SetTabVisible(true);
            form.ToolDlg->SetActivePageIndex(page);
            form.grab().save(out.filePath(QString("main-page%1-%2.png").arg(page).arg(form.ToolDlg->Page(page)->objectName())));
            painter.drawPixmap(page * form.MainPanel->width(), 0, form.MainPanel->grab());
        }
        painter.end();
        sides.save(out.filePath("tools-pages.png"));
        offDlg.Open();
        offDlg.grab().save(out.filePath("exit-dialog.png"));
        QCoreApplication::exit(0);
    });
    app.exec();
    OffDlg = nullptr;
    return 0;
}
