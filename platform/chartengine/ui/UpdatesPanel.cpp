// The chart update panel.
#include "platform/chartengine/ui/UpdatesPanel.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

std::vector<UpdateFileCheck> CheckUpdateFiles(const GeoDatabase& database, const std::filesystem::path& source)
{
    return {};
}

TUpdatesPanelAX::TUpdatesPanelAX(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    progress_ = new QProgressBar(this);
    layout->addWidget(status_);
    layout->addWidget(progress_);
}

void TUpdatesPanelAX::SetDatabase(std::shared_ptr<GeoDatabase> database)
{
    database_ = std::move(database);
}

int TUpdatesPanelAX::ApplyUpdatesFrom(const std::filesystem::path& source,
                                      std::function<UpdateGapAnswer(const UpdateFileCheck&)> onGap)
{
    return 0;
}
