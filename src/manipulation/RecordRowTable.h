#pragma once

#include <QList>
#include <QObject>
#include <QPushButton>

class QGroupBox;
class QTableWidget;
class QWidget;

namespace KestrinLab {

// What the drug and gene tables of an experiment share: the table with a
// combo in the first cell of each row, the column of Add, Remove, Edit and
// New beside it, and the keyboard's way through them.
class RecordRowTable : public QObject
{
    Q_OBJECT

public:
    enum Button { Add, Remove, Edit, New };

    // Lays out the table and the buttons in box; objects are named after
    // kind ("drug": "drugTable", "addDrugButton", ...).
    RecordRowTable(QGroupBox *box, const QStringList &headers, const QString &kind);

    QTableWidget *table() const { return m_table; }
    QPushButton *button(Button which) const { return m_buttons[which]; }
    // Connects the buttons' clicks, in the order Add, Remove, Edit, New.
    template<class Receiver>
    void connectButtons(Receiver *receiver, void (Receiver::*addSlot)(),
                        void (Receiver::*removeSlot)(), void (Receiver::*editSlot)(),
                        void (Receiver::*newSlot)())
    {
        void (Receiver::*const targets[])() = {addSlot, removeSlot, editSlot, newSlot};
        for (int i = 0; i < 4; ++i)
            connect(m_buttons[i], &QPushButton::clicked, receiver, targets[i]);
    }

    // Once the stored rows are in: sorted, and as wide as the given column
    // widths.
    void finishRows(const QList<int> &columnWidths);
    // A row's combo: reached by Tab after the rows above it; taking the
    // focus makes its row current, so that the buttons act on it.
    void watchCombo(QWidget *combo);
    // The table, the combos of its rows from the top, then the buttons.
    QList<QWidget *> focusOrder() const;
    void updateFocusChain();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableWidget *m_table;
    QPushButton *m_buttons[4];
};

} // namespace KestrinLab
