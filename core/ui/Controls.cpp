/*
 * Reads and writes captions, hints and item texts of mixed widget kinds by testing their runtime
 * type, and implements widgets that place their children by hand in pixel coordinates instead of
 * through Qt layouts. The tool bar and the page control keep lists of their children and recompute
 * all positions in Relayout, which runs whenever one is added or the widget is resized. A tab
 * sheet's changed signal and the page scroll bar's valueChanged also lead back to Relayout, so
 * code that sets the bar from inside must block its signals. New state is stored before a signal
 * goes out, so handlers can read it back.
 */
#include "core/ui/Controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTableWidget>
#include <QTextDocument>

#include <algorithm>

namespace {
// Dynamic property holding a hint as it was given; the tooltip itself holds escaped markup and
// could not be read back as plain text.
constexpr const char* kPlainHint = "plainHint";
}

// --- texts ------------------------------------------------------------------------------------

QLabel* MakeLabel(const QString& text, QWidget* parent, const char* name, QRect geometry)
{
    auto* label = new QLabel(parent);
    // Without this QLabel guesses the format and would render a text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

// Tries sizes downwards from the font's own, half a point at a time, and returns the first at
// which the widest line fits the box's width and all lines together its height. The font is not
// enlarged. If no size fits, the last one tried is returned, so a result does not prove that the
// text fits.
QFont FontFittingLines(const QFont& font, const QStringList& lines, QSize box, int minPixelSize)
{
    // In half points, so a font set in points keeps reporting a point size.
    QFont f = font;
    // A font set in pixels reports a point size of -1; QFontInfo then supplies the size in points.
    const qreal start = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    for (qreal pt = start; pt > 0; pt -= 0.5) {
        f.setPointSizeF(pt);
        const QFontMetricsF m(f);
        if (QFontInfo(f).pixelSize() < minPixelSize) break;
        qreal widest = 0;
        for (const QString& line : lines) widest = std::max(widest, m.horizontalAdvance(line));
        // Height counts full line spacing: three lines spaced 14 pixels apart need 42. An empty
        // list fits at the starting size.
        if (widest <= box.width() && m.lineSpacing() * lines.size() <= box.height()) return f;
    }
    return f;
}

void FitLabelFont(QLabel* label, const QStringList& samples)
{
    const QMargins m = label->contentsMargins();
    // The label's margin applies on both sides, hence twice. Height is taken whole, without
    // subtracting margins.
    const QSize box(label->width() - m.left() - m.right() - 2 * label->margin(), label->height());
    // Each sample is one text the label may show on its single line: the smallest fit serves all.
    QFont fitted = label->font();
    // Each pass starts from the font the previous one returned, so the size can shrink from sample
    // to sample but not grow back. Without samples the font stays as it was.
    for (const QString& sample : samples) fitted = FontFittingLines(fitted, {sample}, box);
    label->setFont(fitted);
}

void SetCaption(QWidget* control, const QString& text)
{
    // A null control is ignored, and so is one that matches no kind below and is not a window. The
    // window title comes last, so a panel shown as a window still gets its painted caption.
    if (!control) return;
    if (auto* sheet = qobject_cast<TTabSheet*>(control)) sheet->SetCaption(text);
    else if (auto* panel = qobject_cast<TPanel*>(control)) panel->SetCaption(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) group->setTitle(text);
    else if (control->isWindow()) control->setWindowTitle(text);
}

QString CaptionOf(const QWidget* control)
{
    // Tests the kinds in the same order as SetCaption, so a caption is read from the place it was
    // written to. Keep the two chains in step when adding a kind.
    if (!control) return {};
    if (auto* sheet = qobject_cast<const TTabSheet*>(control)) return sheet->Caption();
    if (auto* panel = qobject_cast<const TPanel*>(control)) return panel->Caption();
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
    if (control->isWindow()) return control->windowTitle();
    return {};
}

void SetHint(QWidget* control, const QString& text)
{
    if (!control) return;
    // Keeps the unescaped text for HintOf.
    control->setProperty(kPlainHint, text);
    // Tooltips take markup when the text looks like it; escaping keeps a hint plain text.
    control->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

QString HintOf(const QWidget* control) { return control ? control->property(kPlainHint).toString() : QString(); }

void SetItemText(QWidget* control, int index, const QString& text)
{
    if (!control || index < 0) return;
    // A TCheckListBox is handled by the list branch, being a QListWidget. An index past the end is
    // ignored in each branch.
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (index < combo->count()) combo->setItemText(index, text);
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        if (index < list->count()) list->item(index)->setText(text);
    } else if (auto* group = qobject_cast<TRadioGroup*>(control)) {
        if (index < group->Count()) group->Item(index)->setText(text);
    }
}

QString ItemTextOf(const QWidget* control, int index)
{
    // ItemCountOf gives 0 for kinds without items, so this range check turns those away too and
    // the item pointers below exist.
    if (!control || index < 0 || index >= ItemCountOf(control)) return {};
    if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->itemText(index);
    if (auto* list = qobject_cast<const QListWidget*>(control)) return list->item(index)->text();
    if (auto* group = qobject_cast<const TRadioGroup*>(control)) return group->Item(index)->text();
    return {};
}

int ItemCountOf(const QWidget* control)
{
    // qobject_cast accepts null and returns null, so a null control counts 0 items.
    if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->count();
    if (auto* list = qobject_cast<const QListWidget*>(control)) return list->count();
    if (auto* group = qobject_cast<const TRadioGroup*>(control)) return group->Count();
    return 0;
}

void SetColumnHeading(QWidget* control, int index, const QString& text)
{
    auto* grid = qobject_cast<QTableWidget*>(control);
    if (!grid || index < 0 || index >= grid->columnCount()) return;
    // The table takes ownership of the new item and deletes the heading it replaces, so pointers
    // to the old item must not be kept.
    grid->setHorizontalHeaderItem(index, new QTableWidgetItem(text));
}

// --- TToolButton ------------------------------------------------------------------------------

TToolButton::TToolButton(const QString& caption, QWidget* parent, const char* name, bool twoState)
    : QToolButton(parent)
{
    if (name) setObjectName(name);
    setText(caption);
    setCheckable(twoState);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
}

void TToolButton::SetDown(bool down)
{
    // A plain push button has no down state to set; the call is then ignored.
    if (!isCheckable()) return;
    setChecked(down);
}

void TButtonGroupAllUp::Add(TToolButton* button)
{
    buttons_.push_back(button);
    button->Group = this;
    // Unlike an exclusive QButtonGroup, this lets the user release the pressed button, leaving all
    // up. The toggled signal also comes from setChecked, so presses made by code raise the others
    // too. Raising another button calls this handler again with down false, which returns at once
    // and ends the recursion.
    connect(button, &QAbstractButton::toggled, this, [this, button](bool down) {
        if (!down) return;
        for (TToolButton* other : buttons_)
            if (other != button && other->isChecked()) other->setChecked(false);
    });
}

TToolButton* TButtonGroupAllUp::DownButton() const
{
    // Null when all buttons are up, a normal state for this group.
    for (TToolButton* button : buttons_)
        if (button->isChecked()) return button;
    return nullptr;
}

// --- TPanel, TBevel, TPaintBox ---------------------------------------------------------------

TPanel::TPanel(QWidget* parent, const char* name, QRect geometry, const QString& caption)
    : QFrame(parent), caption_(caption)
{
    setObjectName(name);
    setGeometry(geometry);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // Needed for SetColour: the Window colour it changes shows because the panel fills its own
    // background.
    setAutoFillBackground(true);
}

void TPanel::SetCaption(const QString& caption)
{
    caption_ = caption;
    // The caption is drawn in paintEvent rather than held by a child label, so a repaint must be
    // requested.
    update();
}

void TPanel::SetBevelLowered() { setFrameStyle(QFrame::Panel | QFrame::Sunken); }

void TPanel::SetColour(const QColor& colour)
{
    // Works on a copy of the palette so that the other colour roles keep their values.
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

void TPanel::paintEvent(QPaintEvent* event)
{
    // The frame is drawn first; the caption then goes inside it, in contentsRect.
    QFrame::paintEvent(event);
    if (caption_.isEmpty()) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, caption_);
}

TBevel::TBevel(QWidget* parent, const char* name, QRect geometry) : QFrame(parent)
{
    setObjectName(name);
    setGeometry(geometry);
    setFrameStyle(QFrame::HLine | QFrame::Sunken);
}

TPaintBox::TPaintBox(QWidget* parent, const char* name, QRect geometry) : QWidget(parent)
{
    setObjectName(name);
    setGeometry(geometry);
    // Qt then skips erasing the background, which obliges paintEvent to cover the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    // Opaque: every pixel is painted here, by the owner where it draws.
    {
        // The inner block ends this painter before Paint is emitted: a widget takes one active
        // painter at a time, and the handler opens its own.
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
    }
    // Handlers must be connected directly, since a widget may be painted on only while its paint
    // event is running.
    emit Paint();
}

// --- TToolBar ---------------------------------------------------------------------------------

TToolBar::TToolBar(QWidget* parent, const char* name, Qt::Orientation orientation, QSize buttonSize)
    : QFrame(parent), orientation_(orientation), buttonSize_(buttonSize)
{
    setObjectName(name);
    setAutoFillBackground(true);
    // The extra 4 pixels leave 2 above and below the centred buttons; a vertical bar gets 1 on
    // either side. The other dimension is provisional until the owner resizes the bar.
    if (orientation == Qt::Horizontal) resize(parent ? parent->width() : 600, buttonSize.height() + 4);
    else resize(buttonSize.width() + 2, 100);
}

TToolButton* TToolBar::AddButton(const QString& caption, const char* name, bool twoState)
{
    auto* button = new TToolButton(caption, this, name, twoState);
    buttons_.push_back(button);
    AddControl(button);
    return button;
}

TToolButton* TToolBar::AddSeparator(const char* name)
{
    auto* button = new TToolButton(QString(), this, name, false);
    // Must be set before AddControl, which lays the bar out and reads the flag for the item's
    // length. A separator sits in buttons_ too, so it takes up an index in Button().
    button->Separator = true;
    button->setEnabled(false);
    buttons_.push_back(button);
    AddControl(button);
    return button;
}

void TToolBar::AddControl(QWidget* control)
{
    control->setParent(this);
    // Lets the bar notice when the control is shown or hidden later and close or open the gap.
    control->installEventFilter(this);
    items_.push_back(control);
    Relayout();
}

void TToolBar::AddAtEnd(QWidget* control)
{
    control->setParent(this);
    control->installEventFilter(this);
    // The first control added here ends up outermost, later ones further in.
    atEnd_.push_back(control);
    Relayout();
}

TToolButton* TToolBar::Button(int index) const
{
    return index >= 0 && index < ButtonCount() ? buttons_[static_cast<size_t>(index)] : nullptr;
}

void TToolBar::SetButtonWidth(int width)
{
    buttonSize_.setWidth(std::max(width, 1));
    Relayout();
}

// Items run from the start of the bar without gaps, those in atEnd_ from the far end inwards. The
// two runs do not look at each other, so a short bar can make them overlap.
void TToolBar::Relayout()
{
    const bool horizontal = orientation_ == Qt::Horizontal;
    auto extent = [&](QWidget* item) {
        auto* button = qobject_cast<TToolButton*>(item);
        // A separator is 8 pixels long in either direction. With buttons 24 wide, a button, a
        // separator and a button start at 0, 24 and 32.
        if (button && button->Separator) return 8;
        if (button) return horizontal ? buttonSize_.width() : buttonSize_.height();
        return horizontal ? item->width() : item->height();
    };
    int pos = 0;
    for (QWidget* item : items_) {
        // isHidden tells whether the item itself was hidden, whatever its parents' state, so the
        // layout is already right before the bar is first shown.
        if (item->isHidden()) continue;
        const int e = extent(item);
        if (horizontal) {
            // Other controls keep their own height but are cut down to the bar's; buttons take the
            // common size.
            const int h = qobject_cast<TToolButton*>(item) ? buttonSize_.height() : std::min(item->height(), height());
            item->setGeometry(pos, (height() - h) / 2, e, h);
        } else {
            const int w = qobject_cast<TToolButton*>(item) ? buttonSize_.width() : std::min(item->width(), width());
            item->setGeometry((width() - w) / 2, pos, w, e);
        }
        pos += e;
    }
    int end = horizontal ? width() : height();
    for (QWidget* item : atEnd_) {
        if (item->isHidden()) continue;
        const int e = extent(item);
        // The 4 pixels fall on the outer side: in a bar 300 long, controls of 50 and 30 go to 246
        // and 212.
        end -= e + 4;
        if (horizontal) item->move(end, (height() - item->height()) / 2);
        else item->move((width() - item->width()) / 2, end);
    }
}

bool TToolBar::eventFilter(QObject* watched, QEvent* event)
{
    // These two events come when an item is shown or hidden relative to its parent, even while the
    // bar itself is invisible. The event is passed on, not consumed.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) Relayout();
    return QFrame::eventFilter(watched, event);
}

void TToolBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Centring and the end controls depend on the bar's size.
    Relayout();
}

