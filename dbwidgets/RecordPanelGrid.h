#pragma once

#include "dataset/Dataset.h"

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

class DataControl;
class DataSource;
class Dataset;
class DBText;
class QLabel;
class QScrollBar;
class RecordPanelGrid;

// One control of a record panel: which field it shows, its caption and where both stand
// within the panel.
struct PanelControlDef
{
    enum Kind { Edit, Memo, CheckBox };
    QString field;
    QString caption;   // the label to the left of an edit or memo; a check box's own text
    QPoint captionPos; // the caption label's top left (unused for a check box)
    QRect rect;        // the control's position and size within the panel
    Kind kind = Edit;
};

// A panel of the grid: one row of the dataset, shown through the controls of the grid's
// description. Its record number ("№" and the ID field) stands in the top left corner.
class RecordPanel : public QFrame
{
    Q_OBJECT
public:
    RecordPanel(RecordPanelGrid *grid,
                int index,
                const QList<PanelControlDef> &defs,
                QWidget *parent);

    int index() const { return m_index; }
    // The visual row the panel shows (-1: none) and whether that is the current row.
    int visualRow() const { return m_visualRow; }
    bool isCurrent() const { return m_current; }
    const QList<DataControl *> &controls() const { return m_controls; }
    DataControl *control(const QString &field) const;
    DBText *recordNumber() const { return m_id; }
    QLabel *numberCaption() const { return m_numberCaption; }

    void bind(Dataset *ds);
    // Shows a row (in the dataset's numbering, an inserted row included), live when current.
    void showRow(int visualRow, int row, bool current);
    void reloadField(int fieldIndex);
    void reloadAll();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void setCurrentLook(bool current);

    RecordPanelGrid *m_grid;
    int m_index;
    int m_visualRow = -1;
    bool m_current = false;
    bool m_currentLook = false;
    QList<DataControl *> m_controls;
    QLabel *m_numberCaption = nullptr;
    DBText *m_id = nullptr;
};

// A grid of record panels over a dataset: a column of panels, each showing one row with the
// same set of data-bound controls, and a vertical scroll bar on the right. The current row's
// panel is sky blue; a click on a panel, the scroll bar and the navigation keys (Up, Down,
// PageUp, PageDown, Home, End, Ctrl+Home, Ctrl+End) move the current row; typing into a control
// of a panel makes its row current and puts it into editing. A move first writes the typed
// text of the controls; the dataset then posts a changed row or drops an unchanged new one.
class RecordPanelGrid : public QFrame
{
    Q_OBJECT
public:
    explicit RecordPanelGrid(QWidget *parent = nullptr);
    ~RecordPanelGrid() override;

    static QColor currentPanelColor() { return QColor(166, 202, 240); } // sky blue

    // Layout: the panels' size, their number, and the controls every panel carries.
    void setPanelSize(const QSize &size);
    QSize panelSize() const { return m_panelSize; }
    void setPanelCount(int count);
    int panelCount() const { return m_panelCount; }
    void setControls(const QList<PanelControlDef> &defs);

    void setDataSource(DataSource *src);
    void setDataset(Dataset *ds);
    Dataset *dataset() const { return m_ds; }

    RecordPanel *panel(int i) const;
    RecordPanel *currentPanel() const;
    QScrollBar *scrollBar() const { return m_scroll; }
    int topRow() const { return m_top; }

    // Rows as the panels show them: while a new row is inserted it stands at its position
    // and the rows after it move one down.
    int visualCount() const;
    int visualCurrent() const;

    // Moves the current row (each runs guarded: an error is shown, the row stays current).
    bool moveToVisual(int row);
    bool moveBy(int delta);
    // Focuses the control of the current panel whose field an error text names.
    bool focusErrorField(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    friend class RecordPanel;
    void rebuildPanels();
    void ensurePanels() const; // the panels are made when first shown or asked for
    void buildPanels();
    void layoutChildren();
    void refresh();
    void refreshField(int fieldIndex);
    void moveToVisualOrThrow(int row);
    bool handleNavigationKey(QKeyEvent *e, bool fromChild, bool fromMemo);
    void activateFromFocus(RecordPanel *p);
    void onScroll(int value);

    QPointer<Dataset> m_ds;
    QList<PanelControlDef> m_defs;
    QList<RecordPanel *> m_panels;
    bool m_panelsBuilt = false;
    QScrollBar *m_scroll;
    QSize m_panelSize{200, 60};
    int m_panelCount = 3;
    int m_top = 0;
    bool m_arranging = false;
    int m_wheelDelta = 0;
    QList<QMetaObject::Connection> m_connections;
};
