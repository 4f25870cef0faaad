// The tide graph.
#include "platform/chartengine/ui/TidesWindow.h"

#include <QMouseEvent>
#include <QPainter>

TTidesWindow::TTidesWindow(QWidget* parent) : QWidget(parent) {}

void TTidesWindow::SetPortA(std::shared_ptr<ITidesPort> port)
{
    port_ = std::move(port);
}

bool TTidesWindow::Calculate(const TideDate& date, double stepHours)
{
    return false;
}

void TTidesWindow::SetScale(double low, double high)
{
    scaleHigh_ = high;
    update();
}

void TTidesWindow::paintEvent(QPaintEvent*) {}

void TTidesWindow::mouseMoveEvent(QMouseEvent*) {}