// --- TUpDown ----------------------------------------------------------------------------------

TUpDown::TUpDown(QWidget* parent, const char* name, QRect geometry, int min, int max, QLineEdit* associate)
    : QWidget(parent), min_(min), max_(max), position_(min), associate_(associate)
{
    setObjectName(name);
    setGeometry(geometry);
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setAutoRepeat(true);
    up->setGeometry(0, 0, geometry.width(), geometry.height() / 2);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setAutoRepeat(true);
    // The lower arrow takes the odd pixel: a height of 21 splits into 10 and 11.
    down->setGeometry(0, geometry.height() / 2, geometry.width(), geometry.height() - geometry.height() / 2);
    connect(up, &QToolButton::clicked, this, [this] { Step(Up); });
    connect(down, &QToolButton::clicked, this, [this] { Step(Down); });
    // Also writes the minimum into the associated edit, replacing whatever text it had.
    SetPosition(min);
}

void TUpDown::SetPosition(int position)
{
    // Out-of-range values are pulled to the nearer limit, which requires min_ <= max_. No signal
    // is emitted from here; changingEx reports arrow steps.
    position_ = std::clamp(position, min_, max_);
    if (associate_) associate_->setText(QString::number(position_));
}

void TUpDown::Step(Direction direction)
{
    // At a limit the clamped target equals the position, so nothing is written or signalled: with
    // a range of 0 to 10, Up at 10 gives 11, clamped back to 10.
    const int target = std::clamp(position_ + (direction == Up ? 1 : direction == Down ? -1 : 0), min_, max_);
    if (target == position_) return;
    SetPosition(target);
    emit changingEx(position_, direction);
}

