#pragma once

#include "app/views/Refreshable.h"

#include <QColor>
#include <QWidget>

class ContentView;
class QLineEdit;

// Escape in a text control hands the keys back to the window's single-key shortcuts.
class EscapeReleasesFocus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The text field of every section: a frameless line edit in a black box outlined in the theme colour, its text and
// placeholder tinted with the theme. It takes the keyboard focus on a click only, and Escape gives it back, so the
// single-key shortcuts of the window stay with the window until the user chooses to type.
class RetroField final : public QWidget, public Refreshable {
    Q_OBJECT
public:
    RetroField(ContentView& record, double fontSize, const QString& placeholder, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_field; }
    // Room between the box and the text.
    void setPadding(int horizontal, int vertical);
    // The outline: the theme colour at this opacity.
    void setOutlineOpacity(double opacity);

    // Re-tints the text after a change of theme (only then: restyling a field while the user types would be felt).
    void refresh() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ContentView& m_record;
    QLineEdit* m_field;
    double m_outlineOpacity = 0.45;
    QColor m_tinted;
};
