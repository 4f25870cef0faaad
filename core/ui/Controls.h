// Small widgets in the shape the windows were designed with, and the few text helpers every window
// uses to show texts from outside (language files) as plain text.
//
// Programmatic changes and handlers (the rule for the whole program):
//   - check boxes and radio buttons run their handler when their state changes, whoever changes
//     it: handlers are connected to `toggled` (a radio button's only when it becomes checked);
//   - track bars (QSlider) run theirs on `valueChanged`, so setValue runs them too;
//   - combo boxes, up-downs, tool buttons, push buttons and lists run theirs only on the user's
//     action (`activated`, TUpDown::changingEx, `clicked`); code that sets them and wants the
//     handler calls it directly.
#pragma once

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QLineEdit;
class QRadioButton;

// --- texts ------------------------------------------------------------------------------------

// A label that never takes its text as markup.
QLabel* MakeLabel(const QString& text, QWidget* parent, const char* name, QRect geometry);

// The caption of a control: a button's or label's text, a group's title, a tab sheet's tab text,
// a panel's caption, a window's title. Controls without a caption are left alone.
void SetCaption(QWidget* control, const QString& text);
QString CaptionOf(const QWidget* control);

// The hint (tooltip) of a control, shown as plain text whatever it holds.
void SetHint(QWidget* control, const QString& text);
QString HintOf(const QWidget* control);

// Text of item `index` of a list, combo box, check list or radio group; an index outside the list
// changes nothing (a text never adds an item).
void SetItemText(QWidget* control, int index, const QString& text);
QString ItemTextOf(const QWidget* control, int index);
int ItemCountOf(const QWidget* control);

// The heading of column `index` of a grid (QTableWidget); outside the columns nothing changes.
void SetColumnHeading(QWidget* control, int index, const QString& text);

// Our fonts are wider than the ones the windows were designed with. The font, at its own size or
// smaller (never below `minPixelSize`), at which each of `lines` fits the width of `box` and all of
// them together its height.
QFont FontFittingLines(const QFont& font, const QStringList& lines, QSize box, int minPixelSize = 7);
// Gives a label the font at which each of `samples` (the widest texts it shows) fits its width.
void FitLabelFont(QLabel* label, const QStringList& samples);

// --- widgets ----------------------------------------------------------------------------------

class TButtonGroupAllUp;

// A tool-bar or speed button. Two-state buttons are checkable: "down" is checked.
class TToolButton : public QToolButton {
    Q_OBJECT
public:
    TToolButton(const QString& caption, QWidget* parent, const char* name, bool twoState = false);
    bool Down() const { return isChecked(); }
    void SetDown(bool down);
    // Image of the button in its image list; kept for the tool recolouring and the symbol bar.
    int ImageIndex = -1;
    bool Separator = false;
    TButtonGroupAllUp* Group = nullptr;
};

// At most one of its buttons is down, and all may be up.
class TButtonGroupAllUp : public QObject {
    Q_OBJECT
public:
    explicit TButtonGroupAllUp(QObject* parent) : QObject(parent) {}
    void Add(TToolButton* button);
    TToolButton* DownButton() const;
    const std::vector<TToolButton*>& Buttons() const { return buttons_; }

private:
    std::vector<TToolButton*> buttons_;
};

// A panel: a frame that may show a caption in its middle and holds other controls.
class TPanel : public QFrame {
    Q_OBJECT
public:
    TPanel(QWidget* parent, const char* name, QRect geometry, const QString& caption = {});
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    void SetBevelLowered();
    void SetColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

// A horizontal line.
class TBevel : public QFrame {
    Q_OBJECT
public:
    TBevel(QWidget* parent, const char* name, QRect geometry);
};

// A paint box: an opaque area its owner paints (the chart, the mini chart, the route read-outs).
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    TPaintBox(QWidget* parent, const char* name, QRect geometry);
signals:
    void Paint();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A tool bar: its items side by side (or top-down when vertical) in the order added, hidden items
// taking no room; buttons share one width. Items added with `AddAtEnd` sit at the far end.
class TToolBar : public QFrame {
    Q_OBJECT
public:
    TToolBar(QWidget* parent, const char* name, Qt::Orientation orientation, QSize buttonSize);

    TToolButton* AddButton(const QString& caption, const char* name, bool twoState = false);
    TToolButton* AddSeparator(const char* name = nullptr);
    void AddControl(QWidget* control);
    void AddAtEnd(QWidget* control);

    // Every tool button (separators included) in order, as the bar's button list.
    int ButtonCount() const { return static_cast<int>(buttons_.size()); }
    TToolButton* Button(int index) const;

    int ButtonWidth() const { return buttonSize_.width(); }
    void SetButtonWidth(int width);
    int ButtonHeight() const { return buttonSize_.height(); }
    void Relayout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Qt::Orientation orientation_;
    QSize buttonSize_;
    std::vector<QWidget*> items_;
    std::vector<QWidget*> atEnd_;
    std::vector<TToolButton*> buttons_;
};

// An up-down pair of arrows beside an edit. The user's step moves the position within its range,
// shows it in the edit and reports the new position and the direction; setting the position from
// code reports nothing.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    enum Direction { None = 0, Up = 1, Down = 2 };

    TUpDown(QWidget* parent, const char* name, QRect geometry, int min, int max, QLineEdit* associate = nullptr);
    int Position() const { return position_; }
    void SetPosition(int position);  // clamped to the range
    int Min() const { return min_; }
    int Max() const { return max_; }
    QLineEdit* Associate() const { return associate_; }
    void Step(Direction direction);  // what a click on an arrow does
signals:
    void changingEx(int position, int direction);

private:
    int min_;
    int max_;
    int position_;
    QLineEdit* associate_;
};

// One page of a TPageControl.
class TTabSheet : public QWidget {
    Q_OBJECT
public:
    TTabSheet(const QString& caption, const char* name);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool visible);
    int PageIndex = -1;
signals:
    void changed();

private:
    QString caption_;
    bool tabVisible_ = true;
};

// Pages with their tabs in as many rows as the width needs (each row 20 high); the row that holds
// the active tab sits next to the page. Page indices count every page, visible tab or not. A page
// taller than the room left for it scrolls (a thin bar at the right edge, and the wheel).
class TPageControl : public QWidget {
    Q_OBJECT
public:
    TPageControl(QWidget* parent, const char* name, QRect geometry);
    TTabSheet* AddPage(const QString& caption, const char* name);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Page(int index) const;
    int ActivePageIndex() const { return active_; }
    TTabSheet* ActivePage() const { return Page(active_); }
    // A page whose tab is hidden cannot be active; an index outside the pages changes nothing.
    void SetActivePageIndex(int index);
    int TabRowCount() const { return rows_; }
    QRect PageRect() const;  // where the pages sit, in the control
    static constexpr int kTabHeight = 20;
signals:
    void pageChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Relayout();
    std::vector<TTabSheet*> pages_;
    QScrollBar* scroll_ = nullptr;
    std::vector<QToolButton*> tabs_;
    int active_ = -1;
    int rows_ = 0;
};

// A group of radio buttons with one item index (-1 none). `clicked` comes whenever an item becomes
// checked, as for a single radio button.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, QWidget* parent, const char* name, QRect geometry, const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    int Count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* Item(int index) const;
signals:
    void clicked(int index);

private:
    std::vector<QRadioButton*> buttons_;
    QButtonGroup* group_;
};

// A list whose items have check boxes; the number of items is fixed by the design.
class TCheckListBox : public QListWidget {
    Q_OBJECT
public:
    TCheckListBox(QWidget* parent, const char* name, QRect geometry, const QStringList& items);
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
};