// --- TTabSheet, TPageControl ------------------------------------------------------------------

TTabSheet::TTabSheet(const QString& caption, const char* name) : caption_(caption) { setObjectName(name); }

void TTabSheet::SetCaption(const QString& caption)
{
    caption_ = caption;
    // Tab widths depend on the captions, so the page control has to arrange its tabs again.
    emit changed();
}

void TTabSheet::SetTabVisible(bool visible)
{
    // An unchanged state stays silent and saves the page control a new layout.
    if (tabVisible_ == visible) return;
    tabVisible_ = visible;
    emit changed();
}

namespace {

constexpr int kPageScrollBarWidth = 6;  // beside the controls' right edge, over the page's margin

// The height the controls of a page need, those shown later included.
int PageContentHeight(const QWidget* page)
{
    // Works from geometry, not visibility, so hidden controls reserve their space. bottom() is the
    // last pixel inside, hence the + 1: a control at 100 that is 20 high gives 120, and the margin
    // makes it 124. Child windows are left out because their geometry is in screen coordinates.
    int bottom = 0;
    for (const QObject* child : page->children())
        if (const auto* w = qobject_cast<const QWidget*>(child); w && !w->isWindow())
            bottom = std::max(bottom, w->geometry().bottom() + 1);
    return bottom + 4;
}

}  // namespace

