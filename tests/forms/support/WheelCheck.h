#pragma once

#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

// One notch of the mouse wheel towards the user over a control, as the window system delivers
// it (to the control under the mouse, whatever has the focus).
inline void WheelNotchDown(QWidget* control) {
    const QPointF at = control->rect().center();
    QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &wheel);
}

// Every combo box of a shown form, its first item chosen: wheel notches while another control
// has the focus leave its text alone; with the focus one notch goes on to the next item, as a
// platform combo box does.
inline void ExpectWheelChangesOnlyTheFocusedComboBox(QWidget& form, QWidget* elsewhere) {
    const auto boxes = form.findChildren<TComboBox*>();
    ASSERT_FALSE(boxes.isEmpty());
    for (TComboBox* box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        ASSERT_GE(box->count(), 2);
        box->setCurrentIndex(0);
        elsewhere->setFocus(Qt::OtherFocusReason);
        WheelNotchDown(box);
        WheelNotchDown(box);
        EXPECT_EQ(box->Text(), box->itemText(0)) << "changed without the focus";
        box->setFocus(Qt::OtherFocusReason);
        WheelNotchDown(box);
        EXPECT_EQ(box->Text(), box->itemText(1)) << "did not move with the focus";
    }
}
