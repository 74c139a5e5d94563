#pragma once

#include "app/views/FramedBox.h"

class CommandHistoryLines;
class QLineEdit;
class QScrollArea;

// The mini command line's history: every line of the console history, plain text, wrapped at the box's width and
// kept scrolled to the last one.
class CommandHistoryBox final : public FramedBox {
    Q_OBJECT
public:
    explicit CommandHistoryBox(ContentView& record, QWidget* parent = nullptr);

    QString shownText() const;
    // The lines as drawn at the box's current width, each entry starting a new one.
    QStringList shownLines() const;
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    void refresh();

    QScrollArea* m_scroll;
    CommandHistoryLines* m_lines;
    qsizetype m_lineCount = -1;
    QString m_theme;
};

// The mini command line's field, bound to the record's command text; Return submits it.
class CommandField final : public FramedBox {
    Q_OBJECT
public:
    explicit CommandField(ContentView& record, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_field; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QLineEdit* m_field;
    QString m_theme;
};