TPageControl::TPageControl(QWidget* parent, const char* name, QRect geometry)
    : QWidget(parent), scroll_(new QScrollBar(Qt::Vertical, this))
{
    setObjectName(name);
    setGeometry(geometry);
    setAutoFillBackground(true);
    scroll_->hide();
    // Moving the bar moves the page, because Relayout derives the page's position from the bar's
    // value.
    connect(scroll_, &QScrollBar::valueChanged, this, [this] { Relayout(); });
}

void TPageControl::wheelEvent(QWheelEvent* event)
{
    // The wheel over the tabs scrolls the page too.
    if (scroll_->isHidden()) {
        // With nothing to scroll, the event takes its usual way, so a surrounding widget can use
        // it.
        QWidget::wheelEvent(event);
        return;
    }
    QCoreApplication::sendEvent(scroll_, event);
    event->accept();
}

bool TPageControl::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel over a part of the page that takes no wheel itself scrolls the page.
    if (event->type() == QEvent::Wheel && watched == ActivePage() && !scroll_->isHidden()) {
        // The bar does the scrolling; returning true keeps the page from handling the same event
        // again.
        QCoreApplication::sendEvent(scroll_, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TTabSheet* TPageControl::AddPage(const QString& caption, const char* name)
{
    auto* page = new TTabSheet(caption, name);
    page->setParent(this);
    page->setAutoFillBackground(true);
    page->installEventFilter(this);
    page->PageIndex = PageCount();
    page->hide();
    auto* tab = new QToolButton(this);
    tab->setCheckable(true);
    tab->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Taken before the push_back calls below, so it is the index the new page and its tab will
    // have. pages_ and tabs_ run in parallel and must grow together.
    const int index = PageCount();
    connect(tab, &QToolButton::clicked, this, [this, index] { SetActivePageIndex(index); });
    connect(page, &TTabSheet::changed, this, [this] {
        // When no page has a tab left, the loop finds none and the Relayout below leaves no page
        // showing.
        if (ActivePage() && !ActivePage()->TabVisible()) {
            // The active page lost its tab: the first page with a tab takes over.
            for (TTabSheet* p : pages_)
                if (p->TabVisible()) {
                    SetActivePageIndex(p->PageIndex);
                    return;
                }
        }
        Relayout();
    });
    pages_.push_back(page);
    tabs_.push_back(tab);
    // The first page added becomes active without a pageChanged signal.
    if (active_ < 0) active_ = index;
    Relayout();
    return page;
}

TTabSheet* TPageControl::Page(int index) const
{
    return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

void TPageControl::SetActivePageIndex(int index)
{
    TTabSheet* page = Page(index);
    // An unknown index or a page without a tab leaves the current page active.
    if (!page || !page->TabVisible()) return;
    const bool changed = index != active_;
    active_ = index;
    if (changed) {
        // Another page shows from its top.
        const QSignalBlocker quiet(scroll_);
        scroll_->setValue(0);
    }
    Relayout();
    // Sent after the layout, so a handler finds the new page in place; choosing the active page
    // again sends nothing.
    if (changed) emit pageChanged(index);
}

QRect TPageControl::PageRect() const
{
    // Depends on rows_, so within Relayout it is valid only once the rows have been counted. The
    // height stops at 0 when the tabs fill the whole control.
    const int top = rows_ * kTabHeight;
    return QRect(0, top, width(), std::max(height() - top, 0));
}

void TPageControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void TPageControl::Relayout()
{
    // Rows of tabs, filled left to right; each row stretched to the full width.
    std::vector<std::vector<size_t>> rows;
    int used = 0;
    const int w = std::max(width(), 1);
    for (size_t i = 0; i < pages_.size(); ++i) {
        QToolButton* tab = tabs_[i];
        if (!pages_[i]->TabVisible()) {
            tab->hide();
            continue;
        }
        tab->setText(pages_[i]->Caption());
        const int tw = tab->fontMetrics().horizontalAdvance(pages_[i]->Caption()) + 14;
        // A row breaks when the next tab would not fit: at width 200, tabs of 90 and 80 share a
        // row (170) and one of 60 starts the next. A tab wider than the control gets a row to
        // itself.
        if (rows.empty() || (used + tw > w && !rows.back().empty())) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(i);
        used += tw;
    }
    rows_ = static_cast<int>(rows.size());
    // The row holding the active tab goes next to the page.
    auto activeRow = std::find_if(rows.begin(), rows.end(), [this](const auto& row) {
        return std::find(row.begin(), row.end(), static_cast<size_t>(active_)) != row.end();
    });
    // The active row moves to the end and those after it move up one: A, B, C with A active
    // becomes B, C, A.
    if (activeRow != rows.end()) std::rotate(activeRow, activeRow + 1, rows.end());
    for (int r = 0; r < rows_; ++r) {
        const auto& row = rows[static_cast<size_t>(r)];
        int total = 0;
        std::vector<int> widths;
        for (size_t i : row) {
            widths.push_back(tabs_[i]->fontMetrics().horizontalAdvance(pages_[i]->Caption()) + 14);
            total += widths.back();
        }
        int x = 0;
        for (size_t k = 0; k < row.size(); ++k) {
            // Widths grow in proportion and the last tab takes the remainder, so rounding leaves
            // no gap: 90 and 80 at width 200 become 105 and 95.
            const int tw = k + 1 == row.size() ? w - x : widths[k] * w / std::max(total, 1);
            QToolButton* tab = tabs_[row[k]];
            tab->setGeometry(x, r * kTabHeight, tw, kTabHeight);
            // Clicking a checkable tab toggles it; this puts the mark back if the active tab was
            // clicked.
            tab->setChecked(static_cast<int>(row[k]) == active_);
            tab->show();
            x += tw;
        }
    }
    const QRect pageRect = PageRect();
    const TTabSheet* shown = ActivePage() && ActivePage()->TabVisible() ? ActivePage() : nullptr;
    const int overflow = shown ? PageContentHeight(shown) - pageRect.height() : 0;
    if (overflow > 0) {
        const QSignalBlocker quiet(scroll_);
        // Setting the range also pulls back a value beyond its new end, so a page whose overflow
        // shrank is not left scrolled too far.
        scroll_->setRange(0, overflow);
        scroll_->setPageStep(pageRect.height());
        scroll_->setSingleStep(kTabHeight);
        // right() is the last pixel inside the rectangle, so + 1 puts the bar flush with the edge.
        scroll_->setGeometry(pageRect.right() + 1 - kPageScrollBarWidth, pageRect.top(), kPageScrollBarWidth,
                             pageRect.height());
        scroll_->show();
    } else {
        scroll_->hide();
        const QSignalBlocker quiet(scroll_);
        // A page that fits again starts from its top if it overflows later.
        scroll_->setValue(0);
    }
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i] == shown && overflow > 0) {
            // The page slides up under the tabs; the control clips it at its bottom.
            pages_[i]->setGeometry(0, pageRect.top() - scroll_->value(), pageRect.width(),
                                   pageRect.height() + overflow);
        } else {
            pages_[i]->setGeometry(pageRect);
        }
        pages_[i]->setVisible(pages_[i] == shown);
    }
    // Raised above the page, which otherwise would cover the tabs once it is scrolled up; the
    // scroll bar follows because it lies over the page.
    for (QToolButton* tab : tabs_) tab->raise();
    scroll_->raise();
}

