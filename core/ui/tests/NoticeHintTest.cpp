// The hint on the notice line of the program as it starts, in the English it ships with: while a
// route is drawn it tells how the drawing ends, and what it tells does end it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "chart/ChartMouseModes.h"
#include "core/ui/Controls.h"
#include "core/ui/Unit1.h"
#include "core/ui/tests/ProgramWindowFixture.h"

namespace {

class NoticeHint : public ProgramWindowFixture {
protected:
    NoticeHint() : ProgramWindowFixture("notice-hint") {}

    void Press(QWidget* on, Qt::Key key)
    {
        on->setFocus();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(on, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(on, &release);
    }
    void Click(Qt::MouseButton button, QPoint at)
    {
        QWidget* chart = Form().CM93;
        QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(QPointF(at)), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, chart->mapToGlobal(QPointF(at)), button, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &release);
    }
};

TEST_F(NoticeHint, WhileARouteIsDrawnTheHintTellsTheClickThatEndsTheDrawing)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TForm1& form = Form();
    form.RouteBtn->click();
    form.btnDrawRt->click();
    ASSERT_EQ(ObjectToolActive, 1);
    form.Timer1Timer();
    const QString hint = form.Notice->text();
    EXPECT_TRUE(hint.contains("Click on the chart for each point.")) << hint.toStdString();
    EXPECT_TRUE(hint.contains("Right click")) << hint.toStdString();

    // Esc and space are for alarms: the drawing goes on, so the hint must not offer them.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Space}) Press(form.CM93, key);
    EXPECT_EQ(ObjectToolActive, 1);
    EXPECT_TRUE(form.btnDrawRt->Down());
    EXPECT_FALSE(hint.contains("Esc")) << hint.toStdString();

    const QPoint inside = form.CM93->rect().center();
    Click(Qt::LeftButton, inside);
    Click(Qt::LeftButton, inside + QPoint(120, 60));
    Click(Qt::RightButton, inside + QPoint(200, 80));
    EXPECT_EQ(ObjectToolActive, 0);
    EXPECT_FALSE(form.btnDrawRt->Down());
}

}  // namespace
