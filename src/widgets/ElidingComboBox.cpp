/*
 * Repaints a non-editable combo's label elided to fit its edit field, while the style draws the
 * frame and arrow as usual.
 */
#include "ElidingComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace KestrinLab {

ElidingComboBox::ElidingComboBox(QWidget *parent)
    : QComboBox(parent)
{ }

void ElidingComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // An editable combo shows its text in its own line edit, so only the painted label needs
    // eliding.
    if (!isEditable()) {
        QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                              QStyle::SC_ComboBoxEditField, this);
        // An icon takes its width plus 4 pixels from the left of the field: a 16-pixel icon leaves
        // 20 fewer pixels for the text.
        if (!option.currentIcon.isNull())
            field.setLeft(field.left() + option.iconSize.width() + 4);
        // The label is drawn a pixel in from each side of the field.
        option.currentText
                = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace KestrinLab