// --- TRadioGroup, TCheckListBox ----------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString& caption, QWidget* parent, const char* name, QRect geometry,
                         const QStringList& items)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this))
{
    setObjectName(name);
    setGeometry(geometry);
    const int top = 16;
    // Space below the title is shared evenly: a height of 100 with 4 items gives (100 - 20) / 4 =
    // 20 per item. The step does not go below 16, so many items in a low box run past its bottom.
    const int step = items.isEmpty() ? 0 : std::max((geometry.height() - top - 4) / static_cast<int>(items.size()), 16);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setGeometry(6, top + i * step, geometry.width() - 10, std::min(step, 18));
        // The button's id is its index, which lets ItemIndex return the checked id directly; it is
        // -1 when none is checked.
        group_->addButton(button, i);
        buttons_.push_back(button);
    }
    // Like a radio button, the group runs its handler when an item becomes checked, by code too.
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // A change toggles two buttons, the old one off and the new one on; passing on just the
        // checked one gives a single clicked signal.
        if (checked) emit clicked(id);
    });
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < Count()) {
        buttons_[static_cast<size_t>(index)]->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while clearing. An index outside the list thus means no selection, and clearing emits no
    // clicked signal.
    group_->setExclusive(false);
    for (QRadioButton* button : buttons_) button->setChecked(false);
    group_->setExclusive(true);
}

QRadioButton* TRadioGroup::Item(int index) const
{
    return index >= 0 && index < Count() ? buttons_[static_cast<size_t>(index)] : nullptr;
}

TCheckListBox::TCheckListBox(QWidget* parent, const char* name, QRect geometry, const QStringList& items)
    : QListWidget(parent)
{
    setObjectName(name);
    setGeometry(geometry);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, this);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only for an item that has a check state, so the flag alone would
        // not show one.
        item->setCheckState(Qt::Unchecked);
    }
}

bool TCheckListBox::Checked(int index) const
{
    // An index outside the list counts as unchecked.
    return index >= 0 && index < count() && item(index)->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int index, bool checked)
{
    if (index >= 0 && index < count()) item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}
